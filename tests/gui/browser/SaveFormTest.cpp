#include "SaveFormRig.h"
#include "ShownMenu.h"

using saveform::SaveFormRig;

namespace
{
std::vector<libview::TaggedPatch> saveFormLibrary()
{
    return {{"Keys Patch", "Keys", "Piano", "T01,T02,T03,T04,T05,T06", "Warm"},
            {"Lead Patch", "Leads", "Synth", "T07,T08,T09,T10,T11,T12", "Bright,Cold"}};
}
} // namespace

TEST(SaveForm, TagChoicesBecomeTheInputValues)
{
    SaveFormRig r(saveFormLibrary());
    auto& f = r.form();

    struct Case
    {
        const char* what;
        TKJuce_UPB_EditList* list;
        juce::StringArray clicks;
        juce::Identifier property;
        juce::String expected;
    };
    const std::vector<Case> singles{
        {"a collection", &f.collectionList, {"Leads"}, "collection", "Leads"},
        {"NO TAG as collection", &f.collectionList, {"Leads", "NO TAG"}, "collection", "Init"},
        {"a category", &f.categoryList, {"Synth"}, "category", "Synth"},
        {"NO TAG as category", &f.categoryList, {"Synth", "NO TAG"}, "category", ""},
    };
    for (const auto& c : singles)
    {
        for (const auto& tag : c.clicks)
            SaveFormRig::click(*c.list, tag);
        EXPECT_EQ(r.input()[c.property].toString(), c.expected) << c.what;
    }

    // Eleven types chosen: ten stay, packed from types0 in list order.
    for (const auto* tag : {"T12", "T01", "T02", "T03", "T04", "T05", "T06", "T07", "T08", "T09", "T10"})
        SaveFormRig::click(f.typesList, tag);
    EXPECT_EQ(r.numbered("types"), "T01|T02|T03|T04|T05|T06|T07|T08|T09|T12");

    // Deselecting every type leaves all ten empty; NO TAG does the same.
    for (const auto* tag : {"T01", "T02", "T03", "T04", "T05", "T06", "T07", "T08", "T09", "T12"})
        SaveFormRig::click(f.typesList, tag);
    EXPECT_EQ(r.numbered("types"), "|||||||||");
    SaveFormRig::click(f.timbresList, "Cold");
    EXPECT_EQ(r.numbered("timbres", 0, 2), "Cold|");
    SaveFormRig::click(f.timbresList, "NO TAG");
    EXPECT_EQ(r.numbered("timbres"), "|||||||||");
}

TEST(SaveForm, AddedTagsAreCheckedAndChosen)
{
    SaveFormRig r(saveFormLibrary());
    auto& f = r.form();

    struct Case
    {
        juce::String text;
        bool refused;
        bool added;
    };
    const std::vector<Case> cases{
        {"  x ", false, true},    {"   ", true, false},  {"a,b", true, false},   {"ALL", false, true},
        {"NO TAG", false, false}, {"Init", true, false}, {" Init", false, true}, {"T01", false, false},
    };
    for (const auto& c : cases)
    {
        const auto rowsBefore = f.typesList.getNumRows();
        f.addType.text.setText(c.text, false);
        f.addType.button.triggerClick();
        SaveFormRig::settle();
        EXPECT_EQ(r.alerts().size(), c.refused ? 1u : 0u) << c.text.quoted();
        if (c.refused)
        {
            EXPECT_EQ(r.lastAlert()->getTitle(), "WARNING");
            EXPECT_EQ(r.lastAlert()->getMessage(), "Invalid text, please use valid characters.");
            EXPECT_TRUE(r.answer(0));
        }
        EXPECT_EQ(f.typesList.getNumRows(), rowsBefore + (c.added ? 1 : 0)) << c.text.quoted();
        // The field is emptied only by a tag that was added.
        EXPECT_EQ(f.addType.text.getText(), c.added ? juce::String() : c.text) << c.text.quoted();
    }
    // The new tags are stored with their spaces and chosen; "ALL" is an ordinary tag here, "NO TAG" the
    // list's own row, and only "Init", which no list shows, is refused.
    for (const auto* tag : {"  x ", "ALL", " Init"})
    {
        EXPECT_TRUE(f.typesList.isRowSelected(f.typesList.findTagRow(tag))) << tag;
        EXPECT_TRUE(juce::StringArray::fromTokens(r.numbered("types"), "|", "").contains(tag)) << tag;
    }
}

TEST(SaveForm, TabAndShiftTabFollowTheFormsOrder)
{
    SaveFormRig r;
    auto& f = r.form();
    auto traverser = f.createKeyboardFocusTraverser();

    std::vector<juce::Component*> forwards{&f.addCollection.text};
    for (int i = 0; i < 12; ++i)
        forwards.push_back(traverser->getNextComponent(forwards.back()));
    const std::vector<juce::Component*> expectedForwards{
        &f.addCollection.text, &f.addCategory.text, &f.addType.text, &f.addTimbre.text, &f.nameBar,
        &f.authorBar,          &f.notesBar,         &f.macroBar1,    &f.macroBar2,      &f.macroBar3,
        &f.macroBar4,          &f.macroBar4,        &f.macroBar4};
    EXPECT_EQ(forwards, expectedForwards);

    std::vector<juce::Component*> backwards{&f.nameBar};
    for (int i = 0; i < 6; ++i)
        backwards.push_back(traverser->getPreviousComponent(backwards.back()));
    const std::vector<juce::Component*> expectedBackwards{
        &f.nameBar,          &f.addTimbre.button,   &f.addTimbre.text,    &f.addType.text,
        &f.addCategory.text, &f.addCollection.text, &f.addCollection.text};
    EXPECT_EQ(backwards, expectedBackwards);

    // From outside the order, Tab starts at the first add-tag field.
    EXPECT_EQ(traverser->getNextComponent(&f.collectionList), &f.addCollection.text);
}

TEST(SaveForm, SelectingAPatchFillsTheFormAndInitEmptiesIt)
{
    SaveFormRig r(saveFormLibrary());
    auto& f = r.form();
    r.h.database().selectPatch("Lead Patch", true);
    SaveFormRig::settle();
    EXPECT_EQ(f.nameBar.getText(), "Lead Patch");
    EXPECT_EQ(r.input()["name"].toString(), "Lead Patch");
    EXPECT_EQ(r.input()["collection"].toString(), "Leads");
    EXPECT_EQ(r.numbered("timbres", 0, 3), "Bright|Cold|");
    EXPECT_TRUE(f.collectionList.isRowSelected(f.collectionList.findTagRow("Leads")));
    EXPECT_TRUE(f.timbresList.isRowSelected(f.timbresList.findTagRow("Cold")));

    r.h.database().selectPatch("Init", true);
    SaveFormRig::settle();
    for (auto* bar : {&f.nameBar, &f.authorBar, &f.notesBar, &f.macroBar1})
        EXPECT_TRUE(bar->getText().isEmpty());
    EXPECT_EQ(r.input()["name"].toString(), "");
}

TEST(SaveForm, ReopeningAndRebuildingKeepTheForm)
{
    SaveFormRig r(saveFormLibrary());
    juce::String macro2Before;
    {
        auto& f = r.form();
        SaveFormRig::type(f.nameBar, "Half Done");
        SaveFormRig::type(f.notesBar, "typed just before closing");
        SaveFormRig::click(f.collectionList, "Keys");
        SaveFormRig::click(f.typesList, "T05");
        SaveFormRig::click(f.typesList, "T11");
        // A macro-label suggestion, picked from the menu at the mouse in the browser's look, changes that
        // label only; a dismissed menu changes nothing.
        macro2Before = r.input()["macro_label2"].toString();
        test::ShownMenu shown;
        shown.watch(f.macroAutoFill1.menu);
        r.browser().setScaleTransform(juce::AffineTransform::scale(0.5f));
        f.macroAutoFill1.button.onClick();
        ASSERT_EQ(shown.count, 1);
        EXPECT_TRUE(shown.texts().contains("Cello M1"));
        EXPECT_TRUE(shown.ticked().isEmpty());
        EXPECT_EQ(shown.look, &r.browser().getLookAndFeel());
        EXPECT_TRUE(shown.openedAtTheMouse());
        EXPECT_EQ(shown.options->getStandardItemHeight(), 25) << "50 design units at the editor's scale";
        EXPECT_EQ(shown.options->getTargetComponent(), nullptr);
        shown.choose("Cello M1");
        f.macroAutoFill1.button.onClick();
        shown.chosen(0);
    }
    const auto before = r.input().createCopy();
    EXPECT_EQ(before["macro_label1"].toString(), "Cello M1");
    EXPECT_EQ(before["author"].toString(), "Tester");
    EXPECT_EQ(before["macro_label2"].toString(), macro2Before);

    // Closed at once: the typing has not reached the form's values yet, and must not be lost.
    r.h.open();
    auto& f = r.form();
    EXPECT_EQ(f.nameBar.getText(), "Half Done");
    EXPECT_EQ(r.input()["name"].toString(), "Half Done");
    EXPECT_EQ(r.input()["notes"].toString(), "typed just before closing");
    EXPECT_EQ(r.input()["collection"].toString(), "Keys");
    EXPECT_EQ(r.numbered("types", 0, 3), "T05|T11|");
    EXPECT_TRUE(f.typesList.isRowSelected(f.typesList.findTagRow("T11")));

    // A library change rebuilds the lists: a tag sorting before the chosen ones moves them; the choice
    // follows the names.
    libview::writeTaggedPatch(pmtest::PatchManagerRig::user(), {"Early", "Keys", "", "A00"});
    r.h.manager().rescanLibrary(nullptr);
    f.rebuildTagLists();
    SaveFormRig::settle();
    EXPECT_TRUE(f.typesList.isRowSelected(f.typesList.findTagRow("T05")));
    EXPECT_TRUE(f.typesList.isRowSelected(f.typesList.findTagRow("T11")));
    EXPECT_FALSE(f.typesList.isRowSelected(f.typesList.findTagRow("A00")));
    EXPECT_EQ(r.numbered("types", 0, 3), "T05|T11|");
}

TEST(SaveForm, TheFolderChooserSetsTheSaveLocation)
{
    SaveFormRig r;
    auto& f = r.form();
    const auto chosen = r.h.rig.root.get().getChildFile("Chosen");
    ASSERT_TRUE(chosen.createDirectory());
    // Cancelled, the root: nothing changes; a folder becomes the save location.
    r.files.answers = {juce::File(), juce::File("/"), chosen};
    for (int i = 0; i < 3; ++i)
    {
        f.chooseDirectory();
        SaveFormRig::settle();
        EXPECT_EQ(f.saveDirectory == chosen, i == 2) << i;
    }
    EXPECT_EQ(r.files.requests.back().title, "Select a directory to save your patch...");
    EXPECT_EQ(r.h.state()["lastDirectorySaved"].toString(), chosen.getFullPathName());
}

// Case: a patch whose notes are one long text is selected: the form's notes field lays out no more than a
// frame's worth of them (a word of thousands of characters costs the framework's layout time growing with
// the square of its length), whatever their shape, while the form keeps them whole, so that a quick save
// writes them back unchanged. Notes of an ordinary length stay editable as they are.
TEST(SaveForm, NotesOfAnyLengthAndShapeAreShownInWhatALayoutTakesAndSavedWhole)
{
    test::BrowserHarness h;
    auto& manager = h.manager();
    manager.qsConfimationState.setProperty("state", false, nullptr);
    auto& form = h.browser->getSaveForm();

    const auto repeated = [](const juce::String& unit, int length)
    { return juce::String::repeatedString(unit, length / unit.length() + 1).substring(0, length); };
    const struct
    {
        const char* shape;
        juce::String notes;
        bool shownWhole;
    } cases[] = {
        {"a sentence", "A warm pad for the last chord.", true},
        {"one word of 20000 characters", repeated("abcdefghijklmnopqrstuvwxyz", 20000), false},
        {"words over 40000 characters", repeated("abcdefg ", 40000), false},
        {"lines of 3000 characters", repeated(repeated("wxyz", 3000) + "\n", 12000), false},
        {"one word of 2000 characters", repeated("0123456789", 2000), false},
    };

    for (const auto& c : cases)
    {
        auto patch = pmtest::makePatch({"Noted", "Pads", {{"VCFResonance", 0.4}}});
        patch.getChildWithName(PatchIds::metadata).setProperty(PatchIds::notes, c.notes, nullptr);
        const auto file = h.rig.user().getChildFile("Noted.xml");
        ASSERT_TRUE(PatchFileIO::writePatchFile(patch, file));
        manager.rescanLibrary(nullptr);
        h.database().selectPatch("Noted", true);
        test::pumpMessages(20);

        const auto shown = form.notesBar.getText();
        EXPECT_EQ(form.inputValues[PatchIds::notes].toString(), c.notes) << c.shape;
        if (c.shownWhole)
            EXPECT_EQ(shown, c.notes) << c.shape;
        else
            EXPECT_LE(shown.length(), 1024) << c.shape << ": the field lays out the whole text";
        EXPECT_TRUE(c.notes.startsWith(shown.upToLastOccurrenceOf("...", false, false))) << c.shape;
        EXPECT_EQ(h.browser->getPatchInfo().getNotesValue().getText(), c.notes) << c.shape;

        // Saved again, the notes are what the file held.
        h.rig.parameter("VCFResonance").setValueNotifyingHost(0.6f);
        h.browser->doQuickSave();
        test::pumpMessages(20);
        EXPECT_TRUE(h.browser->getAlertManager().getAlerts().empty()) << c.shape;
        EXPECT_EQ(
            PatchFileIO::readPatchTree(file).getChildWithName(PatchIds::metadata)[PatchIds::notes].toString(),
            c.notes)
            << c.shape;
    }

    // A field showing the beginning of its text is given another: it shows that one, editable again.
    form.setFieldText(form.notesBar, "Short again.");
    EXPECT_EQ(form.notesBar.getText(), "Short again.");
    EXPECT_FALSE(form.notesBar.isReadOnly());
    EXPECT_EQ(form.inputValues[PatchIds::notes].toString(), "Short again.");
}
