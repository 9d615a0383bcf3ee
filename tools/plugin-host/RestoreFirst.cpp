// A project a host restores is the instance's when the call returns: every value the host reads is the
// project's at once, nothing queued before lands after it, and the plug-in tells the host of no edit while it
// completes the restore. Tried as hosts restore: a VST2 host on a thread of its own, a VST3 host on its
// message thread (the format asks it to), right after what may still wait in the instance.
#include "RestoreFirst.h"

#include "EditCounter.h"
#include "PluginHost.h"
#include "ProgramChange.h"

#include "patches/LibraryFolders.h"
#include "patches/LibrarySettingsIds.h"
#include "patches/PatchIdentifiers.h"

#include <atomic>
#include <functional>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace host
{
namespace restore_first
{
// The patch the program change picks: written into the user's folder, assigned to slot 1 (program 0).
const juce::String slotPatch{"Restore First Slot"};

// Everything the instance queued is handled first, however slow the machine; then a late change still has
// the given time to show.
void settleFor(int milliseconds)
{
    runQueuedMessages();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

struct Project
{
    juce::MemoryBlock state;
    std::vector<float> values;
};

// Random values set as host automation sets them, then saved.
Project makeProject(juce::AudioPluginInstance& plugin, unsigned seed, int block)
{
    const auto parameters = automatedParameters(plugin);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::thread automation(
        [&]
        {
            for (auto* parameter : parameters)
                parameter->setValue(unit(random));
            playBlock(plugin, block);
        });
    automation.join();
    settleFor(100);
    Project project;
    for (auto* parameter : parameters)
        project.values.push_back(heldValue(plugin, *parameter));
    plugin.getStateInformation(project.state);
    return project;
}

// The count of values the instance holds that are not the project's; the first few are named in `names`.
int valuesNotThe(juce::AudioPluginInstance& plugin, const Project& project, juce::String* names = nullptr)
{
    const auto parameters = automatedParameters(plugin);
    int wrong = 0;
    for (int i = 0; i < parameters.size() && i < static_cast<int>(project.values.size()); ++i)
    {
        const auto held = heldValue(plugin, *parameters[i]);
        const auto wanted = project.values[static_cast<size_t>(i)];
        if (std::abs(held - wanted) <= 1.0e-6f)
            continue;
        if (names != nullptr && wrong < 3)
            *names << " \"" << parameters[i]->getName(64) << "\" " << held << " for " << wanted << ";";
        ++wrong;
    }
    return wrong;
}

// The restore as the format's hosts make it.
void restoreAsHost(juce::AudioPluginInstance& plugin, const Project& project,
                   const std::function<void()>& then)
{
    const auto apply = [&]
    {
        plugin.setStateInformation(project.state.getData(), static_cast<int>(project.state.getSize()));
        then();
    };
    if (isVst3(plugin))
        apply();
    else
        std::thread(apply).join();
}

bool writeSlotPatch(juce::AudioPluginInstance& plugin, int block)
{
    // A sound of its own, saved as a library patch.
    makeProject(plugin, 99u, block);
    return writeUserPatch(plugin, slotPatch);
}
} // namespace restore_first

int restoreFirstCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate, int block)
{
    using namespace restore_first;
    const int tries = juce::jmax(1, option(args, "--tries", "10").getIntValue());

    juce::String error;
    Project project, other;
    {
        auto maker = loadPlugin(pluginPath, rate, block, error);
        if (maker == nullptr)
            return fail(error.isNotEmpty() ? error : "cannot load " + pluginPath);
        settleFor(100);
        if (!writeSlotPatch(*maker, block))
            return fail("cannot write the program change's patch and slot");
        project = makeProject(*maker, 1u, block);
        other = makeProject(*maker, 2u, block);
        maker->releaseResources();
    }
    if (!assignToFirstSlot(slotPatch))
        return fail("cannot assign the program change's patch to its slot");

    enum class Before
    {
        programChange,
        anotherRestore,
        freshInstance,
        messageThreadBusy
    };
    const std::pair<Before, const char*> cases[] = {
        {Before::programChange, "after a program change the audio thread took"},
        {Before::anotherRestore, "after another restore"},
        {Before::freshInstance, "on a fresh instance"},
        {Before::messageThreadBusy, "while the message thread is busy"},
    };

    int failures = 0;
    for (const auto& [before, what] : cases)
    {
        int wrongTries = 0, lateTries = 0, editTries = 0, worst = 0, mostEdits = 0;
        for (int attempt = 0; attempt < tries; ++attempt)
        {
            auto plugin = loadPlugin(pluginPath, rate, block, error);
            if (plugin == nullptr)
                return fail(error.isNotEmpty() ? error : "cannot load " + pluginPath);
            if (before != Before::freshInstance)
                settleFor(100);
            const auto parameters = automatedParameters(*plugin);
            EditCounter edits(parameters, isVst3(*plugin));

            switch (before)
            {
            case Before::programChange:
            {
                juce::MidiBuffer midi;
                midi.addEvent(juce::MidiMessage::programChange(1, 0), 0);
                playBlock(*plugin, block, midi);
                break;
            }
            case Before::anotherRestore:
                restoreAsHost(*plugin, other, [] {});
                break;
            case Before::freshInstance:
                break;
            case Before::messageThreadBusy:
            {
                // A program change and a restore wait for a message thread that does not come round.
                juce::MidiBuffer midi;
                midi.addEvent(juce::MidiMessage::programChange(1, 0), 0);
                playBlock(*plugin, block, midi);
                restoreAsHost(*plugin, other, [] {});
                juce::MessageManager::callAsync([] { juce::Thread::sleep(100); });
                break;
            }
            }

            int wrong = -1;
            juce::String wrongNames, lateNames;
            edits.armed = true;
            restoreAsHost(*plugin, project,
                          [&]
                          {
                              wrong = valuesNotThe(*plugin, project, &wrongNames);
                              // The first block after the restore, on the thread that restored.
                              playBlock(*plugin, block);
                          });
            settleFor(300);
            edits.armed = false;
            const int late = valuesNotThe(*plugin, project, &lateNames);
            if (wrong != 0 || late != 0 || edits.edits() != 0)
                std::cout << "  try " << attempt + 1 << ": " << wrong << " not the project's as it returned"
                          << wrongNames << " " << late << " after" << lateNames << " " << edits.edits()
                          << " edits" << std::endl;

            worst = juce::jmax(worst, wrong);
            mostEdits = juce::jmax(mostEdits, edits.edits());
            wrongTries += wrong != 0 ? 1 : 0;
            lateTries += late != 0 ? 1 : 0;
            editTries += edits.edits() != 0 ? 1 : 0;
            plugin->releaseResources();
        }
        std::cout << what << ": " << wrongTries << " of " << tries << " tries returned with values not the "
                  << "project's (at most " << worst << "), " << lateTries << " changed after, " << editTries
                  << " told the host of edits (at most " << mostEdits << ")" << std::endl;
        failures += wrongTries + lateTries + editTries;
    }
    if (failures > 0)
        return fail("a restore was not finished when it returned");
    std::cout << "restorefirst: every restore was finished when it returned\n";
    return 0;
}
} // namespace host
