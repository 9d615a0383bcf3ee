/*
 * Checks that a discrete parameter set by the host to a position between two steps behaves as the
 * nearest step. A layout built in this process supplies the step counts and IDs, and is matched by
 * index to the parameters of the loaded plug-in. Three instances then run side by side: one gets
 * the positions between steps, one gets the steps themselves, and one restores the first one's
 * saved state. Values are set first, then a block is processed and the message loop run, and only
 * then are values, sound, text and state compared. Mismatches are counted by kind and make the
 * command fail at the end.
 */
#include "Steps.h"

#include "PluginHost.h"
#include "parameters/TimeUnit.h"
#include "processor/ParameterLayout.h"

#include <cmath>
#include <iostream>
#include <map>
#include <vector>

namespace host
{
// Named, not anonymous: the host's sources share unity batches.
namespace steps_table
{
// The instrument's own parameter layout, built from the code the plug-in is made of: a VST2 host learns
// nothing of which parameters are discrete, nor of their steps.
class Layout
{
public:
    // Creating the value tree state adds the layout's parameters to the processor, which is where
    // parameters() finds them afterwards. The tree is made in the body because the context first
    // needs pointers to the members.
    Layout()
    {
        Zorvan3ParameterLayout::Context context;
        context.timeUnit = &timeUnit;
        context.undoManager = &undoManager;
        tree = std::make_unique<juce::AudioProcessorValueTreeState>(processor, nullptr, "parameter_data",
                                                                    Zorvan3ParameterLayout::create(context));
    }

    // The processor owns these parameters, so the pointers are good only while this Layout lives.
    const juce::Array<juce::AudioProcessorParameter*>& parameters() const
    {
        return processor.getParameters();
    }

private:
    // The least a processor must implement to carry parameters: it makes no sound, saves nothing
    // and has no editor.
    class Bare : public juce::AudioProcessor
    {
    public:
        const juce::String getName() const override { return "layout"; }
        void prepareToPlay(double, int) override {}
        void releaseResources() override {}
        using juce::AudioProcessor::processBlock;
        void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return true; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram(int) override {}
        const juce::String getProgramName(int) override { return {}; }
        void changeProgramName(int, const juce::String&) override {}
        void getStateInformation(juce::MemoryBlock&) override {}
        void setStateInformation(const void*, int) override {}
    };

    // The declaration order matters. Members are destroyed in reverse, so the tree goes before the
    // processor it refers to, and both go before the time unit and undo manager whose addresses
    // the context was given.
    qelt::TimeUnit timeUnit;
    juce::UndoManager undoManager;
    Bare processor;
    std::unique_ptr<juce::AudioProcessorValueTreeState> tree;
};

// One discrete parameter under test: its index, shared by the layout and the three instances, its
// number of steps, and the normalised positions it is set to in turn.
struct Row
{
    int index;
    int steps;
    std::vector<float> positions;
};

// Gives the two ends of the range and, around each step, the points a third of a spacing to either
// side that fall inside it. A third is less than half, so each point still rounds to its own step.
// Three steps are 0.5 apart and give 0, 0.167, 0.333, 0.667, 0.833 and 1. Needs at least two
// steps, since the spacing divides by steps - 1.
std::vector<float> betweenSteps(int steps)
{
    std::vector<float> positions{0.0f};
    const auto step = 1.0f / static_cast<float>(steps - 1);
    for (int k = 0; k < steps; ++k)
        for (const auto offset : {-step / 3.0f, step / 3.0f})
            if (const auto p = static_cast<float>(k) * step + offset; p > 0.0f && p < 1.0f)
                positions.push_back(p);
    positions.push_back(1.0f);
    return positions;
}

// The plug-in finishes on its message thread what a host began.
void settle(int milliseconds = 2)
{
    // Blocks for the given time while messages are dispatched, so it has to be called on the
    // message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Plays a chord over three blocks and returns them joined: notes start in the first at samples 0,
// 70, 120, 160 and 190, end halfway through the second, and the third has no events, so that
// releases are compared too.
juce::AudioBuffer<float> play(juce::AudioPluginInstance& plugin, int block)
{
    constexpr int blocks = 3;
    const auto channels = juce::jmax(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> out(channels, block * blocks), buffer(channels, block);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        for (const auto note : {48, 55, 60, 64, 67})
            midi.addEvent(b == 0 ? juce::MidiMessage::noteOn(1, note, 0.8f)
                                 : juce::MidiMessage::noteOff(1, note),
                          b == 0 ? (note - 48) * 10 : block / 2);
        if (b == blocks - 1)
            midi.clear();
        // processBlock works in place, so without this the previous block's output would be fed
        // back as input.
        buffer.clear();
        plugin.processBlock(buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            out.copyFrom(ch, b * block, buffer, ch, 0, block);
    }
    return out;
}

// Compares bits, not values, with no tolerance: even 0.0 and -0.0 count as different. The sizes
// are taken from the first buffer, so both must have the same shape.
bool sameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp(a.getReadPointer(ch), b.getReadPointer(ch),
                        sizeof(float) * (size_t)a.getNumSamples()) != 0)
            return false;
    return true;
}

// The step a host reads back: a VST2 host the plug-in's own value; a VST3 host the position it set, which
// stands for the nearest of the steps the plug-in told it of.
float readBack(juce::AudioPluginInstance& plugin, const juce::AudioProcessorParameter& parameter, int steps)
{
    const auto value = parameter.getValue();
    if (!isVst3(plugin))
        return value;
    // With three steps a position of 0.667 becomes round(1.33) / 2 = 0.5.
    const auto last = static_cast<float>(steps - 1);
    return std::round(value * last) / last;
}
} // namespace steps_table

// Copies out index, ID and step count, because the layout and its parameters are gone on return.
// Meta parameters are left out, as setting one may move others.
std::vector<SteppedParameter> steppedParameters()
{
    const steps_table::Layout layout;
    std::vector<SteppedParameter> stepped;
    for (auto* parameter : layout.parameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
            ranged != nullptr && ranged->isDiscrete() && !ranged->isMetaParameter())
            stepped.push_back({ranged->getParameterIndex(), ranged->getParameterID(), ranged->getNumSteps()});
    return stepped;
}

// Unlike steppedParameters, this includes continuous and meta parameters, in layout order.
juce::StringArray parameterIDs()
{
    const steps_table::Layout layout;
    juce::StringArray ids;
    for (auto* parameter : layout.parameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            ids.add(ranged->getParameterID());
    return ids;
}

int stepsCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate, int block)
{
    namespace t = steps_table;
    using t::Layout;
    using t::Row;
    juce::String error;
    auto host = loadPlugin(pluginPath, rate, block, error);
    auto shown = loadPlugin(pluginPath, rate, block, error);
    auto reopen = loadPlugin(pluginPath, rate, block, error);
    if (host == nullptr || shown == nullptr || reopen == nullptr)
        return fail(error.isNotEmpty() ? error : "cannot load " + pluginPath);

    const Layout layout;
    const auto hostParameters = automatedParameters(*host), shownParameters = automatedParameters(*shown),
               reopenParameters = automatedParameters(*reopen);
    // Everything below pairs parameters by index alone, so a differing count, or a differing name
    // in the loop that follows, ends the command before any value is set.
    if (hostParameters.size() != layout.parameters().size())
        return fail("the plug-in has " + juce::String(hostParameters.size()) + " parameters, its layout " +
                    juce::String(layout.parameters().size()));

    std::vector<Row> rows;
    size_t longest = 0;
    for (int i = 0; i < hostParameters.size(); ++i)
    {
        const auto* reference = layout.parameters()[i];
        // A VST2 host gets names of at most 32 characters.
        if (!reference->getName(64).startsWith(hostParameters[i]->getName(64)))
            return fail("parameter " + juce::String(i) + " is " + hostParameters[i]->getName(64) +
                        ", the layout's " + reference->getName(64));
        if (reference->isDiscrete() && !reference->isMetaParameter())
        {
            rows.push_back({i, reference->getNumSteps(), t::betweenSteps(reference->getNumSteps())});
            // The parameter with the most positions decides how many lines there are.
            longest = std::max(longest, rows.back().positions.size());
        }
    }

    const auto every = static_cast<size_t>(juce::jmax(1, option(args, "--every", "1").getIntValue()));
    std::map<juce::String, int> failures;
    const auto report = [&failures](const char* kind, const juce::String& what)
    {
        // Only the first six of a kind are printed, but the count goes on and decides the result.
        if (++failures[kind] <= 6)
            std::cout << "  " << kind << ": " << what << "\n";
    };

    int lines = 0;
    for (size_t line = 0; line < longest; line += every)
    {
        ++lines;
        const auto where = "line " + juce::String(static_cast<int>(line)) + ": ";
        for (const auto& row : rows)
        {
            const auto position = row.positions[line % row.positions.size()];
            hostParameters[row.index]->setValue(position);
        }
        // A VST3 host hands the values over with the next block.
        juce::AudioBuffer<float> silence(
            juce::jmax(host->getTotalNumInputChannels(), host->getTotalNumOutputChannels()), block);
        silence.clear();
        juce::MidiBuffer none;
        host->processBlock(silence, none);
        t::settle();

        for (const auto& row : rows)
        {
            const auto position = row.positions[line % row.positions.size()];
            const auto last = static_cast<float>(row.steps - 1);
            // The same arithmetic as in readBack, so the exact comparison below holds whenever
            // both round to the same step. With five steps, 0.333 gives round(1.33) / 4 = 0.25.
            const auto step = std::round(position * last) / last;
            const auto read = t::readBack(*host, *hostParameters[row.index], row.steps);
            if (read != step)
                report("read back", hostParameters[row.index]->getName(64) + " set to " +
                                        juce::String(position) + " reads back " + juce::String(read) +
                                        ", not " + juce::String(step));
            shownParameters[row.index]->setValue(step);
        }
        shown->processBlock(silence, none);
        t::settle();

        // By now both instances have processed equally many blocks, on this line and on earlier
        // ones. They are separate, so it does not matter which of the two plays first.
        if (!t::sameSamples(t::play(*host, block), t::play(*shown, block)))
            report("sound", where + "the host's positions sound otherwise than the steps they stand for");
        t::settle();
        // Goes through the parameters that were not set as well, so a difference that shows up in
        // another parameter's text is also reported.
        for (int i = 0; i < hostParameters.size(); ++i)
            if (hostParameters[i]->getCurrentValueAsText() != shownParameters[i]->getCurrentValueAsText())
                report("text", where + hostParameters[i]->getName(64) + " shows \"" +
                                   hostParameters[i]->getCurrentValueAsText() +
                                   "\" at the host's positions, \"" +
                                   shownParameters[i]->getCurrentValueAsText() + "\" at the steps");

        if (line % 3 != 0)
            continue;
        juce::MemoryBlock project;
        if (!getPluginState(*host, project, error) || !setPluginState(*reopen, project, error))
            return fail(error);
        reopen->processBlock(silence, none);
        // The restored instance gets 20 ms of messages instead of the usual 2 before its values
        // and texts are read.
        t::settle(20);
        const auto xml =
            juce::AudioProcessor::getXmlFromBinary(project.getData(), static_cast<int>(project.getSize()));
        // Values by parameter ID, read from the project itself, so that a wrong save can be told
        // from a wrong restore. If the project does not parse the map stays empty, and lookups
        // give 0.
        std::map<juce::String, float> saved;
        if (xml != nullptr)
            for (const auto& child : juce::ValueTree::fromXml(*xml).getChildWithName("parameter_data"))
                saved[child["id"].toString()] = static_cast<float>(child["value"]);
        for (const auto& row : rows)
        {
            const auto* reference =
                dynamic_cast<const juce::RangedAudioParameter*>(layout.parameters()[row.index]);
            // Expects what the host instance reads now, not the step worked out from the position,
            // so a read back failure is not counted again here.
            const auto step = t::readBack(*host, *hostParameters[row.index], row.steps);
            const auto id = reference != nullptr ? reference->getParameterID() : juce::String();
            // The saved number is compared as it stands, without conversion through the
            // parameter's range. The restored value is looked at only when the saved one is right,
            // so one bad save is not reported twice.
            if (saved[id] != step)
                report("saved",
                       where + id + " saved " + juce::String(saved[id]) + ", reads " + juce::String(step));
            else if (t::readBack(*reopen, *reopenParameters[row.index], row.steps) != step)
                report("restored",
                       where + id + " restores as " + juce::String(reopenParameters[row.index]->getValue()));
        }
        for (int i = 0; i < hostParameters.size(); ++i)
            if (reopenParameters[i]->getCurrentValueAsText() != hostParameters[i]->getCurrentValueAsText())
                report("restored text", where + hostParameters[i]->getName(64) + " shows \"" +
                                            reopenParameters[i]->getCurrentValueAsText() + "\" restored, \"" +
                                            hostParameters[i]->getCurrentValueAsText() + "\" saved");
    }

    for (auto* plugin : {host.get(), shown.get(), reopen.get()})
        plugin->releaseResources();
    // Adds up the full counts, including failures that were not printed; a single one makes the
    // command fail.
    int total = 0;
    for (const auto& [kind, count] : failures)
    {
        std::cout << count << " failures of " << kind << "\n";
        total += count;
    }
    if (total > 0)
        return fail(juce::String(total) + " positions between steps disagree");
    std::cout << "steps: " << rows.size() << " parameters between their steps in " << lines
              << " lines read back, show, sound, save and restore as the steps they stand for\n";
    return 0;
}
} // namespace host
