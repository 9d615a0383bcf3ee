#pragma once

#include "engine/MidiCCReceiver.h"
#include "processor/SettingsFile.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

/**
    MIDI learn and MIDI controller mappings.

    The mappings live in the "MIDICC" tree, which the settings file keeps, so they are shared by every
    instance on the machine rather than stored with a project: "learn" (learning on or off), "param" (the
    parameter that the next learnt controller is assigned to) and one "MAPPING" child ("id", "cc") per
    assigned parameter, in the order learnt. The editor's controls read that tree, set "param" and switch
    "learn".

    While learning, the processor's block function hands every controller message to
    captureControllerMessage; a 1 ms timer on the message thread collects them and assigns each in turn to
    "param", so the last controller moved wins. Otherwise the synthesiser hands controllers to
    dispatchMidiCC, which sets the mapped parameters on the audio thread.

    The tree is only edited on the message thread. The audio thread never reads it: every change of the
    mappings publishes a fresh, resolved copy (parameter pointers, controller numbers) through a lock-free
    triple buffer, so a dispatch always sees one complete set of mappings. Mappings whose "id" names no
    parameter are left out of that copy.
*/
class MidiCCManager : public juce::Timer, public juce::ValueTree::Listener, public MidiCCReceiver
{
public:
    static inline const juce::Identifier MIDICC{"MIDICC"};
    static inline const juce::Identifier MAPPING{"MAPPING"};
    static inline const juce::Identifier learn{"learn"};
    static inline const juce::Identifier param{"param"};
    static inline const juce::Identifier id{"id"};
    static inline const juce::Identifier cc{"cc"};
    static inline const juce::Identifier modWheelSensitivity{"modWheelSensitivity"};

    /** More than the instrument has parameters: a parameter has at most one mapping. */
    static constexpr int maxMappings = 2048;

    /** Reads the mappings from the settings file (message thread). */
    explicit MidiCCManager(juce::AudioProcessorValueTreeState& parameterTree);
    /** Takes the mappings from a settings file its owner has read already. */
    MidiCCManager(juce::AudioProcessorValueTreeState& parameterTree, const SettingsFile& settings);
    ~MidiCCManager() override;

    /** "learn" false, "param" "VCO1FreqCoarse", no mappings. */
    void setDefaultState();

    /** Assigns the controller to the parameter named by "param" (message thread), undoably. Nothing
        happens when "param" names no parameter. */
    void handleControllerMessage(int controllerNumber);

    bool isLearning() const override { return learning.load(); }

    /** Sets every parameter mapped to the controller (audio thread). The channel is not used. */
    void dispatchMidiCC(int midiChannel, int controllerNumber, int controllerValue) override;

    /** Queues a controller message of the block for learning and counts it (audio thread, while
        learning). */
    void captureControllerMessage(const juce::MidiMessage& message);

    /** Called from the processor's preparation while audio is stopped, on whichever thread the host
        prepares: queued messages are dropped and the collector's clock restarts at the new rate. */
    void setSampleRate(double newSampleRate);
    double getSampleRate() const noexcept { return sampleRate.load(); }

    int getCapturedCount() const noexcept { return capturedCount.load(); }
    float getModWheelFactor() const noexcept { return modWheelFactor.load(); }

    /** The controller mapped to the parameter, -1 when none. Message thread. */
    int findMappedCC(const juce::String& parameterID) const;

    /** Removes the parameter's mapping, joining the current undo transaction; nothing when there is none.
        Message thread. */
    void removeMapping(const juce::String& parameterID);

    /** The editor's interface: read mappings, choose "param", switch "learn". Message thread. */
    juce::ValueTree& getTree() noexcept { return tree; }

    void timerCallback() override;

    void valueTreePropertyChanged(juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged(juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeRedirected(juce::ValueTree& redirected) override;

private:
    struct Mapping
    {
        juce::RangedAudioParameter* parameter = nullptr;
        int controller = -1;
        bool isSwitch = false;
        bool isModWheelDepth = false;
    };

    struct MappingSet
    {
        std::array<Mapping, maxMappings> mappings;
        int count = 0;
    };

    /** Three sets: the one the message thread fills, the one waiting, the one the audio thread reads. */
    class MappingExchange
    {
    public:
        MappingSet& writable() noexcept { return slots[static_cast<size_t>(writeIndex)]; }
        void publish() noexcept;
        const MappingSet& acquire() noexcept;

    private:
        static constexpr int freshFlag = 4;
        std::array<MappingSet, 3> slots;
        std::atomic<int> middle{1};
        int writeIndex = 0; // message thread
        int readIndex = 2;  // audio thread
    };

    void rebuildMappings();
    void startLearning();
    void stopLearning();
    static double nowSeconds() noexcept;

    juce::ValueTree tree{MIDICC};
    std::atomic<bool> learning{false};
    juce::MidiMessageCollector collector;
    juce::MidiBuffer drainBuffer;
    // Written by the preparing thread (a host's, while audio is stopped), read by the learn timer on the
    // message thread and by the capture on the audio thread.
    std::atomic<double> sampleRate{0.0};
    double learnStartTime = 0.0;
    std::atomic<int> capturedCount{0};
    // When the collector was last reset or drained, in nowSeconds() time.
    std::atomic<double> lastDrainTime{0.0};
    juce::AudioProcessorValueTreeState& parameterTree;
    std::atomic<float> modWheelFactor{1.0f};
    std::unique_ptr<MappingExchange> exchange;

    JUCE_DECLARE_NON_COPYABLE(MidiCCManager)
};
