// What the plug-in sets as a whole by itself (a program change taken on the audio thread and completed on
// its message thread) reaches the host as a whole: the host reads the new values, and hears of no edit,
// which to a host is the user moving a control and which armed automation records.
#include "OwnChanges.h"

#include "EditCounter.h"
#include "PluginHost.h"
#include "ProgramChange.h"

#include <cmath>
#include <iostream>
#include <random>
#include <vector>

namespace host
{
namespace own_changes
{
const juce::String slotPatch{"Own Changes Slot"};
// Patches leave these alone: the patch's values are not expected of them.
const juce::StringArray notInPatches{"Global A440", "PPC Bend Amount"};

std::vector<float> heldValues(juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* parameter : automatedParameters(plugin))
        values.push_back(heldValue(plugin, *parameter));
    return values;
}

// How many values the host holds that are not the patch's.
int valuesNotThe(juce::AudioPluginInstance& plugin, const std::vector<float>& patch)
{
    const auto parameters = automatedParameters(plugin);
    int wrong = 0;
    for (int i = 0; i < parameters.size() && i < static_cast<int>(patch.size()); ++i)
        if (!notInPatches.contains(parameters[i]->getName(128)) &&
            std::abs(heldValue(plugin, *parameters[i]) - patch[static_cast<size_t>(i)]) > 1.0e-6f)
            ++wrong;
    return wrong;
}

// A sound of its own, set as host automation sets it, saved as the library patch of slot 1; its values as
// the host held them.
bool writeSlotPatch(juce::AudioPluginInstance& plugin, int block, std::vector<float>& values)
{
    std::mt19937 random(99u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (auto* parameter : automatedParameters(plugin))
        parameter->setValue(unit(random));
    playBlock(plugin, block);
    runQueuedMessages();
    values = heldValues(plugin);
    return writeUserPatch(plugin, slotPatch);
}
} // namespace own_changes

int ownChangesCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate, int block)
{
    using namespace own_changes;
    const int tries = juce::jmax(1, option(args, "--tries", "3").getIntValue());
    juce::String error;
    std::vector<float> patch;
    {
        auto maker = loadPlugin(pluginPath, rate, block, error);
        if (maker == nullptr)
            return fail(error.isNotEmpty() ? error : "cannot load " + pluginPath);
        runQueuedMessages();
        if (!writeSlotPatch(*maker, block, patch))
            return fail("cannot write the program change's patch and slot");
        maker->releaseResources();
    }
    if (!assignToFirstSlot(slotPatch))
        return fail("cannot assign the program change's patch to its slot");

    int failures = 0;
    for (int attempt = 0; attempt < tries; ++attempt)
    {
        auto plugin = loadPlugin(pluginPath, rate, block, error);
        if (plugin == nullptr)
            return fail(error.isNotEmpty() ? error : "cannot load " + pluginPath);
        runQueuedMessages();
        EditCounter edits(automatedParameters(*plugin), isVst3(*plugin));
        if (valuesNotThe(*plugin, patch) == 0)
            return fail("the instance plays the slot's patch before the program change");

        edits.armed = true;
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::programChange(1, 0), 0);
        playBlock(*plugin, block, midi);
        // The plug-in's message thread completes the change. A host hears of it on its own thread, inside a
        // call it makes: a change completed on the plug-in's own thread (no editor attached) is told at the
        // host's next call, here a save as a host makes one now and then.
        int wrong = valuesNotThe(*plugin, patch);
        pumpUntil(
            [&]
            {
                playBlock(*plugin, block);
                juce::MemoryBlock saved;
                plugin->getStateInformation(saved);
                runQueuedMessages();
                wrong = valuesNotThe(*plugin, patch);
                return wrong == 0;
            });
        // Whatever the plug-in still reports of the change comes now.
        runQueuedMessages();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
        edits.armed = false;

        std::cout << "program change " << attempt + 1 << ": " << wrong
                  << " values the host holds are not the "
                  << "patch's, " << edits.edits() << " edits reported to the host\n";
        failures += (wrong != 0 ? 1 : 0) + (edits.edits() != 0 ? 1 : 0);
        plugin->releaseResources();
    }
    if (failures > 0)
        return fail("the plug-in's own change reached the host as edits, or not at all");
    std::cout << "ownchanges: the host read every change and heard of no edit\n";
    return 0;
}
} // namespace host
