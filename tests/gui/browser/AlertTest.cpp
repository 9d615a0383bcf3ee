/*
 * Exercises the life of browser alerts on a 1000 x 600 host that lays them out over its whole
 * area. An alert starts as a hidden child, becomes visible and modal only once posted messages
 * run, then reports a button index to its callback and leaves the manager's list. The tests
 * therefore pump the message loop between creating, clicking and checking. Geometry expectations
 * derive from one centred box whose size follows the global browserFontScale.
 */
#include "AlertHost.h"
#include "TestHelpers.h"
#include "PostedMessages.h"
#include "gui/browser/TextBar.h"

#include <gtest/gtest.h>

namespace
{
using test::AlertHost;

// Clicks an alert's button as the user would (the click arrives asynchronously) and waits for the alert
// to go.
void alertTestClick(AlertHost& host, TKJuce_UPB_Alert& alert, int index)
{
    // triggerClick only posts a message, so nothing has happened to the alert until the loop below
    // is pumped.
    alert.getButton(index).triggerClick();
    const auto& open = host.alerts.getAlerts();
    // The predicate rereads the live list and compares addresses only, so the alert is never
    // dereferenced once it is destroyed. A failed ASSERT here returns from this helper alone; the
    // calling test carries on.
    ASSERT_TRUE(test::pumpUntil(
        [&] { return std::none_of(open.begin(), open.end(), [&](auto& a) { return a.get() == &alert; }); }));
}

// Returns an alert that has already been through its message turn. The reference stays good only
// until that alert is closed.
TKJuce_UPB_Alert& alertTestShow(AlertHost& host, std::function<void(int)> onResult, juce::String b1 = "OK",
                                juce::String b2 = {}, juce::String b3 = {})
{
    auto& alert = host.alerts.createAndShowAlert(std::move(onResult), "WARNING", "Something happened.", b1,
                                                 b2, b3, false, false);
    // Without this turn the alert would still be hidden and not modal.
    test::pumpPostedMessages();
    return alert;
}
} // namespace

TEST(UPBAlert, ShowsModalAndOnTopOneMessageTurnAfterItWasCreated)
{
    AlertHost host;
    auto& alert = host.alerts.createAndShowAlert([](int) {}, "WARNING", "Text", "OK", {}, {}, false, false);
    EXPECT_EQ(&alert, host.alerts.getAlerts().back().get());
    EXPECT_EQ(alert.getParentComponent(), &host);
    EXPECT_FALSE(alert.isVisible());
    EXPECT_FALSE(alert.isCurrentlyModal(false));
    EXPECT_EQ(alert.getBounds(), host.getLocalBounds());

    // Showing is a separate, later step than creating, so the same properties checked as false
    // above must now have turned true.
    ASSERT_TRUE(test::pumpUntil([&] { return alert.isVisible(); }));
    EXPECT_TRUE(alert.isCurrentlyModal(false));
    // The last child is the one drawn in front, so the highest index means the alert is on top.
    EXPECT_EQ(host.getIndexOfChildComponent(&alert), host.getNumChildComponents() - 1);
}

TEST(UPBAlert, PlacesTheGivenButtonsByHowManyThereAre)
{
    // Box of a 1000 x 600 area at font scale 1: (250, 150, 500, 300); buttons at y 150 + 236, 62 x 37.
    constexpr int y = 386, w = 62, h = 37;
    // A component that never had its bounds set reports this empty rectangle at the origin.
    const juce::Rectangle<int> unplaced;
    // Fractions of the box are cut to whole pixels: 500 * 0.4375 = 218.75 gives x 250 + 218 = 468,
    // and 500 * 0.125 = 62.5 gives the width 62. With three buttons the outer two sit 100 pixels,
    // a fifth of the box, either side of that place.
    const struct
    {
        const char *b1, *b2, *b3;
        bool attached[3];
        juce::Rectangle<int> bounds[3];
    } cases[] = {
        // With no text at all the first button's place is still worked out, though it is not shown.
        {"", "", "", {false, false, false}, {{468, y, w, h}, unplaced, unplaced}},
        {"OK", "", "", {true, false, false}, {{468, y, w, h}, unplaced, unplaced}},
        {"Yes", "No", "Maybe", {true, true, true}, {{368, y, w, h}, {468, y, w, h}, {568, y, w, h}}},
        // A third button without a second is attached, but then no button is placed.
        {"Yes", "", "Maybe", {true, false, true}, {unplaced, unplaced, unplaced}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.b1) + "|" + c.b2 + "|" + c.b3);
        AlertHost host;
        auto& alert = alertTestShow(
            host, [](int) {}, c.b1, c.b2, c.b3);
        for (int i = 0; i < 3; ++i)
        {
            auto& button = alert.getButton(i);
            EXPECT_EQ(button.getParentComponent() == &alert, c.attached[i]) << i;
            EXPECT_EQ(button.isVisible(), c.attached[i]) << i;
            EXPECT_EQ(button.getBounds(), c.bounds[i]) << i;
            if (c.attached[i])
            {
                // The button's name, not its position, decides the reported index, so the two must
                // agree.
                EXPECT_EQ(TKJuce_UPB_Alert::indexForButtonName(button.getName()), i);
            }
        }
    }
}

// The pair sits 50 pixels either side of the single button's place: 468 - 50 = 418 and 468 + 50 =
// 518. Widths are compared with the look-and-feel's own measurement because they depend on the
// font in use.
TEST(UPBAlert, TwoButtonsTakeTheWidthOfTheirTexts)
{
    AlertHost host;
    auto& alert = alertTestShow(
        host, [](int) {}, "OK", "Cancel");
    auto& ok = alert.getButton(0);
    auto& cancel = alert.getButton(1);
    EXPECT_EQ(ok.getPosition(), juce::Point<int>(418, 386));
    EXPECT_EQ(cancel.getPosition(), juce::Point<int>(518, 386));
    EXPECT_EQ(ok.getHeight(), 37);
    EXPECT_EQ(ok.getWidth(), host.look.getTextButtonWidthToFitText(ok, 37));
    EXPECT_EQ(cancel.getWidth(), host.look.getTextButtonWidthToFitText(cancel, 37));
    EXPECT_GT(cancel.getWidth(), ok.getWidth());
}

// A name that belongs to no button, the empty one included, gives -1 rather than a usable index.
TEST(UPBAlert, ButtonNamesGiveTheReportedIndex)
{
    EXPECT_EQ(TKJuce_UPB_Alert::indexForButtonName("b1"), 0);
    EXPECT_EQ(TKJuce_UPB_Alert::indexForButtonName("b2"), 1);
    EXPECT_EQ(TKJuce_UPB_Alert::indexForButtonName("b3"), 2);
    EXPECT_EQ(TKJuce_UPB_Alert::indexForButtonName("b4"), -1);
    EXPECT_EQ(TKJuce_UPB_Alert::indexForButtonName({}), -1);
}

TEST(UPBAlert, ClickingAButtonReportsItsIndexAndRemovesOnlyThatAlert)
{
    AlertHost host;
    std::vector<juce::String> answers;
    // The name is captured by value because the callback outlives this call; the answers are
    // shared by reference.
    auto answerOf = [&](juce::String name)
    { return [&answers, name](int i) { answers.push_back(name + juce::String(i)); }; };
    auto& first = alertTestShow(host, answerOf("first"), "Yes", "No", "Cancel");
    auto& second = alertTestShow(host, answerOf("second"), "Yes", "No", "Cancel");
    auto& third = alertTestShow(host, answerOf("third"), "Yes", "No", "Cancel");

    // The middle alert goes first, while a newer one is modal above it. The posted click goes
    // straight to the button, so it does not depend on which alert is on top.
    alertTestClick(host, second, 2);
    EXPECT_EQ(answers, std::vector<juce::String>{"second2"});
    // The indexing below needs exactly these two entries, hence an ASSERT. The survivors keep
    // their order of creation.
    ASSERT_EQ(host.alerts.getAlerts().size(), 2u);
    EXPECT_EQ(host.alerts.getAlerts()[0].get(), &first);
    EXPECT_EQ(host.alerts.getAlerts()[1].get(), &third);
    EXPECT_EQ(host.getIndexOfChildComponent(&third) >= 0, true);

    alertTestClick(host, third, 1);
    alertTestClick(host, first, 0);
    EXPECT_EQ(answers, (std::vector<juce::String>{"second2", "third1", "first0"}));
    // The host adds no children of its own, so zero means that the closed alerts were detached
    // from it as well as dropped from the list.
    EXPECT_EQ(host.getNumChildComponents(), 0);
}

TEST(UPBAlert, TextFieldContentArrivesBeforeTheIndex)
{
    AlertHost host;
    std::vector<juce::String> calls;
    auto& alert =
        host.alerts.createAndShowAlert([&](int i) { calls.push_back("index " + juce::String(i)); }, "WARNING",
                                       "New name", "Confirm", "Cancel", {}, false, false);
    // The field and its callback are attached between creation and the message turn that shows the
    // alert.
    alert.addTextEditor("Old");
    alert.onTextEntered = [&](juce::String text) { calls.push_back("text " + text); };
    test::pumpPostedMessages();
    ASSERT_NE(alert.getTextEditor(), nullptr);
    EXPECT_EQ(alert.getTextEditor()->getText(), "Old");
    alert.getTextEditor()->setText("Renamed", true);
    alertTestClick(host, alert, 0);
    EXPECT_EQ(calls, (std::vector<juce::String>{"text Renamed", "index 0"}));

    // A text field without a text callback: only the index.
    calls.clear();
    // onTextEntered stays an empty std::function here; calling it would throw, so the alert has to
    // test it first.
    auto& plain =
        host.alerts.createAndShowAlert([&](int i) { calls.push_back("index " + juce::String(i)); }, "WARNING",
                                       "New name", "Confirm", "Cancel", {}, false, false);
    plain.addTextEditor("x");
    test::pumpPostedMessages();
    alertTestClick(host, plain, 1);
    EXPECT_EQ(calls, std::vector<juce::String>{"index 1"});
}

TEST(UPBAlert, BoxIsHalfTheAreaTimesTheFontScaleWithItsChildrenOnIt)
{
    const struct
    {
        float scale;
        // At scale 1 the box is 500 x 300, leaving margins of 250 and 150. At 1.5 it is 750 x 450,
        // leaving 125 and 75.
        juce::Rectangle<int> box;
    } cases[] = {{1.0f, {250, 150, 500, 300}}, {1.5f, {125, 75, 750, 450}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scale);
        AlertHost host;
        browserFontScale = c.scale;
        auto& question = alertTestShow(
            host, [](int) {}, "OK");
        // Added after the alert was shown and checked without another pump, so adding the field
        // must itself place it.
        question.addTextEditor({});
        EXPECT_EQ(question.getBox(), c.box);
        const auto b = c.box.toFloat();
        // Each offset is cut to a whole number before the box corner is added. At scale 1 the text
        // field's x is 250 + int(118.75) = 368 and its width int(262.5) = 262.
        auto at = [&](float x, float y, float w, float h)
        {
            return juce::Rectangle<int>(c.box.getX() + int(b.getWidth() * x),
                                        c.box.getY() + int(b.getHeight() * y), int(b.getWidth() * w),
                                        int(b.getHeight() * h));
        };
        EXPECT_EQ(question.getTextEditor()->getBounds(), at(0.2375f, 0.5875f, 0.525f, 0.125f));
        EXPECT_EQ(question.getButton(0).getBounds(), at(0.4375f, 0.7875f, 0.125f, 0.125f));

        auto& progress =
            host.alerts.createAndShowAlert([](int) {}, "REFRESHING...", {}, {}, {}, {}, true, false);
        // juce::ProgressBar keeps a reference to this variable, so it has to exist for as long as
        // the bar reads it.
        double value = 0.25;
        progress.setProgressBar(std::make_unique<juce::ProgressBar>(value));
        EXPECT_EQ(progress.getProgressBar()->getBounds(), at(0.2375f, 0.4375f, 0.525f, 0.125f));
        progress.close();
    }
}

TEST(UPBAlertManager, AParentHiddenBeforeTheFirstAlertIsHiddenAgainOnlyWhenTheLastCloses)
{
    const struct
    {
        bool parentVisible;
        // Covers both closing orders for a visible and a hidden parent.
        bool closeFirstOpenedFirst;
    } cases[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(int(c.parentVisible)) + juce::String(int(c.closeFirstOpenedFirst)));
        AlertHost host;
        host.setVisible(c.parentVisible);
        // The second alert opens from the first one's answer, as a confirmation starting a task does.
        TKJuce_UPB_Alert* second = nullptr;
        auto& first = alertTestShow(
            host,
            [&](int answer)
            {
                // Only the first button opens a follow-up. The other branch closes this alert with
                // index 1, so nothing new appears there.
                if (answer == 0)
                    second = &host.alerts.createAndShowAlert([](int) {}, "WARNING", "Next", "OK", {}, {},
                                                             false, false);
            },
            "Yes", "No");
        EXPECT_TRUE(host.isVisible());
        // The alert records the parent's state from before it was shown; by now the host is
        // visible in either case.
        EXPECT_EQ(first.parentWasHidden, !c.parentVisible);
        if (c.closeFirstOpenedFirst)
        {
            alertTestClick(host, first, 0);
            ASSERT_NE(second, nullptr);
            // The follow-up was created inside the first alert's callback, so hiding the parent
            // must take account of alerts added during the answer.
            EXPECT_TRUE(host.isVisible()) << "an alert is still open";
            // Gives the follow-up its own message turn, so it is showing before it is clicked.
            test::pumpPostedMessages();
            alertTestClick(host, *second, 0);
        }
        else
        {
            // Both open, the newer closes first.
            second = &alertTestShow(host, [](int) {});
            alertTestClick(host, *second, 0);
            EXPECT_TRUE(host.isVisible()) << "an alert is still open";
            // The older alert is at the front of the list, now its only entry.
            alertTestClick(host, *host.alerts.getAlerts().front(), 1);
        }
        EXPECT_TRUE(host.alerts.getAlerts().empty());
        EXPECT_EQ(host.isVisible(), c.parentVisible);
    }
}

TEST(UPBAlert, OnlyItsButtonsOrItsTaskEndAnAlertNeverTheEscapeKey)
{
    AlertHost host;
    std::vector<int> results;
    auto& withButtons = alertTestShow(
        host, [&](int i) { results.push_back(i); }, "Yes", "No");
    auto& buttonless = alertTestShow(host, [&](int i) { results.push_back(i); }, {});
    // With an empty first text no button is attached, so a user has nothing to click on this
    // alert.
    ASSERT_EQ(buttonless.getNumChildComponents(), 0);

    // Escape, wherever it lands, ends neither the buttonless alert nor the question.
    for (auto* alert : {&buttonless, &withButtons})
        alert->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    // A close caused by the key could be posted rather than immediate, so pending messages run
    // before the count is checked.
    test::pumpPostedMessages();
    EXPECT_EQ(host.alerts.getAlerts().size(), 2u);
    EXPECT_TRUE(results.empty());

    // In a question's text field Escape only takes the focus away; the text arrives with the button.
    juce::String delivered;
    auto& question = alertTestShow(
        host, [&](int i) { results.push_back(i); }, "Confirm", "Cancel");
    question.addTextEditor("name");
    question.onTextEntered = [&](juce::String text) { delivered = text; };
    question.getTextEditor()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    test::pumpPostedMessages();
    EXPECT_EQ(host.alerts.getAlerts().size(), 3u);
    alertTestClick(host, question, 0);
    EXPECT_EQ(delivered, "name");
    EXPECT_EQ(results, std::vector<int>{0});

    // The question ends with its button, the buttonless alert only when its owner closes it.
    alertTestClick(host, withButtons, 1);
    // Closing from code reports no index: the results checked below hold just the two button
    // answers.
    buttonless.close();
    EXPECT_TRUE(test::pumpUntil([&] { return host.alerts.getAlerts().empty(); }));
    EXPECT_EQ(results, (std::vector<int>{0, 1}));
}

TEST(UPBAlert, DrawsItsBoxThroughTheLookAndFeelAndNothingAroundIt)
{
    AlertHost host;
    auto& alert = alertTestShow(
        host, [](int) {}, "OK");
    // The alert fills the host, so at scale 1 pixel positions equal host coordinates and the box
    // covers x 250 to 749 and y 150 to 449. The point (600, 150) is therefore on its top row,
    // while (100, 100) and (900, 500) lie outside.
    const auto image = alert.createComponentSnapshot(alert.getLocalBounds(), true, 1.0f);
    // Inside the box, below the title and away from the message and button: the browser's dark face.
    EXPECT_EQ(image.getPixelAt(300, 400), juce::Colour(0xff2b2b2b));
    // The frame in the highlight colour, and nothing painted outside the box.
    EXPECT_EQ(image.getPixelAt(600, 150), juce::Colour(0xfffe5000));
    // Zero alpha shows that the surroundings were left unpainted, not filled with some background
    // colour.
    EXPECT_EQ(image.getPixelAt(100, 100).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(900, 500).getAlpha(), 0);
}
