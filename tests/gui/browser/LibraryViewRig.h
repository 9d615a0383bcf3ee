#pragma once

#include "AlertHost.h"
#include "TestHelpers.h"
#include "gui/browser/LibraryFilterCascade.h"
#include "gui/browser/LibraryIndexKeeper.h"
#include "gui/browser/TKJuce_UPB_PatchList.h"
#include "gui/foundation/FakeMouse.h"
#include "patches/PatchManagerRig.h"

#include <gtest/gtest.h>

#include <map>

namespace libview
{
// A library patch: its tags as the save form writes them (comma-separated lists).
struct TaggedPatch
{
    juce::String name, collection, category = {}, types = {}, timbres = {};
    int favourite = 0;
    int alpha = -1;
};

inline juce::File writeTaggedPatch(const juce::File& folder, const TaggedPatch& p)
{
    auto patch = pmtest::makePatch({p.name, p.collection});
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    metadata.setProperty(PatchIds::category, p.category, nullptr);
    metadata.setProperty(PatchIds::types, p.types, nullptr);
    metadata.setProperty(PatchIds::timbres, p.timbres, nullptr);
    metadata.setProperty(PatchIds::favourite, p.favourite, nullptr);
    if (p.alpha >= 0)
        metadata.setProperty(PatchIds::alpha, p.alpha, nullptr);
    const auto file = folder.getChildFile(p.name + ".xml");
    if (!PatchFileIO::writePatchFile(patch, file))
        ADD_FAILURE() << "could not write " << file.getFullPathName();
    return file;
}

// The five columns of the library view with their cascade, on the product's patch manager over a
// temporary library, inside a parent drawn in the browser's look. Alerts appear over the parent.
class LibraryViewRig
{
public:
    explicit LibraryViewRig(const std::vector<TaggedPatch>& library)
    {
        for (const auto& p : library)
            writeTaggedPatch(pmtest::PatchManagerRig::user(), p);
        auto& manager = rig.start();
        manager.rescanLibrary(nullptr);

        guiState = std::make_shared<juce::ValueTree>("GUIProperties");
        build();
    }

    ~LibraryViewRig()
    {
        juce::ModifierKeys::currentModifiers = {};
        teardown();
    }

    // Builds the columns again on the same GUI state, as a reopened editor does.
    void build()
    {
        teardown();
        auto& manager = *rig.manager;
        auto& db = manager.libraryDatabase;
        collections =
            std::make_unique<TKJuce_UPB_List>("Col_VT", guiState, "colLBState", &manager, &db, &host.alerts);
        categories =
            std::make_unique<TKJuce_UPB_List>("Cat_VT", guiState, "catLBState", &manager, &db, &host.alerts);
        types =
            std::make_unique<TKJuce_UPB_List>("Type_VT", guiState, "typLBState", &manager, &db, &host.alerts);
        timbres = std::make_unique<TKJuce_UPB_List>("Timbre_VT", guiState, "timLBState", &manager, &db,
                                                    &host.alerts);
        patches = std::make_unique<TKJuce_UPB_PatchList>("Patch_VT", guiState, "patchLBState", &manager, &db,
                                                         &host.alerts);
        int x = 0;
        for (juce::ListBox* list :
             {static_cast<juce::ListBox*>(collections.get()), static_cast<juce::ListBox*>(categories.get()),
              static_cast<juce::ListBox*>(types.get()), static_cast<juce::ListBox*>(timbres.get()),
              static_cast<juce::ListBox*>(patches.get())})
        {
            host.addAndMakeVisible(*list);
            list->setBounds(x, 0, 190, 560);
            x += 200;
        }
        for (auto* list : {collections.get(), categories.get(), types.get(), timbres.get()})
            list->setMultipleSelectionEnabled(true);
        collections->columnPosition = -1;
        collections->initListPopup();
        patches->columnPosition = 1;
        // No menu windows without a display: the tests run menu items themselves.
        for (auto* list : {collections.get(), categories.get(), types.get(), timbres.get(),
                           static_cast<TKJuce_UPB_List*>(patches.get())})
            list->showMenu = [](juce::PopupMenu&, juce::Component&, std::function<void(int)>) {};
        cascade =
            std::make_unique<LibraryFilterCascade>(db, LibraryIndexKeeper::of(manager), guiState,
                                                   *collections, *categories, *types, *timbres, *patches);
        cascade->restoreListSelections();
        settle();
    }

    void teardown()
    {
        cascade.reset();
        patches.reset();
        timbres.reset();
        types.reset();
        categories.reset();
        collections.reset();
    }

    // Lets the lists' asynchronous updates run.
    static void settle() { test::pumpMessages(20); }

    // A click on a tag's row ("<ALL>" for the catch-all row) as the list box handles it; Ctrl adds or
    // removes the row.
    void click(TKJuce_UPB_List& list, const juce::String& tag, bool ctrl = false)
    {
        const auto row = tag == "<ALL>" ? 0 : list.findTagRow(tag);
        ASSERT_GE(row, 0) << "no row " << tag;
        clickRow(list, row, ctrl);
        settle();
    }

    // The same for a row by its number, without waiting.
    static void clickRow(TKJuce_UPB_List& list, int row, bool ctrl)
    {
        const auto mods = ctrl ? juce::ModifierKeys(juce::ModifierKeys::commandModifier |
                                                    juce::ModifierKeys::leftButtonModifier)
                               : juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        list.selectRowsBasedOnModifierKeys(row, mods, false);
        list.listBoxItemClicked(row, test::mouseEventAt(list, {5.0f, 5.0f}, mods));
    }

    // The rows as the list box shows them; the patch list's made as entries for it.
    static juce::StringArray rowsOf(const TKJuce_UPB_List& list)
    {
        juce::StringArray rows;
        for (int row = 0; row < const_cast<TKJuce_UPB_List&>(list).getNumRows(); ++row)
        {
            const auto entry = list.getEntry(row);
            rows.add(TKJuce_UPB_List::isAllRow(entry) ? juce::String("<ALL>") : entry.getType().toString());
        }
        return rows;
    }

    static juce::StringArray selectedOf(const TKJuce_UPB_List& list)
    {
        juce::StringArray names;
        const auto rows = list.getSelectedRows();
        for (int i = 0; i < rows.size(); ++i)
        {
            const auto entry = list.getEntry(rows[i]);
            names.add(TKJuce_UPB_List::isAllRow(entry) ? juce::String("<ALL>") : entry.getType().toString());
        }
        return names;
    }

    juce::StringArray patchNames() const
    {
        auto names = rowsOf(*patches);
        names.sort(true);
        return names;
    }

    TKJuce_UPB_MDL_Manager& database() { return rig.manager->libraryDatabase; }
    Zorvan_PatchManager& manager() { return *rig.manager; }

    // A mouse click on a patch row, through the list box row under it.
    void clickPatchRow(int row, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                       int clicks = 1)
    {
        patches->updateContent();
        // The list box's own row component, under the patch row's heart and badge.
        auto* custom = patches->getComponentForRowNumber(row);
        ASSERT_NE(custom, nullptr);
        auto* rowComponent = custom->getParentComponent();
        ASSERT_NE(rowComponent, nullptr);
        juce::ModifierKeys::currentModifiers = mods;
        const auto e = test::mouseEventAt(*rowComponent, {5.0f, 5.0f}, mods, {5.0f, 5.0f}, clicks);
        rowComponent->mouseDown(e);
        rowComponent->mouseUp(e);
        if (clicks > 1)
            rowComponent->mouseDoubleClick(e);
        juce::ModifierKeys::currentModifiers = {};
        settle();
    }

    int patchRow(const juce::String& name) const { return patches->findRow(name); }

    pmtest::PatchManagerRig rig;
    test::AlertHost host;
    std::shared_ptr<juce::ValueTree> guiState;
    std::unique_ptr<TKJuce_UPB_List> collections, categories, types, timbres;
    std::unique_ptr<TKJuce_UPB_PatchList> patches;
    std::unique_ptr<LibraryFilterCascade> cascade;
};
} // namespace libview
