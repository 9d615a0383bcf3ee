/*
 * Decides which parameters a patch may change and applies its values to them. applyParameterData
 * first resets settings that older collections lack, then writes the patch's own values; both
 * steps ask takesValuesFromPatches before touching a parameter. The constructor adds the legacy
 * file test to the library, which the base class has already set up by then.
 */
#include "patches/Zorvan_PatchManager.h"

#include "parameters/ParameterIDs.h"
#include "parameters/TK_ProcessorParameterBase.h"
#include "parameters/XModProcessorParameterGenerator.h"
#include "patches/LibraryFolders.h"
#include "patches/PatchIdentifiers.h"

#include <algorithm>

Zorvan_PatchManager::Zorvan_PatchManager(juce::AudioProcessorValueTreeState& parameterTree,
                                         juce::Array<juce::File> directories, juce::File libraryCacheFile,
                                         juce::ValueTree storedSettings)
    : TKJuce_UniversalPatchManager(parameterTree, std::move(directories), getDefaultPatchDirectories(),
                                   getPropsFile(), std::move(libraryCacheFile), std::move(storedSettings))
{
    // The test uses converter, a member of this class, so it cannot be installed until the base
    // constructor has finished. It captures this and must not be called after the manager is gone.
    legacyFilter = [this](juce::File file) { return isImportableLegacyFile(file); };
    // A damaged cache found later is replaced by a scan that knows the test too.
    libraryDatabase.setLibraryFolders(libraryDirectories, legacyFilter);

    // A first start scanned the library inside the base class, before the test existed, and so listed
    // every bank and preset as a skipped file. They are sorted out again here, without a second scan.
    auto& skipped = libraryDatabase.skippedFiles;
    // Files that stay skipped move to the front and firstLegacy marks the first importable one,
    // with the order kept in both groups. If both banks pass the test, a.txt, b.pbk, c.txt, d.pbk
    // becomes a.txt, c.txt, b.pbk, d.pbk, split at b.pbk.
    const auto firstLegacy =
        std::stable_partition(skipped.begin(), skipped.end(),
                              [this](const juce::File& file) { return !isImportableLegacyFile(file); });
    libraryDatabase.legacyFiles.insert(libraryDatabase.legacyFiles.end(), firstLegacy, skipped.end());
    // Erased only after the copy above, because erasing ends the range it reads from.
    skipped.erase(firstLegacy, skipped.end());
}

Zorvan_PatchManager::~Zorvan_PatchManager() = default;

bool Zorvan_PatchManager::takesValuesFromPatches(juce::RangedAudioParameter& parameter)
{
    if (auto* flags = dynamic_cast<TK_ProcessorParameterBase*>(&parameter))
        return flags->patchable && !flags->locked.load(std::memory_order_relaxed);
    return true;
}

bool Zorvan_PatchManager::isLegacyCollectionPatch(const juce::ValueTree& patch)
{
    // Without metadata or a collection this is an empty string, so the patch does not count as
    // legacy.
    const auto collection = patch.getChildWithName(PatchIds::metadata)[PatchIds::collection].toString();
    return collection == "Zorvan1" || collection == "Zorvan2" || collection == "Classic";
}

void Zorvan_PatchManager::applyParameterData(juce::ValueTree parameterData)
{
    // Nothing is written during an undo or redo, not even the legacy reset.
    if (undoOrRedoUnderWay())
        return;

    // The incoming patch decides: it is the one that lacks the newer settings.
    if (isLegacyCollectionPatch(parameterData.getParent()))
        resetParametersAbsentFromLegacyPatches();

    // Runs after the reset, so a value the patch does hold replaces the default just set.
    for (const auto& child : parameterData)
    {
        auto* parameter = findParameter(child[PatchIds::id].toString());
        if (parameter == nullptr || !takesValuesFromPatches(*parameter))
            continue;

        // When no value can be read the parameter is left as it is, and the initial 0 is never
        // applied.
        if (float normalised = 0.0f; readNormalisedValue(child, normalised))
            setValueNotifying(*parameter, normalised);
    }
}

void Zorvan_PatchManager::resetParametersAbsentFromLegacyPatches()
{
    const auto suffixes = XModSuffixes::getAll();
    for (const auto& id : getFxParameterIDs())
    {
        auto* parameter = valueTreeState.getParameter(id);
        if (parameter == nullptr)
            continue;

        // A locked effect parameter is only passed over here; its XMod settings are still visited
        // below, each with its own check.
        if (takesValuesFromPatches(*parameter))
            setValueNotifying(*parameter, parameter->getDefaultValue());

        if (dynamic_cast<XModProcessorParameterGenerator::ParameterBase*>(parameter) == nullptr)
            continue;

        for (const auto& suffix : suffixes)
            if (auto* setting = valueTreeState.getParameter(id + suffix))
                if (takesValuesFromPatches(*setting))
                    setValueNotifying(*setting, setting->getDefaultValue());
    }
}
