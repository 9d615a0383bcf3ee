#include "ProgramChange.h"

#include "PluginHost.h"

#include "patches/CompressedTreeFile.h"
#include "patches/LibraryFolders.h"
#include "patches/LibrarySettingsIds.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"
#include "processor/SettingsPaths.h"

#include <iostream>

namespace host
{
namespace
{
bool writeSlotSettings(int slotNumber, const juce::String& patchName)
{
    auto file = getUserPatchesDirectory().getChildFile(patchName + ".xml");
    if (!file.existsAsFile())
        file = getFactoryPatchesDirectory().getChildFile(patchName + ".xml");

    juce::ValueTree slots{LibrarySettingsIds::ProgChangeSlots};
    for (int n = 1; n <= 128; ++n)
    {
        const bool assigned = n == slotNumber;
        slots.appendChild(
            juce::ValueTree{juce::Identifier("Slot" + juce::String(n)),
                            {{PatchIds::assigned_patch, assigned ? patchName : juce::String("Empty")},
                             {PatchIds::path, assigned ? file.getFullPathName() : juce::String()}}},
            nullptr);
    }
    return writeLibrarySettings(slots);
}
} // namespace

bool writeLibrarySettings(const juce::ValueTree& libraryState)
{
    // A settings file names the library folders itself: the default ones.
    juce::ValueTree folders{LibrarySettingsIds::GlobalDirectoryList};
    const auto defaults = getDefaultPatchDirectories();
    for (int i = 0; i < defaults.size(); ++i)
        folders.setProperty(juce::Identifier("Dir" + juce::String(i)), defaults[i].getFullPathName(),
                            nullptr);
    juce::ValueTree library{PatchIds::UPB_Props};
    library.appendChild(folders, nullptr);
    library.appendChild(libraryState.createCopy(), nullptr);
    juce::ValueTree props{"props"};
    props.appendChild(library, nullptr);
    return saveValueTreeToCompressedFile(props, getPropsFile());
}

bool writeUserPatch(juce::AudioPluginInstance& plugin, const juce::String& patchName)
{
    juce::MemoryBlock own;
    juce::String error;
    if (!getPluginState(plugin, own, error))
        return false;
    const auto stateXml =
        juce::AudioProcessor::getXmlFromBinary(own.getData(), static_cast<int>(own.getSize()));
    if (stateXml == nullptr)
        return false;
    const auto state = juce::ValueTree::fromXml(*stateXml);
    // Every field the library asks of a patch file, or a scan passes it over as malformed.
    auto patch = PatchTrees::createEmptyPatchTree();
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    metadata.setProperty(PatchIds::name, patchName, nullptr);
    metadata.setProperty(PatchIds::collection, "User", nullptr);
    for (const auto& part : {PatchIds::parameter_data, PatchIds::macro_data})
        if (const auto saved = state.getChildWithName(part); saved.isValid())
            patch.getChildWithName(part).copyPropertiesAndChildrenFrom(saved, nullptr);
    const auto file = getUserPatchesDirectory().getChildFile(patchName + ".xml");
    file.getParentDirectory().createDirectory();
    const auto patchXml = patch.createXml();
    return patchXml != nullptr && patchXml->writeTo(file);
}

bool assignToFirstSlot(const juce::String& patchName)
{
    // A cache written before the patch was would not know it, and a program change naming it would find
    // nothing to load.
    getLibraryCacheFile().deleteFile();
    return writeSlotSettings(1, patchName);
}

int programChangeCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate,
                         int block)
{
    const auto assignment = option(args, "--assign");
    const auto slotNumber = assignment.upToFirstOccurrenceOf("=", false, false).getIntValue();
    const auto patchName = assignment.fromFirstOccurrenceOf("=", false, false);
    const auto program = option(args, "--program", "-1").getIntValue();
    if (slotNumber < 1 || slotNumber > 128 || patchName.isEmpty() || program < 0 || program > 127)
        return fail("progchange needs --assign N=NAME (N from 1 to 128) and --program P (0 to 127)");
    if (!writeSlotSettings(slotNumber, patchName))
        return fail("cannot write the settings file " + getPropsFile().getFullPathName());

    juce::String error;
    auto plugin = loadPlugin(pluginPath, rate, block, error);
    if (plugin == nullptr)
        return fail(error.isNotEmpty() ? error : "cannot load " + pluginPath);
    // The default patch finishes loading first.
    runQueuedMessages();
    std::cout << "patch before: " << currentPatchName(*plugin) << "\n";

    RenderOptions options;
    options.sampleRate = rate;
    options.blockSize = block;
    options.seconds = static_cast<double>(block) / rate;
    options.midi.addEvent(juce::MidiMessage::programChange(1, program), 0);
    render(*plugin, options);
    // The program change is taken up and the patch loaded on the message thread, which on a loaded machine
    // (a sanitized build beside others) can take longer than any fixed wait: the loop runs until the slot's
    // patch is there, or a hang reaches the ceiling.
    const auto end = juce::Time::getMillisecondCounter() + 120000;
    do
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    while (currentPatchName(*plugin) != patchName && juce::Time::getMillisecondCounter() < end);
    options.midi.clear();
    render(*plugin, options);

    std::cout << "current patch: " << currentPatchName(*plugin) << "\n";
    plugin->releaseResources();
    return 0;
}
} // namespace host
