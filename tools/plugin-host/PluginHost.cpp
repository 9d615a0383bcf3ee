/*
 * Finds a plug-in from its path, creates and prepares an instance, and lets a caller inspect it,
 * change its parameters and state, and render audio through it. Loading goes through a description
 * that is kept on disk between runs, so a scan happens only when that copy is absent or stale.
 * Patch loading, state access and the patch name share one route: the format's envelope is
 * unwrapped to the plug-in's own binary XML, and wrapped again on the way back. Functions that
 * pump messages belong on JUCE's message thread. Failures come back as a false, null or empty
 * result, mostly with a text in the error argument.
 */
#include "PluginHost.h"

#include "patches/PatchFileIO.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <dirent.h>
#include <memory>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace host
{
namespace
{
// Recurses through subgroups and passes over nodes that are parameters. The count includes nested
// parameters: a group with 2 of its own and a subgroup of 3 prints 5. The group passed in first is
// not printed itself.
void printGroups(const juce::AudioProcessorParameterGroup& group, int depth)
{
    for (const auto* node : group)
    {
        if (const auto* sub = node->getGroup())
        {
            std::cout << "group: " << juce::String::repeatedString("  ", depth) << sub->getName() << " ("
                      << sub->getParameters(true).size() << " parameters)\n";
            printGroups(*sub, depth + 1);
        }
    }
}

// A host scans a plug-in once and keeps what it found, as a DAW keeps its plug-in list: the scan builds an
// instance of its own only to describe the plug-in, which doubled the instances of every call (seconds each
// in a sanitized build). Kept in the user's cache folder, one file per plug-in path, until the plug-in's
// binaries change.
juce::File descriptionFile(const juce::File& plugin)
{
    const auto home = juce::SystemStats::getEnvironmentVariable("HOME", {});
    const auto cache = juce::SystemStats::getEnvironmentVariable("XDG_CACHE_HOME", home + "/.cache");
    // A relative or empty cache path yields a null File, which both callers take as having no
    // cache, so the plug-in is scanned afresh.
    if (cache.isEmpty() || !juce::File::isAbsolutePath(cache))
        return {};
    // The hash turns a path of any length into a plain file name. Two paths could share a hash,
    // which is why keptDescription also compares the stored path.
    return juce::File(cache)
        .getChildFile("plugin-host")
        .getChildFile(juce::String::toHexString(plugin.getFullPathName().hashCode64()) + ".xml");
}

// The size and time of every file of the plug-in (a VST3 bundle is a folder).
juce::String binariesStamp(const juce::File& plugin)
{
    juce::Array<juce::File> files;
    if (plugin.isDirectory())
        files = plugin.findChildFiles(juce::File::findFiles, true);
    else if (plugin.existsAsFile())
        files.add(plugin);
    // Folder listings come in no fixed order, and the stamps are compared as text: unsorted,
    // unchanged binaries could look changed and be scanned again.
    files.sort();
    juce::String stamp;
    for (const auto& f : files)
        stamp << f.getFullPathName() << ' ' << f.getSize() << ' '
              << f.getLastModificationTime().toMilliseconds() << '\n';
    return stamp;
}

// Returns null for whatever cannot be used (no file, unreadable XML, a stale stamp, another
// plug-in's entry), and describePlugin then scans instead.
std::unique_ptr<juce::PluginDescription> keptDescription(const juce::File& plugin)
{
    const auto file = descriptionFile(plugin);
    if (file == juce::File() || !file.existsAsFile())
        return {};
    const auto xml = juce::parseXML(file);
    // The stamp is computed again from the files on disk, so a rebuilt, added or removed binary
    // invalidates the kept entry.
    if (xml == nullptr || xml->getStringAttribute("stamp") != binariesStamp(plugin) ||
        xml->getChildByName("PLUGIN") == nullptr)
        return {};
    auto description = std::make_unique<juce::PluginDescription>();
    if (!description->loadFromXml(*xml->getChildByName("PLUGIN")) ||
        description->fileOrIdentifier != plugin.getFullPathName())
        return {};
    return description;
}

// Failures are silent because nothing depends on the file: the next call simply scans again.
void keepDescription(const juce::File& plugin, const juce::PluginDescription& description)
{
    const auto file = descriptionFile(plugin);
    if (file == juce::File() || !file.getParentDirectory().createDirectory())
        return;
    juce::XmlElement xml("KEPT");
    xml.setAttribute("stamp", binariesStamp(plugin));
    // The parent element takes ownership of the child, hence the release.
    xml.addChildElement(description.createXml().release());
    // Whole or not at all, also when several calls scan at once.
    juce::TemporaryFile temporary(file);
    // The target is replaced only after a complete write; otherwise the earlier file stays, and
    // the temporary one is deleted when it goes out of scope.
    if (xml.writeTo(temporary.getFile()))
        temporary.overwriteTargetFileWithTemporary();
}
} // namespace

// Takes the first exact match. With the arguments --patch a.xml --set, --patch at index 0 gives
// a.xml, while --set at index 2 has nothing after it (3 < 3 is false) and gives the fallback.
juce::String option(const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    const auto index = args.indexOf(name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
}

int fail(const juce::String& message)
{
    std::cerr << "plugin-host: " << message << "\n";
    return 1;
}

std::unique_ptr<juce::PluginDescription> describePlugin(juce::AudioPluginFormatManager& formats,
                                                        const juce::String& path, juce::String& error)
{
    // Registers the formats once, so a manager may be passed in again; it owns the format objects
    // added here. They are needed even when a kept description is found, since loadPlugin creates
    // the instance through the same manager.
    if (formats.getNumFormats() == 0)
    {
        formats.addFormat(new juce::VST3PluginFormat());
        formats.addFormat(new juce::VSTPluginFormat());
    }

    // A relative path is taken from the working directory, while an absolute one passes through
    // unchanged.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    juce::OwnedArray<juce::PluginDescription> found;
    if (auto kept = keptDescription(file))
        found.add(kept.release());
    else
    {
        for (auto* format : formats.getFormats())
            if (format->fileMightContainThisPluginType(file.getFullPathName()))
                format->findAllTypesForFile(found, file.getFullPathName());
        // Only the first type found is stored, the same one that is returned below, so a kept
        // description and a fresh scan agree. An empty scan is not stored and is repeated next
        // time.
        if (!found.isEmpty())
            keepDescription(file, *found.getFirst());
    }

    if (found.isEmpty())
    {
        error = "no plug-in found in " + file.getFullPathName();
        return {};
    }
    // A copy, because the array deletes its own elements on return.
    return std::make_unique<juce::PluginDescription>(*found.getFirst());
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin(const juce::String& path, double sampleRate,
                                                      int blockSize, juce::String& error)
{
    juce::AudioPluginFormatManager formats;
    // Has to come before createPluginInstance: it also fills the empty manager with the formats
    // that creation looks through.
    const auto description = describePlugin(formats, path, error);
    if (description == nullptr)
        return {};

    auto plugin = formats.createPluginInstance(*description, sampleRate, blockSize, error);
    if (plugin == nullptr)
        return {};

    // Some VST2 plug-ins refuse a full play configuration change; buses plus rate is what hosts do.
    plugin->enableAllBuses();
    // Stores rate and block size in the processor base class before prepareToPlay, so that code
    // run from there already reads the new values.
    plugin->setRateAndBufferSizeDetails(sampleRate, blockSize);
    plugin->prepareToPlay(sampleRate, blockSize);
    return plugin;
}

// Reads the links in Linux's /proc/self/fd, one per open descriptor. Where that folder cannot be
// opened, nothing is printed.
void printOpenFiles()
{
    juce::StringArray paths;
    if (auto* folder = opendir("/proc/self/fd"))
    {
        while (const auto* entry = readdir(folder))
        {
            char target[4096];
            const auto link = juce::String("/proc/self/fd/") + entry->d_name;
            // readlink adds no terminating zero, so the returned length marks the end of the text.
            // Entries that are not links, such as the folder's own dot entries, give -1 and are
            // skipped.
            const auto length = readlink(link.toRawUTF8(), target, sizeof target - 1);
            if (length <= 0)
                continue;
            const auto path = juce::String::fromUTF8(target, static_cast<int>(length));
            // The struct keyword is needed because stat is also the name of the function called
            // below.
            struct stat info
            {
            };
            // The leading slash drops sockets and pipes, whose links read like "pipe:[123]", and
            // S_ISREG drops devices and folders. The ".so." test catches versioned libraries such
            // as libx.so.6.
            if (path.startsWith("/") && stat(path.toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode) &&
                !path.endsWith(".so") && !path.contains(".so."))
                paths.addIfNotAlreadyThere(path);
        }
        closedir(folder);
    }
    // Sorted so that the output does not depend on the order in which files were opened.
    paths.sort(false);
    for (const auto& path : paths)
        std::cout << "open file: " << path << "\n";
}

void printInfo(juce::AudioPluginInstance& plugin, bool listParameters)
{
    const auto desc = plugin.getPluginDescription();
    std::cout << "format: " << desc.pluginFormatName << "\n"
              << "name: " << desc.name << "\n"
              << "vendor: " << desc.manufacturerName << "\n"
              << "version: " << desc.version << "\n"
              << "instrument: " << (desc.isInstrument ? "yes" : "no") << "\n"
              << "category: " << desc.category << "\n"
              << "accepts midi: " << (plugin.acceptsMidi() ? "yes" : "no") << "\n"
              << "produces midi: " << (plugin.producesMidi() ? "yes" : "no") << "\n"
              << "latency: " << plugin.getLatencySamples() << "\n";
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        std::cout << "program " << i << ": " << plugin.getProgramName(i) << "\n";

    for (const bool isInput : {true, false})
    {
        const auto count = plugin.getBusCount(isInput);
        std::cout << (isInput ? "input buses: " : "output buses: ") << count << "\n";
        for (int i = 0; i < count; ++i)
        {
            const auto* bus = plugin.getBus(isInput, i);
            std::cout << (isInput ? "input bus: " : "output bus: ") << bus->getName() << ", "
                      << bus->getNumberOfChannels() << " channels\n";
        }
    }
    std::cout << "total output channels: " << plugin.getTotalNumOutputChannels() << "\n";

    // VST3 adds the format's bypass and, with JUCE's controller emulation, 2080 "MIDI CC" parameters
    // through which hosts deliver controllers: they are not the plug-in's own.
    const auto& params = plugin.getParameters();
    // VST2's bypass is a host-side switch, not one of the listed parameters.
    const auto* bypass = params.contains(plugin.getBypassParameter()) ? plugin.getBypassParameter() : nullptr;
    // Controller parameters are recognised by their name prefix alone, so a plug-in's own
    // parameter named that way would be counted here too.
    int midiCC = 0;
    for (const auto* p : params)
        if (p != bypass && p->getName(64).startsWith("MIDI CC "))
            ++midiCC;
    // With 2100 parameters, of which 2080 are controllers and one is a listed bypass, the
    // plug-in's own count is 2100 - 2080 - 1 = 19. The bypass line says yes even when the bypass
    // is not in the list, and then nothing is subtracted for it.
    std::cout << "parameters: " << params.size() << "\n"
              << "plug-in parameters: " << params.size() - midiCC - (bypass != nullptr ? 1 : 0) << "\n"
              << "format bypass: " << (plugin.getBypassParameter() != nullptr ? "yes" : "no") << "\n"
              << "midi controller parameters: " << midiCC << "\n";
    printGroups(plugin.getParameterTree(), 0);

    if (listParameters)
    {
        for (const auto* p : params)
        {
            // Stays empty for a parameter that offers no hosted ID.
            juce::String id;
            if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*>(p))
                id = hosted->getParameterID();
            std::cout << "parameter " << p->getParameterIndex() << ": " << id << " | " << p->getName(64)
                      << " | " << p->getCurrentValueAsText() << " | default " << p->getDefaultValue()
                      << " | steps " << p->getNumSteps() << "\n";
        }
    }
}

// Sets each NAME=VALUE of a comma-separated list (normalised values) on the parameter of that name.
bool setParameters(juce::AudioPluginInstance& plugin, const juce::String& list, juce::String& error)
{
    // An empty list has no items and succeeds without touching the plug-in. An unknown name stops
    // the loop, and the items before it stay set.
    for (const auto& item : juce::StringArray::fromTokens(list, ",", {}))
    {
        // Splits at the last equals sign, so a name may contain one itself: "A=B=0.5" sets "A=B"
        // to 0.5.
        const auto name = item.upToLastOccurrenceOf("=", false, false).trim();
        const auto value = item.fromLastOccurrenceOf("=", false, false).getFloatValue();
        bool found = false;
        for (auto* p : plugin.getParameters())
        {
            if (p->getName(128) == name)
            {
                // Values outside the normalised range are clamped, so 1.5 arrives as 1. Only the
                // first parameter of a given name is set.
                p->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, value));
                found = true;
                break;
            }
        }
        if (!found)
        {
            error = "no parameter named " + name;
            return false;
        }
    }
    return true;
}

bool isVst3(juce::AudioPluginInstance& plugin)
{
    return plugin.getPluginDescription().pluginFormatName == "VST3";
}

float heldValue(juce::AudioPluginInstance& plugin, const juce::AudioProcessorParameter& parameter)
{
    const auto value = parameter.getValue();
    const auto steps = parameter.getNumSteps();
    // Fewer than two steps would make the divisor below zero or negative, and the default step
    // count means that no real number of steps was given; such values are returned as they are.
    if (!isVst3(plugin) || !parameter.isDiscrete() || steps < 2 ||
        steps == juce::AudioProcessor::getDefaultNumParameterSteps())
        return value;
    const auto last = static_cast<float>(steps - 1);
    // With 5 steps the last index is 4: 0.3 * 4 = 1.2 rounds to 1, and 1 / 4 gives 0.25.
    return std::round(value * last) / last;
}

namespace
{
// JUCE's VST3 host keeps the component's and the controller's states as base64 text in this element.
constexpr const char* vst3StateTag = "VST3PluginState";
constexpr const char* vst3ComponentTag = "IComponent";
} // namespace

// The pointers belong to the plug-in and are valid only as long as the instance. Without a bypass
// the comparison is with null and excludes nothing.
juce::Array<juce::AudioProcessorParameter*> automatedParameters(juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> list;
    for (auto* parameter : plugin.getParameters())
        if (parameter->isAutomatable() && parameter != plugin.getBypassParameter())
            list.add(parameter);
    return list;
}

// Success is judged by the error text being empty, so the caller must pass in an empty string: an
// older message left in it would turn a good read into a failure.
bool getPluginState(juce::AudioPluginInstance& plugin, juce::MemoryBlock& result, juce::String& error)
{
    result.reset();
    if (!isVst3(plugin))
    {
        // The false asks for the whole bank's chunk rather than a single program's; setPluginState
        // passes the same, so the two match.
        if (!juce::VSTPluginFormat::getChunkData(&plugin, result, false))
            error = "the plug-in gave no state chunk";
        return error.isEmpty();
    }

    juce::MemoryBlock hostState;
    plugin.getStateInformation(hostState);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    const auto* component = xml != nullptr ? xml->getChildByName(vst3ComponentTag) : nullptr;
    // This is JUCE's own base64 form, which starts with the byte count, so it has to be read with
    // MemoryBlock's decoder and not a standard one.
    if (component == nullptr || !result.fromBase64Encoding(component->getAllSubText()))
        error = "the plug-in gave no component state";
    return error.isEmpty();
}

bool setPluginState(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state, juce::String& error)
{
    if (!isVst3(plugin))
    {
        if (!juce::VSTPluginFormat::setChunkData(&plugin, state.getData(), static_cast<int>(state.getSize()),
                                                 false))
            error = "the plug-in refused the state chunk";
        return error.isEmpty();
    }

    // Builds an envelope with the component's state alone, in the layout getPluginState reads.
    // JUCE's setter returns nothing, so true here means that the state was handed over, not that
    // the plug-in accepted it.
    juce::XmlElement hostState(vst3StateTag);
    hostState.createNewChildElement(vst3ComponentTag)->addTextElement(state.toBase64Encoding());
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary(hostState, data);
    plugin.setStateInformation(data.getData(), static_cast<int>(data.getSize()));
    return true;
}

// Starts from the instance's own saved state, so whatever the patch file does not cover keeps its
// present value.
bool loadPatch(juce::AudioPluginInstance& plugin, const juce::File& patchFile, juce::String& error)
{
    const auto patch = PatchFileIO::readPatchTree(patchFile);
    if (!patch.isValid() || !patch.hasType("patch"))
    {
        error = "not a patch file: " + patchFile.getFullPathName();
        return false;
    }

    juce::MemoryBlock saved;
    if (!getPluginState(plugin, saved, error))
        return false;
    // The state the plug-in saves is the framework's binary XML with the patch's parts among its children.
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    if (xml == nullptr)
    {
        error = "the plug-in's state is not the framework's binary XML";
        return false;
    }

    auto project = juce::ValueTree::fromXml(*xml);
    int index = 0;
    for (const auto* part : {"metadata", "parameter_data", "macro_data"})
    {
        const auto old = project.getChildWithName(part);
        // The position is taken before the removal, after which the old part could no longer be
        // found. If metadata sat at 2, the new one goes to 2 and index becomes 3, where
        // parameter_data is put should the state have none.
        const auto at = old.isValid() ? project.indexOf(old) : index;
        project.removeChild(old, nullptr);
        const auto replacement = patch.getChildWithName(part);
        // A ValueTree node can have only one parent, and this one still belongs to the patch tree,
        // hence the copy. A part the file lacks is removed from the state without a replacement.
        if (replacement.isValid())
            project.addChild(replacement.createCopy(), at, nullptr);
        index = at + 1;
    }

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary(*project.createXml(), state);
    if (!setPluginState(plugin, state, error))
        return false;
    // The plug-in finishes a load with messages to its message thread.
    runQueuedMessages();
    return true;
}

void runQueuedMessages()
{
    // Messages are handled in the order they were posted, so once the marker has run, those ahead
    // of it are done. Whatever they posted in turn lies behind the marker and is covered by the
    // next round.
    for (int round = 0; round < 3; ++round)
    {
        // Shared with the callback, which may still be queued after pumpUntil has given up and
        // this round's variables are gone.
        const auto reached = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([reached] { reached->store(true); });
        pumpUntil([&reached] { return reached->load(); });
    }
}

bool pumpUntil(const std::function<bool()>& condition)
{
    const auto giveUp = juce::Time::getMillisecondCounterHiRes() + 180000.0;
    // The condition is tested first, so one that already holds returns without running the loop.
    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > giveUp)
            return false;
        // Short slices of 10 ms let the condition be tested again soon after a message changes it.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

// The MIDI is taken by value because processBlock may rewrite the buffer it is given.
void playBlock(juce::AudioPluginInstance& plugin, int block, juce::MidiBuffer midi)
{
    // JUCE processes in place: the same channels carry input in and output out, so the buffer
    // needs the larger of the two counts.
    juce::AudioBuffer<float> buffer(
        juce::jmax(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), block);
    buffer.clear();
    plugin.processBlock(buffer, midi);
}

// Saves the plug-in's whole state just to read one attribute, and gives an empty name on any
// failure.
juce::String currentPatchName(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    juce::String error;
    if (!getPluginState(plugin, state, error))
        return {};
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    const auto* metadata = xml != nullptr ? xml->getChildByName("metadata") : nullptr;
    return metadata != nullptr ? metadata->getStringAttribute("name") : juce::String();
}

int applyPatchAndSettings(juce::AudioPluginInstance& plugin, const juce::StringArray& args, double rate,
                          int block)
{
    const auto patchPath = option(args, "--patch", {});
    if (patchPath.isNotEmpty())
    {
        juce::String patchError;
        // The patch comes before the settings, since loading it afterwards would overwrite the
        // parameters they set.
        if (!loadPatch(plugin, juce::File::getCurrentWorkingDirectory().getChildFile(patchPath), patchError))
            return fail(patchError);
        std::cout << "patch: " << currentPatchName(plugin) << "\n";
    }

    juce::String setError;
    const auto settings = option(args, "--set", {});
    if (!setParameters(plugin, settings, setError))
        return fail(setError);

    // With neither option given, no block is played and the instance stays as loaded. The audio of
    // the preroll is discarded.
    if (settings.isNotEmpty() || patchPath.isNotEmpty())
    {
        RenderOptions preroll;
        preroll.sampleRate = rate;
        preroll.blockSize = block;
        preroll.seconds = block / rate;
        render(plugin, preroll);
    }
    return 0;
}

// Plays consecutive blocks and joins their output. The block size must be positive, or the loop
// would never advance.
juce::AudioBuffer<float> render(juce::AudioPluginInstance& plugin, const RenderOptions& options,
                                juce::MidiBuffer* midiOut)
{
    const auto channels = juce::jmax(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    const auto total = static_cast<int>(options.seconds * options.sampleRate);
    juce::AudioBuffer<float> result(plugin.getTotalNumOutputChannels(), total);
    juce::AudioBuffer<float> block(channels, options.blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += options.blockSize)
    {
        // The last block may be shorter: 2 s at 48000 Hz is 96000 samples, so blocks of 512 give
        // 187 full ones and a final one of 256.
        const auto length = juce::jmin(options.blockSize, total - start);
        // Reuses the memory allocated at full size above, so a shorter last block needs no new
        // allocation.
        block.setSize(channels, length, false, false, true);
        block.clear();
        midi.clear();
        // Moves events from render time to block time: in the second block of 512, an event at
        // sample 600 is delivered at 88.
        midi.addEvents(options.midi, start, length, -start);

        plugin.processBlock(block, midi);

        for (int ch = 0; ch < result.getNumChannels(); ++ch)
            result.copyFrom(ch, start, block, ch, 0, length);
        // After processBlock the buffer holds what the plug-in left in it, which is moved back to
        // render time (88 becomes 600) and appended to the events the caller's buffer already has.
        if (midiOut != nullptr)
            midiOut->addEvents(midi, 0, length, start);
    }
    return result;
}

// Every note starts at sample 0 on channel 1 and ends together with the others: 0.5 s at 48000 Hz
// puts the note-offs at 24000. By MIDI convention a velocity of 0 acts as a note-off.
juce::MidiBuffer chordMidi(const juce::Array<int>& notes, double sampleRate, double holdSeconds, int velocity)
{
    juce::MidiBuffer midi;
    const auto offAt = static_cast<int>(holdSeconds * sampleRate);
    for (const auto note : notes)
    {
        midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(velocity)), 0);
        midi.addEvent(juce::MidiMessage::noteOff(1, note), offAt);
    }
    return midi;
}

bool readMidiFile(const juce::File& file, double sampleRate, juce::MidiBuffer& result, double& lengthSeconds,
                  juce::String& error)
{
    juce::FileInputStream in(file);
    juce::MidiFile midiFile;
    if (!in.openedOk() || !midiFile.readFrom(in))
    {
        error = "cannot read MIDI file " + file.getFullPathName();
        return false;
    }
    // Must run while the tempo events are still in the tracks, because it uses them to turn ticks
    // into seconds; the loop below relies on timestamps in seconds.
    midiFile.convertTimestampTicksToSeconds();

    lengthSeconds = 0.0;
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        for (const auto* event : *midiFile.getTrack(t))
        {
            const auto& message = event->message;
            // Tempo, names and end-of-track marks are not meant for an instrument. Skipping them
            // also makes the length the time of the last playable event, not of the track's end.
            if (message.isMetaEvent())
                continue;
            lengthSeconds = juce::jmax(lengthSeconds, message.getTimeStamp());
            // Merges the tracks into one buffer, which keeps itself ordered by position: an event
            // at 1.5 s lands at sample 72000 for 48000 Hz. Events already in the result stay
            // there.
            result.addEvent(message, static_cast<int>(message.getTimeStamp() * sampleRate));
        }
    return true;
}

bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
              juce::String& error)
{
    // JUCE's output stream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(audio.getNumChannels()), 24, {}, 0));
    // On failure the writer has not taken the stream, which is still owned and closed here.
    if (writer == nullptr)
    {
        error = "cannot create a WAV writer";
        return false;
    }
    stream.release(); // the writer owns it now
    // The writer is destroyed on return, and that completes the WAV header with the final length.
    return writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}
} // namespace host
