/*
 * Checks the patch info panel, mostly on its own in a PatchInfoRig and at the end inside a full
 * browser. Entries go into the database and are selected there, and the panel's labels are then
 * read for text, bounds and visibility. Drawing is checked in two ways: pixels of a snapshot show
 * pills, underlines and backgrounds, while a recording graphics context tells the font, height and
 * line of the glyphs. Sample images can be written for viewing, but no check depends on them.
 */
#include "BrowserHarness.h"
#include "TestHelpers.h"
#include "gui/browser/TKJuce_UPB_PatchInfo.h"
#include "gui/foundation/EmbeddedFonts.h"
#include "gui/foundation/FakeMouse.h"
#include "gui/foundation/GraphicsRecorder.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
// Has to be too long for the one-line notes field and long enough to fill at least three lines in
// the full view.
const juce::String patchInfoLongNotes =
    "A slow pad that opens over eight bars: the filter envelope rises while the second oscillator drifts "
    "a few cents, and the modulation wheel brings in the delay for the last chord of a song.";

// The info panel as the browser holds it: in the browser's look, at the size of its place in a browser
// of the design size, over a database of hand-made entries.
struct PatchInfoRig
{
    PatchInfoRig()
    {
        // The look is set on the host before the panel is added, so the panel takes it over from
        // its parent.
        host.setLookAndFeel(&look);
        info = std::make_unique<TKJuce_UPB_PatchInfo>(&database);
        host.addAndMakeVisible(*info);
        setWidth(500);
    }

    // The panel is destroyed while the host still has the look, so it is not told of a look change
    // on its way out. The look is then detached before it is destroyed itself.
    ~PatchInfoRig()
    {
        info.reset();
        host.setLookAndFeel(nullptr);
    }

    void setWidth(int width)
    {
        // The panel's share of a 1000 by 618 browser: half the width, 500, and a fifth of the
        // height, 123.6, rounded to 124.
        host.setSize(width, 124);
        info->setBounds(host.getLocalBounds());
    }

    // Adds the entry and selects it, as a click in the patch list does.
    void select(const std::vector<juce::NamedValueSet::NamedValue>& properties)
    {
        juce::ValueTree entry("Patch");
        for (const auto& p : properties)
            entry.setProperty(p.name, p.value, nullptr);
        // The entry must be in the library before it is selected, because selectPatch is given a
        // name and not the entry. Within one test, use a different name for each call.
        database.libraryTree.appendChild(entry, nullptr);
        database.selectPatch(entry["name"].toString(), true);
    }

    // Joins the tag labels with "|" and drops the unused ones at the end. Empty labels in between
    // are kept, so a category, the spacer and one type read "Keys||Pad".
    juce::String tagTexts()
    {
        juce::StringArray texts;
        for (int i = 0; i < TKJuce_UPB_PatchInfo::maxTags; ++i)
            texts.add(info->getTag(i).getText());
        while (!texts.isEmpty() && texts[texts.size() - 1].isEmpty())
            texts.remove(texts.size() - 1);
        return texts.joinIntoString("|");
    }

    juce::StringArray fieldTexts()
    {
        return {info->getNameValue().getText(), info->getAuthorValue().getText(),
                info->getNotesValue().getText()};
    }

    juce::Image snapshot() { return host.createComponentSnapshot(host.getLocalBounds()); }

    // Asks for the visible flag alone. Labels moved out of sight because the row is full still
    // count as shown.
    bool tagsShown()
    {
        for (int i = 0; i < TKJuce_UPB_PatchInfo::maxTags; ++i)
            if (!info->getTag(i).isVisible())
                return false;
        return info->getTagsHeading().isVisible();
    }

    // Calls the label's mouse handlers directly, so neither a window nor the real pointer is
    // needed.
    void hoverNotes(bool enter)
    {
        auto& notes = info->getNotesValue();
        const auto event = test::mouseEventAt(notes, {5.0f, 5.0f}, {});
        if (enter)
            notes.mouseEnter(event);
        else
            notes.mouseExit(event);
    }

    // Members are destroyed from the last to the first. Keep the fonts, the database and the look
    // above the host and the panel that use them.
    ScopedEmbeddedFonts fonts;
    TKJuce_UPB_MDL_Manager database{{}, nullptr};
    TKJuce_UPB_LookAndFeel look;
    juce::Component host;
    std::unique_ptr<TKJuce_UPB_PatchInfo> info;
};

// What the glyphs of a label were drawn in, and on how many lines.
struct PatchInfoDrawnText
{
    // Sets keep distinct values, so a single element means that the whole text was drawn in one
    // typeface or at one height.
    std::set<juce::String> typefaces;
    std::set<float> heights;
    // Filled from the top of each glyph's bounds, rounded to a pixel; the number of elements
    // stands for the number of lines.
    std::set<int> baselines;
    juce::Rectangle<float> area;
};

// Paints the label into a recorder instead of an image, so the fonts really used can be read back.
// Nothing is laid out for a label without a size, so the panel must have its bounds first.
PatchInfoDrawnText patchInfoDrawnText(juce::Component& label)
{
    test::GraphicsRecorder recorder(label.getWidth(), label.getHeight());
    juce::Graphics g(recorder);
    label.paintEntireComponent(g, false);
    PatchInfoDrawnText drawn;
    for (const auto& glyph : recorder.ofKind(test::GraphicsRecorder::Kind::glyph))
    {
        drawn.typefaces.insert(glyph.font.getTypefaceName());
        drawn.heights.insert(glyph.font.getHeight());
        drawn.baselines.insert(juce::roundToInt(glyph.bounds.getY()));
        drawn.area = drawn.area.isEmpty() ? glyph.bounds : drawn.area.getUnion(glyph.bounds);
    }
    return drawn;
}

void writePatchInfoSample(const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable("ZORVAN_LOOK_SAMPLES", {});
    // Without the environment variable nothing is written, so an ordinary run leaves no files
    // behind.
    if (folder.isEmpty())
        return;
    const auto file = juce::File(folder).getChildFile(name);
    // FileOutputStream appends to a file that exists, so an older sample has to go first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);
}
} // namespace

TEST(UPBPatchInfo, ShowsTheSelectedEntryWithItsTagsInOrder)
{
    // In the second case the comma in "Bass, Sub" and the one after "Soft" disappear, the blanks
    // around "Warm" are trimmed, and the missing types1, timbres1 and timbres2 leave no gap: "Bass
    // Sub||Warm|Deep|Dark|Soft".
    const struct
    {
        const char* what;
        std::vector<juce::NamedValueSet::NamedValue> entry;
        const char* tags;
    } cases[] = {
        // The plain "types" an entry does not keep stays an empty spacer after the category.
        {"types",
         {{"name", "A"}, {"category", "Keys"}, {"types0", "Pad"}, {"types1", "Lead"}},
         "Keys||Pad|Lead"},
        {"commas and blanks, gaps in the numbers",
         {{"name", "B"},
          {"category", "Bass, Sub"},
          {"types0", " Warm "},
          {"types2", "Deep"},
          {"timbres0", "Dark"},
          {"timbres3", "Soft,"}},
         "Bass Sub||Warm|Deep|Dark|Soft"},
        {"no tags", {{"name", "C"}}, ""},
    };
    PatchInfoRig rig;
    EXPECT_EQ(rig.fieldTexts(), (juce::StringArray{"", "", ""})) << "nothing selected yet";
    // The cases share one panel, so each selection must also clear what the last one left. The
    // entry without tags comes after one that filled six labels.
    for (const auto& c : cases)
    {
        rig.select(c.entry);
        EXPECT_EQ(rig.tagTexts(), c.tags) << c.what;
    }
    rig.select({{"name", "Glass"}, {"author", "Ana"}, {"notes", "Bright."}});
    EXPECT_EQ(rig.fieldTexts(), (juce::StringArray{"Glass", "Ana", "Bright."}));
    // The full notes are filled along with the short field although they are hidden until a hover.
    EXPECT_EQ(rig.info->getFullNotes().getText(), "Bright.");
    EXPECT_EQ(rig.info->getNameHeading().getText(), "Patch Name");
    EXPECT_EQ(rig.info->getAuthorHeading().getText(), "Patch Author");
    EXPECT_EQ(rig.info->getNotesHeading().getText(), "Patch Notes");
    EXPECT_EQ(rig.info->getTagsHeading().getText(), "Patch Tags");
}

TEST(UPBPatchInfo, EmptiesWhenEntriesAreRemovedAndIgnoresEntriesThatAreNotSelected)
{
    PatchInfoRig rig;
    rig.select({{"name", "Glass"}, {"author", "Ana"}, {"notes", "Bright."}, {"category", "Keys"}});

    // "selected" is false here, and that is what makes the panel pass over the entry when the
    // callback below reports it.
    juce::ValueTree other("Patch", {{"name", "Other"}, {"author", "Bo"}, {"selected", false}});
    rig.info->selectedPatchChanged(other);
    EXPECT_EQ(rig.fieldTexts(), (juce::StringArray{"Glass", "Ana", "Bright."}));
    EXPECT_EQ(rig.tagTexts(), "Keys");

    // The removed entry is not the one on show, yet the panel empties: it does so on a removal
    // without comparing entries.
    rig.info->entriesRemoved(other);
    EXPECT_EQ(rig.fieldTexts(), (juce::StringArray{"", "", ""}));
    EXPECT_EQ(rig.tagTexts(), "");
    EXPECT_EQ(rig.info->getFullNotes().getText(), "Bright.") << "hidden, and shown only over notes";

    // Nothing is drawn where the pills and values were: the panel's background only.
    const auto shot = rig.snapshot();
    const UPB_StyleSheet sheet;
    // Two pixels in from the left at mid-height is where a label with text shows its pill, so the
    // plain background there means that no pill was drawn.
    for (const auto& label : {&rig.info->getTag(0), &rig.info->getNameValue(), &rig.info->getNotesValue()})
        EXPECT_EQ(shot.getPixelAt(label->getX() + 2, label->getBounds().getCentreY()), sheet.colour2);
}

TEST(UPBPatchInfo, PillsFlowFromTheTagsHeadingUntilTheRowIsFull)
{
    PatchInfoRig rig;
    rig.select({{"name", "A"}, {"category", "Keys"}, {"types0", "Pad"}, {"types1", "Lead"}});
    const auto& info = *rig.info;
    auto& keys = rig.info->getTag(0);
    // The expected width comes from the same function as the pill's, with the label's own text and
    // font, so the test does not depend on measured text widths.
    const auto pillOf = [&](int i)
    { return InfoLabel::pillWidth(rig.info->getTag(i).getText(), rig.info->getTag(i).getFont(), 1.0f); };
    // The row starts at 0.3 x 500 = 150 and 0.7 x 124 = 86.8, cut to 86, and is a quarter of the
    // height, 31. The category's width has no gap added, since the spacer after it supplies the 10
    // pixels.
    EXPECT_EQ(keys.getBounds(), juce::Rectangle<int>(150, 86, static_cast<int>(pillOf(0)), 31));
    EXPECT_EQ(rig.info->getTag(1).getBounds(), juce::Rectangle<int>(keys.getRight(), 86, 10, 31)) << "spacer";
    // From the first type on, a label is 10 pixels wider than its pill; the gap to the next pill
    // lies inside the label, at its right.
    EXPECT_EQ(rig.info->getTag(2).getBounds(),
              juce::Rectangle<int>(keys.getRight() + 10, 86, static_cast<int>(pillOf(2) + 10.0f), 31));
    EXPECT_EQ(info.getWidth(), 500);

    // 21 tags and the spacer: the last two have no label; of the twenty, those after the first that does
    // not fit are out of sight.
    const std::vector<juce::NamedValueSet::NamedValue> many = {
        {"name", "Many"},   {"category", "Cat"}, {"types0", "Ta"},   {"types1", "Tb"},   {"types2", "Tc"},
        {"types3", "Td"},   {"types4", "Te"},    {"types5", "Tf"},   {"types6", "Tg"},   {"types7", "Th"},
        {"types8", "Ti"},   {"types9", "Tj"},    {"timbres0", "Ma"}, {"timbres1", "Mb"}, {"timbres2", "Mc"},
        {"timbres3", "Md"}, {"timbres4", "Me"},  {"timbres5", "Mf"}, {"timbres6", "Mg"}, {"timbres7", "Mh"},
        {"timbres8", "Mi"}, {"timbres9", "Mj"}};
    rig.select(many);
    // Twenty labels hold the category, the spacer, ten types and eight timbres (1 + 1 + 10 + 8),
    // so "Mi" and "Mj" are left over.
    EXPECT_EQ(rig.tagTexts(), "Cat||Ta|Tb|Tc|Td|Te|Tf|Tg|Th|Ti|Tj|Ma|Mb|Mc|Md|Me|Mf|Mg|Mh");
    // Labels that do not fit are parked at twice the panel's size, (1000, 248), with no extent.
    // The search looks for the first of these, and -1 means none was found.
    int firstHidden = -1;
    for (int i = 1; i < TKJuce_UPB_PatchInfo::maxTags && firstHidden < 0; ++i)
        if (rig.info->getTag(i).getBounds() == juce::Rectangle<int>(1000, 248, 0, 0))
            firstHidden = i;
    ASSERT_GT(firstHidden, 2);
    // Shows that the label was not hidden too early: placed after its neighbour, its pill and gap
    // would have passed the right edge at 500.
    EXPECT_GT(rig.info->getTag(firstHidden - 1).getRight() + pillOf(firstHidden) + 10.0f, 500.0f);
    // Once one label is out, the later ones are too, even if a narrower one would still fit. The
    // row therefore shows an unbroken start of the tags.
    for (int i = 0; i < TKJuce_UPB_PatchInfo::maxTags; ++i)
    {
        const auto bounds = rig.info->getTag(i).getBounds();
        if (i < firstHidden)
            EXPECT_LE(bounds.getRight(), 500) << i;
        else
            EXPECT_EQ(bounds, juce::Rectangle<int>(1000, 248, 0, 0)) << i;
    }
    writePatchInfoSample(rig.snapshot(), "patch-info-many-tags.png");

    // A wide enough panel shows all twenty.
    rig.setWidth(3000);
    EXPECT_EQ(rig.info->getTag(19).getY(), 86);
    // The last label follows directly on the one before it, so none of the row is parked any more.
    EXPECT_EQ(rig.info->getTag(19).getX(), rig.info->getTag(18).getRight());
}

TEST(UPBPatchInfo, DrawsUnderlinedHeadingsAndEachTagOnAPill)
{
    PatchInfoRig rig;
    rig.select({{"name", "Glass"},
                {"author", "Ana"},
                {"notes", "Bright."},
                {"category", "Keys"},
                {"types0", "Pad"}});
    const auto shot = rig.snapshot();
    writePatchInfoSample(shot, "patch-info.png");
    const UPB_StyleSheet sheet;
    const juce::Colour pill(0xff4a4a4a); // colour 3, 0x38, lifted a tenth of the way to white
    const auto white = juce::Colours::white;
    // Takes a point inside a label to the snapshot. Adding the label's position is enough because
    // the labels are placed in the panel, and the panel fills the host from its origin.
    const auto probe = [&](juce::Component& c, int x, int y)
    { return shot.getPixelAt(c.getX() + x, c.getY() + y); };

    auto& keys = rig.info->getTag(0);
    auto& spacer = rig.info->getTag(1);
    auto& pad = rig.info->getTag(2);
    EXPECT_EQ(probe(keys, 2, 15), pill);
    // Seven tenths of a 31 pixel label run from about 4.7 to 26.4, so row 15 is on the pill and
    // row 3 is above it.
    EXPECT_EQ(probe(keys, 2, 3), sheet.colour2) << "the pill takes the middle seven tenths";
    EXPECT_EQ(probe(spacer, 5, 15), sheet.colour2);
    EXPECT_EQ(probe(pad, 2, 15), pill);
    EXPECT_EQ(probe(pad, pad.getWidth() - 3, 15), sheet.colour2) << "the gap before the next pill";
    EXPECT_EQ(probe(rig.info->getNameValue(), 2, 15), pill) << "values sit on pills too";

    // The underline: the bottom of the heading, across four fifths of its width.
    for (auto* heading : {&rig.info->getNameHeading(), &rig.info->getTagsHeading()})
    {
        EXPECT_EQ(probe(*heading, 2, heading->getHeight() - 1), white);
        // The line ends at 0.8 of the width: a point at 0.78 is still on it, while the one two
        // pixels from the right edge is on the background.
        EXPECT_EQ(probe(*heading, static_cast<int>(0.78f * static_cast<float>(heading->getWidth())),
                        heading->getHeight() - 1),
                  white);
        EXPECT_EQ(probe(*heading, heading->getWidth() - 2, heading->getHeight() - 1), sheet.colour2);
    }

    // Headings in Oswald, values and tags in Sintony, at the browser's font scale.
    const auto heading = patchInfoDrawnText(rig.info->getNameHeading());
    const auto value = patchInfoDrawnText(rig.info->getNameValue());
    const auto tag = patchInfoDrawnText(keys);
    EXPECT_EQ(heading.typefaces, std::set<juce::String>{"Oswald"});
    EXPECT_EQ(heading.heights, std::set<float>{39.0f});
    EXPECT_EQ(value.typefaces, std::set<juce::String>{"Sintony"});
    EXPECT_EQ(value.heights, std::set<float>{29.0f});
    EXPECT_EQ(tag.typefaces, std::set<juce::String>{"Sintony"});

    browserFontScale = 1.5f;
    // The scale is a global value that the panel does not watch by itself; refresh() makes it take
    // the new one, and the fonts follow with the messages pumped next.
    rig.info->refresh();
    test::pumpMessages(20);
    // 39 x 1.5 = 58.5 and, for the tags, 29 x 1.5 = 43.5. Both are exact as floats, so comparing
    // the sets is sound.
    EXPECT_EQ(patchInfoDrawnText(rig.info->getNameHeading()).heights, std::set<float>{58.5f});
    EXPECT_EQ(patchInfoDrawnText(keys).heights, std::set<float>{43.5f});
    // The pill grows with the text, so the label must be laid out again and not just redrawn in a
    // larger font.
    EXPECT_EQ(keys.getWidth(), static_cast<int>(InfoLabel::pillWidth("Keys", keys.getFont(), 1.5f)));
}

TEST(UPBPatchInfo, HoveringNotesTooLongForTheirLineShowsThemWholeOverTheTags)
{
    PatchInfoRig rig;
    rig.select({{"name", "Short"}, {"notes", "Warm."}, {"category", "Keys"}});
    rig.hoverNotes(true);
    EXPECT_FALSE(rig.info->getFullNotes().isVisible()) << "notes that fit";
    EXPECT_TRUE(rig.tagsShown());
    rig.hoverNotes(false);
    EXPECT_TRUE(rig.tagsShown());

    rig.select({{"name", "Long"}, {"notes", patchInfoLongNotes}, {"category", "Keys"}});
    rig.hoverNotes(true);
    auto& full = rig.info->getFullNotes();
    EXPECT_TRUE(full.isVisible());
    EXPECT_FALSE(rig.info->getTagsHeading().isVisible());
    EXPECT_FALSE(rig.info->getTag(0).isVisible());
    // Both start as the opposite of what a label that lets clicks through reports, so the check
    // cannot pass on values that were never written.
    bool clicksOnItself = true, clicksOnChildren = false;
    full.getInterceptsMouseClicks(clicksOnItself, clicksOnChildren);
    // If the full notes took the mouse, showing them would make it leave the field below, which
    // would hide them again at once.
    EXPECT_FALSE(clicksOnItself) << "the hover stays on the notes under it";

    const auto shot = rig.snapshot();
    writePatchInfoSample(shot, "patch-info-notes-hovered.png");
    const UPB_StyleSheet sheet;
    // It reaches from row 12 to row 130, past the panel's height of 124, and so covers the tag
    // row, which lies between 86 and 117.
    EXPECT_EQ(full.getBounds(), juce::Rectangle<int>(150, 12, 275, 118));
    EXPECT_EQ(shot.getPixelAt(full.getRight() - 3, 100), juce::Colour(0xff4a4a4a)) << "over the tag row";
    EXPECT_EQ(shot.getPixelAt(full.getX(), 60), sheet.colour1) << "framed";
    // The whole text from the top left of the field's lower part, on several lines.
    const auto drawn = patchInfoDrawnText(full);
    EXPECT_GE(drawn.baselines.size(), 3u);
    EXPECT_LT(drawn.area.getX(), 8.0f);
    // The first line starts within one text height, 29, of the point 0.15 x 118 = 17.7 down the
    // field. Centred text would start lower and fail.
    EXPECT_LT(*drawn.baselines.begin(), 0.15f * 118.0f + 29.0f);

    rig.hoverNotes(false);
    EXPECT_FALSE(full.isVisible());
    EXPECT_TRUE(rig.tagsShown());

    // The notes change under the mouse (a program change) to ones that fit: leaving still brings the
    // tags back.
    rig.hoverNotes(true);
    // The selection changes with no mouse event in between, so the exit below must restore the
    // tags by what is shown, not by whether the new notes fit.
    rig.select({{"name", "Short again"}, {"notes", "Warm."}});
    rig.hoverNotes(false);
    EXPECT_TRUE(rig.tagsShown());
    EXPECT_FALSE(full.isVisible());
}

TEST(UPBPatchInfo, TheBrowserShowsTheCurrentPatchAndFollowsTheSelection)
{
    test::BrowserHarness h;
    auto& info = h.browser->getPatchInfo();
    EXPECT_EQ(info.getNameValue().getText(), "Bass One");
    // The tags are added to the entry in the library before it is selected, so that the selection
    // brings them to the panel.
    auto cello = h.database().libraryTree.getChildWithProperty("name", "Cello");
    for (const auto& [key, value] :
         {std::pair{"category", "Strings"}, {"types0", "Bowed"}, {"timbres0", "Warm"}})
        cello.setProperty(key, value, nullptr);
    cello.setProperty("notes", patchInfoLongNotes, nullptr);
    h.database().selectPatch("Cello", true);
    EXPECT_EQ(info.getNameValue().getText(), "Cello");
    // Tag 0 is the category and tag 1 the spacer, so the first type is tag 2.
    EXPECT_EQ(info.getTag(2).getText(), "Bowed");
    writePatchInfoSample(h.host.createComponentSnapshot(h.host.getLocalBounds()), "browser-patch-info.png");

    h.browser->setFontScale(1.2f);
    test::pumpMessages(20);
    // Values have 29 x 1.2 = 34.8 and headings 39 x 1.2 = 46.8. setFontScale reaches the panel
    // through the browser, with no refresh() call here.
    EXPECT_FLOAT_EQ(info.getNameValue().getFont().getHeight(), 29.0f * 1.2f);
    EXPECT_FLOAT_EQ(info.getTagsHeading().getFont().getHeight(), 39.0f * 1.2f);
}

TEST(UPBPatchInfo, WithoutACurrentPatchTheBrowserShowsEmptyFields)
{
    test::BrowserHarness h(juce::AudioProcessor::wrapperType_VST, false);
    auto& info = h.browser->getPatchInfo();
    for (auto* value : {&info.getNameValue(), &info.getAuthorValue(), &info.getNotesValue(), &info.getTag(0)})
        EXPECT_EQ(value->getText(), "");
    // The headings are fixed texts and stay when there is no patch to describe.
    EXPECT_EQ(info.getNameHeading().getText(), "Patch Name");
}
