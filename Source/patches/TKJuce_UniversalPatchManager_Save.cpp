#include "patches/TKJuce_UniversalPatchManager.h"

#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "processor/MacroManager.h"

namespace
{
// The file a patch of that name is written to: inside an existing folder given by its full path, under a
// name from which separators, "..", leading dots and the like have been removed. Invalid when there is
// none.
juce::File saveTarget(const juce::String& directory, const juce::String& patchName)
{
    if (!juce::File::isAbsolutePath(directory))
        return {};

    const juce::File folder{directory};
    if (!folder.isDirectory())
        return {};

    return PatchFileIO::patchFileFor(folder, patchName);
}

// The macro names travel as "macro_label1" .. "macro_label4" in the save form and the library entries; in
// a patch file they live only in "macro_data", as each macro's "name".
void moveMacroLabelsIntoMacroData(juce::ValueTree& patch, const juce::ValueTree& labels)
{
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    auto macros = patch.getChildWithName(PatchIds::macro_data);
    for (int n = 1; n <= 4; ++n)
    {
        const auto& label = PatchIds::macroLabelIds[static_cast<size_t>(n - 1)];
        if (auto macro = macros.getChildWithName(juce::Identifier("macro" + juce::String(n)));
            macro.isValid())
            macro.setProperty(PatchIds::name, labels[label], nullptr);
        metadata.removeProperty(label, nullptr);
    }
}
} // namespace

bool TKJuce_UniversalPatchManager::savePatch(juce::ValueTree userMetadata, juce::String directory)
{
    const auto file = saveTarget(directory, userMetadata[PatchIds::name].toString());
    if (file == juce::File())
        return false;

    auto patch = createEmptyPatchTree();
    parseUserInputtedMetadata(patch, userMetadata.createCopy());

    patch.getChildWithName(PatchIds::parameter_data)
        .copyPropertiesAndChildrenFrom(getParameterData(), nullptr);
    auto macroData = patch.getChildWithName(PatchIds::macro_data);
    if (macroManager != nullptr)
        macroData.copyPropertiesAndChildrenFrom(macroManager->getMacroState(), nullptr);

    moveMacroLabelsIntoMacroData(patch, userMetadata);

    // Nothing changes unless the file is safely on disk: the user must not believe a lost patch was saved.
    if (!PatchFileIO::writePatchFile(patch, file))
        return false;

    if (macroManager != nullptr)
        macroManager->updateMacroProperties(macroData);

    setCurrentPatch(patch);

    // The library indexes the file and selects it, which loads it again in full.
    libraryDatabase.addSavedPatchFile(file);

    const auto path = file.getFullPathName();
    if (path != currentPatchPath)
    {
        currentPatchPath = path;
        return true;
    }

    cancelPendingUpdate();
    listeners.call([this](Listener& l) { l.currentPatchOverwritten(*this); });
    return true;
}

bool TKJuce_UniversalPatchManager::updatePatchMetadata(juce::ValueTree entry, juce::String directory)
{
    const auto path = entry[PatchIds::path].toString();
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return false;

    auto patch = PatchFileIO::readPatchTree(juce::File(path));
    if (!patch.hasType(PatchIds::patch) || !patch.getChildWithName(PatchIds::metadata).isValid())
        return false;

    const auto file = saveTarget(directory, entry[PatchIds::name].toString());
    if (file == juce::File())
        return false;

    // The selection flag is the library's, not the patch's.
    auto edited = entry.createCopy();
    edited.removeProperty(PatchIds::selected, nullptr);
    parseUserInputtedMetadata(patch, edited);
    moveMacroLabelsIntoMacroData(patch, entry);

    if (!PatchFileIO::writePatchFile(patch, file))
        return false;

    renameLiveMacros(path, patch.getChildWithName(PatchIds::macro_data));
    return true;
}
