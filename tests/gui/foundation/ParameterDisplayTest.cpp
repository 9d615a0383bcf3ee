/*
 * Covers the small widgets around the parameter readout: reading typed values, the display with
 * its name and value labels, a timer driven by a callback, and a dimming overlay. Timer and editor
 * callbacks are called directly, so no test waits for real seconds. One change is sent from a
 * second thread, which the display may show only once the message loop has run.
 */
#include "TestHelpers.h"
#include "gui/foundation/TK_Parameter_Display.h"
#include "gui/foundation/TK_Timer.h"
#include "gui/foundation/TranslucentOverlay.h"
#include "processor/ProcessorFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace
{
// Leaves the listener hooks and the idle text empty, so the display changes only when a test calls
// it.
class PlainParameterDisplay : public TK_Parameter_Display
{
public:
    using TK_Parameter_Display::TK_Parameter_Display;
    void addParameterListeners() override {}
    void removeParameterListeners() override {}
    void showIdleText() override {}
};

class ParameterDisplayTest : public ::testing::Test
{
protected:
    // The ID has to exist, as the pointer is dereferenced without a check.
    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        return *processor.getParameterTree().getParameter(id);
    }

    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
};
} // namespace

TEST_F(ParameterDisplayTest, TypedValuesDropTheirLettersButKeepAnExponent)
{
    // expected: the value in the parameter's own units that the accepted text sets; nullopt: refused.
    const struct
    {
        const char* id;
        const char* typed;
        // Numbers beyond the range end at its limit: "1e30" gives 16000. "2e" has no digits after
        // the e, so it reads as 2 and is raised to 16. For NoiseAmp the text is in decibels and
        // the value is a gain: -6.0206 dB is 10^(-6.0206 / 20) = 0.5.
        std::optional<float> expected;
    } cases[] = {
        {"VCFFreq", "440", 440.0f},
        {"VCFFreq", "  440 Hz ", 440.0f},
        {"VCFFreq", "440hz", 440.0f},
        {"VCFFreq", "440 ms", 440.0f},
        {"VCFFreq", "1200abc", 1200.0f},
        {"VCFFreq", "Hz 300", 300.0f},
        {"VCFFreq", "1e3", 1000.0f},
        {"VCFFreq", "2.5E+3 Hz", 2500.0f},
        {"VCFFreq", ".5e2", 50.0f},
        {"VCFFreq", "1e30", 16000.0f},
        {"VCFFreq", "2e", 16.0f},
        {"VCFFreq", "abc", std::nullopt},
        {"VCFFreq", "", std::nullopt},
        {"VCFFreq", "   ", std::nullopt},
        {"VCFFreq", "1,5", std::nullopt},
        {"VCFFreq", "50 %", std::nullopt},
        {"VCFFreq", "-", std::nullopt},
        {"VCFFreq", "1 2", std::nullopt},
        {"NoiseAmp", "0 dB", 1.0f},
        {"NoiseAmp", "-6.0206", 0.5f},
        {"NoiseAmp", "-INF dB", std::nullopt},
        {"NoiseAmp", "dB", std::nullopt},
        {"Polyphony", "8", 8.0f},
        {"Polyphony", "12abc", 12.0f},
        {"Polyphony", "1e1", 10.0f},
        {"Polyphony", "eight", std::nullopt},
    };
    for (const auto& c : cases)
    {
        auto& p = parameter(c.id);
        juce::String text(c.typed);
        // The text may be rewritten in place, and what remains of it is what the parameter reads
        // below.
        const bool accepted = TK_Parameter_Display::parseTypedValue(text);
        ASSERT_EQ(accepted, c.expected.has_value()) << c.id << " \"" << c.typed << "\"";
        if (!accepted)
            continue;
        // getValueForText gives a normalised value, which is limited to 0 to 1 before it is turned
        // back into the parameter's units.
        const auto value = p.convertFrom0to1(juce::jlimit(0.0f, 1.0f, p.getValueForText(text)));
        // The tolerance grows with the value: about 0.44 at 440, and 0.0006 at 0.5.
        EXPECT_NEAR(value, *c.expected, std::abs(*c.expected) * 1.0e-3f + 1.0e-4f)
            << c.id << " \"" << c.typed << "\" -> \"" << text << "\"";
    }
}

TEST_F(ParameterDisplayTest, SplitsSeventyThirtyAndShowsTheChangedParameter)
{
    PlainParameterDisplay display(processor.getParameterTree());
    display.setSize(300, 40);
    // 70 % of 300 is 210 for the name, which leaves 90 for the value. The font is 20 high, half of
    // the display's 40.
    EXPECT_EQ(display.getNameLabel().getBounds(), juce::Rectangle<int>(0, 0, 210, 40));
    EXPECT_EQ(display.getValueLabel().getBounds(), juce::Rectangle<int>(210, 0, 90, 40));
    EXPECT_EQ(display.getNameLabel().getFont().getHeight(), 20.0f);
    EXPECT_FALSE(display.getValueLabel().isVisible());
    EXPECT_TRUE(display.getValueLabel().isEditableOnSingleClick());
    EXPECT_FALSE(display.getValueLabel().isEditableOnDoubleClick());

    auto& cutoff = parameter("VCFFreq");
    display.parameterChanged("VCFFreq", 440.0f);
    EXPECT_EQ(display.getNameLabel().getText(), cutoff.getName(50) + ": ");
    EXPECT_TRUE(display.getValueLabel().isVisible());
    // The listener gets 440 in the parameter's units, but getText wants the normalised value, here
    // with at most 5 characters.
    EXPECT_EQ(display.getValueLabel().getText(), cutoff.getText(cutoff.convertTo0to1(440.0f), 5));
    EXPECT_EQ(display.getTimerInterval(), 4000);

    // A plain message takes the place of the name, and the value label is emptied as well as
    // hidden.
    display.showMessage("Hello");
    EXPECT_EQ(display.getNameLabel().getText(), "Hello");
    EXPECT_FALSE(display.getValueLabel().isVisible());
    EXPECT_TRUE(display.getValueLabel().getText().isEmpty());

    // From another thread the change waits for the message thread.
    std::thread([&display] { display.parameterChanged("Polyphony", 5.0f); }).join();
    // The thread has been joined, so the call is over, yet the old text has to stand until
    // messages are handled.
    EXPECT_EQ(display.getNameLabel().getText(), "Hello");
    EXPECT_TRUE(test::pumpUntil([&] { return display.getValueLabel().getText() == "5"; }));

    // Editing the value holds the timer; leaving the editor restarts it with 4 s.
    display.startTimer(9000);
    // The timer was started with 9000, so reading 4000 at the end proves a fresh start rather than
    // a resumed one.
    display.getValueLabel().editorShown(nullptr);
    EXPECT_FALSE(display.isTimerRunning());
    display.getValueLabel().editorAboutToBeHidden(nullptr);
    EXPECT_EQ(display.getTimerInterval(), 4000);
}

TEST(TKTimer, StopsWhenItsCallbackSaysSoOrIsEmpty)
{
    TK_Timer timer;
    timer.startTimer(1000);
    // No callback is set yet, so the first tick already stops the timer.
    timer.timerCallback();
    EXPECT_FALSE(timer.isTimerRunning());

    int ticks = 0;
    // Returning true means stop, which happens here on the third tick.
    timer.callback = [&ticks] { return ++ticks == 3; };
    timer.startTimer(1000);
    timer.timerCallback();
    timer.timerCallback();
    EXPECT_TRUE(timer.isTimerRunning());
    timer.timerCallback();
    EXPECT_FALSE(timer.isTimerRunning());
    EXPECT_EQ(ticks, 3);
}

TEST(TranslucentOverlay, DimsItsAreaWithRoundedCorners)
{
    juce::Component parent;
    parent.setSize(200, 100);
    TranslucentOverlay overlay;
    EXPECT_EQ(overlay.opacity, 0.4f);
    EXPECT_EQ(overlay.cornerSize, 33.0f);
    parent.addAndMakeVisible(overlay);
    overlay.setBounds(parent.getLocalBounds());

    juce::Image image(juce::Image::ARGB, 200, 100, true);
    {
        // The inner block ends the drawing before the pixels are read.
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        parent.paintEntireComponent(g, false);
    }
    // White under 40 % black: 255 * 0.6 = 153.
    EXPECT_NEAR(image.getPixelAt(100, 50).getRed(), 153, 2);
    // The corner is rounded with a radius of 33. (1, 1) is about 45 pixels from the arc's centre
    // at (33, 33), so it lies outside and stays white.
    EXPECT_EQ(image.getPixelAt(1, 1), juce::Colours::white);
    // The middle of the top edge lies on the straight part between the corners, so it is dimmed
    // right up to the border.
    EXPECT_NEAR(image.getPixelAt(100, 1).getRed(), 153, 2);
}
