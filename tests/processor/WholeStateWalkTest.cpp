#include "ProcessorFolders.h"
#include "ProcessorRig.h"
#include "TestHelpers.h"
#include "processor/ProgramChangeBlock.h"
#include "PostedMessages.h"
#include "gui/editor/EditorFixture.h"
#include "gui/editor/XModFixture.h"
#include "parameters/EditHistory.h"
#include "parameters/ParameterIDs.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "patches/LibraryFolders.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchSaveResult.h"
#include "patches/PatchTrees.h"
#include "processor/PlayedValues.h"
#include "processor/SettingsPaths.h"
#include "processor/Vst3HostFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <thread>

// Every whole-state change of an instance, made at random moments on the threads a host makes them on, with
// the editor closed and open: host threads restore projects and save, the audio thread plays and takes
// MIDI program changes, the message thread loads patches from the library as the browser does and presses
// UNDO and REDO. Whatever meets whatever, every save holds exactly one whole state (the values, the patch's
// name and the macros of one patch or project, the settings and global values of one project), and once
// everything has settled the instance holds what the last change brought.
namespace
{
using P = Zorvan3AudioProcessor;

// Patches leave these to the project.
bool isGlobal(const juce::String& id)
{
    return id == ParamIDs::GlobalA440 || id == ParamIDs::PPCBendAmount;
}

juce::String xmlText(const juce::ValueTree& tree)
{
    // Through XML, as a save stores it: every property a text.
    const auto xml = tree.createXml();
    if (xml == nullptr)
        return {};
    const auto reread = juce::ValueTree::fromXml(*xml);
    return reread.createXml()->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// A whole state as a save shows it.
struct Whole
{
    juce::String name;
    std::map<juce::String, float> values; // the patch's part
    std::map<juce::String, float> globals;
    juce::String macros;
    double tempo = 0.0;

    static Whole of(const juce::ValueTree& state)
    {
        Whole w;
        w.name = state.getChildWithName(PatchIds::metadata)[PatchIds::name].toString();
        for (const auto& child : state.getChildWithName(PatchIds::parameter_data))
        {
            const auto id = child[PatchIds::id].toString();
            const auto value = static_cast<float>(static_cast<double>(child[PatchIds::value]));
            (isGlobal(id) ? w.globals : w.values)[id] = value;
        }
        w.macros = xmlText(state.getChildWithName(PatchIds::macro_data));
        w.tempo = static_cast<double>(state.getChildWithName(P::processor_data)[P::GlobalTempo]);
        return w;
    }

    static Whole of(const juce::MemoryBlock& saved)
    {
        const auto xml =
            juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
        return xml != nullptr ? of(juce::ValueTree::fromXml(*xml)) : Whole();
    }
};

// The instance and what the walk may bring it: three library patches and three projects.
class Sources
{
public:
    Sources()
    {
        // Sounds made as a user makes them, on an instance of their own; the instance under test finds the
        // patches in its library when it is built.
        P maker;
        for (int k = 0; k < 3; ++k)
        {
            shape(maker, 100u + static_cast<unsigned>(k), k);
            auto patch = PatchTrees::createEmptyPatchTree();
            patch.getChildWithName(PatchIds::metadata)
                .setProperty(PatchIds::name, "Walk Patch " + juce::String(k), nullptr);
            patch.getChildWithName(PatchIds::parameter_data)
                .copyPropertiesAndChildrenFrom(maker.getZorvanPatchManager().getParameterData(), nullptr);
            patch.getChildWithName(PatchIds::macro_data)
                .copyPropertiesAndChildrenFrom(maker.getMacroManager().getMacroState(), nullptr);
            const auto file =
                getUserPatchesDirectory().getChildFile("Walk Patch " + juce::String(k) + ".xml");
            file.getParentDirectory().createDirectory();
            if (!PatchFileIO::writePatchFile(patch, file))
                throw std::runtime_error("cannot write a patch");
            patches.push_back(Whole::of(patch));
            patchNames.add("Walk Patch " + juce::String(k));
        }
        for (int k = 0; k < 3; ++k)
        {
            shape(maker, 200u + static_cast<unsigned>(k), k + 1);
            test::setNormalised(maker, ParamIDs::GlobalA440, 0.2f * static_cast<float>(k + 1));
            test::setNormalised(maker, ParamIDs::PPCBendAmount, 0.7f - 0.2f * static_cast<float>(k));
            maker.getProcessorData().setProperty(P::GlobalTempo, 101.0 + 10.0 * k, nullptr);
            juce::MemoryBlock saved;
            maker.getStateInformation(saved);
            // A project whose patch no library file holds.
            const auto xml =
                juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
            auto state = juce::ValueTree::fromXml(*xml);
            state.getChildWithName(PatchIds::metadata)
                .setProperty(PatchIds::name, "Walk Project " + juce::String(k), nullptr);
            juce::MemoryBlock project;
            juce::AudioProcessor::copyXmlToBinary(*state.createXml(), project);
            projects.push_back(project);
            projectStates.push_back(Whole::of(state));
        }
        // The maker's library knows none of the patches: the instance under test scans the folder anew.
        getLibraryCacheFile().deleteFile();
    }

    // A whole state is one of these: the values, name and macros of a patch or a project, and the globals
    // and tempo of a project.
    std::string describeFault(const Whole& saved) const
    {
        const Whole* source = nullptr;
        for (const auto& w : patches)
            if (w.name == saved.name)
                source = &w;
        for (const auto& w : projectStates)
            if (w.name == saved.name)
                source = &w;
        if (source == nullptr)
            return "the patch \"" + saved.name.toStdString() + "\" is none the walk brought";

        std::string fault;
        int differing = 0;
        for (const auto& [id, value] : source->values)
        {
            const auto found = saved.values.find(id);
            if (found == saved.values.end() || found->second != value)
                ++differing;
        }
        if (differing > 0)
            fault += std::to_string(differing) + " of " + std::to_string(source->values.size()) +
                     " values are not \"" + saved.name.toStdString() + "\"'s; ";
        if (saved.macros != source->macros)
            fault += "the macros are not \"" + saved.name.toStdString() + "\"'s; ";

        const Whole* project = nullptr;
        for (const auto& w : projectStates)
            if (w.tempo == saved.tempo)
                project = &w;
        if (project == nullptr)
            fault += "the tempo " + std::to_string(saved.tempo) + " is no project's; ";
        else if (project->globals != saved.globals)
            fault += "the global values are not those of the project of tempo " + std::to_string(saved.tempo);
        return fault;
    }

    std::vector<Whole> patches;
    juce::StringArray patchNames;
    std::vector<juce::MemoryBlock> projects;
    std::vector<Whole> projectStates;

private:
    // Random values and macros; the tempo-synced controls stay off the beat grid (milliseconds, LFO free)
    // so that an open editor has no reason to snap them.
    static void shape(P& maker, unsigned seed, int macroTarget)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (auto* parameter : maker.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
                ranged != nullptr && !isGlobal(ranged->getParameterID()))
                ranged->setValueNotifyingHost(unit(random));
        test::setNormalised(maker, ParamIDs::DontTrackHostTempo, 1.0f);
        test::setNormalised(maker, ParamIDs::LFOSync, 0.0f);
        const juce::StringArray targets{"VCFResonance", "VCO1Amp", "DelayTimeL", "ReverbDecay"};
        for (int i = 0; i < MacroManager::numMacros; ++i)
        {
            auto* macro = maker.getMacroManager().getMacro(i);
            macro->clearMappings();
            const auto& target = targets[(i + macroTarget) % targets.size()];
            macro->addMapping(target);
            macro->setMappingAmount(target, 0.1f * static_cast<float>(macroTarget + i + 1));
        }
    }
};

// A thread of the host's that does what it is handed, in order.
class HostThread
{
public:
    HostThread()
        : thread([this] { run(); })
    {
    }

    ~HostThread()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    void post(std::function<void()> work)
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            queue.push_back(std::move(work));
        }
        wake.notify_all();
    }

    void waitUntilIdle()
    {
        std::unique_lock<std::mutex> guard(lock);
        idle.wait(guard, [this] { return queue.empty() && !busy; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> guard(lock);
        for (;;)
        {
            wake.wait(guard, [this] { return stopping || !queue.empty(); });
            if (queue.empty())
                return;
            auto work = std::move(queue.front());
            queue.pop_front();
            busy = true;
            guard.unlock();
            work();
            guard.lock();
            busy = false;
            idle.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable wake, idle;
    std::deque<std::function<void()>> queue;
    bool busy = false;
    bool stopping = false;
    std::thread thread;
};

// The host's audio thread: blocks one after another, a program change in the next one when asked.
class AudioThread
{
public:
    explicit AudioThread(P& processorToPlay)
        : processor(processorToPlay)
        , thread([this] { run(); })
    {
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    // Returns once a block has taken the program change.
    void programChange(int program)
    {
        const auto before = blocks.load();
        nextProgram = program;
        while (nextProgram.load() >= 0 || blocks.load() < before + 2)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, 64);
        juce::MidiBuffer midi;
        while (running.load())
        {
            midi.clear();
            if (const int program = nextProgram.exchange(-1); program >= 0)
                midi.addEvent(juce::MidiMessage::programChange(1, program), 0);
            buffer.clear();
            processor.processBlock(buffer, midi);
            ++blocks;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }

    P& processor;
    std::atomic<bool> running{true};
    std::atomic<int> nextProgram{-1};
    std::atomic<int> blocks{0};
    std::thread thread;
};

struct WalkCase
{
    const char* name;
    bool editorOpen;
};

void PrintTo(const WalkCase& walkCase, std::ostream* out)
{
    *out << walkCase.name;
}

class WholeStateWalk : public ::testing::TestWithParam<WalkCase>
{
protected:
    enum class Action
    {
        hostRestore,
        hostSave,
        programChange,
        load,
        undo,
        redo,
        save,
        pump
    };

    void walk(unsigned seed, int steps)
    {
        std::mt19937 random(seed);
        const auto pick = [&random](int count)
        { return std::uniform_int_distribution<int>(0, count - 1)(random); };

        P& processor = *instance;
        auto& patches = processor.getZorvanPatchManager();
        auto* history = &processor.getUndoManager();

        // The walk starts from a project; the editor opens on it as a user opens it.
        processor.setStateInformation(sources->projects[0].getData(),
                                      static_cast<int>(sources->projects[0].getSize()));
        if (GetParam().editorOpen && editor == nullptr)
            editor = std::make_unique<Zorvan3AudioProcessorEditor>(processor);
        test::pumpPostedMessages();

        const auto check = [this, seed](const juce::MemoryBlock& saved, const std::string& where)
        {
            const auto fault = sources->describeFault(Whole::of(saved));
            if (fault.empty())
                return;
            const std::lock_guard<std::mutex> guard(faultLock);
            if (faults.size() < 12)
                faults.push_back("seed " + std::to_string(seed) + ", " + where + ": " + fault);
        };

        for (int step = 0; step < steps; ++step)
        {
            const auto where = "step " + std::to_string(step);
            switch (static_cast<Action>(pick(8)))
            {
            case Action::hostRestore:
            {
                const auto& project = sources->projects[static_cast<size_t>(pick(3))];
                host.post(
                    [&processor, &project] {
                        processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
                    });
                break;
            }
            case Action::hostSave:
                host.post(
                    [&processor, check, where]
                    {
                        juce::MemoryBlock saved;
                        processor.getStateInformation(saved);
                        check(saved, where + " (host thread)");
                    });
                break;
            case Action::programChange:
                audio->programChange(pick(3));
                break;
            case Action::load:
                // As the browser's list does.
                patches.libraryDatabase.selectPatch(sources->patchNames[pick(3)], true);
                break;
            case Action::undo:
                EditHistory::undoStep(history);
                break;
            case Action::redo:
                EditHistory::redoStep(history);
                break;
            case Action::save:
            {
                juce::MemoryBlock saved;
                processor.getStateInformation(saved);
                check(saved, where);
                break;
            }
            case Action::pump:
                test::pumpMessages(1 + pick(3));
                break;
            }
            if (pick(4) == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(pick(1500)));
        }

        // The last change is made once every call before it has returned, while their work may still wait
        // for the message thread: it is what the instance holds once everything has settled.
        host.waitUntilIdle();
        const int last = pick(3);
        juce::String expectedName;
        switch (pick(3))
        {
        case 0:
            expectedName = sources->projectStates[static_cast<size_t>(last)].name;
            host.post(
                [&processor, this, last]
                {
                    const auto& project = sources->projects[static_cast<size_t>(last)];
                    processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
                });
            host.waitUntilIdle();
            break;
        case 1:
            expectedName = sources->patchNames[last];
            patches.libraryDatabase.selectPatch(expectedName, true);
            break;
        default:
            expectedName = sources->patchNames[last];
            audio->programChange(last);
            break;
        }
        ASSERT_TRUE(test::pumpUntil([&] { return !processor.isRestoringProject(); }));
        // A program change is taken over by a timer of the message thread.
        test::pumpMessages(60);

        juce::MemoryBlock settled;
        processor.getStateInformation(settled);
        check(settled, "settled");
        EXPECT_EQ(Whole::of(settled).name, expectedName) << "seed " << seed << ": the last change is lost";
    }

    void SetUp() override
    {
        sources = std::make_unique<Sources>();
        instance = std::make_unique<P>();
        auto& slots = instance->getZorvanPatchManager().progChangeSlots;
        for (int k = 0; k < 3; ++k)
            slots.getChild(k).setProperty(PatchIds::assigned_patch, sources->patchNames[k], nullptr);
        instance->prepareToPlay(48000.0, 64);
        audio = std::make_unique<AudioThread>(*instance);
    }

    void TearDown() override
    {
        host.waitUntilIdle();
        audio.reset();
        editor.reset();
        test::pumpMessages(10);
        instance.reset();
    }

    test::BuiltArchiveForPanels archive;
    // Every save writes the settings file too: in memory, where the system has a folder there.
    test::ProcessorFolders folders{test::memoryTempBase()};
    std::unique_ptr<Sources> sources;
    std::unique_ptr<P> instance;
    std::unique_ptr<Zorvan3AudioProcessorEditor> editor;
    std::unique_ptr<AudioThread> audio;
    HostThread host;
    std::mutex faultLock;
    std::vector<std::string> faults;
};

TEST_P(WholeStateWalk, EverySaveIsOneWholeStateAndTheLastChangeStays)
{
    // A sanitized build looks for what the threads do to memory: one walk, which takes every action in its
    // first sixteen steps, shows that as well.
    const int seeds = test::sanitizedBuild ? 1 : 3;
    const int steps = test::sanitizedBuild ? 40 : 150;
    for (unsigned seed = 1; seed <= static_cast<unsigned>(seeds); ++seed)
        walk(seed, steps);
    for (const auto& fault : faults)
        ADD_FAILURE() << fault;
}

// Holds the first value a host thread hands a parameter's listeners until let go: a project the host restores
// stands half way through its values on the host's thread.
class HostThreadHold : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostThreadHold(juce::AudioProcessorParameter& parameterToHold)
        : parameter(parameterToHold)
    {
        parameter.addListener(this);
    }
    ~HostThreadHold() override
    {
        letGo();
        parameter.removeListener(this);
    }

    bool waitUntilHolding()
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(test::patienceMilliseconds),
                                [this] { return holding; });
    }

    void letGo()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            released = true;
        }
        changed.notify_all();
    }

private:
    void parameterValueChanged(int, float) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            return;
        std::unique_lock<std::mutex> guard(lock);
        if (holding)
            return;
        holding = true;
        changed.notify_all();
        // Until the test lets go, however long a loaded machine keeps it from that: a check made meanwhile
        // (a quick save) must meet the restore half way. Never for ever: an instance whose message thread
        // waits for the restore goes on after its own wait, and the test lets go after that.
        changed.wait_for(guard, std::chrono::milliseconds(test::patienceMilliseconds),
                         [this] { return released; });
    }
    void parameterGestureChanged(int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
};

// The patch the library marks selected and the browser's list shows selected; empty when none is.
juce::String markedInLibrary(TKJuce_UniversalPatchManager& patches)
{
    return patches.libraryDatabase.markedEntry()[PatchIds::name].toString();
}

juce::String shownInBrowser(Zorvan3AudioProcessorEditor* editor)
{
    if (editor == nullptr)
        return {};
    auto& list = editor->getGUI().getMainSection().getPatchBrowser().getPatchList();
    const auto row = list.getSelectedRow();
    return row >= 0 ? list.getEntry(row).getType().toString() : juce::String();
}

// A patch chosen as the user chooses it: in the open browser's list (every collection shown), otherwise as
// the list does.
void choose(P& processor, Zorvan3AudioProcessorEditor* editor, const juce::String& name)
{
    auto& patches = processor.getZorvanPatchManager();
    if (editor == nullptr)
    {
        patches.libraryDatabase.selectPatch(name, true);
        return;
    }
    auto& browser = editor->getGUI().getMainSection().getPatchBrowser();
    browser.getLibrary().collectionList.selectTag(0, true);
    if (!test::chooseListedPatch(browser.getPatchList(), name))
        ADD_FAILURE() << "the browser lists no patch \"" << name << "\"";
}

// Patches chosen in the browser and program changes that meet other changes under way (a project a host is
// restoring, a program change the audio thread saw that the message thread has not taken over yet) come in
// the order they were made, each belonging to what made it: the instance ends on the last one's patch, which
// the library and the open browser show selected and a save holds, and every UNDO and REDO afterwards gives
// back one whole state (a patch chosen with all its values, not the name of one over the values of another).
TEST(WholeStateChanges, ChangesMeetingOthersUnderWayEndOnTheLastOneAndUndoRedoGiveBackWholeStates)
{
    const test::BuiltArchiveForPanels archive;
    test::ProcessorFolders folders{test::memoryTempBase()};
    const Sources sources;
    enum class Kind
    {
        chosen,
        // The audio thread's block, then the message thread's turn to take it over.
        programChange,
        // The audio thread's block and nothing else: the next change made finds it noted.
        programChangeNotTakenOver,
        // A project the host restores on the message thread (the choice's number: which one).
        restored
    };
    struct Choice
    {
        Kind kind;
        int patch;
    };
    struct Row
    {
        const char* what;
        bool whileAHostRestores;
        std::vector<Choice> meanwhile;
    };
    const Row rows[] = {
        {"a program change, then a patch chosen", true, {{Kind::programChange, 2}, {Kind::chosen, 0}}},
        {"a patch chosen, then a program change", true, {{Kind::chosen, 0}, {Kind::programChange, 2}}},
        {"two patches chosen around a program change",
         true,
         {{Kind::chosen, 1}, {Kind::programChange, 2}, {Kind::chosen, 0}}},
        {"a patch chosen while the audio thread's program change waits to be taken over",
         false,
         {{Kind::programChangeNotTakenOver, 2}, {Kind::chosen, 0}}},
        {"a patch chosen while a program change waits to be taken over behind a host's restore",
         true,
         {{Kind::programChangeNotTakenOver, 2}, {Kind::chosen, 0}}},
        {"a program change waiting to be taken over when a patch is chosen, then another",
         false,
         {{Kind::chosen, 1},
          {Kind::programChangeNotTakenOver, 2},
          {Kind::chosen, 0},
          {Kind::programChange, 1}}},
        {"a patch chosen while a program change waits to be taken over, then a project restored",
         false,
         {{Kind::programChangeNotTakenOver, 2}, {Kind::chosen, 0}, {Kind::restored, 1}}},
        {"a patch chosen and a project restored behind a host's restore, then a program change",
         true,
         {{Kind::chosen, 0}, {Kind::restored, 1}, {Kind::programChange, 2}}},
    };

    for (const bool editorOpen : {false, true})
        for (const auto& row : rows)
        {
            // A sanitized build takes each row once, every other one with the browser open.
            const bool oddRow = (&row - rows) % 2 == 1;
            if (test::sanitizedBuild && oddRow != editorOpen)
                continue;
            SCOPED_TRACE(std::string(row.what) + (editorOpen ? ", the browser open" : ", the editor closed"));
            P processor;
            auto& patches = processor.getZorvanPatchManager();
            for (int k = 0; k < 3; ++k)
                patches.progChangeSlots.getChild(k).setProperty(PatchIds::assigned_patch,
                                                                sources.patchNames[k], nullptr);
            processor.prepareToPlay(48000.0, 64);
            // The user chooses among the patches listed: the library's read has ended.
            ASSERT_TRUE(test::pumpUntil([&] { return !patches.isReadingLibrary(); }));
            auto* history = &processor.getUndoManager();
            // A project the host reopened, with the editor opening on it.
            processor.setStateInformation(sources.projects[0].getData(),
                                          static_cast<int>(sources.projects[0].getSize()));
            std::unique_ptr<Zorvan3AudioProcessorEditor> editor;
            if (editorOpen)
            {
                processor.getUserSettings()->setProperty(P::patchBrowserIsOpen, true, nullptr);
                editor = std::make_unique<Zorvan3AudioProcessorEditor>(processor);
                test::pumpPostedMessages();
            }
            choose(processor, editor.get(), sources.patchNames[1]);

            std::optional<HostThreadHold> hold;
            std::thread restore;
            if (row.whileAHostRestores)
            {
                const auto& project = sources.projects[2];
                hold.emplace(*processor.getParameterTree().getParameter("VCFResonance"));
                restore = std::thread(
                    [&] {
                        processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
                    });
                ASSERT_TRUE(hold->waitUntilHolding());
            }

            juce::String last;
            for (const auto& choice : row.meanwhile)
            {
                if (choice.kind == Kind::restored)
                {
                    const auto& project = sources.projects[static_cast<size_t>(choice.patch)];
                    processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
                    last = "Walk Project " + juce::String(choice.patch);
                    continue;
                }
                last = sources.patchNames[choice.patch];
                if (choice.kind == Kind::chosen)
                {
                    choose(processor, editor.get(), last);
                    continue;
                }
                // The audio thread sees it; the message thread takes it over in its turn.
                const auto made = processor.getStateTransactions().getChangesMade();
                test::programChangeInABlock(processor, choice.patch);
                if (choice.kind == Kind::programChange)
                {
                    ASSERT_TRUE(test::pumpUntil(
                        [&] { return processor.getStateTransactions().getChangesMade() > made; }));
                }
            }
            if (hold.has_value())
            {
                hold->letGo();
                restore.join();
            }
            ASSERT_TRUE(test::pumpUntil([&] { return !processor.isRestoringProject(); }));
            test::pumpPostedMessages();

            const auto whole = [&](const std::string& where)
            {
                juce::MemoryBlock saved;
                processor.getStateInformation(saved);
                const auto state = Whole::of(saved);
                const auto fault = sources.describeFault(state);
                EXPECT_TRUE(fault.empty()) << where << ": " << fault;
                // What the library and the browser show selected is what plays (a project's own patch, which
                // the library does not hold, none).
                const auto selected = sources.patchNames.contains(state.name) ? state.name : juce::String();
                EXPECT_EQ(markedInLibrary(patches), selected) << where;
                if (editorOpen)
                {
                    EXPECT_EQ(shownInBrowser(editor.get()), selected) << where;
                }
            };
            whole("settled");
            EXPECT_EQ(patches.getCurrentPatchName(), last) << "the last change is lost";
            int undone = 0;
            for (; history->canUndo() && undone < 8; ++undone)
            {
                EditHistory::undoStep(history);
                whole("undo " + std::to_string(undone + 1) + " (" +
                      patches.getCurrentPatchName().toStdString() + ")");
            }
            for (int redone = 0; history->canRedo() && redone < 8; ++redone)
            {
                EditHistory::redoStep(history);
                whole("redo " + std::to_string(redone + 1) + " (" +
                      patches.getCurrentPatchName().toStdString() + ")");
            }
            EXPECT_EQ(patches.getCurrentPatchName(), last) << "redone to the end";
            editor.reset();
            test::pumpMessages(5);
            processor.releaseResources();
        }
}

// The values a project brings, by parameter ID.
std::map<juce::String, float> projectValuesOf(const juce::MemoryBlock& project)
{
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(project.getData(), static_cast<int>(project.getSize()));
    std::map<juce::String, float> values;
    for (const auto& child : juce::ValueTree::fromXml(*xml).getChildWithName(PatchIds::parameter_data))
        values[child[PatchIds::id].toString()] =
            static_cast<float>(static_cast<double>(child[PatchIds::value]));
    return values;
}

// How many of the instance's values, as the host reads them, are not the project's.
int valuesNotThe(P& processor, const std::map<juce::String, float>& project)
{
    int wrong = 0;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (const auto found = project.find(ranged->getParameterID());
                found != project.end() && std::abs(ranged->getValue() - found->second) > 1.0e-6f)
                ++wrong;
    return wrong;
}

// What the instance tells its host of changed values: edits (a gesture's begin or end, a value changed on the
// message thread, which a VST3 host records as the user's) and values changed on other threads.
class HostSide : private juce::AudioProcessorListener
{
public:
    explicit HostSide(P& processorToWatch)
        : processor(processorToWatch)
    {
        processor.addListener(this);
    }
    ~HostSide() override { processor.removeListener(this); }

    std::atomic<int> edits{0};

private:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            ++edits;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++edits; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++edits; }

    P& processor;
};

// Holds the message thread in the middle of a patch load: the first value it sets there waits until a host
// thread has begun to restore (or a while has passed).
class MessageThreadLoadHold : private juce::AudioProcessorParameter::Listener
{
public:
    explicit MessageThreadLoadHold(juce::AudioProcessorParameter& parameterToHold)
        : parameter(parameterToHold)
    {
        parameter.addListener(this);
    }
    ~MessageThreadLoadHold() override { parameter.removeListener(this); }

    // Host thread: waits until the message thread holds, then lets it go a moment later.
    bool waitUntilHolding()
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [this] { return holding; });
    }

private:
    void parameterValueChanged(int, float) override
    {
        if (!juce::MessageManager::existsAndIsCurrentThread() || held)
            return;
        held = true;
        {
            const std::lock_guard<std::mutex> guard(lock);
            holding = true;
        }
        changed.notify_all();
        // The host thread's restore meets the load under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    void parameterGestureChanged(int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false;
    bool held = false;
};

// A project a host restores on a thread of its own is the instance's when the call returns, whatever waited
// or was under way when it was made: every value the host reads is the project's, so the next block plays
// it; nothing that waited lands after it, and completing it on the message thread changes no value and
// tells the host of no edit. Each case ten times, on an instance of its own; a sanitized build, which looks
// for what the threads do to memory, sees that in two.
TEST(WholeStateChanges, AHostThreadsRestoreIsFinishedWhenItReturns)
{
    const test::BuiltArchiveForPanels archive;
    test::ProcessorFolders folders{test::memoryTempBase()};
    const Sources sources;
    const auto& project = sources.projects[1];
    const auto projectValues = projectValuesOf(project);
    const auto restoreProject = [&project](P& processor)
    { processor.setStateInformation(project.getData(), static_cast<int>(project.getSize())); };

    enum class Before
    {
        programChangeTaken,
        anotherRestore,
        freshInstance,
        messageThreadBusy,
        messageThreadLoading
    };
    const std::pair<Before, const char*> cases[] = {
        {Before::programChangeTaken, "right after a program change the audio thread took"},
        {Before::anotherRestore, "right after another restore on a host thread"},
        {Before::freshInstance, "on an instance a host thread has just built"},
        {Before::messageThreadBusy, "while the message thread is busy, with a patch load waiting"},
        {Before::messageThreadLoading, "while the message thread is loading a patch"},
    };
    constexpr int tries = test::sanitizedBuild ? 2 : 10;
    for (const auto& [before, what] : cases)
    {
        SCOPED_TRACE(what);
        int wrongTries = 0, lateTries = 0, editTries = 0;
        for (int attempt = 0; attempt < tries; ++attempt)
        {
            int wrong = -1;
            std::unique_ptr<P> instance;
            if (before == Before::freshInstance)
            {
                // Built and restored on the host's thread at once, the message thread going on meanwhile.
                std::atomic<bool> done{false};
                std::thread host(
                    [&]
                    {
                        instance = std::make_unique<P>();
                        restoreProject(*instance);
                        wrong = valuesNotThe(*instance, projectValues);
                        done = true;
                    });
                test::pumpUntil([&] { return done.load(); }, 20000);
                host.join();
            }
            else
            {
                instance = std::make_unique<P>();
            }
            P& processor = *instance;
            for (int k = 0; k < 3; ++k)
                processor.getZorvanPatchManager().progChangeSlots.getChild(k).setProperty(
                    PatchIds::assigned_patch, sources.patchNames[k], nullptr);
            processor.prepareToPlay(48000.0, 64);
            ASSERT_TRUE(
                test::pumpUntil([&] { return !processor.getZorvanPatchManager().isReadingLibrary(); }));
            if (before != Before::freshInstance)
            {
                // Settled on a patch of its own first.
                processor.getZorvanPatchManager().libraryDatabase.selectPatch(sources.patchNames[1], true);
                test::pumpPostedMessages();
            }

            const auto restoreAndLook = [&]
            {
                restoreProject(processor);
                wrong = valuesNotThe(processor, projectValues);
            };
            std::optional<MessageThreadLoadHold> loadHold;
            switch (before)
            {
            case Before::programChangeTaken:
                test::programChangeInABlock(processor, 2);
                std::thread(restoreAndLook).join();
                break;
            case Before::anotherRestore:
                std::thread(
                    [&]
                    {
                        const auto& other = sources.projects[0];
                        processor.setStateInformation(other.getData(), static_cast<int>(other.getSize()));
                        restoreAndLook();
                    })
                    .join();
                break;
            case Before::freshInstance:
                break;
            case Before::messageThreadBusy:
            {
                // A patch chosen while a host thread sets values waits for the message thread's turn.
                HostThreadHold hold(*processor.getParameterTree().getParameter("VCFResonance"));
                std::thread first(
                    [&]
                    {
                        const auto& other = sources.projects[0];
                        processor.setStateInformation(other.getData(), static_cast<int>(other.getSize()));
                    });
                ASSERT_TRUE(hold.waitUntilHolding());
                processor.getZorvanPatchManager().libraryDatabase.selectPatch(sources.patchNames[0], true);
                hold.letGo();
                first.join();
                std::thread(restoreAndLook).join();
                break;
            }
            case Before::messageThreadLoading:
            {
                loadHold.emplace(*processor.getParameterTree().getParameter("VCFResonance"));
                std::thread host(
                    [&]
                    {
                        if (loadHold->waitUntilHolding())
                            restoreAndLook();
                    });
                processor.getZorvanPatchManager().libraryDatabase.selectPatch(sources.patchNames[2], true);
                host.join();
                break;
            }
            }
            if (wrong != 0)
                ++wrongTries;

            // Completed on the message thread: no value moves, nothing reaches the host as an edit.
            const HostSide hostSide(processor);
            ASSERT_TRUE(test::pumpUntil([&] { return !processor.isRestoringProject(); }));
            test::pumpPostedMessages();
            if (valuesNotThe(processor, projectValues) != 0 ||
                processor.getZorvanPatchManager().getCurrentPatchName() != "Walk Project 1")
                ++lateTries;
            if (hostSide.edits.load() != 0)
                ++editTries;
            processor.releaseResources();
            loadHold.reset();
        }
        EXPECT_EQ(wrongTries, 0) << "tries whose restore returned with values not the project's";
        EXPECT_EQ(lateTries, 0) << "tries in which something landed after the restore";
        EXPECT_EQ(editTries, 0) << "tries in which completing the restore told the host of edits";
    }
}

// What the engine plays of the macros' targets: each one's range over its handles' macro offsets.
std::vector<juce::Range<float>> playedMacroTargets(P& processor)
{
    const PlayedValues played(processor.getParameterTree(), processor.getMacroManager());
    std::vector<juce::Range<float>> ranges;
    for (const auto* id : {"VCFResonance", "VCO1Amp", "DelayTimeL", "ReverbDecay"})
        ranges.push_back(played.withMacros(id));
    return ranges;
}

// One block on an audio thread of its own.
void playABlock(P& processor)
{
    std::thread(
        [&processor]
        {
            juce::AudioBuffer<float> buffer(2, 64);
            juce::MidiBuffer midi;
            processor.processBlock(buffer, midi);
        })
        .join();
}

// A restored project is whole when the call returns, on whatever thread: a save made at once holds the
// project (its values, name, macros and tempo), a host asking for the program's name hears the project's,
// and the first block plays the project's macros, before the message thread has done anything. Each case
// on an instance of its own that played another patch with other macros first.
TEST(WholeStateChanges, ARestoredProjectIsWholeForTheHostAndTheFirstBlockWhenTheCallReturns)
{
    const test::BuiltArchiveForPanels archive;
    test::ProcessorFolders folders{test::memoryTempBase()};
    const Sources sources;
    const auto& project = sources.projects[1];
    const auto projectName = sources.projectStates[1].name;
    const auto restoreProject = [&project](P& processor)
    { processor.setStateInformation(project.getData(), static_cast<int>(project.getSize())); };

    // What the project plays once everything has settled.
    std::vector<juce::Range<float>> settled;
    {
        P reference;
        reference.prepareToPlay(48000.0, 64);
        restoreProject(reference);
        ASSERT_TRUE(test::pumpUntil([&] { return !reference.isRestoringProject(); }));
        test::pumpPostedMessages();
        playABlock(reference);
        settled = playedMacroTargets(reference);
        reference.releaseResources();
    }

    enum class Where
    {
        hostThread,
        messageThread,
        freshInstance,
        afterProgramChange
    };
    const std::pair<Where, const char*> cases[] = {
        {Where::hostThread, "restored on a host thread"},
        {Where::messageThread, "restored on the message thread"},
        {Where::freshInstance, "restored on the host thread that has just built the instance"},
        {Where::afterProgramChange,
         "restored on a host thread right after a program change the audio thread took"},
    };
    // A sanitized build looks for what the threads do to memory, which one try of each case shows as well.
    constexpr int tries = test::sanitizedBuild ? 1 : 4;
    for (const auto& [where, what] : cases)
    {
        SCOPED_TRACE(what);
        for (int attempt = 0; attempt < tries; ++attempt)
        {
            std::unique_ptr<P> instance;
            juce::MemoryBlock saved;
            juce::String programName;
            std::vector<juce::Range<float>> firstBlock;
            // Everything a host sees at once, before the message thread runs again.
            const auto look = [&]
            {
                instance->getStateInformation(saved);
                programName = instance->getProgramName(0);
                playABlock(*instance);
                firstBlock = playedMacroTargets(*instance);
            };

            if (where == Where::freshInstance)
            {
                std::atomic<bool> done{false};
                std::thread host(
                    [&]
                    {
                        instance = std::make_unique<P>();
                        restoreProject(*instance);
                        instance->prepareToPlay(48000.0, 64);
                        look();
                        done = true;
                    });
                test::pumpUntil([&] { return done.load(); }, 20000);
                host.join();
            }
            else
            {
                instance = std::make_unique<P>();
                P& processor = *instance;
                for (int k = 0; k < 3; ++k)
                    processor.getZorvanPatchManager().progChangeSlots.getChild(k).setProperty(
                        PatchIds::assigned_patch, sources.patchNames[k], nullptr);
                processor.prepareToPlay(48000.0, 64);
                // Settled on a library patch with macros of its own, playing them.
                processor.getZorvanPatchManager().libraryDatabase.selectPatch(sources.patchNames[1], true);
                test::pumpPostedMessages();
                playABlock(processor);
                ASSERT_NE(playedMacroTargets(processor), settled) << "the patch plays the project's macros";

                if (where == Where::afterProgramChange)
                    test::programChangeInABlock(processor, 2);
                if (where == Where::messageThread)
                {
                    restoreProject(processor);
                    look();
                }
                else
                {
                    std::thread(
                        [&]
                        {
                            restoreProject(processor);
                            look();
                        })
                        .join();
                }
            }

            const auto state = Whole::of(saved);
            EXPECT_EQ(state.name, projectName) << "try " << attempt + 1 << ": the save";
            EXPECT_EQ(sources.describeFault(state), "") << "try " << attempt + 1 << ": the save";
            EXPECT_EQ(programName, projectName) << "try " << attempt + 1 << ": the program's name";
            ASSERT_EQ(firstBlock.size(), settled.size());
            for (size_t t = 0; t < settled.size(); ++t)
            {
                EXPECT_NEAR(firstBlock[t].getStart(), settled[t].getStart(), 1.0e-5f)
                    << "try " << attempt + 1 << ": macro target " << t << " in the first block";
                EXPECT_NEAR(firstBlock[t].getEnd(), settled[t].getEnd(), 1.0e-5f)
                    << "try " << attempt + 1 << ": macro target " << t << " in the first block";
            }

            // Completing the restore on the message thread changes nothing the engine plays.
            ASSERT_TRUE(test::pumpUntil([&] { return !instance->isRestoringProject(); }));
            test::pumpPostedMessages();
            playABlock(*instance);
            EXPECT_EQ(playedMacroTargets(*instance), firstBlock) << "try " << attempt + 1 << ": once settled";
            instance->releaseResources();
        }
    }
}

// A quick save while a host restores a project on its thread writes the sound heard before it, or nothing
// and says so: never part of the one and part of the other under the patch's name. The instance ends on the
// project.
TEST(WholeStateChanges, AQuickSaveDuringAHostsRestoreWritesNoMix)
{
    const test::BuiltArchiveForPanels archive;
    test::ProcessorFolders folders{test::memoryTempBase()};
    const Sources sources;
    P processor;
    auto& patches = processor.getZorvanPatchManager();
    ASSERT_TRUE(test::pumpUntil([&] { return !patches.isReadingLibrary(); }, 20000));
    patches.libraryDatabase.selectPatch(sources.patchNames[0], true);
    test::pumpPostedMessages();
    ASSERT_EQ(patches.getCurrentPatchName(), sources.patchNames[0]);
    const juce::File file{patches.currentPatchPath};
    const auto before = file.loadFileAsString();
    const auto quickSave = [&]
    { return patches.overwritePatchFile(patches.currentMetadata.createCopy(), file); };

    const auto& project = sources.projects[2];
    {
        HostThreadHold hold(*processor.getParameterTree().getParameter("VCFResonance"));
        std::thread host(
            [&] { processor.setStateInformation(project.getData(), static_cast<int>(project.getSize())); });
        ASSERT_TRUE(hold.waitUntilHolding());
        const auto halfWay = quickSave();
        EXPECT_EQ(halfWay.status, PatchSaveResult::Status::loadUnderWay)
            << "the values are half the project's";
        EXPECT_FALSE(halfWay.describe(sources.patchNames[0]).isEmpty());
        hold.letGo();
        host.join();
    }
    // The project's values are set, its patch not yet current: a save would put them under the patch's name.
    const auto beforeCompleted = quickSave();
    EXPECT_EQ(beforeCompleted.status, PatchSaveResult::Status::loadUnderWay);
    EXPECT_EQ(file.loadFileAsString(), before) << "the file holds a mix";

    ASSERT_TRUE(test::pumpUntil([&] { return !processor.isRestoringProject(); }));
    test::pumpPostedMessages();
    const auto settled = Whole::of(test::stateOf(processor));
    EXPECT_EQ(sources.describeFault(settled), "");
    EXPECT_EQ(settled.name, "Walk Project 2");
}

// Everything the instance tells a host of its parameters, on any thread.
class HostNotices : private juce::AudioProcessorListener
{
public:
    explicit HostNotices(P& processorToWatch)
        : processor(processorToWatch)
    {
        processor.addListener(this);
    }
    ~HostNotices() override { processor.removeListener(this); }

    std::atomic<int> values{0}, gestures{0}, displayUpdates{0};

private:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++values; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override { ++displayUpdates; }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++gestures; }

    P& processor;
};

// What the instance sets as a whole by itself (a patch chosen, a program change, Undo and Redo, a project
// restored on either thread) reaches a host as one notice that values changed, never as values reported one
// by one or gestures, which a host records as the user's moves; the user's own edit still reaches it as one.
TEST(WholeStateChanges, TheInstancesOwnChangesReachTheHostAsOneNoticeNeverAsEdits)
{
    const test::BuiltArchiveForPanels archive;
    test::ProcessorFolders folders{test::memoryTempBase()};
    const Sources sources;
    P processor;
    auto& patches = processor.getZorvanPatchManager();
    patches.progChangeSlots.getChild(1).setProperty(PatchIds::assigned_patch, sources.patchNames[2], nullptr);
    processor.prepareToPlay(48000.0, 64);
    auto* history = &processor.getUndoManager();
    test::pumpMessages(10);
    HostNotices host(processor);

    const auto restore = [&](int k)
    {
        const auto& project = sources.projects[static_cast<size_t>(k)];
        processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
    };
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a patch chosen", [&] { choose(processor, nullptr, sources.patchNames[1]); }},
        {"a program change", [&] { test::programChangeInABlock(processor, 1); }},
        {"undo", [&] { EditHistory::undoStep(history); }},
        {"redo", [&] { EditHistory::redoStep(history); }},
        {"another patch chosen", [&] { choose(processor, nullptr, sources.patchNames[0]); }},
        {"a project restored on the message thread", [&] { restore(1); }},
        {"a project restored on a host's thread", [&] { std::thread([&] { restore(2); }).join(); }},
        {"undo after the restore", [&] { EditHistory::undoStep(history); }},
    };
    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE(what);
        const auto before = Whole::of(test::stateOf(processor));
        const int updates = host.displayUpdates.load();
        host.values = 0;
        host.gestures = 0;
        change();
        ASSERT_TRUE(test::pumpUntil([&] { return !processor.getStateTransactions().isUnderWay(); }));
        test::pumpMessages(20);
        const bool changed = Whole::of(test::stateOf(processor)).values != before.values;
        EXPECT_EQ(host.values.load(), 0);
        EXPECT_EQ(host.gestures.load(), 0);
        if (changed)
        {
            EXPECT_GT(host.displayUpdates.load(), updates) << "the host never heard of the values";
        }
    }

    // The user's edit: one gesture, its values as they come.
    host.values = 0;
    host.gestures = 0;
    auto* resonance = processor.getParameterTree().getParameter("VCFResonance");
    resonance->beginChangeGesture();
    resonance->setValueNotifyingHost(resonance->getValue() > 0.5f ? 0.2f : 0.8f);
    resonance->endChangeGesture();
    EXPECT_EQ(host.gestures.load(), 2);
    EXPECT_EQ(host.values.load(), 1);
    processor.releaseResources();
}

// Whether the calling thread is in a call the test's host makes into the instance (or, for a host whose run
// loop drives the plug-in's message thread, on that thread).
thread_local bool inHostCall = false;

// A VST3 host's component handler that counts the restarts reaching it outside its own calls.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wnon-virtual-dtor")
class CallCheckingHandler : public test::CountingHandler
{
public:
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        if (!inHostCall)
            ++outsideCalls;
        return test::CountingHandler::restartComponent(flags);
    }
    std::atomic<int> outsideCalls{0};
};
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// A host hears of what the instance sets as a whole only on a thread of its own, inside a call it makes:
// told from another thread, a host's thread checks fire, and a host that hands the notice over to its own
// loop may run it after it took the instance apart. Through both formats' notices (a VST3 component
// handler's restart, a VST2 host's callback), for every kind of change (a patch chosen, a program change,
// Undo, Redo, a project restored), with the plug-in's message thread driven by the host's run loop (an
// editor attached) and with that thread the plug-in's own (no editor on Linux, where the host's next call
// brings the notice): every notice comes inside a host's call, and every change that moved values is told.
TEST(WholeStateChanges, TheHostHearsOfTheInstancesOwnChangesOnlyInsideItsCallsOnItsThreads)
{
    const test::BuiltArchiveForPanels archive;
    test::ProcessorFolders folders{test::memoryTempBase()};
    const Sources sources;
    struct Row
    {
        const char* what;
        bool vst3;
        bool ownMessageThread;
    };
    for (const auto& row : {Row{"VST3, the host drives the message thread", true, false},
                            Row{"VST3, the message thread is the plug-in's own", true, true},
                            Row{"VST2, the host drives the message thread", false, false},
                            Row{"VST2, the message thread is the plug-in's own", false, true}})
    {
        SCOPED_TRACE(row.what);
        P processor;
        auto& patches = processor.getZorvanPatchManager();
        patches.progChangeSlots.getChild(1).setProperty(PatchIds::assigned_patch, sources.patchNames[2],
                                                        nullptr);
        if (row.ownMessageThread)
            processor.getHostValueNotices().setOwnThreadCheck(
                [] { return juce::MessageManager::existsAndIsCurrentThread(); });
        inHostCall = !row.ownMessageThread;
        const juce::ScopeGuard leaveHost{[] { inHostCall = false; }};
        processor.prepareToPlay(48000.0, 64);
        auto* history = &processor.getUndoManager();
        test::pumpMessages(10);

        HostThread host;
        const auto hostCall = [&host](std::function<void()> call)
        {
            host.post(
                [call]
                {
                    inHostCall = true;
                    call();
                    inHostCall = false;
                });
            host.waitUntilIdle();
        };
        CallCheckingHandler handler;
        test::ListeningController controller(processor);
        std::atomic<int> vst2Notices{0}, vst2OutsideCalls{0};
        HostNotices others(processor);
        if (row.vst3)
        {
            processor.addListener(&controller);
            hostCall([&] { processor.setIComponentHandler(&handler); });
        }
        else
            processor.handleVstHostCallbackAvailable(
                [&](juce::int32, juce::int32, juce::pointer_sized_int, void*,
                    float) -> juce::pointer_sized_int
                {
                    ++vst2Notices;
                    if (!inHostCall)
                        ++vst2OutsideCalls;
                    return 0;
                });
        const auto notices = [&] { return row.vst3 ? handler.restarts.load() : vst2Notices.load(); };

        const auto restore = [&](int k)
        {
            const auto& project = sources.projects[static_cast<size_t>(k)];
            processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
        };
        std::vector<std::pair<const char*, std::function<void()>>> changes = {
            {"a patch chosen", [&] { choose(processor, nullptr, sources.patchNames[1]); }},
            {"a program change", [&] { test::programChangeInABlock(processor, 1); }},
            {"undo", [&] { EditHistory::undoStep(history); }},
            {"redo", [&] { EditHistory::redoStep(history); }},
            {"a project restored on a host's thread", [&] { hostCall([&] { restore(1); }); }},
            {"undo after the restore", [&] { EditHistory::undoStep(history); }},
        };
        if (!row.ownMessageThread)
            changes.push_back({"a project restored on the message thread", [&] { restore(2); }});
        for (const auto& [what, change] : changes)
        {
            SCOPED_TRACE(what);
            const auto before = Whole::of(test::stateOf(processor));
            const int told = notices();
            change();
            ASSERT_TRUE(test::pumpUntil([&] { return !processor.getStateTransactions().isUnderWay(); }));
            test::pumpMessages(20);
            // The host's next call: a save, as a host makes one.
            hostCall(
                [&]
                {
                    juce::MemoryBlock saved;
                    processor.getStateInformation(saved);
                });
            if (Whole::of(test::stateOf(processor)).values != before.values)
            {
                EXPECT_GT(notices(), told) << "the host never heard of the values";
            }
            EXPECT_EQ(others.values.load(), 0);
            EXPECT_EQ(others.gestures.load(), 0);
        }
        EXPECT_EQ(handler.outsideCalls.load(), 0) << "restarts outside the host's calls";
        EXPECT_EQ(vst2OutsideCalls.load(), 0) << "VST2 notices outside the host's calls";
        if (row.vst3)
            processor.removeListener(&controller);
        processor.releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, WholeStateWalk,
                         ::testing::Values(WalkCase{"EditorClosed", false}, WalkCase{"EditorOpen", true}),
                         [](const ::testing::TestParamInfo<WalkCase>& walkCase)
                         { return std::string(walkCase.param.name); });
} // namespace
