#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <vector>

namespace host
{
/** What the plug-in tells the host about its parameters while armed: each gesture (a VST3 plug-in's begin
    and end edit) and each value it reports (its perform edit, a VST2 plug-in's automate). A VST3 host tells
    its own listeners of every value once more whenever it reads them all again from the plug-in (after its
    own restore, after the plug-in's "values changed" restart): those come as one report of each parameter,
    so the reports that every parameter got alike are the host's, and only what some parameters got beyond
    that counts. */
class EditCounter : private juce::AudioProcessorParameter::Listener
{
public:
    EditCounter(const juce::Array<juce::AudioProcessorParameter*>& parametersToWatch, bool vst3Host);
    ~EditCounter() override;
    EditCounter(const EditCounter&) = delete;
    EditCounter& operator=(const EditCounter&) = delete;

    int edits() const;

    std::atomic<bool> armed{false};

private:
    void parameterValueChanged(int index, float) override;
    void parameterGestureChanged(int, bool) override;

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::vector<std::atomic<int>> reports;
    std::map<int, size_t> slotOf;
    std::atomic<int> gestures{0};
    const bool isVst3Host;
};
} // namespace host
