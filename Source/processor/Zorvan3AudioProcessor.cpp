#include "processor/Zorvan3AudioProcessor.h"

#include "engine/SynthSound.h"
#include "engine/SynthVoice.h"
#include "engine/dsp/BlockOperations.h"
#include "engine/dsp/ReverbCore.h"
#include "gui/editor/Zorvan3AudioProcessorEditor.h"
#include "parameters/AudioThread.h"
#include "parameters/ParameterIDs.h"
#include "parameters/SettingValue.h"
#include "parameters/TK_ProcessorParameterBase.h"
#include "parameters/XModProcessorParameterGenerator.h"
#include "patches/CompressedTreeFile.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "processor/DefaultPatchCache.h"
#include "processor/ParameterLayout.h"
#include "processor/PlayedValues.h"
#include "processor/SettingsPaths.h"
#include "processor/Vst2ChunkKeeper.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The "subBlockProcessingSize" settings the engine supports: sub-blocks of 8 to 64 samples. The effects
// hold at most 64 samples per sub-block, the voices' control sub-blocks follow the same setting.
constexpr int largestSubBlockSetting = 3;
// A block this quiet is silence to every effect (the delay and the reverb listen down to this level, the
// distortion's gate lies far above it).
constexpr float effectQuietLevel = 1.0e-8f;

constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!"

float tempoOf(const juce::var& value)
{
    return static_cast<float>(static_cast<double>(value));
}

bool isUsableTempo(float bpm)
{
    return std::isfinite(bpm) && bpm > 0.0f;
}
} // namespace

//==============================================================================
Zorvan3AudioProcessor::Zorvan3AudioProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    , AudioProcessorBase(parameterTree, 44100.0f, macroManager, nullptr)
    // Without an undo manager: the history records the user's edits itself (see EditHistory).
    , parameterTree(*this, nullptr, parameter_data, createParameterLayout())
    , settingsFile(getPropsFile())
    , userSettings(loadProps(settingsFile))
    , midiCCManager(parameterTree, settingsFile)
    , undoManager(parameterTree)
    , macroManager(parameterTree)
    , patchManager(parameterTree, getPatchDirectoryList(settingsFile), getLibraryCacheFile(),
                   settingsFile.stored())
    , xmodClipboard(parameterTree, ParamIDs::VCFFreq)
    , synthesiser(parameterTree, AudioProcessorBase::getSampleRate(), timeUnit, macroManager)
    , delayStage(parameterTree, 44100.0f, timeUnit, macroManager)
    , reverbStage(parameterTree, 44100.0f, timeUnit, macroManager)
    , distortionStage(parameterTree, 44100.0f, timeUnit, macroManager)
    , outputStage(parameterTree, 44100.0f, timeUnit, macroManager, getPatchManager())
{
    writeMissingTreeValues();
    for (auto* parameter : parameterTree.processor.getParameters())
        if (auto* flags = dynamic_cast<TK_ProcessorParameterBase*>(parameter);
            flags != nullptr && !flags->patchable)
            unpatchableParameters.push_back(dynamic_cast<juce::RangedAudioParameter*>(parameter));
    initialiseProcessorData();
    initialiseProcessorParameters();
    patchManager.setMacroManager(&macroManager);
    // Every whole-state change goes through the one owner: Undo and Redo, loads, restores.
    stateTransactions.setStateReader([this] { return readWholeState(); });
    undoManager.setStateTransactions(&stateTransactions);
    stateTransactions.setAppliedListener([this] { hostValueNotices.changeApplied(); });
    patchManager.setStateTransactions(&stateTransactions);
    addVoicesAndSound();

    // Each listener applies the stored settings once, as if every one had just changed.
    userSettings->addListener(&synthesiser);
    userSettings->addListener(&midiCCManager);
    userSettings->addListener(this);
    for (int i = 0; i < userSettings->getNumProperties(); ++i)
        userSettings->sendPropertyChangeMessage(userSettings->getPropertyName(i));

    processorData.addListener(this);
    patchManager.addListener(this);

    tempoBroadcastTask.setFunction([this] { broadcastTempo(); });
    tempoBroadcastTask.arm();
    idleEffectResetTask.setFunction([this] { resetEffectsIfSilent(); });
    hostResetTask.setFunction([this] { startAfresh(); });

    // In the AAX build the editor loads the default patch when it first opens.
    if (!isAaxWrapper())
    {
        // Built on a host's thread, the default patch completes on the plug-in's message thread, maybe while
        // the host is still connecting its wrapper, which is not ready to be told of it then; the host reads
        // a new instance whole once connected.
        hostValueNotices.holdNotices(!juce::MessageManager::existsAndIsCurrentThread());
        loadDefaultPatch();
    }
    // The parameter tree passes on the first notification it gets of a parameter even when the value
    // stays (a macro sending its value again when a mapping changes): each parameter is heard once now.
    // Loads send only the values they change.
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners(parameter->getValue());

    // A new instance has nothing to undo; the values it set, also on a host's thread where the history
    // does not record them, are where the user starts from.
    undoManager.endHere();
    // Complete: the message thread may go on.
    messageThreadHold.release();
    tempoMirror.startTimer(30);
}

juce::AudioProcessorValueTreeState::ParameterLayout Zorvan3AudioProcessor::createParameterLayout()
{
    Zorvan3ParameterLayout::Context context;
    context.timeUnit = &timeUnit;
    context.undoManager = &undoManager;
    context.timeDisplaySwitch = [this]
    {
        const auto* value = parameterTree.getRawParameterValue(ParamIDs::DontTrackHostTempo);
        return value != nullptr ? value->load() : 0.0f;
    };
    context.lfoSyncValue = [this]
    {
        const auto* value = parameterTree.getRawParameterValue(ParamIDs::LFOSync);
        return value != nullptr ? value->load() : 0.0f;
    };
    return Zorvan3ParameterLayout::create(context);
}

void Zorvan3AudioProcessor::initialiseProcessorParameters()
{
    // Binding marks the handle as changed, so the first block sets the time unit's mode.
    initialiseParameter(
        dontTrackHostTempoHandle,
        [this](float value)
        { timeUnit.setMode(value == 0.0f ? qelt::TimeUnit::beatsMode : qelt::TimeUnit::millisecondsMode); },
        ParamIDs::DontTrackHostTempo);
}

void Zorvan3AudioProcessor::writeMissingTreeValues()
{
    // A message thread that was not held while the tree was built may have taken a parameter's value for
    // a tree that did not exist yet: the tree would never hold it. Only such a tree lacks its value.
    static const juce::Identifier value{"value"};
    for (auto child : parameterTree.state)
        if (!child.hasProperty(value))
            if (const auto* raw = parameterTree.getRawParameterValue(child["id"].toString()))
                child.setProperty(value, raw->load(), nullptr);
}

void Zorvan3AudioProcessor::addVoicesAndSound()
{
    for (int i = 0; i < numVoices; ++i)
    {
        auto* voice = new SynthVoice(i, signalBuses[0], parameterTree, 48000.0f, timeUnit, macroManager,
                                     synthesiser.getLastAllocatedVoice());
        voice->setSampleRate(48000.0f);
        // Takes the synthesiser's lock and gives the voice the synthesiser's playback rate.
        synthesiser.addVoice(voice);
    }
    synthesiser.addSound(new SynthSound());
}

Zorvan3AudioProcessor::~Zorvan3AudioProcessor()
{
    // A host may take the instance apart on a thread of its own while the message thread still has work of
    // it queued: a restore handed over from another thread (its macro trees, whose listeners go with the
    // voices), a timer's tick. That thread stays out until the last member is gone (the hold is the first
    // member, so the last to go).
    messageThreadHold.hold();
    tempoMirror.stopTimer();

    processorData.removeListener(this);
    userSettings->removeListener(this);
    userSettings->removeListener(&midiCCManager);
    userSettings->removeListener(&synthesiser);
    patchManager.removeListener(this);

    saveProps();
}

//==============================================================================
void Zorvan3AudioProcessor::prepareToPlay(double newSampleRate, int)
{
    hostValueNotices.hostCalls();
    // A host prepares an instance once it has connected it: from here on a patch is told, also one whose
    // notice joins the default patch's (a program change in the first blocks).
    hostValueNotices.holdNotices(false);
    const auto rate = static_cast<float>(newSampleRate);

    // The voice sets its glides' epsilon from the tuning and hands the filter voicing to its mixer.
    for (int i = 0; i < numVoices; ++i)
        if (auto* voice = dynamic_cast<SynthVoice*>(synthesiser.getVoice(i)))
            voice->voice.setTuning(tuning);

    midiCCManager.setSampleRate(static_cast<double>(rate));

    synthesiser.addGlobalStage(&delayStage);
    synthesiser.addGlobalStage(&reverbStage);
    synthesiser.addGlobalStage(&distortionStage);
    synthesiser.addGlobalStage(&outputStage);
    synthesiser.setMidiCCManager(&midiCCManager);
    synthesiser.initVoices();

    delayStage.setSignalBuses(signalBuses.data());
    synthesiser.setCurrentPlaybackSampleRate(newSampleRate);
    synthesiser.setSampleRate(rate);

    delayStage.setSampleRate(rate);
    reverbStage.setSampleRate(rate);
    distortionStage.prepareDistortion(newSampleRate);
    outputStage.setSampleRate(rate);

    // Every bus silent; the pages the voices wrote go back to the system.
    signalBuses.clearAndRelease();

    // A host prepares again when it restarts the instrument: what played before must not ring on, and
    // what plays without a key starts as in a new instance, so that a second bounce is the first's.
    startAfresh();
}

void Zorvan3AudioProcessor::releaseResources()
{
    hostValueNotices.hostCalls();
}

void Zorvan3AudioProcessor::reset()
{
    hostResetTask.arm();
}

bool Zorvan3AudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

//==============================================================================
void Zorvan3AudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const AudioThread::Scope audioThread;
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    tempoBroadcastTask.runIfArmed();
    idleEffectResetTask.runIfArmed();
    hostResetTask.runIfArmed();

    if (!juce::JUCEApplicationBase::isStandaloneApp())
        updateFromPlayHead();

    AudioProcessorBase::updateParameters(numSamples);

    // There are no inputs: every channel starts silent.
    buffer.clear();

    // The keyboard states' locks guard the notes the on-screen keyboards queue for this thread. With no MIDI
    // coming in and no note changed since the last block, a call would find nothing to do.
    if (!midi.isEmpty() || keyboardChanges.takeChanges())
        keyboardState.processNextMidiBuffer(midi, 0, numSamples, true);

    for (const auto event : midi)
        if (event.numBytes > 0 && (event.data[0] & 0xf0) == 0xb0 && midiCCManager.isLearning())
            midiCCManager.captureControllerMessage(event.getMessage());

    if (!midi.isEmpty() || auditionChanges.takeChanges())
        patchManager.processAuditionKeyboard(midi, numSamples);
    patchManager.handleProgramChanges(midi);

    // A patch loaded by a program change above or on another thread since the last block.
    synthesiser.takePatchChanges();

    // The voices render long host blocks in pieces of their own buffers' length.
    synthesiser.renderNextBlock(buffer, midi, 0, numSamples);

    // Read once, so a setting changed meanwhile takes effect at the next block.
    const int subBlock = effectSubBlockSize.load();
    passQuietEffects(buffer, numSamples, subBlock);
    for (int start = 0; start < numSamples; start += subBlock)
        processEffectSubBlock(start, juce::jmin(subBlock, numSamples - start), buffer);

    outputStage.processOutputBlock(buffer, numSamples);
}

void Zorvan3AudioProcessor::passQuietEffects(juce::AudioBuffer<float>& buffer, int numSamples, int subBlock)
{
    effectsPassed = 0;
    const int channels = buffer.getNumChannels();
    if (!quietPassAllowed || numSamples <= 0 || subBlock <= 0 || channels == 0)
        return;
    const int lastSubBlock = numSamples - subBlock * ((numSamples - 1) / subBlock);
    // At or below every effect's silence level; the same channels the effects look at.
    const bool quiet = buffer.hasBeenCleared() ||
                       std::max(dsp::peakOfBlock(buffer.getReadPointer(0), numSamples),
                                dsp::peakOfBlock(buffer.getReadPointer(channels > 1 ? 1 : 0), numSamples)) <=
                           effectQuietLevel;
    // An effect that passes leaves the buffer as it is, so the next one sees the same input.
    if (!distortionStage.passQuietBlock(numSamples, lastSubBlock, quiet))
        return;
    effectsPassed = 1;
    if (!delayStage.passQuietBlock(numSamples, lastSubBlock, quiet))
        return;
    effectsPassed = 2;
    if (reverbStage.passQuietBlock(numSamples, lastSubBlock, quiet, channels))
        effectsPassed = 3;
}

void Zorvan3AudioProcessor::processEffectSubBlock(int startSample, int numSamples,
                                                  juce::AudioBuffer<float>& buffer)
{
    if (effectsPassed < 1)
        distortionStage.processDistortionBlock(startSample, numSamples, buffer);
    if (effectsPassed < 2)
        delayStage.processDelayBlock(startSample, numSamples, buffer);
    if (effectsPassed < 3)
        reverbStage.processReverbBlock(startSample, numSamples, buffer);
}

void Zorvan3AudioProcessor::updateFromPlayHead()
{
    auto* head = getPlayHead();
    if (head == nullptr)
        return;

    const auto position = head->getPosition();
    if (!position.hasValue())
        return;

    float bpm = 120.0f;
    if (const auto hostBpm = position->getBpm();
        hostBpm.hasValue() && isUsableTempo(static_cast<float>(*hostBpm)))
        bpm = static_cast<float>(*hostBpm);

    if (bpm != hostTempo.load())
    {
        // The engine follows at once; "GlobalTempo" is written on the message thread.
        hostTempo = bpm;
        broadcastTempo();
        hostTempoToWrite = true;
    }

    const bool playing = position->getIsPlaying();
    if (playing != wasPlaying)
    {
        wasPlaying = playing;
        if (!playing && !allowTailOff.load())
            resetOnTransportStop();
    }
}

void Zorvan3AudioProcessor::resetOnTransportStop()
{
    silenceVoicesAndEffects();
}

void Zorvan3AudioProcessor::silenceVoicesAndEffects()
{
    synthesiser.resetAllVoices();
    reverbStage.resetReverb();
    delayStage.resetDelay();
}

void Zorvan3AudioProcessor::startAfresh()
{
    synthesiser.startAfresh();
    delayStage.startAfresh();
    reverbStage.startAfresh();
    distortionStage.startAfresh();
    outputStage.startAfresh();
    effectsPassed = 0;
}

void Zorvan3AudioProcessor::broadcastTempo()
{
    timeUnit.setBpm(static_cast<double>(hostTempo.load()));
}

void Zorvan3AudioProcessor::resetEffectsIfSilent()
{
    for (const auto* voice : synthesiser.getVoiceList())
        if (voice->isKeyDown())
            return;

    delayStage.resetRequested = true;
    reverbStage.resetRequested = true;
}

void Zorvan3AudioProcessor::writePendingHostTempo()
{
    if (!hostTempoToWrite.exchange(false))
        return;

    const juce::ScopedValueSetter<bool> mirroring(mirroringHostTempo, true);
    processorData.setProperty(GlobalTempo, static_cast<double>(hostTempo.load()), nullptr);
}

void Zorvan3AudioProcessor::loadDefaultPatch()
{
    loadDefaultPatch(getDefaultPatchFile());
}

void Zorvan3AudioProcessor::loadDefaultPatch(const juce::File& patchFile)
{
    // Read once: built on a host's thread, the load completes on the message thread later, and the file is
    // not read again meanwhile.
    // The same file for every instance of a process: parsed once while it stays untouched.
    if (patchFile != juce::File())
        if (auto patch = DefaultPatchCache::read(patchFile); patch.hasType(PatchIds::patch))
        {
            patchManager.loadPatchRead(patch, patchFile.getFullPathName());
            return;
        }

    if (auto patch = DefaultPatchCache::builtIn(); patch.isValid())
        patchManager.applyPatch(patch);
}

const juce::String Zorvan3AudioProcessor::getProgramName(int)
{
    // Any host thread may ask: the copy is taken under the patch manager's lock.
    const auto name = patchManager.getCurrentMetadataCopy()[PatchIds::name].toString();
    return name.isNotEmpty() ? name : getName();
}

double Zorvan3AudioProcessor::getTailLengthSeconds() const
{
    // Hosts ask on any thread: everything read here is atomic, or fixed since construction. The tail counts
    // what plays, which the host does not see all of: the macros' offsets and the reach of the XMod LFOs
    // and envelopes.
    const PlayedValues played(parameterTree, macroManager);
    const auto isOn = [this](const juce::String& id)
    {
        const auto* raw = parameterTree.getRawParameterValue(id);
        return raw != nullptr && raw->load() != 0.0f;
    };
    constexpr double attenuationDb = 100.0;

    using namespace ParamIDs;
    // Released keys that stay held, an ADSR that repeats on its own, an AR that the LFO triggers again:
    // a note then sounds on after its release for as long as the host plays, and so must the host.
    const auto canBeOn = [&played](const juce::String& id) { return played.highest(id) != 0.0f; };
    if (canBeOn(Hold) || canBeOn(ADSRAutoRepeat) || canBeOn(AREnvTriggerSource))
        return std::numeric_limits<double>::infinity();

    double tail = std::max(played.highest(ADSRRelease), played.highest(ARRelease));

    if (isOn(DelayState))
    {
        const double secondsPerBeat = 60.0 / timeUnit.getBpm();
        const double longest =
            std::max(played.highest(DelayTimeL), played.highest(DelayTimeR)) * secondsPerBeat;
        tail += TK_DelayStage::tailSeconds(played.highest(DelayFeedback), longest, attenuationDb);
    }

    if (isOn(ReverbState))
        tail += dsp::ReverbCore::tailSeconds(played.highest(ReverbSize), played.highest(ReverbDecay),
                                             played.highest(ReverbPredelay), attenuationDb);

    return std::isfinite(tail) ? juce::jlimit(0.0, longestTailSeconds, tail) : longestTailSeconds;
}

//==============================================================================
juce::AudioProcessorEditor* Zorvan3AudioProcessor::createEditor()
{
    hostValueNotices.hostCalls();
    return new Zorvan3AudioProcessorEditor(*this);
}

void Zorvan3AudioProcessor::patchChanged(TKJuce_UniversalPatchManager&)
{
    idleEffectResetTask.arm();
    // The first patch notice after the default patch's load is the default patch's own (see
    // HostValueNotices::holdNotices): from here on patches are told.
    hostValueNotices.holdNotices(false);
}

void Zorvan3AudioProcessor::addListener(juce::AudioProcessorListener* listener)
{
    // The edit history hears every value: it tells the user's edits from the rest itself.
    juce::AudioProcessor::addListener(hostValueNotices.wrap(listener, [this](juce::AudioProcessorListener* l)
                                                            { return undoManager.isListener(l); }));
}

void Zorvan3AudioProcessor::removeListener(juce::AudioProcessorListener* listener)
{
    juce::AudioProcessor::removeListener(hostValueNotices.unwrap(listener));
}

void Zorvan3AudioProcessor::setIComponentHandler(Steinberg::FUnknown* handler)
{
    hostValueNotices.setComponentHandler(handler);
    hostValueNotices.hostCalls();
}

void Zorvan3AudioProcessor::handleVstHostCallbackAvailable(std::function<VstHostCallbackType>&& callback)
{
    hostValueNotices.setVst2HostCallback(std::move(callback));
    // Only the VST2 wrapper calls this, on the thread that builds it: its entry point then hands the chunk
    // calls to the keeper.
    Vst2ChunkKeeper::instanceBuilt(*this);
}

TKJuce_UniversalPatchManager* Zorvan3AudioProcessor::getPatchManager()
{
    return &patchManager;
}

//==============================================================================
void Zorvan3AudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    hostValueNotices.hostCalls();
    if (juce::MessageManager::existsAndIsCurrentThread() && !stateTransactions.isApplyingOnThisThread())
        writePendingHostTempo();

    saveProps();

    // One whole project: as it stands, or, while a change is under way, the last one committed.
    const auto state = stateTransactions.stateToSave();
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

juce::ValueTree Zorvan3AudioProcessor::readWholeState()
{
    // Only what any thread may read: the published copies of the message thread's trees, and the
    // parameters' values.
    auto data = publishedProcessorData.copy();
    // Off the message thread, a host tempo that the mirror has not written yet is the project's already.
    if (data.isValid() && hostTempoToWrite.load())
        data.setProperty(GlobalTempo, static_cast<double>(hostTempo.load()), nullptr);
    return wholeStateCache.read(STATE, patchManager.getCurrentMetadataCopy(), macroManager.getMacroState(),
                                data);
}

std::unique_ptr<juce::XmlElement> Zorvan3AudioProcessor::readStateXml(const void* data, int sizeInBytes)
{
    // The framework's binary XML: magic, 32-bit length, UTF-8 text.
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != stateMagic)
        return {};

    const auto length = static_cast<int>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (length <= 0)
        return {};

    // The text ends at its length or at a zero byte. Text that is not UTF-8 is not a state we wrote, and
    // decoding it could read beyond its end.
    const auto* text = bytes + 8;
    const auto available = static_cast<size_t>(juce::jmin(sizeInBytes - 8, length));
    const auto textLength = static_cast<int>(std::find(text, text + available, '\0') - text);
    if (textLength == 0 || !juce::CharPointer_UTF8::isValidString(text, textLength))
        return {};

    // Parsed through the guarded reader: a hostile document cannot exhaust the stack or run for ever.
    return PatchFileIO::parseXmlText(
        juce::String(juce::CharPointer_UTF8(text), juce::CharPointer_UTF8(text + textLength)));
}

void Zorvan3AudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    hostValueNotices.hostCalls();
    // A project's patch is told to the host like any other, even one that supersedes the default patch.
    hostValueNotices.holdNotices(false);
    ++restoresUnderWay;
    bool madeAChange = false;
    const juce::ScopeGuard nothingRestored{[this, &madeAChange]
                                           {
                                               if (!madeAChange)
                                                   --restoresUnderWay;
                                           }};

    const auto xml = readStateXml(data, sizeInBytes);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(STATE.toString()))
        return;

    const auto state = juce::ValueTree::fromXml(*xml);
    if (!state.isValid())
        return;
    const auto restoredData = state.getChildWithName(processor_data).createCopy();

    StateTransactions::Change change;
    // Finished when the call returns, on whatever thread the host calls: what waited before it is
    // superseded, and the next block plays the project.
    change.bringsWholeState = true;
    change.anyThreadPart = [this, state, restoredData]
    {
        setRestoredValues(state);
        applyRestoredSettings(restoredData);
    };
    change.superseded = [this] { --restoresUnderWay; };
    change.messageThreadPart = [this, state, restoredData](bool valuesSet)
    {
        const juce::ScopeGuard restored{[this] { --restoresUnderWay; }};
        // A project the host restores is no step of the user's: the history ends with it.
        const EditHistory::Refresh restoring(&undoManager, EditHistory::Ending::always);
        if (!valuesSet)
            setRestoredValues(state);
        // The project's patch is the one it saved, with the library's file that holds it (or none): a quick
        // save then writes that file, never the one the instance held before.
        const auto path = patchManager.libraryFileHolding(state);
        // Its listeners hear of the patch within the restore (the editor's tempo-synced controls leave the
        // restored values alone until it ends), on the message thread, whichever thread made it.
        patchManager.completePatchLoad(state, &path, true, false);
        if (restoredData.isValid())
            processorData = restoredData.createCopy(); // its listeners hear valueTreeRedirected
        else
            reapplyProcessorData();
    };
    change.result = [this, state, restoredData](const juce::ValueTree& before, bool valuesSet)
    {
        auto whole = patchManager.stateWithPatch(before, state, valuesSet, true);
        if (restoredData.isValid())
        {
            whole.removeChild(whole.getChildWithName(processor_data), nullptr);
            whole.appendChild(restoredData.createCopy(), nullptr);
        }
        return whole;
    };
    madeAChange = true;
    stateTransactions.make(std::move(change));
}

bool Zorvan3AudioProcessor::isRestoringProject() const
{
    return restoresUnderWay.load() > 0;
}

void Zorvan3AudioProcessor::setRestoredValues(const juce::ValueTree& state)
{
    // The project gets back every value it saved, also those of effect sections locked now: the locks
    // themselves come back with "processor_data".
    lockParameters(getReverbParameterIDs(), false);
    lockParameters(getDelayParameterIDs(), false);
    lockParameters(getDistortionParameterIDs(), false);

    patchManager.startPatchLoad(state);
    // Patch loads leave the global tuning and the bend amount alone; a project restores them too.
    restoreUnpatchableParameters(state.getChildWithName(parameter_data));
}

void Zorvan3AudioProcessor::applyRestoredSettings(const juce::ValueTree& restoredData)
{
    // What of "processor_data" the engine plays, set with the values: the tempo and the effect locks (a
    // project without its own keeps the instance's). The tree itself is the message thread's; it takes the
    // same settings when it completes the restore.
    const auto data = restoredData.isValid() ? restoredData : publishedProcessorData.copy();
    if (const float bpm = tempoOf(data[GlobalTempo]); isUsableTempo(bpm))
    {
        hostTempo = bpm;
        tempoBroadcastTask.arm();
    }
    lockParameters(getReverbParameterIDs(), static_cast<bool>(data[ReverbLock]));
    lockParameters(getDelayParameterIDs(), static_cast<bool>(data[DelayLock]));
    lockParameters(getDistortionParameterIDs(), static_cast<bool>(data[DistortionLock]));
}

void Zorvan3AudioProcessor::restoreUnpatchableParameters(const juce::ValueTree& parameterData)
{
    for (const auto& child : parameterData)
    {
        const auto* id = child.getPropertyPointer(PatchIds::id);
        if (id == nullptr)
            continue;
        const auto unpatchable =
            std::find_if(unpatchableParameters.begin(), unpatchableParameters.end(),
                         [id](const auto* parameter) { return *id == parameter->getParameterID(); });
        if (unpatchable == unpatchableParameters.end())
            continue;

        const auto value = static_cast<float>(static_cast<double>(child["value"]));
        if (!std::isfinite(value))
            continue;
        // As the patch manager does: a value that stays as it is, for the engine too, is not sent again.
        patchManager.setValueNotifying(**unpatchable, juce::jlimit(0.0f, 1.0f, value));
    }
}

//==============================================================================
std::shared_ptr<juce::ValueTree> Zorvan3AudioProcessor::createDefaultUserSettings()
{
    auto settings = std::make_shared<juce::ValueTree>(user);
    settings->setProperty(width, 1185, nullptr);
    settings->setProperty(height, 751, nullptr);
    settings->setProperty(isExtended, false, nullptr);
    settings->setProperty(patchBrowserIsOpen, false, nullptr);
    settings->setProperty(EditorSkin, 2, nullptr);
    settings->setProperty(allowTailOffOnTransportStop, true, nullptr);
    settings->setProperty(subBlockProcessingSize, 2, nullptr);
    settings->setProperty(distortionOversamplingFactor, 0, nullptr);
    settings->setProperty(activeMidiChannel, 0, nullptr);
    settings->setProperty(upbFontSize, 0, nullptr);
    settings->setProperty(modWheelSensitivity, 0, nullptr);
    settings->setProperty(parameterDisplayTimerLength, 2, nullptr);
    settings->setProperty(macroAmountAdjustmentModifier, 1, nullptr);
    settings->setProperty(steppedVcoTuneModifier, 0, nullptr);
    return settings;
}

std::shared_ptr<juce::ValueTree> Zorvan3AudioProcessor::loadProps()
{
    return loadProps(SettingsFile(getPropsFile()));
}

std::shared_ptr<juce::ValueTree> Zorvan3AudioProcessor::loadProps(const SettingsFile& settings)
{
    const auto stored = settings.storedSection(user);
    if (stored.isValid())
        return std::make_shared<juce::ValueTree>(stored.createCopy());
    return createDefaultUserSettings();
}

void Zorvan3AudioProcessor::saveProps()
{
    if (userSettings == nullptr)
        return;

    // The copies published after the trees' last change: a host may save on a thread of its own while the
    // message thread writes them.
    auto settings = publishedSettings.copy();
    settings.setProperty(patchBrowserIsOpen, false, nullptr);

    // Written completely or not at all; a failure leaves the previous file and is not reported.
    settingsFile.write({settings, patchManager.createPropsTree(), publishedMidiMappings.copy()});
}

juce::Array<juce::File> Zorvan3AudioProcessor::getPatchDirectoryList()
{
    return getPatchDirectoryList(SettingsFile(getPropsFile()));
}

juce::Array<juce::File> Zorvan3AudioProcessor::getPatchDirectoryList(const SettingsFile& settings)
{
    // Folders the system cannot name are left out rather than handed on as empty paths.
    auto folders = libraryDirectoryListOf(settings.existed(), settings.stored());
    folders.removeAllInstancesOf(juce::File());
    return folders;
}

void Zorvan3AudioProcessor::initialiseProcessorData()
{
    processorData.setProperty(GlobalTempo, 120.0, nullptr);
    processorData.setProperty(DelayLock, false, nullptr);
    processorData.setProperty(ReverbLock, false, nullptr);
    processorData.setProperty(DistortionLock, false, nullptr);
    processorData.setProperty(ReverbPreset, 0, nullptr);
}

void Zorvan3AudioProcessor::lockParameters(const juce::StringArray& ids, bool locked)
{
    const auto setLock = [this, locked](const juce::String& id)
    {
        if (auto* flags = dynamic_cast<TK_ProcessorParameterBase*>(parameterTree.getParameter(id)))
            flags->locked = locked;
    };

    for (const auto& id : ids)
    {
        auto* parameter = parameterTree.getParameter(id);
        if (dynamic_cast<TK_ProcessorParameterBase*>(parameter) == nullptr)
            continue;

        setLock(id);
        if (auto* modulatable = dynamic_cast<XModProcessorParameterGenerator::ParameterBase*>(parameter))
        {
            for (const auto& setting : modulatable->lfoIDs)
                setLock(setting);
            for (const auto& setting : modulatable->envelopeIDs)
                setLock(setting);
        }
    }
}

//==============================================================================
void Zorvan3AudioProcessor::valueTreePropertyChanged(juce::ValueTree& changed,
                                                     const juce::Identifier& property)
{
    if (changed.hasType(user))
        applyUserSetting(property);
    else if (changed == processorData)
        applyProcessorData(property);
}

void Zorvan3AudioProcessor::valueTreeRedirected(juce::ValueTree& redirected)
{
    if (redirected == processorData)
        reapplyProcessorData();
}

void Zorvan3AudioProcessor::reapplyProcessorData()
{
    // The reverb preset is not loaded again: the reverb's own parameter values come with the state.
    for (const auto* property : {&GlobalTempo, &ReverbLock, &DelayLock, &DistortionLock})
        applyProcessorData(*property);
}

void Zorvan3AudioProcessor::applyUserSetting(const juce::Identifier& property)
{
    const auto& value = (*userSettings)[property];

    if (property == subBlockProcessingSize)
    {
        const int setting = juce::jlimit(0, largestSubBlockSetting, wholeNumberSetting(value, 2));
        const int size = 1 << (setting + 3);
        effectSubBlockSize = size;
        for (int i = 0; i < numVoices; ++i)
            if (auto* voice = dynamic_cast<SynthVoice*>(synthesiser.getVoice(i)))
                voice->voice.maxSubBlock = size;
    }
    else if (property == distortionOversamplingFactor)
    {
        const int setting =
            juce::jlimit(0, TK_DistortionStage::maxOversamplingSetting, wholeNumberSetting(value, 0));
        distortionStage.setOversamplerExponent(setting + 2);
    }
    else if (property == allowTailOffOnTransportStop)
    {
        // An absent setting reads as false.
        allowTailOff = static_cast<bool>(value);
    }
}

void Zorvan3AudioProcessor::applyProcessorData(const juce::Identifier& property)
{
    const auto& value = processorData[property];

    if (property == GlobalTempo)
    {
        // The processor's own copy of the host tempo: the engine already has it.
        if (mirroringHostTempo)
            return;

        const float bpm = tempoOf(value);
        if (!isUsableTempo(bpm))
            return;

        hostTempo = bpm;
        // The time unit's listeners belong to the audio thread: the broadcast waits for the next block.
        if (static_cast<double>(bpm) != timeUnit.getBpm())
            tempoBroadcastTask.arm();
    }
    else if (property == ReverbLock)
    {
        lockParameters(getReverbParameterIDs(), static_cast<bool>(value));
    }
    else if (property == DelayLock)
    {
        lockParameters(getDelayParameterIDs(), static_cast<bool>(value));
    }
    else if (property == DistortionLock)
    {
        lockParameters(getDistortionParameterIDs(), static_cast<bool>(value));
    }
    else if (property == ReverbPreset)
    {
        // An undo or redo gives back the reverb's values of its step itself.
        if (!undoManager.isPerformingUndoRedo())
            reverbStage.loadReverbPreset(wholeNumberSetting(value, -1));
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Zorvan3AudioProcessor();
}
