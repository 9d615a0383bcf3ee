#include "TestHelpers.h"
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"
#include "gui/editor/EditorFixture.h"
#include "gui/editor/UserControls.h"
#include "gui/editor/Zorvan_GUI.h"
#include "gui/editor/Zorvan_Main_Section.h"
#include "gui/foundation/FakeMouse.h"
#include "gui/foundation/TKJuce_Slider.h"
#include "parameters/MacroManager.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "patches/LibraryFolders.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"
#include "patches/Zorvan_PatchManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <typeindex>
#include <vector>

// The rule: a gesture's undo step is the change the user made. A whole-state change that comes while the
// user still holds a control (a program change by MIDI, Ctrl+Up or Ctrl+Down in the editor, a project
// restored or a patch loaded by the host on its message thread or a thread of its own, UNDO, REDO) ends the
// step before it, and the gesture's step starts from the state the change left. So every UNDO and REDO after
// such a gesture gives a state the user had: each kind of control the hand holds, each change, each thread.

namespace gesture_across
{
// Three patches of the library, neighbours in its list, that differ in every value a held control sets.
const char* const patchNames[] = {"Across 1", "Across 2", "Across 3"};
const float patchPositions[] = {0.2f, 0.8f, 0.5f};

// What the user has: every parameter, the reverb's preset, the macros' mappings and the patch that plays.
struct State
{
    std::vector<float> values;
    std::string macros;
    std::string patch;
    bool operator<(const State& o) const
    {
        return std::tie(values, macros, patch) < std::tie(o.values, o.macros, o.patch);
    }
    bool operator==(const State& o) const
    {
        return values == o.values && macros == o.macros && patch == o.patch;
    }
    bool operator!=(const State& o) const { return !(*this == o); }
};

void PrintTo(const State& s, std::ostream* os)
{
    *os << "\"" << s.patch << "\" with " << s.values.size() << " values";
}

template <typename Work> void onAnotherThread(Work&& work)
{
    std::thread thread(std::forward<Work>(work));
    thread.join();
}

// Lets the message thread take over everything posted to it so far.
void settle()
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    juce::MessageManager::callAsync([done] { *done = true; });
    test::pumpUntil([&done] { return done->load(); });
    test::pumpMessages(1);
}

struct Across
{
    Across()
    {
        f.processor.prepareToPlay(48000.0, 64);
        f.settings().setProperty(Zorvan3AudioProcessor::isExtended, true, nullptr);
        tree().getParameter("DelayTimeSync")->setValueNotifyingHost(1.0f);
        mapped().addMapping(amountTarget);
        mapped().setMappingAmount(amountTarget, 0.25f);
        // The library holds the patches before the editor shows it.
        openEditor();
        test::collectUserControls(f.gui(), f.gui(), tree(), controls);
        juce::StringArray ids;
        for (auto* control : controls)
            ids.add(control->getName());
        f.editor.reset();
        writeLibrary(ids);
        f.processor.getZorvanPatchManager().rescanLibrary(nullptr);
        settle();
        openEditor();
        controls.clear();
        test::collectUserControls(f.gui(), f.gui(), tree(), controls);
        f.main().getPatchBrowser().getLibrary().collectionList.selectTag(0, true);
        settle();
        // A project for each patch: the restores bring them back.
        for (int i = 0; i < 3; ++i)
        {
            manager().loadPatchFile(patchFile(i).getFullPathName());
            settle();
            f.processor.getStateInformation(projects[i]);
        }
        auto slot = manager().progChangeSlots.getChild(0);
        slot.setProperty("assigned_patch", patchNames[2], nullptr);
        slot.setProperty(PatchIds::path, patchFile(2).getFullPathName(), nullptr);
    }

    void openEditor()
    {
        auto& editor = f.open();
        editor.setSize(2607 / 2, 2052 / 2);
        editor.setVisible(true);
        test::pumpMessages(5);
    }

    juce::AudioProcessorValueTreeState& tree() { return f.processor.getParameterTree(); }
    Zorvan_PatchManager& manager() { return f.processor.getZorvanPatchManager(); }
    juce::UndoManager& history() { return f.processor.getUndoManager(); }
    TK_MacroProcessorParameter& mapped()
    {
        return dynamic_cast<TK_MacroProcessorParameter&>(*tree().getParameter("macro1"));
    }

    static juce::File patchFile(int i)
    {
        return getUserPatchesDirectory().getChildFile(juce::String(patchNames[i]) + ".xml");
    }

    State state()
    {
        State s;
        s.values = test::userState(f.processor);
        s.macros = f.processor.getMacroManager().getMacroState().toXmlString().toStdString();
        s.patch = manager().getCurrentPatchName().toStdString();
        return s;
    }

    // Each patch sets every parameter a control of the editor sets to its own position, and leaves the
    // delay's times linked and the macro's mapping as it is.
    void writeLibrary(const juce::StringArray& ids)
    {
        for (int i = 0; i < 3; ++i)
        {
            auto patch = PatchTrees::createEmptyPatchTree();
            auto metadata = patch.getChildWithName(PatchIds::metadata);
            metadata.setProperty(PatchIds::name, patchNames[i], nullptr);
            metadata.setProperty(PatchIds::author, "Tester", nullptr);
            metadata.setProperty(PatchIds::collection, "Across", nullptr);
            metadata.setProperty(PatchIds::category, "Test", nullptr);
            auto data = manager().getParameterData();
            for (const auto& id : ids)
                if (auto* p = tree().getParameter(id))
                    data.getChildWithProperty(PatchIds::id, p->getParameterID())
                        .setProperty(PatchIds::value, patchPositions[i], nullptr);
            for (const auto* id : {"DelayTimeR", "PPCLfoDepth"})
                data.getChildWithProperty(PatchIds::id, id)
                    .setProperty(PatchIds::value, patchPositions[i], nullptr);
            for (const auto* on : {"DelayTimeSync", "DelayState", "ReverbState", "DistState"})
                data.getChildWithProperty(PatchIds::id, on).setProperty(PatchIds::value, 1.0f, nullptr);
            patch.getChildWithName(PatchIds::parameter_data).copyPropertiesAndChildrenFrom(data, nullptr);
            patch.getChildWithName(PatchIds::macro_data)
                .copyPropertiesAndChildrenFrom(f.processor.getMacroManager().getMacroState(), nullptr);
            ASSERT_TRUE(PatchFileIO::writePatchFile(patch, patchFile(i))) << patchNames[i];
        }
    }

    void restore(int i)
    {
        f.processor.setStateInformation(projects[i].getData(), static_cast<int>(projects[i].getSize()));
        settle();
    }

    void press(const char* name)
    {
        auto* button = test::findNamed<juce::Button>(f.gui(), name);
        ASSERT_NE(button, nullptr);
        button->onClick();
        settle();
    }

    // A step of the user's on a knob that no gesture here holds.
    void userStep(float position)
    {
        // A plain knob: a modulatable one would take the X-mod panel's knobs over.
        auto* knob = test::findNamed<TKJuce_Slider>(f.gui(), "ReverbSize");
        ASSERT_NE(knob, nullptr);
        const auto& range = knob->getRange();
        const EditHistory::UserAction press(&history());
        const juce::Slider::ScopedDragNotification drag(*knob);
        knob->setValue(range.getStart() + range.getLength() * position, juce::sendNotificationSync);
    }

    test::EditorFixture f;
    std::vector<juce::Component*> controls;
    juce::MemoryBlock projects[3];
    const juce::String amountTarget{"VCFResonance"};
};

// A control held by the hand: its first half before the change, its second half and its end after it.
struct Hold
{
    std::function<void()> first, second, end;
};

juce::MouseEvent wheelEvent(juce::Component& c, juce::Time at, juce::ModifierKeys mods = {})
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), centre, mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, at, centre, at, 0, false);
}

// A press on the control where it takes hold (a fader's thumb, elsewhere the centre), a drag away from it in
// two halves, and the release.
Hold dragOf(juce::Component& c, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    auto from = c.getLocalBounds().getCentre().toFloat();
    if (auto* slider = dynamic_cast<juce::Slider*>(&c);
        slider != nullptr && (slider->getSliderStyle() == juce::Slider::LinearVertical ||
                              slider->getSliderStyle() == juce::Slider::LinearBarVertical))
        from.y = static_cast<float>(slider->getPositionOfValue(slider->getValue()));
    // Towards the middle of the range, so that both halves move the value.
    auto direction = from.y > static_cast<float>(c.getHeight()) / 2.0f ? -1.0f : 1.0f;
    if (auto* slider = dynamic_cast<juce::Slider*>(&c))
        direction = slider->valueToProportionOfLength(slider->getValue()) > 0.5 ? 1.0f : -1.0f;
    const auto step = direction * juce::jmax(6.0f, static_cast<float>(c.getHeight()) / 6.0f);
    const auto at = [from, step](float n) { return from.translated(0.0f, n * step); };
    return {[&c, from, at, mods]
            {
                c.mouseDown(test::mouseEventAt(c, from, mods, from));
                c.mouseDrag(test::mouseEventAt(c, at(1.0f), mods, from));
            },
            [&c, from, at, mods] { c.mouseDrag(test::mouseEventAt(c, at(2.0f), mods, from)); },
            [&c, from, at, mods] { c.mouseUp(test::mouseEventAt(c, at(2.0f), mods, from)); }};
}

// Notches of one turn of the wheel, a few milliseconds apart: one run, crossed by the change.
Hold wheelRunOf(juce::Component& c)
{
    static auto clock = juce::Time::getCurrentTime();
    clock += juce::RelativeTime::seconds(5.0);
    const auto start = clock;
    const auto notch = [&c](juce::Time at) {
        c.mouseWheelMove(wheelEvent(c, at), juce::MouseWheelDetails{0.0f, 0.25f, false, false, false});
    };
    return {[notch, start] { notch(start); },
            [notch, start] { notch(start + juce::RelativeTime::milliseconds(40)); }, [] {}};
}

struct Kind
{
    std::string name;
    juce::Component* control;
    std::function<Hold(Across&, juce::Component&)> hold;
};

// One control of each kind the editor shows (its class, its slider style, whether its parameter has many
// steps), dragged; the delay's time with its link on, which moves the other time too; a run of the wheel; and
// a macro's amount dragged on a mapped knob with the modifier held.
std::vector<Kind> kindsOf(Across& a)
{
    std::vector<Kind> kinds;
    std::set<std::tuple<std::type_index, int, int>> seen;
    for (auto* control : a.controls)
    {
        auto* slider = dynamic_cast<juce::Slider*>(control);
        auto* parameter = a.tree().getParameter(control->getName());
        if (slider == nullptr)
            continue;
        const std::tuple<std::type_index, int, int> key{
            typeid(*control), static_cast<int>(slider->getSliderStyle()),
            parameter == nullptr ? -1 : parameter->getNumSteps() > 2};
        if (!seen.insert(key).second)
            continue;
        kinds.push_back({"drag of " + control->getName().toStdString() + " (" + typeid(*control).name() + ")",
                         control, [](Across&, juce::Component& c) { return dragOf(c); }});
    }
    if (auto* delay = test::findNamed<TKJuce_Slider>(a.f.gui(), "DelayTimeL"))
        kinds.push_back(
            {"drag of the linked delay time", delay, [](Across&, juce::Component& c) { return dragOf(c); }});
    if (auto* knob = test::findNamed<TKJuce_Slider>(a.f.gui(), "VCFEnvModDepth"))
        kinds.push_back({"wheel run", knob, [](Across&, juce::Component& c) { return wheelRunOf(c); }});
    if (auto* knob = test::findNamed<TKJuce_Slider>(a.f.gui(), a.amountTarget))
        kinds.push_back(
            {"macro amount drag", knob,
             [](Across&, juce::Component& c)
             {
                 auto& held = static_cast<TKJuce_Slider&>(c);
                 held.setMacroAmountModifier(TKJuce_Slider::cmdCtrl);
                 held.setModifierSource([] { return juce::ModifierKeys(juce::ModifierKeys::ctrlModifier); });
                 auto drag = dragOf(c, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier |
                                                          juce::ModifierKeys::leftButtonModifier));
                 const auto end = drag.end;
                 drag.end = [end, &held]
                 {
                     end();
                     held.setModifierSource(nullptr);
                 };
                 return drag;
             }});
    return kinds;
}

struct Change
{
    const char* name;
    std::function<void(Across&)> make;
};

std::vector<Change> messageThreadChanges()
{
    return {
        {"a program change by MIDI",
         [](Across& a)
         {
             juce::MidiBuffer midi;
             midi.addEvent(juce::MidiMessage::programChange(1, 0), 0);
             onAnotherThread(
                 [&a, &midi]
                 {
                     juce::AudioBuffer<float> buffer(2, 64);
                     a.f.processor.processBlock(buffer, midi);
                 });
             EXPECT_TRUE(
                 test::pumpUntil([&a] { return a.manager().getCurrentPatchName() == patchNames[2]; }));
             settle();
         }},
        {"Ctrl+Down in the editor",
         [](Across& a)
         {
             a.f.press(juce::KeyPress::downKey);
             settle();
             EXPECT_EQ(a.manager().getCurrentPatchName(), patchNames[2]);
         }},
        {"Ctrl+Up in the editor",
         [](Across& a)
         {
             a.f.press(juce::KeyPress::upKey);
             settle();
             EXPECT_EQ(a.manager().getCurrentPatchName(), patchNames[0]);
         }},
        {"a restore on the message thread", [](Across& a) { a.restore(0); }},
        {"UNDO", [](Across& a) { a.press("Undo"); }},
        {"REDO", [](Across& a) { a.press("Redo"); }},
    };
}

std::vector<Change> hostThreadChanges()
{
    return {
        {"a restore on a host's thread",
         [](Across& a)
         {
             onAnotherThread(
                 [&a] {
                     a.f.processor.setStateInformation(a.projects[0].getData(),
                                                       static_cast<int>(a.projects[0].getSize()));
                 });
             settle();
         }},
        {"a patch loaded on a host's thread",
         [](Across& a)
         {
             onAnotherThread([&a] { a.manager().loadPatchFile(Across::patchFile(2).getFullPathName()); });
             settle();
             EXPECT_EQ(a.manager().getCurrentPatchName(), patchNames[2]);
         }},
    };
}

// Every kind of hold crossed by every change: the user's states are noted as they come, and after the
// release every UNDO, back to the first step, and every REDO, forward to the last, gives one of them. The
// first UNDO gives the state the change left, with the gesture's second half taken back.
void crossEveryHoldWith(const std::vector<Change>& changes)
{
    Across a;
    auto kinds = kindsOf(a);
    ASSERT_GE(kinds.size(), 10u);
    int crossed = 0;
    for (const auto& change : changes)
        for (auto& kind : kinds)
        {
            SCOPED_TRACE(std::string(change.name) + " across a " + kind.name);
            a.restore(1);
            ASSERT_EQ(a.manager().getCurrentPatchName(), patchNames[1]);
            a.history().clearUndoHistory();
            std::set<State> had{a.state()};
            // Steps before the gesture; one taken back, for the REDO.
            a.userStep(0.3f);
            had.insert(a.state());
            a.userStep(0.7f);
            had.insert(a.state());
            a.press("Undo");
            had.insert(a.state());

            auto hold = kind.hold(a, *kind.control);
            hold.first();
            had.insert(a.state());
            change.make(a);
            const auto leftByTheChange = a.state();
            had.insert(leftByTheChange);
            hold.second();
            had.insert(a.state());
            hold.end();
            settle();
            const auto released = a.state();
            // A gesture that changed nothing leaves a REDO taken back before it.
            const bool redoneToTheRelease = !a.history().canRedo();
            had.insert(released);
            ++crossed;

            const auto describe = [&a](const State& s)
            {
                juce::String text = juce::String(s.patch) + ":";
                const auto& parameters = a.f.processor.getParameters();
                for (size_t i = 0; i < s.values.size() && i < static_cast<size_t>(parameters.size()); ++i)
                    if (auto* p = dynamic_cast<juce::RangedAudioParameter*>(parameters[static_cast<int>(i)]);
                        p != nullptr && s.values[i] != p->getValue())
                        text << " " << p->getParameterID() << "=" << s.values[i];
                return text;
            };
            bool first = true;
            while (a.history().canUndo())
            {
                a.press("Undo");
                const auto now = a.state();
                EXPECT_TRUE(had.count(now) > 0) << "an UNDO gave a state the user never had";
                if (first && released != leftByTheChange)
                {
                    EXPECT_EQ(now, leftByTheChange)
                        << "the first UNDO did not give the state the change left ("
                        << describe(leftByTheChange) << ")";
                }
                first = false;
            }
            while (a.history().canRedo())
            {
                a.press("Redo");
                EXPECT_TRUE(had.count(a.state()) > 0) << "a REDO gave a state the user never had";
            }
            if (redoneToTheRelease)
            {
                EXPECT_EQ(a.state(), released)
                    << "the REDOs did not end where the user left it (" << describe(released) << ")";
            }
        }
    EXPECT_EQ(crossed, static_cast<int>(changes.size() * kinds.size()));
}
TEST(GestureAcrossChanges, EveryHeldControlCrossedByAChangeOnTheMessageThreadUndoesToStatesTheUserHad)
{
    crossEveryHoldWith(messageThreadChanges());
}

TEST(GestureAcrossChanges, EveryHeldControlCrossedByAChangeOnAHostsThreadUndoesToStatesTheUserHad)
{
    crossEveryHoldWith(hostThreadChanges());
}
} // namespace gesture_across
