/*
 * Runs a complete patch browser inside BrowserHarness and checks what the user would see against
 * the state, manager and database behind it. The tests act through public controls and then read
 * the outcome from the components, from the GUI state tree or from the manager's current patch.
 * Button clicks and several updates arrive through the message loop, so those tests pump messages
 * before checking. View choices, form input and the audition note are kept outside the browser, so
 * h.open() can build a new one that picks them up; a test then goes on with the reference open()
 * returned.
 */
#include "BrowserHarness.h"
#include "TestDisplay.h"
#include "gui/browser/BrowserGuiState.h"

#include <gtest/gtest.h>

namespace
{
namespace Ids = BrowserGuiState;
using test::BrowserHarness;

// The bottom bar's visible controls are compared with these lists as whole arrays, so a missing,
// extra, renamed or reordered control fails the test.
const juce::StringArray browserLibraryControls{"Prev",   "Next",     "Init Patch",  "Close",
                                               "Random", "Audition", "Prog Change", "note"};
// The save view keeps the first four library controls and puts "Save" and "Clear Boxes" in place
// of the random, audition and program change controls.
const juce::StringArray browserSaveControls{"Prev", "Next", "Init Patch", "Close", "Save", "Clear Boxes"};
const juce::StringArray browserDirectoryControls{"Close", "label"};
} // namespace

TEST(PatchBrowser, FirstBrowserShowsTheLibraryWithEverythingAtItsDefaults)
{
    BrowserHarness h;
    auto& b = *h.browser;
    auto& state = h.state();

    EXPECT_EQ(state.getType(), Ids::GUIProperties);
    EXPECT_FALSE(static_cast<bool>(state[Ids::saveMenuVisible]));
    EXPECT_FALSE(static_cast<bool>(state[Ids::addCollectionVisible]));
    EXPECT_EQ(state[Ids::searchBarText].toString(), "");
    EXPECT_EQ(state[Ids::lastDirectorySaved].toString(), h.rig.user().getFullPathName());
    // One assertion serves four columns, so the property name is streamed to tell which one
    // failed. Row numbers are stored here, unlike in the patch list below, which stores names.
    for (const auto* id : {&Ids::colLBState, &Ids::catLBState, &Ids::typLBState, &Ids::timLBState})
        EXPECT_EQ(*state[*id].getArray(), juce::Array<juce::var>{0}) << id->toString();
    // The patch list selects the loaded patch and records it by name.
    EXPECT_EQ(*state[Ids::patchLBState].getArray(), juce::Array<juce::var>{"Bass One"});

    // The save form's input is a child of the GUI state. ASSERT stops here when it is absent,
    // because reading an invalid tree gives empty values and would look like a row of wrong
    // defaults.
    const auto input = state.getChildWithName(Ids::IVT_State);
    ASSERT_TRUE(input.isValid());
    EXPECT_EQ(input["name"].toString(), "Untitled");
    EXPECT_EQ(input["collection"].toString(), "Init");
    EXPECT_EQ(input["macro_label3"].toString(), "Macro 3");
    EXPECT_TRUE(input.hasProperty("timbres9"));
    // Reading an absent property also gives an empty string, so only hasProperty shows that
    // "notes" has no default at all.
    EXPECT_FALSE(input.hasProperty("notes"));

    EXPECT_EQ(b.getWidth(), 1000);
    EXPECT_EQ(b.getHeight(), 618);
    EXPECT_TRUE(b.getLibrary().isVisible());
    EXPECT_FALSE(b.getSaveForm().isVisible());
    EXPECT_FALSE(b.getDirectoryPanel().isVisible());
    EXPECT_EQ(h.visibleBottomBarControls(), browserLibraryControls);

    // The current patch stays selected and its macro names are the captions.
    EXPECT_EQ(h.selectedName(), "Bass One");
    EXPECT_EQ(h.database().selectedEntry["name"].toString(), "Bass One");
    EXPECT_EQ(b.getMacroSection().getCaption(0).getText(), "Bass One M1");
    EXPECT_EQ(b.getMacroSection().getCaption(1).getText(), "Macro 2");
}

TEST(PatchBrowser, ChildrenSitAtTheirFractionsOfTheBrowser)
{
    BrowserHarness h;
    auto& b = *h.browser;
    // 800 by 500 turns the fractions into whole pixels: the macros start at 0.15 x 800 = 120 and
    // are 0.35 x 800 = 280 wide, the top strip is 0.2 x 500 = 100 high, and the bottom bar takes
    // the last tenth, from 450.
    b.setSize(800, 500);
    EXPECT_EQ(b.getMacroSection().getBounds(), juce::Rectangle<int>(120, 0, 280, 100));
    EXPECT_EQ(b.getPatchInfo().getBounds(), juce::Rectangle<int>(400, 0, 400, 100));
    EXPECT_EQ(b.getLibrary().getBounds(), juce::Rectangle<int>(0, 100, 800, 350));
    // The library, save form and directory panel share one area, so switching views is a matter of
    // visibility and not of layout.
    EXPECT_EQ(b.getSaveForm().getBounds(), b.getLibrary().getBounds());
    EXPECT_EQ(b.getDirectoryPanel().getBounds(), b.getLibrary().getBounds());
    EXPECT_EQ(b.getBottomBar().getBounds(), juce::Rectangle<int>(0, 450, 800, 50));
    for (auto* child : b.getChildren())
    {
        if (child->getName() == "tkLogo")
        {
            // This centres the logo in the 120 by 100 space left of the macros, with 20 pixels
            // free on either side and 25 above and below.
            EXPECT_EQ(child->getBounds(), juce::Rectangle<int>(20, 25, 80, 50));
        }
    }
}

TEST(PatchBrowser, ViewsAndSaveFormInputSurviveRebuildingTheBrowser)
{
    BrowserHarness h;
    h.browser->showSaveMenu();
    EXPECT_TRUE(h.browser->isSaveMenuVisible());
    // Written straight into the form's tree, without an undo manager. The name has to come back in
    // the next browser, which has a form of its own.
    h.browser->getSaveForm().inputValues.setProperty("name", "My Lead", nullptr);
    EXPECT_EQ(h.visibleBottomBarControls(), browserSaveControls);

    auto& reopened = h.open();
    EXPECT_TRUE(reopened.getSaveForm().isVisible());
    EXPECT_FALSE(reopened.getDirectoryPanel().isVisible());
    EXPECT_EQ(reopened.getSaveForm().inputValues["name"].toString(), "My Lead");
    EXPECT_EQ(h.visibleBottomBarControls(), browserSaveControls);

    // Opened over the save form, the directory panel comes back as the save form when the editor reopens.
    reopened.showDirectoryPanel();
    EXPECT_EQ(h.visibleBottomBarControls(), browserDirectoryControls);
    auto& third = h.open();
    EXPECT_TRUE(third.getSaveForm().isVisible());
    EXPECT_FALSE(third.getDirectoryPanel().isVisible());
    EXPECT_EQ(h.visibleBottomBarControls(), browserSaveControls);

    // Opened from the library, it is shown again with only "Close" and the label.
    third.hideSaveMenu();
    EXPECT_EQ(h.visibleBottomBarControls(), browserLibraryControls);
    third.showDirectoryPanel();
    auto& fourth = h.open();
    EXPECT_TRUE(fourth.getDirectoryPanel().isVisible());
    EXPECT_FALSE(fourth.getSaveForm().isVisible());
    EXPECT_EQ(h.visibleBottomBarControls(), browserDirectoryControls);

    fourth.closeDirectoryPanel();
    EXPECT_FALSE(fourth.getDirectoryPanel().isVisible());
    // Hiding the panel is not enough. If the flag stayed set in the state, the next browser would
    // open on the directory panel again.
    EXPECT_FALSE(static_cast<bool>(h.state()[Ids::addCollectionVisible]));
    EXPECT_EQ(h.visibleBottomBarControls(), browserLibraryControls);
}

TEST(PatchBrowser, UnderVst3TheProgramChangeButtonIsNeverShown)
{
    BrowserHarness h(juce::AudioProcessor::wrapperType_VST3);
    auto& b = *h.browser;
    // Derived from the library list, so a control added there is expected under VST3 too.
    auto withoutProgChange = browserLibraryControls;
    withoutProgChange.removeString("Prog Change");
    EXPECT_EQ(h.visibleBottomBarControls(), withoutProgChange);
    // Coming back from another view shows the library's controls again, and the button must not
    // return with them. Both ways back are tried.
    b.showSaveMenu();
    b.hideSaveMenu();
    EXPECT_EQ(h.visibleBottomBarControls(), withoutProgChange);
    b.showDirectoryPanel();
    b.closeDirectoryPanel();
    EXPECT_EQ(h.visibleBottomBarControls(), withoutProgChange);
}

TEST(PatchBrowser, SuggestionItemHeightFollowsTheEditorScaleAndTheFontScale)
{
    BrowserHarness h;
    auto& b = *h.browser;
    auto& form = b.getSaveForm();
    // The menus open unscaled at the mouse: an item is 50 design units of the editor high, at the font scale,
    // in pixels.
    b.setScaleTransform({});
    EXPECT_FLOAT_EQ(form.authorAutoFill.menu.itemHeight, 50.0f);
    // As the editor does: it scales its content and tells the browser.
    h.host.setTransform(juce::AffineTransform::scale(0.8f));
    b.setScaleTransform(juce::AffineTransform::scale(0.8f));
    // 50 x 0.8 = 40: the menu lies outside the scaled editor, so its items must carry the editor's
    // scale themselves.
    EXPECT_FLOAT_EQ(form.authorAutoFill.menu.itemHeight, 40.0f);
    b.setFontScale(1.2f);
    // The two scales multiply: 50 x 0.8 x 1.2 = 48.
    EXPECT_FLOAT_EQ(form.authorAutoFill.menu.itemHeight, 48.0f);
    for (auto* autoFill :
         {&form.macroAutoFill1, &form.macroAutoFill2, &form.macroAutoFill3, &form.macroAutoFill4})
        EXPECT_FLOAT_EQ(autoFill->menu.itemHeight, form.authorAutoFill.menu.itemHeight);
    // The browser reports the font scale alone, without the editor's 0.8.
    EXPECT_FLOAT_EQ(b.getFontScale(), 1.2f);

    // The text fields take the new size on their next update, the patch column's search field too.
    test::pumpMessages(20);
    // 29 x 1.2 = 34.8. The editor's 0.8 is not part of a field's font height, since the transform
    // already shrinks what is drawn inside the editor.
    EXPECT_FLOAT_EQ(b.getLibrary().patchHeader.getSearchBar().getFont().getHeight(), 29.0f * 1.2f);
    EXPECT_FLOAT_EQ(b.getSaveForm().nameBar.getFont().getHeight(), 29.0f * 1.2f);
}

TEST(PatchBrowser, MacroCaptionsAreEmptyWhenNoPatchIsCurrent)
{
    // The second argument starts the harness without a current patch; the assertion below confirms
    // that before anything depends on it.
    BrowserHarness h(juce::AudioProcessor::wrapperType_VST, false);
    ASSERT_EQ(h.manager().getCurrentPatchName(), "");
    auto& macros = h.browser->getMacroSection();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(macros.getCaption(i).getText(), "");
    EXPECT_FALSE(h.database().selectedEntry.isValid());

    // A selection gives them the patch's names.
    h.database().selectPatch("Bass One", true);
    // Only the absence of empty captions is required, because a caption may be the patch's own
    // name or a numbered one such as "Macro 2".
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(macros.getCaption(i).getText().isEmpty());
}

TEST(PatchBrowser, MacroKnobsPlayTheMacroParameters)
{
    BrowserHarness h;
    // Knobs are counted from 0 and parameter names from 1, so knob 2 plays "macro3".
    auto& knob = h.browser->getMacroSection().getKnob(2);
    // The synchronous notification reaches the parameter before setValue returns, so it can be
    // read at once. The way back from parameter to knob needs the message loop, hence the pumping
    // below.
    knob.setValue(0.75, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(h.rig.parameter("macro3").getValue(), 0.75f);
    h.rig.parameter("macro3").setValueNotifyingHost(0.25f);
    // 0.25 is exact in binary, so comparing with == is sound. The result is not checked here
    // because the next line reports the knob's actual value if the wait runs out.
    test::pumpUntil([&] { return knob.getValue() == 0.25; });
    EXPECT_DOUBLE_EQ(knob.getValue(), 0.25);
}

TEST(PatchBrowser, PrevNextAndRandomLoadPatchesOfTheLibrary)
{
    BrowserHarness h;
    auto& bar = h.browser->getBottomBar();
    const auto& library = h.database().libraryTree;
    // Looked up anew on each call, so the waits below see the mark move through the library tree.
    const auto index = [&] { return library.indexOf(h.database().markedEntry()); };
    const auto start = index();
    const auto count = library.getNumChildren();
    ASSERT_EQ(count, 4);

    bar.nextButton.triggerClick();
    // "Next" wraps around: with four patches, a start at index 3 leads to (3 + 1) % 4 = 0.
    // triggerClick posts the click, so the result has to be waited for.
    ASSERT_TRUE(test::pumpUntil([&] { return index() == (start + 1) % count; }));
    EXPECT_EQ(h.manager().getCurrentPatchName(), h.selectedName());
    bar.previousButton.triggerClick();
    ASSERT_TRUE(test::pumpUntil([&] { return index() == start; }));
    bar.randomButton.triggerClick();
    ASSERT_TRUE(test::pumpUntil([&] { return index() != start; }));
    EXPECT_EQ(h.manager().getCurrentPatchName(), h.selectedName());

    // The editor's arrow keys step through the patch list as shown; at its end nothing happens.
    auto& list = h.browser->getPatchList();
    // An entry's type is the patch's name. The row is taken from the list as shown, whose order
    // can differ from that of the library tree used above.
    const auto last = list.getEntry(list.getNumRows() - 1).getType().toString();
    h.database().selectPatch(last, true);
    list.selectNext(false);
    EXPECT_EQ(h.manager().getCurrentPatchName(), last);
    list.selectPrevious(false);
    EXPECT_NE(h.manager().getCurrentPatchName(), last);
    EXPECT_EQ(h.manager().getCurrentPatchName(), h.selectedName());
}

TEST(PatchBrowser, AuditionHoldsItsNoteAndReleasesItAlsoWhenTheBrowserGoes)
{
    BrowserHarness h;
    auto& keyboard = h.manager().auditionKeyboardState;
    auto& bar = h.browser->getBottomBar();
    // The slider takes the manager's note some time after the browser is built; setting it earlier
    // could be overwritten by that update.
    ASSERT_TRUE(test::pumpUntil([&] { return bar.auditionNoteSlider.getValue() == 60.0; }));

    bar.auditionNoteSlider.setValue(72, juce::sendNotificationSync);
    EXPECT_EQ(h.manager().auditionNote, 72);

    // Setting the button's state starts and stops the note, as a mouse press and release would,
    // without needing mouse events.
    bar.auditionButton.setState(juce::Button::buttonDown);
    EXPECT_TRUE(keyboard.isNoteOn(1, 72));
    // Dragged off the button while held: the note stops.
    bar.auditionButton.setState(juce::Button::buttonOver);
    EXPECT_FALSE(keyboard.isNoteOn(1, 72));

    // The note that went on goes off, even when the slider moved while it was held.
    bar.auditionButton.setState(juce::Button::buttonDown);
    // The slider now says 65 while 72 is sounding. A release that read the slider would send the
    // note off for 65 and leave 72 hanging.
    bar.auditionNoteSlider.setValue(65, juce::sendNotificationSync);
    bar.auditionButton.setState(juce::Button::buttonNormal);
    EXPECT_FALSE(keyboard.isNoteOn(1, 72));
    EXPECT_FALSE(keyboard.isNoteOn(1, 65));

    // Closing the editor while "Audition" is held leaves no note sounding.
    bar.auditionButton.setState(juce::Button::buttonDown);
    // The next press plays the slider's new value. Asserted, since the check after closing would
    // prove nothing if no note were on.
    ASSERT_TRUE(keyboard.isNoteOn(1, 65));
    // The bar goes with the browser and must not be used after this. The keyboard state belongs to
    // the manager and can still be read.
    h.close();
    EXPECT_FALSE(keyboard.isNoteOn(1, 65));

    // The manager keeps the note for the next browser.
    auto& reopened = h.open();
    EXPECT_TRUE(
        test::pumpUntil([&] { return reopened.getBottomBar().auditionNoteSlider.getValue() == 65.0; }));
}

TEST(PatchBrowser, DoubleClickClosesOnlyWhileTheProgramChangeColumnIsHidden)
{
    BrowserHarness h;
    auto& b = *h.browser;
    b.toggleProgramChangeList();
    EXPECT_TRUE(static_cast<bool>(h.state()[Ids::showProgChange]));
    // With the program change column shown, a column takes about a sixth of the width instead of a
    // fifth.
    EXPECT_FLOAT_EQ(b.getLibrary().columnFraction, 0.1666f);
    b.getLibrary().patchList.onDoubleClick();
    // A close that does not happen cannot be waited for, so messages are pumped for a while to
    // give a wrong one time to arrive.
    test::pumpMessages(30);
    EXPECT_TRUE(b.isVisible());

    b.toggleProgramChangeList();
    EXPECT_FALSE(static_cast<bool>(h.state()[Ids::showProgChange]));
    EXPECT_FLOAT_EQ(b.getLibrary().columnFraction, 0.2f);
    EXPECT_EQ(h.selectedName(), "Bass One");
    b.getLibrary().patchList.onDoubleClick();
    EXPECT_TRUE(test::pumpUntil([&] { return !b.isVisible(); }));
}

TEST(PatchBrowser, InitPatchClearsTheFormLoadsInitAndCloses)
{
    BrowserHarness h;
    auto& b = *h.browser;
    // The browser is hidden and not destroyed when it closes, so this reference still works for
    // the checks at the end.
    auto& input = b.getSaveForm().inputValues;
    input.setProperty("name", "Half Done", nullptr);
    input.setProperty("alpha", 3, nullptr);
    b.getBottomBar().initButton.triggerClick();
    ASSERT_TRUE(test::pumpUntil([&] { return !b.isVisible(); }));
    EXPECT_EQ(h.manager().getCurrentPatchName(), "Init");
    // The form is emptied, and "Init" fills nothing in.
    EXPECT_EQ(input["name"].toString(), "");
    // The property is removed, not set to an empty value, whereas "favourite" below goes back to
    // its default "0".
    EXPECT_FALSE(input.hasProperty("alpha"));
    EXPECT_EQ(input["favourite"].toString(), "0");
}

TEST(PatchBrowser, AlertsOverAHiddenBrowserShowItUntilTheLastIsAnswered)
{
    BrowserHarness h;
    auto& b = *h.browser;
    b.setVisible(false);
    auto& alerts = b.getAlertManager();
    std::vector<int> answers;
    auto& first = alerts.createAndShowAlert([&](int i) { answers.push_back(i); }, "WARNING", "First", "OK",
                                            "Cancel", {}, false, false);
    // Adding 10 tells this alert's answers from the first one's: its result 2 is recorded as 12.
    auto& second = alerts.createAndShowAlert([&](int i) { answers.push_back(10 + i); }, "WARNING", "Second",
                                             "Yes", "No", "Maybe", false, false);
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(first.getBounds(), b.getLocalBounds());
    ASSERT_TRUE(test::pumpUntil([&] { return second.isVisible(); }));

    ASSERT_TRUE(h.answerAlert(first, 1));
    EXPECT_TRUE(b.isVisible()) << "the second alert is still open";
    ASSERT_TRUE(h.answerAlert(second, 2));
    // The browser was hidden before the alerts came, so it is hidden again once no alert is left.
    EXPECT_FALSE(b.isVisible());
    EXPECT_EQ(answers, (std::vector<int>{1, 12}));
}

TEST(PatchBrowser, DrawsItsFrameLinesInTheHighlightOverThePanels)
{
    BrowserHarness h;
    auto& b = *h.browser;
    const UPB_StyleSheet sheet;
    const auto shot = b.createComponentSnapshot(b.getLocalBounds());
    // The lines at 0.2 and 0.9 of the height, 2 pixels thick, across the whole width.
    for (const int x : {5, 500, 995})
    {
        // The browser is 618 high: 0.2 x 618 = 123.6 and 0.9 x 618 = 556.2, which puts the lines
        // on rows 123 and 556. Both ends and the middle are probed to show that they span the
        // width.
        EXPECT_EQ(shot.getPixelAt(x, 123), sheet.colour1) << x;
        EXPECT_EQ(shot.getPixelAt(x, 556), sheet.colour1) << x;
    }
    // Between them the library's background; below them the bottom bar's, a fifth darker.
    EXPECT_EQ(shot.getPixelAt(500, 300), sheet.colour2);
    EXPECT_EQ(shot.getPixelAt(3, 600), juce::Colour(0xff222222));
}

TEST_ON_SCREEN(PatchBrowser, OnScreenAnAlertTakesTheKeysAndEscapeDoesNotEndOneWithoutButtons)
{
    BrowserHarness h;
    // Keyboard focus needs a native window, so the host goes onto the desktop, and its peer can
    // then be handed the key.
    h.host.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    auto* peer = h.host.getPeer();
    ASSERT_NE(peer, nullptr);
    auto& alerts = h.browser->getAlertManager();
    int results = 0;
    // With the button texts left empty the alert gets no buttons, as for a running task.
    auto& alert =
        alerts.createAndShowAlert([&](int) { ++results; }, "WORKING...", {}, {}, {}, {}, false, false);
    ASSERT_TRUE(test::pumpUntil([&] { return alert.hasKeyboardFocus(true); }));

    // The key arrives as the window system delivers it, at the focused alert, which stays: only its task
    // ends an alert without buttons.
    peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    test::pumpMessages(50);
    ASSERT_EQ(alerts.getAlerts().size(), 1u);
    EXPECT_TRUE(alert.isCurrentlyModal(false));
    EXPECT_EQ(results, 0);
    // Closing takes effect through the message loop, so the list is polled until the alert has
    // left it.
    alert.close();
    EXPECT_TRUE(test::pumpUntil([&] { return alerts.getAlerts().empty(); }));
    // Unlike the hidden browser in the alert test above, this one was visible before the alert and
    // stays so.
    EXPECT_TRUE(h.browser->isVisible());
    h.host.removeFromDesktop();
}
