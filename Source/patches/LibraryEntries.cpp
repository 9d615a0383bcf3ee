#include "patches/LibraryEntries.h"

#include "patches/PatchFileStamp.h"
#include "patches/PatchIdentifiers.h"

namespace LibraryEntries
{
juce::ValueTree createEntry(const juce::ValueTree& patch, const juce::File& file)
{
    juce::ValueTree entry{PatchIds::Patch};

    const auto metadata = patch.getChildWithName(PatchIds::metadata);
    if (metadata.isValid())
        entry.copyPropertiesAndChildrenFrom(metadata, nullptr);

    // The selection flag and the stamp belong to the database; a file must not arrive already selected or
    // claim to have been read.
    entry.removeProperty(PatchIds::selected, nullptr);
    entry.removeProperty(PatchFileStamp::property, nullptr);

    // A patch saved with the collection field left empty belongs to "Init", as the save form has it.
    if (entry[PatchIds::collection].toString().isEmpty())
        entry.setProperty(PatchIds::collection, PatchIds::Init.toString(), nullptr);

    entry.setProperty(PatchIds::path, file.getFullPathName(), nullptr);
    splitListProperty(entry, metadata[PatchIds::timbres].toString(), PatchIds::timbres);
    splitListProperty(entry, metadata[PatchIds::types].toString(), PatchIds::types);

    const auto macros = patch.getChildWithName(PatchIds::macro_data);
    for (int n = 1; n <= 4; ++n)
        entry.setProperty(PatchIds::macroLabelIds[static_cast<size_t>(n - 1)],
                          macros.getChildWithName("macro" + juce::String(n))[PatchIds::name], nullptr);

    return entry;
}

void splitListProperty(juce::ValueTree& entry, const juce::String& list, const juce::Identifier& name)
{
    const auto text = list.trim();
    int number = 0;
    int start = 0;
    while (start <= text.length() && text.isNotEmpty() && number < maxTagsPerList)
    {
        auto end = text.indexOfChar(start, ',');
        if (end < 0)
            end = text.length();

        const auto item = text.substring(start, end);
        if (item.isNotEmpty())
        {
            // A blank item keeps its number, leaving a gap.
            if (const auto trimmed = item.trim(); trimmed.isNotEmpty())
                entry.setProperty(juce::Identifier(name.toString() + juce::String(number)), trimmed, nullptr);
            ++number;
        }
        start = end + 1;
    }

    entry.removeProperty(name, nullptr);
}

juce::StringArray itemsPastBound(const juce::String& list)
{
    // Counted as splitListProperty counts: an item empty before trimming is no item.
    juce::StringArray past;
    int number = 0;
    for (const auto& item : juce::StringArray::fromTokens(list.trim(), ",", {}))
        if (item.isNotEmpty() && number++ >= maxTagsPerList && item.trim().isNotEmpty())
            past.add(item.trim());
    return past;
}

bool isMalformedPatch(const juce::ValueTree& patch, const juce::File& file)
{
    if (!patch.isValid())
        return true;

    const auto metadata = patch.getChildWithName(PatchIds::metadata);
    if (!metadata.isValid() || !patch.getChildWithName(PatchIds::parameter_data).isValid() ||
        !patch.getChildWithName(PatchIds::macro_data).isValid())
        return true;

    // An empty collection is what a save with the collection field left empty writes; the entry puts
    // such a patch into "Init".
    for (const auto* required : {&PatchIds::name, &PatchIds::author, &PatchIds::collection})
        if (!metadata.hasProperty(*required))
            return true;

    for (const auto* required : {&PatchIds::notes, &PatchIds::category, &PatchIds::favourite,
                                 &PatchIds::instrument, &PatchIds::types, &PatchIds::timbres})
        if (!metadata.hasProperty(*required))
            return true;

    return file.getFileName().isNotEmpty() && !file.existsAsFile();
}
} // namespace LibraryEntries
