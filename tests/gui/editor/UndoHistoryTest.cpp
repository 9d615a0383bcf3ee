#include "TestHelpers.h"
#include "gui/foundation/FakeMouse.h"
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"
#include "gui/editor/Zorvan3AudioProcessorEditor.h"
#include "gui/editor/Zorvan_GUI.h"
#include "gui/editor/Zorvan_Main_Section.h"
#include "gui/foundation/TKJuce_Slider.h"
#include "parameters/MacroManager.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "patches/LibraryFolders.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"
#include "processor/ProcessorFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The rule: after any sequence of the user's actions, each Undo gives back exactly the state before the
// last step (every parameter value, the macros' mappings and names, the current patch with its file and
// its selection in the library), each Redo the state after it, or it does nothing. Work that is no step
// of the user's either changes nothing of that state or ends the history. The rig keeps the states of the
// steps, checks every action against them, and is driven by a table of sequences and by a random walk.

namespace
{
// Everything an Undo must give back whole.
struct Snapshot
{
    std::vector<float> values;
    juce::String macros, patchName, patchPath, selected;

    bool operator==(const Snapshot& other) const
    {
        return values == other.values && macros == other.macros && patchName == other.patchName &&
               patchPath == other.patchPath && selected == other.selected;
    }
    bool operator!=(const Snapshot& other) const { return !(*this == other); }
};

// A patch of the test library: the instrument's present values with these changed, given as plain values.
struct PatchDesign
{
    juce::String name;
    juce::String collection;
    std::vector<std::pair<juce::String, float>> plainValues;
    // macro number, its name, the mapped target and the amount (no mapping for an empty target)
    int macro = 0;
    juce::String macroName, macroTarget;
    double macroAmount = 0.0;
};

const std::vector<PatchDesign>& library()
{
    static const std::vector<PatchDesign> designs{
        {"Soft", "Pads", {{"VCFResonance", 0.2f}, {"VCO1Amp", 0.8f}}, 2, "Soft Bright", "VCFFreq", 0.1},
        {"Sharp",
         "Pads",
         {{"VCFResonance", 0.8f}, {"VCO1Amp", 0.5f}},
         1,
         "Sharp Drive",
         "VCFResonance",
         0.15},
        {"Near",
         "Keys",
         {{"VCFResonance", 0.2f}, {"DontTrackHostTempo", 0.0f}, {"DelayTimeL", 0.25f}, {"PPCLfoRate", 0.5f}},
         0,
         {},
         {},
         0.0},
        {"Far",
         "Keys",
         {{"VCFResonance", 0.8f}, {"DontTrackHostTempo", 0.0f}, {"DelayTimeL", 1.0f}, {"PPCLfoRate", 4.0f}},
         0,
         {},
         {},
         0.0},
        // Off the beat while the times follow the tempo: a slider that opens or a load with the editor open
        // puts them on the beat.
        {"Drift",
         "Keys",
         {{"VCFResonance", 0.5f},
          {"DontTrackHostTempo", 0.0f},
          {"DelayTimeL", 0.1885f},
          {"PPCLfoRate", 1.0348f},
          {"LFOSync", 1.0f},
          {"LFOFreq", 2.6f}},
         3,
         "Drift Wobble",
         "LFOFreq",
         0.05},
        // Off the beat in milliseconds mode, where nothing snaps until the user chooses the host's tempo.
        {"Loose",
         "Keys",
         {{"VCFResonance", 0.35f},
          {"DontTrackHostTempo", 1.0f},
          {"DelayTimeL", 0.1885f},
          {"PPCLfoRate", 1.0348f},
          {"LFOSync", 0.0f},
          {"LFOFreq", 2.6f}},
         0,
         {},
         {},
         0.0},
    };
    return designs;
}

// The knobs the walk turns, and the switches it clicks.
const juce::StringArray knobIDs{"VCFResonance", "VCFFreq", "VCO1Amp", "DelayTimeL", "PPCLfoRate", "LFOFreq"};
const juce::StringArray switchIDs{"DontTrackHostTempo", "LFOSync", "DelayTimeSync"};

template <typename T> T* findNamed(juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (child->getName() == name)
            if (auto* found = dynamic_cast<T*>(child))
                return found;
        if (auto* found = findNamed<T>(*child, name))
            return found;
    }
    return nullptr;
}

class UndoRig
{
public:
    UndoRig()
    {
        newInstance();
        writeLibrary();
        // The library learns of the files; that is no step of the user's.
        processor->getZorvanPatchManager().rescanLibrary(nullptr);
        // The test starts from a clean history, whatever the set-up left in it.
        processor->getParameterTree().copyState();
        undoManager().clearUndoHistory();
        resetModel();
    }

    ~UndoRig()
    {
        editor.reset();
        processor.reset();
    }

    UndoRig(const UndoRig&) = delete;
    UndoRig& operator=(const UndoRig&) = delete;

    // Runs one action, as "<verb> [argument]", and checks the rule. False once a check failed.
    bool act(const std::string& action)
    {
        log.push_back(action);
        const auto before = snapshot();
        const auto undoBefore = undoCount(), redoBefore = redoCount();

        std::istringstream words(action);
        std::string verb, argument;
        words >> verb;
        std::getline(words >> std::ws, argument);
        const juce::String arg(argument);

        enum class Kind
        {
            step,
            ending,
            neutral,
            opening,
            undo,
            redo
        } kind = Kind::step;

        if (verb == "open")
        {
            openEditor();
            kind = Kind::opening;
        }
        else if (verb == "close")
        {
            editor.reset();
            kind = Kind::neutral;
        }
        else if (verb == "browse")
            browse(arg);
        else if (verb == "program")
            programChange(arg);
        else if (verb == "knob")
            turnKnob(arg);
        else if (verb == "click")
            clickSwitch(arg);
        else if (verb == "map")
            mapToMacro(arg);
        else if (verb == "amount")
            changeMappingAmount(arg);
        else if (verb == "unmap")
            unmap(arg);
        else if (verb == "undo" || verb == "redo")
        {
            pressUndoOrRedo(verb == "undo");
            kind = verb == "undo" ? Kind::undo : Kind::redo;
        }
        else if (verb == "keep")
        {
            savedProject.reset();
            processor->getStateInformation(savedProject.emplace());
            kind = Kind::neutral;
        }
        else if (verb == "restore")
        {
            restoreProject();
            kind = Kind::ending;
        }
        else if (verb == "new")
        {
            newInstance();
            kind = Kind::ending;
        }
        else if (verb == "refresh")
        {
            refreshLibrary();
            kind = Kind::ending;
        }
        else if (verb == "save")
        {
            save(arg);
            kind = Kind::ending;
        }
        else if (verb == "rename")
        {
            renameCollection(arg);
            kind = Kind::ending;
        }
        else if (verb == "delete")
        {
            patchFile(arg).deleteFile();
            kind = Kind::neutral;
        }
        else if (verb == "tick")
        {
            // What the parameter tree's timer does whenever it runs.
            processor->getParameterTree().copyState();
            kind = Kind::neutral;
        }
        else if (verb == "wait")
        {
            test::pumpMessages(arg.isEmpty() ? 20 : arg.getIntValue());
            kind = Kind::neutral;
        }
        else
        {
            fail("unknown action");
            return false;
        }

        // The tree's timer may run right after any action.
        if (tickAfterEachAction)
            processor->getParameterTree().copyState();

        const auto after = snapshot();
        const auto undoAfter = undoCount(), redoAfter = redoCount();
        if (kind == Kind::opening)
            kind = after == before ? Kind::neutral : Kind::ending;

        switch (kind)
        {
        case Kind::step:
            if (undoAfter == undoBefore + 1 && redoAfter == 0)
            {
                states.resize(position + 1);
                states.push_back(after);
                ++position;
            }
            else if (!(after == before && undoAfter == undoBefore && redoAfter == redoBefore))
                fail("a step of the user's is not one step of the history (undo " + juce::String(undoBefore) +
                     " -> " + juce::String(undoAfter) + ", redo " + juce::String(redoBefore) + " -> " +
                     juce::String(redoAfter) + ")");
            break;
        case Kind::ending:
            if (undoAfter != 0 || redoAfter != 0)
                fail("the history goes on after work that is no step of the user's (undo " +
                     juce::String(undoAfter) + ", redo " + juce::String(redoAfter) + ")");
            resetModel();
            break;
        case Kind::neutral:
        case Kind::opening:
            if (after != before)
                fail("the state changed outside the user's steps: " + describe(before, after));
            if (undoAfter != undoBefore || redoAfter != redoBefore)
                fail("the history changed outside the user's steps");
            break;
        case Kind::undo:
            if (undoBefore == 0)
            {
                if (after != before)
                    fail("Undo with nothing to undo changed the state: " + describe(before, after));
            }
            else if (position > 0 && after != states[position - 1])
                fail("Undo did not give back the state before the step: " +
                     describe(states[position - 1], after));
            else if (position > 0)
                --position;
            break;
        case Kind::redo:
            if (redoBefore == 0)
            {
                if (after != before)
                    fail("Redo with nothing to redo changed the state: " + describe(before, after));
            }
            else if (position + 1 < states.size() && after != states[position + 1])
                fail("Redo did not give back the state after the step: " +
                     describe(states[position + 1], after));
            else if (position + 1 < states.size())
                ++position;
            break;
        }

        // The history and the states the user had agree.
        if (!failed && (undoCount() != static_cast<int>(position) ||
                        redoCount() != static_cast<int>(states.size() - 1 - position)))
            fail("the history holds " + juce::String(undoCount()) + " steps to undo and " +
                 juce::String(redoCount()) + " to redo, the user made " + juce::String(position) + " and " +
                 juce::String(static_cast<int>(states.size() - 1 - position)));
        return !failed;
    }

    bool runAll(const std::vector<std::string>& actions)
    {
        for (const auto& action : actions)
            if (!act(action))
                return false;
        return true;
    }

    // One action the walk may do now, drawn by weight from everything the user does; a kind of action the
    // walk has not done yet weighs more, so that a short walk still does every kind.
    std::string chooseAction(std::mt19937& random)
    {
        auto index = [&random](size_t count) { return static_cast<size_t>(random() % count); };
        auto pick = [&](const std::vector<std::string>& list) { return list[index(list.size())]; };
        auto pickID = [&](const juce::StringArray& ids, size_t count)
        { return ids[static_cast<int>(index(count))].toStdString(); };
        auto knob = [&] { return pickID(knobIDs, static_cast<size_t>(knobIDs.size())); };
        // The first three knobs are those the macros map.
        auto mappable = [&] { return pickID(knobIDs, 3); };
        std::vector<std::string> names;
        for (const auto& design : library())
            if (patchFile(design.name).existsAsFile())
                names.push_back(design.name.toStdString());
        const int restores = savedProject.has_value() ? 1 : 0;

        // A walk that deleted every patch goes on without loading any.
        const int loads = names.empty() ? 0 : 1;
        struct Choice
        {
            int weight;
            std::string verb;
            std::function<std::string()> argument;
        };
        auto none = [] { return std::string(); };
        std::vector<Choice> choices;
        if (!editor)
            // With the editor closed: program changes, the host's saves and restores, a new instance.
            choices = {{12, "open", none},          {3 * loads, "program", [&] { return pick(names); }},
                       {2, "tick", none},           {1, "keep", none},
                       {restores, "restore", none}, {1, "new", none}};
        else
            choices = {
                {28 * loads, "browse", [&] { return pick(names); }},
                {24, "knob", knob},
                {28, "undo", none},
                {16, "redo", none},
                {10, "click", [&] { return pickID(switchIDs, static_cast<size_t>(switchIDs.size())); }},
                {6, "map", [&] { return std::to_string(1 + index(4)) + " " + mappable(); }},
                {6, "amount", mappable},
                {2, "unmap", mappable},
                {4, "tick", none},
                {4, "close", none},
                {2 * loads, "program", [&] { return pick(names); }},
                {1, "keep", none},
                {restores, "restore", none},
                {2, "refresh", none},
                {1, "save", [&] { return "Saved " + std::to_string(++saves); }},
                {2, "rename", [&] { return random() % 2 == 0 ? "Pads Keys" : "Keys Pads"; }},
                {loads, "delete", [&] { return pick(names); }},
                {1, "new", none}};

        // A project is kept before one can be restored.
        auto done = verbsDone();
        if (done.count("restore") == 0)
            done.erase("keep");
        for (auto& choice : choices)
            if (done.count(choice.verb) == 0)
                choice.weight *= 20;
        size_t total = 0;
        for (const auto& choice : choices)
            total += static_cast<size_t>(choice.weight);
        auto draw = static_cast<int>(index(total));
        for (const auto& choice : choices)
        {
            if (draw < choice.weight)
            {
                const auto argument = choice.argument();
                return argument.empty() ? choice.verb : choice.verb + " " + argument;
            }
            draw -= choice.weight;
        }
        return "tick";
    }

    // The verbs of the actions done so far.
    std::set<std::string> verbsDone() const
    {
        std::set<std::string> verbs;
        for (const auto& action : log)
            verbs.insert(action.substr(0, action.find(' ')));
        return verbs;
    }

    std::string history() const
    {
        std::string text;
        for (const auto& action : log)
            text += action + "; ";
        return text;
    }

    bool tickAfterEachAction = false;
    bool failed = false;

private:
    void fail(const juce::String& what)
    {
        failed = true;
        ADD_FAILURE() << what << "\n  after: " << history();
    }

    Zorvan_PatchManager& patches() { return processor->getZorvanPatchManager(); }
    juce::UndoManager& undoManager() { return processor->getUndoManager(); }
    int undoCount() { return undoManager().getUndoDescriptions().size(); }
    int redoCount() { return undoManager().getRedoDescriptions().size(); }

    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        auto* p = processor->getParameterTree().getParameter(id);
        if (p == nullptr)
            throw std::runtime_error(("no parameter " + id).toStdString());
        return *p;
    }

    static juce::File patchFile(const juce::String& name)
    {
        return getUserPatchesDirectory().getChildFile(name + ".xml");
    }

    void resetModel()
    {
        states = {snapshot()};
        position = 0;
    }

    Snapshot snapshot()
    {
        Snapshot s;
        for (auto* p : processor->getParameters())
            s.values.push_back(p->getValue());
        s.macros = processor->getMacroManager().getMacroState().toXmlString();
        auto& manager = patches();
        s.patchName = manager.getCurrentPatchName();
        s.patchPath = manager.currentPatchPath;
        s.selected =
            manager.libraryDatabase.libraryTree.getChildWithProperty(PatchIds::selected, true)[PatchIds::name]
                .toString();
        return s;
    }

    juce::String describe(const Snapshot& expected, const Snapshot& actual)
    {
        juce::String text;
        const auto& parameters = processor->getParameters();
        for (size_t i = 0; i < expected.values.size() && i < actual.values.size(); ++i)
            if (expected.values[i] != actual.values[i])
            {
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameters[static_cast<int>(i)]);
                text << (ranged != nullptr ? ranged->getParameterID() : juce::String(static_cast<int>(i)))
                     << " expected " << expected.values[i] << " is " << actual.values[i] << "; ";
            }
        if (expected.patchName != actual.patchName)
            text << "patch expected \"" << expected.patchName << "\" is \"" << actual.patchName << "\"; ";
        if (expected.patchPath != actual.patchPath)
            text << "patch file expected " << expected.patchPath << " is " << actual.patchPath << "; ";
        if (expected.selected != actual.selected)
            text << "selection expected \"" << expected.selected << "\" is \"" << actual.selected << "\"; ";
        if (expected.macros != actual.macros)
            text << "macros expected " << expected.macros << " are " << actual.macros;
        return text;
    }

    void newInstance()
    {
        editor.reset();
        processor.reset();
        processor = std::make_unique<Zorvan3AudioProcessor>();
        processor->prepareToPlay(48000.0, 64);
        // The whole history stays, so that every step the walk made can be undone again.
        processor->getUndoManager().setMaxNumberOfStoredUnits(std::numeric_limits<int>::max(), 1000);
        savedProject.reset();
    }

    void writeLibrary()
    {
        auto& manager = patches();
        for (const auto& design : library())
        {
            auto patch = PatchTrees::createEmptyPatchTree();
            auto metadata = patch.getChildWithName(PatchIds::metadata);
            metadata.setProperty(PatchIds::name, design.name, nullptr);
            metadata.setProperty(PatchIds::author, "Tester", nullptr);
            metadata.setProperty(PatchIds::collection, design.collection, nullptr);
            metadata.setProperty(PatchIds::category, "Test", nullptr);

            auto data = manager.getParameterData();
            for (const auto& [id, plain] : design.plainValues)
                data.getChildWithProperty(PatchIds::id, id)
                    .setProperty(PatchIds::value, parameter(id).convertTo0to1(plain), nullptr);
            patch.getChildWithName(PatchIds::parameter_data).copyPropertiesAndChildrenFrom(data, nullptr);

            auto macros = patch.getChildWithName(PatchIds::macro_data);
            macros.copyPropertiesAndChildrenFrom(processor->getMacroManager().getMacroState(), nullptr);
            if (design.macro > 0)
            {
                auto macro = macros.getChildWithName("macro" + juce::String(design.macro));
                macro.setProperty(PatchIds::name, design.macroName, nullptr);
                macro.appendChild(
                    juce::ValueTree{"Mapping", {{"id", design.macroTarget}, {"amount", design.macroAmount}}},
                    nullptr);
            }
            ASSERT_TRUE(PatchFileIO::writePatchFile(patch, patchFile(design.name))) << design.name;
        }
    }

    void openEditor() { editor = std::make_unique<Zorvan3AudioProcessorEditor>(*processor); }

    TKJuce_UniversalPatchBrowser& browser() { return editor->getGUI().getMainSection().getPatchBrowser(); }

    void browse(const juce::String& name)
    {
        auto& list = browser().getPatchList();
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            // The lists follow the library through asynchronous refreshes.
            test::pumpMessages(1);
            for (int row = 0; row < list.getNumRows(); ++row)
                if (list.getEntry(row).getType().toString() == name)
                {
                    // The user may choose the row already selected: a click on it loads it again.
                    if (list.isRowSelected(row))
                        list.deselectAllRows();
                    list.selectRow(row);
                    return;
                }
            // Not in the collection shown: every collection.
            browser().getLibrary().collectionList.selectTag(0, true);
        }
        fail("the browser lists no patch \"" + name + "\"");
    }

    void programChange(const juce::String& name)
    {
        auto& manager = patches();
        auto slot = manager.progChangeSlots.getChild(0);
        slot.setProperty("assigned_patch", name, nullptr);
        slot.setProperty(PatchIds::path, patchFile(name).getFullPathName(), nullptr);
        const bool changes = manager.getCurrentPatchName() != name;
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::programChange(1, 0), 0);
        juce::AudioBuffer<float> buffer(2, 64);
        processor->processBlock(buffer, midi);
        if (changes && !test::pumpUntil([&] { return manager.getCurrentPatchName() == name; }))
            fail("the program change did not load \"" + name + "\"");
        test::pumpMessages(1);
    }

    TKJuce_Slider& slider(const juce::String& id)
    {
        auto* found = findNamed<TKJuce_Slider>(*editor, id);
        if (found == nullptr)
            throw std::runtime_error(("no slider " + id).toStdString());
        return *found;
    }

    void turnKnob(const juce::String& id)
    {
        auto& knob = slider(id);
        const auto& range = knob.getRange();
        // Somewhere else along the range, as a drag ends up; a slider that follows the tempo snaps.
        auto target = range.getStart() + range.getLength() * (0.1 + 0.8 * dragPosition.nextDouble());
        target = knob.snapValue(target, juce::Slider::absoluteDrag);
        const juce::Slider::ScopedDragNotification drag(knob);
        knob.setValue(target, juce::sendNotificationSync);
    }

    void clickSwitch(const juce::String& id)
    {
        auto* button = findNamed<juce::Button>(*editor, id);
        if (button == nullptr)
            throw std::runtime_error(("no switch " + id).toStdString());
        button->setToggleState(!button->getToggleState(), juce::sendNotificationSync);
    }

    void mapToMacro(const juce::String& macroAndTarget)
    {
        // A macro's handle dropped on a knob.
        const auto number = macroAndTarget.upToFirstOccurrenceOf(" ", false, false).getIntValue();
        const auto target = macroAndTarget.fromFirstOccurrenceOf(" ", false, false);
        slider(target).itemDropped(
            juce::DragAndDropTarget::SourceDetails("macro" + juce::String(number), nullptr, {}));
    }

    // The knob with the macro-amount modifier (Ctrl) held.
    template <typename Gesture> void withAmountModifier(TKJuce_Slider& knob, Gesture&& gesture)
    {
        knob.setMacroAmountModifier(TKJuce_Slider::cmdCtrl);
        knob.setModifierSource([] { return juce::ModifierKeys(juce::ModifierKeys::ctrlModifier); });
        gesture(
            knob.getLocalBounds().getCentre().toFloat(),
            juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier));
        knob.setModifierSource(nullptr);
    }

    void changeMappingAmount(const juce::String& target)
    {
        auto& knob = slider(target);
        const auto distance =
            static_cast<float>(dragPosition.nextInt({5, 60}) * (dragPosition.nextBool() ? 1 : -1));
        withAmountModifier(knob, [&](juce::Point<float> centre, juce::ModifierKeys mods)
                           { test::dragThrough(knob, centre, {centre.translated(0.0f, distance)}, mods); });
    }

    void unmap(const juce::String& target)
    {
        auto& knob = slider(target);
        withAmountModifier(knob, [&](juce::Point<float> centre, juce::ModifierKeys mods)
                           { knob.mouseDoubleClick(test::mouseEventAt(knob, centre, mods, centre, 2)); });
    }

    void pressUndoOrRedo(bool undo)
    {
        auto* button = findNamed<juce::Button>(*editor, undo ? "Undo" : "Redo");
        if (button == nullptr || button->onClick == nullptr)
            throw std::runtime_error("no undo button");
        button->onClick();
    }

    void restoreProject()
    {
        if (savedProject.has_value())
            processor->setStateInformation(savedProject->getData(),
                                           static_cast<int>(savedProject->getSize()));
    }

    void waitForTask(const std::function<bool()>& running)
    {
        if (!test::pumpUntil([&] { return !running() && browser().getAlertManager().getAlerts().empty(); },
                             10000))
            fail("a library task did not end");
    }

    void refreshLibrary()
    {
        auto& b = browser();
        b.getLibrary().refreshButton.triggerClick();
        test::pumpUntil([&] { return b.getLibrary().refreshTask.isJobRunning(); }, 1000);
        waitForTask([&] { return b.getLibrary().refreshTask.isJobRunning(); });
    }

    void save(const juce::String& name)
    {
        auto& b = browser();
        auto& input = b.getSaveForm().inputValues;
        input.setProperty(PatchIds::name, name, nullptr);
        input.setProperty(PatchIds::collection, "Pads", nullptr);
        if (!b.savePatchToFile(getUserPatchesDirectory().getFullPathName()))
            fail("the save failed");
    }

    void renameCollection(const juce::String& oldAndNew)
    {
        auto& b = browser();
        b.startCollectionRename(oldAndNew.fromFirstOccurrenceOf(" ", false, false),
                                oldAndNew.upToFirstOccurrenceOf(" ", false, false));
        waitForTask([&] { return b.getRenameTask().isJobRunning(); });
    }

    test::ProcessorFolders folders;
    std::unique_ptr<Zorvan3AudioProcessor> processor;
    std::unique_ptr<Zorvan3AudioProcessorEditor> editor;
    std::optional<juce::MemoryBlock> savedProject;
    juce::Random dragPosition{61};
    int saves = 0;

    // The states the user had at the ends of the steps since the history began, and where Undo stands.
    std::vector<Snapshot> states;
    size_t position = 0;
    std::vector<std::string> log;
};

struct Sequence
{
    const char* name;
    std::vector<std::string> actions;
    // Whether the parameter tree's timer runs after every action; otherwise only where "tick" says.
    bool tickAfterEachAction = true;
};

// The sequence's name, where the test's name shows its parameter (ctest lists it so).
void PrintTo(const Sequence& sequence, std::ostream* out)
{
    *out << sequence.name;
}

class UndoHistorySequence : public ::testing::TestWithParam<Sequence>
{
};
} // namespace

TEST_P(UndoHistorySequence, GivesBackWholeStatesOnly)
{
    UndoRig rig;
    rig.tickAfterEachAction = GetParam().tickAfterEachAction;
    rig.runAll(GetParam().actions);
}

INSTANTIATE_TEST_SUITE_P(
    UndoHistory, UndoHistorySequence,
    ::testing::Values(
        // A new instance and a restored project have nothing to undo, also once the parameter tree's timer
        // has run.
        Sequence{"NewInstanceAndRestoredProject",
                 {"new", "wait 150", "tick", "open", "undo", "redo", "browse Soft", "knob VCFFreq", "keep",
                  "browse Sharp", "restore", "wait 150", "tick", "undo", "close", "restore", "tick", "open",
                  "undo"}},
        // A library reload replaces the entries the history's selections name: it ends the history, as a
        // save and a collection's new name do.
        Sequence{"LibraryReloads",
                 {"open", "browse Soft", "browse Sharp", "refresh", "undo", "redo", "browse Soft",
                  "save Mine", "undo", "browse Soft", "browse Sharp", "rename Pads Strings", "undo",
                  "browse Near", "undo"}},
        // The first selection after a patch that came from no selection, and back.
        Sequence{"SelectionAfterAPatchFromNoSelection",
                 {"open", "browse Sharp", "undo", "redo", "undo", "close", "program Soft", "open",
                  "browse Sharp", "undo", "undo", "redo", "redo", "keep", "browse Near", "restore",
                  "browse Far", "undo", "redo"}},
        // The previous patch's file is gone: the history holds the patch itself.
        Sequence{"PreviousFileDeleted",
                 {"open", "browse Soft", "browse Sharp", "delete Soft", "undo", "redo", "undo"}},
        // A macro edit between two loads comes back with its patch, and undoes on its own; a drop that
        // moves a mapping to another macro is one step.
        Sequence{"MacroEditsBetweenLoads",
                 {"open", "browse Soft", "map 2 VCFResonance", "amount VCFResonance", "browse Sharp", "undo",
                  "undo", "undo", "redo", "redo", "redo", "map 3 VCFResonance", "undo", "unmap VCFResonance",
                  "undo"}},
        // Tempo snaps belong to the step that made them.
        Sequence{
            "SnapsOfALoadWithTheEditorOpen",
            {"open", "browse Near", "browse Far", "undo", "redo", "browse Drift", "undo", "undo", "redo"}},
        Sequence{"SnapsOfClicks",
                 {"open", "browse Loose", "click DontTrackHostTempo", "undo", "redo",
                  "click DontTrackHostTempo", "undo", "undo", "click LFOSync", "undo", "redo", "undo",
                  "click DelayTimeSync", "knob DelayTimeL", "undo", "undo"}},
        // A slider that opens on a value off the beat puts it on the beat: no step of the user's, so the
        // history ends there; an editor that opens on values on the beat keeps it.
        Sequence{"SnapOnOpening",
                 {"open", "browse Soft", "close", "program Drift", "open", "undo", "browse Far", "close",
                  "open", "undo", "undo"}},
        // Knob edits, each its own step, whether or not the tree's timer ran between them.
        Sequence{"KnobsAndClicks",
                 {"open", "knob VCFResonance", "knob VCFResonance", "tick", "knob VCO1Amp", "click LFOSync",
                  "knob LFOFreq", "undo", "undo", "undo", "redo", "knob VCFFreq", "redo", "undo", "undo"},
                 false}),
    [](const ::testing::TestParamInfo<Sequence>& sequence) { return std::string(sequence.param.name); });

// A few hundred actions chosen at random from everything a user does, with the parameter tree's timer
// running at random moments between them. A sanitized build walks fewer steps, still every kind of action.
TEST(UndoHistory, SeededRandomWalkGivesBackWholeStatesOnly)
{
    std::mt19937 random(61);
    UndoRig rig;
    rig.act("open");
    const int steps = test::sanitizedBuild ? 50 : 200;
    for (int i = 0; i < steps && !rig.failed; ++i)
    {
        rig.tickAfterEachAction = random() % 2 == 0;
        rig.act(rig.chooseAction(random));
    }

    const std::set<std::string> everyKind{"open",    "close", "browse", "program", "knob", "click",   "map",
                                          "amount",  "unmap", "undo",   "redo",    "keep", "restore", "new",
                                          "refresh", "save",  "rename", "delete",  "tick"};
    EXPECT_EQ(rig.verbsDone(), everyKind) << rig.history();
}
