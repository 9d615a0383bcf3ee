#include "gui/browser/TKJuce_UPB_ImpExp_Collection.h"

#include "gui/browser/BrowserPanelPainting.h"
#include "gui/browser/LibraryIndexKeeper.h"
#include "gui/browser/LibraryScanReports.h"
#include "gui/browser/ReplaceFileQuestion.h"
#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "patches/CompressedTreeFile.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchNames.h"
#include "platform/FileServices.h"

#include <set>
#include <utility>

#include <unordered_set>

namespace
{
// The plug-in's four-character code; a collection file's extension is it in lower case + "Col".
constexpr juce::uint32 impExpPluginCode = 0x5a727633; // 'Zrv3'

juce::String impExpExtension()
{
    juce::String code;
    for (int shift = 24; shift >= 0; shift -= 8)
        code << juce::String::charToString(static_cast<juce::juce_wchar>((impExpPluginCode >> shift) & 0xff));
    return "." + code.toLowerCase() + "Col";
}
} // namespace

ExportListBox::ExportListBox(juce::ValueTree& tree)
    : juce::ListBox({}, nullptr)
    , collections(&tree)
{
    setModel(this);
    setMultipleSelectionEnabled(false);
}

int ExportListBox::getNumRows()
{
    return collections->getNumChildren();
}

void ExportListBox::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&getLookAndFeel()))
        look->drawListRow(row, g, width, height, collections->getChild(row).getType().toString(),
                          rowIsSelected);
}

void ExportListBox::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    const auto child = collections->getChild(row);
    if (child.isValid() && onRowClicked != nullptr)
        onRowClicked(child.getType().toString());
}

void ExportListBox::mouseDown(const juce::MouseEvent& event)
{
    juce::ListBox::mouseDown(event);
    deselectAllRows();
}

void ExportListBox::handleAsyncUpdate()
{
    refreshTwoLineList(*this);
}

void ExportListBox::refreshTwoLineList(juce::ListBox& list)
{
    const auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&list.getLookAndFeel());
    const auto scale = look != nullptr ? look->getFontScale() : 1.0f;
    const auto height = juce::jmax(1, static_cast<int>(scale * 35.0f) * 2);
    list.setRowHeight(height);
    list.getViewport()->setSingleStepSizes(20, height);
    list.updateContent();
    list.repaint();
}

TKJuce_UPB_ImpExp_Collection::TKJuce_UPB_ImpExp_Collection(TKJuce_UPB_MDL_Manager* db, juce::String cacheFile,
                                                           juce::Array<juce::File>& directories,
                                                           TKJuce_UPB_AlertManager& alerts)
    : alertManager(alerts)
    , database(db)
    , libraryCacheFile(std::move(cacheFile))
    , fileExtension(impExpExtension())
    , libraryDirectories(directories)
{
    exportList.onRowClicked = [this](juce::String name) { selectedCollection = name; };
    exportList.handleAsyncUpdate();

    addAndMakeVisible(titleHeader);
    addAndMakeVisible(footerHeader);
    addAndMakeVisible(exportList);
    addAndMakeVisible(exportButton);
    addAndMakeVisible(importButton);
    addAndMakeVisible(deleteButton);
    exportButton.onClick = [this] { exportCollection(false); };
    importButton.onClick = [this] { importCollection(); };
    deleteButton.onClick = [this] { confirmDelete(); };
    deleteTask.workFunction = [this] { database->trashFiles(*deletion, &deleteTask); };
    deleteTask.completionFunction = [this] { finishDeletion(true); };
    if (database != nullptr)
        database->addListener(this);
}

TKJuce_UPB_ImpExp_Collection::~TKJuce_UPB_ImpExp_Collection()
{
    // A deletion half way keeps what it did: the files that went leave the library.
    deleteTask.stopJob();
    finishDeletion(false);
    if (database != nullptr)
        database->removeListener(this);
}

void TKJuce_UPB_ImpExp_Collection::libraryRead()
{
    updateCollectionList();
    if (const auto waiting = std::exchange(importWaitingForLibrary, {}); waiting != juce::File())
        readCollectionFile(waiting);
}

void TKJuce_UPB_ImpExp_Collection::paint(juce::Graphics& g)
{
    BrowserPanelPainting::fillBackground(g, *this);
}

void TKJuce_UPB_ImpExp_Collection::resized()
{
    titleHeader.setBoundsRelative(0.0f, 0.0f, 1.0f, 0.1f);
    exportList.setBoundsRelative(0.0f, 0.1f, 1.0f, 0.8f);
    footerHeader.setBoundsRelative(0.0f, 0.9f, 1.0f, 0.1f);
    exportButton.setBoundsRelative(0.1f, 0.915f, 0.2f, 0.07f);
    importButton.setBoundsRelative(0.4f, 0.915f, 0.2f, 0.07f);
    deleteButton.setBoundsRelative(0.7f, 0.915f, 0.2f, 0.07f);
}

void TKJuce_UPB_ImpExp_Collection::updateCollectionList()
{
    // The selection is kept by name: a rebuild must not leave another collection under the selected row.
    const auto previouslySelected = selectedRowCollection();
    collections.removeAllChildren(nullptr);
    for (const auto& name : libraryCollections())
        collections.appendChild(juce::ValueTree(juce::Identifier(name)), nullptr);

    exportList.updateContent();
    const auto keep = previouslySelected.isNotEmpty() ? collections.getChildWithName(previouslySelected)
                                                      : juce::ValueTree();
    if (keep.isValid())
        exportList.selectRow(collections.indexOf(keep), true, true);
    else
        exportList.deselectAllRows();
    exportList.triggerAsyncUpdate();
}

juce::StringArray TKJuce_UPB_ImpExp_Collection::libraryCollections() const
{
    juce::StringArray names;
    if (libraryIndex != nullptr)
    {
        // The index holds each entry's collection as a number: the walk compares numbers.
        const auto& index = libraryIndex->index();
        std::vector<char> offered(static_cast<size_t>(index.numTags()), 0);
        for (LibraryIndex::Slot slot = 0; slot < index.numSlots(); ++slot)
            if (const auto tag = index.tagOf(slot, LibraryIndex::Column::collection);
                index.isLive(slot) && tag != LibraryIndex::noTag && offered[static_cast<size_t>(tag)] == 0)
            {
                offered[static_cast<size_t>(tag)] = 1;
                names.add(index.tagText(tag));
            }
        return names;
    }
    // A set answers "offered already?" for each of thousands of entries.
    std::unordered_set<juce::String> offered;
    if (database != nullptr)
        for (const auto& entry : database->libraryTree)
            if (auto name = entry[PatchIds::collection].toString();
                name.isNotEmpty() && offered.insert(name).second)
                names.add(name);
    return names;
}

std::vector<juce::ValueTree>
TKJuce_UPB_ImpExp_Collection::entriesOfCollection(const juce::String& collection) const
{
    std::vector<juce::ValueTree> entries;
    if (libraryIndex != nullptr)
    {
        const auto& index = libraryIndex->index();
        if (const auto tag = index.findTag(collection); tag != LibraryIndex::noTag)
            for (LibraryIndex::Slot slot = 0; slot < index.numSlots(); ++slot)
                if (index.isLive(slot) && index.tagOf(slot, LibraryIndex::Column::collection) == tag)
                    entries.push_back(index.entryAt(slot));
    }
    else if (database != nullptr)
    {
        for (const auto& entry : database->libraryTree)
            if (entry[PatchIds::collection].toString() == collection)
                entries.push_back(entry);
    }
    return entries;
}

juce::String TKJuce_UPB_ImpExp_Collection::selectedRowCollection() const
{
    const auto row = exportList.getSelectedRow();
    return row >= 0 ? collections.getChild(row).getType().toString() : juce::String();
}

void TKJuce_UPB_ImpExp_Collection::exportCollection(bool ignoreSelection)
{
    if (selectedCollection.isEmpty() || (!ignoreSelection && exportList.getSelectedRow() < 0))
        return;

    auto& services = platform::getFileServices();
    const auto start = services.getDesktopFolder().getChildFile(selectedCollection);
    juce::Component::SafePointer<TKJuce_UPB_ImpExp_Collection> self(this);
    services.chooseFileToSave("Export your collection: " + selectedCollection, start, {},
                              [self](const juce::File& chosen)
                              {
                                  if (self != nullptr)
                                      self->finishExport(chosen);
                              });
}

void TKJuce_UPB_ImpExp_Collection::finishExport(const juce::File& chosen)
{
    if (chosen == juce::File())
        return;
    exportName = chosen.getFileNameWithoutExtension();
    const auto folder = chosen.getParentDirectory();
    if (exportName.isEmpty() || folder == juce::File())
        return;

    // The file written carries the collection extension, so it may be another one than the chooser asked
    // about.
    const auto target = folder.getChildFile(exportName + fileExtension);
    if (ReplaceFileQuestion::needsAsking(target, chosen))
    {
        juce::Component::SafePointer<TKJuce_UPB_ImpExp_Collection> self(this);
        ReplaceFileQuestion::ask(alertManager, target,
                                 [self, target]
                                 {
                                     if (self != nullptr)
                                         self->exportInto(target);
                                 });
        return;
    }
    exportInto(target);
}

void TKJuce_UPB_ImpExp_Collection::exportInto(const juce::File& target)
{
    collectCollectionFiles();
    writeCollectionFile(target);
}

void TKJuce_UPB_ImpExp_Collection::collectCollectionFiles()
{
    // The patches this instance lists, in its library's order: the cache file on disk is whichever instance
    // wrote it last, and may lack a patch listed here.
    collectedFiles.clear();
    if (database == nullptr)
        return;
    for (const auto& entry : entriesOfCollection(selectedCollection))
    {
        const auto path = entry[PatchIds::path].toString();
        if (juce::File::isAbsolutePath(path) && juce::File(path).existsAsFile())
            collectedFiles.add(juce::File(path));
    }
}

void TKJuce_UPB_ImpExp_Collection::writeCollectionFile(const juce::File& target)
{
    // Each patch as its file holds it now.
    juce::ValueTree tree{collectionMarker};
    tree.setProperty(PatchIds::name, target.getFileNameWithoutExtension(), nullptr);
    tree.setProperty("instrument", instrumentName, nullptr);
    for (const auto& file : collectedFiles)
        if (auto xml = PatchFileIO::readXmlFile(file))
            tree.appendChild(juce::ValueTree::fromXml(*xml), nullptr);
    // A file that could not be written whole is not left behind, and the user hears why.
    if (const auto written = writeValueTreeToCompressedFile(tree, target); written.failed())
        alertManager.createAndShowAlert([](int) {}, "WARNING",
                                        "The collection \"" + selectedCollection +
                                            "\" could not be exported.\n" + written.getErrorMessage(),
                                        "OK", {}, {}, false, false);
}

void TKJuce_UPB_ImpExp_Collection::importCollection()
{
    auto& services = platform::getFileServices();
    juce::Component::SafePointer<TKJuce_UPB_ImpExp_Collection> self(this);
    services.chooseFileToOpen("Import a collection", services.getDesktopFolder(), "*" + fileExtension,
                              [self](const juce::File& chosen)
                              {
                                  if (self != nullptr && chosen != juce::File())
                                      self->readCollectionFile(chosen);
                              });
}

void TKJuce_UPB_ImpExp_Collection::readCollectionFile(const juce::File& file)
{
    // Checked against a library that holds only what was saved since the instance started, the names and
    // the collection would pass that the library holds already.
    if (database != nullptr && !database->holdsWholeLibrary())
    {
        importWaitingForLibrary = file;
        return;
    }

    // The compressed-tree reader refuses bombs and trees larger than the file can honestly hold.
    const auto root = loadValueTreeFromCompressedFile(file);
    if (!root.hasType(collectionMarker))
    {
        showErrorMessage(corruptedFile, {});
        return;
    }
    const auto instrument = root["instrument"].toString();
    if (instrument != instrumentName)
    {
        showErrorMessage(differentInstrument, instrument);
        return;
    }

    // The collection is known by the file's name. The patches' own tags are not looked at: the factory
    // "Init" and every patch saved without a collection carry "Init", which every library has. A protected
    // collection cannot be renamed or removed as the warning asks, and an import writes only new files,
    // so its name does not refuse the file either.
    const auto collection = root[PatchIds::name].toString();
    if (database != nullptr && !protectedCollections.contains(collection) &&
        !entriesOfCollection(collection).empty())
    {
        showErrorMessage(collectionExists, collection);
        return;
    }

    const auto userDirectory = libraryDirectories.size() >= 2 ? libraryDirectories[1] : juce::File();
    if (userDirectory == juce::File() || !userDirectory.isDirectory())
    {
        showErrorMessage(noUserDirectory, {});
        return;
    }

    importedCount = 0;
    importFailure = {};
    int invalid = 0, duplicates = 0, notWritten = 0;
    juce::String firstReason;
    std::set<juce::String> namesInThisFile; // as PatchNames::comparable gives them
    for (const auto& patch : root)
    {
        if (TKJuce_UPB_MDL_Manager::isMalformedPatch(patch, {}))
        {
            ++invalid;
            continue;
        }
        const auto name = patch.getChildWithName(PatchIds::metadata)[PatchIds::name].toString();
        const juce::ValueTree probe{PatchIds::Patch, {{PatchIds::name, name}}};
        if ((database != nullptr && database->containsPatchNamed(probe)) ||
            namesInThisFile.count(PatchNames::comparable(name)) > 0)
        {
            ++duplicates;
            continue;
        }

        // The name comes from the file: cleaned into a plain file name inside the user folder, and moved to
        // a free name when another file (another patch, or one whose name cleans the same) is there.
        auto target = PatchFileIO::patchFileFor(userDirectory, name);
        if (target == juce::File() || !target.isAChildOf(userDirectory))
        {
            ++invalid;
            continue;
        }
        if (target.exists())
            target = target.getNonexistentSibling(false);
        juce::String reason;
        PatchFileStamp written;
        if (PatchFileIO::writePatchFile(patch, target, &written, &reason))
        {
            if (database != nullptr)
            {
                database->tellOthersWritten(target, patch, written);
                database->takeOwnFile(target.getFullPathName(),
                                      SharedLibrary::entryAsWritten(target, patch, written));
            }
            namesInThisFile.insert(PatchNames::comparable(name));
            ++importedCount;
        }
        else if (++notWritten == 1)
        {
            firstReason = reason;
        }
    }
    if (notWritten > 0)
        importFailure = juce::String(notWritten) + (notWritten == 1 ? " patch" : " patches") +
                        " could not be written into the folder " + userDirectory.getFullPathName().quoted() +
                        ":\n" + firstReason;

    if (onImportFinished != nullptr)
        onImportFinished(importedCount, invalid, duplicates);
}

void TKJuce_UPB_ImpExp_Collection::showErrorMessage(WarningMessage message, const juce::String& detail)
{
    juce::String text;
    switch (message)
    {
    case differentInstrument:
        text = "The imported file belongs to a different instrument: " + detail;
        break;
    case corruptedFile:
        text = "The imported file is corrupted and cannot be read.";
        break;
    case noUserDirectory:
        text = "Could not place the imported patches in User Directory.\nPlease add a valid User Directory "
               "location and re-attempt the import.";
        break;
    case collectionExists:
        text = "A collection already exists with the name: " + detail +
               "\nTo avoid overwriting patches, please rename or remove the existing collection and try "
               "importing again.";
        break;
    }
    alertManager.createAndShowAlert([](int) {}, "WARNING", text, "OK", {}, {}, false, false);
}

void TKJuce_UPB_ImpExp_Collection::confirmDelete()
{
    juce::Component::SafePointer<TKJuce_UPB_ImpExp_Collection> self(this);
    alertManager.createAndShowAlert(
        [self](int result)
        {
            if (self != nullptr && result == 0)
                self->deleteCollection();
        },
        "WARNING", "Move the selected collection to the trash?\nThis action cannot be undone.", "Delete",
        "Cancel", {}, false, false);
}

void TKJuce_UPB_ImpExp_Collection::deleteCollection()
{
    // Only the row the user sees selected, never a name left over from an export or a rebuild.
    const auto collection = selectedRowCollection();
    if (database == nullptr || collection.isEmpty() || protectedCollections.contains(collection) ||
        deleteTask.isJobRunning())
        return;

    // The library as it is now decides, not the cache file: a patch that the cache still lists in this
    // collection but that has moved to another one since, or whose name another file now holds, stays.
    // Each name once, in library order; a set answers "seen already?" for a collection of thousands.
    juce::StringArray names;
    std::unordered_set<juce::String> seen;
    for (const auto& entry : entriesOfCollection(collection))
        if (auto name = entry[PatchIds::name].toString(); seen.insert(name).second)
            names.add(std::move(name));
    if (names.isEmpty())
        return;

    // A file that no longer holds the patch the library knows there is left alone. The browser follows the
    // removal in its index, so the library's tags need not be gathered for it beforehand (which would walk
    // every entry here).
    deletion = database->beginDeletion(names);
    deletedCollection = collection;
    deleteTask.launchThread();
}

void TKJuce_UPB_ImpExp_Collection::finishDeletion(bool report)
{
    if (deletion == nullptr)
        return;
    const auto done = std::exchange(deletion, nullptr);
    juce::StringArray changed;
    const auto notDeleted = database->finishDeletion(*done, &changed);
    updateCollectionList();
    if (!report)
        return;

    // What else is still in the library was not trashed: its file could not be moved.
    if (!notDeleted.isEmpty())
        reportUndeleted(deletedCollection, notDeleted);
    if (!changed.isEmpty())
    {
        alertManager.createAndShowAlert(
            [](int) {}, "WARNING",
            LibraryScanReports::changedOnDiskMessage(deletedCollection, changed, "deleted"), "OK", {}, {},
            false, false);
        if (onLibraryChangedOnDisk != nullptr)
            onLibraryChangedOnDisk();
    }
}

void TKJuce_UPB_ImpExp_Collection::reportUndeleted(const juce::String& collection,
                                                   const juce::StringArray& kept)
{
    constexpr int namesShown = 4;
    auto shown = kept.joinIntoString(", ", 0, namesShown);
    if (kept.size() > namesShown)
        shown << " and " << (kept.size() - namesShown) << " more";
    alertManager.createAndShowAlert(
        [](int) {}, "WARNING",
        juce::String(kept.size()) + (kept.size() == 1 ? " patch" : " patches") + " of the collection \"" +
            collection + "\" could not be moved to the trash and stayed in the library:\n" + shown +
            (database != nullptr ? "\n" + database->lastTrashFailure : juce::String()),
        "OK", {}, {}, false, false);
}
