/*
 * Builds the browser, connects its panels by callbacks, and switches and lays out its views. The
 * constructor ends in initialise, which restores the view from the GUI state tree, wires the
 * buttons and then passes the current patch's entry to the panels. That tree belongs to the patch
 * manager and outlives the browser, so the methods that open or leave a view also record it there.
 * Library scans and collection renames run as tasks, which the destructor stops before any member
 * goes.
 */
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"

#include "gui/browser/BrowserGuiState.h"
#include "gui/browser/LibraryIndexKeeper.h"
#include "patches/PatchIdentifiers.h"

namespace
{
namespace Ids = BrowserGuiState;

// Only the starting size: resized works in fractions of whatever size the component has.
constexpr float browserDesignWidth = 1000.0f;
constexpr float browserDesignHeight = 618.0f;
} // namespace

TKJuce_UniversalPatchBrowser::BrowserBorder::BrowserBorder()
{
    setInterceptsMouseClicks(false, false);
}

void TKJuce_UniversalPatchBrowser::BrowserBorder::paint(juce::Graphics& g)
{
    g.setColour(findColour(juce::ListBox::outlineColourId));
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // The lines lie on the fractions resized uses for the panel edges, 0.2 and 0.9 of the height:
    // 123.6 and 556.2 at a height of 618. Change both places together.
    g.drawLine(0.0f, 0.2f * h, w, 0.2f * h, 2.0f);
    g.drawLine(0.0f, 0.9f * h, w, 0.9f * h, 2.0f);
}

// firstOfInstance has to be set before guiState, because getGUIState fills the manager's pointer
// that it tests; the order of the member declarations guarantees this. The database and the
// library folders are references into the manager, which must therefore outlive the browser.
TKJuce_UniversalPatchBrowser::TKJuce_UniversalPatchBrowser(TKJuce_UniversalPatchManager& manager,
                                                           std::unique_ptr<UPB_StyleSheet> styleSheet,
                                                           juce::AudioProcessor::WrapperType wrapper)
    : lookAndFeel(std::move(styleSheet))
    , alertManager(*this)
    , patchManager(manager)
    , database(manager.libraryDatabase)
    , libraryDirectories(manager.libraryDirectories)
    , firstOfInstance(manager.guiState == nullptr)
    , guiState(getGUIState(manager))
    , macroSection(&database)
    , patchInfo(&database)
    , library(libraryDirectories, patchManager, guiState, alertManager)
    , saveForm(libraryDirectories, guiState, patchManager, alertManager)
    , bottomBar(wrapper)
    , directoryPanel(libraryDirectories, manager.defaultDirectories, guiState, &database,
                     database.cacheFile.getFullPathName(), alertManager)
    , renameTask(&alertManager)
{
    logo.setImagePlacement(juce::RectanglePlacement::centred);
    initialise();
}

TKJuce_UniversalPatchBrowser::~TKJuce_UniversalPatchBrowser()
{
    // Every job ends before anything it reads goes: the rename's library copy and its list of rewritten
    // files, the panels. A rename stopped half-way leaves each file whole, with the old collection or the
    // new one, and the library is told which.
    renameTask.stopJob();
    library.refreshTask.stopJob();
    library.convertTask.stopJob();
    // The task has stopped by now, so its list of entries can be read here. The cache is written
    // only when the library took in at least one of them.
    if (applyRenamedEntries())
        database.saveLibraryCacheInBackground();

    // A note still held by "Audition" would sound on after the editor closed.
    setAuditionHeld(false);
    // The look is a member of this object, and JUCE requires that no component still uses a
    // LookAndFeel when it is destroyed.
    setLookAndFeel(nullptr);
    clearOwnedModulatorParameters(ownedModulatorParameters);
}

std::shared_ptr<juce::ValueTree>
TKJuce_UniversalPatchBrowser::getGUIState(TKJuce_UniversalPatchManager& manager)
{
    if (manager.guiState == nullptr)
        manager.guiState = createGUIProperties(manager.libraryDirectories);
    return manager.guiState;
}

std::shared_ptr<juce::ValueTree>
TKJuce_UniversalPatchBrowser::createGUIProperties(const juce::Array<juce::File>& directories)
{
    return BrowserGuiState::createGUIProperties(directories);
}

juce::ValueTree TKJuce_UniversalPatchBrowser::createDefaultInputValues(juce::Identifier type)
{
    return BrowserGuiState::createDefaultInputValues(type);
}

void TKJuce_UniversalPatchBrowser::initialise()
{
    auto& state = *guiState;
    const bool saveMenuOpen = state[Ids::saveMenuVisible];
    // Both flags can be stored as true, since opening the directory panel from the save form
    // leaves the save form's flag set. The save form then wins, and the panel starts hidden.
    const bool directoryPanelOpen = static_cast<bool>(state[Ids::addCollectionVisible]) && !saveMenuOpen;

    setLookAndFeel(&lookAndFeel);
    setOpaque(true);
    // This runs resized at once, before the panels are children; that works because they are all
    // members and already constructed.
    setSize(static_cast<int>(browserDesignWidth), static_cast<int>(browserDesignHeight));

    addAndMakeVisible(patchInfo);
    patchInfo.setOpaque(true);
    addAndMakeVisible(library);

    library.refreshButton.onClick = [this] { startRefresh(); };
    // A double-click closes the browser through the close button's own handler, except while the
    // program change list is shown.
    library.patchList.onDoubleClick = [this]
    {
        if (!library.showProgChange)
            bottomBar.closeButton.triggerClick();
    };

    library.onFavouriteChanged = [this](bool favourite, juce::ValueTree& entry)
    { setPatchFavState(favourite, entry); };
    library.onAlphaChanged = [this](int alpha, juce::ValueTree& entry) { setPatchAlphaState(alpha, entry); };
    library.collectionList.onRename = [this](juce::Identifier newName, juce::Identifier oldName)
    { startCollectionRename(newName.toString(), oldName.toString()); };
    renameTask.workFunction = [this] { renameCollection(&renameTask); };
    renameTask.completionFunction = [this] { reloadLibrary(); };
    library.conversionFolder = [this] { return saveForm.saveDirectory; };
    // The save form's tags and the import/export panel's collections both come from the library,
    // so both are read again after it is rebuilt.
    library.onLibraryRebuilt = [this]
    {
        saveForm.rebuildTagLists();
        directoryPanel.importExportPanel.updateCollectionList();
    };

    addAndMakeVisible(bottomBar);
    bottomBar.setOpaque(true);
    bottomBar.setMode(directoryPanelOpen ? TKJuce_UPB_BottomBar::directoryPanelMode
                                         : (saveMenuOpen ? TKJuce_UPB_BottomBar::saveFormMode
                                                         : TKJuce_UPB_BottomBar::libraryMode));

    bottomBar.previousButton.onClick = [this] { library.selectPrevious(); };
    bottomBar.nextButton.onClick = [this] { library.selectNext(); };
    bottomBar.randomButton.onClick = [this] { library.selectRandomPatch(); };
    // onStateChange also reports hovering. Only the pressed state holds the note; a change to any
    // other state releases it.
    bottomBar.auditionButton.onStateChange = [this]
    { setAuditionHeld(bottomBar.auditionButton.getState() == juce::Button::buttonDown); };
    // The notification is asynchronous, so it arrives once the handler below is set, and writes
    // the note back as the slider took it.
    bottomBar.auditionNoteSlider.setValue(patchManager.auditionNote, juce::sendNotificationAsync);
    bottomBar.auditionNoteSlider.onValueChange = [this]
    { patchManager.auditionNote = static_cast<int>(bottomBar.auditionNoteSlider.getValue()); };
    bottomBar.clearButton.onClick = [this] { saveForm.clearForm(); };
    bottomBar.saveButton.onClick = [this]
    {
        if (bottomBar.saveButton.quick)
            doQuickSave();
        else
            doSaveAs();
    };

    addAndMakeVisible(saveForm);
    saveForm.setOpaque(true);
    saveForm.setVisible(saveMenuOpen);
    saveForm.refreshButton.onClick = [this] { startRefresh(); };
    saveForm.directoriesButton.onClick = [this] { showDirectoryPanel(); };
    saveForm.onDirectoryChosen = [this](juce::String path) { directoryPanel.setSaveLocation(path); };

    // The captions take the macro names of the GUI state, which holds none: they stay empty until a patch
    // is selected below.
    addAndMakeVisible(macroSection);
    macroSection.setOpaque(true);
    for (int i = 0; i < TKJuce_UPB_MacroSection::numMacros; ++i)
        macroSection.getCaption(i).setText(state[PatchIds::macroLabelIds[static_cast<size_t>(i)]].toString(),
                                           juce::dontSendNotification);

    addAndMakeVisible(directoryPanel);
    directoryPanel.setOpaque(true);
    directoryPanel.setVisible(directoryPanelOpen);

    library.directoriesButton.onClick = [this] { showDirectoryPanel(); };
    // The panel keeps a plain pointer; bottomBar is declared before it and so is destroyed after
    // it.
    directoryPanel.bottomBar = &bottomBar;
    directoryPanel.closeButton.onClick = [this] { closeDirectoryPanel(); };
    directoryPanel.onChooseSaveLocation = [this] { saveForm.chooseDirectory(); };
    auto& importExport = directoryPanel.importExportPanel;
    importExport.protectedCollections = patchManager.getProtectedCollectionNames();
    importExport.libraryIndex = &LibraryIndexKeeper::of(patchManager);
    importExport.onImportFinished = [this](int imported, int invalid, int duplicates)
    { showImportAlert(imported, invalid, duplicates); };
    importExport.onLibraryChangedOnDisk = [this] { readLibraryAgain(); };
    library.collectionList.onExport = [this](juce::String collection)
    {
        directoryPanel.importExportPanel.selectedCollection = collection;
        directoryPanel.importExportPanel.exportCollection(true);
    };
    bottomBar.programChangeButton.onClick = [this] { toggleProgramChangeList(); };

    addAndMakeVisible(logo);
    logo.setImage(TKJuce_UPB_LookAndFeel::getLogo());

    // JUCE paints later children in front, so a panel added after the border would cover its
    // lines.
    addAndMakeVisible(border);
    macroSection.attachToParameters(patchManager.valueTreeState, {"macro1", "macro2", "macro3", "macro4"});

    // The patch is selected first, because the marked entry is read from the database straight
    // afterwards. The entry below is a reference to the database's own selectedEntry, not a
    // separate one.
    database.selectPatch(patchManager.getCurrentPatchName(), false);
    database.selectedEntry = database.markedEntry();
    auto& entry = database.selectedEntry;
    library.patchList.selectedPatchChanged(entry);
    if (firstOfInstance)
        saveForm.selectedPatchChanged(entry);
    macroSection.selectedPatchChanged(entry);
    patchInfo.selectedPatchChanged(entry);
}

void TKJuce_UniversalPatchBrowser::startRefresh()
{
    library.refreshTask.launchThread();
}

void TKJuce_UniversalPatchBrowser::readLibraryAgain()
{
    if (!library.refreshTask.isJobRunning())
        startRefresh();
}

// Releases the held note before starting another, so at most one audition note sounds. If 60 went
// on and the slider then moved to 64, release still sends the note-off for 60. A second call with
// true restarts the note at the slider's present value, and a call with false when nothing is held
// does nothing.
void TKJuce_UniversalPatchBrowser::setAuditionHeld(bool held)
{
    auto& keyboard = patchManager.auditionKeyboardState;
    if (heldAuditionNote >= 0)
    {
        // The note that went on goes off, also when the note slider moved in between.
        keyboard.noteOff(1, heldAuditionNote, 0.5f);
        heldAuditionNote = -1;
    }
    if (held)
    {
        heldAuditionNote = patchManager.auditionNote;
        keyboard.noteOn(1, heldAuditionNote, 0.5f);
    }
}

// For a plain scale of 1.5 without translation and a font scale of 1.2, the height is 50 x 1.5 x
// 1.2 = 90.
void TKJuce_UniversalPatchBrowser::setScaleTransform(const juce::AffineTransform& transform)
{
    scaleTransform = transform;
    // The suggestion menus open unscaled at the mouse: their items are as high on screen as 50 design
    // units of the editor (the y of the point (50, 50) under its transform), at the font scale.
    const auto height =
        (transform.mat10 * 50.0f + transform.mat11 * 50.0f + transform.mat12) * browserFontScale;
    saveForm.setSuggestionItemHeight(height);
}

void TKJuce_UniversalPatchBrowser::setFontScale(float scale)
{
    // The scale is shared by the whole process, so it is written only when this browser's own kind
    // of look is in effect; the refreshes below run either way.
    if (dynamic_cast<TKJuce_UPB_LookAndFeel*>(&getLookAndFeel()) != nullptr)
        browserFontScale = scale;
    repaint();
    directoryPanel.refresh();
    saveForm.refreshTagLists();
    saveForm.refreshTextBars();
    library.refresh();
    patchInfo.refresh();
    // The suggestion height is a product of the transform and the font scale, so it is worked out
    // again from the transform kept by the last call.
    setScaleTransform(scaleTransform);
    macroSection.refresh();
    resized();
}

// The form's fields, tags and flags are reset and the library's tag filters opened before "Init"
// is selected, so the selection comes last and meets no leftover input.
void TKJuce_UniversalPatchBrowser::loadInitPatch()
{
    saveForm.clearForm();
    for (auto* list :
         {&saveForm.collectionList, &saveForm.categoryList, &saveForm.typesList, &saveForm.timbresList})
        list->selectNoTag();
    // The two flags are reset differently: alpha is removed altogether, while favourite stays
    // present as the text "0".
    saveForm.inputValues.removeProperty(PatchIds::alpha, nullptr);
    saveForm.inputValues.setProperty(PatchIds::favourite, "0", nullptr);
    library.selectAllTags();
    database.selectPatch("Init", true);
}

void TKJuce_UniversalPatchBrowser::showSaveMenu()
{
    saveForm.setVisible(true);
    guiState->setProperty(Ids::saveMenuVisible, true, nullptr);
    bottomBar.setMode(TKJuce_UPB_BottomBar::saveFormMode);
    // The stored flag of the directory panel is left as it is; initialise ignores it while the
    // save form's flag is set.
    directoryPanel.setVisible(false);
    saveForm.refreshTagLists();
}

bool TKJuce_UniversalPatchBrowser::isSaveMenuVisible() const
{
    return (*guiState)[Ids::saveMenuVisible];
}

void TKJuce_UniversalPatchBrowser::hideSaveMenu()
{
    saveForm.setVisible(false);
    guiState->setProperty(Ids::saveMenuVisible, false, nullptr);
    bottomBar.setMode(TKJuce_UPB_BottomBar::libraryMode);
    directoryPanel.setVisible(false);
    // Both stored flags are now false, so a reopened editor starts in the library view.
    guiState->setProperty(Ids::addCollectionVisible, false, nullptr);
}

void TKJuce_UniversalPatchBrowser::showDirectoryPanel()
{
    directoryPanel.setVisible(true);
    // closeDirectoryPanel compares the folders with this snapshot to decide on a new scan, so it
    // must be taken each time the panel opens, before the user can edit the list.
    directoryPanel.takeDirectorySnapshot();
    guiState->setProperty(Ids::addCollectionVisible, true, nullptr);
    bottomBar.setMode(TKJuce_UPB_BottomBar::directoryPanelMode);
    directoryPanel.importExportPanel.updateCollectionList();
}

void TKJuce_UniversalPatchBrowser::closeDirectoryPanel()
{
    directoryPanel.close();
    if (!directoryPanel.directoriesUnchanged())
        startRefresh();
}

void TKJuce_UniversalPatchBrowser::toggleProgramChangeList()
{
    // The new state is the opposite of what the library shows now, not of the stored flag, which
    // is only written at the end.
    const bool shown = !library.showProgChange;
    library.setShowProgChange(shown);
    if (shown)
        library.patchList.deselectAllQuietly();
    else
        library.patchList.selectPatchByName({});
    guiState->setProperty(Ids::showProgChange, shown, nullptr);
}

void TKJuce_UniversalPatchBrowser::visibilityChanged()
{
    // JUCE calls this on hiding too, when the user could not see a message.
    if (isVisible())
        library.tellWhatTheScanLeftOut();
}

void TKJuce_UniversalPatchBrowser::paint(juce::Graphics& g)
{
    g.setColour(findColour(juce::ResizableWindow::backgroundColourId));
    // The component is declared opaque, so paint must cover all of it; one extra unit on each side
    // keeps the edges filled.
    g.fillRect(getLocalBounds().expanded(1));
}

void TKJuce_UniversalPatchBrowser::resized()
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // Position and size are cut to whole pixels separately. At 1000 x 618 the library gets y = 123
    // and height 432 and so ends at 555, while the bottom bar starts at 556; the background shows
    // in the gap.
    const auto place = [w, h](juce::Component& c, float x, float y, float cw, float ch)
    {
        c.setBounds(static_cast<int>(x * w), static_cast<int>(y * h), static_cast<int>(cw * w),
                    static_cast<int>(ch * h));
    };
    place(macroSection, 0.15f, 0.0f, 0.35f, 0.2f);
    place(patchInfo, 0.5f, 0.0f, 0.5f, 0.2f);
    place(library, 0.0f, 0.2f, 1.0f, 0.7f);
    place(bottomBar, 0.0f, 0.9f, 1.0f, 0.1f);
    // The save form and the directory panel take the library's rectangle. Both were added after
    // it, so whichever is visible lies in front, the directory panel foremost.
    place(saveForm, 0.0f, 0.2f, 1.0f, 0.7f);
    place(directoryPanel, 0.0f, 0.2f, 1.0f, 0.7f);
    place(logo, 0.025f, 0.05f, 0.1f, 0.1f);
    border.setBounds(getLocalBounds());
    // Alerts are laid out over the full area, so they have to follow each change of size as well.
    alertManager.layoutAlerts(getLocalBounds());
}
