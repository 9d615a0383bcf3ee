#include "processor/MidiCCManager.h"

#include "parameters/EditHistory.h"
#include "parameters/ParameterIDs.h"
#include "parameters/SettingValue.h"
#include "patches/CompressedTreeFile.h"
#include "processor/SettingsPaths.h"
#include "processor/TK_ProcessorParameterBool.h"

namespace
{
// Bytes of queued controller messages the collector holds without growing on the audio thread.
constexpr size_t collectorCapacity = 16384;

// How far past the collector's last drain a message may be stamped. The collector drops messages older
// than a second when one arrives later than that, and the removal shrinks its buffer, so that the next
// message would allocate on the audio thread: a stalled message thread must never get there.
constexpr double maxStampAheadSeconds = 0.5;

// More samples than any pause between two timer ticks; bounded so that the collector's arithmetic on it
// cannot overflow however long learning stays on.
constexpr int maxDrainSamples = 1 << 20;
} // namespace

//==============================================================================
void MidiCCManager::MappingExchange::publish() noexcept
{
    writeIndex = middle.exchange(writeIndex | freshFlag) & ~freshFlag;
}

const MidiCCManager::MappingSet& MidiCCManager::MappingExchange::acquire() noexcept
{
    if ((middle.load() & freshFlag) != 0)
        readIndex = middle.exchange(readIndex) & ~freshFlag;
    return slots[static_cast<size_t>(readIndex)];
}

//==============================================================================
MidiCCManager::MidiCCManager(juce::AudioProcessorValueTreeState& tree_)
    : MidiCCManager(tree_, SettingsFile(getPropsFile()))
{
}

MidiCCManager::MidiCCManager(juce::AudioProcessorValueTreeState& tree_, const SettingsFile& settings)
    : parameterTree(tree_)
    , exchange(std::make_unique<MappingExchange>())
{
    // Once, before any other thread sees the collector: its storage is taken under its lock from then on,
    // by the learn timer on the message thread too, and never shrinks (see maxStampAheadSeconds).
    collector.ensureStorageAllocated(collectorCapacity);

    if (settings.existed())
    {
        // A settings file that does not read leaves no mappings and no "param": nothing is learnt until
        // the editor chooses a parameter.
        if (settings.stored().isValid())
        {
            const auto mappings = settings.storedSection(MIDICC);
            if (mappings.isValid())
                tree = mappings.createCopy();
            else
                setDefaultState();
        }
    }
    else
    {
        setDefaultState();
    }

    // Learning never survives a restart.
    tree.setProperty(learn, false, nullptr);
    tree.addListener(this);
    rebuildMappings();
}

MidiCCManager::~MidiCCManager()
{
    stopTimer();
    tree.removeListener(this);
}

void MidiCCManager::setDefaultState()
{
    tree.setProperty(learn, false, nullptr);
    tree.setProperty(param, ParamIDs::VCO1FreqCoarse, nullptr);
    tree.removeAllChildren(nullptr);
}

//==============================================================================
void MidiCCManager::handleControllerMessage(int controllerNumber)
{
    // The sustain pedal drives "Hold" and the channel-mode controllers end notes: a mapping learnt from
    // them would never fire, and they arrive unasked (a foot on the pedal, a host's all-notes-off).
    if (controllerNumber == 64 || controllerNumber >= 120)
        return;

    const auto target = tree[param].toString();
    if (target.isEmpty() || parameterTree.getParameter(target) == nullptr)
        return;

    // A controller learnt while the user asked for it: an action of the user's.
    auto* undo = EditHistory::undoManagerOf(parameterTree);
    const EditHistory::UserAction action(undo);
    for (auto child : tree)
    {
        if (child.hasType(MAPPING) && child[id].toString() == target)
        {
            child.setProperty(cc, controllerNumber, undo);
            return;
        }
    }

    juce::ValueTree mapping(MAPPING);
    mapping.setProperty(id, target, nullptr);
    mapping.setProperty(cc, controllerNumber, nullptr);
    tree.appendChild(mapping, undo);
}

int MidiCCManager::findMappedCC(const juce::String& parameterID) const
{
    for (const auto& child : tree)
        if (child.hasType(MAPPING) && child[id].toString() == parameterID)
            return static_cast<int>(child[cc]);
    return -1;
}

void MidiCCManager::removeMapping(const juce::String& parameterID)
{
    for (const auto& child : tree)
    {
        if (child.hasType(MAPPING) && child[id].toString() == parameterID)
        {
            // The user's removal of a learnt mapping (a double click while learning): a step of its own.
            auto* undo = EditHistory::undoManagerOf(parameterTree);
            const EditHistory::UserAction action(undo);
            tree.removeChild(child, undo);
            return;
        }
    }
}

void MidiCCManager::dispatchMidiCC(int, int controllerNumber, int controllerValue)
{
    const auto& set = exchange->acquire();
    const int value = juce::jlimit(0, 127, controllerValue);
    const float fraction = static_cast<float>(value) / 127.0f;

    for (int i = 0; i < set.count; ++i)
    {
        const auto& mapping = set.mappings[static_cast<size_t>(i)];
        if (mapping.controller != controllerNumber)
            continue;

        float normalised = fraction;
        if (mapping.isModWheelDepth && controllerNumber == 1)
            normalised = modWheelFactor.load() * fraction;
        else if (mapping.isSwitch)
            normalised = value > 63 ? 1.0f : 0.0f;

        mapping.parameter->setValueNotifyingHost(normalised);
    }
}

void MidiCCManager::captureControllerMessage(const juce::MidiMessage& message)
{
    // The collector only works once it knows the rate; blocks come after preparation anyway.
    if (sampleRate.load() <= 0.0)
        return;

    // Stamped with the time of capture, in the collector's own clock: the collector then keeps the
    // messages in the order they arrived, across blocks.
    juce::MidiMessage stamped(message);
    stamped.setTimeStamp(juce::jmin(nowSeconds(), lastDrainTime.load() + maxStampAheadSeconds));
    collector.addMessageToQueue(stamped);
    ++capturedCount;
}

void MidiCCManager::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    if (newSampleRate > 0.0)
    {
        collector.reset(newSampleRate);
        lastDrainTime = nowSeconds();
    }
}

//==============================================================================
void MidiCCManager::timerCallback()
{
    const double rate = sampleRate.load();
    if (capturedCount.load() == 0 || rate <= 0.0)
        return;

    const auto elapsed = (nowSeconds() - learnStartTime) * rate;
    const int numSamples = static_cast<int>(juce::jlimit(1.0, static_cast<double>(maxDrainSamples), elapsed));
    collector.removeNextBlockOfMessages(drainBuffer, numSamples);
    lastDrainTime = nowSeconds();

    for (const auto metadata : drainBuffer)
    {
        const auto message = metadata.getMessage();
        if (message.isController())
            handleControllerMessage(message.getControllerNumber());
    }
    drainBuffer.clear();
}

void MidiCCManager::startLearning()
{
    learnStartTime = nowSeconds();
    // What was queued before this learning session is not learnt.
    if (const double rate = sampleRate.load(); rate > 0.0)
        collector.reset(rate);
    lastDrainTime = learnStartTime;
    startTimer(1);
}

void MidiCCManager::stopLearning()
{
    stopTimer();
    drainBuffer.clear();
    if (const double rate = sampleRate.load(); rate > 0.0)
        collector.reset(rate);
    lastDrainTime = nowSeconds();
    capturedCount = 0;
}

double MidiCCManager::nowSeconds() noexcept
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

//==============================================================================
void MidiCCManager::valueTreePropertyChanged(juce::ValueTree& changedTree, const juce::Identifier& property)
{
    if (changedTree == tree)
    {
        if (property == learn)
        {
            const bool on = static_cast<bool>(tree[learn]);
            learning = on;
            if (on)
                startLearning();
            else
                stopLearning();
        }
        return;
    }

    if (changedTree.getParent() == tree)
    {
        rebuildMappings();
        return;
    }

    if (changedTree.hasType("user") && property == modWheelSensitivity)
    {
        switch (wholeNumberSetting(changedTree[property], -1))
        {
        case 0:
            modWheelFactor = 0.1f;
            break;
        case 1:
            modWheelFactor = 0.25f;
            break;
        case 2:
            modWheelFactor = 1.0f;
            break;
        default:
            break;
        }
    }
}

void MidiCCManager::valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree&)
{
    if (parent == tree)
        rebuildMappings();
}

void MidiCCManager::valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (parent == tree)
        rebuildMappings();
}

void MidiCCManager::valueTreeChildOrderChanged(juce::ValueTree& parent, int, int)
{
    if (parent == tree)
        rebuildMappings();
}

void MidiCCManager::valueTreeRedirected(juce::ValueTree& redirected)
{
    if (redirected == tree)
        rebuildMappings();
}

void MidiCCManager::rebuildMappings()
{
    auto& set = exchange->writable();
    set.count = 0;

    for (const auto& child : tree)
    {
        if (set.count >= maxMappings)
            break;
        if (!child.hasType(MAPPING))
            continue;

        const auto parameterID = child[id].toString();
        auto* parameter = parameterTree.getParameter(parameterID);
        const auto& number = child[cc];
        if (parameter == nullptr || number.isVoid())
            continue;

        auto& mapping = set.mappings[static_cast<size_t>(set.count++)];
        mapping.parameter = parameter;
        // A controller number that no controller has (-1 for one that is no number) never matches.
        mapping.controller = wholeNumberSetting(number, -1);
        mapping.isSwitch = dynamic_cast<TK_ProcessorParameterBool*>(parameter) != nullptr;
        mapping.isModWheelDepth = parameterID == ParamIDs::PPCLfoDepth;
    }

    exchange->publish();
}
