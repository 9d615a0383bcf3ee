#include "patches/TKJuce_UniversalPatchManager.h"

#include "parameters/EditHistory.h"
#include "parameters/MacroManager.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "patches/CompressedTreeFile.h"
#include "patches/LibraryPaths.h"
#include "patches/LibrarySettingsIds.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"

#include <cmath>
#include <optional>
#include <vector>

namespace
{
juce::Array<juce::File> usableFolders(const juce::Array<juce::File>& folders)
{
    juce::Array<juce::File> usable;
    for (const auto& folder : folders)
        if (LibraryPaths::isUsableLibraryFolder(folder.getFullPathName()))
            usable.add(folder);
    return usable;
}

bool samePath(const juce::String& a, const juce::String& b)
{
    return a.isNotEmpty() && juce::File::isAbsolutePath(a) && juce::File::isAbsolutePath(b) &&
           juce::File(a) == juce::File(b);
}
} // namespace

// Keeps the settings snapshot up to date while the browser edits the state trees on the message thread.
class TKJuce_UniversalPatchManager::StateTreeWatcher : public juce::ValueTree::Listener
{
public:
    explicit StateTreeWatcher(TKJuce_UniversalPatchManager& managerToWatch)
        : manager(managerToWatch)
    {
        for (auto* tree : trees())
            tree->addListener(this);
    }

    ~StateTreeWatcher() override
    {
        for (auto* tree : trees())
            tree->removeListener(this);
    }

    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { changed(); }
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override { changed(); }
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override { changed(); }
    void valueTreeChildOrderChanged(juce::ValueTree&, int, int) override { changed(); }
    void valueTreeRedirected(juce::ValueTree&) override { changed(); }

private:
    std::vector<juce::ValueTree*> trees() const
    {
        return {&manager.progChangeSlots, &manager.andOrStates, &manager.qsConfimationState,
                &manager.progChangeOverwriteState, &manager.patchSortState};
    }

    void changed()
    {
        if (isMessageThread())
            manager.publishPropsSnapshot();
    }

    TKJuce_UniversalPatchManager& manager;
};

// Runs work handed over from a browser task's thread on the message thread, in order.
class TKJuce_UniversalPatchManager::DeferredCall : public juce::AsyncUpdater
{
public:
    ~DeferredCall() override { cancelPendingUpdate(); }

    void post(std::function<void()> work)
    {
        {
            const juce::ScopedLock sl(lock);
            queue.push_back(std::move(work));
        }
        triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        std::vector<std::function<void()>> due;
        {
            const juce::ScopedLock sl(lock);
            due.swap(queue);
        }
        for (auto& work : due)
            work();
    }

private:
    juce::CriticalSection lock;
    std::vector<std::function<void()>> queue;
};

// The two ends of a load in the undo history. The start holds the patch that was current before, the end
// the patch the load made current; everything the load changed lies between them. Undone, the start makes
// the earlier patch current again after the values and macros have gone back; redone, the end makes this
// one current after they came back. Each end first tells the listeners that a load starts, as a load does.
class TKJuce_UniversalPatchManager::LoadStep : public juce::UndoableAction
{
public:
    enum Side
    {
        start,
        end
    };

    LoadStep(TKJuce_UniversalPatchManager& owner, Side sideOfLoad, juce::ValueTree patchAtThisEnd,
             juce::String pathAtThisEnd)
        : manager(owner)
        , side(sideOfLoad)
        , patch(std::move(patchAtThisEnd))
        , path(std::move(pathAtThisEnd))
    {
    }

    bool perform() override { return pass(end); }
    bool undo() override { return pass(start); }

private:
    // The history moves through the load towards one of its ends: the mark it leaves first tells the
    // listeners a load is starting, the mark of that end makes its patch current again.
    bool pass(Side towards)
    {
        if (side == towards)
            manager.restoreCurrent(patch, path);
        else
            manager.listeners.call([this](Listener& l) { l.patchLoadStarting(manager); });
        return true;
    }

    TKJuce_UniversalPatchManager& manager;
    const Side side;
    const juce::ValueTree patch;
    const juce::String path;
};

bool TKJuce_UniversalPatchManager::isMessageThread()
{
    // Without a message manager (a command-line tool) there is no other thread to hand work to.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}

TKJuce_UniversalPatchManager::TKJuce_UniversalPatchManager(juce::AudioProcessorValueTreeState& parameterTree,
                                                           juce::Array<juce::File> directories,
                                                           juce::Array<juce::File> defaults,
                                                           juce::File settingsFile,
                                                           juce::File libraryCacheFile,
                                                           juce::ValueTree settingsAsRead)
    : progChangeSlots(LibrarySettingsIds::ProgChangeSlots)
    , andOrStates(LibrarySettingsIds::AndOrStates)
    , qsConfimationState(LibrarySettingsIds::QsConfimationState)
    , progChangeOverwriteState(LibrarySettingsIds::ProgChangeOverwriteState)
    , patchSortState(LibrarySettingsIds::PatchSortState)
    , undoManager(EditHistory::undoManagerOf(parameterTree))
    , libraryDatabase(libraryCacheFile, undoManager)
    , propsFile(std::move(settingsFile))
    , progChangeReceiver(progChangeSlots)
    , valueTreeState(parameterTree)
    // The folder list comes from the settings file, which anybody may have edited.
    , libraryDirectories(usableFolders(directories))
    , defaultDirectories(std::move(defaults))
    , settingsReadAtStart(settingsAsRead.isValid() ? std::move(settingsAsRead)
                                                   : loadValueTreeFromCompressedFile(propsFile))
{
    initialiseAndOrStates();
    initialiseQsConfimationState();
    initialiseProgChangeOverwriteState();
    initialisePatchSortState();
    initialiseProgChangeSlots();

    progChangeReceiver.onProgramChange = [this](juce::String name) { selectFromProgramChange(name); };

    if (libraryCacheFile.existsAsFile())
    {
        libraryDatabase.setLibraryFolders(libraryDirectories, legacyFilter);
        libraryDatabase.loadLibraryCache();
    }
    else
    {
        libraryDatabase.rebuildLibrary(nullptr, libraryDirectories, libraryFiles, &legacyFilter);
    }

    libraryDatabase.addListener(this);

    stateTreeWatcher = std::make_unique<StateTreeWatcher>(*this);
    messageThreadWork = std::make_unique<DeferredCall>();
    publishPropsSnapshot();
}

TKJuce_UniversalPatchManager::~TKJuce_UniversalPatchManager()
{
    libraryDatabase.removeListener(this);
    cancelPendingUpdate();
}

void TKJuce_UniversalPatchManager::addListener(Listener* listener)
{
    listeners.add(listener);
}

void TKJuce_UniversalPatchManager::removeListener(Listener* listener)
{
    listeners.remove(listener);
}

void TKJuce_UniversalPatchManager::applyPatch(juce::ValueTree& patch)
{
    applyPatchFrom(patch, nullptr);
}

void TKJuce_UniversalPatchManager::applyPatchFrom(juce::ValueTree& patch, const juce::String* path)
{
    cancelPendingUpdate();

    if (!isMessageThread())
    {
        listeners.call([this](Listener& l) { l.patchLoadStarting(*this); });
        applyParameterData(patch.getChildWithName(PatchIds::parameter_data));

        // The macros' trees and the current patch are watched by the editor: they change on the message
        // thread.
        {
            const juce::ScopedLock sl(pendingLock);
            pendingLoad = {patch.createCopy(), true};
        }
        triggerAsyncUpdate();
        return;
    }

    {
        // This load supersedes one handed over from another thread that the message thread has not seen yet.
        const juce::ScopedLock sl(pendingLock);
        pendingLoad = {};
    }

    // Everything the load changes is recorded as it changes, into the selection's step; a load that is no
    // step of the user's ends the history instead of joining the step before it.
    std::optional<EditHistory::Refresh> notAStep;
    if (!loadingSelection)
        notAStep.emplace(undoManager, EditHistory::Ending::always);

    EditHistory::performInStep(
        undoManager,
        std::make_unique<LoadStep>(*this, LoadStep::start,
                                   currentPatch.isValid() ? currentPatch.createCopy() : juce::ValueTree(),
                                   currentPatchPath));
    resetMacros();
    applyParameterData(patch.getChildWithName(PatchIds::parameter_data));
    if (macroManager != nullptr)
        macroManager->setMacroState(patch.getChildWithName(PatchIds::macro_data));
    // Makes the patch current and sends patchChanged; what the listeners change then belongs to the load.
    EditHistory::performInStep(undoManager,
                               std::make_unique<LoadStep>(*this, LoadStep::end, patch.createCopy(),
                                                          path != nullptr ? *path : currentPatchPath));
    if (!loadingSelection)
        markCurrentPatchInLibrary();
}

void TKJuce_UniversalPatchManager::markCurrentPatchInLibrary()
{
    // A patch that came from no selection (a new instance's, a restored project's) is the one the library
    // shows selected, as the browser marks it when it opens; nothing is loaded again.
    libraryDatabase.selectPatch(getCurrentPatchName(), false);
}

void TKJuce_UniversalPatchManager::applyParameterData(juce::ValueTree parameterData)
{
    if (undoManager != nullptr && undoManager->isPerformingUndoRedo())
        return;

    for (const auto& child : parameterData)
    {
        auto* parameter = valueTreeState.getParameter(child[PatchIds::id].toString());
        if (parameter == nullptr)
            continue;

        if (float normalised = 0.0f; readNormalisedValue(child, normalised))
            setValueNotifying(*parameter, normalised);
    }
}

bool TKJuce_UniversalPatchManager::readNormalisedValue(const juce::ValueTree& child, float& normalised)
{
    // Patch files are anybody's to edit: a value that is not a number in range must not reach the DSP.
    const auto value = static_cast<double>(child[PatchIds::value]);
    if (!std::isfinite(value))
        return false;
    normalised = juce::jlimit(0.0f, 1.0f, static_cast<float>(value));
    return true;
}

void TKJuce_UniversalPatchManager::setValueNotifying(juce::RangedAudioParameter& parameter, float normalised)
{
    // A value that stays as it is is not sent again: a patch or a project sets all of a thousand parameters,
    // and each one sent reaches the engine's queues, the host and an open editor.
    if (parameter.getValue() == normalised)
        return;
    parameter.setValue(normalised);
    parameter.sendValueChangedMessageToListeners(normalised);
}

void TKJuce_UniversalPatchManager::loadPatchFile(juce::String path)
{
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return;

    const auto xml = PatchFileIO::readXmlFile(juce::File(path));
    if (xml == nullptr || xml->getTagName() != PatchIds::patch.toString())
        return;

    auto patch = juce::ValueTree::fromXml(*xml);
    if (!patch.isValid())
        return;

    applyPatchFrom(patch, &path);
    currentPatchPath = path;
}

void TKJuce_UniversalPatchManager::setCurrentPatch(juce::ValueTree patch)
{
    if (!isMessageThread())
    {
        {
            const juce::ScopedLock sl(pendingLock);
            pendingLoad = {patch.createCopy(), false};
        }
        triggerAsyncUpdate();
        return;
    }

    {
        const juce::ScopedLock sl(pendingLock);
        pendingLoad = {};
    }
    makeCurrent(patch);
    handleAsyncUpdate();
}

void TKJuce_UniversalPatchManager::handleAsyncUpdate()
{
    // Cancelled before the hand-over is taken, so a load handed over meanwhile keeps its own update.
    cancelPendingUpdate();

    // The load stays pending until the message thread has made it whole: a host saving its project in the
    // meantime is answered from it, not from macros and metadata halfway between two patches.
    PendingLoad load;
    {
        const juce::ScopedLock sl(pendingLock);
        load = pendingLoad;
    }

    // A load handed over from another thread (a host restoring its project) is no step of the user's, and
    // its values were set where the history could not record them: the history ends with it.
    std::optional<EditHistory::Refresh> notAStep;
    if (load.patch.isValid())
    {
        notAStep.emplace(undoManager, EditHistory::Ending::always);
        if (load.applyMacros)
        {
            resetMacros();
            if (macroManager != nullptr)
                macroManager->setMacroState(load.patch.getChildWithName(PatchIds::macro_data));
        }
        makeCurrent(load.patch);
        {
            // A load handed over while this one was taken stays pending, with its own update on the way.
            const juce::ScopedLock sl(pendingLock);
            if (pendingLoad.patch == load.patch)
                pendingLoad = {};
        }
        markCurrentPatchInLibrary();
    }

    listeners.call([this](Listener& l) { l.patchChanged(*this); });
}

void TKJuce_UniversalPatchManager::restoreCurrent(const juce::ValueTree& patch, const juce::String& path)
{
    {
        const juce::ScopedLock sl(pendingLock);
        pendingLoad = {};
    }

    if (patch.isValid())
    {
        makeCurrent(patch);
    }
    else
    {
        currentPatch = {};
        currentMetadata = {};
        const juce::ScopedLock sl(pendingLock);
        publishedMetadata = {};
    }
    currentPatchPath = path;
    handleAsyncUpdate();
}

void TKJuce_UniversalPatchManager::makeCurrent(const juce::ValueTree& patch)
{
    if (!currentPatch.isValid())
        currentPatch = createEmptyPatchTree();

    // The same tree object stays current, so listeners attached to it stay attached.
    if (patch != currentPatch)
        currentPatch.copyPropertiesAndChildrenFrom(patch, nullptr);
    currentMetadata = currentPatch.getChildWithName(PatchIds::metadata);

    const auto published = currentMetadata.createCopy();
    const juce::ScopedLock sl(pendingLock);
    publishedMetadata = published;
}

void TKJuce_UniversalPatchManager::resetMacros()
{
    if (macroManager != nullptr)
        macroManager->clearAllMappings();
}

juce::String TKJuce_UniversalPatchManager::getCurrentPatchName() const
{
    return currentMetadata[PatchIds::name].toString();
}

juce::ValueTree TKJuce_UniversalPatchManager::getCurrentMetadataCopy() const
{
    const juce::ScopedLock sl(pendingLock);
    if (pendingLoad.patch.isValid())
        return pendingLoad.patch.getChildWithName(PatchIds::metadata).createCopy();
    return publishedMetadata.createCopy();
}

juce::ValueTree TKJuce_UniversalPatchManager::getMacroStateCopy() const
{
    bool pending = false;
    juce::ValueTree pendingMacros;
    {
        const juce::ScopedLock sl(pendingLock);
        if (pendingLoad.patch.isValid() && pendingLoad.applyMacros)
        {
            pending = true;
            pendingMacros = pendingLoad.patch.getChildWithName(PatchIds::macro_data).createCopy();
        }
    }

    if (macroManager == nullptr)
        return pendingMacros;
    if (!pending)
        return macroManager->getMacroState();

    // What the macros will hold once the message thread has applied the pending load: the patch's macro
    // where it has one, otherwise the cleared macro.
    juce::ValueTree expected{PatchIds::macro_data};
    for (int i = 0; i < MacroManager::numMacros; ++i)
    {
        auto* macro = macroManager->getMacro(i);
        if (macro == nullptr)
            continue;

        const juce::Identifier macroID{macro->getParameterID()};
        if (const auto fromPatch = pendingMacros.getChildWithName(macroID); fromPatch.isValid())
        {
            expected.appendChild(fromPatch.createCopy(), nullptr);
            continue;
        }

        juce::ValueTree cleared{macroID};
        cleared.setProperty(PatchIds::name, macro->getName(10), nullptr);
        expected.appendChild(cleared, nullptr);
    }
    return expected;
}

juce::StringArray TKJuce_UniversalPatchManager::getProtectedCollectionNames()
{
    return {PatchIds::Init.toString()};
}

void TKJuce_UniversalPatchManager::importLegacyPatches(PatchLibraryTask*, juce::String,
                                                       const LegacyImportJob&)
{
}

void TKJuce_UniversalPatchManager::rescanLibrary(PatchLibraryTask* task)
{
    if (isMessageThread())
    {
        libraryDatabase.rebuildLibrary(task, libraryDirectories, libraryFiles, &legacyFilter);
        return;
    }

    // A browser task's thread builds the new library privately and writes the cache from it; selections
    // and program changes go on reading the database on the message thread, which takes the result over
    // in one step, so the database's listeners only ever run there.
    auto folders = libraryDirectories;
    auto filter = legacyFilter;
    juce::Array<juce::File> found;
    auto result =
        TKJuce_UPB_MDL_Manager::scanLibrary(task, folders, found, &filter, libraryDatabase.scanLimits);
    // A scan stopped half way (the editor closed) has seen only part of the folders: it must replace
    // neither the library nor its cache, or the unseen patches would be missing until the next scan.
    if (task != nullptr && task->stopRequested())
        return;
    TKJuce_UPB_MDL_Manager::writeCache(result, libraryDatabase.cacheFile);

    messageThreadWork->post(
        [this, folders, filter, found, result]() mutable
        {
            libraryFiles = found;
            libraryDatabase.setLibraryFolders(folders, filter);
            libraryDatabase.applyScanResult(std::move(result));
        });
}

void TKJuce_UniversalPatchManager::selectedPatchChanged(juce::ValueTree& entry)
{
    // Undoing or redoing a selection gives back the patch its step holds, not what its file holds now.
    if (undoManager != nullptr && undoManager->isPerformingUndoRedo())
        return;

    const juce::ScopedValueSetter<bool> selection(loadingSelection, true);
    loadPatchFile(entry[PatchIds::path].toString());
}

void TKJuce_UniversalPatchManager::selectFromProgramChange(const juce::String& name)
{
    if (name.isEmpty() || name == getCurrentPatchName())
        return;

    // A name the library does not hold would only clear the selection without loading anything.
    const juce::ValueTree probe{PatchIds::Patch, {{PatchIds::name, name}}};
    if (!libraryDatabase.containsPatchNamed(probe))
        return;

    libraryDatabase.selectPatch(name, true);
}

void TKJuce_UniversalPatchManager::processAuditionKeyboard(juce::MidiBuffer& midi, int numSamples)
{
    auditionKeyboardState.processNextMidiBuffer(midi, 0, numSamples, true);
}

void TKJuce_UniversalPatchManager::handleProgramChanges(juce::MidiBuffer& midi)
{
    progChangeReceiver.handleProgramChanges(midi);
}

juce::ValueTree TKJuce_UniversalPatchManager::createDefaultMetadata()
{
    return PatchTrees::createDefaultMetadata();
}

juce::ValueTree TKJuce_UniversalPatchManager::createEmptyPatchTree()
{
    return PatchTrees::createEmptyPatchTree();
}

juce::ValueTree TKJuce_UniversalPatchManager::getParameterData()
{
    return PatchTrees::getParameterData(valueTreeState);
}

void TKJuce_UniversalPatchManager::parseUserInputtedMetadata(juce::ValueTree& patch,
                                                             juce::ValueTree userMetadata)
{
    PatchTrees::parseUserInputtedMetadata(patch, std::move(userMetadata));
}

void TKJuce_UniversalPatchManager::renameLiveMacros(const juce::String& patchPath,
                                                    const juce::ValueTree& written)
{
    // The live macros belong to the current patch: renaming them after another patch's names would label
    // the sound that is playing wrongly. The check and the renaming run on the message thread, where the
    // current patch and the macros' trees change.
    onMessageThread(
        [this, patchPath, patch = written.createCopy()]
        {
            if (!samePath(currentPatchPath, patchPath))
                return;
            // New names for the macros of the patch that plays are no step of the user's: the patch's file
            // holds them already, and no Undo could give back the file as it was.
            const EditHistory::Refresh rewritten(undoManager, EditHistory::Ending::ifChanged);
            if (macroManager != nullptr)
                macroManager->updateMacroProperties(patch.getChildWithName(PatchIds::macro_data));
            followRewrittenFile(patch);
        });
}

void TKJuce_UniversalPatchManager::takeEditedMacroNames(const juce::ValueTree& written,
                                                        const juce::String& writtenFrom,
                                                        const juce::String& nowIn)
{
    onMessageThread(
        [this, writtenFrom, nowIn, patch = written.createCopy()]
        {
            // A patch renamed in its file ends the history, as a save does: an earlier step could give back
            // neither the file it removed nor the macros' names without the file's.
            const EditHistory::Refresh renamed(undoManager, EditHistory::Ending::always);
            if (macroManager != nullptr)
                macroManager->updateMacroProperties(patch.getChildWithName(PatchIds::macro_data));
            if (nowIn.isEmpty() || !samePath(currentPatchPath, writtenFrom))
                return;
            currentPatchPath = nowIn;
            followRewrittenFile(patch);
        });
}

void TKJuce_UniversalPatchManager::followRewrittenFile(const juce::ValueTree& written)
{
    // The current patch's file now holds this metadata (a new collection, a new name): the current patch
    // says so too, so that a quick save finds its own patch there. Its sound and macros stay as they are.
    if (!currentPatch.isValid())
        return;
    auto metadata = currentPatch.getChildWithName(PatchIds::metadata);
    if (!metadata.isValid())
        return;
    metadata.copyPropertiesFrom(written.getChildWithName(PatchIds::metadata), nullptr);
    currentMetadata = metadata;
    const auto published = currentMetadata.createCopy();
    const juce::ScopedLock sl(pendingLock);
    publishedMetadata = published;
}

void TKJuce_UniversalPatchManager::onMessageThread(std::function<void()> work)
{
    if (isMessageThread())
        work();
    else
        messageThreadWork->post(std::move(work));
}
