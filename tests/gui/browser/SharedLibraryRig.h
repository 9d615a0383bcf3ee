#pragma once

#include "TestHelpers.h"
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

// Instances of the plug-in in one project, each with its editor's browser open, on one library.
namespace sharedlib
{
// An instance's browser, shown as an open editor shows it.
struct OpenBrowser
{
    explicit OpenBrowser(TKJuce_UniversalPatchManager& manager)
        : browser(manager, std::make_unique<UPB_StyleSheet>(), juce::AudioProcessor::wrapperType_VST)
    {
        host.setSize(1000, 618);
        host.setVisible(true);
        host.addAndMakeVisible(browser);
    }

    const std::vector<std::unique_ptr<TKJuce_UPB_Alert>>& alerts()
    {
        return browser.getAlertManager().getAlerts();
    }

    juce::Component host;
    TKJuce_UniversalPatchBrowser browser;
};

// Every job of the browsers has ended and every question is answered, as a user would answer it: "OK",
// "Replace", "No" to moving files to the trash, and "Cancel" to replacing a sound another saved since the
// file was read, unless replaceSavedAgain. The messages shown are collected, per browser.
inline void settleBrowsers(std::vector<OpenBrowser*> browsers,
                           std::map<OpenBrowser*, juce::StringArray>& shown, bool replaceSavedAgain = false)
{
    // Settled is a condition, not a count of turns: a loaded machine may take any number of turns to end a
    // job.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + test::patienceMilliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        test::pumpMessages(1);
        bool busy = false;
        for (auto* b : browsers)
            for (TKJuce_AlertWithThread* task :
                 {static_cast<TKJuce_AlertWithThread*>(&b->browser.getLibrary().refreshTask),
                  static_cast<TKJuce_AlertWithThread*>(&b->browser.getLibrary().convertTask),
                  static_cast<TKJuce_AlertWithThread*>(&b->browser.getRenameTask())})
                if (task->isJobRunning())
                {
                    busy = true;
                    // The job's end is noticed now rather than at the next poll.
                    if (!task->isThreadRunning() && task->isTimerRunning())
                        task->timerCallback();
                }
        if (busy)
            continue;

        for (auto* b : browsers)
            for (const auto& alert : b->alerts())
                if (alert->getButton(0).isVisible() && !alert->closed)
                {
                    shown[b].add(alert->getMessage());
                    const bool trashQuestion = alert->getMessage().contains("move these files to trash");
                    const bool keepQuestion =
                        !replaceSavedAgain && alert->getMessage().contains("saved again");
                    alert->getButton(trashQuestion || keepQuestion ? 1 : 0).triggerClick();
                    busy = true;
                    break;
                }
        if (!busy)
            return;
    }
    juce::StringArray running;
    for (auto* b : browsers)
    {
        if (b->browser.getLibrary().refreshTask.isJobRunning())
            running.add("a refresh");
        if (b->browser.getLibrary().convertTask.isJobRunning())
            running.add("a conversion");
        if (b->browser.getRenameTask().isJobRunning())
            running.add("a rename");
        for (const auto& alert : b->alerts())
            if (!alert->closed)
                running.add("the question " + alert->getMessage().quoted());
    }
    ADD_FAILURE() << "the browsers did not settle: " << running.joinIntoString(", ");
}
// The walks' patches carry their lineage in their notes.
inline juce::String lineageOf(const juce::ValueTree& patch)
{
    return patch.getChildWithName(PatchIds::metadata)[PatchIds::notes].toString();
}

// Why an instance's library does not show a file as the file holds it now (empty when it does): one entry
// with the file's path and the name, tags, mark and macro names of its patch; none for a file that is gone.
inline juce::String pictureMismatch(const TKJuce_UPB_MDL_Manager& database, const juce::File& file)
{
    const auto path = file.getFullPathName();
    juce::Array<juce::ValueTree> listed;
    for (const auto& entry : database.libraryTree)
        if (entry[PatchIds::path].toString() == path)
            listed.add(entry);
    const auto patch = PatchFileIO::readPatchTree(file);
    if (!patch.hasType(PatchIds::patch))
        return listed.isEmpty() ? juce::String() : "lists the removed file " + path;
    if (listed.size() != 1)
        return "lists " + juce::String(listed.size()) + " entries for " + path;
    const auto expected = TKJuce_UPB_MDL_Manager::createLibraryEntry(patch, file);
    for (const auto& id :
         {PatchIds::name, PatchIds::collection, PatchIds::author, PatchIds::notes, PatchIds::macroLabelIds[0],
          PatchIds::macroLabelIds[1], PatchIds::macroLabelIds[2], PatchIds::macroLabelIds[3]})
        if (listed[0][id].toString() != expected[id].toString())
            return "shows " + id.toString() + " " + listed[0][id].toString().quoted() + " of " + path +
                   ", which holds " + expected[id].toString().quoted();
    if (static_cast<bool>(listed[0][PatchIds::favourite]) != static_cast<bool>(expected[PatchIds::favourite]))
        return "shows the favourite mark of " + path + " as it was";
    return {};
}

// The bytes of every patch file of a folder, by full path.
inline std::map<juce::String, juce::MemoryBlock> patchFileBytes(const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> bytes;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "*.xml"))
        f.loadFileAsData(bytes[f.getFullPathName()]);
    return bytes;
}

// The files whose bytes differ between two looks at a folder, those added and removed included.
inline juce::Array<juce::File> filesChangedBetween(const std::map<juce::String, juce::MemoryBlock>& before,
                                                   const std::map<juce::String, juce::MemoryBlock>& after)
{
    juce::Array<juce::File> changed;
    for (const auto& [path, bytes] : after)
        if (const auto found = before.find(path); found == before.end() || found->second != bytes)
            changed.add(juce::File(path));
    for (const auto& [path, bytes] : before)
        if (after.count(path) == 0)
            changed.add(juce::File(path));
    return changed;
}
} // namespace sharedlib
