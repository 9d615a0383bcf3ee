#include "engine/SynthRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

/*
    MIDI scenarios over voice state. Each scenario is a list of steps run on a fresh synthesiser:

      on K [V] [chC]      note-on (velocity 100, channel 1 unless given), one block
      off K [chC]         note-off, one block
      cc N V [chC]        controller, one block
      cp V / at K V       channel pressure / polyphonic aftertouch, one block
      wheel V             pitch wheel 0..16383, one block
      clock               a system message (MIDI clock), one block
      mode M              "KeyboardMode" (mono, legato, duo, poly) set on the message thread, one block
      voices N            "Polyphony" set on the message thread, one block
      channel N           "activeMidiChannel" in the settings tree, one block
      set ID X [thread]   a host parameter to the real value X, on the message thread or another thread;
                          no block
      learn 0|1           the controller manager stops or starts learning
      render              one block without events
      tail                30 ms of blocks without events: released voices fall silent
      expect ...          checks, separated by ';'

    Checks: global ones "name=value"; a voice's "vI: name=value ...". Voice fields: active, note (framework
    note, -1 for none), down (key down), key (current key), held, lo, hi (its keyboard), gates (gate-on
    requests so far), open (gate), legato (legato request), vel (last note-on velocity as a MIDI byte),
    amount (vintage), scale1, offset1, scale2, offset2 (its analogue variation), ppc (LFO pitch word).
    Global fields: active (voices sounding), notes (their notes, ascending, or "-"), held (held-note list),
    stageOn, stageOff (global stage notifications), cc (controllers handed on), hold (host "Hold"),
    holdSeen (host notifications of "Hold"), bend (host "PPCBendAmount"), mode, voices (usable voices),
    last (index of the last allocated voice).
*/
namespace
{
using test::SynthRig;

struct Scenario
{
    const char* name;
    std::vector<std::string> steps;
};

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        if (part.find_first_not_of(' ') != std::string::npos)
            parts.push_back(part);
    return parts;
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> result;
    std::stringstream stream(text);
    std::string word;
    while (stream >> word)
        result.push_back(word);
    return result;
}

int channelArgument(const std::vector<std::string>& w, size_t from)
{
    for (size_t i = from; i < w.size(); ++i)
        if (w[i].rfind("ch", 0) == 0)
            return std::stoi(w[i].substr(2));
    return 1;
}

int modeNumber(const std::string& name)
{
    const std::vector<std::string> modes{"mono", "legato", "duo", "poly"};
    const auto it = std::find(modes.begin(), modes.end(), name);
    return it == modes.end() ? std::stoi(name) : static_cast<int>(it - modes.begin());
}

class ScenarioRunner
{
public:
    explicit ScenarioRunner(const Scenario& s)
        : scenario(s)
    {
    }

    void run()
    {
        for (const auto& step : scenario.steps)
        {
            current = step;
            perform(step);
        }
    }

private:
    void perform(const std::string& step)
    {
        const auto w = words(step);
        const auto& verb = w.at(0);
        if (verb == "on")
        {
            const int velocity = w.size() > 2 && w[2].rfind("ch", 0) != 0 ? std::stoi(w[2]) : 100;
            rig.play(juce::MidiMessage::noteOn(channelArgument(w, 2), std::stoi(w[1]),
                                               static_cast<juce::uint8>(velocity)));
        }
        else if (verb == "off")
            rig.play(juce::MidiMessage::noteOff(channelArgument(w, 2), std::stoi(w[1])));
        else if (verb == "cc")
            rig.play(
                juce::MidiMessage::controllerEvent(channelArgument(w, 3), std::stoi(w[1]), std::stoi(w[2])));
        else if (verb == "cp")
            rig.play(juce::MidiMessage::channelPressureChange(channelArgument(w, 2), std::stoi(w[1])));
        else if (verb == "at")
            rig.play(
                juce::MidiMessage::aftertouchChange(channelArgument(w, 3), std::stoi(w[1]), std::stoi(w[2])));
        else if (verb == "wheel")
            rig.play(juce::MidiMessage::pitchWheel(1, std::stoi(w[1])));
        else if (verb == "clock")
            rig.play(juce::MidiMessage::midiClock());
        else if (verb == "mode")
        {
            rig.set(ParamIDs::KeyboardMode, static_cast<float>(modeNumber(w[1])));
            rig.render();
        }
        else if (verb == "voices")
        {
            rig.set(ParamIDs::Polyphony, std::stof(w[1]));
            rig.render();
        }
        else if (verb == "channel")
        {
            rig.settings.setProperty(Synthesiser::activeMidiChannelID, std::stoi(w[1]), nullptr);
            rig.render();
        }
        else if (verb == "set")
        {
            if (w.size() > 3 && w[3] == "thread")
                rig.setFromOtherThread(w[1], std::stof(w[2]));
            else
                rig.set(w[1], std::stof(w[2]));
        }
        else if (verb == "learn")
            rig.ccReceiver.learning = w.at(1) == "1";
        else if (verb == "render")
            rig.render();
        else if (verb == "tail")
            for (int i = 0; i < tailBlocks; ++i)
                rig.render();
        else if (verb == "expect")
            check(step.substr(step.find("expect") + 6));
        else
            FAIL() << "unknown step: " << step;
    }

    void check(const std::string& checks)
    {
        for (const auto& clause : split(checks, ';'))
        {
            auto w = words(clause);
            if (w.empty())
                continue;
            if (w[0][0] == 'v' && w[0].back() == ':')
            {
                const int index = std::stoi(w[0].substr(1, w[0].size() - 2));
                for (size_t i = 1; i < w.size(); ++i)
                    checkVoice(index, w[i]);
            }
            else
            {
                for (const auto& field : w)
                    checkGlobal(field);
            }
        }
    }

    static std::pair<std::string, std::string> nameAndValue(const std::string& field)
    {
        const auto at = field.find('=');
        return {field.substr(0, at), field.substr(at + 1)};
    }

    void expectInt(const std::string& what, int actual, const std::string& expected)
    {
        EXPECT_EQ(actual, std::stoi(expected)) << where(what);
    }

    void expectFloat(const std::string& what, double actual, const std::string& expected)
    {
        EXPECT_NEAR(actual, std::stod(expected), 1e-6) << where(what);
    }

    std::string where(const std::string& what) const
    {
        return std::string(scenario.name) + ", after \"" + current + "\": " + what;
    }

    void checkVoice(int index, const std::string& field)
    {
        const auto [name, value] = nameAndValue(field);
        auto& synthVoice = rig.voice(index);
        const auto& v = synthVoice.voice;
        const auto what = "voice " + std::to_string(index) + " " + name;
        if (name == "active")
            expectInt(what, synthVoice.isVoiceActive(), value);
        else if (name == "note")
            expectInt(what, synthVoice.getCurrentlyPlayingNote(), value);
        else if (name == "down")
            expectInt(what, synthVoice.isKeyDown(), value);
        else if (name == "key")
            expectInt(what, v.currentKey, value);
        else if (name == "held")
            expectInt(what, v.keyboard.getHeldCount(), value);
        else if (name == "lo")
            expectInt(what, v.keyboard.getLowest(), value);
        else if (name == "hi")
            expectInt(what, v.keyboard.getHighest(), value);
        else if (name == "gates")
            expectInt(what, v.gate.onCount, value);
        else if (name == "open")
            expectInt(what, v.gate.open, value);
        else if (name == "legato")
            expectInt(what, v.legatoRequest, value);
        else if (name == "vel")
            expectInt(what, static_cast<int>(std::lround(v.lastVelocity * 127.0f / 2.0f)), value);
        else if (name == "amount")
            expectFloat(what, v.vintage.amount.getValue(), value);
        else if (name == "scale1")
            expectFloat(what, v.vintage.getVco1Scale(), value);
        else if (name == "offset1")
            expectFloat(what, v.vintage.getVco1Offset(), value);
        else if (name == "scale2")
            expectFloat(what, v.vintage.getVco2Scale(), value);
        else if (name == "offset2")
            expectFloat(what, v.vintage.getVco2Offset(), value);
        else if (name == "ppc")
            expectInt(what, v.generator.getSignal().getPpcLfoPitchWord(), value);
        else
            ADD_FAILURE() << where("unknown voice field " + name);
    }

    void checkGlobal(const std::string& field)
    {
        const auto [name, value] = nameAndValue(field);
        auto& synth = *rig.synth;
        if (name == "active" || name == "notes")
        {
            std::vector<int> notes;
            for (int i = 0; i < SynthRig::numVoices; ++i)
                if (rig.voice(i).isVoiceActive())
                    notes.push_back(rig.voice(i).getCurrentlyPlayingNote());
            std::sort(notes.begin(), notes.end());
            if (name == "active")
            {
                expectInt(name, static_cast<int>(notes.size()), value);
                return;
            }
            std::string text;
            for (int n : notes)
                text += (text.empty() ? "" : ",") + std::to_string(n);
            EXPECT_EQ(text.empty() ? "-" : text, value) << where(name);
        }
        else if (name == "held")
            expectInt(name, synth.getHeldNotes().size(), value);
        else if (name == "stageOn")
            expectInt(name, rig.stage->noteOns, value);
        else if (name == "stageOff")
            expectInt(name, rig.stage->noteOffs, value);
        else if (name == "cc")
            expectInt(name, rig.ccReceiver.dispatched, value);
        else if (name == "hold")
            expectFloat(name, rig.get(ParamIDs::Hold), value);
        else if (name == "holdSeen")
            expectInt(name, rig.holdWatcher->changes, value);
        else if (name == "bend")
            expectFloat(name, rig.get(ParamIDs::PPCBendAmount), value);
        else if (name == "mode")
            expectInt(name, synth.getKeyboardMode(), value);
        else if (name == "voices")
            expectInt(name, synth.getUsableVoices(), value);
        else if (name == "last")
            expectInt(name, rig.indexOf(synth.getLastAllocatedVoice().getValue()), value);
        else
            ADD_FAILURE() << where("unknown field " + name);
    }

    // Blocks that outlast the release of the default envelopes, so a released voice has fallen silent.
    static constexpr int tailBlocks = static_cast<int>(0.03 * SynthRig::sampleRate / SynthRig::blockSize) + 1;

    const Scenario& scenario;
    SynthRig rig;
    std::string current;
};

class SynthesiserScenario : public ::testing::TestWithParam<Scenario>
{
};

TEST_P(SynthesiserScenario, VoiceStateFollowsTheMidi)
{
    ScenarioRunner(GetParam()).run();
}

// Keys: 60 C, 62 D, 64 E, 65 F, 67 G, 69 A, 71 B, 72 C.
const Scenario scenarios[] = {
    {"ChannelFilter",
     {"channel 3", "on 60 100 ch3", "on 62 100 ch4", "clock", "expect notes=60; held=1; stageOn=1",
      // A new channel releases the voices at the next block and forgets the keys held on the old one.
      "channel 0", "tail", "expect active=0; held=0; v0: held=0 key=-1 open=0", "on 62 100 ch4",
      "expect notes=62; held=1; stageOn=2"}},
    // A key cut off by a channel change sends its note-off on a channel no longer heard: nothing of it may
    // come back when a later key falls back to the one below it.
    {"ChannelChangeLeavesNoKeyToFallBackTo",
     {"mode mono", "channel 3", "on 60 100 ch3", "channel 4", "off 60 ch3", "on 64 100 ch4",
      "expect held=1; v0: note=64 held=1", "off 64 ch4", "tail", "expect active=0; held=0; v0: down=0"}},
    {"LegatoRetriggersAgainAfterAChannelChange",
     {"mode legato", "channel 2", "on 60 100 ch2", "expect v0: gates=1", "channel 0", "on 64",
      "expect v0: note=64 gates=2; held=1"}},
    {"MonoFallsBackWithRetrigger",
     {"mode mono", "on 60 90", "on 64 110", "expect v0: note=64 key=64 gates=2 vel=110; active=1", "off 64",
      "expect v0: note=60 key=60 lo=60 held=1 gates=3 open=1 vel=90 down=1; active=1; held=1", "off 60",
      "tail", "expect active=0; held=0; v0: open=0"}},
    {"LegatoFallsBackWithoutRetrigger",
     {"mode legato", "on 60 90", "on 64 110", "expect v0: note=64 key=64 gates=1 legato=1", "off 64",
      "expect v0: note=60 key=60 lo=60 held=1 gates=1 open=1 vel=90", "off 60", "tail", "expect active=0",
      // The first note of a new phrase retriggers again.
      "on 62", "expect v0: note=62 gates=2 legato=0"}},
    {"DuoLowAndHighKeys",
     {"mode duo", "on 60", "on 64", "on 67", "expect v0: lo=60 hi=67 held=3 note=67; active=1", "off 67",
      "expect v0: lo=60 hi=64 held=2 note=64 key=64", "off 60", "expect v0: lo=64 hi=64 held=1 key=64",
      "off 64", "tail", "expect v0: held=0 lo=64 hi=64 open=0 active=0; active=0"}},
    {"DuoNineKeysReleaseEveryKey",
     {"mode duo", "on 60", "on 61", "on 62", "on 63", "on 64", "on 65", "on 66", "on 67", "on 68",
      "expect v0: held=9 lo=60 hi=68",
      // 60 has left the press order but is still held: releasing it must reach the voice.
      "off 60", "expect v0: held=8 lo=61 hi=68", "off 68", "off 67", "off 66", "off 65", "off 64", "off 63",
      "off 62", "expect v0: held=1 lo=61 hi=61", "off 61", "tail", "expect active=0; held=0"}},
    {"MonoNineKeysLeaveNoStuckNote",
     {"mode mono",
      "on 60",
      "on 61",
      "on 62",
      "on 63",
      "on 64",
      "on 65",
      "on 66",
      "on 67",
      "on 68",
      "expect v0: held=9 key=68",
      "off 60",
      "off 61",
      "off 62",
      "off 63",
      "off 64",
      "off 65",
      "off 66",
      "off 67",
      "expect v0: held=1 key=68 note=68",
      "off 68",
      "tail",
      "expect active=0; v0: open=0"}},
    {"PolyStealsButKeepsTheOuterNotes",
     {"mode poly", "voices 4", "on 60", "on 64", "on 67", "on 72", "expect notes=60,64,67,72; active=4",
      "on 62", "expect notes=60,62,67,72; v1: note=62 gates=2; v0: note=60 gates=1; v3: note=72 gates=1",
      "on 65", "expect notes=60,62,65,72; v2: note=65",
      // All four sound: a repeated key takes the voice that already plays it.
      "on 62", "expect notes=60,62,65,72; v1: note=62 gates=3; last=1",
      "expect v4: active=0 note=-1; v5: active=0"}},
    {"PolyReleasesEachVoiceOnItsOwn",
     {"mode poly", "on 60", "on 64", "expect v0: note=60 held=1; v1: note=64 held=1", "off 60", "tail",
      "expect notes=64; v0: active=0 held=0; v1: held=1"}},
    {"HoldInMonoLatchesAndReplaces",
     {"mode mono", "cc 64 127", "on 60", "off 60", "expect v0: active=1 down=0 open=1 held=0; active=1",
      "on 64", "expect v0: note=64 key=64 gates=2; active=1; stageOn=2", "off 64",
      "expect v0: active=1 down=0 open=1",
      // Hold off releases the voice whose key is up.
      "cc 64 0", "tail", "expect active=0; hold=0"}},
    {"HoldInMonoReleasesTheHeldKeyFirst",
     {"mode mono", "cc 64 127", "on 60", "on 64",
      "expect v0: note=64 key=64 lo=64 held=1 gates=2; held=1; stageOn=2; stageOff=1",
      // The key is still down when Hold goes off: it keeps sounding.
      "cc 64 0", "expect v0: active=1 down=1 open=1", "off 64", "tail", "expect active=0"}},
    {"HoldInPolyRetriggersASoundingKey",
     {"mode poly", "cc 64 127", "on 60", "off 60", "expect v0: active=1 down=0; held=0", "on 60",
      "expect active=1; v0: note=60 gates=2 down=1; stageOn=1; held=0", "on 64",
      "expect notes=60,64; v1: note=64", "off 60", "off 64", "expect active=2", "cc 64 0", "tail",
      "expect active=0"}},
    {"SustainPedalThreshold",
     {"cc 64 64", "expect hold=1; holdSeen=1; cc=0", "cc 64 63", "expect hold=0; holdSeen=2"}},
    {"PolyphonyEightToFourSilencesTheRest",
     {"mode poly", "on 60", "on 62", "on 64", "on 65", "on 67", "on 69", "on 71", "on 72",
      "expect active=8; v7: note=72", "voices 4",
      "expect voices=4; notes=60,62,64,65; v4: active=0 note=-1; v7: active=0"}},
    {"PolyToMonoKeepsOnlyTheLastVoice",
     {"mode poly", "on 60", "on 64", "on 67", "expect active=3; last=2", "mode mono", "tail",
      "expect mode=0; active=1; notes=67; v2: active=1 held=1", "on 69", "expect active=1; v2: note=69"}},
    {"ControllersGoToTheManager",
     {"on 60", "cc 74 0", "cc 1 90", "expect active=1; cc=2",
      // While a mapping is being learnt, the synthesiser applies none.
      "learn 1", "cc 7 100", "expect cc=2", "learn 0", "cc 7 100", "expect cc=3", "wheel 16383",
      "expect bend=1", "wheel 0", "expect bend=-1"}},
    {"ChangesFromOtherThreadsWaitForTheNextBlock",
     {"on 60", "on 64", "expect mode=0; active=1", "set KeyboardMode 3 thread", "set Polyphony 2 thread",
      "expect mode=0; voices=8", "render", "expect mode=3; voices=2",
      // Releasing held voices waits too.
      "cc 64 127", "off 64", "off 60", "expect v0: active=1", "set Hold 0 thread",
      "expect v0: active=1 open=1", "render", "tail", "expect v0: active=0", "set KeyboardMode 1",
      "expect mode=3", "render", "expect mode=1"}},
    {"VintageReachesEveryVoice",
     {"expect v0: amount=0 scale1=0 offset1=0.00071149", "set Vintage 1", "render", "render", "render",
      "render",
      "expect v0: amount=1 scale1=0.00187754 offset1=0.00426894 scale2=-0.00233842 offset2=-0.01477002; "
      "v15: amount=1"}},
    // The channel-mode controllers are the host's way to end hanging notes; none is a mappable controller.
    {"AllNotesOffReleasesEveryKey",
     {"mode poly", "on 60", "on 64", "expect active=2", "cc 123 0", "expect held=0; cc=0; v0: down=0", "tail",
      "expect active=0; v0: open=0"}},
    {"AllNotesOffInMonoForgetsTheHeldKeys",
     {"mode mono", "on 60", "on 64", "cc 123 0", "tail", "expect active=0; held=0", "on 67",
      "expect v0: note=67 held=1; active=1", "off 67", "tail", "expect active=0"}},
    {"AllNotesOffLeavesLatchedNotesToHold",
     {"mode poly", "cc 64 127", "on 60", "cc 123 0", "tail", "expect active=1; v0: down=0", "cc 64 0", "tail",
      "expect active=0"}},
    {"AllSoundOffSilencesAtOnceEvenWhenLatched",
     {"mode poly", "cc 64 127", "on 60", "on 64", "cc 120 0", "expect active=0; held=0; cc=0"}},
    {"ResetControllersReleasesHoldAndCentresTheWheel",
     {"mode poly", "cc 64 127", "on 60", "off 60", "wheel 16383", "expect bend=1; hold=1", "cc 121 0",
      "expect bend=0; hold=0; cc=0", "tail", "expect active=0"}},
    {"ModeMessagesEndNotesToo",
     {"mode poly", "on 60", "cc 126 1", "tail", "expect active=0; cc=0", "on 62", "cc 127 0", "tail",
      "expect active=0; cc=0"}},
    {"NoPpcLfoLeavesThePitchAlone", {"on 60", "render", "render", "expect v0: ppc=0; v9: ppc=0"}},
};

INSTANTIATE_TEST_SUITE_P(Synthesiser, SynthesiserScenario, ::testing::ValuesIn(scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& param) { return param.param.name; });
} // namespace
