#pragma once

#include "parameters/DeliveredValues.h"
#include "parameters/StateTransactions.h"
#include "patches/ConcurrentListenerList.h"
#include "patches/InstanceWrites.h"
#include "patches/LegacyImportJob.h"
#include "patches/LibraryReader.h"
#include "patches/PatchFileStamp.h"
#include "patches/PatchLibraryTask.h"
#include "patches/PatchSaveResult.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"
#include "patches/TKJuce_UPB_ProgChangeReciever.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class MacroManager;

/**
    Turns patches into the instrument's state: loads a patch file or a patch tree into the host parameters and
    the macros, keeps the current patch, and tells its listeners when a load starts and when a new patch has
    become current. It owns the patch library database (and is its first listener, so selecting an entry
    loads that entry's file), the program-change receiver, the library's stored view states and folder list,
    and the keyboard state through which the browser auditions patches.

    Threads: every load is a whole-state change of the instance's owner of them (StateTransactions), made
    in order with restores, program changes and Undo. A load made on another thread sets its values there
    when nothing is ahead of it (listeners hear patchLoadStarting there first), so a host restoring a project
    finds them set when applyPatch returns; everything the editor observes, the current patch, its file, its
    metadata and the macros' mapping trees, is changed on the message thread only, which completes the load
    in its turn and sends one patchChanged after a burst of such loads. A load made on the message thread
    runs there whole, at once unless changes made before it are still to be completed (then after them).
    patchChanged and currentPatchOverwritten always arrive on the message thread.
*/
class TKJuce_UniversalPatchManager : public juce::AsyncUpdater, public TKJuce_UPB_MDL_Manager::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // A load begins; called on the loading thread before any parameter is set.
        virtual void patchLoadStarting(TKJuce_UniversalPatchManager&) {}
        // A new patch has become current. Message thread.
        virtual void patchChanged(TKJuce_UniversalPatchManager&) {}
        // The file of the current patch was written again. Message thread.
        virtual void currentPatchOverwritten(TKJuce_UniversalPatchManager&) {}
    };

    // The library's states come from storedSettings, the settings file's "props" tree when the owner has
    // read it already; when that is invalid, propsFile is read, once.
    TKJuce_UniversalPatchManager(juce::AudioProcessorValueTreeState& valueTreeState,
                                 juce::Array<juce::File> libraryDirectories,
                                 juce::Array<juce::File> defaultDirectories, juce::File propsFile,
                                 juce::File libraryCacheFile, juce::ValueTree storedSettings = {});
    ~TKJuce_UniversalPatchManager() override;

    // Adds the listener unless it is null or already present; any thread.
    void addListener(Listener* listener);
    // Any thread; returns once no other thread is still calling the listener.
    void removeListener(Listener* listener);

    // Delivers patchChanged, after making current a patch that a load on another thread handed over.
    void handleAsyncUpdate() override;

    // Makes a patch tree the instrument's state: patchLoadStarting, the macros' mappings cleared, the
    // "parameter_data" values set, the "macro_data" restored, the patch made current, patchChanged. Reads
    // only the "parameter_data" and "macro_data" children and copies the whole tree into currentPatch; the
    // tree itself is not modified. A load that is no library selection (a new instance's patch, a restored
    // project) is no step of the user's: it ends the undo history.
    virtual void applyPatch(juce::ValueTree& patch);

    // Sets the parameters from a "parameter_data" tree: each child's "id" names the parameter, its "value"
    // the normalised value. Unknown IDs and values that are not finite numbers are skipped; values are
    // limited to 0..1. Nothing happens while the undo manager performs an undo or redo, which restores the
    // values itself.
    virtual void applyParameterData(juce::ValueTree parameterData);

    // Reads a patch file and applies it, then remembers the path. A file that is missing, unreadable, not
    // XML or whose root is not "patch" changes nothing at all.
    virtual void loadPatchFile(juce::String path);

    // Applies a patch read from the file at path already, then remembers the path (a reader that looked at
    // the file itself need not have it read twice).
    void loadPatchRead(juce::ValueTree patch, const juce::String& path);

    // Saves the instrument's present state as a new patch file named after userMetadata's "name" in the
    // folder, then makes it the current patch and selects it in the library (which loads it again). The
    // name is made into a legal file name inside the folder. An existing file is replaced only when it
    // holds a patch of exactly that name, and, when the library knows the file, still the patch it knows
    // there (see PatchIdentity; changedOnDisk otherwise), and, unless replaceSavedAgain (the user's word),
    // when it was not saved again since this instance read it (changedSinceRead otherwise). Otherwise (the
    // folder does not exist, the name leaves no usable file name, the file holds another patch or no patch,
    // the write fails) nothing is written, nothing changes, and the result says why. Message thread.
    virtual PatchSaveResult savePatch(juce::ValueTree userMetadata, juce::String directory,
                                      bool replaceSavedAgain = false);

    // Rewrites the patch of a library entry with the entry's edited metadata and macro names into the folder,
    // in the file named after the entry's "name"; the sound is untouched. A new name is a rename: once the
    // new file is written the old one ("path") goes. Under the same name in a file named otherwise, or in
    // another folder, the old file stays. The file may be the entry's own file (whatever path leads to it) or
    // a free name, never another patch's file, not even one holding a patch of the new name (fileTaken). The
    // live macros take the entry's macro names whether or not it is the current patch (on
    // the message thread); a renamed current patch is known by its new file and its new metadata. The
    // database is not changed. Fails when the entry's file cannot be read as a patch, when it no longer
    // holds the patch the library records for it (changedOnDisk: nothing is written or removed), or when the
    // new file cannot be written. Done, it ends the undo history (on the message thread). Message thread or a
    // browser task's thread.
    virtual PatchSaveResult updatePatchMetadata(juce::ValueTree entry, juce::String directory);

    // The collections the browser does not let the user rename or delete: "Init".
    virtual juce::StringArray getProtectedCollectionNames();

    // Converts the previous generation's files of the job into patches; nothing in this class.
    virtual void importLegacyPatches(PatchLibraryTask* task, juce::String targetDirectory,
                                     const LegacyImportJob& job);

    // Saves the instrument's present state with userMetadata into an existing patch file, whatever the
    // file's name: the quick save's overwrite of the file the current patch came from. Fails without
    // writing when the file no longer holds the current patch (or, for another file, the patch the library
    // knows there): changedOnDisk, also when it is gone; when it is not a readable patch (unreadablePatch);
    // when, unless replaceSavedAgain (the user's word), another sound was saved there since this instance
    // loaded or saved the file (changedSinceRead); or when it cannot be written. Then as savePatch. Message
    // thread.
    virtual PatchSaveResult overwritePatchFile(juce::ValueTree userMetadata, juce::File file,
                                               bool replaceSavedAgain = false);

    // After a quick save found the current patch's file holding another version of the patch (another
    // instance renamed its collection, say): when the file still holds a patch of the current patch's
    // name, the current patch takes its metadata, so that the next quick save finds its own patch there
    // (and asks before it replaces a sound saved there since). Answers the metadata the current patch had,
    // or an invalid tree when the file holds no patch of that name. Message thread.
    juce::ValueTree followCurrentPatchFile();

    // The browser's form of updatePatchMetadata: the entry's own file ("path", whatever its name) is
    // rewritten with the entry's edited metadata and macro names; the sound is untouched and no second file
    // appears. The live macros take the new names, and the current patch the new metadata, only when the
    // entry is the current patch. Fails when the entry's file no longer holds the patch the library records
    // for it (changedOnDisk), cannot be read as a patch or cannot be written. Message thread or a browser
    // task's thread.
    virtual PatchSaveResult rewritePatchMetadata(juce::ValueTree entry);

    // Makes a copy of the patch current (currentPatch stays the same tree object, typed "patch") and sends
    // patchChanged: at once on the message thread, otherwise through the asynchronous update.
    void setCurrentPatch(juce::ValueTree patch);

    // The owner of the instance's whole-state changes through which every load goes: the processor's, set
    // right after construction; the manager's own until then (null: its own again).
    void setStateTransactions(StateTransactions* owner);
    StateTransactions& getStateTransactions() noexcept { return *transactions; }

    // The two parts of a load, for an owner that makes a load part of a larger change (a restored project).
    // The start, on any thread: patchLoadStarting, then the "parameter_data" values, the engine's macro
    // mappings and the patch's name as a host reads it. The rest, on the message thread: the macros'
    // mapping trees replaced from "macro_data" (the engine plays them already), the patch made current
    // with its file (path; null keeps the present one), marked in the library, and patchChanged, at once
    // (notifyNow) or, for a load made on another thread, once after a burst of them. soundReadThere: the
    // patch's sound is what this instance read from that file (a project's patch is the sound it saved, which
    // the file need not hold).
    void startPatchLoad(const juce::ValueTree& patch);
    void completePatchLoad(const juce::ValueTree& patch, const juce::String* path, bool notifyNow,
                           bool soundReadThere = true);

    // The whole state (a "STATE" tree) that a load of the patch leaves when applied to before: the patch's
    // metadata, the values it sets over those of before (valuesSet: the values as they stand, the load's
    // being set already; everyValue: a project, which sets locked and global ones too), the macros as it
    // leaves them, and the rest of before. Any thread.
    juce::ValueTree stateWithPatch(const juce::ValueTree& before, const juce::ValueTree& patch,
                                   bool valuesSet, bool everyValue);

    // The library's file that holds the patch: its entry has the patch's name and agrees with its
    // metadata (see PatchIdentity). Empty when the library has no such file. Message thread.
    juce::String libraryFileHolding(const juce::ValueTree& patch) const;

    // Sets the parameter to a normalised value (limited to 0..1) and tells its listeners, without a gesture
    // (a VST2 host not at all: it reads the values again when the load is complete); nothing when the
    // parameter holds that value and last handed exactly it to the engine.
    void setValueNotifying(juce::RangedAudioParameter& parameter, float normalised);

    // The current patch's "name"; empty while no patch is current.
    juce::String getCurrentPatchName() const;

    // A copy of the current patch's metadata (invalid while none), as the message thread last made it;
    // any thread.
    juce::ValueTree getCurrentMetadataCopy() const;

    // Rebuilds the library from libraryDirectories with the legacy filter. On the message thread the
    // library is replaced at once; on a browser task's thread the scan and the cache are done there and
    // the new entries replace the library on the message thread, in one asynchronous step, so the
    // database is never changed off the message thread. A scan the task stopped changes nothing.
    void rescanLibrary(PatchLibraryTask* task);

    // Whether a new instance reads its library on a thread of its own (building an instance then never
    // waits for the library, however large) or before its constructor returns. A program change that
    // arrives before the read ends waits for it, in its turn among the whole-state changes. Read at
    // construction; one setting for the process.
    static std::atomic<bool> readLibraryInBackground;
    // The first read of the library is under way: the library is empty or partial until it ends. Its share
    // done, 0 to 1. Message thread.
    bool isReadingLibrary() const;
    double libraryReadProgress() const;

    // The database selected an entry: loads its file, also when it is already current. A selection is one
    // undo step (the database's transaction) holding everything the load changed: the values, the macros'
    // mappings and names, and the current patch with its file. So Undo gives back the previous patch as it
    // was, whatever happened to its file since, and Redo this one; during that undo or redo nothing is
    // loaded.
    void selectedPatchChanged(juce::ValueTree& entry) override;

    // The two audio-thread steps of every block: the audition notes are merged into the block's MIDI, then
    // program changes are picked up.
    void processAuditionKeyboard(juce::MidiBuffer& midi, int numSamples);
    void handleProgramChanges(juce::MidiBuffer& midi);

    // Patch trees (see PatchTrees).
    static juce::ValueTree createDefaultMetadata();
    static juce::ValueTree createEmptyPatchTree();
    // The normalised parameter state that patches and the host project store; any thread.
    juce::ValueTree getParameterData();

    // The library part of the settings file: "GlobalDirectoryList" ("Dir0", "Dir1", ... in list order) and
    // copies of the five state trees. On another thread than the message thread it answers the copy made
    // on the message thread after the latest change of a state tree (or the latest call there), so it never
    // reads trees the browser is editing.
    juce::ValueTree createPropsTree();
    juce::ValueTree createGlobalDirectoryListTree() const;

    // Each fills its tree from the settings file's "UPB_Props", or with the defaults.
    void initialiseAndOrStates();
    void initialiseQsConfimationState();
    void initialiseProgChangeOverwriteState();
    void initialisePatchSortState();
    void initialiseProgChangeSlots();

    // The processor sets the macro manager once, right after constructing both.
    void setMacroManager(MacroManager* manager) noexcept { macroManager = manager; }

    // Read and written directly by the processor, the editor and the patch browser.
    juce::ValueTree progChangeSlots;
    juce::ValueTree andOrStates;
    juce::ValueTree qsConfimationState;
    juce::ValueTree progChangeOverwriteState;
    juce::ValueTree patchSortState;
    juce::UndoManager* undoManager;
    TKJuce_UPB_MDL_Manager libraryDatabase;
    juce::File propsFile;
    juce::MidiKeyboardState auditionKeyboardState;
    int auditionNote = 60;
    TKJuce_UPB_ProgChangeReciever progChangeReceiver;
    ConcurrentListenerList<Listener> listeners;
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::Array<juce::File> libraryDirectories;
    juce::Array<juce::File> defaultDirectories;
    juce::Array<juce::File> libraryFiles;
    juce::ValueTree currentPatch;
    juce::ValueTree currentMetadata;
    juce::String currentPatchPath;
    std::function<bool(juce::File)> legacyFilter;
    MacroManager* macroManager = nullptr;
    std::shared_ptr<juce::ValueTree> guiState;

protected:
    // The tree's parameter of that ID (or null), through the macro manager's index once there is one: a
    // patch or a project names every parameter, and the tree's own search compares their IDs along its map.
    juce::RangedAudioParameter* findParameter(const juce::String& parameterID) const;
    // A "PARAM" child's "value" limited to 0..1; false when it is not a finite number.
    static bool readNormalisedValue(const juce::ValueTree& child, float& normalised);
    // Whether the message thread is inside an Undo or Redo, which sets the values itself.
    bool undoOrRedoUnderWay() const;
    // Whether a patch load sets the parameter (every one here).
    virtual bool takesPatchValue(juce::RangedAudioParameter& parameter) const;
    // Each macro as a load of macroData leaves it.
    juce::ValueTree expectedMacroState(const juce::ValueTree& macroData) const;

    // Merges save-form input (a copy the call may change) into the patch's "metadata".
    static void parseUserInputtedMetadata(juce::ValueTree& patch, juce::ValueTree userMetadata);

private:
    // Removes the temporary files that writers killed half-way left in the library folders and beside the
    // cache and settings files (no one writes them any more). Start-up.
    void removeAbandonedWrites(const juce::File& libraryCacheFile) const;
    class StateTreeWatcher;
    class DeferredCall;
    class LoadStep;

    static bool isMessageThread();
    // path: the file the patch came from, or null when it came from no file (the path stays).
    void applyPatchFrom(juce::ValueTree& patch, const juce::String* path);
    // A load asked for on the message thread, whole, in the order of its steps; selection: the user's.
    void loadOnMessageThread(const juce::ValueTree& patch, const juce::String* path, bool selection);
    void makeCurrent(const juce::ValueTree& patch);
    // The metadata a host reads (getCurrentMetadataCopy) becomes the patch's; any thread.
    void publishMetadataOf(const juce::ValueTree& patch);
    void markCurrentPatchInLibrary();
    // Makes a patch current again as the history holds it (invalid: none), with its file, and tells the
    // listeners.
    void restoreCurrent(const juce::ValueTree& patch, const juce::String& path, bool soundReadThere);
    void publishPropsSnapshot();
    // After a metadata rewrite of a patch file (written: the patch as written): the live macros take its
    // names, only when it is the current patch's file, and the current patch its metadata.
    void renameLiveMacros(const juce::String& patchPath, const juce::ValueTree& written);
    // After updatePatchMetadata: the library takes the file written (entry, as written) and lets go of the
    // one the patch moved from (oldFileRemoved); the live macros take the written names whatever plays; a
    // current patch whose file was writtenFrom is now known by nowIn with the written metadata (nowIn empty:
    // it stays as it is, its file untouched).
    void takeEditedMacroNames(const juce::ValueTree& written, const juce::String& writtenFrom,
                              const juce::String& nowIn, const juce::ValueTree& entry, bool oldFileRemoved);
    void followRewrittenFile(const juce::ValueTree& written);
    // The record of the patch a file should hold: the library's entry for it, or the current patch's when it
    // is the current patch's file (first, with currentFirst; the current patch is asked on the message
    // thread only). None when neither knows the file; an invalid tree, which no file holds, when the
    // library holds several entries for it.
    std::optional<juce::ValueTree> recordedPatchFor(const juce::File& file, bool currentFirst) const;
    // Whether a file that still holds its patch was saved again since this instance read it: for the
    // current patch's file, whether it holds another sound than the one last loaded or saved; for another
    // file, whether another instance of this program (or another program, as a read of the library took its
    // change in) wrote the bytes there now, or whether they differ from those the library read (readNow: the
    // stamp of the read of patchOfFile). A file in the library's folders that the whole library does not
    // know came from elsewhere since it was read; any other file this instance knows nothing of was not.
    bool savedAgainSinceRead(const juce::File& file, const juce::ValueTree& patchOfFile,
                             const PatchFileStamp& readNow) const;
    // A metadata rewrite found its file gone: the library lists it no more (on the message thread).
    void forgetGoneFile(const PatchSaveResult& failure);
    // Runs the work at once on the message thread, otherwise hands it to the message thread.
    void onMessageThread(std::function<void()> work);
    // The common end of savePatch and overwritePatchFile: the present sound with the metadata into file.
    PatchSaveResult writeCurrentSound(juce::ValueTree userMetadata, PatchSaveResult target);
    // The common end of the metadata rewrites: the entry's metadata merged into patch, written to
    // target.file.
    PatchSaveResult writeEntryMetadata(juce::ValueTree entry, juce::ValueTree& patch, PatchSaveResult target);
    juce::ValueTree readStoredState(const juce::Identifier& type) const;
    void selectFromProgramChange(const juce::String& name);

    // The current patch's metadata as last made current, for other threads.
    mutable juce::CriticalSection pendingLock;
    juce::ValueTree publishedMetadata;
    // patchChanged is due for a change made on another thread (message thread only).
    bool changedOnAnotherThread = false;

    mutable juce::CriticalSection propsLock;
    juce::ValueTree propsSnapshot;

    // The settings file as read at construction; the initialisers take their states from it.
    juce::ValueTree settingsReadAtStart;

    // True while the database's selection loads its entry: the load is the user's step.
    bool loadingSelection = false;
    // Whether the current patch's sound is the one this instance last read from or wrote to its file: a
    // quick save then asks only when the file holds another sound. A restored project's patch is the sound
    // the project saved, so the bytes the library read there tell instead. Message thread.
    bool currentSoundReadThere = false;
    // For a restored project's patch: the library's file that holds it and the stamp of the bytes this
    // instance last read (or wrote) there, kept however often the library is read again since: a quick
    // save asks before it replaces what another saved there meanwhile. Message thread.
    juce::String restoredFilePath;
    // This instance among the writers of the library's files (see InstanceWrites).
    const juce::uint64 writerNumber = InstanceWrites::newWriter();
    PatchFileStamp restoredFileStamp;
    // Keeps the stamp of a write of this instance's into the restored project's file, and tells the other
    // instances what was written (patch).
    void noteOwnWrite(const juce::File& file, const PatchFileStamp& written, const juce::ValueTree& patch);

    // What each parameter last handed to the engine.
    std::unique_ptr<DeliveredValues> deliveredValues;
    std::unique_ptr<StateTransactions> ownTransactions;
    StateTransactions* transactions = nullptr;

    std::unique_ptr<StateTreeWatcher> stateTreeWatcher;
    // Work handed from a browser task's thread to the message thread: macro renames, scan results.
    std::unique_ptr<DeferredCall> messageThreadWork;
    // The first whole read of the library (the first read, or a refresh that landed before it) was taken
    // over: the patch playing is marked in it, the browser shows it, and the program changes waiting for it
    // select from it.
    void libraryBecameWhole();
    // False from the start of the first read until a whole read is taken over. Message thread.
    bool libraryArrived = true;
    // A whole-state change a program change makes: it selects from the library, so it waits for the first
    // read, and the changes made after it wait behind it.
    StateTransactions::Change programChange(std::function<void()> select);

    JUCE_DECLARE_NON_COPYABLE(TKJuce_UniversalPatchManager)
};
