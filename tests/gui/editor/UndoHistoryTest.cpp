#include "TestHelpers.h"
#include "gui/editor/EditorFixture.h"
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

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The rule: after any sequence of the user's actions, each Undo takes back exactly the user's last step
// (the parameter values it changed, the macros' mappings and names, the current patch with its file and its
// selection in the library) and each Redo gives it back, or it does nothing; every other value stays as it
// is. Work that is no step of the user's either changes no value of his or ends the history. What anyone
// else sets, on any thread (the host's automation on its own threads and on the message thread, a mapped
// controller, the sustain pedal, a snap no user asked for) is the user's present value: it is never
// recorded, joins no step, and no Undo or Redo takes it back or brings it back. The rig keeps what each
// step changed, checks every action against it, and is driven by a table of sequences and by a random
// walk.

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
struct Step
{
    Snapshot before, after;
};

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
// What the host's automation sets: three of the knobs, and a parameter the user does not touch.
const juce::StringArray hostIDs{"VCFResonance", "VCFFreq", "VCO1Amp", "NoiseAmp"};
// The controller the user has mapped, and the parameter it drives.
constexpr int mappedController = 20;
const juce::String mappedParameter{"VCO1Amp"};
// The parameter the host automates all the while in some runs: no part of any state the rig compares.
const juce::String automatedParameter{"VCO2Amp"};

// Work of the host's on a thread of its own (automation, a project restored, the audio callback); the
// message thread waits for it, as the user's next action comes after it.
template <typename Work> void onAnotherThread(Work&& work)
{
    std::thread thread(std::forward<Work>(work));
    thread.join();
}

// The host's automation of one parameter, a new value every millisecond, on a thread of its own.
class Automation
{
public:
    ~Automation() { stop(); }

    void start(juce::RangedAudioParameter& parameter)
    {
        stop();
        running = true;
        thread = std::thread(
            [this, &parameter]
            {
                juce::Random values(68);
                while (running.load())
                {
                    parameter.setValueNotifyingHost(values.nextFloat());
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
    }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> running{false};
    std::thread thread;
};

class UndoRig
{
public:
    // With automating, the host automates automatedParameter all the while.
    explicit UndoRig(bool automating = false)
        : automatesAllTheWhile(automating)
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
        automation.stop();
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
            undo,
            redo,
            // Set by someone else (on any thread): only the parameters named may change (any, when none is
            // named), and the history stays as it is.
            outside
        } kind = Kind::step;
        juce::StringArray setElsewhere;

        if (verb == "open")
        {
            // A slider that opens on a value off the beat may put it on the beat: no step of the user's.
            openEditor();
            kind = Kind::outside;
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
        else if (verb == "draghost")
            dragWhileTheHostWrites(arg);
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
        else if (verb == "hostrestore")
        {
            onAnotherThread([this] { restoreProject(); });
            settle();
            kind = Kind::ending;
        }
        else if (verb == "restoreundo")
        {
            restoreAndUndoBeforeTheHandOver();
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
        else if (verb == "renamepatch")
        {
            renameCurrentPatch(arg);
            kind = Kind::ending;
        }
        else if (verb == "delete")
        {
            patchFile(arg).deleteFile();
            kind = Kind::neutral;
        }
        else if (verb == "trash")
        {
            patches().libraryDatabase.deletePatch(arg);
            kind = Kind::ending;
        }
        else if (verb == "trashall")
        {
            patches().libraryDatabase.deletePatches(juce::StringArray::fromTokens(arg, ",", {}));
            kind = Kind::ending;
        }
        else if (verb == "host")
        {
            // "<id> [normalised value]"
            const auto id = arg.upToFirstOccurrenceOf(" ", false, false);
            const auto given = arg.fromFirstOccurrenceOf(" ", false, false);
            const auto value = given.isNotEmpty() ? given.getFloatValue() : dragPosition.nextFloat();
            auto& p = parameter(id);
            onAnotherThread([&p, value] { p.setValueNotifyingHost(value); });
            setElsewhere.add(id);
            kind = Kind::outside;
        }
        else if (verb == "hostmt")
        {
            // The same on the message thread, as the plug-in formats pass a host's value on there.
            const auto id = arg.upToFirstOccurrenceOf(" ", false, false);
            const auto given = arg.fromFirstOccurrenceOf(" ", false, false);
            const auto value = given.isNotEmpty() ? given.getFloatValue() : dragPosition.nextFloat();
            parameter(id).setValueNotifyingHost(value);
            setElsewhere.add(id);
            kind = Kind::outside;
        }
        else if (verb == "cc")
        {
            const auto value = arg.isNotEmpty() ? arg.getIntValue() : dragPosition.nextInt(128);
            playOnTheAudioThread(juce::MidiMessage::controllerEvent(1, mappedController, value));
            setElsewhere.add(mappedParameter);
            kind = Kind::outside;
        }
        else if (verb == "pedal")
        {
            pedalDown = arg == "down";
            playOnTheAudioThread(juce::MidiMessage::controllerEvent(1, 64, pedalDown ? 127 : 0));
            setElsewhere.add("Hold");
            kind = Kind::outside;
        }
        else if (verb == "expect")
        {
            // "<id> <normalised value>": what the parameter holds now.
            const auto id = arg.upToFirstOccurrenceOf(" ", false, false);
            const auto expected = arg.fromFirstOccurrenceOf(" ", false, false).getFloatValue();
            if (std::abs(parameter(id).getValue() - expected) > 1.0e-4f)
                fail(id + " is " + juce::String(parameter(id).getValue()) + ", expected " +
                     juce::String(expected));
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

        switch (kind)
        {
        case Kind::step:
            if (undoAfter == undoBefore + 1 && redoAfter == 0)
            {
                steps.resize(position);
                steps.push_back(Step{before, after});
                ++position;
                for (size_t i = 0; i < after.values.size(); ++i)
                    if (after.values[i] != before.values[i])
                        setElsewhereLast.erase(i);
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
            steps.clear();
            position = 0;
            setElsewhereLast.clear();
            break;
        case Kind::outside:
            checkOnlyTheseChanged(before, after, setElsewhere);
            noteSetElsewhere(before, after, setElsewhere);
            if (undoAfter != undoBefore || redoAfter != redoBefore)
                fail("the history changed for a value set outside the user's actions");
            break;
        case Kind::neutral:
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
            else if (position > 0)
            {
                const auto expected = takeStep(before, steps[position - 1], true, setElsewhereLast);
                if (after != expected)
                    fail("Undo did not take back exactly the last step: " + describe(expected, after));
                --position;
            }
            break;
        case Kind::redo:
            if (redoBefore == 0)
            {
                if (after != before)
                    fail("Redo with nothing to redo changed the state: " + describe(before, after));
            }
            else if (position < steps.size())
            {
                const auto expected = takeStep(before, steps[position], false, setElsewhereLast);
                if (after != expected)
                    fail("Redo did not give back exactly the step: " + describe(expected, after));
                ++position;
            }
            break;
        }

        // The history and the steps the user made agree.
        if (!failed && (undoCount() != static_cast<int>(position) ||
                        redoCount() != static_cast<int>(steps.size() - position)))
            fail("the history holds " + juce::String(undoCount()) + " steps to undo and " +
                 juce::String(redoCount()) + " to redo, the user made " + juce::String(position) + " and " +
                 juce::String(static_cast<int>(steps.size() - position)));
        return !failed;
    }

    // Undoes every step there is, then redoes them all, each checked: every step the user made stays
    // reachable.
    bool rewind()
    {
        if (!editor && !act("open"))
            return false;
        while (undoCount() > 0)
            if (!act("undo"))
                return false;
        while (redoCount() > 0)
            if (!act("redo"))
                return false;
        return true;
    }

    bool runAll(const std::vector<std::string>& actions)
    {
        for (const auto& action : actions)
            if (!act(action))
                return false;
        return true;
    }

    // One action the walk may do now, drawn by weight from everything the user does and everything the host
    // does meanwhile; a kind of action the walk has not done yet weighs more, so that a short walk still
    // does every kind.
    std::string chooseAction(std::mt19937& random)
    {
        auto index = [&random](size_t count) { return static_cast<size_t>(random() % count); };
        auto pick = [&](const std::vector<std::string>& list) { return list[index(list.size())]; };
        auto pickID = [&](const juce::StringArray& ids, size_t count)
        { return ids[static_cast<int>(index(count))].toStdString(); };
        auto knob = [&] { return pickID(knobIDs, static_cast<size_t>(knobIDs.size())); };
        // The first three knobs are those the macros map.
        auto mappable = [&] { return pickID(knobIDs, 3); };
        const auto names = patchesOnDisk();
        const int restores = savedProject.has_value() ? 1 : 0;
        // Only the patch that plays, and only while its file is where its entry says, is renamed.
        const int renames = currentEntryOnDisk().isValid() ? 1 : 0;

        // A walk that deleted every patch goes on without loading any.
        const int loads = names.empty() ? 0 : 1;
        struct Choice
        {
            int weight;
            std::string verb;
            std::function<std::string()> argument;
        };
        auto none = [] { return std::string(); };
        auto hostValue = [&] { return pickID(hostIDs, static_cast<size_t>(hostIDs.size())); };
        auto pedal = [this] { return std::string(pedalDown ? "up" : "down"); };
        auto twoNames = [&] { return pick(names) + "," + pick(names); };
        std::vector<Choice> choices;
        if (!editor)
            // With the editor closed: program changes, the host's saves and restores, a new instance, and
            // what the host and the player do meanwhile.
            choices = {{12, "open", none},
                       {3 * loads, "program", [&] { return pick(names); }},
                       {2, "tick", none},
                       {1, "keep", none},
                       {restores, "restore", none},
                       {restores, "hostrestore", none},
                       {1, "new", none},
                       {3, "host", hostValue},
                       {2, "hostmt", hostValue},
                       {1, "cc", none},
                       {1, "pedal", pedal}};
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
                {restores, "hostrestore", none},
                {restores, "restoreundo", none},
                {2, "refresh", none},
                {1, "save", [&] { return "Saved " + std::to_string(++saves); }},
                {2, "rename", [&] { return random() % 2 == 0 ? "Pads Keys" : "Keys Pads"; }},
                {renames, "renamepatch", [&] { return "Renamed " + std::to_string(++saves); }},
                {loads, "delete", [&] { return pick(names); }},
                {loads, "trash", [&] { return pick(names); }},
                {loads, "trashall", twoNames},
                {1, "new", none},
                {10, "host", hostValue},
                {8, "hostmt", hostValue},
                {4, "cc", none},
                {4, "pedal", pedal},
                {4, "draghost", mappable}};

        // A project is kept before one can be restored.
        auto done = verbsDone();
        if (done.count("restore") == 0 || done.count("hostrestore") == 0 || done.count("restoreundo") == 0)
            done.erase("keep");
        for (auto& choice : choices)
            if (done.count(choice.verb) == 0)
                choice.weight *= 40;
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
        steps.clear();
        position = 0;
        setElsewhereLast.clear();
    }

    Snapshot snapshot()
    {
        Snapshot s;
        for (auto* p : processor->getParameters())
            s.values.push_back(p->getValue());
        // What the host automates all the while has no value to compare.
        if (automatesAllTheWhile)
            s.values[static_cast<size_t>(parameter(automatedParameter).getParameterIndex())] = 0.0f;
        s.macros = processor->getMacroManager().getMacroState().toXmlString();
        auto& manager = patches();
        s.patchName = manager.getCurrentPatchName();
        s.patchPath = manager.currentPatchPath;
        s.selected = manager.libraryDatabase.markedEntry()[PatchIds::name].toString();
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
        automation.stop();
        editor.reset();
        processor.reset();
        processor = std::make_unique<Zorvan3AudioProcessor>();
        processor->prepareToPlay(48000.0, 64);
        // The whole history stays, so that every step the walk made can be undone again.
        processor->getUndoManager().setMaxNumberOfStoredUnits(std::numeric_limits<int>::max(), 1000);
        // The walk's steps name the library's entries: it starts once the library is read.
        test::waitForLibrary(patches());
        savedProject.reset();
        pedalDown = false;

        // The controller the user has mapped; the map lives in the settings, shared by every instance.
        auto map = processor->getMidiCCManager().getTree();
        if (!map.getChildWithProperty(MidiCCManager::id, mappedParameter).isValid())
            map.appendChild(juce::ValueTree{MidiCCManager::MAPPING,
                                            {{MidiCCManager::id, mappedParameter},
                                             {MidiCCManager::cc, mappedController}}},
                            nullptr);
        // The trash of the test's own home.
        patches().libraryDatabase.moveFileToTrash = [](const juce::File& file) { return file.deleteFile(); };

        if (automatesAllTheWhile)
            automation.start(parameter(automatedParameter));
    }

    // Only the parameters named changed (any parameter when none is named), and nothing but parameters.
    void checkOnlyTheseChanged(const Snapshot& before, const Snapshot& after, const juce::StringArray& ids)
    {
        for (size_t i = 0; i < after.values.size() && !ids.isEmpty(); ++i)
        {
            if (after.values[i] == before.values[i])
                continue;
            auto* changed =
                dynamic_cast<juce::RangedAudioParameter*>(processor->getParameters()[static_cast<int>(i)]);
            if (changed == nullptr || !ids.contains(changed->getParameterID()))
                fail("a value set outside the user's actions changed " +
                     (changed != nullptr ? changed->getParameterID() : juce::String(static_cast<int>(i))));
        }
        auto valuesAsBefore = after;
        valuesAsBefore.values = before.values;
        if (valuesAsBefore != before)
            fail("a value set outside the user's actions changed more: " + describe(before, valuesAsBefore));
    }

    // The parameters set outside the user's actions now: those named, or, when none is named, those that
    // changed.
    void noteSetElsewhere(const Snapshot& before, const Snapshot& after, const juce::StringArray& ids)
    {
        for (size_t i = 0; i < after.values.size(); ++i)
        {
            auto* p =
                dynamic_cast<juce::RangedAudioParameter*>(processor->getParameters()[static_cast<int>(i)]);
            if (ids.isEmpty() ? after.values[i] != before.values[i]
                              : p != nullptr && ids.contains(p->getParameterID()))
                setElsewhereLast.insert(i);
        }
    }

    // The state an Undo (toBefore) or a Redo of the step leads to from the present one: the parameters the
    // step changed take its values, unless someone else set the value they hold now; every other value
    // stays as it is.
    static Snapshot takeStep(const Snapshot& present, const Step& step, bool toBefore,
                             const std::set<size_t>& setElsewhere)
    {
        const auto& target = toBefore ? step.before : step.after;
        auto result = target;
        result.values = present.values;
        for (size_t i = 0; i < result.values.size(); ++i)
            if (step.before.values[i] != step.after.values[i] && setElsewhere.count(i) == 0)
                result.values[i] = target.values[i];
        return result;
    }

    // Lets the message thread take over everything posted to it so far (hand-overs from other threads).
    static void settle()
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([done] { *done = true; });
        test::pumpUntil([&done] { return done->load(); });
    }

    // One block with the message on the host's audio thread.
    void playOnTheAudioThread(const juce::MidiMessage& message)
    {
        juce::MidiBuffer midi;
        midi.addEvent(message, 0);
        onAnotherThread(
            [this, &midi]
            {
                juce::AudioBuffer<float> buffer(2, 64);
                processor->processBlock(buffer, midi);
            });
    }

    // The names of the library's patches whose files are where their entries say.
    std::vector<std::string> patchesOnDisk()
    {
        std::vector<std::string> names;
        for (const auto& entry : patches().libraryDatabase.libraryTree)
            if (juce::File(entry[PatchIds::path].toString()).existsAsFile())
                names.push_back(entry[PatchIds::name].toString().toStdString());
        return names;
    }

    // The library entry of the patch that plays, while its file is where it says; else invalid.
    juce::ValueTree currentEntryOnDisk()
    {
        auto& manager = patches();
        const auto entry = manager.libraryDatabase.libraryTree.getChildWithProperty(
            PatchIds::name, manager.getCurrentPatchName());
        const auto path = entry[PatchIds::path].toString();
        if (!entry.isValid() || path != manager.currentPatchPath || !juce::File(path).existsAsFile())
            return {};
        return entry;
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
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            // The lists follow the library through asynchronous refreshes.
            test::pumpMessages(1);
            if (test::chooseListedPatch(browser().getPatchList(), name))
                return;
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
        // The message thread takes the program change over on a timer of its own, also one that loads
        // nothing: the next action comes after that.
        auto& receiver = manager.progChangeReceiver;
        const auto select = receiver.onProgramChange;
        bool delivered = false;
        receiver.onProgramChange = [&delivered, select](juce::String patchName)
        {
            delivered = true;
            select(patchName);
        };
        playOnTheAudioThread(juce::MidiMessage::programChange(1, 0));
        test::pumpUntil([&delivered] { return delivered; });
        receiver.onProgramChange = select;
        settle();
        if (!delivered || (changes && manager.getCurrentPatchName() != name))
            fail("the program change did not load \"" + name + "\"");
    }

    TKJuce_Slider& slider(const juce::String& id)
    {
        auto* found = test::findNamed<TKJuce_Slider>(*editor, id);
        if (found == nullptr)
            throw std::runtime_error(("no slider " + id).toStdString());
        return *found;
    }

    // Somewhere else along the knob's range, as a drag ends up; a slider that follows the tempo snaps.
    double dragTarget(TKJuce_Slider& knob)
    {
        const auto& range = knob.getRange();
        const auto target = range.getStart() + range.getLength() * (0.1 + 0.8 * dragPosition.nextDouble());
        return knob.snapValue(target, juce::Slider::absoluteDrag);
    }

    // A drag of the knob as its press, drag and release events make it: one action of the user's.
    void turnKnob(const juce::String& id)
    {
        auto& knob = slider(id);
        const auto target = dragTarget(knob);
        const EditHistory::UserAction press(&undoManager());
        const juce::Slider::ScopedDragNotification drag(knob);
        knob.setValue(target, juce::sendNotificationSync);
    }

    // A drag between whose events the host writes the parameter too, on a thread of its own and on the
    // message thread, and the tree's timer runs.
    void dragWhileTheHostWrites(const juce::String& id)
    {
        auto& knob = slider(id);
        auto& p = parameter(id);
        const auto halfWay = dragTarget(knob), end = dragTarget(knob);
        const auto hostValue = dragPosition.nextFloat(), laterHostValue = dragPosition.nextFloat();
        std::unique_ptr<juce::Slider::ScopedDragNotification> drag;
        EditHistory::UserAction::Id pressAction = 0;
        {
            const EditHistory::UserAction press(&undoManager());
            pressAction = press.id();
            drag = std::make_unique<juce::Slider::ScopedDragNotification>(knob);
            knob.setValue(halfWay, juce::sendNotificationSync);
        }
        onAnotherThread([&p, hostValue] { p.setValueNotifyingHost(hostValue); });
        processor->getParameterTree().copyState();
        p.setValueNotifyingHost(laterHostValue);
        const EditHistory::UserAction release(&undoManager(), pressAction);
        knob.setValue(end, juce::sendNotificationSync);
        drag.reset();
    }

    // A click as the framework delivers one from the keys or the mouse.
    void clickSwitch(const juce::String& id)
    {
        auto* button = test::findNamed<juce::Button>(*editor, id);
        if (button == nullptr)
            throw std::runtime_error(("no switch " + id).toStdString());
        const auto wasOn = button->getToggleState();
        button->triggerClick();
        if (!test::pumpUntil([&] { return button->getToggleState() != wasOn; }))
            fail("the click on " + id + " did not arrive");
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
        auto* button = test::findNamed<juce::Button>(*editor, undo ? "Undo" : "Redo");
        if (button == nullptr || button->onClick == nullptr)
            throw std::runtime_error("no undo button");
        button->onClick();
    }

    // The host restores the kept project on a thread of its own, and the user presses UNDO before the
    // message thread has taken the restore over. The project comes back whole, as a restore on the
    // message thread gives it.
    void restoreAndUndoBeforeTheHandOver()
    {
        onAnotherThread([this] { restoreProject(); });
        pressUndoOrRedo(true);
        settle();
        const auto restored = snapshot();
        restoreProject();
        const auto reference = snapshot();
        if (restored.values != reference.values || restored.macros != reference.macros ||
            restored.patchName != reference.patchName)
            fail("an Undo before the hand-over took the restored project apart: " +
                 describe(reference, restored));
    }

    // The patch that plays, renamed in its file with a new name for its first macro, as the library's
    // metadata editing does.
    void renameCurrentPatch(const juce::String& newName)
    {
        auto entry = currentEntryOnDisk().createCopy();
        if (!entry.isValid())
        {
            fail("no patch to rename");
            return;
        }
        entry.setProperty(PatchIds::name, newName, nullptr);
        entry.setProperty(PatchIds::macro_label1, newName + " Depth", nullptr);
        if (!patches().updatePatchMetadata(entry, getUserPatchesDirectory().getFullPathName()))
            fail("the rename failed");
        settle();
    }

    void restoreProject()
    {
        if (savedProject.has_value())
            processor->setStateInformation(savedProject->getData(),
                                           static_cast<int>(savedProject->getSize()));
    }

    void waitForTask(const std::function<bool()>& running)
    {
        // A file the walk deleted behind the library's back is said to have changed on disk, and the
        // library is read again: the user answers, and the reading ends. Any other message is a fault.
        const auto answered = [&]
        {
            const auto& alerts = browser().getAlertManager().getAlerts();
            if (!running() && !alerts.empty() && alerts.back()->getMessage().contains("changed on disk"))
                alerts.back()->getButton(0).triggerClick();
            return !running() && alerts.empty() && !browser().getLibrary().refreshTask.isJobRunning();
        };
        if (!test::pumpUntil(answered))
        {
            const auto& alerts = browser().getAlertManager().getAlerts();
            fail("a library task did not end" +
                 (alerts.empty() ? juce::String() : ": " + alerts.back()->getMessage()));
        }
    }

    void refreshLibrary()
    {
        auto& b = browser();
        b.getLibrary().refreshButton.triggerClick();
        test::pumpUntil([&] { return b.getLibrary().refreshTask.isJobRunning(); });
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

    // The steps the user made since the history began, each with the state before and after it, and where
    // Undo stands.
    std::vector<Step> steps;
    size_t position = 0;
    // The parameters whose present values someone else set: no Undo or Redo changes them.
    std::set<size_t> setElsewhereLast;
    std::vector<std::string> log;

    const bool automatesAllTheWhile;
    Automation automation;
    bool pedalDown = false;
};

struct Sequence
{
    const char* name;
    std::vector<std::string> actions;
    // Whether the parameter tree's timer runs after every action; otherwise only where "tick" says.
    bool tickAfterEachAction = true;
    // Whether the host automates a parameter all the while.
    bool automating = false;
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
    UndoRig rig(GetParam().automating);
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
        // A slider that opens on a value off the beat may put it on the beat: no step of the user's, and it
        // joins none; the snapped value stays through every Undo and Redo.
        Sequence{"SnapOnOpening",
                 {"open", "browse Soft", "close", "program Drift", "open", "undo", "browse Far", "close",
                  "open", "undo", "undo"}},
        // Knob edits, each its own step, whether or not the tree's timer ran between them.
        Sequence{"KnobsAndClicks",
                 {"open", "knob VCFResonance", "knob VCFResonance", "tick", "knob VCO1Amp", "click LFOSync",
                  "knob LFOFreq", "undo", "undo", "undo", "redo", "knob VCFFreq", "redo", "undo", "undo"},
                 false},
        // The host automates a parameter the user does not edit, now and then or all the while, and a
        // controller mapped to it plays: every Undo reaches the user's steps, every Redo comes back, and
        // the automated value stays where the host or the controller put it.
        Sequence{"AutomationOfAnotherParameter",
                 {"open",
                  "browse Soft",
                  "knob VCFFreq",
                  "knob VCFResonance",
                  "host VCO1Amp 0.6",
                  "undo",
                  "expect VCO1Amp 0.6",
                  "host VCO1Amp 0.2",
                  "undo",
                  "host VCO1Amp 0.7",
                  "undo",
                  "redo",
                  "host VCO1Amp 0.4",
                  "redo",
                  "redo",
                  "expect VCO1Amp 0.4",
                  "undo",
                  "cc 90",
                  "undo",
                  "cc 30",
                  "undo",
                  "redo",
                  "cc 100",
                  "redo",
                  "redo",
                  "undo"}},
        Sequence{
            "AutomationAllTheWhile",
            {"open",    "browse Soft", "knob VCFFreq", "knob VCFResonance", "wait 30", "undo",    "wait 30",
             "undo",    "wait 30",     "undo",         "wait 30",           "redo",    "wait 30", "redo",
             "wait 30", "redo",        "browse Sharp", "wait 30",           "undo",    "wait 30", "redo"},
            true,
            true},
        // The sustain pedal on the audio thread: undoing what the user did with the pedal down leaves Hold
        // as the pedal has it.
        Sequence{"SustainPedal",
                 {"open",       "browse Soft",   "pedal down", "knob VCFFreq",  "pedal up",
                  "undo",       "expect Hold 0", "redo",       "expect Hold 0", "pedal down",
                  "undo",       "expect Hold 1", "pedal up",   "redo",          "expect Hold 0",
                  "pedal down", "browse Sharp",  "pedal up",   "undo",          "expect Hold 0",
                  "redo",       "expect Hold 0"}},
        // A value the host sets in a new instance or after a restore is no step of the user's.
        Sequence{"HostValueInANewInstanceAndARestoredProject",
                 {"new",
                  "host VCO1Amp 0.6",
                  "wait 150",
                  "tick",
                  "open",
                  "undo",
                  "expect VCO1Amp 0.6",
                  "redo",
                  "knob VCFFreq",
                  "keep",
                  "browse Sharp",
                  "restore",
                  "host VCO1Amp 0.3",
                  "wait 150",
                  "undo",
                  "expect VCO1Amp 0.3",
                  "close",
                  "hostrestore",
                  "host VCO1Amp 0.2",
                  "tick",
                  "open",
                  "undo",
                  "expect VCO1Amp 0.2"}},
        // The host writes the parameter the user drags, half way through the drag: Undo gives back the
        // value from before the drag.
        Sequence{"DragTheHostAlsoMoves",
                 {"open", "browse Soft", "draghost VCFFreq", "undo", "redo", "undo", "draghost VCFResonance",
                  "draghost VCFResonance", "undo", "undo", "redo", "redo"}},
        // Deleting patches and replacing an entry end the history, also with a host value the tree's timer
        // has not seen yet.
        Sequence{"DeletesEndTheHistory",
                 {"open", "browse Soft", "knob VCFFreq", "host VCO1Amp 0.7", "trash Near", "tick", "undo",
                  "browse Sharp", "knob VCFResonance", "host VCO1Amp 0.2", "trashall Far,Loose", "tick",
                  "undo", "knob VCFFreq", "host VCO1Amp 0.5", "save Mine", "tick", "undo"},
                 false},
        // A project the host restores on its own thread, with an Undo before the message thread took it
        // over: the project comes back whole and the history ends.
        Sequence{"RestoreOnAHostThreadUndoneBeforeItsHandOver",
                 {"open", "browse Soft", "knob VCFFreq", "keep", "browse Sharp", "knob VCFResonance",
                  "restoreundo", "undo", "redo", "browse Near", "knob VCO1Amp", "restoreundo", "redo"}},
        // Renaming the patch that plays (its file and a macro's name) ends the history, as a save does.
        Sequence{"RenameOfThePatchThatPlays",
                 {"open", "browse Soft", "browse Sharp", "renamepatch Sharp Two", "undo", "redo", "undo",
                  "knob VCFFreq", "undo", "redo"}}),
    [](const ::testing::TestParamInfo<Sequence>& sequence) { return std::string(sequence.param.name); });

// A few hundred actions chosen at random from everything a user does, with the parameter tree's timer
// running at random moments between them, and with the host and the player at work on other threads
// meanwhile: the host automates one parameter all the while and now and then others (one the user also
// turns, one he does not), a mapped controller and the sustain pedal play on the audio thread, program
// changes arrive there, projects are restored on the host's thread. After the walk every step the user
// made is undone and redone again while the automation plays on. A sanitized build walks fewer steps,
// still every kind of action.
TEST(UndoHistory, SeededRandomWalkGivesBackWholeStatesOnly)
{
    std::mt19937 random(61);
    UndoRig rig(true);
    rig.act("open");
    const int steps = test::sanitizedBuild ? 60 : 200;
    for (int i = 0; i < steps && !rig.failed; ++i)
    {
        rig.tickAfterEachAction = random() % 2 == 0;
        rig.act(rig.chooseAction(random));
    }
    if (!rig.failed)
        rig.rewind();

    const std::set<std::string> everyKind{
        "open",   "close",   "browse", "program", "knob",        "draghost", "click",       "map",
        "amount", "unmap",   "undo",   "redo",    "keep",        "restore",  "hostrestore", "restoreundo",
        "new",    "refresh", "save",   "rename",  "renamepatch", "delete",   "trash",       "trashall",
        "host",   "hostmt",  "cc",     "pedal",   "tick"};
    EXPECT_EQ(rig.verbsDone(), everyKind) << rig.history();
}
