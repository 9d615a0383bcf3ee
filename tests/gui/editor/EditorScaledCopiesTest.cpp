#include "EditorPicturesFixture.h"
#include "TestHelpers.h"
#include "gui/editor/Zorvan_FX_XMod_Section.h"
#include "gui/editor/Zorvan_GUI.h"
#include "gui/editor/Zorvan_Main_Section.h"
#include "gui/foundation/ScaledImageCache.h"

// The editor draws its pictures from copies scaled to the window. A window repaints part of itself into an
// image of that part, the editor moved by the part's origin, which can place a picture a rounding's width
// from where a whole paint places it. Painting at a size and at places already painted, or with values
// already shown, or in the skin shown before, resamples nothing; a window taken through many sizes keeps the
// copies of a few.
namespace
{
class EditorScaledCopies : public test::EditorPicturesFixture
{
protected:
    // What a window does with one area to repaint: paints the editor into an image of the area's own.
    void paintAsWindowPart(juce::Rectangle<int> area)
    {
        juce::Image part(juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        juce::LowLevelGraphicsSoftwareRenderer renderer(part, -area.getPosition(), {part.getBounds()});
        juce::Graphics g(renderer);
        f.editor->paintEntireComponent(g, true);
    }

    // The editor painted whole, then in small parts at origins all over it.
    void paintWholeAndInParts()
    {
        paintAll();
        const auto w = f.editor->getWidth(), h = f.editor->getHeight();
        for (int y = 0; y < h; y += 7)
            paintAsWindowPart({(y * 37) % (w - 40), y, 40, juce::jmin(30, h - y)});
    }

    // The areas the editor asked to have repainted, each painted as a window paints it.
    void paintAskedAreasAsWindowParts()
    {
        test::pumpMessages(5);
        for (const auto& area : repaints->take())
            paintAsWindowPart(area);
    }

    void setSize(int width)
    {
        f.editor->setSize(width, f.editor->getSizeForWidth(width).getHeight());
        test::pumpMessages(5);
    }

    template <typename Paint> static int resampledBy(Paint&& paint)
    {
        const auto before = ScaledImageCache::getNumCopiesMadeByAll();
        paint();
        return ScaledImageCache::getNumCopiesMadeByAll() - before;
    }

    juce::SharedResourcePointer<ScaledImageCache> panelCopies;
};

TEST_P(EditorScaledCopies, PaintingAgainAtASizeAlreadyPaintedResamplesNothing)
{
    const auto opening = f.editor->getWidth();
    ASSERT_NE(opening, 1000);
    ASSERT_GT(resampledBy([this] { paintWholeAndInParts(); }), 0);
    EXPECT_EQ(resampledBy([this] { paintWholeAndInParts(); }), 0) << "the opening size again";

    setSize(1000);
    ASSERT_GT(resampledBy([this] { paintWholeAndInParts(); }), 0);
    setSize(opening);
    EXPECT_EQ(resampledBy([this] { paintWholeAndInParts(); }), 0) << "back to the opening size";
    setSize(1000);
    EXPECT_EQ(resampledBy([this] { paintWholeAndInParts(); }), 0) << "back to width 1000";

    // Two skins in turn.
    f.settings().setProperty(Zorvan3AudioProcessor::EditorSkin, 1, nullptr);
    test::pumpMessages(5);
    ASSERT_GT(resampledBy([this] { paintWholeAndInParts(); }), 0);
    f.settings().setProperty(Zorvan3AudioProcessor::EditorSkin, 0, nullptr);
    test::pumpMessages(5);
    paintWholeAndInParts();
    f.settings().setProperty(Zorvan3AudioProcessor::EditorSkin, 1, nullptr);
    test::pumpMessages(5);
    EXPECT_EQ(resampledBy([this] { paintWholeAndInParts(); }), 0) << "back to skin 1";
}

// A host's automation at a fixed size: once its values have been shown, showing them again resamples no
// picture, however the window splits what it repaints.
TEST_P(EditorScaledCopies, ValuesShownBeforeResampleNothingWhenAHostSetsThemAgain)
{
    paintWholeAndInParts();
    const auto showValues = [this](unsigned seed)
    {
        std::mt19937 random(seed);
        setRandomValues(random, 1);
        paintAskedAreasAsWindowParts();
    };
    // The first rounds may still bring a picture to a place within a pixel, or a background to a part's
    // origin, not painted before.
    for (int round = 0; round < 2; ++round)
        for (const auto seed : {1u, 2u})
            showValues(seed);
    for (int round = 0; round < 3; ++round)
        for (const auto seed : {1u, 2u})
            EXPECT_EQ(resampledBy([&] { showValues(seed); }), 0) << "round " << round << ", values " << seed;
}

// Every size makes copies of its own; those of the last few sizes stay, older ones go.
TEST_P(EditorScaledCopies, AWindowTakenThroughManySizesKeepsTheCopiesOfAFewOnly)
{
    setSize(900);
    paintWholeAndInParts();
    const auto ofOneSize = panelCopies->getNumCopies();
    ASSERT_GT(ofOneSize, 10);
    // A sanitized build looks for what painting does to memory: every other size, still more than the copies
    // kept, shows that as well.
    for (int width = 940; width <= 1500; width += test::sanitizedBuild ? 80 : 40)
    {
        setSize(width);
        paintWholeAndInParts();
        SCOPED_TRACE("width " + std::to_string(width));
        EXPECT_LE(panelCopies->getNumCopies(), ofOneSize * 4);
        auto& main = f.gui().getMainSection().getBackgroundCopies();
        auto& effects = f.gui().getFxSection().getBackgroundCopies();
        EXPECT_GT(main.getNumCopies(), 0);
        EXPECT_LE(main.getNumCopies(), 6);
        EXPECT_LE(effects.getNumCopies(), 6);
    }
}

INSTANTIATE_TEST_SUITE_P(Views, EditorScaledCopies, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& view)
                         { return std::string(view.param ? "Extended" : "Collapsed"); });
} // namespace
