// A project reopened by the host and its patch saved quickly by the user, as in a DAW: the host builds a
// fresh instance (whose patch is the default one) and restores a project holding a patch of the library, on
// its message thread or on a thread of its own; the user turns a value, holds Ctrl and clicks SAVE. The
// library's file that holds the patch must get the value, and the default patch's file must stay as it was.
#include "QuickSave.h"

#include "EditorSnapshot.h"
#include "PluginHost.h"
#include "ProgramChange.h"

#include "patches/LibraryFolders.h"
#include "patches/LibrarySettingsIds.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "processor/SettingsPaths.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <iostream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace host
{
// A namespace of its own: the tool's sources are compiled as one unit, beside other commands' helpers.
namespace quicksave
{
const juce::String patchName{"Quick Save Pad"}, parameterName{"VCF Resonance"}, parameterId{"VCFResonance"};
const juce::Point<double> saveButtonCentre{1811.0, 1559.0};

void pump(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// Ctrl held on the X server's keyboard while its mouse clicks at the point of the window.
bool ctrlClick(::Window window, juce::Point<int> p)
{
    auto* display = XOpenDisplay(nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (display == nullptr || XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) == 0)
    {
        if (display != nullptr)
            XCloseDisplay(display);
        return false;
    }
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), p.x, p.y, &x, &y, &child);
    const auto ctrl = XKeysymToKeycode(display, XK_Control_L);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    pump(100);
    XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
    XSync(display, False);
    pump(100);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    pump(100);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    pump(100);
    XTestFakeKeyEvent(display, ctrl, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    pump(500);
    return true;
}

// The library's patch: the sound of a fresh instance under a name of its own, its resonance at 0.25.
bool writeLibraryPatch(juce::AudioPluginInstance& plugin, const juce::File& file, juce::String& error)
{
    juce::MemoryBlock state;
    if (!getPluginState(plugin, state, error))
        return false;
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    if (xml == nullptr)
    {
        error = "the plug-in's state is not the framework's binary XML";
        return false;
    }
    const auto project = juce::ValueTree::fromXml(*xml);
    juce::ValueTree patch{PatchIds::patch};
    for (const auto* part : {"metadata", "parameter_data", "macro_data"})
        if (const auto child = project.getChildWithName(part); child.isValid())
            patch.appendChild(child.createCopy(), nullptr);
    patch.getChildWithName(PatchIds::metadata).setProperty(PatchIds::name, patchName, nullptr);
    auto resonance =
        patch.getChildWithName(PatchIds::parameter_data).getChildWithProperty(PatchIds::id, parameterId);
    if (!resonance.isValid())
    {
        error = "the state holds no " + parameterId;
        return false;
    }
    resonance.setProperty(PatchIds::value, 0.25, nullptr);
    if (!PatchFileIO::writePatchFile(patch, file))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}

juce::String resonanceIn(const juce::File& file)
{
    return PatchFileIO::readPatchTree(file)
        .getChildWithName(PatchIds::parameter_data)
        .getChildWithProperty(PatchIds::id, parameterId)[PatchIds::value]
        .toString();
}

// Every patch file of the library's folders with its text, but the one the save writes.
std::map<juce::String, juce::String> otherPatchFiles(const juce::File& except)
{
    std::map<juce::String, juce::String> files;
    for (const auto& folder : getDefaultPatchDirectories())
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*.xml"))
            if (file != except)
                files[file.getFullPathName()] = file.loadFileAsString();
    return files;
}

// Until the instance has taken the library it reads in the background: only then does a restored project
// know the file that holds its patch, and a quick save before it says the file is not found, as it should.
// The read writes the cache before it hands the library to the message thread; a message posted after that
// runs after the hand-over.
bool waitForTheLibrary()
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 120000.0;
    while (!getLibraryCacheFile().existsAsFile())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        pump(50);
    }
    auto delivered = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([delivered] { *delivered = true; });
    while (!*delivered)
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        pump(50);
    }
    return true;
}

juce::AudioProcessorParameter* named(juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName(128) == name)
            return p;
    return nullptr;
}
} // namespace quicksave

int quickSaveCommand(const juce::String& pluginPath, const juce::StringArray&)
{
    // No question before a quick save (the question is the browser's own, tested in-process).
    if (!writeLibrarySettings(
            juce::ValueTree{LibrarySettingsIds::QsConfimationState, {{LibrarySettingsIds::state, false}}}))
        return fail("cannot write the settings file " + getPropsFile().getFullPathName());
    getUserPatchesDirectory().createDirectory();
    const auto libraryFile = getUserPatchesDirectory().getChildFile(quicksave::patchName + ".xml");

    juce::String error;
    // The project the host saved: an instance playing the library's patch.
    juce::MemoryBlock project;
    {
        auto saving = loadPlugin(pluginPath, 48000.0, 512, error);
        if (saving == nullptr)
            return fail(error);
        if (!quicksave::writeLibraryPatch(*saving, libraryFile, error) ||
            !loadPatch(*saving, libraryFile, error) || !getPluginState(*saving, project, error))
            return fail(error);
        saving->releaseResources();
    }

    // A VST3 host restores on its message thread; a VST2 host there or, as some do, on a thread of its own.
    std::vector<bool> ways{false};
    if (!pluginPath.endsWithIgnoreCase(".vst3"))
        ways.push_back(true);
    int failures = 0;
    for (const bool hostThread : ways)
    {
        const juce::String way =
            hostThread ? "restored on a thread of the host's" : "restored on the message thread";
        // The library's file as the project saved it, before the instance that reopens it reads the library.
        auto patch = PatchFileIO::readPatchTree(libraryFile);
        patch.getChildWithName(PatchIds::parameter_data)
            .getChildWithProperty(PatchIds::id, quicksave::parameterId)
            .setProperty(PatchIds::value, 0.25, nullptr);
        PatchFileIO::writePatchFile(patch, libraryFile);
        // The library is read from its folders anew, not from a cache written before the file was.
        getLibraryCacheFile().deleteFile();

        auto plugin = loadPlugin(pluginPath, 48000.0, 512, error);
        if (plugin == nullptr)
            return fail(error);
        // The default patch finishes loading first.
        quicksave::pump(200);
        bool restored = false;
        if (hostThread)
            std::thread([&] { restored = setPluginState(*plugin, project, error); }).join();
        else
            restored = setPluginState(*plugin, project, error);
        if (!restored)
            return fail(error);
        if (!quicksave::waitForTheLibrary())
            return fail("the instance did not read its library within two minutes");
        auto* resonance = quicksave::named(*plugin, quicksave::parameterName);
        if (resonance == nullptr)
            return fail("no parameter " + quicksave::parameterName);
        // The user's new value, as the host passes it on.
        resonance->setValueNotifyingHost(0.5f);
        quicksave::pump(200);
        const auto others = quicksave::otherPatchFiles(libraryFile);

        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return fail("the plug-in has no editor");
        SnapshotWindow window;
        window.setContentNonOwned(editor.get(), true);
        window.setTopLeftPosition(0, 0);
        window.setVisible(true);
        if (const auto shown = showWholly(window, *editor); shown.isNotEmpty())
            return fail(shown);
        auto* peer = window.getPeer();
        const auto area = peer->getComponent().getLocalArea(editor.get(), editor->getLocalBounds());
        const auto native = reinterpret_cast<::Window>(peer->getNativeHandle());
        if (!quicksave::ctrlClick(native, designPoint(area, quicksave::saveButtonCentre)))
            return fail("quicksave needs an X display with XTEST");
        // The save is written on the message thread in its turn, which a loaded machine can make late: the
        // file is read until it holds the new value, or a hang reaches the ceiling.
        const auto end = juce::Time::getMillisecondCounterHiRes() + 120000.0;
        while (quicksave::resonanceIn(libraryFile).getDoubleValue() != 0.5 &&
               juce::Time::getMillisecondCounterHiRes() < end)
            quicksave::pump(50);

        const auto patchNow = currentPatchName(*plugin);
        const auto written = quicksave::resonanceIn(libraryFile);
        const bool othersStayed = quicksave::otherPatchFiles(libraryFile) == others;
        const bool ok = patchNow == quicksave::patchName && written.getDoubleValue() == 0.5 && othersStayed;
        std::cout << (ok ? "ok    " : "FAIL  ") << way << ": patch \"" << patchNow << "\", its file's "
                  << quicksave::parameterName << " " << written << " (0.5 saved)"
                  << (othersStayed ? "" : "; another patch file was written") << "\n";
        failures += ok ? 0 : 1;

        window.clearContentComponent();
        editor.reset();
        plugin->releaseResources();
    }
    std::cout << (failures == 0 ? "PASS" : "FAIL")
              << ": every quick save of a reopened project's patch wrote the library's file that holds it\n";
    return failures == 0 ? 0 : 1;
}
} // namespace host
