#include "EditorPicturesFixture.h"
#include "PostedMessages.h"

#include <random>
#include <thread>
#include <vector>

// Values a host's thread sets reach the open editor's controls on the message thread in batches: within a
// batch each control shows the last value its parameter was given, and the window shows it.
namespace
{
class HostThreadValues : public test::EditorPicturesFixture
{
protected:
    // Sets two rounds of random values, on the parameter of every slider, knob and film strip, on a thread of
    // the host's, before the message thread runs.
    void setTwiceOnHostThread(std::mt19937& random)
    {
        std::vector<juce::RangedAudioParameter*> parameters;
        for (auto* slider : sliders())
            if (auto* parameter = f.processor.getParameterTree().getParameter(slider->getName()))
                parameters.push_back(parameter);
        std::thread host(
            [&]
            {
                std::uniform_real_distribution<float> unit(0.0f, 1.0f);
                for (int round = 0; round < 2; ++round)
                    for (auto* parameter : parameters)
                        parameter->setValueNotifyingHost(unit(random));
            });
        host.join();
    }

    // The sliders whose value is not their parameter's.
    juce::StringArray slidersNotShowingTheirParameters()
    {
        juce::StringArray differing;
        for (auto* slider : sliders())
            if (auto* parameter = f.processor.getParameterTree().getParameter(slider->getName()))
            {
                const auto value = parameter->getNormalisableRange().snapToLegalValue(
                    parameter->convertFrom0to1(parameter->getValue()));
                if (std::abs(slider->getValue() - value) >
                    1e-4 * (slider->getMaximum() - slider->getMinimum()))
                    differing.add(slider->getName());
            }
        return differing;
    }
};

// A host's thread that sets every value twice before the message thread runs: every control holds the last
// value and the window shows it; an editor closed while those values wait for the message thread leaves them
// to the next one.
TEST_P(HostThreadValues, WhatAHostThreadSetsTwiceIsShownWithTheLastValues)
{
    std::mt19937 random(9);
    for (int round = 0; round < (test::sanitizedBuild ? 1 : 2); ++round)
    {
        setTwiceOnHostThread(random);
        paintRepaints();
        expectWindowShowsTheEditor("values from the host's thread");
        EXPECT_EQ(slidersNotShowingTheirParameters().joinIntoString(" "), "");
    }

    // Closed while the host's values wait: the next editor shows them.
    setTwiceOnHostThread(random);
    f.editor.reset();
    test::pumpPostedMessages();
    f.open().setVisible(true);
    EXPECT_TRUE(test::pumpUntil([&] { return slidersNotShowingTheirParameters().isEmpty(); }));
    EXPECT_EQ(slidersNotShowingTheirParameters().joinIntoString(" "), "");
}

INSTANTIATE_TEST_SUITE_P(Views, HostThreadValues, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& view)
                         { return std::string(view.param ? "Extended" : "Collapsed"); });
} // namespace
