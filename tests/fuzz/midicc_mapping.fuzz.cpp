// libFuzzer target: the MIDI controller mappings as the settings file brings them. The input is the
// settings file's inflated content (the framework's binary tree form); it is stored as the settings file of
// a private temporary home, where a new MIDI-CC manager reads its "MIDICC" child at construction, exactly
// as every new instance does, and the file's "user" settings reach the manager, the synthesiser and the
// processor as at every instance's start. Nothing may crash, hang, overflow or convert a number it cannot
// hold; every controller on every value then leaves each parameter normalised and finite and the sound
// finite, learning works on whatever "param" names, and the mappings the manager holds survive being saved
// and read by the next instance unchanged.
//
// The seeds in corpus/midicc_mapping/ are settings files that the processor itself wrote after learning;
// run the target with ZORVAN_WRITE_SEEDS=FOLDER to write them again.

#include "parameters/AudioThread.h"
#include "patches/BinaryValueTreeReader.h"
#include "patches/CompressedTreeFile.h"
#include "platform/PlatformFolders.h"
#include "processor/MidiCCManager.h"
#include "processor/SettingsPaths.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;

struct Rig
{
    Rig()
    {
        // Every file the processor touches lies in a folder of its own, never the real home.
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("zorvan-midicc-fuzz", {}, false);
        folder.createDirectory();
        platform::setFolderEnvironment(platform::getFolderEnvironmentInside(folder));

        juce::MessageManager::getInstance();
        processor = std::make_unique<Zorvan3AudioProcessor>();
        processor->prepareToPlay(sampleRate, 64);
        propsFile = getPropsFile();
        propsFile.getParentDirectory().createDirectory();
    }

    ~Rig()
    {
        processor.reset();
        folder.deleteRecursively();
        // As the framework's initialiser shuts down: its singletons and timer thread go before the static
        // holders and leak counters that outlive this rig.
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }

    juce::File folder, propsFile;
    std::unique_ptr<Zorvan3AudioProcessor> processor;
};

Rig& rig()
{
    static Rig instance;
    return instance;
}

juce::MemoryBlock binaryFormOf(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return out.getMemoryBlock();
}

// Written directly, without the atomic writer's sync to disk: thousands of inputs a second pass here.
void writeSettingsFile(const juce::File& file, const juce::ValueTree& settings)
{
    const auto bytes = CompressedTree::compress(settings);
    std::ofstream out(file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes.getData()), static_cast<std::streamsize>(bytes.getSize()));
}

void checkParameters(Zorvan3AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const float value = parameter->getValue();
        if (!std::isfinite(value) || value < 0.0f || value > 1.0f)
            std::abort();
    }
}

void checkSound(Zorvan3AudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 63);
    processor.processBlock(buffer, midi);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite(buffer.getSample(ch, i)))
                std::abort();
}

// Settings files the processor writes: after learning a few controllers, with none, and with mappings an
// older version may have left (a parameter that no longer exists, a mapping without its controller), and
// with numbers no controller or setting has.
void writeSeeds(const juce::File& seeds)
{
    auto& processor = *rig().processor;
    seeds.createDirectory();
    const auto save = [&](const juce::String& name)
    {
        processor.saveProps();
        const auto bytes = binaryFormOf(loadValueTreeFromCompressedFile(rig().propsFile));
        seeds.getChildFile(name).replaceWithData(bytes.getData(), bytes.getSize());
    };

    auto& manager = processor.getMidiCCManager();
    auto& tree = manager.getTree();
    save("no_mappings.bin");

    const std::pair<const char*, int> learnt[] = {
        {"VCFFreq", 74}, {"DelayState", 22}, {"PPCLfoDepth", 1}, {"ReverbMix", 74}, {"VCFResonance", 71}};
    for (const auto& [id, cc] : learnt)
    {
        tree.setProperty(MidiCCManager::param, id, nullptr);
        manager.handleControllerMessage(cc);
    }
    processor.getUserSettings()->setProperty(Zorvan3AudioProcessor::modWheelSensitivity, 2, nullptr);
    save("learnt.bin");

    juce::ValueTree unknown(MidiCCManager::MAPPING);
    unknown.setProperty(MidiCCManager::id, "NoSuchParameter", nullptr);
    unknown.setProperty(MidiCCManager::cc, 7, nullptr);
    tree.appendChild(unknown, nullptr);
    juce::ValueTree withoutController(MidiCCManager::MAPPING);
    withoutController.setProperty(MidiCCManager::id, "OutputAmp", nullptr);
    tree.appendChild(withoutController, nullptr);
    save("older_version.bin");

    // Where whole numbers belong, a damaged file can hold any number.
    tree.getChild(0).setProperty(MidiCCManager::cc, std::numeric_limits<double>::quiet_NaN(), nullptr);
    tree.getChild(1).setProperty(MidiCCManager::cc, 1.0e300, nullptr);
    processor.getUserSettings()->setProperty(Zorvan3AudioProcessor::subBlockProcessingSize, -1.0e300,
                                             nullptr);
    processor.getUserSettings()->setProperty(Zorvan3AudioProcessor::activeMidiChannel, 1.0e19, nullptr);
    save("damaged_numbers.bin");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    rig();
    const auto seeds = juce::SystemStats::getEnvironmentVariable("ZORVAN_WRITE_SEEDS", {});
    if (seeds.isNotEmpty())
    {
        writeSeeds(juce::File::getCurrentWorkingDirectory().getChildFile(seeds));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    const auto settings = BinaryValueTreeReader::read(data, size);
    if (!settings.isValid())
        return 0;

    auto& processor = *rig().processor;
    writeSettingsFile(rig().propsFile, settings);
    MidiCCManager manager(processor.getParameterTree());
    manager.setSampleRate(sampleRate);

    // The stored settings, applied as a new instance applies them.
    auto stored = settings.getChildWithName(Zorvan3AudioProcessor::user).createCopy();
    auto& applied = *processor.getUserSettings();
    for (int i = 0; i < stored.getNumProperties(); ++i)
    {
        const auto name = stored.getPropertyName(i);
        manager.valueTreePropertyChanged(stored, name);
        applied.setProperty(name, stored[name], nullptr);
    }

    {
        // Controllers arrive on the audio thread, outside learning.
        const AudioThread::Scope audio;
        for (int cc = 0; cc < 128; ++cc)
            for (const int value : {0, 63, 64, 127, -1, 128})
                manager.dispatchMidiCC(1, cc, value);
    }
    checkParameters(processor);
    checkSound(processor);

    auto& tree = manager.getTree();
    tree.setProperty(MidiCCManager::learn, true, nullptr);
    manager.handleControllerMessage(74);
    manager.handleControllerMessage(75);
    tree.setProperty(MidiCCManager::learn, false, nullptr);

    // What this instance holds is what the next one reads.
    juce::ValueTree saved(Zorvan3AudioProcessor::props);
    saved.appendChild(tree.createCopy(), nullptr);
    writeSettingsFile(rig().propsFile, saved);
    MidiCCManager next(processor.getParameterTree());
    if (binaryFormOf(next.getTree()) != binaryFormOf(tree))
        std::abort();

    applied.copyPropertiesFrom(*Zorvan3AudioProcessor::createDefaultUserSettings(), nullptr);
    // Nothing of one input is kept for the next: the undo steps made on the way (whose leak counters, made
    // after the rig, end before it at exit) go with it.
    processor.getUndoManager().clearUndoHistory();
    return 0;
}
