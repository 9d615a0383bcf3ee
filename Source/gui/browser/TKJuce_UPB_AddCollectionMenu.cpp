/*
 * Edits the list of library directories that the panel shares with its owner, beside a panel for
 * import and export. Rows 0 and 1 of the array are the fixed factory and user slots, and further
 * directories follow from row 2, a split that the texts, the menu, adding and removing all depend
 * on. Each edit changes the shared array at once and then triggers an asynchronous refresh of the
 * list box. Folder choices and confirmations arrive later in callbacks, which first check that the
 * panel still exists.
 */
#include "gui/browser/TKJuce_UPB_AddCollectionMenu.h"

#include "gui/browser/BrowserGuiState.h"
#include "gui/browser/BrowserPanelPainting.h"
#include "gui/browser/LibraryIcons.h"
#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/browser/TKJuce_UPB_BottomBar.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "platform/FileServices.h"

namespace
{
// PopupMenu keeps 0 for a dismissed menu, so the ids start at 1.
constexpr int dirMenuRemoveId = 1, dirMenuShowId = 2, dirMenuCountId = 3;

void dirPanelSetIcon(juce::ImageButton& button, const juce::Image& image)
{
    // The key colours are painted in the browser's colours by its look-and-feel.
    button.setImages(false, true, true, image, 1.0f, juce::Colour(0xffff0000), image, 1.0f,
                     juce::Colour(0xff008000), image, 1.0f, juce::Colour(0xff0000ff));
}
} // namespace

AddCollectionListBox::AddCollectionListBox(TKJuce_UPB_AlertManager& alerts,
                                           juce::Array<juce::File>& directories)
    : juce::ListBox({}, nullptr)
    , alertManager(alerts)
    , libraryDirectories(directories)
{
    // Set here rather than passed to the base, because the model methods read libraryDirectories,
    // which is bound only after the base is built.
    setModel(this);
    setMultipleSelectionEnabled(false);
    revealFolder = [](const juce::File& folder) { platform::getFileServices().revealToUser(folder); };
}

int AddCollectionListBox::getNumRows()
{
    return juce::jmax(0, libraryDirectories.size());
}

// Extra directories count from 1, so row 2 reads Extra Directory 1. A cleared factory or user slot
// still has its row, with nothing after the bar.
juce::String AddCollectionListBox::getRowText(int row) const
{
    const auto path = libraryDirectories[row].getFullPathName();
    if (row == 0)
        return "Factory Directory   |  " + path;
    if (row == 1)
        return "User Directory       |  " + path;
    return "Extra Directory " + juce::String(row - 1) + "   |  " + path;
}

void AddCollectionListBox::paintListBoxItem(int row, juce::Graphics& g, int width, int height,
                                            bool rowIsSelected)
{
    // The array changes before the list box is refreshed, so a repaint in between can ask for a
    // row that is gone.
    if (row < 0 || row >= libraryDirectories.size())
        return;
    auto text = getRowText(row);
    if (rowIsSelected)
        text << "   [EDIT]";
    if (auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&getLookAndFeel()))
        look->drawListRow(row, g, width, height, text, rowIsSelected);
}

// Refills the one member menu, so the returned reference shows the latest call's items. The
// actions look up the selected row when they run, not when the menu is built.
const BrowserPopupMenu& AddCollectionListBox::initPopup(bool extraRow)
{
    rowMenu.clear();
    if (extraRow)
        rowMenu.addItem(juce::PopupMenu::Item("Remove")
                            .setID(dirMenuRemoveId)
                            .setAction(
                                [this]
                                {
                                    if (onRemove != nullptr)
                                        onRemove();
                                }));
    rowMenu.addItem(juce::PopupMenu::Item("Show Folder")
                        .setID(dirMenuShowId)
                        .setAction(
                            [this]
                            {
                                // With nothing selected the index is -1, for which juce::Array
                                // returns an empty File, and the test below stops there.
                                const auto folder = libraryDirectories[getSelectedRow()];
                                if (folder != juce::File() && folder.exists() && revealFolder != nullptr)
                                    revealFolder(folder);
                            }));
    rowMenu.addItem(
        juce::PopupMenu::Item("No. of Files").setID(dirMenuCountId).setAction([this] { showNumFiles(); }));
    return rowMenu;
}

void AddCollectionListBox::listBoxItemClicked(int row, const juce::MouseEvent& event)
{
    if (!event.mods.isPopupMenu() && !event.mods.isCtrlDown())
        return;
    // Selecting comes first: both the choice of items and their actions go by the selected row,
    // not by the clicked one.
    selectRow(row);
    initPopup(getSelectedRow() >= 2);
    // The items carry their actions.
    rowMenu.showMenu({}, this);
}

void AddCollectionListBox::showNumFiles()
{
    // A link back up the tree would make the count run for ever.
    const auto folder = libraryDirectories[getSelectedRow()];
    // An empty slot or a folder that no longer exists counts as 0 files.
    const auto count = folder.isDirectory() ? folder
                                                  .findChildFiles(juce::File::findFiles, true, "*.xml",
                                                                  juce::File::FollowSymlinks::noCycles)
                                                  .size()
                                            : 0;
    alertManager.createAndShowAlert([](int) {}, "Compatible Files Found", juce::String(count), "OK", {}, {},
                                    false, false);
}

// A press that reaches the box itself, not one of its rows, clears the selection. The next
// directory chosen is then appended instead of replacing a slot.
void AddCollectionListBox::mouseDown(const juce::MouseEvent& event)
{
    juce::ListBox::mouseDown(event);
    deselectAllRows();
}

// Several triggers before the message loop gets here result in one refresh.
void AddCollectionListBox::handleAsyncUpdate()
{
    ExportListBox::refreshTwoLineList(*this);
}

TKJuce_UPB_AddCollectionMenu::WhiteBorder::WhiteBorder()
{
    // The border lies over the whole left part of the panel, so it must let clicks through to the
    // list and buttons under it.
    setInterceptsMouseClicks(false, false);
}

void TKJuce_UPB_AddCollectionMenu::WhiteBorder::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::white);
    // The line is 2 thick and centred on x: at a width of 700 it covers 697 to 699, inside the
    // component.
    const auto x = static_cast<float>(getWidth() - 2);
    g.drawLine(x, 0.0f, x, static_cast<float>(getHeight()), 2.0f);
}

TKJuce_UPB_AddCollectionMenu::TKJuce_UPB_AddCollectionMenu(juce::Array<juce::File>& directories,
                                                           juce::Array<juce::File>& defaults,
                                                           std::shared_ptr<juce::ValueTree>& state,
                                                           TKJuce_UPB_MDL_Manager* db, juce::String cacheFile,
                                                           TKJuce_UPB_AlertManager& alerts)
    : guiState(state)
    , libraryDirectories(directories)
    , defaultDirectories(defaults)
    , alertManager(alerts)
    , database(db)
    , directoryList(alerts, directories)
    , importExportPanel(db, std::move(cacheFile), directories, alerts)
{
    // Without a saved location the label shows just its heading.
    const auto saved =
        guiState != nullptr ? (*guiState)[BrowserGuiState::lastDirectorySaved].toString() : juce::String();
    locationLabel.setText("Save Location: " + saved, juce::dontSendNotification);
    directoryList.onRemove = [this] { removeSelectedDirectory(); };
    // Called directly, so the list is filled without waiting for the message loop.
    directoryList.handleAsyncUpdate();

    dirPanelSetIcon(saveLocationButton, LibraryIcons::folder());
    dirPanelSetIcon(closeButton, LibraryIcons::circledCross());
    dirPanelSetIcon(addButton, LibraryIcons::circledPlus());
    dirPanelSetIcon(removeButton, LibraryIcons::circledMinus());
    saveLocationButton.onClick = [this]
    {
        if (onChooseSaveLocation != nullptr)
            onChooseSaveLocation();
    };
    addButton.onClick = [this] { chooseDirectoryToAdd(); };
    removeButton.onClick = [this] { removeSelectedDirectory(); };
    resetButton.onClick = [this] { confirmReset(); };

    // Later children lie above earlier ones; the border comes last so that the list and headers do
    // not cover its line.
    for (juce::Component* child :
         {static_cast<juce::Component*>(&titleHeader), static_cast<juce::Component*>(&footerHeader),
          static_cast<juce::Component*>(&directoryList), static_cast<juce::Component*>(&closeButton),
          static_cast<juce::Component*>(&addButton), static_cast<juce::Component*>(&removeButton),
          static_cast<juce::Component*>(&resetButton), static_cast<juce::Component*>(&saveLocationButton),
          static_cast<juce::Component*>(&locationLabel), static_cast<juce::Component*>(&importExportPanel),
          static_cast<juce::Component*>(&whiteBorder)})
        addAndMakeVisible(*child);
}

TKJuce_UPB_AddCollectionMenu::~TKJuce_UPB_AddCollectionMenu() = default;

void TKJuce_UPB_AddCollectionMenu::paint(juce::Graphics& g)
{
    BrowserPanelPainting::fillBackground(g, *this);
}

// The left 0.7 of the width holds the directories, with a header of 0.1 of the height, the list
// with 0.8 and a footer with 0.1; the import and export panel fills the remaining 0.3. The buttons
// lie over the header and footer.
void TKJuce_UPB_AddCollectionMenu::resized()
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    titleHeader.setBoundsRelative(0.0f, 0.0f, 0.7f, 0.1f);
    closeButton.setBoundsRelative(0.01f, 0.025f, 0.05f, 0.05f);
    addButton.setBoundsRelative(0.15f, 0.025f, 0.05f, 0.05f);
    removeButton.setBoundsRelative(0.2f, 0.025f, 0.05f, 0.05f);
    resetButton.setBoundsRelative(0.45f, 0.025f, 0.05f, 0.05f);
    directoryList.setBounds(0, static_cast<int>(0.1f * h), static_cast<int>(0.7f * w),
                            static_cast<int>(0.8f * h));
    importExportPanel.setBoundsRelative(0.7f, 0.0f, 0.3f, 1.0f);
    whiteBorder.setBoundsRelative(0.0f, 0.0f, 0.7f, 1.0f);
    footerHeader.setBoundsRelative(0.0f, 0.9f, 0.7f, 0.1f);
    saveLocationButton.setBoundsRelative(0.01f, 0.92f, 0.05f, 0.06f);
    locationLabel.setBoundsRelative(0.065f, 0.91f, 0.625f, 0.08f);
}

// True if dir is an entry or lies anywhere below one: with /Lib listed, /Lib and /Lib/Bass match,
// but /LibB does not. Cleared slots hold an empty File and are passed over, so an empty dir never
// matches.
bool TKJuce_UPB_AddCollectionMenu::containsDirectory(const juce::File& dir,
                                                     const juce::Array<juce::File>& list)
{
    for (const auto& entry : list)
        if (entry != juce::File() && (dir == entry || dir.isAChildOf(entry)))
            return true;
    return false;
}

// Appends dir. A directory already listed is ignored silently, while one below a listed directory
// brings up the refusal; the exact test has to come first, as containsDirectory is true for both.
void TKJuce_UPB_AddCollectionMenu::addDirectory(const juce::File& dir)
{
    if (libraryDirectories.contains(dir))
        return;
    if (containsDirectory(dir, libraryDirectories))
    {
        showRefusal();
        return;
    }
    lastAddedDirectory = dir;
    libraryDirectories.add(dir);
    directoryList.triggerAsyncUpdate();
}

// Puts dir in the place of the selected row, or at the end when no valid row is selected.
void TKJuce_UPB_AddCollectionMenu::insertDirectory(const juce::File& dir)
{
    const auto row = directoryList.getSelectedRow();
    const auto replaced = row >= 0 && row < libraryDirectories.size() ? row : -1;
    if (containsDirectory(dir, libraryDirectories))
    {
        showRefusal();
        return;
    }
    lastAddedDirectory = dir;
    if (replaced >= 0)
        libraryDirectories.set(replaced, dir);
    else
        libraryDirectories.add(dir);
    directoryList.triggerAsyncUpdate();
}

void TKJuce_UPB_AddCollectionMenu::showRefusal()
{
    alertManager.createAndShowAlert(
        [](int) {}, "WARNING",
        "This directory already exists in the list or as a subfolder in a existing "
        "directory\nCannot add it to the Directory list again.",
        "OK", {}, {}, false, false);
}

void TKJuce_UPB_AddCollectionMenu::chooseDirectoryToAdd()
{
    auto& services = platform::getFileServices();
    // The chooser answers later, and the panel may have been deleted by then; the SafePointer
    // reads as null in that case.
    juce::Component::SafePointer<TKJuce_UPB_AddCollectionMenu> self(this);
    services.chooseFolder("Select a directory to add to the browser", services.getDesktopFolder(),
                          [self](const juce::File& chosen)
                          {
                              // A cancelled chooser, or the filesystem root (no last path segment),
                              // changes nothing.
                              if (self == nullptr || chosen == juce::File() || chosen.isRoot())
                                  return;
                              // The selection is read when the answer arrives. On row 0 or 1 the
                              // chosen folder takes that slot; on an extra row it is added at the
                              // end and the row stays; with no selection insertDirectory appends
                              // it.
                              if (self->directoryList.getSelectedRow() >= 2)
                                  self->addDirectory(chosen);
                              else
                                  self->insertDirectory(chosen);
                          });
}

// Extra rows are taken out, but the two fixed slots are only emptied, since removing one would
// slide the next directory into its place. From factory, user, A, B, removing row 2 leaves
// factory, user, B; removing row 0 leaves an empty slot, user, A, B.
void TKJuce_UPB_AddCollectionMenu::removeSelectedDirectory()
{
    const auto row = directoryList.getSelectedRow();
    if (row < 0 || row >= libraryDirectories.size())
        return;
    if (row >= 2)
        libraryDirectories.remove(row);
    else
        libraryDirectories.set(row, juce::File());
    directoryList.triggerAsyncUpdate();
}

void TKJuce_UPB_AddCollectionMenu::confirmReset()
{
    juce::Component::SafePointer<TKJuce_UPB_AddCollectionMenu> self(this);
    alertManager.createAndShowAlert(
        [self](int result)
        {
            // 0 is the first button, Yes; any other answer changes nothing.
            if (self != nullptr && result == 0)
                self->resetDirectories();
        },
        "WARNING",
        "This will reset the Factory and User Directory back to their default locations.\nDo you want to "
        "continue?",
        "Yes", "No", {}, false, false);
}

void TKJuce_UPB_AddCollectionMenu::resetDirectories()
{
    // A missing default reads as an empty folder; a list shorter than two grows to two.
    libraryDirectories.set(0, defaultDirectories[0]);
    // Slot 0 has to be set before slot 1: juce::Array::set appends when the index is past the end,
    // so in an empty list the reverse order would put the user default first and then overwrite
    // it. Directories from row 2 on stay.
    libraryDirectories.set(1, defaultDirectories[1]);
    directoryList.triggerAsyncUpdate();
}

// Hides the panel and records that in the GUI state. The bottom bar then returns to the save
// form's mode if that form is still marked visible, else to the library's, which is also the case
// without a GUI state.
void TKJuce_UPB_AddCollectionMenu::close()
{
    setVisible(false);
    if (guiState != nullptr)
        guiState->setProperty(BrowserGuiState::addCollectionVisible, false, nullptr);
    const bool saving =
        guiState != nullptr && static_cast<bool>((*guiState)[BrowserGuiState::saveMenuVisible]);
    if (bottomBar != nullptr)
        bottomBar->setMode(saving ? TKJuce_UPB_BottomBar::saveFormMode : TKJuce_UPB_BottomBar::libraryMode);
}

// Changes the label only; the saved location in the GUI state is not written here.
void TKJuce_UPB_AddCollectionMenu::setSaveLocation(const juce::String& path)
{
    locationLabel.setText("Save Location: " + path, juce::sendNotificationAsync);
}

// Brings both lists up to date, as after a change to the shared directories made outside this
// panel.
void TKJuce_UPB_AddCollectionMenu::refresh()
{
    directoryList.triggerAsyncUpdate();
    importExportPanel.exportList.triggerAsyncUpdate();
    repaint();
}
