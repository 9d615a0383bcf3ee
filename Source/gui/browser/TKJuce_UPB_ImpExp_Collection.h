#pragma once

#include "gui/browser/TKJuce_UPB_ListHeader.h"
#include "gui/browser/ThreadTasks.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class TKJuce_UPB_AlertManager;
class LibraryIndexKeeper;

// The list of the library's collections in the "IMPORT/EXPORT COLLECTION" panel: one row per collection,
// a click names the collection the panel acts on.
class ExportListBox : public juce::ListBox, public juce::ListBoxModel, public juce::AsyncUpdater
{
public:
    explicit ExportListBox(juce::ValueTree& collections);

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void handleAsyncUpdate() override;

    // Rows twice the browser's row height, stepped a row at a time; then the content is updated. The
    // directory list is laid out the same way.
    static void refreshTwoLineList(juce::ListBox& list);

    std::function<void(juce::String)> onRowClicked;
    juce::ValueTree* collections;
};

// Writes a collection (the library patches sharing one "collection" tag) to one collection file, reads
// such files back into the user folder, and moves a whole collection to the trash.
//
// A collection file is one zlib stream holding a tree "TARVIK_COLLECTION" with "name" (the file's base
// name), "instrument" ("Zorvan3") and one complete patch tree per patch. An import trusts nothing in it:
// each patch is written under a file name cleaned as saving cleans it, inside the user folder only,
// never over an existing file, and only patches actually written are counted as imported.
class TKJuce_UPB_ImpExp_Collection : public juce::Component, private TKJuce_UPB_MDL_Manager::Listener
{
public:
    enum WarningMessage
    {
        differentInstrument,
        corruptedFile,
        noUserDirectory,
        collectionExists
    };

    TKJuce_UPB_ImpExp_Collection(TKJuce_UPB_MDL_Manager* database, juce::String libraryCacheFile,
                                 juce::Array<juce::File>& libraryDirectories,
                                 TKJuce_UPB_AlertManager& alerts);
    ~TKJuce_UPB_ImpExp_Collection() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    // ignoreSelection: the collection list's row menu names the collection without a row of this list.
    void exportCollection(bool ignoreSelection);
    void importCollection();
    void updateCollectionList();
    // Asks, then moves every patch of the selected row's collection to the trash (never a protected
    // collection's), and reports the patches that stayed.
    void confirmDelete();

    // The file the import dialog or a test hands over. While the instance's first read of the library runs,
    // the import waits for it: which names and collections the library holds decides what is imported.
    void readCollectionFile(const juce::File& file);
    // The export of selectedCollection into that file.
    void writeCollectionFile(const juce::File& target);
    // Checks and trashes the files on deleteTask's thread; the library, the list and the reports follow
    // when it ends. Ignored while a deletion runs.
    void deleteCollection();

    std::function<void(int imported, int invalid, int duplicates)> onImportFinished;
    // What the last import could not write, for its report: the number of patches, the folder and the
    // system's reason; empty when every patch it took was written.
    juce::String importFailure;
    // A deletion found files that no longer hold the patches the library knows there: the library is to
    // be read again.
    std::function<void()> onLibraryChangedOnDisk;

    TKJuce_UPB_AlertManager& alertManager;
    TKJuce_UPB_MDL_Manager* database;
    juce::String libraryCacheFile;
    juce::ValueTree collections{"expVT"};
    juce::String exportName;
    juce::String selectedCollection;
    juce::Array<juce::File> collectedFiles;
    const juce::Identifier collectionMarker{"TARVIK_COLLECTION"};
    juce::String fileExtension;
    juce::Array<juce::File>& libraryDirectories;
    int importedCount = 0;
    // Collections the panel never deletes; the browser sets the patch manager's list.
    juce::StringArray protectedCollections{"Init"};
    // The library's index, which the browser gives: the panel then finds collections and their patches in
    // it, without reading every entry of the library.
    LibraryIndexKeeper* libraryIndex = nullptr;

    ExportListBox exportList{collections};
    ThreadTasks::FunctionTask deleteTask{"DELETING...", &alertManager};

    TKJuce_UPB_ListHeader titleHeader{"IMPORT/EXPORT COLLECTION"};
    TKJuce_UPB_ListHeader footerHeader{""};
    juce::TextButton exportButton{"Export"}, importButton{"Import"}, deleteButton{"Delete"};

    static constexpr const char* instrumentName = "Zorvan3";

private:
    // The export dialog's answer: the collection file of that name, after asking when another file of
    // that name is there.
    void finishExport(const juce::File& chosen);
    void exportInto(const juce::File& target);
    void collectCollectionFiles();
    // The library's collections, each once, in its order; and the entries of one, in its order.
    juce::StringArray libraryCollections() const;
    std::vector<juce::ValueTree> entriesOfCollection(const juce::String& collection) const;
    void showErrorMessage(WarningMessage message, const juce::String& detail);
    // The collection of the list's selected row; empty when no row is selected.
    juce::String selectedRowCollection() const;
    // Names the patches of the collection that a deletion left in the library.
    void reportUndeleted(const juce::String& collection, const juce::StringArray& kept);
    // The library takes what the deletion's job did; the reports follow unless the panel is closing.
    void finishDeletion(bool report);
    std::unique_ptr<TKJuce_UPB_MDL_Manager::Deletion> deletion;
    juce::String deletedCollection;
    // The first read has landed: the collections are listed, and an import that waited for it runs.
    void libraryRead() override;
    juce::File importWaitingForLibrary;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TKJuce_UPB_ImpExp_Collection)
};
