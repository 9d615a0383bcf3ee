#pragma once

#include "engine/AudioProcessorBase.h"
#include "engine/Synthesiser.h"
#include "engine/TK_DelayStage.h"
#include "engine/TK_DistortionStage.h"
#include "engine/TK_OutputAmpStage.h"
#include "engine/TK_ReverbStage.h"
#include "engine/Tuning.h"
#include "engine/XModClipboard.h"
#include "parameters/EditHistory.h"
#include "parameters/MacroManager.h"
#include "parameters/StateTransactions.h"
#include "parameters/StaticParameter.h"
#include "parameters/TimeUnit.h"
#include "parameters/ZeroedPages.h"
#include "patches/Zorvan_PatchManager.h"
#include "processor/HostValueNotices.h"
#include "processor/KeyboardChangeFlag.h"
#include "processor/KeyboardNoteMirror.h"
#include "processor/MessageThreadHold.h"
#include "processor/MidiCCManager.h"
#include "processor/OneShotTask.h"
#include "processor/PublishedTreeCopy.h"
#include "processor/SettingsFile.h"
#include "processor/WholeStateCache.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

/**
    The instrument as the host sees it: one stereo output bus "Output" (mono accepted), MIDI in and out, no
    audio input. It owns everything the instrument is made of, by value, and builds it in the order of the
    members below: the parameter tree, the settings shared with the editor, the MIDI learn, the macros, the
    patch manager, the synthesiser with its sixteen voices and their shared signal buses, and the four
    global stages (delay, reverb, distortion, output).

    Threads: construction, destruction, preparation, the state calls and every listener run on the message
    thread or another thread while no block is processed; processBlock runs on the audio thread and touches
    neither the settings tree nor "processor_data". What the audio thread needs of them (tempo, sub-block
    size, transport-stop behaviour) is mirrored in atomics; work the message thread asks of the audio thread
    goes through the two one-shot tasks, run at the start of the next block.
*/
class Zorvan3AudioProcessor : public juce::AudioProcessor,
                              public AudioProcessorBase,
                              public juce::ValueTree::Listener,
                              public juce::VST3ClientExtensions,
                              public juce::VSTCallbackHandler
{
public:
    static constexpr int numVoices = 16;

    static inline const juce::Identifier STATE{"STATE"};
    static inline const juce::Identifier user{"user"};
    static inline const juce::Identifier props{"props"};
    static inline const juce::Identifier parameter_data{"parameter_data"};
    static inline const juce::Identifier processor_data{"processor_data"};
    static inline const juce::Identifier macro_data{"macro_data"};
    static inline const juce::Identifier UPB_Props{"UPB_Props"};
    static inline const juce::Identifier GlobalDirectoryList{"GlobalDirectoryList"};

    // "processor_data"
    static inline const juce::Identifier GlobalTempo{"GlobalTempo"};
    static inline const juce::Identifier DelayLock{"DelayLock"};
    static inline const juce::Identifier ReverbLock{"ReverbLock"};
    static inline const juce::Identifier DistortionLock{"DistortionLock"};
    static inline const juce::Identifier ReverbPreset{"ReverbPreset"};

    // "user"
    static inline const juce::Identifier width{"width"};
    static inline const juce::Identifier height{"height"};
    static inline const juce::Identifier isExtended{"isExtended"};
    static inline const juce::Identifier patchBrowserIsOpen{"patchBrowserIsOpen"};
    static inline const juce::Identifier EditorSkin{"EditorSkin"};
    static inline const juce::Identifier allowTailOffOnTransportStop{"allowTailOffOnTransportStop"};
    static inline const juce::Identifier subBlockProcessingSize{"subBlockProcessingSize"};
    static inline const juce::Identifier distortionOversamplingFactor{"distortionOversamplingFactor"};
    static inline const juce::Identifier activeMidiChannel{"activeMidiChannel"};
    static inline const juce::Identifier upbFontSize{"upbFontSize"};
    static inline const juce::Identifier modWheelSensitivity{"modWheelSensitivity"};
    static inline const juce::Identifier parameterDisplayTimerLength{"parameterDisplayTimerLength"};
    static inline const juce::Identifier macroAmountAdjustmentModifier{"macroAmountAdjustmentModifier"};
    static inline const juce::Identifier steppedVcoTuneModifier{"steppedVcoTuneModifier"};

    Zorvan3AudioProcessor();
    ~Zorvan3AudioProcessor() override;

    //==============================================================================
    /** Also a restart after the host stopped the instrument: nothing that sounded before sounds after it,
        and the instance plays on as a new one would (see reset). */
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    /** The host ends every sound and starts again: at the start of the next block (hosts call this on any
        thread) the voices and the effects are as in a new instance with the same values, so that what
        sounds without a key (a free-running voice) starts as it did there and a second bounce of a project
        is the first one's. */
    void reset() override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Zorvan3"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    /** How long the output rings on after the last note: the voices' release, then the delay's echoes and
        the reverb's decay as they play now (with the macros' offsets and at the top of their XMod
        modulation), until they have fallen 100 dB (at most a minute). Infinite while released notes can
        sound on: "Hold" on, the ADSR repeating by itself or the AR triggered by the LFO. */
    double getTailLengthSeconds() const override;
    static constexpr double longestTailSeconds = 60.0;

    // Patches are chosen by MIDI program changes and the browser, not through the host's program list.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    /** The one program's name, which hosts and validators list: the current patch's, else the instrument's.
     */
    const juce::String getProgramName(int) override;
    void changeProgramName(int, const juce::String&) override {}

    /** Writes the settings file, then hands the host the "STATE" tree: the current patch's metadata, every
        parameter value (normalised), the macros and "processor_data". Any thread: always one whole project,
        the last one committed (see StateTransactions), never one a change is half way through. */
    void getStateInformation(juce::MemoryBlock& destData) override;

    /** Restores a "STATE" tree as one whole-state change: every saved parameter value, the macros, the patch
        (its metadata, and the library's file that holds it or none) and "processor_data", and ends the
        editor's undo history. Made on a host's thread with nothing ahead of it, the values are set before
        the call returns and the rest follows on the message thread. Anything else (too short, wrong magic,
        no XML, another root) is ignored and changes nothing. */
    void setStateInformation(const void* data, int sizeInBytes) override;

    /** Whether a project is being restored: from the host's call until its change is complete on the
        message thread. The editor's tempo-synced controls leave the restored values alone meanwhile. Any
        thread. */
    bool isRestoringProject() const;

    /** Every listener (a format's wrapper, a host's code) hears the values the instrument sets as a whole
        once, when the change is complete, and never as edits (see HostValueNotices). */
    void addListener(juce::AudioProcessorListener* listener) override;
    void removeListener(juce::AudioProcessorListener* listener) override;
    void setIComponentHandler(Steinberg::FUnknown* handler) override;
    juce::pointer_sized_int handleVstManufacturerSpecific(juce::int32, juce::pointer_sized_int, void*,
                                                          float) override
    {
        return 0;
    }
    void handleVstHostCallbackAvailable(std::function<VstHostCallbackType>&& callback) override;

    /** The notices of whole-state changes (see HostValueNotices); tests stand in for a plug-in whose
        message thread is its own through it. */
    HostValueNotices& getHostValueNotices() noexcept { return hostValueNotices; }

    /** The owner of this instance's whole-state changes. */
    StateTransactions& getStateTransactions() noexcept { return stateTransactions; }

    //==============================================================================
    /** A completed patch load: the effects are cleared at the next block unless a key is down. */
    void patchChanged(TKJuce_UniversalPatchManager&) override;
    TKJuce_UniversalPatchManager* getPatchManager() override;

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected(juce::ValueTree& tree) override;

    //==============================================================================
    // Settings and per-project data

    /** The "user" settings from the settings file, or the defaults. */
    static std::shared_ptr<juce::ValueTree> loadProps();
    static std::shared_ptr<juce::ValueTree> loadProps(const SettingsFile& settings);
    static std::shared_ptr<juce::ValueTree> createDefaultUserSettings();

    /** The library folders: from the settings file, or the factory and user folders when there is none. */
    static juce::Array<juce::File> getPatchDirectoryList();
    static juce::Array<juce::File> getPatchDirectoryList(const SettingsFile& settings);

    /** Writes the settings file: the "user" settings, the patch library's state and the MIDI mappings,
        each merged with what other instances stored since this one read the file. */
    void saveProps();

    void initialiseProcessorData();

    /** Loads the factory default patch from the library; when that file is missing or damaged, the copy
        built into the program, so that a new instance always plays. The library's file is left as it is. */
    void loadDefaultPatch();
    /** The same from the given file (none: the built-in copy at once). */
    void loadDefaultPatch(const juce::File& patchFile);

    /** Sets the lock flag of each named parameter and of its XMod settings. */
    void lockParameters(const juce::StringArray& ids, bool locked);

    //==============================================================================
    // What the editor and its panels reach

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameterTree; }
    std::shared_ptr<juce::ValueTree> getUserSettings() const { return userSettings; }
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    const KeyboardNoteMirror& getKeyboardNotes() const noexcept { return keyboardNotes; }
    MidiCCManager& getMidiCCManager() noexcept { return midiCCManager; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    juce::ValueTree& getProcessorData() noexcept { return processorData; }
    Zorvan_PatchManager& getZorvanPatchManager() noexcept { return patchManager; }
    XModClipboard& getXModClipboard() noexcept { return xmodClipboard; }
    qelt::TimeUnit& getTimeUnit() noexcept { return timeUnit; }
    Synthesiser& getSynthesiser() noexcept { return synthesiser; }
    TK_DelayStage& getDelayStage() noexcept { return delayStage; }
    TK_ReverbStage& getReverbStage() noexcept { return reverbStage; }
    TK_DistortionStage& getDistortionStage() noexcept { return distortionStage; }
    TK_OutputAmpStage& getOutputStage() noexcept { return outputStage; }
    const Tuning& getTuning() const noexcept { return tuning; }
    const SignalBuses& getSignalBuses() const noexcept { return signalBuses[0]; }

    int getEffectSubBlockSize() const noexcept { return effectSubBlockSize.load(); }
    /** Whether an effect that has nothing to do in a block may pass it in one step instead of sub-block by
        sub-block (always, but for a comparison of the two); the output is the same either way. */
    void allowQuietPass(bool allowed) noexcept { quietPassAllowed = allowed; }
    /** How many effects, from the first (distortion, delay, reverb), passed the last block in one step. */
    int getEffectsPassed() const noexcept { return effectsPassed; }
    float getHostTempo() const noexcept { return hostTempo.load(); }
    bool isTempoBroadcastArmed() const noexcept { return tempoBroadcastTask.isArmed(); }
    bool isIdleEffectResetArmed() const noexcept { return idleEffectResetTask.isArmed(); }

    /** The AAX build leaves the default patch to the editor. The build switch decides for a library built
        for AAX alone; the wrapper type lets tests (and a library built for several formats) take that path.
     */
    bool isAaxWrapper() const noexcept { return ZORVAN_AAX_BUILD != 0 || wrapperType == wrapperType_AAX; }

protected:
    /** The global effects over one sub-block of the output, in place: distortion, delay, reverb (those
        that passed the whole block in one step left out). */
    virtual void processEffectSubBlock(int startSample, int numSamples, juce::AudioBuffer<float>& buffer);

    /** The host transport stopped while tails are not allowed: voices, reverb and delay fall silent. */
    virtual void resetOnTransportStop();

private:
    /** Writes the tempo that the audio thread took from the host into "processor_data", on the message
        thread, so that the tree and its listeners are never touched by the audio thread. */
    class TempoMirror : public juce::Timer
    {
    public:
        explicit TempoMirror(Zorvan3AudioProcessor& owner)
            : processor(owner)
        {
        }
        void timerCallback() override { processor.writePendingHostTempo(); }

    private:
        Zorvan3AudioProcessor& processor;
    };

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void initialiseProcessorParameters();
    void writeMissingTreeValues();
    void addVoicesAndSound();
    void updateFromPlayHead();
    void broadcastTempo();
    void resetEffectsIfSilent();
    /** Voices, reverb and delay fall silent. Audio thread, or while audio is stopped. */
    void silenceVoicesAndEffects();
    /** A host's restart: the synthesiser and the four stages as a new instance has them, with the
        parameters' present values. Audio thread, or while audio is stopped. */
    void startAfresh();
    /** Lets the leading effects that would do nothing in this block but move on pass it in one step. */
    void passQuietEffects(juce::AudioBuffer<float>& buffer, int numSamples, int subBlock);
    void writePendingHostTempo();
    void applyUserSetting(const juce::Identifier& property);
    void applyProcessorData(const juce::Identifier& property);
    void reapplyProcessorData();
    // The values a restored project sets, the locked and global ones included: on any thread.
    void setRestoredValues(const juce::ValueTree& state);
    // The tempo and the effect locks of a restored project's "processor_data", on the restoring thread.
    void applyRestoredSettings(const juce::ValueTree& restoredData);
    void restoreUnpatchableParameters(const juce::ValueTree& parameterData);
    // The whole state as it stands, as a save writes it; any thread but the audio thread.
    juce::ValueTree readWholeState();
    static std::unique_ptr<juce::XmlElement> readStateXml(const void* data, int sizeInBytes);

    // A plug-in wrapper may build the instance on a host thread while the plug-in's own message thread
    // already runs: that thread is kept out until the instance is complete, when it answers (see the
    // class), and again while the instance is taken apart. The default patch load and the end of the
    // undo history, too, run there. Declared first, so it is the last member to go.
    MessageThreadHold messageThreadHold;
    qelt::TimeUnit timeUnit;
    StaticParameter dontTrackHostTempoHandle;
    // Built before the undo manager, which watches its parameters.
    juce::AudioProcessorValueTreeState parameterTree;
    // Read once, here; the settings, the MIDI learn and the patch manager take their parts from it.
    SettingsFile settingsFile;
    std::shared_ptr<juce::ValueTree> userSettings;
    juce::MidiKeyboardState keyboardState;
    KeyboardNoteMirror keyboardNotes{keyboardState};
    KeyboardChangeFlag keyboardChanges{keyboardState};
    MidiCCManager midiCCManager;
    // Built before the edit history, the first to listen to the processor, and gone after it.
    HostValueNotices hostValueNotices{*this, [this] { return stateTransactions.appliesOnThisThread(); }};
    // The editor's undo history: the undo manager the parameter tree's edits go through. Built before the
    // patch manager, which finds it through the tree.
    EditHistory undoManager;
    // Restores, patch loads, program changes and Undo, each applied whole and in order; the host's saves
    // are answered from it. Built before the patch manager, which makes its loads through it.
    StateTransactions stateTransactions;
    juce::ValueTree processorData{processor_data};
    MacroManager macroManager;
    Zorvan_PatchManager patchManager;
    KeyboardChangeFlag auditionChanges{patchManager.auditionKeyboardState};
    XModClipboard xmodClipboard;
    Synthesiser synthesiser;
    // On pages of their own (aligned far beyond the 64 bytes the voices rely on), zero until written: the
    // voices use the first samples of each bus.
    ZeroedPages<SignalBuses> signalBuses{1};
    Tuning tuning;
    TK_DelayStage delayStage;
    TK_ReverbStage reverbStage;
    TK_DistortionStage distortionStage;
    TK_OutputAmpStage outputStage;
    OneShotTask idleEffectResetTask;
    std::atomic<float> hostTempo{120.0f};
    OneShotTask tempoBroadcastTask;
    OneShotTask hostResetTask;
    bool wasPlaying = false;
    std::atomic<int> effectSubBlockSize{64};
    // The leading effects that passed the present block in one step; the sub-blocks run the others.
    int effectsPassed = 0;
    bool quietPassAllowed = true;

    std::atomic<bool> allowTailOff{false};
    std::atomic<bool> hostTempoToWrite{false};
    bool mirroringHostTempo = false;
    TempoMirror tempoMirror{*this};
    // Restores from the host's call until their change is complete.
    std::atomic<int> restoresUnderWay{0};
    // "GlobalA440" and "PPCBendAmount": a project restores them, a patch does not.
    std::vector<juce::RangedAudioParameter*> unpatchableParameters;
    // The state the last save or change read, read again only where something changed since.
    WholeStateCache wholeStateCache{parameterTree};
    // A host may save on a thread of its own while the message thread writes these trees: the save reads the
    // copies published after their last change. Declared last, so that they stop listening first.
    PublishedTreeCopy publishedSettings{*userSettings};
    PublishedTreeCopy publishedProcessorData{processorData};
    PublishedTreeCopy publishedMidiMappings{midiCCManager.getTree()};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Zorvan3AudioProcessor)
};
