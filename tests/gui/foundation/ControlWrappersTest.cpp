/*
 * Binds slider and film strip wrappers to the parameters of a test host, changes parameters or
 * macro mappings, and reads the result back from the wrapped control. A modulatable slider is
 * bound in three steps: attachment, macro listeners, then X-mod listeners. Expectations follow a
 * parameter change directly, without running the message loop, so the controls must be up to date
 * when the setter returns. The last test has no expectations and passes by getting through
 * repeated destruction while a second thread keeps changing values.
 */
#include "TestHelpers.h"
#include "gui/foundation/TK_FilmStripComponentWrapper.h"
#include "gui/foundation/TK_ModdedComponentWrapper.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "processor/ParameterLayoutTestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
class ControlWrapperTest : public ::testing::Test
{
protected:
    // Takes the value in the parameter's own units and converts it, since hosts exchange values
    // from 0 to 1.
    void setPlain(const juce::String& id, float value)
    {
        auto& p = host.parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(value));
    }

    // Numbers start at 1 here, while isMacroAssigned and getMacroAmount count from 0, so macro(3)
    // is index 2. A parameter of another type makes the cast throw.
    TK_MacroProcessorParameter& macro(int number)
    {
        return dynamic_cast<TK_MacroProcessorParameter&>(host.parameter("macro" + juce::String(number)));
    }

    // What the panel base does for a modulatable slider.
    void bind(TK_ModdedComponentWrapper& wrapper, const juce::String& id)
    {
        // Only this call receives the id; the two after it get just the tree, so the attachment
        // comes first.
        wrapper.attachToParameter(*host.tree, id);
        wrapper.initialiseMacroListeners(*host.tree);
        wrapper.setXModParamListeners(*host.tree);
    }

    test::ParameterLayoutHost host;
};
} // namespace

TEST_F(ControlWrapperTest, ModulationDepthIsLfoDepthPlusTheEnvelopeAmountsSizeClamped)
{
    TK_ModdedComponentWrapper wrapper;
    bind(wrapper, "VCFFreq");
    EXPECT_EQ(wrapper.slider.getName(), "VCFFreq");
    EXPECT_TRUE(wrapper.slider.isXModulated);

    const struct
    {
        // The envelope amount counts without its sign: 0.2 and -0.3 give 0.5, while 0.9 and -0.3
        // add up to 1.2 and are held at 1.0.
        float lfoDepth, envAmount, depth;
    } cases[] = {{0.9f, -0.3f, 1.0f}, {0.2f, -0.3f, 0.5f}, {0.0f, 0.4f, 0.4f}, {0.0f, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        setPlain("VCFFreqLfoDepth", c.lfoDepth);
        setPlain("VCFFreqEnvAmp", c.envAmount);
        EXPECT_NEAR(wrapper.slider.getModulationDepth(), c.depth, 1e-5f) << c.lfoDepth << " " << c.envAmount;
    }
}

TEST_F(ControlWrapperTest, ExistingMacroMappingsShowAtOnceAndFollowChanges)
{
    // These mappings exist before the wrapper does, so no change notice will announce them;
    // binding has to read them.
    macro(1).addMapping("VCFFreq");
    macro(3).addMapping("VCFFreq");
    macro(3).getMapping("VCFFreq").setProperty("amount", 0.25, nullptr);
    // A mapping to another parameter, which must not mark this slider at index 1.
    macro(2).addMapping("VCFResonance");

    TK_ModdedComponentWrapper wrapper;
    bind(wrapper, "VCFFreq");
    EXPECT_TRUE(wrapper.slider.isMacroAssigned(0));
    EXPECT_FALSE(wrapper.slider.isMacroAssigned(1));
    EXPECT_TRUE(wrapper.slider.isMacroAssigned(2));
    EXPECT_FALSE(wrapper.slider.isMacroAssigned(3));
    EXPECT_FLOAT_EQ(wrapper.slider.getMacroAmount(2), 0.25f);

    // From here on the listeners set up by bind have to carry the change.
    macro(1).removeMapping("VCFFreq");
    macro(4).addMapping("VCFFreq");
    EXPECT_FALSE(wrapper.slider.isMacroAssigned(0));
    EXPECT_TRUE(wrapper.slider.isMacroAssigned(3));

    // Re-binding replaces the attachment only.
    wrapper.rebindToParameter(*host.tree, "VCFResonance");
    EXPECT_EQ(wrapper.slider.getName(), "VCFResonance");
    EXPECT_EQ(&wrapper.attachment->getParameter(), &host.parameter("VCFResonance"));
    EXPECT_TRUE(wrapper.slider.isMacroAssigned(3));
}

TEST_F(ControlWrapperTest, DecibelSliderShowsDecibelsAndReadsThemBack)
{
    TK_ModdedComponentWrapper wrapper;
    wrapper.setIsDecibelSlider();
    auto& s = wrapper.slider;
    EXPECT_EQ(s.getTextFromValue(1.0), "+0.00 dB");
    EXPECT_EQ(s.getTextFromValue(0.5), "-6.02 dB");
    EXPECT_EQ(s.getTextFromValue(0.0), "-INF dB");
    // Gain is 10^(dB / 20), so -12 dB gives 10^-0.6, about 0.2512.
    EXPECT_NEAR(s.getValueFromText("-12dB"), 0.2512, 1e-4);
    EXPECT_NEAR(s.getValueFromText("-6 dB"), 0.501187, 1e-5);
    // Text without a number reads as 0 dB, which is a gain of 1.
    EXPECT_DOUBLE_EQ(s.getValueFromText("dB"), 1.0);
    // A typed level below what is shown as -INF is still that level, however small.
    EXPECT_NEAR(s.getValueFromText("-120 dB"), 1.0e-6, 1.0e-12);
    EXPECT_GT(s.getValueFromText("-100"), 0.0);
    // What is shown for silence reads back as silence.
    EXPECT_DOUBLE_EQ(s.getValueFromText(s.getTextFromValue(0.0)), 0.0);
}

TEST_F(ControlWrapperTest, FilmStripWrapperBindsItsStrip)
{
    // 1270 rows shared by 127 frames give the frame height of 10 expected below.
    juce::Image strip(juce::Image::ARGB, 10, 1270, true);
    TK_FilmStripComponentWrapper wrapper(strip, 127, false);
    wrapper.attachment = std::make_unique<SliderAttachment>(&host.parameter("macro2"), wrapper.filmStrip,
                                                            &host.undoManager, false, true);
    EXPECT_EQ(wrapper.filmStrip.getName(), "macro2");
    EXPECT_EQ(wrapper.filmStrip.getFrameHeight(), 10);
    setPlain("macro2", 1.0f);
    // Frames count from 0, so the full value selects 126, the last of 127.
    EXPECT_EQ(wrapper.filmStrip.getFrameIndex(), 126);
}

// Panels come and go while the audio thread moves the X-mod settings their
// sliders follow.
TEST_F(ControlWrapperTest, DestroyingWrappersWhileAnotherThreadChangesXModValues)
{
    std::atomic<bool> running{true};
    std::thread audio(
        [this, &running]
        {
            float v = 0.0f;
            while (running.load())
            {
                v = v > 0.9f ? 0.0f : v + 0.01f;
                host.parameter("VCFFreqLfoDepth").setValueNotifyingHost(v);
                // Runs opposite to the LFO depth, so both inputs of the modulation depth keep
                // moving.
                host.parameter("VCFFreqEnvAmp").setValueNotifyingHost(1.0f - v);
                host.parameter("VCFFreq").setValueNotifyingHost(v);
            }
        });
    for (int round = 0; round < 30; ++round)
    {
        auto wrapper = std::make_unique<TK_ModdedComponentWrapper>();
        bind(*wrapper, "VCFFreq");
        test::pumpMessages(1);
        // The thread is still writing here, so a listener may be called just as it is being
        // removed.
        wrapper.reset();
    }
    // Must come before the join, or the thread's loop would never end.
    running = false;
    audio.join();
    // Delivers messages still queued from the thread's changes after the wrappers are gone; one
    // that kept a pointer to a destroyed wrapper would use it here.
    test::pumpMessages(10);
}
