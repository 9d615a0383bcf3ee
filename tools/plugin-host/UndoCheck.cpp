// A knob turned by the X server's mouse while the host automates another parameter on its audio thread with
// the transport playing, then UNDO and REDO pressed by mouse, as a user does in a DAW. With --table, the
// transport stopped: the host sets another parameter through the format's own entry point, on the message
// thread and on a thread of its own, before, during and after the drag, and every UNDO and REDO must take
// back and give back the drag alone, and reach the host as no edit (a host records those as the user's
// moves): a step of the history is a whole-state change the plug-in makes itself.
#include "UndoCheck.h"

#include "EditCounter.h"
#include "EditorSnapshot.h"
#include "PlayingHead.h"
#include "PluginHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <thread>

namespace host
{
namespace
{
void pump(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// The X server's events and what they set in motion have been handled: the queue is worked through, and the
// knob holds one value over a few turns of the loop, however slow the machine.
void settleKnob(const juce::AudioProcessorParameter& knob)
{
    int turns = 0;
    // Bounded as a hang would be: a knob that never stands still fails the check by what it then holds.
    for (float last = -1.0f; last != knob.getValue() && turns < 3600; ++turns)
    {
        last = knob.getValue();
        runQueuedMessages();
        pump(50);
    }
}

juce::Point<int> toRoot(::Window window, juce::Point<int> p)
{
    auto* display = XOpenDisplay(nullptr);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), p.x, p.y, &x, &y, &child);
    XCloseDisplay(display);
    return {x, y};
}

void mouse(juce::Point<int> rootPoint, int button, bool press)
{
    auto* display = XOpenDisplay(nullptr);
    XTestFakeMotionEvent(display, -1, rootPoint.x, rootPoint.y, CurrentTime);
    XSync(display, False);
    pump(60);
    if (button > 0)
    {
        XTestFakeButtonEvent(display, static_cast<unsigned>(button), press ? True : False, CurrentTime);
        XSync(display, False);
    }
    XCloseDisplay(display);
}

juce::AudioProcessorParameter* named(juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName(128) == name)
            return p;
    return nullptr;
}

// The host's values for another parameter, through the format's entry point (VST3: setParamNormalized,
// passed on by the host's dispatcher; VST2: setParameter), from the message thread or from a thread of the
// host's own (its editor's, a control surface's), before, during or after the user's drag; after each drag
// UNDO and REDO are pressed and must move the dragged knob alone.
struct Table
{
    juce::AudioProcessorParameter& knob;
    juce::AudioProcessorParameter& other;
    std::function<void(juce::Point<int>, int, bool)> mouseAt;
    std::function<void(juce::Point<int>)> press;
    // Where the knob and the buttons are now, read at each use: a window a host resizes or moves after it
    // opened (a VST2 editor asks its host for its size on its own thread) is pressed where it is.
    std::function<juce::Point<int>()> start, undo, redo;
    // What the host watches for edits, and whether it is a VST3 host.
    juce::Array<juce::AudioProcessorParameter*> watched;
    bool vst3Host = false;

    int run()
    {
        int failures = 0, value = 0;
        for (const bool fromHostThread : {false, true})
            for (const char* moment : {"before", "during", "after"})
            {
                const auto set = [&]
                {
                    const auto v = 0.1f + 0.1f * static_cast<float>(value++ % 8);
                    if (fromHostThread)
                        std::thread([&, v] { other.setValue(v); }).join();
                    else
                        other.setValue(v);
                    // The host's dispatcher and the plug-in pass it on from the message loop.
                    runQueuedMessages();
                };
                const juce::String where = juce::String(fromHostThread ? "host thread" : "message thread") +
                                           ", " + moment + " the drag";
                const auto before = knob.getValue();
                if (juce::String(moment) == "before")
                    set();
                const auto from = start();
                mouseAt(from, 1, true);
                for (int step = 1; step <= 4; ++step)
                {
                    mouseAt(from + juce::Point<int>(0, step * 12), 0, false);
                    if (step == 2 && juce::String(moment) == "during")
                        set();
                }
                mouseAt(from + juce::Point<int>(0, 48), 1, false);
                settleKnob(knob);
                const auto dragged = knob.getValue();
                if (juce::String(moment) == "after")
                    set();
                const auto hostValue = other.getValue();

                // Each press waits for its effect (a press that does not act fails the row by what is read
                // after the ceiling).
                EditCounter edits(watched, vst3Host);
                edits.armed = true;
                press(undo());
                pumpUntil([&] { return knob.getValue() == before; });
                const auto knobAfterUndo = knob.getValue(), otherAfterUndo = other.getValue();
                press(redo());
                pumpUntil([&] { return knob.getValue() == dragged; });
                const auto knobAfterRedo = knob.getValue(), otherAfterRedo = other.getValue();
                // Whatever the plug-in still reports of the two steps comes now.
                runQueuedMessages();
                pump(200);
                edits.armed = false;
                const auto editsReported = edits.edits();
                // Back to where the knob started, for the next drag to find its thumb there.
                press(undo());
                pumpUntil([&] { return knob.getValue() == before; });

                const bool ok = dragged != before && knobAfterUndo == before && knobAfterRedo == dragged &&
                                otherAfterUndo == hostValue && otherAfterRedo == hostValue &&
                                editsReported == 0;
                std::cout << (ok ? "ok    " : "FAIL  ") << where << ": knob " << before << " -> " << dragged
                          << ", UNDO " << knobAfterUndo << ", REDO " << knobAfterRedo << "; host's value "
                          << hostValue << ", after UNDO " << otherAfterUndo << ", after REDO "
                          << otherAfterRedo << "; " << editsReported << " edits reported by UNDO and REDO\n";
                failures += ok ? 0 : 1;
            }
        std::cout
            << (failures == 0 ? "PASS" : "FAIL")
            << ": every UNDO took back the drag alone and every REDO gave it back, reporting no edit; the "
               "host's values stayed\n";
        return failures == 0 ? 0 : 1;
    }
};
} // namespace

int undoCheckCommand(const juce::String& pluginPath, const juce::StringArray& args)
{
    const juce::String knobName{"VCF Cutoff"};
    const auto automatedName = option(args, "--automate", "VCO 1 Amp");
    // The slider's and the buttons' centres in the editor's design.
    const juce::Point<double> knobCentre{1520.0, 686.0}, undoCentre{78.0, 2005.0}, redoCentre{298.0, 2005.0};

    {
        auto* display = XOpenDisplay(nullptr);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        const auto canPress =
            display != nullptr && XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) != 0;
        if (display != nullptr)
            XCloseDisplay(display);
        if (!canPress)
            return fail("undocheck needs an X display with XTEST");
    }

    juce::String error;
    auto plugin = loadPlugin(pluginPath, 48000.0, 256, error);
    if (plugin == nullptr)
        return fail(error);
    auto* knob = named(*plugin, knobName);
    auto* automated = named(*plugin, automatedName);
    if (knob == nullptr || automated == nullptr)
        return fail("no parameter " + (knob == nullptr ? knobName : automatedName));

    if (const auto applied = applyPatchAndSettings(*plugin, args, 48000.0, 256); applied != 0)
        return applied;
    if (!plugin->hasEditor())
        return fail("the plug-in has no editor");
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
    SnapshotWindow window;
    window.setContentNonOwned(editor.get(), true);
    window.setTopLeftPosition(0, 0);
    window.setVisible(true);
    if (const auto shown = showWholly(window, *editor); shown.isNotEmpty())
        return fail(shown);

    auto* peer = window.getPeer();
    const auto native = reinterpret_cast<::Window>(peer->getNativeHandle());
    const auto editorArea = [&]
    { return peer->getComponent().getLocalArea(editor.get(), editor->getLocalBounds()); };
    const auto onScreen = [&](juce::Point<double> design)
    { return toRoot(native, designPoint(editorArea(), design)); };
    // The window stands where the host and the window manager leave it: the same place and size after what
    // was queued has been handled and a moment more.
    for (int turns = 0; turns < 600; ++turns)
    {
        const auto before = std::make_pair(editorArea(), toRoot(native, {}));
        runQueuedMessages();
        pump(200);
        if (std::make_pair(editorArea(), toRoot(native, {})) == before)
            break;
    }
    const auto area = editorArea();

    if (args.contains("--table"))
    {
        Table table{*knob,
                    *automated,
                    [](juce::Point<int> p, int button, bool down) { mouse(p, button, down); },
                    [](juce::Point<int> p)
                    {
                        mouse(p, 1, true);
                        mouse(p, 1, false);
                        runQueuedMessages();
                    },
                    [&] { return onScreen(knobCentre); },
                    [&] { return onScreen(undoCentre); },
                    [&] { return onScreen(redoCentre); },
                    automatedParameters(*plugin),
                    isVst3(*plugin)};
        const auto result = table.run();
        if (result != 0)
            std::cout << "the editor stood at " << area.toString() << " when the table began, at "
                      << editorArea().toString() << " at its end\n";
        window.clearContentComponent();
        editor.reset();
        plugin->releaseResources();
        return result;
    }

    PlayingHead head;
    plugin->setPlayHead(&head);
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    // The host's audio thread: reads its automation lane for the parameter, then plays the block.
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            while (running.load())
            {
                const auto t = static_cast<double>(head.samples.load()) / 48000.0;
                automated->setValue(static_cast<float>(
                    0.5 + 0.4 * std::sin(2.0 * juce::MathConstants<double>::pi * 0.7 * t)));
                buffer.clear();
                plugin->processBlock(buffer, midi);
                head.samples += 256;
                ++blocks;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });

    auto sampleAutomation = [&](const char* when)
    {
        juce::String line;
        for (int i = 0; i < 5; ++i)
        {
            line << juce::String(automated->getValue(), 3) << " ";
            pump(100);
        }
        std::cout << "  " << when << ": " << automatedName << " " << line << "\n";
    };

    const auto before = knob->getValue();
    std::cout << knobName << " before the turn: " << before << " (" << knob->getCurrentValueAsText() << ")\n";
    sampleAutomation("while the host plays");

    // The knob turned by the mouse: press on it, drag down in steps, release.
    const auto start = toRoot(native, designPoint(area, knobCentre));
    mouse(start, 1, true);
    pump(100);
    for (int step = 1; step <= 10; ++step)
    {
        mouse(start + juce::Point<int>(0, step * 6), 0, false);
        pump(40);
    }
    mouse(start + juce::Point<int>(0, 60), 1, false);
    settleKnob(*knob);
    const auto turned = knob->getValue();
    std::cout << knobName << " after the turn: " << turned << " (" << knob->getCurrentValueAsText() << ")\n";
    sampleAutomation("after the turn");

    auto press = [&](juce::Point<double> centre, const char* what, const std::function<bool()>& acted)
    {
        const auto p = toRoot(native, designPoint(area, centre));
        mouse(p, 1, true);
        pump(60);
        mouse(p, 1, false);
        runQueuedMessages();
        pumpUntil(acted);
        std::cout << what << ": " << knobName << " " << knob->getValue() << " ("
                  << knob->getCurrentValueAsText() << ")\n";
        sampleAutomation(what);
    };
    press(undoCentre, "UNDO", [&] { return knob->getValue() == before; });
    const auto afterUndo = knob->getValue();
    // Nothing older is in the history: the knob stays where it is.
    press(undoCentre, "UNDO again", [] { return true; });
    press(redoCentre, "REDO", [&] { return knob->getValue() == turned; });
    const auto afterRedo = knob->getValue();

    running = false;
    audio.join();
    window.clearContentComponent();
    editor.reset();
    plugin->releaseResources();
    std::cout << "audio blocks played: " << blocks.load() << "\n";

    const bool ok = turned != before && afterUndo == before && afterRedo == turned;
    std::cout << (ok ? "PASS" : "FAIL") << ": the knob came back with UNDO and went again with REDO\n";
    return ok ? 0 : 1;
}
} // namespace host
