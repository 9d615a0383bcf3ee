// plugin-host: loads a built plug-in file as a DAW does and reports, plays, renders and round-trips it.
#include "Automate.h"
#include "Bench.h"
#include "Concurrent.h"
#include "EditorSnapshot.h"
#include "Instances.h"
#include "PitchEstimate.h"
#include "PluginHost.h"
#include "ProgramChange.h"
#include "QuickSave.h"
#include "Restart.h"
#include "OwnChanges.h"
#include "RestoreFirst.h"
#include "RestoreOver.h"
#include "RestoreWalk.h"
#include "Saves.h"
#include "Steps.h"
#include "Tail.h"
#include "UndoCheck.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

namespace
{
using host::fail;
using host::option;

// Printed for --help and when the command or the plug-in's path is missing. It is a raw string, so
// quotes and line ends reach the terminal as typed, and the text must not contain a closing
// parenthesis directly followed by a double quote, which would end it. The defaults named here are
// plain text: one changed in the code, such as the 48000 of --rate in main, has to be changed here
// as well.
constexpr const char* usage = R"(usage: plugin-host COMMAND PLUGIN [options]

commands:
  info      print name, vendor, version, buses, parameter count and groups, and the files the
            process holds open (the plug-in keeps its resource archive open)
  params    like info, and list every parameter
  render    play MIDI and write the output to a WAV file
  state     save the state, restore it into a fresh instance and compare
  restore   for each of --seeds (1-4): set every parameter to a random value as host automation does (on
            a thread of the host's, then one block), save the project, set other random values the same
            way, restore the project (VST2: on the host's thread for even seeds) and report every
            parameter that did not come back; with --editor, the editor opens in a window after the
            save and stays open until the walk's end
  restorefirst  restore a project as the format's hosts do (VST2: on a thread of the host's) after a
            program change the audio thread took, after another restore, on a fresh instance and while the
            message thread is busy, --tries (10) times each; fails unless every value the host reads is the
            project's as the call returns, none changes afterwards, and the plug-in reports no edit (a
            gesture or a value change) to the host from the restore until 300 ms after it
  ownchanges  a MIDI program change that loads slot 1's patch, --tries (3) times on fresh instances: fails
            unless the host reads the patch's values and the plug-in reports no edit (a gesture or a value
            change) to the host from the change until 200 ms after
  restoreover  restore a project (the plug-in's own sound in Poly) over instances that hold stale values:
            every whole-number and on/off parameter a third of a step off the project's step, every effect
            parameter moved by the host while its section was locked, every parameter set on a thread of
            the host's with no block since; fails unless each then plays a chord sample for sample as a
            fresh instance restoring the project
  steps     for each line of a table of every whole-number and on/off parameter at each step plus and
            minus a third of a step (and at 0 and 1): set the positions as host automation does in one
            instance and the steps they stand for in a second; fails unless the host reads back the steps,
            every text and the sound of a chord agree between the two, and (every third line) the first
            one's project saves the steps and restores them into a third instance; --every N walks every
            Nth line
  bench     time the plug-in's blocks: idle, 1, 8 and 16 held voices, idle after 16 loud notes and 20 s
            of their tail, 16 without effects, 16 with fast modulation, patch loads, tempo changes; beside
            a second build with --against
  editor    open the editor in a window as a host does and write a PNG of it (needs X with a window manager)
  automate  a host thread sets 50 slider parameters (--params NAME,...; --count N adds the plug-in's
            other parameters in order up to N) to random values before every block
            of 512 samples at 48 kHz, in real time, for --seconds (10) after a second of warm-up; reports the
            message thread's CPU time a second (the host's thread and, while the editor is closed, the
            plug-in's own message thread) and, with --editor (open in a window, as for editor: --view,
            --width, --skin; needs X with a window manager), the window's paints a second; --playing:
            the host's transport runs (stopped, the VST3 wrapper sets each value again on the message thread)
  tail      hold a chord (57,61,64,69) for --seconds (1), release it, ask for the tail length and report
            the loudest sample past it
  restart   hold a chord (57,61,64,69) for --seconds (1), restart the instance as a host does (--how
            stop: release and prepare it; reset: reset it; both (the default): the one, then the other),
            then report the loudest sample of --after (2) seconds of silence, and whether a fresh instance
            fed the same calls gives the same output byte for byte
  concurrent  build --instances (2) instances at the same moment, each on a thread of its own, through the
            format's own entry points, and close them; fails when one is not built within --timeout (120) s
  progchange  write a settings file whose slot N holds patch NAME (--assign N=NAME), send MIDI program
            --program P and print the patch the instance then holds
  undocheck  open the editor, drag its CUTOFF slider by mouse while an audio thread automates --automate
            (VCO 1 Amp) with the transport playing, then press UNDO, UNDO and REDO; fails unless UNDO gives
            back the cutoff from before the drag and REDO the dragged one (needs X with a window manager);
            with --table, the transport stopped, the host sets --automate through the format's own entry
            point on the message thread and on a thread of its own, before, during and after each of six
            drags, and every UNDO and REDO must move the cutoff alone
  instances  open --counts (1,8,50) instances one after another on the host's thread, as a project with that
            many loads: each is created, prepared, restores its own saved state and plays a first block with
            a note; reports each step's time on the host's thread (the first instance, which loads the
            library, apart), the process's CPU time and the memory each instance added; each count in a
            process of its own, --repeat (3) times (medians); --against PLUGIN runs a second plug-in file
            process by process in turn with the first; --cpu N keeps the processes on that core
  saves     save the project --saves (2000) times on --threads (3) threads while others restore one of
            --projects (4) projects (random values from --seed (1)) again and again: VST2 on two threads of the
            host's, the saves half through the framework's host, half straight through the dispatcher; VST3
            on the message thread, the saves straight through the component; fails unless every save holds,
            byte for byte, one of the projects as the instance saves it once restored
  quicksave  write a patch into the user's library folder and a project holding it, reopen the project in a
            fresh instance (VST2: on the message thread and on a thread of the host's), set VCF Resonance,
            open the editor and Ctrl+click SAVE; fails unless the library's file gets the new value and no
            other patch file changes (needs X with a window manager; asks nothing before the save)

options:
  --rate HZ          sample rate (48000)
  --block N          block size (512; bench and instances 256)
  --seconds S        render length (2, or the MIDI file's length plus 1); bench: each run's (20)
  --chord N,N,...    MIDI notes held for three quarters of the render (60,64,67)
  --velocity V       velocity of the chord notes (100)
  --midi FILE        play a standard MIDI file instead of a chord
  --patch FILE       render, tail, restart, editor: restore a project holding this patch file first
  --set NAME=V,...   set parameters (by name) to normalised values, then play one silent block (editor:
                     before the editor opens)
  --out FILE         WAV file to write (render.wav)
  --every S          bench: seconds between two patch loads or tempo changes (2)
  --voices N,N,...   bench: the held voices of the plain runs (0,1,8,16)
  --against PLUGIN   bench: time this second plug-in file too, run by run in turn with the first
  --repeat N         bench: play every run N times (1; 3 with --against) and report the medians
  --only WORD,...    bench: only the runs whose name starts with one of these words (idle, 1, 8, 16, after,
                     no, fast, patch, tempo)
  --png FILE         editor: the snapshot to write
  --skin N           editor: open in skin N (0, 1, 2), from a private copy of the settings file
  --width W          editor: window width in pixels; the plug-in keeps its aspect ratio
  --view V           editor: open the extended or the collapsed view
  --browser          editor: press BROWSE before the snapshot, so it shows the patch browser
  --hold             editor: keep the window open after the snapshot until a line, or the end, of the
                     standard input (a check measures it meanwhile)
  --menu M           editor: with --browser, open one of the browser's menus by mouse before the snapshot,
                     which then shows the screen around the editor: sort, directories, suggestions (the save
                     form's author menu; SAVE opens the browser), progchange (VST2 only: VST3 hosts get no
                     "Prog Change" button)
  --each L;L;...     tail: one run for each list of settings (as --set takes them), each from the patch
                     restored anew
  --how H            restart: stop, reset or both (both)
  --after S          restart: seconds rendered after the restart (2)
  --automate NAME    undocheck: the parameter the host automates (VCO 1 Amp)

bench plays the instance's patch in "Poly" with sixteen voices and every effect on, on an audio thread of its
own while the message thread runs, with a play head at 120 bpm. Each run lasts --seconds (20) after one
second of warm-up and reports the share of one core the audio thread used per second of audio and the
median and the worst block time, and how many medians the worst one takes. The plain runs render as fast
as they can (offline); "no effects" switches the three effects off for its run, "fast LFO" runs the
control LFO at its fastest with fast modulation on the filter, the amplifier and the oscillators;
"after notes" holds 16 notes at full velocity for a second, untimed, releases them and plays 20 s of their
tail, untimed, before timing the idle instance.
"patch load" plays in real time and restores, every --every seconds, a project with a second patch (every
parameter that is not at its lowest value moved a little), alternately with the first one, on the message
thread; it reports the slowest block from a load to 20 blocks after it, the worst over all loads and the
typical one (their median). "tempo change" switches the play head between 120 and 97.5 bpm likewise.
With --against, the two plug-ins (A the first, B the second) play each run in turn, --repeat times, and
the table shows both and A's core time over B's. Other work on the machine shows in the figures: the times
are what this run saw, not limits; compare two builds in one run rather than figures of two runs. "own"
takes every block at its fastest over the repetitions (each repetition renders the same blocks), so an
interrupt or another process that slowed one repetition's block drops out of the worst block over the median.

render also reports the output: its peak, samples that are not finite, the level while the chord is held
and in the last quarter second, for each chord note how far its fundamental stands above the semitones
either side of it, and its pitch: the fundamental within 60 cents of the note whose first harmonics are
strongest, in cents from the note.
)";

// The largest absolute sample of all channels, in decibels relative to 1.0: a peak of 0.5 gives
// about -6.0. Silence, or audio without channels, gives the floor of -200 instead of minus
// infinity.
float peakDb(const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = juce::jmax(peak, audio.getMagnitude(ch, 0, audio.getNumSamples()));
    return juce::Decibels::gainToDecibels(peak, -200.0f);
}

// Counts NaN and infinite samples, each channel on its own: a bad sample at the same moment in
// both channels of a stereo render counts as two.
int countNonFinite(const juce::AudioBuffer<float>& audio)
{
    int count = 0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            count += std::isfinite(audio.getSample(ch, i)) ? 0 : 1;
    return count;
}

// The channels' mean over [begin, end).
std::vector<double> monoMix(const juce::AudioBuffer<float>& audio, int begin, int end)
{
    std::vector<double> mix;
    // At least 1, so that audio without channels gives zeros and not a division by zero.
    const auto channels = juce::jmax(1, audio.getNumChannels());
    // The range is clipped to the audio, so callers may pass a begin before 0 or an end past the
    // last sample. What is empty after that gives an empty vector, which rmsDb and toneAmplitude
    // both take as silence.
    for (int i = juce::jmax(0, begin); i < juce::jmin(end, audio.getNumSamples()); ++i)
    {
        double sum = 0.0;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            sum += audio.getSample(ch, i);
        mix.push_back(sum / channels);
    }
    return mix;
}

// Root mean square level in decibels, the mean taken over power and not over decibel values. A
// sine that peaks at 1.0 gives about -3.0; an empty vector gives the floor of -200 without
// dividing by its size.
double rmsDb(const std::vector<double>& x)
{
    double sum = 0.0;
    for (const auto v : x)
        sum += v * v;
    const auto rms = x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
    return juce::Decibels::gainToDecibels(rms, -200.0);
}

// Amplitude of the component at hz, from a Hann-windowed correlation.
double toneAmplitude(const std::vector<double>& x, double hz, double rate)
{
    // Each windowed sample is multiplied by a complex tone turning at hz and the products are
    // added up. What lies at hz adds in one direction while other frequencies turn and cancel, and
    // taking the magnitude at the end makes the result independent of the component's phase.
    std::complex<double> sum = 0.0;
    double windowSum = 0.0;
    const auto n = static_cast<double>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const auto k = static_cast<double>(i);
        // The weight falls towards zero at both ends, so a tone that does not fit a whole number
        // of periods into the window spills little into its neighbours. The half sample makes the
        // window symmetric: four samples get 0.146, 0.854, 0.854 and 0.146.
        const auto window = 0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * (k + 0.5) / n);
        sum += window * x[i] * std::polar(1.0, -juce::MathConstants<double>::twoPi * hz * k / rate);
        // Summed as the window is applied, because the result is scaled by what the window let
        // through and not by the number of samples.
        windowSum += window;
    }
    // Dividing by the window's sum takes its attenuation out again. The factor 2 is there because
    // a real sine has half of its amplitude at the negative frequency, which the correlation does
    // not see: a sine with a peak of 0.5 reads as 0.5. No samples give 0.
    return windowSum > 0.0 ? 2.0 * std::abs(sum) / windowSum : 0.0;
}

// Plays a MIDI file or a held chord through the plug-in, writes the output as a WAV file and
// measures it. The held part is reckoned as the first three quarters of the render, which is how
// the chord is laid out; with --midi the same span is used for the held level, whatever the file
// plays there, and the lines for single notes are left out.
int renderCommand(juce::AudioPluginInstance& plugin, const juce::StringArray& args, double rate, int block)
{
    // Comes before the render, so that the patch and the settings are what is heard. Anything but
    // 0 is an exit code, and the command ends with no file written.
    if (const auto result = host::applyPatchAndSettings(plugin, args, rate, block); result != 0)
        return result;

    host::RenderOptions options;
    options.sampleRate = rate;
    options.blockSize = block;

    const auto midiPath = option(args, "--midi", {});
    if (midiPath.isNotEmpty())
    {
        double length = 0.0;
        juce::String error;
        // A relative path starts at the working directory, while an absolute one is taken as it
        // is, which is how getChildFile treats it. The call also fills in the length that the
        // default duration below is made from, so it must come first.
        if (!host::readMidiFile(juce::File::getCurrentWorkingDirectory().getChildFile(midiPath), rate,
                                options.midi, length, error))
            return fail(error);
        // One second more than the file, room for the last notes to fade: a file of 12.5 s renders
        // 13.5 s. A --seconds given by the user replaces the whole sum.
        options.seconds = option(args, "--seconds", juce::String(length + 1.0)).getDoubleValue();
    }
    else
    {
        options.seconds = option(args, "--seconds", "2").getDoubleValue();
        juce::Array<int> notes;
        for (const auto& n : juce::StringArray::fromTokens(option(args, "--chord", "60,64,67"), ",", {}))
            notes.add(n.getIntValue());
        // At the default 2 s the keys are let go after 1.5 s, which leaves 0.5 s of release. The
        // 0.75 here and the one in releaseAt below must stay the same, or the held measurements
        // would run into the release or stop short of it.
        options.midi = host::chordMidi(notes, rate, options.seconds * 0.75,
                                       option(args, "--velocity", "100").getIntValue());
    }

    // Stays empty with --midi, and so switches off both loops over notes below. Otherwise it holds
    // the same notes, read from the same option with the same default, as the chord that was
    // played.
    juce::Array<int> chord;
    if (midiPath.isEmpty())
        for (const auto& n : juce::StringArray::fromTokens(option(args, "--chord", "60,64,67"), ",", {}))
            chord.add(n.getIntValue());

    juce::MidiBuffer midiOut;
    // Events the plug-in itself sends are gathered in midiOut; only their number is reported.
    const auto audio = host::render(plugin, options, &midiOut);
    const auto out =
        juce::File::getCurrentWorkingDirectory().getChildFile(option(args, "--out", "render.wav"));
    juce::String error;
    // Written before anything is measured: when the file cannot be written the command fails here
    // and prints no figures.
    if (!host::writeWav(out, audio, rate, error))
        return fail(error);

    std::cout << "rendered: " << audio.getNumSamples() << " samples, " << audio.getNumChannels()
              << " channels\n"
              << "peak: " << juce::String(peakDb(audio), 1) << " dBFS\n"
              << "non-finite samples: " << countNonFinite(audio) << "\n";

    // While the chord is held (from 0.1 s on) and at the end.
    const auto releaseAt = static_cast<int>(options.seconds * 0.75 * rate);
    // The first 0.1 s is left out, since notes that are still rising would pull the mean down. At
    // 48 kHz and the default length this spans samples 4800 to 72000.
    const auto held = monoMix(audio, static_cast<int>(0.1 * rate), releaseAt);
    // The last quarter second. For a render shorter than that the begin falls below 0, and monoMix
    // moves it to the first sample.
    const auto tail =
        monoMix(audio, audio.getNumSamples() - static_cast<int>(0.25 * rate), audio.getNumSamples());
    std::cout << "held rms: " << juce::String(rmsDb(held), 1) << " dBFS\n"
              << "tail rms: " << juce::String(rmsDb(tail), 1) << " dBFS\n";
    // Half a second of the held chord: a window short enough that oscillators a few cents off the key still
    // fall within the fundamental's band, long enough to part it from the semitones beside it.
    const auto window =
        monoMix(audio, static_cast<int>(0.2 * rate), juce::jmin(releaseAt, static_cast<int>(0.7 * rate)));
    for (const auto note : chord)
    {
        // Equal temperament with note 69 at 440 Hz, the default of JUCE; note 60 is about 261.6
        // Hz.
        const auto hz = juce::MidiMessage::getMidiNoteInHertz(note);
        const auto fundamental = toneAmplitude(window, hz, rate);
        // A semitone is a factor of 2 to the power 1/12, about 1.0595, so 440 Hz is compared with
        // 415.3 and 466.2 Hz. The stronger neighbour counts, which gives the smaller distance of
        // the two. In a chord that holds two adjacent semitones each is the other's neighbour, and
        // the distance is small although both notes sound as they should.
        const auto neighbours = juce::jmax(toneAmplitude(window, hz * std::exp2(-1.0 / 12.0), rate),
                                           toneAmplitude(window, hz * std::exp2(1.0 / 12.0), rate));
        // A difference of levels stands for a ratio of amplitudes: -20 dB for the fundamental and
        // -65 dB for the stronger neighbour print as 45.0. Both levels stop at -200, so a silent
        // render prints 0.0 and not an undefined value.
        std::cout << "note " << note << ": fundamental "
                  << juce::String(juce::Decibels::gainToDecibels(fundamental, -200.0), 1) << " dBFS, "
                  << juce::String(juce::Decibels::gainToDecibels(fundamental, -200.0) -
                                      juce::Decibels::gainToDecibels(neighbours, -200.0),
                                  1)
                  << " dB above its neighbours\n";
    }
    // The pitch over the whole held chord, finer than the window above can tell.
    const auto heldChord = pitch::soundingWindow(monoMix(audio, 0, releaseAt), 0,
                                                 static_cast<std::size_t>(juce::jmax(0, releaseAt)), rate);
    for (const auto note : chord)
        std::cout << "pitch " << note << ": "
                  << juce::String(
                         pitch::centsNear(heldChord, juce::MidiMessage::getMidiNoteInHertz(note), rate), 1)
                  << " cents\n";
    std::cout << "midi out events: " << midiOut.getNumEvents() << "\n"
              << "wrote: " << out.getFullPathName() << "\n";
    return 0;
}

// Saves the instance main loaded, restores the data into a second instance of the same file, saves
// that one and compares. The test is byte for byte, so a plug-in that writes equal values in
// another order, or adds something that changes between two saves, fails it too.
int stateCommand(juce::AudioPluginInstance& plugin, const juce::String& path, double rate, int block)
{
    juce::MemoryBlock first;
    plugin.getStateInformation(first);

    juce::String error;
    // Loaded while the first instance is still open, with the same rate and block size, so the
    // saved data is the only thing handed from one to the other.
    auto second = host::loadPlugin(path, rate, block, error);
    if (second == nullptr)
        return fail(error);
    second->setStateInformation(first.getData(), static_cast<int>(first.getSize()));

    juce::MemoryBlock again;
    second->getStateInformation(again);
    std::cout << "state: " << first.getSize() << " bytes\n";
    // Compares sizes as well as contents. The message gives the second size, to be held against
    // the first one printed above: a different length points to something missing or added, an
    // equal one to changed values.
    if (first != again)
        return fail("the restored state differs from the saved one (" + juce::String(again.getSize()) +
                    " bytes)");
    std::cout << "state round trip: identical\n";
    return 0;
}
} // namespace

// Decides about the display, starts JUCE, reads the options many commands share and hands over to
// one command. There are two groups: commands dispatched before loadPlugin get the path and see to
// the loading themselves, those after it work on the one instance loaded here. A command that has
// to write settings before the plug-in reads them, or needs several instances from the start,
// belongs in the first group. The exit code is 2 for a missing argument and otherwise what the
// command returned.
int main(int argc, char* argv[])
{
    // Only an open editor (undocheck opens one too) needs a window system; every other command runs
    // without one, whatever DISPLAY holds. Left unset, the framework (the host's and the plug-in's) would
    // connect to ":0", and a server there that stopped during the run would end the process. "none" names no
    // display: no connection is tried.
    bool opensEditor =
        argc >= 2 && (std::string_view(argv[1]) == "editor" || std::string_view(argv[1]) == "undocheck" ||
                      std::string_view(argv[1]) == "quicksave");
    // These two commands open a window only when asked, and --editor may stand anywhere after the
    // command, so all arguments are looked through. With no arguments the loop does not run and
    // argv[1] is not touched.
    for (int i = 2; i < argc; ++i)
        opensEditor = opensEditor ||
                      ((std::string_view(argv[1]) == "restore" || std::string_view(argv[1]) == "automate") &&
                       std::string_view(argv[i]) == "--editor");
    // Has to come before JUCE is initialised below, which is when a connection could be made. The
    // 1 replaces a DISPLAY that is already set. Processes started from here, such as the children
    // of the instances command, inherit the value. A new command that opens a window must be added
    // to the test above, or it will find no display.
    if (!opensEditor)
        setenv("DISPLAY", "none", 1);

    // Declared before every plug-in instance in main and so destroyed after them: plug-ins need
    // the message manager while they load, run and close.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    // The program's own name is skipped, so args[0] is the command and args[1] the plug-in.
    // Reading the bytes as UTF-8 keeps paths with letters outside ASCII intact.
    for (int i = 1; i < argc; ++i)
        args.add(juce::CharPointer_UTF8(argv[i]));

    // --help is accepted in any position and ends with 0. Too few arguments print the same text
    // but end with 2, so a script can tell the two apart. After this check args[0] and args[1]
    // both exist.
    if (args.size() < 2 || args.contains("--help"))
    {
        std::cout << usage;
        return args.contains("--help") ? 0 : 2;
    }

    const auto command = args[0];
    const auto path = args[1];
    const auto rate = option(args, "--rate", "48000").getDoubleValue();
    // An explicit --block wins for every command; the command only picks the default. At 48 kHz,
    // 256 samples last about 5.3 ms and 512 about 10.7 ms. The instances command passes its block
    // size on to its children, so they do not depend on this default.
    const auto block =
        option(args, "--block", command == "bench" || command == "instances" ? "256" : "512").getIntValue();
    // Text that is not a number reads as 0 and is refused here too. Later code divides by the rate
    // and sizes buffers by the block, so neither may be 0 or negative.
    if (rate <= 0.0 || block <= 0)
        return fail("rate and block size must be positive");

    // The editor's settings are prepared before the plug-in loads and reads them.
    if (command == "editor")
        return host::editorCommand(path, args, rate, block);
    // So is the program-change slot list.
    if (command == "progchange")
        return host::programChangeCommand(path, args, rate, block);
    if (command == "undocheck")
        return host::undoCheckCommand(path, args);
    // So is the library the quick save writes into.
    if (command == "quicksave")
        return host::quickSaveCommand(path, args);
    // Straight through the format's entry points, on threads of its own.
    if (command == "concurrent")
        return host::concurrentCommand(path, args);
    // Two instances, one after the other.
    if (command == "restart")
        return host::restartCommand(path, args, rate, block);
    // Opens a window only with --editor, which the loop at the start of main has already looked
    // for when it settled the display.
    if (command == "restore")
        return host::restoreCommand(path, args, rate, block);
    if (command == "steps")
        return host::stepsCommand(path, args, rate, block);
    // Gets no rate or block size: as the usage text says, it plays blocks of 512 samples at 48
    // kHz.
    if (command == "automate")
        return host::automateCommand(path, args);
    if (command == "restoreover")
        return host::restoreOverCommand(path, args, rate, block);
    // Writes the library's settings before it loads the plug-in.
    if (command == "restorefirst")
        return host::restoreFirstCommand(path, args, rate, block);
    if (command == "ownchanges")
        return host::ownChangesCommand(path, args, rate, block);
    // Saves on threads of the host's beside restores.
    if (command == "saves")
        return host::savesCommand(path, args, rate, block);
    // Each count in a process of its own.
    if (command == "instances")
        return host::instancesCommand(path, args, rate, block);

    juce::String error;
    // From here on the commands share this one instance. The load comes before the remaining
    // command words are compared, so an unknown command is reported only if the plug-in loads;
    // otherwise the load error is what the user sees.
    auto plugin = host::loadPlugin(path, rate, block, error);
    if (plugin == nullptr)
        return fail(error.isNotEmpty() ? error : "cannot load " + path);

    int result = 0;
    if (command == "info" || command == "params")
    {
        // The list of parameters is the only difference between the two commands. The open files
        // are printed while the instance is alive, so that those it holds are among them.
        host::printInfo(*plugin, command == "params");
        host::printOpenFiles();
    }
    else if (command == "render")
        result = renderCommand(*plugin, args, rate, block);
    else if (command == "state")
        result = stateCommand(*plugin, path, rate, block);
    else if (command == "tail")
        result = host::tailCommand(*plugin, args, rate, block);
    else if (command == "bench")
    {
        // Owns the second plug-in for the length of the run; benchCommand gets a plain pointer,
        // which is null without --against, and must not keep it.
        std::unique_ptr<juce::AudioPluginInstance> against;
        if (const auto otherPath = option(args, "--against"); otherPath.isNotEmpty())
        {
            // The same rate and block size as the first plug-in, without which the two columns of
            // times could not be compared. A failure here ends the program before anything is
            // timed.
            against = host::loadPlugin(otherPath, rate, block, error);
            if (against == nullptr)
                return fail(error.isNotEmpty() ? error : "cannot load " + otherPath);
        }
        // Both instances are open during the whole comparison, because the runs of the two take
        // turns.
        result = host::benchCommand(*plugin, against.get(), args, rate, block);
        if (against != nullptr)
            against->releaseResources();
    }
    else
        result = fail("unknown command " + command);

    // Reached after a failed command as well, since the branches above store their result and do
    // not return it. The instance is then closed while JUCE is still up.
    plugin->releaseResources();
    plugin.reset();
    return result;
}
