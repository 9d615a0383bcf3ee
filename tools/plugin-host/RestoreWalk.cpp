#include "RestoreWalk.h"

#include "PluginHost.h"

#include <cmath>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

namespace host
{
namespace
{
// The plug-in finishes on its message thread what another thread began.
void settle()
{
    runQueuedMessages();
}

// Every parameter set as host automation sets it: on a thread of the host's, with a block processed after
// it, which is when a VST3 host hands the values to the plug-in.
void automate(juce::AudioPluginInstance& plugin,
              const juce::Array<juce::AudioProcessorParameter*>& parameters, const std::vector<float>& values,
              int block)
{
    std::thread automation(
        [&]
        {
            for (int i = 0; i < parameters.size(); ++i)
                parameters[i]->setValue(values[static_cast<size_t>(i)]);
            const auto channels =
                juce::jmax(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
            juce::AudioBuffer<float> buffer(channels, block);
            buffer.clear();
            juce::MidiBuffer midi;
            plugin.processBlock(buffer, midi);
        });
    automation.join();
    settle();
}

std::vector<float> randomValues(std::mt19937& random, int count)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> values(static_cast<size_t>(count));
    for (auto& value : values)
        value = unit(random);
    return values;
}

// The restore as hosts make it: a VST3 host on its message thread, a VST2 host on its message thread or,
// as some hosts and validators do, on a thread of its own.
void restore(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state, bool onHostThread)
{
    const auto apply = [&]
    { plugin.setStateInformation(state.getData(), static_cast<int>(state.getSize())); };
    if (onHostThread && !isVst3(plugin))
        std::thread(apply).join();
    else
        apply();
    settle();
}

juce::Range<int> seedRange(const juce::String& text)
{
    const auto first = text.upToFirstOccurrenceOf("-", false, false).getIntValue();
    const auto last =
        text.contains("-") ? text.fromFirstOccurrenceOf("-", false, false).getIntValue() : first;
    return {first, juce::jmax(first, last) + 1};
}

// The plug-in's editor in a window of the host's.
class EditorWindow
{
public:
    explicit EditorWindow(juce::AudioPluginInstance& plugin)
        : editor(plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        window.setUsingNativeTitleBar(true);
        window.setContentNonOwned(editor.get(), true);
        window.setVisible(true);
        settle();
    }
    ~EditorWindow()
    {
        window.clearContentComponent();
        editor.reset();
        settle();
    }
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    bool isOpen() const { return editor != nullptr; }

private:
    juce::DocumentWindow window{"Zorvan3", juce::Colours::black, 0, true};
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// One walk: values the host set, saved; other values; the restore. With withEditor the editor opens once
// the project is saved, as a user opens it after a save, and stays open to the end of the walk. The number
// of parameters that did not come back, each reported; -1 when the editor did not open.
int walk(juce::AudioPluginInstance& plugin, int seed, int block, bool withEditor)
{
    const auto parameters = automatedParameters(plugin);
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));

    const auto first = randomValues(random, parameters.size());
    automate(plugin, parameters, first, block);
    std::vector<float> saved;
    for (auto* parameter : parameters)
        saved.push_back(heldValue(plugin, *parameter));
    juce::MemoryBlock state;
    plugin.getStateInformation(state);

    std::unique_ptr<EditorWindow> editor;
    if (withEditor)
    {
        editor = std::make_unique<EditorWindow>(plugin);
        if (!editor->isOpen())
            return -1;
    }
    automate(plugin, parameters, randomValues(random, parameters.size()), block);
    restore(plugin, state, seed % 2 == 0);

    int missed = 0;
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto back = parameters[i]->getValue();
        if (back == saved[static_cast<size_t>(i)])
            continue;
        if (++missed <= 20)
            std::cout << "  " << parameters[i]->getName(64) << ": saved "
                      << juce::String(saved[static_cast<size_t>(i)], 9) << ", restored "
                      << juce::String(back, 9) << "\n";
    }
    std::cout << "seed " << seed << ": " << parameters.size() << " parameters, " << missed
              << " not restored\n";
    return missed;
}
} // namespace

int restoreCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate, int block)
{
    juce::String error;
    auto plugin = loadPlugin(pluginPath, rate, block, error);
    if (plugin == nullptr)
        return fail(error.isNotEmpty() ? error : "cannot load " + pluginPath);

    const auto seeds = seedRange(option(args, "--seeds", "1-4"));
    int missed = 0;
    for (auto seed = seeds.getStart(); seed < seeds.getEnd(); ++seed)
    {
        const auto missedThisWalk = walk(*plugin, seed, block, args.contains("--editor"));
        if (missedThisWalk < 0)
            return fail("the plug-in made no editor");
        missed += missedThisWalk;
    }

    plugin->releaseResources();
    if (missed > 0)
        return fail(juce::String(missed) + " saved values did not come back");
    std::cout << "restore: every saved value came back in " << seeds.getLength() << " walks\n";
    return 0;
}
} // namespace host
