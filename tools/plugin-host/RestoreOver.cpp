// A project restored through the format over an instance that holds stale values plays as a fresh instance
// restoring the same project, sample for sample: whatever the instance held before (a whole-number or on/off
// value between its steps, values the host set while an effect section was locked, values set with no block
// since), the restore sets what the project brings, as the engine holds it.
#include "RestoreOver.h"

#include "PluginHost.h"
#include "parameters/ParameterIDs.h"
#include "Steps.h"

#include <cmath>
#include <complex>
#include <functional>
#include <iostream>
#include <random>
#include <thread>

namespace host
{
// Named, not anonymous: the host's sources share unity batches.
namespace restore_over
{
// Blocks each instance plays before the project is restored, so that every one of them has run as long.
constexpr int blocksBefore = 2;
// After the restore: silence while glides end, then the chord.
constexpr double settleSeconds = 0.25, chordSeconds = 0.5;
const juce::Array<int> chordKeys{57, 61, 64, 69};

void settle(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

class Instance
{
public:
    Instance(const juce::String& path, double rate, int blockSize, juce::String& error)
        : plugin(loadPlugin(path, rate, blockSize, error))
        , block(blockSize)
    {
        if (plugin != nullptr)
            parameters = automatedParameters(*plugin);
    }

    ~Instance()
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    explicit operator bool() const { return plugin != nullptr; }

    void silentBlock()
    {
        juce::AudioBuffer<float> buffer(channels(), block);
        buffer.clear();
        juce::MidiBuffer none;
        plugin->processBlock(buffer, none);
        ++blocksPlayed;
        settle(2);
    }

    // Plays silence until the instance has played blocksBefore blocks.
    void catchUp()
    {
        while (blocksPlayed < blocksBefore)
            silentBlock();
    }

    bool restore(const juce::MemoryBlock& project, juce::String& error)
    {
        if (!setPluginState(*plugin, project, error))
            return false;
        // The plug-in finishes a restore with messages to its own message thread, which a host cannot see
        // drained: a sanitized build on a busy machine takes far longer than a plain one over them.
        settle(500);
        return true;
    }

    // A chord, once what glides towards the restored values (ramps, a modulation's depth) has arrived.
    juce::AudioBuffer<float> playChord()
    {
        RenderOptions options;
        options.sampleRate = plugin->getSampleRate();
        options.blockSize = block;
        options.seconds = settleSeconds + chordSeconds;
        options.midi = chordMidi(chordKeys, options.sampleRate, options.seconds, 100);
        options.midi.clear();
        for (const auto key : chordKeys)
            options.midi.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100)),
                                  static_cast<int>(settleSeconds * options.sampleRate));
        return render(*plugin, options);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::Array<juce::AudioProcessorParameter*> parameters;
    int blocksPlayed = 0;

private:
    int channels() const
    {
        return juce::jmax(plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    }

    const int block;
};

// The project's saved state as a tree, and back.
juce::ValueTree treeOf(const juce::MemoryBlock& state)
{
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    return xml != nullptr ? juce::ValueTree::fromXml(*xml) : juce::ValueTree();
}

juce::MemoryBlock stateOf(const juce::ValueTree& tree)
{
    juce::MemoryBlock state;
    if (const auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary(*xml, state);
    return state;
}

// What a listener hears of a render: its level and the level of each of the chord's keys, in dB, over the
// chord past its attack. Free-running phases (LFOs, oscillators pushed along by a glide) leave them alone.
std::vector<double> heard(const juce::AudioBuffer<float>& audio, double rate)
{
    const auto begin = static_cast<int>((settleSeconds + 0.1) * rate);
    const auto end = audio.getNumSamples();
    const auto n = static_cast<double>(juce::jmax(1, end - begin));
    const auto db = [](double power) { return 10.0 * std::log10(juce::jmax(1.0e-30, power)); };
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = begin; i < end; ++i)
            sum += static_cast<double>(audio.getSample(ch, i)) * audio.getSample(ch, i);
    std::vector<double> levels{db(sum / (n * audio.getNumChannels()))};
    for (const auto key : chordKeys)
    {
        // Hann-windowed, on the first channel.
        const auto w = juce::MathConstants<double>::twoPi * 440.0 * std::exp2((key - 69) / 12.0) / rate;
        std::complex<double> tone = 0.0;
        for (int i = begin; i < end; ++i)
        {
            const auto window = 0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * (i - begin) / n);
            tone += window * static_cast<double>(audio.getSample(0, i)) * std::polar(1.0, -w * i);
        }
        levels.push_back(db(std::norm(4.0 * tone / n)));
    }
    return levels;
}

// The largest difference between the two renders, 0 when they agree sample for sample.
float largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 1.0f;
    float largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax(largest, std::abs(a.getSample(ch, i) - b.getSample(ch, i)));
    return largest;
}

// How the render differs from the fresh one as a listener hears it; empty when it does not.
juce::String heardDifference(const std::vector<double>& played, const std::vector<double>& fresh)
{
    juce::String difference;
    if (std::abs(played[0] - fresh[0]) > 0.1)
        difference << "plays at " << juce::String(played[0], 2) << " dB, a fresh restore at "
                   << juce::String(fresh[0], 2) << " dB; ";
    for (size_t k = 1; k < played.size(); ++k)
        if (std::abs(played[k] - fresh[k]) > 0.5)
            difference << "key " << chordKeys[static_cast<int>(k - 1)] << " at " << juce::String(played[k], 1)
                       << " dB, " << juce::String(fresh[k], 1) << " dB fresh; ";
    return difference;
}

struct Row
{
    const char* what;
    // Leaves the instance holding stale values, within blocksBefore blocks.
    std::function<bool(Instance&, juce::String&)> makeStale;
};
} // namespace restore_over

int restoreOverCommand(const juce::String& pluginPath, const juce::StringArray&, double rate, int block)
{
    namespace r = restore_over;
    juce::String error;

    // The project: the instance's own sound, played in Poly.
    juce::MemoryBlock project;
    const auto ids = parameterIDs();
    const auto stepped = steppedParameters();
    {
        r::Instance source(pluginPath, rate, block, error);
        if (!source)
            return fail(error.isNotEmpty() ? error : "cannot load " + pluginPath);
        if (source.parameters.size() != ids.size())
            return fail("the plug-in has " + juce::String(source.parameters.size()) +
                        " parameters, its layout " + juce::String(ids.size()));
        source.parameters[ids.indexOf("KeyboardMode")]->setValue(1.0f);
        source.silentBlock();
        if (!getPluginState(*source.plugin, project, error))
            return fail(error);
    }
    const auto projectTree = r::treeOf(project);
    const auto savedValue = [&projectTree](const juce::String& id)
    {
        return static_cast<float>(
            projectTree.getChildWithName("parameter_data").getChildWithProperty("id", id)["value"]);
    };
    // The same project with its three effect sections locked.
    auto lockedTree = projectTree.createCopy();
    for (const auto* lock : {"DelayLock", "ReverbLock", "DistortionLock"})
        lockedTree.getOrCreateChildWithName("processor_data", nullptr).setProperty(lock, true, nullptr);
    const auto locked = r::stateOf(lockedTree);
    juce::StringArray effectIDs;
    for (const auto& list : {getDelayParameterIDs(), getReverbParameterIDs(), getDistortionParameterIDs()})
        for (const auto& id : list)
            if (ids.contains(id))
                effectIDs.add(id);

    std::mt19937 random(77);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto setEveryValue = [&](r::Instance& instance)
    {
        for (auto* parameter : instance.parameters)
            parameter->setValue(unit(random));
    };

    const r::Row rows[] = {
        {"every whole-number and on/off parameter a third of a step off the step the project brings",
         [&](r::Instance& instance, juce::String&)
         {
             int k = 0;
             for (const auto& parameter : stepped)
             {
                 const auto step = 1.0f / static_cast<float>(parameter.steps - 1);
                 const auto at = savedValue(parameter.id);
                 auto off = at + ((k++ % 2 == 0) ? step : -step) / 3.0f;
                 if (off <= 0.0f || off >= 1.0f)
                     off = at + (at < 0.5f ? step : -step) / 3.0f;
                 instance.parameters[parameter.index]->setValue(off);
             }
             instance.silentBlock();
             return true;
         }},
        {"every effect parameter moved by the host while its section was locked",
         [&](r::Instance& instance, juce::String& why)
         {
             if (!instance.restore(locked, why))
                 return false;
             instance.silentBlock();
             for (const auto& id : effectIDs)
                 instance.parameters[ids.indexOf(id)]->setValue(unit(random));
             instance.silentBlock();
             return true;
         }},
        {"every parameter set on a thread of the host's with no block since",
         [&](r::Instance& instance, juce::String&)
         {
             instance.catchUp();
             std::thread([&] { setEveryValue(instance); }).join();
             return true;
         }},
    };

    // What a fresh instance restoring the project plays.
    juce::AudioBuffer<float> fresh;
    {
        r::Instance instance(pluginPath, rate, block, error);
        if (!instance)
            return fail(error);
        instance.catchUp();
        if (!instance.restore(project, error))
            return fail(error);
        fresh = instance.playChord();
    }
    const auto freshHeard = r::heard(fresh, rate);
    if (freshHeard[0] < -60.0)
        return fail("the project plays nothing to compare");

    int failures = 0;
    for (const auto& row : rows)
    {
        r::Instance instance(pluginPath, rate, block, error);
        if (!instance || !row.makeStale(instance, error))
            return fail(error);
        instance.catchUp();
        if (!instance.restore(project, error))
            return fail(error);
        const auto played = instance.playChord();
        const auto apart = r::largestDifference(played, fresh);
        failures += apart == 0.0f ? 0 : 1;
        std::cout << (apart == 0.0f ? "ok    " : "FAIL  ") << row.what << ": "
                  << (apart == 0.0f
                          ? juce::String("plays as a fresh restore, sample for sample")
                          : r::heardDifference(r::heard(played, rate), freshHeard) + "samples up to " +
                                juce::String(apart) + " apart from a fresh restore's")
                  << "\n";
    }
    if (failures > 0)
        return fail(juce::String(failures) +
                    " restores over stale values play otherwise than a fresh restore");
    std::cout << "restoreover: every project restored over stale values plays as a fresh restore\n";
    return 0;
}
} // namespace host
