/*
 * Lays out the patch browser's columns and ties them to the patch manager, its database and the
 * filter cascade. Column selections, the search text and the AND/OR switches go through the
 * cascade to the patch list, and a Batch around several steps keeps that to one fill. Library
 * callbacks refill the columns and reselect from a copy of the GUI state taken beforehand. Rescans
 * and legacy conversions run as jobs, whose completion functions rebuild the lists before raising
 * any alerts. Answers to alerts come later, so the callbacks that use this panel hold a
 * SafePointer to it.
 */
#include "gui/browser/TKJuce_UPB_PatchLibrary.h"

#include "gui/browser/LibraryIcons.h"
#include "gui/browser/LibraryIndexKeeper.h"
#include "gui/browser/LibraryScanReports.h"
#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "patches/PatchIdentifiers.h"

namespace
{
// Keys of the stored settings: the first is kept in the GUI state, the two filter states in the
// manager's andOrStates and the last in its patchSortState. A renamed key no longer finds the
// value stored under the old name.
const juce::Identifier libraryShowProgChange{"showProgChange"};
const juce::Identifier libraryTypeAndState{"typeAndFilterState"};
const juce::Identifier libraryTimbreAndState{"timbreAndFilterState"};
const juce::Identifier librarySortId{"id"};

void librarySetIcon(juce::ImageButton& button, const juce::Image& image)
{
    // The key colours are painted in the browser's colours by its look-and-feel.
    button.setImages(false, true, true, image, 1.0f, juce::Colour(0xffff0000), image, 1.0f,
                     juce::Colour(0xff008000), image, 1.0f, juce::Colour(0xff0000ff), 0.0f);
}

juce::Colour libraryBackground(juce::Component& c)
{
    return c.getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
}
} // namespace

// The line is two pixels thick and centred two pixels in from the right edge: at a width of 100 it
// covers 97 to 99. As resized() lays this component over the timbres list, the line divides the
// filter columns from the patch list.
void TKJuce_UPB_PatchLibrary::WhiteBorder::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::white);
    g.drawLine(static_cast<float>(getWidth() - 2), 0.0f, static_cast<float>(getWidth() - 2),
               static_cast<float>(getHeight()), 2.0f);
}

// The order of the body matters. The stored display mode and sorting are applied and the AND/OR
// flags are read before the batch near the end fills the patch list, so that the first fill
// already uses them. The cascade is given references to the five lists and relies on them for as
// long as it lives.
TKJuce_UPB_PatchLibrary::TKJuce_UPB_PatchLibrary(juce::Array<juce::File>& libraryDirectories,
                                                 TKJuce_UniversalPatchManager& manager,
                                                 std::shared_ptr<juce::ValueTree>& state,
                                                 TKJuce_UPB_AlertManager& alerts)
    : patchManager(manager)
    , alertManager(alerts)
    , database(manager.libraryDatabase)
    , guiState(state)
    , collectionList("Col_VT", state, "colLBState", &manager, &database, &alerts)
    , categoryList("Cat_VT", state, "catLBState", &manager, &database, &alerts)
    , typesList("Type_VT", state, "typLBState", &manager, &database, &alerts)
    , timbresList("Timbre_VT", state, "timLBState", &manager, &database, &alerts)
    , patchList("Patch_VT", state, "patchLBState", &manager, &database, &alerts)
    , progChangeList(manager.progChangeSlots, alerts, manager)
    , cascade(database, LibraryIndexKeeper::of(manager), state, collectionList, categoryList, typesList,
              timbresList, patchList)
    , refreshTask(&alerts)
    , convertTask(&alerts)
{
    juce::ignoreUnused(libraryDirectories);
    // The border lies on top of the timbres list, so it must let clicks through to the rows.
    whiteBorder.setInterceptsMouseClicks(false, false);
    database.addListener(this);

    for (auto* header : {&collectionHeader, &categoryHeader, &typesHeader, &timbresHeader})
        addAndMakeVisible(*header);
    addAndMakeVisible(collectionList);
    collectionList.columnPosition = -1;
    collectionList.initListPopup();
    for (auto* list : {&collectionList, &categoryList, &typesList, &timbresList})
    {
        addAndMakeVisible(*list);
        list->setMultipleSelectionEnabled(true);
    }

    addAndMakeVisible(patchHeader);
    patchHeader.showSearchBar = true;
    patchHeader.getSearchBar().addListener(this);

    addAndMakeVisible(patchList);
    patchList.columnPosition = 1;
    // Without a GUI state, or with one that lacks the property, the program change column starts
    // hidden.
    const auto storedShow = guiState != nullptr && static_cast<bool>((*guiState)[libraryShowProgChange]);
    showProgChange = storedShow;
    patchList.programChangeMode = storedShow;
    columnFraction = storedShow ? 0.1666f : 0.2f;

    addAndMakeVisible(progChangeHeader);
    addAndMakeVisible(progChangeList);
    // The default action of the clear button once its warning is confirmed;
    // clearAllProgramChanges() calls it through this hook.
    onClearProgramChanges = [this] { progChangeList.clearAllSlots(); };

    // The cascade's events are passed on through a lambda that looks at the panel's own callback
    // when the event arrives, so the owner can set or replace that callback after construction.
    cascade.onFavouriteChanged = [this](bool on, juce::ValueTree& row)
    {
        if (onFavouriteChanged != nullptr)
            onFavouriteChanged(on, row);
    };
    cascade.onAlphaChanged = [this](int value, juce::ValueTree& row)
    {
        if (onAlphaChanged != nullptr)
            onAlphaChanged(value, row);
    };

    addAndMakeVisible(sortButton);
    librarySetIcon(sortButton, LibraryIcons::sort());
    initSortTypesPopup();
    // The item's action sorts; the menu's own answer is not needed.
    sortButton.onClick = [this] { sortMenu.showMenu({}, this); };

    // The work function only rescans; the lists and alerts are touched in the completion function,
    // after the scan has ended.
    refreshTask.workFunction = [this] { patchManager.rescanLibrary(&refreshTask); };
    patchList.onLibraryChangedOnDisk = [this]
    {
        // A change reported while a rescan is running does not launch the job a second time.
        if (!refreshTask.isJobRunning())
            refreshTask.launchThread();
    };
    refreshTask.completionFunction = [this] { refreshDone(); };
    convertTask.workFunction = [this] { convertWork(&convertTask); };
    convertTask.completionFunction = [this] { convertDone(); };

    addAndMakeVisible(directoriesButton);
    librarySetIcon(directoriesButton, LibraryIcons::folder());
    addAndMakeVisible(refreshButton);
    librarySetIcon(refreshButton, LibraryIcons::refresh());
    addAndMakeVisible(clearProgChangeButton);
    librarySetIcon(clearProgChangeButton, LibraryIcons::clearSlots());
    clearProgChangeButton.onClick = [this] { clearAllProgramChanges(); };

    initAndOrButton(typesAndOrButton, libraryTypeAndState, true);
    initAndOrButton(timbresAndOrButton, libraryTimbreAndState, false);

    addAndMakeVisible(whiteBorder);
    patchManager.addListener(this);

    {
        // The patch list is filled once, with the selections and the search restored.
        const LibraryFilterCascade::Batch batch(cascade);
        cascade.restoreListSelections();
        // The stored search applies again, to the filtered set.
        if (guiState != nullptr)
            patchHeader.getSearchBar().setText((*guiState)[LibraryFilterCascade::searchBarText].toString(),
                                               true);
        // Handed over explicitly inside the batch, so that the first fill does not depend on when
        // the editor reports its change.
        cascade.setSearchText(patchHeader.getSearchBar().getText());
    }

    readingLabel.setJustificationType(juce::Justification::centred);
    readingLabel.setInterceptsMouseClicks(false, false);
    addChildComponent(readingLabel);
    // The manager may already be reading the library when the panel is built; this call then shows
    // the label and starts the polling.
    showReadingProgress();
}

void TKJuce_UPB_PatchLibrary::showReadingProgress()
{
    // Polled, as the background tasks' alerts are: the reader only stores its progress.
    const bool reading = patchManager.isReadingLibrary();
    // Called directly and by each timer tick. While the library is being read the first call
    // starts the timer; the first call after the end stops it and hides the label, so no other
    // code has to end the polling.
    if (reading)
    {
        // Progress is a fraction of one: 0.374 is shown as 37 %.
        const auto percent = juce::roundToInt(patchManager.libraryReadProgress() * 100.0);
        readingLabel.setText("Reading the library... " + juce::String(percent) + " %",
                             juce::dontSendNotification);
        if (!isTimerRunning())
            startTimer(TKJuce_AlertWithThread::pollIntervalMs);
    }
    else
    {
        stopTimer();
    }
    readingLabel.setVisible(reading);
}

void TKJuce_UPB_PatchLibrary::timerCallback()
{
    showReadingProgress();
}

// The progress label and timer are dealt with first, then the lists are filled with what was read.
void TKJuce_UPB_PatchLibrary::libraryRead()
{
    showReadingProgress();
    entriesChanged();
}

void TKJuce_UPB_PatchLibrary::entriesChanged()
{
    // The copy has to be taken before the refill. The lists share the live state, so what it holds
    // after repopulateLists() and selectTag() may no longer be the user's selection.
    const auto snapshot = guiState != nullptr ? guiState->createCopy() : juce::ValueTree();
    {
        const LibraryFilterCascade::Batch batch(cascade);
        cascade.repopulateLists();
        // Row 0 is the starting point; the selections from the snapshot are then applied on top,
        // in the same batch.
        collectionList.selectTag(0, true);
        updateListboxesAfterSave(snapshot);
    }
    // Called after the inner block has closed the batch, so that the owner is told once the patch
    // list has been filled.
    if (onLibraryRebuilt != nullptr)
        onLibraryRebuilt();
}

TKJuce_UPB_PatchLibrary::~TKJuce_UPB_PatchLibrary()
{
    // The jobs read this panel's members: they end before any of them goes.
    refreshTask.stopJob();
    convertTask.stopJob();
    // The panel registered itself with both in the constructor and holds them by reference, so the
    // database and the manager must outlive it.
    database.removeListener(this);
    patchManager.removeListener(this);
    patchHeader.getSearchBar().removeListener(this);
}

void TKJuce_UPB_PatchLibrary::initAndOrButton(juce::TextButton& button, const juce::Identifier& property,
                                              bool typesColumn)
{
    addAndMakeVisible(button);
    button.setClickingTogglesState(true);
    // Only the exact text "and" switches the button on; a missing property or any other text means
    // OR.
    const auto stored = patchManager.andOrStates[property].toString();
    button.setToggleState(stored == "and", juce::dontSendNotification);
    (typesColumn ? cascade.typesAnd : cascade.timbresAnd) = button.getToggleState();
    button.setButtonText(button.getToggleState() ? "AND" : "OR");
    button.onClick = [this, typesColumn] { andOrClicked(typesColumn); };
}

void TKJuce_UPB_PatchLibrary::andOrClicked(bool typesColumn)
{
    auto& button = typesColumn ? typesAndOrButton : timbresAndOrButton;
    // The button toggles itself before it calls onClick, so this is already the new state.
    const auto on = button.getToggleState();
    button.setButtonText(on ? "AND" : "OR");
    patchManager.andOrStates.setProperty(typesColumn ? libraryTypeAndState : libraryTimbreAndState,
                                         on ? "and" : "or", nullptr);
    cascade.setAndMode(typesColumn, on);
}

void TKJuce_UPB_PatchLibrary::initSortTypesPopup()
{
    const char* names[] = {"A - Z", "Z - A", "Favourites", "Alpha Patches"};
    // IDs start at 1 because a popup menu keeps 0 for "nothing chosen"; ID 1 is "A - Z" and ID 4
    // is "Alpha Patches".
    for (int id = 1; id <= 4; ++id)
        sortMenu.addItem(
            juce::PopupMenu::Item(names[id - 1]).setID(id).setAction([this, id] { setSortType(id); }));
    // With nothing stored this is 0, which matches none of the four items, and 0 is also what is
    // passed to the sorting.
    const auto stored = static_cast<int>(patchManager.patchSortState[librarySortId]);
    sortMenu.tickedItem = stored;
    setSortType(stored);
}

// Serves both the menu items and the start-up, so the list's order, the tick and the stored value
// change together and cannot drift apart.
void TKJuce_UPB_PatchLibrary::setSortType(int id)
{
    patchList.sortPatches(id);
    sortMenu.tickedItem = id;
    patchManager.patchSortState.setProperty(librarySortId, id, nullptr);
    patchList.selectPatchByName({});
}

void TKJuce_UPB_PatchLibrary::textEditorTextChanged(juce::TextEditor& editor)
{
    cascade.setSearchText(editor.getText());
}

// The flag and the column fraction must both be set before resized(), which reads them: one
// chooses the button positions, the other the column widths. The choice is stored for the
// constructor to read the next time a panel is built.
void TKJuce_UPB_PatchLibrary::setShowProgChange(bool shown)
{
    showProgChange = shown;
    patchList.programChangeMode = shown;
    columnFraction = shown ? 0.1666f : 0.2f;
    if (guiState != nullptr)
        guiState->setProperty(libraryShowProgChange, shown, nullptr);
    patchList.triggerAsyncUpdate();
    resized();
}

void TKJuce_UPB_PatchLibrary::clearAllProgramChanges()
{
    juce::Component::SafePointer<TKJuce_UPB_PatchLibrary> self(this);
    alertManager.createAndShowAlert(
        [self](int result)
        {
            // Result 0 is the "Clear" button; any other answer leaves the assignments alone. The
            // panel may have been closed while the question was open, hence the test of the
            // pointer.
            if (self != nullptr && result == 0 && self->onClearProgramChanges != nullptr)
                self->onClearProgramChanges();
        },
        "WARNING", "Clear all Program Change assignments?\nThis action cannot be undone.", "Clear", "Cancel",
        {}, false, false);
}

void TKJuce_UPB_PatchLibrary::paint(juce::Graphics& g)
{
    g.setColour(libraryBackground(*this));
    g.fillRect(getLocalBounds().expanded(1));
}

void TKJuce_UPB_PatchLibrary::resized()
{
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // The four filter columns take 0.925 of a unit each and the patch column 1.3, together five
    // units. At a width of 1000 and a fraction of 0.2 they are 185 and 260 wide and fill the panel
    // exactly, which leaves the program change column starting at 1000, out of sight. At 0.1666
    // they are 154 and 216 wide, and that column runs from 832 to 998.
    const auto f = columnFraction;
    const auto hh = static_cast<int>(h * 0.1f);
    const auto lh = static_cast<int>(h - h * 0.1f);
    const auto tw = static_cast<int>(w * f * 0.925f);
    const auto pw = static_cast<int>(w * f * 1.3f);
    const auto cw = static_cast<int>(w * f);

    int x = 0;
    for (auto [header, list] :
         {std::pair<juce::Component*, juce::Component*>{&collectionHeader, &collectionList},
          {&categoryHeader, &categoryList},
          {&typesHeader, &typesList},
          {&timbresHeader, &timbresList}})
    {
        header->setBounds(x, 0, tw, hh);
        list->setBounds(x, hh, tw, lh);
        // Advances by the truncated width, so neighbouring columns meet without gaps; the pixels
        // lost to rounding gather at the right edge.
        x += tw;
    }
    patchHeader.setBounds(x, 0, pw, hh);
    patchList.setBounds(x, hh, pw, lh);
    readingLabel.setBounds(x, hh, pw, juce::jmin(lh, hh * 2));
    progChangeHeader.setBounds(x + pw, 0, cw, hh);
    progChangeList.setBounds(x + pw, hh, cw, lh);
    whiteBorder.setBounds(timbresList.getBounds());

    // The buttons sit in the headers but are placed relative to the whole panel, with one set of
    // numbers for each column fraction. At a width of 1000 without program changes, the types
    // button starts at 485, inside the types header's 370 to 555. Whoever changes the fractions or
    // the column factors has to adjust both sets.
    if (!showProgChange)
    {
        sortButton.setBoundsRelative(0.955f, 0.025f, 0.04f, 0.05f);
        directoriesButton.setBoundsRelative(0.00925f, 0.025f, 0.05f, 0.05f);
        refreshButton.setBoundsRelative(0.124875f, 0.025f, 0.05f, 0.05f);
        typesAndOrButton.setBoundsRelative(0.485625f, 0.025f, 0.025f, 0.05f);
        timbresAndOrButton.setBoundsRelative(static_cast<float>(0.73 * 0.925), 0.025f, 0.025f, 0.05f);
        // Zero size takes the button out of view and out of reach while its column is hidden.
        clearProgChangeButton.setBoundsRelative(0.0f, 0.0f, 0.0f, 0.0f);
    }
    else
    {
        sortButton.setBoundsRelative(0.7958015f, 0.025f, 0.0416f, 0.05f);
        directoriesButton.setBoundsRelative(0.007708025f, 0.025f, 0.04f, 0.05f);
        refreshButton.setBoundsRelative(0.10405834f, 0.025f, 0.04f, 0.05f);
        typesAndOrButton.setBoundsRelative(0.4046713f, 0.025f, 0.0208f, 0.05f);
        timbresAndOrButton.setBoundsRelative(static_cast<float>(0.73 * 0.7708024978637695), 0.025f, 0.0208f,
                                             0.05f);
        clearProgChangeButton.setBoundsRelative(0.97f, 0.025f, 0.025f, 0.05f);
    }
}

void TKJuce_UPB_PatchLibrary::selectAllTags()
{
    for (auto* list : {&collectionList, &categoryList, &typesList, &timbresList})
        list->selectTag(0, true);
}

void TKJuce_UPB_PatchLibrary::refresh()
{
    for (auto* list : {&collectionList, &categoryList, &typesList, &timbresList})
        list->triggerAsyncUpdate();
    patchList.triggerAsyncUpdate();
    progChangeList.refresh();
    patchHeader.getSearchBar().triggerAsyncUpdate();
    repaint();
}

// Unlike entriesChanged(), this does not restore the earlier selections: after a rescan or a
// conversion the collection column returns to row 0.
void TKJuce_UPB_PatchLibrary::afterRebuild()
{
    {
        // One batch: the columns' nested steps walk the library once, and the patch list is filled once.
        const LibraryFilterCascade::Batch batch(cascade);
        cascade.repopulateLists();
        collectionList.selectTag(0, true);
    }
    if (onLibraryRebuilt != nullptr)
        onLibraryRebuilt();
}

// The lists are rebuilt before any alert opens, so the user answers with the new library in view.
// When the legacy question is shown and accepted, convertDone() goes on to the invalid files.
void TKJuce_UPB_PatchLibrary::refreshDone()
{
    afterRebuild();
    // Said at once, also when the legacy question comes first and the invalid files wait for its answer.
    tellWhatTheScanLeftOut();
    if (!launchLegacyPatchesDialogue())
        launchInvalidPatchesDialogue();
}

void TKJuce_UPB_PatchLibrary::startConversion(const std::vector<juce::File>& files)
{
    // A running job reads the conversion object that is replaced below, so a second start is
    // ignored.
    if (convertTask.isJobRunning())
        return;
    auto folder = conversionFolder != nullptr ? conversionFolder().getFullPathName() : juce::String();
    // The owner's folder comes first; if it is empty, the second default directory is used. With
    // fewer than two defaults the path stays empty and is passed on like that.
    if (folder.isEmpty() && patchManager.defaultDirectories.size() >= 2)
        folder = patchManager.defaultDirectories.getReference(1).getFullPathName();
    // The object must be complete before the launch, because convertWork() returns at once when it
    // finds none.
    conversion = std::make_unique<Conversion>(
        Conversion{files, folder, LibraryScanReports::ConvertedLegacyFiles(convertedLegacyStore())});
    convertTask.launchThread();
}

void TKJuce_UPB_PatchLibrary::convertWork(PatchLibraryTask* task)
{
    if (conversion == nullptr)
        return;
    // Each program is recorded as soon as it is finished, so that a conversion that ends early, even with
    // the editor, is taken up where it stopped and nothing is converted twice.
    auto job = conversion->record.jobFor(conversion->files);
    // The callback refers to the record inside the conversion object, which therefore has to live
    // until the import returns; convertDone() is where it is released.
    job.onProgramDone = [&record = conversion->record](const juce::File& file, int program, int count)
    { record.addProgram(file, program, count); };
    patchManager.importLegacyPatches(task, conversion->folder, job);
    // Remembered for convertDone(), which does not have the task at hand; without a task the
    // conversion counts as not stopped.
    conversion->stopped = task != nullptr && task->stopRequested();
}

void TKJuce_UPB_PatchLibrary::convertDone()
{
    // The files with programs left unwritten are offered again by the next rescan.
    std::vector<juce::File> unfinished;
    // A conversion that was stopped gives no warning about unfinished files, since leaving some
    // over was to be expected. The list must be taken before the reset below, which destroys the
    // record and the file list.
    if (conversion != nullptr && !conversion->stopped)
        unfinished = conversion->record.notConverted(conversion->files);
    conversion.reset();

    afterRebuild();
    if (!unfinished.empty())
        alertManager.createAndShowAlert(
            [](int) {}, "WARNING",
            LibraryScanReports::unfinishedConversionMessage(static_cast<int>(unfinished.size())), "OK", {},
            {}, false, false);
    launchInvalidPatchesDialogue();
}

// The record lies beside the library cache, so it moves along when the cache file's location
// changes.
juce::File TKJuce_UPB_PatchLibrary::convertedLegacyStore() const
{
    return database.cacheFile.getSiblingFile("UPB_converted_legacy.txt");
}

// The record is opened anew at each call, so programs added by a conversion since the last call
// count. If the scan found five legacy files and three are fully recorded, two are offered.
std::vector<juce::File> TKJuce_UPB_PatchLibrary::legacyFilesToOffer() const
{
    return LibraryScanReports::ConvertedLegacyFiles(convertedLegacyStore())
        .notConverted(database.legacyFiles);
}

bool TKJuce_UPB_PatchLibrary::launchLegacyPatchesDialogue()
{
    // This list is copied into the callback, as the database's own list may have changed by the
    // time the user answers.
    const auto offered = legacyFilesToOffer();
    if (offered.empty())
        return false;

    juce::Component::SafePointer<TKJuce_UPB_PatchLibrary> self(this);
    alertManager.createAndShowAlert(
        [self, offered](int result)
        {
            if (self == nullptr || result != 0)
                return;
            // Exactly the files the question counted.
            self->startConversion(offered);
        },
        "WARNING", LibraryScanReports::legacyMessage(static_cast<int>(offered.size())), "Yes", "No", {},
        false, false);
    // True means only that the question is open, not that it was accepted; refreshDone() uses it
    // to hold back the next dialogue.
    return true;
}

bool TKJuce_UPB_PatchLibrary::tellWhatTheScanLeftOut()
{
    if (!database.walkCutToTell)
        return false;
    // Cleared before the message is built, so each raised flag is dealt with once, even when the
    // message turns out to be empty and nothing is shown.
    database.walkCutToTell = false;
    const auto cutMessage = LibraryScanReports::walkCutMessage(database.walkCut, database.scanLimits);
    if (cutMessage.isEmpty())
        return false;
    alertManager.createAndShowAlert([](int) {}, "WARNING", cutMessage, "OK", {}, {}, false, false);
    return true;
}

bool TKJuce_UPB_PatchLibrary::launchInvalidPatchesDialogue()
{
    // The cut was said with the scan's first report; "Show All" asking again does not repeat it.
    bool shown = tellWhatTheScanLeftOut();

    // Only damaged patch files of ours are offered for the trash; anything else the scan skipped stays.
    const auto damaged = database.malformedFiles;
    const auto names = LibraryScanReports::scanNameLists(damaged, database.duplicateFiles);
    if (!database.duplicateFiles.empty())
    {
        alertManager.createAndShowAlert(
            [](int) {}, "WARNING",
            LibraryScanReports::duplicatesMessage(database.duplicateFiles.size(), names.duplicateNames), "OK",
            {}, {}, false, false);
        shown = true;
    }

    if (!damaged.empty())
    {
        juce::Component::SafePointer<TKJuce_UPB_PatchLibrary> self(this);
        // The result is the button's position: 0 is "Yes" and moves the files to the trash, 2 is
        // "Show All", and anything else, such as "No", changes nothing. The third button gets a
        // label only when there are more damaged files than the message names.
        alertManager.createAndShowAlert(
            [self, damaged](int result)
            {
                if (self == nullptr)
                    return;
                if (result == 0)
                {
                    if (!self->database.trashMalformedFiles(1))
                        self->alertManager.createAndShowAlert([](int) {}, "WARNING",
                                                              "Some files could not be moved to the trash.",
                                                              "OK", {}, {}, false, false);
                }
                else if (result == 2)
                {
                    // The whole list, one path a line, in the system's viewer; then the question again.
                    const auto listFile = self->database.cacheFile.getSiblingFile("UPB_invalid_patches.txt");
                    // The viewer opens only if the list was written and the owner has set a way to
                    // reveal files; the question returns in either case, so the user can still
                    // decide.
                    if (listFile.replaceWithText(LibraryScanReports::fullList(damaged)) &&
                        self->revealFile != nullptr)
                        self->revealFile(listFile);
                    self->launchInvalidPatchesDialogue();
                }
            },
            "WARNING", LibraryScanReports::invalidFilesMessage(damaged.size(), names.invalidNames), "Yes",
            "No", damaged.size() > static_cast<size_t>(LibraryScanReports::namesShown) ? "Show All" : "",
            false, false);
        shown = true;
    }
    return shown;
}

void TKJuce_UPB_PatchLibrary::entriesRemoved(juce::ValueTree&)
{
    // Taken before the refill for the same reason as in entriesChanged(). In contrast to that
    // method, onLibraryRebuilt is not called here.
    const auto snapshot = guiState != nullptr ? guiState->createCopy() : juce::ValueTree();
    // The cache must not bring the deleted patches back; the library itself is up to date already.
    database.saveLibraryCacheInBackground();
    // Lives until the method returns, so the refill, the reset to row 0 and the restored
    // selections end in a single fill of the patch list.
    const LibraryFilterCascade::Batch batch(cascade);
    cascade.repopulateLists();
    collectionList.selectTag(0, true);
    updateListboxesAfterSave(snapshot);
}

// When the cascade can follow the change, nothing else happens and the owner gets no
// onLibraryRebuilt; the fallback goes through entriesChanged() and does call it.
void TKJuce_UPB_PatchLibrary::entryReplaced(juce::ValueTree& replaced, juce::ValueTree& entry)
{
    // A save changes one entry, and the columns follow that change; where it changes what they select, they
    // are refilled with their selections kept.
    if (!cascade.followEntryChange(replaced, entry))
        entriesChanged();
}

// A ValueTree is a handle to shared data, so passing it by value makes no copy: the caller must
// hand over a real copy made before the lists were refilled. Without a GUI state the tree is
// invalid.
void TKJuce_UPB_PatchLibrary::updateListboxesAfterSave(juce::ValueTree guiStateSnapshot)
{
    cascade.reselectTags(guiStateSnapshot);
}

// This only informs: the single button's answer is ignored and no new attempt to write is started
// from here.
void TKJuce_UPB_PatchLibrary::cacheNotWritten(const juce::String& reason)
{
    // The patch files hold the change; only the start's shortcut is old, and the next start reads past it.
    alertManager.createAndShowAlert([](int) {}, "WARNING",
                                    "The library's cache could not be written.\n" + reason +
                                        "\nEvery patch file holds what was written into it: the next start "
                                        "reads from the files what the cache lacks.",
                                    "OK", {}, {}, false, false);
}
