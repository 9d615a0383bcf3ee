/*
 * Checks what the browser, alert and dialog looks draw by recording their paint calls instead of
 * comparing whole pictures. test::record runs a paint callback on a canvas of a given size, and
 * the tests then pick operations by kind, in drawing order, and compare their bounds, fill,
 * opacity and font. Where blended pixels matter, as for focus frames and patch rows, a rendered
 * image is read instead. A skinned look shares its settings tree with the test, so setting the
 * skin property there recolours a look that already exists. The alert test also writes the global
 * browserFontScale.
 */
#include "gui/foundation/GraphicsRecorder.h"

#include "gui/foundation/BrowserFontScale.h"
#include "gui/foundation/EditorSkin.h"
#include "gui/foundation/TKDialogLF.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "gui/foundation/TK_Alert_LF.h"
#include "gui/foundation/TextBarPlaceholder.h"
#include "gui/foundation/Zorvan_UPB_StyleSheet.h"

#include <gtest/gtest.h>

namespace
{
using Kind = test::GraphicsRecorder::Kind;

// The skin is set before the sheet is built, so the look starts out on it. The caller keeps its
// share of the settings and can switch the skin later through the same tree.
std::unique_ptr<TKJuce_UPB_LookAndFeel> browserLookOnSkin(std::shared_ptr<juce::ValueTree> settings, int skin)
{
    settings->setProperty(EditorSkin::id, skin, nullptr);
    return std::make_unique<TKJuce_UPB_LookAndFeel>(std::make_unique<Zorvan_UPB_StyleSheet>(settings));
}

// The four values are expectations, not assertions, so one run reports every side that is off,
// each labelled with `what`.
void expectRect(juce::Rectangle<float> actual, juce::Rectangle<float> expected, const char* what,
                float tolerance = 0.01f)
{
    EXPECT_NEAR(actual.getX(), expected.getX(), tolerance) << what;
    EXPECT_NEAR(actual.getY(), expected.getY(), tolerance) << what;
    EXPECT_NEAR(actual.getWidth(), expected.getWidth(), tolerance) << what;
    EXPECT_NEAR(actual.getHeight(), expected.getHeight(), tolerance) << what;
}

// The smallest rectangle around every glyph drawn.
juce::Rectangle<float> glyphArea(const test::GraphicsRecorder& recorder)
{
    juce::Rectangle<float> area;
    // The first glyph replaces the empty start. With no glyphs the result stays empty at x = 0,
    // which the callers' lower bounds on x turn into a failure.
    for (const auto& op : recorder.ofKind(Kind::glyph))
        area = area.isEmpty() ? op.bounds : area.getUnion(op.bounds);
    return area;
}

// The look receives this as an ordinary juce::TextEditor, so the placeholder text can appear only
// if the look finds the second base class by itself.
class PlaceholderField : public juce::TextEditor, public TextBarPlaceholder
{
public:
    bool isShowingPlaceholder() const override { return getText().isEmpty(); }
    juce::String getPlaceholderText() const override { return " Add Patch Name"; }
};
} // namespace

TEST(BrowserLookAndFeel, ColourTableFromThePlainAndTheSkinnedSheet)
{
    struct Case
    {
        int id;
        // `plain` is expected from a look built without a sheet, `skin0` from one whose sheet is
        // on skin 0. Rows with two different values are those that the skin recolours.
        juce::uint32 plain, skin0;
    };
    const Case cases[] = {
        {juce::ListBox::textColourId, 0xffffffff, 0xffffffff},
        {juce::ListBox::outlineColourId, 0xfffe5000, 0xffb8d7db},
        {juce::ListBox::backgroundColourId, 0x00ffffff, 0x00ffffff},
        {juce::TextButton::buttonColourId, 0xff2b2b2b, 0xff2b2b2b},
        {juce::ScrollBar::thumbColourId, 0xfffe5000, 0xffb8d7db},
        {juce::ResizableWindow::backgroundColourId, 0xff2b2b2b, 0xff2b2b2b},
        {juce::TextEditor::backgroundColourId, 0xff676767, 0xff676767},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xff858585, 0xff858585},
        {juce::ProgressBar::backgroundColourId, 0xff383838, 0xff2b2b2b},
        {juce::ProgressBar::foregroundColourId, 0xfffe5000, 0xffb8d7db},
        {juce::CaretComponent::caretColourId, 0xfffe5000, 0xffb8d7db},
        {juce::DirectoryContentsDisplayComponent::highlightColourId, 0xff858585, 0xff858585},
    };
    TKJuce_UPB_LookAndFeel plain;
    auto settings = std::make_shared<juce::ValueTree>("user");
    auto skinned = browserLookOnSkin(settings, 0);
    for (const auto& c : cases)
    {
        EXPECT_EQ(plain.findColour(c.id).getARGB(), c.plain) << std::hex << c.id;
        EXPECT_EQ(skinned->findColour(c.id).getARGB(), c.skin0) << std::hex << c.id;
    }

    // The sheet re-applies the table when the skin changes.
    const juce::uint32 highlights[] = {0xffb8d7db, 0xff998a46, 0xfffe5000};
    // The look starts on skin 0, so the order 1, 2, 0 makes each step a real change; a ValueTree
    // tells its listeners nothing when a property is set to the value it already has. The skin
    // number also indexes `highlights`.
    for (int skin : {1, 2, 0})
    {
        settings->setProperty(EditorSkin::id, skin, nullptr);
        EXPECT_EQ(skinned->findColour(juce::ScrollBar::thumbColourId).getARGB(), highlights[skin]);
        EXPECT_EQ(skinned->findColour(juce::ListBox::outlineColourId).getARGB(), highlights[skin]);
    }
}

TEST(BrowserLookAndFeel, ButtonFaceAndOutlineFollowTheSheet)
{
    auto settings = std::make_shared<juce::ValueTree>("user");
    TKJuce_UPB_LookAndFeel plain;
    auto skin0 = browserLookOnSkin(settings, 0);
    juce::TextButton button;
    button.setSize(100, 40);

    struct Case
    {
        TKJuce_UPB_LookAndFeel* look;
        juce::uint32 top, bottom, outline;
    };
    // The two looks share the top colour of the gradient and differ in its bottom colour and in
    // the outline.
    for (const auto& c : {Case{&plain, 0xff383838, 0xff282828, 0xfffe5000},
                          Case{skin0.get(), 0xff383838, 0xff1e1e1e, 0xffb8d7db}})
    {
        const auto recorder =
            test::record(120, 60,
                         [&](juce::Graphics& g)
                         { c.look->drawButtonBackground(g, button, juce::Colours::red, false, false); });
        const auto paths = recorder->ofKind(Kind::path);
        ASSERT_EQ(paths.size(), 2u);
        // The 100 x 40 button is inset by 2 on each side, which leaves 96 x 36 and puts the lower
        // end of the gradient at y = 2 + 36 = 38.
        expectRect(paths[0].bounds, {2, 2, 96, 36}, "face");
        ASSERT_TRUE(paths[0].fill.isGradient());
        EXPECT_EQ(paths[0].fill.gradient->getColour(0).getARGB(), c.top);
        EXPECT_EQ(paths[0].fill.gradient->getColour(1).getARGB(), c.bottom);
        EXPECT_FLOAT_EQ(paths[0].fill.gradient->point2.y, 38.0f);
        // the 2-pixel outline of (4, 4, 92, 32) covers 3 to 97 and 3 to 37
        expectRect(paths[1].bounds, {3, 3, 94, 34}, "outline");
        EXPECT_EQ(paths[1].colour().getARGB(), c.outline);
    }

    // down wins over highlighted
    const auto flatFace = [&](bool highlighted, bool down)
    {
        const auto recorder =
            test::record(120, 60,
                         [&](juce::Graphics& g)
                         { plain.drawButtonBackground(g, button, juce::Colours::red, highlighted, down); });
        // The first path is the face. Its single colour can be compared directly because a
        // highlighted or pressed button is filled flat, without the gradient.
        return recorder->ofKind(Kind::path)[0].colour();
    };
    // withBrightness replaces the brightness and does not scale it. The grey 0x38 has 56 / 255,
    // about 0.22, so 0.3 is lighter than the resting face and 0.1 darker.
    EXPECT_EQ(flatFace(true, false), juce::Colour(0xff383838).withBrightness(0.3f));
    EXPECT_EQ(flatFace(true, true), juce::Colour(0xff383838).withBrightness(0.1f));
    EXPECT_EQ(flatFace(false, true), juce::Colour(0xff383838).withBrightness(0.1f));
}

// The overlay colour selects a tint: red gives white, 0xff008000 gives light grey and blue gives
// the highlight of the current skin, while 0xff00ff00 is used as it stands.
TEST(BrowserLookAndFeel, ImageButtonOverlayColoursAreCodes)
{
    auto settings = std::make_shared<juce::ValueTree>("user");
    auto look = browserLookOnSkin(settings, 1);
    juce::Image picture(juce::Image::ARGB, 20, 10, true);
    picture.clear(picture.getBounds(), juce::Colours::grey);
    juce::ImageButton button;

    // `look`, `picture` and `button` are captured by reference, so a later change of skin or
    // enabled state shows in the next call.
    const auto draw = [&](juce::Colour overlay, float opacity)
    {
        return test::record(100, 100,
                            [&](juce::Graphics& g) {
                                look->drawImageButton(g, &picture, 10, 20, 40, 30, overlay, opacity, button);
                            });
    };

    struct Case
    {
        juce::uint32 overlay, tint;
    };
    for (const auto& c : {Case{0xffff0000, 0xffffffff}, Case{0xff008000, 0xffcccccc},
                          Case{0xff0000ff, 0xff998a46}, Case{0xff00ff00, 0xff00ff00}})
    {
        const auto recorder = draw(juce::Colour(c.overlay), 1.0f);
        // an opaque overlay draws only the tinted shape, stretched over the given rectangle
        ASSERT_TRUE(recorder->images().empty()) << std::hex << c.overlay;
        const auto tinted = recorder->ofKind(Kind::imageAlpha);
        ASSERT_EQ(tinted.size(), 1u);
        EXPECT_EQ(tinted[0].colour().getARGB(), c.tint) << std::hex << c.overlay;
        // The 20 x 10 picture fills the whole 40 x 30 target, so its proportions are not kept.
        expectRect(tinted[0].bounds, {10, 20, 40, 30}, "tinted");
    }
    // the blue code follows the skin's highlight
    settings->setProperty(EditorSkin::id, 0, nullptr);
    EXPECT_EQ(draw(juce::Colour(0xff0000ff), 1.0f)->ofKind(Kind::imageAlpha)[0].colour().getARGB(),
              0xffb8d7dbu);

    // A transparent overlay draws the picture alone at its opacity, times 0.3 when disabled.
    auto plainDraw = draw(juce::Colours::transparentBlack, 0.8f);
    ASSERT_EQ(plainDraw->images().size(), 1u);
    EXPECT_TRUE(plainDraw->ofKind(Kind::imageAlpha).empty());
    // (the brush keeps its opacity in 8 bits)
    EXPECT_NEAR(plainDraw->images()[0].opacity(), 0.8f, 0.5f / 255.0f);
    button.setEnabled(false);
    // 0.8 * 0.3 = 0.24. The tolerance of 0.5 / 255, about 0.002, is half a step of an 8-bit
    // opacity.
    EXPECT_NEAR(draw(juce::Colours::transparentBlack, 0.8f)->images()[0].opacity(), 0.8f * 0.3f,
                0.5f / 255.0f);
}

TEST(BrowserLookAndFeel, AlertBoxGeometryLogoFrameAndTexts)
{
    struct Case
    {
        float scale;
        juce::Rectangle<float> box;
    };
    // The box is 500 x 300 times the scale, centred in 1000 x 600: at 1.5 it is 750 x 450, so x =
    // (1000 - 750) / 2 = 125 and y = (600 - 450) / 2 = 75. The case with scale 1 comes last and so
    // leaves the global at 1 for the tests that follow.
    for (const auto& c : {Case{1.5f, {125, 75, 750, 450}}, Case{1.0f, {250, 150, 500, 300}}})
    {
        // Set before the looks are built, so the scale holds for their construction as well as for
        // their drawing.
        browserFontScale = c.scale;
        TKJuce_UPB_LookAndFeel browser;
        TK_Alert_LF panels;
        const auto x = c.box.getX(), y = c.box.getY(), w = c.box.getWidth(), h = c.box.getHeight();

        struct Look
        {
            TKJuce_UPB_LookAndFeel* look;
            juce::Rectangle<float> logo;
        };
        // The two looks differ in the logo's place. The browser puts it 15 pixels in from the
        // corner at any scale; the panels use fractions of the box, each cut to a whole pixel. For
        // the 500 x 300 box that is 12.5 to 12 and 7.5 to 7 for the offset, and 112.5 to 112 for
        // the width.
        const Look looks[] = {
            {&browser, {x + 15, y + 15, 0.625f * h, 0.25f * h}},
            {&panels, juce::Rectangle<int>(static_cast<int>(x) + static_cast<int>(0.025f * w),
                                           static_cast<int>(y) + static_cast<int>(0.025f * h),
                                           static_cast<int>(0.225f * w), static_cast<int>(0.2f * h))
                          .toFloat()},
        };
        for (const auto& l : looks)
        {
            const auto recorder =
                test::record(1000, 600,
                             [&](juce::Graphics& g) {
                                 l.look->drawAlert(g, {0, 0, 1000, 600}, "WARNING", "Delete the patch?");
                             });
            const auto rects = recorder->ofKind(Kind::rect);
            // At least five rectangles are needed before indexing: the box itself, then the four
            // sides of its frame.
            ASSERT_GE(rects.size(), 5u);
            expectRect(rects[0].bounds, c.box, "box");
            EXPECT_EQ(rects[0].colour().getARGB(), 0xff2b2b2bu);
            // the 2-pixel frame in the highlight, along the box's edges
            juce::Rectangle<float> frame;
            for (size_t i = 1; i < 5; ++i)
            {
                EXPECT_EQ(rects[i].colour().getARGB(), 0xfffe5000u);
                // The union starts from the first side, so together the four sides must reach
                // exactly the edges of the box.
                frame = i == 1 ? rects[i].bounds : frame.getUnion(rects[i].bounds);
            }
            expectRect(frame, c.box, "frame");

            const auto images = recorder->images();
            ASSERT_EQ(images.size(), 1u);
            EXPECT_EQ(images[0].imageSize, juce::Rectangle<int>(400, 152));
            expectRect(images[0].bounds, l.logo, "logo");

            // The title sits in its band, the message in its own below it, both white.
            const auto glyphs = recorder->ofKind(Kind::glyph);
            ASSERT_FALSE(glyphs.empty());
            // Both bands are 2 pixels taller at the top and at the bottom than the layout's
            // fractions, which leaves room for glyphs that reach slightly past their line. They
            // still do not overlap: for a height of 300 the title band ends 62 below the top of
            // the box and the message band starts at 88.
            const juce::Rectangle<float> titleBand(x + 0.25f * w, y + 0.05f * h - 2, 0.5f * w, 0.15f * h + 4);
            const juce::Rectangle<float> messageBand(x + 0.2f * w, y + 0.3f * h - 2, 0.6f * w, 0.35f * h + 4);
            int inTitle = 0, inMessage = 0;
            for (const auto& glyph : glyphs)
            {
                EXPECT_EQ(glyph.colour(), juce::Colours::white);
                // Only the top left corner of a glyph is tested, so its far side may pass the edge
                // of the band.
                inTitle += titleBand.contains(glyph.bounds.getPosition()) ? 1 : 0;
                inMessage += messageBand.contains(glyph.bounds.getPosition()) ? 1 : 0;
            }
            // WARNING has 7 letters. With the remaining glyphs all in the message band, the two
            // counts add up to the total, so no glyph lies outside both.
            EXPECT_EQ(inTitle, 7);
            EXPECT_EQ(inMessage, static_cast<int>(glyphs.size()) - 7);
        }
    }
}

TEST(BrowserLookAndFeel, ScrollbarProgressBarAndRotaryGeometry)
{
    TKJuce_UPB_LookAndFeel look;
    juce::ScrollBar bar(true);
    // The bar needs this look for its colour lookups. It is taken off again below because JUCE
    // wants a look to outlive its use by components.
    bar.setLookAndFeel(&look);
    for (bool over : {false, true})
    {
        const auto recorder =
            test::record(50, 300,
                         [&](juce::Graphics& g)
                         { look.drawScrollbar(g, bar, 0, 0, 12, 300, true, 40, 100, over, false); });
        const auto paths = recorder->ofKind(Kind::path);
        ASSERT_EQ(paths.size(), 1u);
        // The thumb starts at 40 and is 100 long in a bar 12 wide; one pixel less on each side
        // gives x = 1, y = 41, width 10 and height 98.
        expectRect(paths[0].bounds, {1, 41, 10, 98}, "thumb");
        EXPECT_EQ(paths[0].colour(),
                  over ? juce::Colour(0xfffe5000).brighter(0.25f) : juce::Colour(0xfffe5000));
    }
    bar.setLookAndFeel(nullptr);

    // ProgressBar keeps a reference to this variable, so it is declared first and outlives the
    // bar.
    double progress = 0.25;
    juce::ProgressBar progressBar(progress);
    progressBar.setLookAndFeel(&look);
    progressBar.setSize(200, 20);
    const auto bars = test::record(
        220, 40, [&](juce::Graphics& g) { look.drawProgressBar(g, progressBar, 200, 20, 0.25, "Scanning"); });
    const auto paths = bars->ofKind(Kind::path);
    // The paths come in drawing order: track, outline, then the filled part. The text is recorded
    // as glyphs and does not shift these indices.
    ASSERT_GE(paths.size(), 3u);
    expectRect(paths[0].bounds, {0, 0, 200, 20}, "track");
    EXPECT_EQ(paths[0].colour().getARGB(), 0xff383838u);
    expectRect(paths[1].bounds, {1, 1, 198, 18}, "outline", 0.05f);
    EXPECT_EQ(paths[2].colour().getARGB(), 0xfffe5000u);
    // A quarter of the 200 pixels is 50.
    EXPECT_NEAR(paths[2].bounds.getRight(), 50.0f, 0.01f);
    EXPECT_FALSE(bars->ofKind(Kind::glyph).empty());
    progressBar.setLookAndFeel(nullptr);

    // The pointer dot: lower left at 0, top at 0.5, lower right at 1; radius 100 - 27.5 from (100, 100).
    juce::Slider knob;
    knob.setSize(200, 200);
    struct Case
    {
        float pos;
        juce::Point<float> dot;
    };
    const auto r = 72.5f;
    // The outer positions lie on the diagonals, so each offset is 72.5 * 0.7071 = 51.27: position
    // 0 puts the dot at about (48.7, 151.3) and position 1 at (151.3, 151.3).
    const auto d = r * std::sqrt(0.5f);
    for (const auto& c :
         {Case{0.0f, {100 - d, 100 + d}}, Case{0.5f, {100, 100 - r}}, Case{1.0f, {100 + d, 100 + d}}})
    {
        // Both angle arguments are 0 and the dot still travels, so the sweep of 270 degrees comes
        // from the look and not from the caller.
        const auto recorder = test::record(200, 200,
                                           [&](juce::Graphics& g)
                                           { look.drawRotarySlider(g, 0, 0, 200, 200, c.pos, 0, 0, knob); });
        // The dot is drawn last, on top of the knob, so it is the final path however many come
        // before it.
        const auto dot = recorder->ofKind(Kind::path).back();
        EXPECT_EQ(dot.colour().getARGB(), 0xfffe5000u);
        EXPECT_NEAR(dot.bounds.getCentreX(), c.dot.x, 0.05f) << c.pos;
        EXPECT_NEAR(dot.bounds.getCentreY(), c.dot.y, 0.05f) << c.pos;
        EXPECT_NEAR(dot.bounds.getWidth(), 8.0f, 0.05f);
    }
}

TEST(BrowserLookAndFeel, RowPainters)
{
    TKJuce_UPB_LookAndFeel look;
    const auto draw = [&](std::function<void(juce::Graphics&)> f) { return test::record(220, 40, f); };

    // tag lists: even rows 0xff383838, odd 0xff2b2b2b, brightened when selected; the strip on the right
    struct ListCase
    {
        int row;
        bool selected;
        juce::Colour fill;
    };
    for (const auto& c :
         {ListCase{0, false, juce::Colour(0xff383838)}, ListCase{1, false, juce::Colour(0xff2b2b2b)},
          ListCase{1, true, juce::Colour(0xff2b2b2b).brighter(0.75f)}})
    {
        const auto recorder =
            draw([&](juce::Graphics& g) { look.drawListRow(c.row, g, 200, 20, "Bass", c.selected); });
        const auto rects = recorder->ofKind(Kind::rect);
        ASSERT_GE(rects.size(), 2u);
        // The fill is the 200 x 20 row grown by one pixel on each side. The strip also ends at x =
        // 196 + 5 = 201, level with the right edge of that fill.
        expectRect(rects[0].bounds, {-1, -1, 202, 22}, "row");
        EXPECT_EQ(rects[0].colour(), c.fill);
        expectRect(rects[1].bounds, {196, -1, 5, 22}, "strip");
        EXPECT_EQ(rects[1].colour().getARGB(), 0xff2b2b2bu);
        const auto text = glyphArea(*recorder);
        // The lower bound also catches missing text, since an empty glyph area has x = 0.
        EXPECT_GE(text.getX(), 3.0f);
        EXPECT_LT(text.getX(), 6.0f);
    }

    // patch list: even rows lighter than odd; selected white with black text
    const auto rowBrightness = [&](int row)
    {
        // The patch row is judged by a rendered pixel and not by a recorded colour. Both rows have
        // the same name and state, so a difference in brightness comes from the row number alone.
        const auto recorder =
            draw([&](juce::Graphics& g) { look.drawPatchListRow(row, g, 200, 20, "Pad", false); });
        return recorder->getImage().getPixelAt(20, 10).getBrightness();
    };
    EXPECT_GT(rowBrightness(0), rowBrightness(1) + 0.05f);
    const auto selected = draw([&](juce::Graphics& g) { look.drawPatchListRow(0, g, 200, 20, "Pad", true); });
    const auto shapes = selected->ofKind(Kind::path);
    // A selected row has two paths: the first is checked for its bounds, the second, painted over
    // it, for the white.
    ASSERT_EQ(shapes.size(), 2u);
    expectRect(shapes[0].bounds, {-1, 1.1f, 196.95f, 19.8f}, "patch row");
    EXPECT_EQ(shapes[1].colour(), juce::Colours::white);
    for (const auto& glyph : selected->ofKind(Kind::glyph))
        EXPECT_EQ(glyph.colour(), juce::Colours::black);

    // program-change slots: "Empty" darkened once, twice when selected; a patch name white
    struct SlotCase
    {
        juce::String name;
        bool selected;
        juce::Colour text;
    };
    // darker(0.4f) divides each channel by 1.4: white goes from 255 to 182, and a second time from
    // 182 to 130. Expecting `once.darker` for the selected slot therefore pins two successive
    // steps, not one stronger one.
    const auto once = juce::Colours::white.darker(0.4f);
    for (const auto& c : {SlotCase{"Empty", false, once}, SlotCase{"Empty", true, once.darker(0.4f)},
                          SlotCase{"Warm Pad", true, juce::Colours::white}})
    {
        const auto recorder =
            draw([&](juce::Graphics& g)
                 { look.drawProgramChangeRow(0, g, 200, 20, c.name, "Slot 12", c.selected); });
        const auto glyphs = recorder->ofKind(Kind::glyph);
        ASSERT_FALSE(glyphs.empty());
        // The patch name is drawn before the slot name, so the first glyph belongs to the one and
        // the last glyph to the other. Warm Pad stays white although selected; the darkening is
        // for Empty alone.
        EXPECT_EQ(glyphs.front().colour(), c.text) << c.name;
        EXPECT_EQ(glyphs.back().colour(), juce::Colours::white) << "slot name";
        EXPECT_LT(glyphs.back().bounds.getX(), 197.0f);
        // The last glyph of the slot name must lie between 120 and 197, in the right-hand part of
        // the row.
        EXPECT_GT(glyphs.back().bounds.getX(), 120.0f);
    }
}

TEST(BrowserLookAndFeel, FocusFramesAreVisibleAndTextBarsGetTheGreyOne)
{
    TKJuce_UPB_LookAndFeel look;
    // The labels differ only in their component name, the constructor's first argument, so the
    // name is what picks the grey frame.
    juce::Label textbar("textbar");
    juce::Label other("other");

    const auto outline = [&](juce::Component& c)
    {
        // The image starts fully transparent, so an alpha of 0 afterwards means that the outline
        // did not touch that pixel.
        juce::Image image(juce::Image::ARGB, 60, 40, true);
        juce::Graphics g(image);
        look.createFocusOutlineProperties(c)->drawOutline(g, 60, 40);
        return image;
    };
    const auto grey = outline(textbar);
    // the 3-pixel stroke centred on x = 3 along the left edge, nothing outside it
    EXPECT_EQ(grey.getPixelAt(3, 20), juce::Colour(0xffcccccc));
    // A 3-pixel stroke centred on 3 covers 1.5 to 4.5: pixel 3 is fully covered and pixel 0 is not
    // reached.
    EXPECT_EQ(grey.getPixelAt(0, 20).getAlpha(), 0);
    EXPECT_EQ(grey.getPixelAt(30, 20).getAlpha(), 0);

    // Any other component shows a frame in the highlight colour (the original's was invisible).
    const auto frame = outline(other);
    // One point on the left edge and one on the top edge; the centre, checked below, has to stay
    // clear.
    EXPECT_EQ(frame.getPixelAt(1, 20), juce::Colour(0xfffe5000));
    EXPECT_EQ(frame.getPixelAt(30, 1), juce::Colour(0xfffe5000));
    EXPECT_EQ(frame.getPixelAt(30, 20).getAlpha(), 0);

    // The outline object for the component is created by a separate call, which has to return one
    // as well.
    EXPECT_NE(look.createFocusOutlineForComponent(other), nullptr);
}

TEST(BrowserLookAndFeel, TextBarBackgroundAndPlaceholder)
{
    TKJuce_UPB_LookAndFeel look;
    PlaceholderField field;
    field.setLookAndFeel(&look);
    field.setSize(200, 40);
    const auto draw = [&]
    {
        // The placeholder is painted as part of the background, so this one call is enough to see
        // both.
        return test::record(200, 40,
                            [&](juce::Graphics& g) { look.fillTextEditorBackground(g, 200, 40, field); });
    };

    const auto empty = draw();
    const auto paths = empty->ofKind(Kind::path);
    ASSERT_EQ(paths.size(), 1u);
    expectRect(paths[0].bounds, {0, 0, 200, 40}, "background");
    EXPECT_EQ(paths[0].colour().getARGB(), 0xff676767u);
    const auto glyphs = empty->ofKind(Kind::glyph);
    ASSERT_FALSE(glyphs.empty());
    // White at alpha 0x80, about half opacity, sets the placeholder apart from entered text.
    EXPECT_EQ(glyphs[0].colour().getARGB(), 0x80ffffffu);
    EXPECT_GE(glyphArea(*empty).getX(), 5.0f);

    field.setText("Brass", false);
    // The field is asked again at each draw, so the text set without a notification already hides
    // the placeholder. The entered text itself is not painted by the background call, hence no
    // glyphs at all.
    EXPECT_TRUE(draw()->ofKind(Kind::glyph).empty());
    field.setLookAndFeel(nullptr);
}

TEST(DialogLookAndFeel, ColoursButtonsAndPopupItems)
{
    TKDialogLF look;
    EXPECT_EQ(look.findColour(juce::ComboBox::backgroundColourId).getARGB(), 0xff1f201fu);
    EXPECT_EQ(look.findColour(juce::ListBox::backgroundColourId).getARGB(), 0xff1f201fu);
    EXPECT_EQ(look.findColour(juce::PopupMenu::backgroundColourId).getARGB(), 0xff252625u);
    EXPECT_EQ(look.findColour(juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xff525352u);
    EXPECT_EQ(look.findColour(juce::TextButton::buttonColourId).getARGB(), 0xff252625u);

    juce::TextButton button;
    button.setSize(80, 30);
    const auto face =
        test::record(100, 50,
                     [&](juce::Graphics& g)
                     { look.drawButtonBackground(g, button, juce::Colour(0xff252625), false, false); });
    const auto paths = face->ofKind(Kind::path);
    ASSERT_EQ(paths.size(), 2u);
    ASSERT_TRUE(paths[0].fill.isGradient());
    // The lower end of the gradient is derived from the colour passed in, darkened by 0.4. The
    // face fills the whole 80 x 30 button, without the 2-pixel inset of the browser's buttons.
    EXPECT_EQ(paths[0].fill.gradient->getColour(1), juce::Colour(0xff252625).darker(0.4f));
    expectRect(paths[0].bounds, {0, 0, 80, 30}, "face");

    const auto item = [&](int height, bool active, bool ticked)
    {
        return test::record(300, 60,
                            [&](juce::Graphics& g)
                            {
                                // In order, the flags are separator, active, highlighted, ticked
                                // and submenu; only active and ticked vary here.
                                look.drawPopupMenuItem(g, {0, 0, 300, height}, false, active, false, ticked,
                                                       false, "48 kHz", {}, nullptr, nullptr);
                            });
    };
    // a ticked entry shows an orange dot in its icon square, inset by a 2.5th of the row height
    const auto ticked = item(30, true, true);
    const auto dots = ticked->ofKind(Kind::path);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].colour().getARGB(), 0xfffe5000u);
    EXPECT_FLOAT_EQ(dots[0].opacity(), 1.0f);
    // For a row 30 high the inset is 30 / 2.5 = 12, which leaves 30 - 2 * 12 = 6 pixels for the
    // dot.
    expectRect(dots[0].bounds, {12, 12, 6, 6}, "dot");
    // The full 14 pixels fit here, since 30 / 1.3 is about 23; the limit takes effect only in rows
    // lower than 14 * 1.3 = 18.2.
    EXPECT_FLOAT_EQ(ticked->ofKind(Kind::glyph)[0].font.getHeight(), 14.0f);
    // a disabled entry, its dot included, is drawn at 30 %; a 15-pixel entry reduces the 14-pixel font to
    // 15 / 1.3
    EXPECT_NEAR(item(30, false, false)->ofKind(Kind::glyph)[0].opacity(), 0.3f, 0.5f / 255.0f);
    const auto disabledTicked = item(30, false, true);
    ASSERT_EQ(disabledTicked->ofKind(Kind::path).size(), 1u);
    const auto dimmedDot = disabledTicked->ofKind(Kind::path)[0];
    // The alpha is set back to full so that the colour can be compared alone; the 30 % is checked
    // separately on the next line.
    EXPECT_EQ(dimmedDot.colour().withAlpha(1.0f).getARGB(), 0xfffe5000u);
    EXPECT_NEAR(dimmedDot.opacity(), 0.3f, 0.5f / 255.0f);
    EXPECT_NEAR(disabledTicked->ofKind(Kind::glyph)[0].opacity(), 0.3f, 0.5f / 255.0f);
    EXPECT_NEAR(item(15, true, false)->ofKind(Kind::glyph)[0].font.getHeight(), 11.54f, 0.01f);

    // a separator: a dark and a light line
    const auto separator = test::record(300, 20,
                                        [&](juce::Graphics& g) {
                                            // With the separator flag set the row yields just two
                                            // lines, inset by 5 on each side: 300 - 10 = 290 wide.
                                            look.drawPopupMenuItem(g, {0, 0, 300, 10}, true, true, false,
                                                                   false, false, {}, {}, nullptr, nullptr);
                                        });
    const auto lines = separator->ofKind(Kind::rect);
    ASSERT_EQ(lines.size(), 2u);
    expectRect(lines[0].bounds, {5, 4, 290, 1}, "dark line");
    // Black at 20 % (0x33), followed by white at 40 % (0x66), so both lines tint whatever menu
    // background lies beneath.
    EXPECT_EQ(lines[0].colour().getARGB(), 0x33000000u);
    EXPECT_EQ(lines[1].colour().getARGB(), 0x66ffffffu);
}
