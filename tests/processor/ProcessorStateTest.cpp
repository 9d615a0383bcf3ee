/*
 * Checks, through the calls a host makes, that a saved state brings back parameters, macro
 * mappings, settings and patch metadata, that damaged data is refused, and that settings shared by
 * instances outlive them in a file. A typical test moves a processor away from its defaults, saves
 * it into a memory block, restores that block into another instance and compares values, trees or
 * the saved bytes. Two helpers build blocks by hand for states written out as text. Some tests
 * save or restore on a second thread and then run the message loop, because a restore made there
 * sets the parameter values at once and leaves the rest to the message thread.
 */
#include "ProcessorRig.h"
#include "TestHelpers.h"
#include "parameters/TK_MacroProcessorParameter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <thread>

namespace
{
using P = Zorvan3AudioProcessor;

juce::MemoryBlock stateOf(P& processor)
{
    // Several tests compare the returned blocks byte for byte, so two saves of an unchanged
    // processor on the same thread must give identical bytes.
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}

void restore(P& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

/** The framework's binary XML around any text. */
juce::MemoryBlock binaryXml(const juce::String& text, std::optional<int> lengthField = {})
{
    // The layout is a four-byte marker, a four-byte length, the text and a closing zero byte, so
    // the framing takes 9 bytes beside the text.
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356);
    // The length counts the UTF-8 bytes without the closing zero. A given lengthField replaces it,
    // so that a block can lie about its size while its text stays intact.
    out.writeInt(lengthField.value_or(static_cast<int>(text.getNumBytesAsUTF8())));
    out << text;
    out.writeByte(0);
    return out.getMemoryBlock();
}

/** The framework's binary XML around raw bytes, which need not be UTF-8. */
juce::MemoryBlock binaryBytes(const std::string& bytes)
{
    // The bytes go out through write() and never pass through a juce::String, which holds Unicode
    // text and could not carry invalid sequences unchanged.
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356);
    out.writeInt(static_cast<int>(bytes.size()));
    out.write(bytes.data(), bytes.size());
    out.writeByte(0);
    return out.getMemoryBlock();
}

class ProcessorState : public ::testing::Test
{
protected:
    /** Moves every parameter to a random legal value, normalised. */
    static void scramble(P& processor, unsigned seed)
    {
        // A fixed seed makes a failure repeatable, and different seeds give processors whose
        // values differ.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (auto* parameter : processor.getParameters())
        {
            // Only ranged parameters have a range to snap to; others keep the value they have.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
            if (ranged == nullptr)
                continue;
            // The random number goes to the real range, onto the nearest legal step and back. With
            // a range of 0 to 10 in steps of 1, 0.33 becomes 3.3, then 3, then 0.3. Values already
            // on a step can be compared exactly after a restore.
            const auto& range = ranged->getNormalisableRange();
            const float value =
                range.convertTo0to1(range.snapToLegalValue(range.convertFrom0to1(unit(random))));
            ranged->setValueNotifyingHost(value);
        }
    }

    static std::vector<float> valuesOf(P& processor)
    {
        // The values stand in the order of getParameters(), so the same index means the same
        // parameter in every instance.
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back(parameter->getValue());
        return values;
    }

    static void mapMacro(P& processor, int index, const juce::String& target, float amount)
    {
        // A failed ASSERT returns from this helper only; the calling test goes on. The mapping is
        // added before its amount is set, since the amount belongs to that target's mapping.
        // Amounts are signed.
        auto* macro = processor.getMacroManager().getMacro(index);
        ASSERT_NE(macro, nullptr);
        macro->addMapping(target);
        macro->setMappingAmount(target, amount);
    }

    // As a fixture member it is built before the processors that a test creates and destroyed
    // after them, so the folders outlast every instance, including what it writes on closing.
    test::ProcessorFolders folders;
};

TEST_F(ProcessorState, SavedAndRestoredIntoAFreshProcessorEverythingIsEqual)
{
    // The lock is set last, after the parameters are scrambled: a locked section does not keep
    // values set from outside, so the delay would otherwise stay where it was.
    P saved;
    scramble(saved, 7);
    mapMacro(saved, 0, "VCFFreq", 0.5f);
    mapMacro(saved, 2, "DelayAmount", -0.25f);
    auto& data = saved.getProcessorData();
    data.setProperty(P::GlobalTempo, 133.0, nullptr);
    data.setProperty(P::ReverbPreset, 3, nullptr);
    data.setProperty(P::DelayLock, true, nullptr);
    const auto state = stateOf(saved);

    P restored;
    restore(restored, state);

    const auto expected = valuesOf(saved);
    const auto actual = valuesOf(restored);
    // Pins the number of parameters: adding or removing one must change this figure too. It also
    // guards the indexing in the loop below.
    ASSERT_EQ(actual.size(), 1090u);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << restored.getParameters()[(int)i]->getName(40);
    EXPECT_TRUE(
        restored.getMacroManager().getMacroState().isEquivalentTo(saved.getMacroManager().getMacroState()));
    EXPECT_TRUE(restored.getProcessorData().isEquivalentTo(saved.getProcessorData()));
    // The tempo is not only stored as a property: the restore also makes it the processor's
    // working tempo and arms its broadcast.
    EXPECT_EQ(restored.getHostTempo(), 133.0f);
    EXPECT_TRUE(restored.isTempoBroadcastArmed());

    // Saving the restored instance gives the same state again.
    EXPECT_EQ(stateOf(restored), state);
}

// A host saving on a thread of its own gets every value the message thread's save would give, without the
// parameter tree or its undo history being touched there (the message thread writes both).
TEST_F(ProcessorState, SavedOnAHostThreadEveryValueComesBackAsFromTheMessageThread)
{
    P saved;
    scramble(saved, 11);
    const auto onMessageThread = stateOf(saved);
    juce::MemoryBlock onHostThread;
    // The join ends the save before its result is read, so the block needs no lock.
    std::thread host([&] { onHostThread = stateOf(saved); });
    host.join();

    // The two saves are compared by what they restore, not by their bytes, because a save made on
    // a host thread may list the parameters in another order.
    P fromHost;
    restore(fromHost, onHostThread);
    P fromMessage;
    restore(fromMessage, onMessageThread);
    const auto fromTheHostsSave = valuesOf(fromHost);
    EXPECT_TRUE(fromTheHostsSave == valuesOf(fromMessage));
    EXPECT_TRUE(fromTheHostsSave == valuesOf(saved));
}

// A host treats every float parameter as continuous: what it sets, whatever the parameter's step, is what it
// reads back and what the project restores. Discrete parameters come back at the step the host was shown.
TEST_F(ProcessorState, AHostsValuesComeBackExactlyWhateverTheirStep)
{
    P saved;
    std::mt19937 random(21);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> expected;
    for (auto* parameter : saved.getParameters())
    {
        const float value = unit(random);
        parameter->setValueNotifyingHost(value);
        // A continuous parameter must keep the raw value, even between two steps, whereas a
        // discrete one is expected at whatever step it reports right after being set.
        expected.push_back(parameter->isDiscrete() ? parameter->getValue() : value);
    }
    const auto state = stateOf(saved);

    P restored;
    restore(restored, state);

    // Read after the save, so a save that moved a value of its own instance would show here as
    // well.
    const auto before = valuesOf(saved);
    const auto after = valuesOf(restored);
    ASSERT_EQ(after.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto* parameter = restored.getParameters()[(int)i];
        // The tolerance allows for float rounding in the conversions between normalised and real
        // values; a snap to a parameter's step would normally be far larger.
        EXPECT_NEAR(before[i], expected[i], 1.0e-6f) << "set: " << parameter->getName(40);
        EXPECT_NEAR(after[i], expected[i], 1.0e-6f) << "restored: " << parameter->getName(40);
    }
}

TEST_F(ProcessorState, GlobalTuningAndBendAmountComeBackWithTheProjectButNotWithPatches)
{
    P saved;
    test::setNormalised(saved, "GlobalA440", 0.8f);
    test::setNormalised(saved, "PPCBendAmount", 0.3f);
    const auto state = stateOf(saved);

    P restored;
    restore(restored, state);
    EXPECT_EQ(test::normalised(restored, "GlobalA440"), test::normalised(saved, "GlobalA440"));
    EXPECT_EQ(test::normalised(restored, "PPCBendAmount"), test::normalised(saved, "PPCBendAmount"));

    const auto patch = folders.root / "p.xml";
    // The patch asks for 0.1 and 0.9 where the project holds values set from 0.8 and 0.3, so a
    // load that reached either parameter would be seen.
    test::writePatchFile(patch, "P", {{"GlobalA440", 0.1f}, {"PPCBendAmount", 0.9f}});
    restored.getZorvanPatchManager().loadPatchFile(patch.getFullPathName());
    EXPECT_EQ(test::normalised(restored, "GlobalA440"), test::normalised(saved, "GlobalA440"));
    EXPECT_EQ(test::normalised(restored, "PPCBendAmount"), test::normalised(saved, "PPCBendAmount"));
}

TEST_F(ProcessorState, LockedSectionsComeBackWithTheProjectAndStayLocked)
{
    P saved;
    test::setNormalised(saved, "DelayAmount", 0.2f);
    test::setNormalised(saved, "DelayAmountLfoRate", 0.7f);
    // Locked only once both delay values are in place, because a locked section would not keep
    // them.
    saved.getProcessorData().setProperty(P::DelayLock, true, nullptr);
    const auto state = stateOf(saved);

    // An instance whose delay is locked now still gets the project's values.
    P restored;
    // Starts well away from the project's 0.2, so the comparison after the restore cannot pass
    // just because nothing happened.
    test::setNormalised(restored, "DelayAmount", 0.9f);
    restored.getProcessorData().setProperty(P::DelayLock, true, nullptr);
    restore(restored, state);
    EXPECT_EQ(test::normalised(restored, "DelayAmount"), test::normalised(saved, "DelayAmount"));

    // The restored lock holds against patch loads, XMod settings included.
    const auto patch = folders.root / "p.xml";
    test::writePatchFile(patch, "P",
                         {{"DelayAmount", 0.95f}, {"DelayAmountLfoRate", 0.05f}, {"VCFFreq", 0.5f}});
    restored.getZorvanPatchManager().loadPatchFile(patch.getFullPathName());
    EXPECT_EQ(test::normalised(restored, "DelayAmount"), test::normalised(saved, "DelayAmount"));
    EXPECT_EQ(test::normalised(restored, "DelayAmountLfoRate"),
              test::normalised(saved, "DelayAmountLfoRate"));
    // The unlocked cutoff follows the patch, which proves that the file was really loaded and that
    // the lock alone held the delay values back.
    EXPECT_EQ(test::normalised(restored, "VCFFreq"), 0.5f);
}

TEST_F(ProcessorState, RestoringMakesThePatchCurrentWithItsMetadata)
{
    const auto patch = folders.root / "p.xml";
    test::writePatchFile(patch, "Brass", {{"VCFFreq", 0.5f}});
    P saved;
    saved.getZorvanPatchManager().loadPatchFile(patch.getFullPathName());
    const auto state = stateOf(saved);

    // This instance never loads the patch file: the name it reports can only come from the
    // metadata inside the saved state.
    P restored;
    restore(restored, state);
    EXPECT_EQ(restored.getZorvanPatchManager().currentMetadata["name"].toString(), "Brass");
    EXPECT_TRUE(restored.isIdleEffectResetArmed());
}

TEST_F(ProcessorState, DamagedStateChangesNothing)
{
    P processor;
    scramble(processor, 11);
    mapMacro(processor, 1, "VCFResonance", 0.5f);
    processor.getProcessorData().setProperty(P::ReverbLock, true, nullptr);
    const auto before = stateOf(processor);

    // Cuts the XML text out of a real save: 8 bytes of header in front and one closing zero
    // behind, so a block of 1000 bytes gives 991 of text. Wrapped again with a false length, it is
    // wrong in that field alone.
    const auto valid = juce::String(static_cast<const char*>(before.getData()) + 8,
                                    static_cast<size_t>(before.getSize() - 9));
    juce::MemoryBlock wrongMagic(before);
    static_cast<char*>(wrongMagic.getData())[0] = 'W';

    // The cases fail at different depths: header, length, text encoding, XML syntax, root name and
    // structure. Fragments that set VCFFreq would show in the next save if they were taken over.
    // The truncated block still announces its full length, and the entity case would expand to 7
    // times 10, or 70, characters.
    const struct
    {
        const char* name;
        juce::MemoryBlock data;
    } cases[] = {
        {"empty", {}},
        {"header only", juce::MemoryBlock(before.getData(), 8)},
        {"wrong magic", wrongMagic},
        {"zero length", binaryXml(valid, 0)},
        {"negative length", binaryXml(valid, -5)},
        {"not xml", binaryXml("this is not xml")},
        {"not utf-8", binaryBytes("<STATE><parameter_data><PARAM id=\"VCFFreq\" value=\"0.1\"/>"
                                  "</parameter_data><x a=\"\xff\xfe\xff\"/></STATE>")},
        {"truncated", juce::MemoryBlock(before.getData(), before.getSize() / 2)},
        {"other root",
         binaryXml("<PATCH><parameter_data><PARAM id=\"VCFFreq\" value=\"0.1\"/></parameter_data></PATCH>")},
        {"deeply nested", binaryXml("<STATE>" + juce::String::repeatedString("<a>", 100000) + "</STATE>")},
        {"entity expansion", binaryXml("<!DOCTYPE STATE [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                                       "\"&a;&a;&a;&a;&a;&a;&a;\">]><STATE x=\"&b;\"/>")},
    };
    for (const auto& c : cases)
    {
        // One processor takes all the cases in turn and is always compared with the same first
        // save, so a case that did damage would make the later ones fail too: the first name
        // reported is the one to look at.
        processor.setStateInformation(c.data.getData(), static_cast<int>(c.data.getSize()));
        EXPECT_EQ(stateOf(processor), before) << c.name;
    }
}

TEST_F(ProcessorState, RestoredOnTheHostsThreadTheProjectIsCompleteOnceTheMessageThreadHasRun)
{
    const auto patch = folders.root / "p.xml";
    test::writePatchFile(patch, "Strings", {{"VCFFreq", 0.5f}});
    P saved;
    saved.getZorvanPatchManager().loadPatchFile(patch.getFullPathName());
    // Scrambled after the patch is loaded, so the values differ from the patch file while its name
    // stays current. A restore that merely reloaded the patch would fail.
    scramble(saved, 3);
    mapMacro(saved, 3, "VCFResonance", 0.75f);
    saved.getProcessorData().setProperty(P::ReverbLock, true, nullptr);
    const auto state = stateOf(saved);

    P restored;
    std::thread host([&] { restore(restored, state); });
    host.join();
    EXPECT_EQ(valuesOf(restored), valuesOf(saved)) << "parameter values are set before the call returns";

    // The patch name, macros and settings are handed over on the message thread, so they are
    // compared only after its loop has run.
    test::pumpMessages(50);
    EXPECT_EQ(restored.getZorvanPatchManager().getCurrentPatchName(), "Strings");
    EXPECT_EQ(stateOf(restored), state);
}

// A host may save its project at any moment, also while the message thread is still taking over a restore
// made on a thread of the host's: what it saves is always the project it restored last, never the patch name,
// macros or settings of the one before. A seeded walk of restores of four projects on a host thread; at every
// change the message thread makes while it takes a restore over (each macro's mappings, the settings), a host
// thread saves the project, and now and then restores another one right there.
TEST_F(ProcessorState, AHostSavingWhileARestoreIsTakenOverSavesTheProjectItRestoredLast)
{
    // Built once and never changed afterwards, so the host threads can read these blocks by index
    // without a lock.
    std::vector<juce::MemoryBlock> projects;
    {
        P source;
        const juce::StringArray targets{"VCFResonance", "VCO1Amp", "DelayTimeL", "ReverbDecay"};
        for (int k = 0; k < 4; ++k)
        {
            const auto patch = folders.root / ("project" + juce::String(k) + ".xml");
            test::writePatchFile(patch, "Project " + juce::String(k), {{"VCFFreq", 0.2f * float(k + 1)}});
            source.getZorvanPatchManager().loadPatchFile(patch.getFullPathName());
            scramble(source, 40u + unsigned(k));
            mapMacro(source, k, targets[k], 0.25f * float(k + 1));
            // Each project maps two macros in a pattern of its own. Project 3 puts ReverbDecay on
            // macro 3 at 1.0 and VCO1Amp on macro 0 at -0.5, and only projects 1 and 3 lock the
            // reverb, so a mixture of two projects is recognisable.
            mapMacro(source, (k + 1) % 4, targets[(k + 2) % 4], -0.5f);
            source.getProcessorData().setProperty(P::ReverbLock, k % 2 == 1, nullptr);
            projects.push_back(stateOf(source));
        }
    }

    // What of a saved project differs from the expected one. A host thread's save lists the parameters in
    // another order than the message thread's: they are compared by ID.
    const auto differences = [](const juce::MemoryBlock& actual, const juce::MemoryBlock& expected)
    {
        const auto parse = [](const juce::MemoryBlock& block)
        {
            // A save that cannot be parsed gives an invalid tree, in which no expected child is
            // found, so it counts as different instead of crashing the comparison.
            const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), int(block.getSize()));
            return xml != nullptr ? juce::ValueTree::fromXml(*xml) : juce::ValueTree();
        };
        const auto valuesById = [](const juce::ValueTree& data)
        {
            std::map<juce::String, double> values;
            for (const auto& child : data)
                values[child["id"].toString()] = child["value"];
            return values;
        };
        const auto a = parse(actual);
        const auto e = parse(expected);
        juce::String text;
        for (const auto& child : e)
        {
            const auto other = a.getChildWithName(child.getType());
            const auto same = child.hasType("parameter_data") ? valuesById(other) == valuesById(child)
                                                              : other.isEquivalentTo(child);
            if (!same)
                text << " " << child.getType().toString();
            if (child.hasType("metadata") && !same)
                text << " (name \"" << other["name"].toString() << "\")";
        }
        // The loop walks the expected children only; a surplus child in the actual save shows up
        // in this count. An empty result means the two are equal.
        if (a.getNumChildren() != e.getNumChildren())
            text << " (children " << a.getNumChildren() << ", expected " << e.getNumChildren() << ")";
        return text.toStdString();
    };

    P instance;
    // The seed repeats the walk on one standard library, but the distributions may map the same
    // numbers differently on another, which matters for the minimum counts checked at the end.
    std::mt19937 random(7);
    size_t last = 0;
    int probes = 0;
    int restoresWithin = 0;
    std::vector<std::string> faults;
    const auto restoreOnHostThread = [&](size_t k)
    {
        // Names the project that every following save must match. The calling thread waits in
        // join(), so a restore that itself waited for the message thread would never return.
        last = k;
        std::thread host([&] { restore(instance, projects[k]); });
        host.join();
    };

    // Forwards property changes, added or removed children and the replacement of a whole tree.
    // onChange must be set before the probe is registered, as calling an empty std::function
    // throws.
    struct Probe : juce::ValueTree::Listener
    {
        std::function<void()> onChange;
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { onChange(); }
        void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override { onChange(); }
        void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override { onChange(); }
        void valueTreeRedirected(juce::ValueTree&) override { onChange(); }
    } probe;
    // Every restore is applied in its turn, none replaces another still waiting: a few within each round, or
    // the restores made within the hand-overs of restores made within hand-overs would never end.
    int restoresWithinRound = 0;
    probe.onChange = [&]
    {
        ++probes;
        // A chance of one in six, at most three times a round. The save below still follows, and
        // must then give the newly restored project although the change being reported belongs to
        // an earlier one.
        if (restoresWithinRound < 3 && std::uniform_int_distribution<int>(0, 5)(random) == 0)
        {
            ++restoresWithin;
            ++restoresWithinRound;
            restoreOnHostThread(std::uniform_int_distribution<size_t>(0, projects.size() - 1)(random));
        }
        // Listeners are called synchronously inside the change, so the message thread stands still
        // halfway through its hand-over while this save runs.
        juce::MemoryBlock saved;
        std::thread host([&] { saved = stateOf(instance); });
        host.join();
        // Faults are gathered and reported after the walk, with at most ten kept so that one
        // systematic error does not flood the output.
        if (const auto differing = differences(saved, projects[last]);
            !differing.empty() && faults.size() < 10)
            faults.push_back("probe " + std::to_string(probes) + ", project " + std::to_string(last) +
                             ": differs in" + differing);
    };
    // JUCE keeps listeners on the ValueTree object, not on the data it refers to, so they stay
    // registered when a restore assigns a new tree to it.
    for (int i = 0; i < MacroManager::numMacros; ++i)
        instance.getMacroManager().getMacro(i)->getMappings().addListener(&probe);
    instance.getProcessorData().addListener(&probe);

    for (int round = 0; round < 8; ++round)
    {
        restoresWithinRound = 0;
        restoreOnHostThread(std::uniform_int_distribution<size_t>(0, projects.size() - 1)(random));
        ASSERT_TRUE(test::pumpUntil([&] { return !instance.isRestoringProject(); })) << "round " << round;
        test::pumpMessages(5);
        EXPECT_EQ(differences(stateOf(instance), projects[last]), "")
            << "round " << round << " once taken over";
    }
    // The probe is declared after the instance and therefore destroyed before it, so it must be
    // taken off the trees first.
    for (int i = 0; i < MacroManager::numMacros; ++i)
        instance.getMacroManager().getMacro(i)->getMappings().removeListener(&probe);
    instance.getProcessorData().removeListener(&probe);

    // A restore tells each macro's tree once (replaced whole) and "processor_data" once: five hand-overs.
    EXPECT_GT(probes, 60) << "the walk must save in the midst of the hand-overs";
    // At least five nested restores. With the eight of the rounds that makes 13, and five
    // hand-overs each give 65 probes, just above the minimum of 60.
    EXPECT_GT(restoresWithin, 4);
    for (const auto& fault : faults)
        ADD_FAILURE() << fault;
}

TEST_F(ProcessorState, TheRootIsRecognisedWithoutRegardToCase)
{
    P processor;
    // An empty save, null with size zero, must be harmless and must not keep the next restore from
    // being taken.
    processor.setStateInformation(nullptr, 0);
    const auto state =
        binaryXml("<state><parameter_data><PARAM id=\"VCFFreq\" value=\"0.125\"/></parameter_data></state>");
    restore(processor, state);
    EXPECT_EQ(test::normalised(processor, "VCFFreq"), 0.125f);
}

TEST_F(ProcessorState, AStateWithoutProcessorDataKeepsTheCurrentOne)
{
    P processor;
    auto& data = processor.getProcessorData();
    data.setProperty(P::DistortionLock, true, nullptr);
    data.setProperty(P::GlobalTempo, 90.0, nullptr);

    restore(
        processor,
        binaryXml("<STATE><parameter_data><PARAM id=\"DistGain\" value=\"0.75\"/></parameter_data></STATE>"));
    EXPECT_TRUE(processor.getProcessorData().isValid());
    EXPECT_TRUE(static_cast<bool>(processor.getProcessorData()[P::DistortionLock]));
    EXPECT_EQ(static_cast<double>(processor.getProcessorData()[P::GlobalTempo]), 90.0);
    // The section's values came back, and it is locked again.
    EXPECT_EQ(test::normalised(processor, "DistGain"), 0.75f);
    // The lock undoes a change from outside: 0.1 is asked for, yet the parameter still reads 0.75.
    // The restore thus let the project's value through and closed the section behind it.
    test::setNormalised(processor, "DistGain", 0.1f);
    EXPECT_EQ(test::normalised(processor, "DistGain"), 0.75f);
}

TEST_F(ProcessorState, ARestoredTempoOfZeroLeavesTheTempo)
{
    P processor;
    processor.getProcessorData().setProperty(P::GlobalTempo, 100.0, nullptr);
    restore(processor, binaryXml("<STATE><processor_data GlobalTempo=\"0\" DelayLock=\"0\" ReverbLock=\"0\" "
                                 "DistortionLock=\"0\" ReverbPreset=\"2\"/></STATE>"));
    EXPECT_EQ(processor.getHostTempo(), 100.0f);
    // The preset comes from the same element as the zero tempo, so only the tempo was passed over
    // and the rest of the settings was taken.
    EXPECT_EQ(static_cast<int>(processor.getProcessorData()[P::ReverbPreset]), 2);
}

TEST_F(ProcessorState, SavingWritesTheSettingsFile)
{
    P processor;
    processor.getUserSettings()->setProperty(P::EditorSkin, 0, nullptr);
    // Called for its side effect: a host's save also writes the user settings to the file, and the
    // returned state is not needed.
    stateOf(processor);
    EXPECT_EQ(static_cast<int>(folders.readProps().getChildWithName(P::user)[P::EditorSkin]), 0);
}

TEST_F(ProcessorState, MidiMappingsSurviveANewProcessorThroughTheSettingsFile)
{
    {
        // No save is requested in this scope, so the mapping must have reached the file by the
        // time the instance is destroyed.
        P first;
        auto& mappings = first.getMidiCCManager().getTree();
        mappings.setProperty(MidiCCManager::param, "VCFResonance", nullptr);
        first.getMidiCCManager().handleControllerMessage(21);
        // Learning is left switched on when the instance closes; the next one must start with it
        // off, or its first controller message could be taken for a new assignment.
        mappings.setProperty(MidiCCManager::learn, true, nullptr);
    }

    P second;
    second.prepareToPlay(48000.0, 64);
    const auto& mappings = second.getMidiCCManager().getTree();
    ASSERT_EQ(mappings.getNumChildren(), 1);
    EXPECT_FALSE(second.getMidiCCManager().isLearning());

    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 21, 127), 0);
    test::processBlock(second, 64, midi);
    EXPECT_EQ(test::normalised(second, "VCFResonance"), 1.0f);
}
TEST_F(ProcessorState, InstancesSharingTheSettingsFileKeepEachOthersChanges)
{
    const auto learn = [](P& processor, const char* parameterID, int controller)
    {
        // The parameter must be named first: the controller message that follows is bound to the
        // one named here.
        auto& mappings = processor.getMidiCCManager().getTree();
        mappings.setProperty(MidiCCManager::param, parameterID, nullptr);
        processor.getMidiCCManager().handleControllerMessage(controller);
    };

    // An earlier session left a settings file. Then both instances are built before either saves, as
    // when a host opens a project with two of them.
    std::make_unique<P>().reset();
    ASSERT_TRUE(folders.propsFile().existsAsFile());
    auto first = std::make_unique<P>();
    auto second = std::make_unique<P>();
    learn(*first, "VCFResonance", 21);
    first->getUserSettings()->setProperty(P::EditorSkin, 0, nullptr);
    learn(*second, "VCFFreq", 22);
    second->getZorvanPatchManager().patchSortState.setProperty("id", 1, nullptr);

    // Host saves, then the instances close in the order they were made.
    stateOf(*first);
    // The second instance was built before the first one saved. If it wrote only its own view, the
    // mapping of controller 21 and the skin would be lost here.
    stateOf(*second);
    first.reset();
    second.reset();

    const auto stored = folders.readProps();
    // A map sorted by parameter ID makes the comparison independent of the order in which the file
    // lists the mappings.
    std::map<juce::String, int> mappings;
    for (const auto& mapping : stored.getChildWithName(MidiCCManager::MIDICC))
        mappings[mapping[MidiCCManager::id].toString()] = static_cast<int>(mapping[MidiCCManager::cc]);
    EXPECT_EQ(mappings, (std::map<juce::String, int>{{"VCFFreq", 22}, {"VCFResonance", 21}}));
    EXPECT_EQ(static_cast<int>(stored.getChildWithName(P::user)[P::EditorSkin]), 0);
    EXPECT_EQ(static_cast<int>(stored.getChildWithName("UPB_Props").getChildWithName("PatchSortState")["id"]),
              1);

    // A later instance plays both.
    P third;
    third.prepareToPlay(48000.0, 64);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 21, 127), 0);
    // Controller values run from 0 to 127, so the two events must drive their parameters to the
    // opposite ends, 1.0 and 0.0.
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 22, 0), 1);
    test::processBlock(third, 64, midi);
    EXPECT_EQ(test::normalised(third, "VCFResonance"), 1.0f);
    EXPECT_EQ(test::normalised(third, "VCFFreq"), 0.0f);

    // What an instance removes goes from the file too.
    third.getMidiCCManager().getTree().removeChild(
        third.getMidiCCManager().getTree().getChildWithProperty(MidiCCManager::id, "VCFFreq"), nullptr);
    // Saving has to tell a mapping that this instance removed from one that another instance
    // added: the first must go, the second must stay.
    stateOf(third);
    EXPECT_FALSE(folders.readProps()
                     .getChildWithName(MidiCCManager::MIDICC)
                     .getChildWithProperty(MidiCCManager::id, "VCFFreq")
                     .isValid());
}
} // namespace
