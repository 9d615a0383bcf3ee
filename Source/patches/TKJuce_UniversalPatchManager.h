#pragma once

// STAND-IN until the patch managers land: only what the processor uses, with their names and signatures.

#include <juce_audio_processors/juce_audio_processors.h>

class MacroManager;

class TKJuce_UniversalPatchManager : public juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void patchLoadStarting(TKJuce_UniversalPatchManager&) {}
        virtual void patchChanged(TKJuce_UniversalPatchManager&) {}
        virtual void currentPatchOverwritten(TKJuce_UniversalPatchManager&) {}
    };

    class ProgChangeReceiver
    {
    public:
        void handleProgramChanges(juce::MidiBuffer&) {}
    };

    TKJuce_UniversalPatchManager(juce::AudioProcessorValueTreeState& valueTreeState,
                                 juce::Array<juce::File> libraryDirectories,
                                 juce::Array<juce::File> defaultDirectories, juce::File propsFile,
                                 juce::File libraryCacheFile);
    ~TKJuce_UniversalPatchManager() override;

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    virtual void applyPatch(juce::ValueTree& patch);
    virtual void applyParameterData(juce::ValueTree parameterData);
    virtual void loadPatchFile(juce::String path);
    void setCurrentPatch(juce::ValueTree patch);
    void handleAsyncUpdate() override;

    juce::ValueTree getParameterData();
    juce::ValueTree createPropsTree();
    void setMacroManager(MacroManager* manager) { macroManager = manager; }

    void processAuditionKeyboard(juce::MidiBuffer& midi, int numSamples);
    void handleProgramChanges(juce::MidiBuffer& midi) { progChangeReceiver.handleProgramChanges(midi); }

    juce::MidiKeyboardState auditionKeyboardState;
    ProgChangeReceiver progChangeReceiver;
    juce::ValueTree currentPatch;
    juce::ValueTree currentMetadata;
    juce::String currentPatchPath;
    juce::Array<juce::File> libraryDirectories;

protected:
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::UndoManager* undoManager;
    MacroManager* macroManager = nullptr;

private:
    juce::ListenerList<Listener> listeners;
};
