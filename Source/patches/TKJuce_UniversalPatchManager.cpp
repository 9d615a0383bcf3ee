#include "patches/TKJuce_UniversalPatchManager.h"

#include "parameters/EditHistory.h"
#include "parameters/MacroManager.h"
#include "parameters/ParameterIndex.h"
#include "parameters/StateTransactions.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "patches/AtomicFileWriter.h"
#include "patches/CompressedTreeFile.h"
#include "patches/LibraryPaths.h"
#include "patches/LibrarySettingsIds.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentity.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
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
             juce::String pathAtThisEnd, bool soundReadThereAtThisEnd)
        : manager(owner)
        , side(sideOfLoad)
        , patch(std::move(patchAtThisEnd))
        , path(std::move(pathAtThisEnd))
        , soundReadThere(soundReadThereAtThisEnd)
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
            manager.restoreCurrent(patch, path, soundReadThere);
        else
            manager.listeners.call([this](Listener& l) { l.patchLoadStarting(manager); });
        return true;
    }

    TKJuce_UniversalPatchManager& manager;
    const Side side;
    const juce::ValueTree patch;
    const juce::String path;
    const bool soundReadThere;
};

bool TKJuce_UniversalPatchManager::isMessageThread()
{
    // Without a message manager (a command-line tool) there is no other thread to hand work to.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}

void TKJuce_UniversalPatchManager::removeAbandonedWrites(const juce::File& libraryCacheFile) const
{
    // Once per folder and process: the instances after the first start while the first may be writing, and
    // a folder's listing costs. Folders below the library folders are cleaned by the scans that walk them.
    static std::mutex lock;
    static std::set<juce::String> cleaned;
    auto folders = libraryDirectories;
    folders.add(libraryCacheFile.getParentDirectory(), propsFile.getParentDirectory());
    const std::lock_guard<std::mutex> guard(lock);
    for (const auto& folder : folders)
        if (folder != juce::File() && cleaned.insert(folder.getFullPathName()).second)
            AtomicFileWriter::removeAbandonedTemporaries(folder);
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
    // Every instance of the process on the same folders and cache shows one library.
    , libraryDatabase(TKJuce_UPB_MDL_Manager::OntoShared{},
                      SharedLibrary::of(libraryCacheFile, usableFolders(directories)), undoManager)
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

    // The selection a program change makes is a whole-state change in its turn: the current patch it is
    // compared with is the one the changes before it left.
    progChangeReceiver.onProgramChange = [this](juce::String name)
    { transactions->make(programChange([this, name] { selectFromProgramChange(name); })); };

    removeAbandonedWrites(libraryCacheFile);

    libraryDatabase.setLibraryFolders(libraryDirectories, legacyFilter);
    libraryDatabase.addListener(this);
    // A patch chosen in the library is a whole-state change of its own, in its turn, mark and load.
    libraryDatabase.makeSelection = [this](std::function<void()> selection)
    {
        StateTransactions::Change change;
        change.messageThreadPart = [selection = std::move(selection)](bool) { selection(); };
        transactions->make(std::move(change));
    };
    libraryDatabase.onLibraryBecameWhole = [this] { libraryBecameWhole(); };

    stateTreeWatcher = std::make_unique<StateTreeWatcher>(*this);
    messageThreadWork = std::make_unique<DeferredCall>();
    publishPropsSnapshot();

    deliveredValues = std::make_unique<DeliveredValues>(valueTreeState.processor);
    ownTransactions = std::make_unique<StateTransactions>();
    setStateTransactions(ownTransactions.get());

    // The first instance on a library reads it (on a thread of its own, or now); an instance that finds it
    // read already shows it at once and has it checked against the files, which other processes may have
    // changed since.
    auto& library = libraryDatabase.sharedLibrary();
    libraryArrived = false;
    if (!library.startFirstRead(libraryDirectories, libraryDatabase.scanLimits,
                                readLibraryInBackground.load()) &&
        libraryDatabase.holdsWholeLibrary())
    {
        libraryArrived = true;
        library.checkAgainstFiles();
    }
}

std::atomic<bool> TKJuce_UniversalPatchManager::readLibraryInBackground{true};

void TKJuce_UniversalPatchManager::libraryBecameWhole()
{
    if (libraryArrived)
        return;
    // A project restored before the library arrived found no file holding its patch: its quick save writes
    // the one that does, as it would had the library been read first.
    if (currentPatchPath.isEmpty() && currentPatch.isValid())
        if (const auto path = libraryFileHolding(currentPatch); path.isNotEmpty())
        {
            currentPatchPath = path;
            if (const auto records = libraryDatabase.recordedEntriesFor(juce::File(path));
                records.size() == 1)
            {
                restoredFilePath = path;
                restoredFileStamp = PatchFileStamp::of(records.getFirst());
            }
        }
    markCurrentPatchInLibrary();
    // The first read ran without the legacy test, which a subclass sets after this class is built: the banks
    // and presets it skipped are sorted out now.
    if (legacyFilter != nullptr)
    {
        auto& skipped = libraryDatabase.skippedFiles;
        const auto firstLegacy = std::stable_partition(
            skipped.begin(), skipped.end(), [this](const juce::File& file) { return !legacyFilter(file); });
        libraryDatabase.legacyFiles.insert(libraryDatabase.legacyFiles.end(), firstLegacy, skipped.end());
        skipped.erase(firstLegacy, skipped.end());
    }
    libraryDatabase.listeners.call([](TKJuce_UPB_MDL_Manager::Listener& l) { l.libraryRead(); });
    // The program changes that came during the read select from it now, in their turn.
    libraryArrived = true;
    transactions->applyWaiting();
}

bool TKJuce_UniversalPatchManager::isReadingLibrary() const
{
    return !libraryDatabase.holdsWholeLibrary();
}

double TKJuce_UniversalPatchManager::libraryReadProgress() const
{
    return isReadingLibrary() ? libraryDatabase.sharedLibrary().firstReadProgress() : 1.0;
}

void TKJuce_UniversalPatchManager::setStateTransactions(StateTransactions* owner)
{
    transactions = owner != nullptr ? owner : ownTransactions.get();
    // A program change the audio thread saw comes before any change made after it.
    transactions->setPendingChangeCollector(
        [this]
        {
            const int program = progChangeReceiver.takePendingProgram();
            if (program < 0)
                return;
            transactions->make(
                programChange([this, program] { progChangeReceiver.deliverProgram(program); }));
        });
}

StateTransactions::Change TKJuce_UniversalPatchManager::programChange(std::function<void()> select)
{
    StateTransactions::Change change;
    change.messageThreadPart = [select = std::move(select)](bool) { select(); };
    change.ready = [this] { return libraryArrived; };
    return change;
}

TKJuce_UniversalPatchManager::~TKJuce_UniversalPatchManager()
{
    // The owner of another may outlive this manager.
    transactions->setPendingChangeCollector({});
    libraryDatabase.makeSelection = nullptr;
    libraryDatabase.onLibraryBecameWhole = nullptr;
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
    // A whole-state change: it waits for those made before it and none runs inside it. Applied later, it
    // applies the patch as it is now and makes current the file given now.
    auto tree = patch.createCopy();
    const bool hasPath = path != nullptr;
    const auto file = hasPath ? *path : juce::String();
    StateTransactions::Change change;
    if (isMessageThread())
    {
        const bool selection = loadingSelection;
        change.messageThreadPart = [this, tree, hasPath, file, selection](bool) mutable
        { loadOnMessageThread(tree, hasPath ? &file : nullptr, selection); };
    }
    else
    {
        // A host's thread sets the values there (the host finds them set when its call returns); the editor's
        // trees and the current patch follow on the message thread.
        change.anyThreadPart = [this, tree] { startPatchLoad(tree); };
        change.result = [this, tree](const juce::ValueTree& before, bool valuesSet)
        { return stateWithPatch(before, tree, valuesSet, false); };
        change.messageThreadPart = [this, tree, hasPath, file](bool started)
        {
            // A load made on another thread is no step of the user's, and its values were set where the
            // history could not record them: the history ends with it.
            const EditHistory::Refresh notAStep(undoManager, EditHistory::Ending::always);
            if (!started)
                startPatchLoad(tree);
            completePatchLoad(tree, hasPath ? &file : nullptr, false);
        };
    }
    transactions->make(std::move(change));
}

void TKJuce_UniversalPatchManager::loadOnMessageThread(const juce::ValueTree& patch, const juce::String* path,
                                                       bool selection)
{
    cancelPendingUpdate();
    changedOnAnotherThread = false;

    // Everything the load changes is recorded as it changes, into the selection's step; a load that is no
    // step of the user's ends the history instead of joining the step before it.
    std::optional<EditHistory::Refresh> notAStep;
    if (!selection)
        notAStep.emplace(undoManager, EditHistory::Ending::always);

    EditHistory::performInStep(
        undoManager,
        std::make_unique<LoadStep>(*this, LoadStep::start,
                                   currentPatch.isValid() ? currentPatch.createCopy() : juce::ValueTree(),
                                   currentPatchPath, currentSoundReadThere));
    applyParameterData(patch.getChildWithName(PatchIds::parameter_data));
    if (macroManager != nullptr)
        macroManager->replaceMacroState(patch.getChildWithName(PatchIds::macro_data));
    // Makes the patch current and sends patchChanged; what the listeners change then belongs to the load.
    EditHistory::performInStep(
        undoManager, std::make_unique<LoadStep>(*this, LoadStep::end, patch.createCopy(),
                                                path != nullptr ? *path : currentPatchPath, path != nullptr));
    if (!selection)
        markCurrentPatchInLibrary();
}

void TKJuce_UniversalPatchManager::startPatchLoad(const juce::ValueTree& patch)
{
    // A patchChanged still queued from an earlier load is dropped: this load ends in its own.
    cancelPendingUpdate();
    listeners.call([this](Listener& l) { l.patchLoadStarting(*this); });
    applyParameterData(patch.getChildWithName(PatchIds::parameter_data));
    // The engine plays the patch's macros with its values, and a host that asks names it, on the thread that
    // set them; the message thread replaces the trees later without changing what plays.
    if (macroManager != nullptr)
        macroManager->loadEngineMappings(patch.getChildWithName(PatchIds::macro_data));
    publishMetadataOf(patch);
}

void TKJuce_UniversalPatchManager::completePatchLoad(const juce::ValueTree& patch, const juce::String* path,
                                                     bool notifyNow, bool soundReadThere)
{
    jassert(isMessageThread());
    if (macroManager != nullptr)
        macroManager->replaceMacroState(patch.getChildWithName(PatchIds::macro_data));
    makeCurrent(patch);
    if (path != nullptr)
    {
        currentPatchPath = *path;
        // A project's patch is the sound it saved: what this instance knows of the file is the library's
        // read of it, as it stands now.
        restoredFilePath = {};
        restoredFileStamp = {};
        if (const auto records = libraryDatabase.recordedEntriesFor(juce::File(*path));
            !soundReadThere && juce::File::isAbsolutePath(*path) && records.size() == 1)
        {
            restoredFilePath = *path;
            restoredFileStamp = PatchFileStamp::of(records.getFirst());
        }
    }
    currentSoundReadThere = path != nullptr && soundReadThere;
    markCurrentPatchInLibrary();

    if (notifyNow)
    {
        handleAsyncUpdate();
        return;
    }
    // A load made on another thread: one patchChanged for a burst of them, after the last.
    changedOnAnotherThread = true;
    triggerAsyncUpdate();
}

void TKJuce_UniversalPatchManager::markCurrentPatchInLibrary()
{
    // A patch that came from no selection (a new instance's, a restored project's) is the one the library
    // shows selected, as the browser marks it when it opens; nothing is loaded again.
    libraryDatabase.selectPatch(getCurrentPatchName(), false);
}

bool TKJuce_UniversalPatchManager::undoOrRedoUnderWay() const
{
    // Only the message thread moves the history, and no change runs while it does.
    return isMessageThread() && undoManager != nullptr && undoManager->isPerformingUndoRedo();
}

void TKJuce_UniversalPatchManager::applyParameterData(juce::ValueTree parameterData)
{
    if (undoOrRedoUnderWay())
        return;

    for (const auto& child : parameterData)
    {
        auto* parameter = findParameter(child[PatchIds::id].toString());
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
    // and each one sent reaches the engine's queues, the host and an open editor. What stays is judged on
    // the value the engine was handed too: a switch or a whole number set between its steps reads back the
    // step while the engine plays the value as it was set.
    if (deliveredValues != nullptr && deliveredValues->holds(parameter, normalised))
        return;
    parameter.setValue(normalised);
    // The host hears of a patch or a project once it is complete, not as edits (see HostValueNotices).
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

    // The load makes the path current with the patch, in its turn.
    applyPatchFrom(patch, &path);
}

void TKJuce_UniversalPatchManager::loadPatchRead(juce::ValueTree patch, const juce::String& path)
{
    if (!patch.hasType(PatchIds::patch) || path.isEmpty() || !juce::File::isAbsolutePath(path))
        return;
    applyPatchFrom(patch, &path);
}

void TKJuce_UniversalPatchManager::setCurrentPatch(juce::ValueTree patch)
{
    if (isMessageThread())
    {
        makeCurrent(patch);
        handleAsyncUpdate();
        return;
    }

    // The current patch is the message thread's: the change is made there, in its turn.
    StateTransactions::Change change;
    change.messageThreadPart = [this, tree = patch.createCopy()](bool)
    {
        makeCurrent(tree);
        changedOnAnotherThread = true;
        triggerAsyncUpdate();
    };
    transactions->make(std::move(change));
}

void TKJuce_UniversalPatchManager::handleAsyncUpdate()
{
    cancelPendingUpdate();
    // After a load made on another thread the listeners hear of it here, outside its change: what they
    // change then is no step of the user's either.
    std::optional<EditHistory::Refresh> notAStep;
    if (std::exchange(changedOnAnotherThread, false))
        notAStep.emplace(undoManager, EditHistory::Ending::ifChanged);
    listeners.call([this](Listener& l) { l.patchChanged(*this); });
}

void TKJuce_UniversalPatchManager::restoreCurrent(const juce::ValueTree& patch, const juce::String& path,
                                                  bool soundReadThere)
{
    currentSoundReadThere = soundReadThere;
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
    // Delivered now, within the load or the Undo that brings the patch back.
    changedOnAnotherThread = false;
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

void TKJuce_UniversalPatchManager::publishMetadataOf(const juce::ValueTree& patch)
{
    const auto published = patch.getChildWithName(PatchIds::metadata).createCopy();
    const juce::ScopedLock sl(pendingLock);
    publishedMetadata = published;
}

juce::String TKJuce_UniversalPatchManager::getCurrentPatchName() const
{
    return currentMetadata[PatchIds::name].toString();
}

juce::ValueTree TKJuce_UniversalPatchManager::getCurrentMetadataCopy() const
{
    const juce::ScopedLock sl(pendingLock);
    return publishedMetadata.createCopy();
}

juce::RangedAudioParameter* TKJuce_UniversalPatchManager::findParameter(const juce::String& parameterID) const
{
    return macroManager != nullptr ? macroManager->getParameterIndex().find(parameterID)
                                   : valueTreeState.getParameter(parameterID);
}

bool TKJuce_UniversalPatchManager::takesPatchValue(juce::RangedAudioParameter&) const
{
    return true;
}

juce::ValueTree TKJuce_UniversalPatchManager::stateWithPatch(const juce::ValueTree& before,
                                                             const juce::ValueTree& patch, bool valuesSet,
                                                             bool everyValue)
{
    juce::ValueTree state(before.isValid() ? before.getType() : juce::Identifier("STATE"));
    state.copyPropertiesFrom(before, nullptr);
    if (const auto metadata = patch.getChildWithName(PatchIds::metadata); metadata.isValid())
        state.appendChild(metadata.createCopy(), nullptr);

    juce::ValueTree values;
    if (valuesSet)
    {
        values = getParameterData();
    }
    else
    {
        // The values the load will set, over those it leaves.
        values = before.getChildWithName(PatchIds::parameter_data).createCopy();
        if (!values.isValid())
            values = getParameterData();
        std::map<juce::String, juce::ValueTree> byId;
        for (auto child : values)
            byId.emplace(child[PatchIds::id].toString(), child);
        for (const auto& child : patch.getChildWithName(PatchIds::parameter_data))
        {
            const auto id = child[PatchIds::id].toString();
            auto* parameter = findParameter(id);
            const auto target = byId.find(id);
            float normalised = 0.0f;
            if (parameter == nullptr || target == byId.end() || !readNormalisedValue(child, normalised) ||
                (!everyValue && !takesPatchValue(*parameter)))
                continue;
            // A switch or a whole number reads back its nearest step.
            if (parameter->isDiscrete())
            {
                const auto& range = parameter->getNormalisableRange();
                normalised = range.convertTo0to1(range.snapToLegalValue(range.convertFrom0to1(normalised)));
            }
            target->second.setProperty(PatchIds::value, static_cast<double>(normalised), nullptr);
        }
    }
    state.appendChild(values, nullptr);
    state.appendChild(expectedMacroState(patch.getChildWithName(PatchIds::macro_data)), nullptr);

    for (const auto& child : before)
        if (!child.hasType(PatchIds::metadata) && !child.hasType(PatchIds::parameter_data) &&
            !child.hasType(PatchIds::macro_data))
            state.appendChild(child.createCopy(), nullptr);
    return state;
}

juce::ValueTree TKJuce_UniversalPatchManager::expectedMacroState(const juce::ValueTree& macroData) const
{
    // Each macro as a load leaves it: the patch's where it has one, otherwise cleared, with its name.
    juce::ValueTree expected{PatchIds::macro_data};
    if (macroManager == nullptr)
        return expected;
    for (int i = 0; i < MacroManager::numMacros; ++i)
    {
        auto* macro = macroManager->getMacro(i);
        if (macro == nullptr)
            continue;

        const juce::Identifier macroID{macro->getParameterID()};
        if (const auto fromPatch = macroData.getChildWithName(macroID); fromPatch.isValid())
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

juce::String TKJuce_UniversalPatchManager::libraryFileHolding(const juce::ValueTree& patch) const
{
    // The library holds one entry per name; its file holds this patch when the entry agrees with the patch's
    // metadata on everything that tells one patch from another.
    const auto name = patch.getChildWithName(PatchIds::metadata)[PatchIds::name].toString();
    if (name.isEmpty())
        return {};
    const auto entry = libraryDatabase.libraryTree.getChildWithProperty(PatchIds::name, name);
    const auto path = entry[PatchIds::path].toString();
    if (!entry.isValid() || path.isEmpty() || !juce::File::isAbsolutePath(path))
        return {};
    const juce::File file{path};
    if (!PatchIdentity::sameRecordedPatch(TKJuce_UPB_MDL_Manager::createLibraryEntry(patch, file), entry))
        return {};
    return path;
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
    // in one step, so the database's listeners only ever run there. What is saved meanwhile stays.
    const auto fullRead = libraryDatabase.beginFullRead();
    auto folders = libraryDirectories;
    auto filter = legacyFilter;
    juce::Array<juce::File> found;
    auto result =
        TKJuce_UPB_MDL_Manager::scanLibrary(task, folders, found, &filter, libraryDatabase.scanLimits);
    // A scan stopped half way (the editor closed) has seen only part of the folders: it must replace
    // neither the library nor its cache, or the unseen patches would be missing until the next scan.
    if (task != nullptr && task->stopRequested())
    {
        libraryDatabase.abandonFullRead(fullRead);
        return;
    }
    if (const auto written = LibraryCache::write(result, libraryDatabase.cacheFile); written.failed())
        libraryDatabase.sharedLibrary().cacheNotWritten(written.getErrorMessage());
    TKJuce_UPB_MDL_Manager::prepareLookups(result);

    messageThreadWork->post(
        [this, fullRead, folders, filter, found, result = std::move(result)]() mutable
        {
            if (libraryDatabase.takeFullRead(fullRead, std::move(result), false))
            {
                libraryFiles = found;
                libraryDatabase.setLibraryFolders(folders, filter);
            }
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
                                                        const juce::String& nowIn,
                                                        const juce::ValueTree& entry, bool oldFileRemoved)
{
    onMessageThread(
        [this, writtenFrom, nowIn, patch = written.createCopy(), entry = entry.createCopy(), oldFileRemoved]
        {
            // The library takes the rewritten file, and lets go of the one the patch moved from.
            if (oldFileRemoved)
                libraryDatabase.takeOwnFile(writtenFrom, {});
            libraryDatabase.takeOwnFile(entry[PatchIds::path].toString(), entry);
            // A patch renamed in its file ends the history, as a save does: an earlier step could give back
            // neither the file it removed nor the macros' names without the file's.
            const EditHistory::Refresh renamed(undoManager, EditHistory::Ending::always);
            if (macroManager != nullptr)
                macroManager->updateMacroProperties(patch.getChildWithName(PatchIds::macro_data));
            if (nowIn.isEmpty() || !samePath(currentPatchPath, writtenFrom))
                return;
            currentPatchPath = nowIn;
            followRewrittenFile(patch);
            // The library marks the patch playing under its new name.
            markCurrentPatchInLibrary();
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
