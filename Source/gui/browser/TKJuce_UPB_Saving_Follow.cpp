#include "gui/browser/LibraryFilterCascade.h"
#include "gui/browser/TKJuce_UPB_Saving.h"
#include "patches/PatchIdentifiers.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

void TKJuce_UPB_Saving::entryReplaced(juce::ValueTree& replaced, juce::ValueTree& entry)
{
    followTagList(collectionList, PatchIds::collection, false, replaced, entry);
    followTagList(categoryList, PatchIds::category, false, replaced, entry);
    followTagList(typesList, PatchIds::types, true, replaced, entry);
    followTagList(timbresList, PatchIds::timbres, true, replaced, entry);
    showChosenTags();

    followSuggestions(authorAutoFill, PatchIds::author, replaced, entry);
    followSuggestions(macroAutoFill1, PatchIds::macro_label1, replaced, entry);
    followSuggestions(macroAutoFill2, PatchIds::macro_label2, replaced, entry);
    followSuggestions(macroAutoFill3, PatchIds::macro_label3, replaced, entry);
    followSuggestions(macroAutoFill4, PatchIds::macro_label4, replaced, entry);
}

void TKJuce_UPB_Saving::followTagList(TKJuce_UPB_EditList& list, const juce::Identifier& property, bool multi,
                                      const juce::ValueTree& replaced, const juce::ValueTree& entry)
{
    // The tags a rebuild lists: the library's, read as a rebuild reads them, and the chosen ones.
    const auto keys = TKJuce_UPB_EditList::tagKeys(property, multi);
    const auto tagsOf = [&keys](const juce::ValueTree& e)
    {
        juce::StringArray tags;
        if (e.isValid())
            for (const auto& key : keys)
                if (const auto* value = e.getPropertyPointer(key); value != nullptr)
                    if (const auto tag = value->toString(); tag.isNotEmpty() && !isHiddenTagName(tag))
                        tags.addIfNotAlreadyThere(tag);
        return tags;
    };
    // Whether a patch of the library still carries the tag: most tags are common, and the walk ends at the
    // first.
    const auto carried = [this, &keys](const juce::String& tag)
    {
        for (const auto& e : mdlManager.libraryTree)
            for (const auto& key : keys)
                if (const auto* value = e.getPropertyPointer(key);
                    value != nullptr && value->toString() == tag)
                    return true;
        return false;
    };

    const auto before = tagsOf(replaced), after = tagsOf(entry);
    const auto chosen = getChosenTags(list);
    bool added = false;
    const auto drop = [&list](const juce::String& tag)
    {
        list.listedOffLibrary.removeString(tag);
        if (const auto row = list.findTagRow(tag); row > 0)
            list.tags.removeChild(row, nullptr);
    };

    for (const auto& tag : after)
    {
        list.listedOffLibrary.removeString(tag);
        if (list.findTagRow(tag) < 0)
        {
            list.tags.appendChild(juce::ValueTree(tag), nullptr);
            added = true;
        }
    }
    for (const auto& tag : before)
    {
        if (after.contains(tag) || list.listedOffLibrary.contains(tag) || carried(tag))
            continue;
        if (chosen.contains(tag))
            list.listedOffLibrary.add(tag);
        else
            drop(tag);
    }
    for (const auto& tag : juce::StringArray(list.listedOffLibrary))
        if (!chosen.contains(tag))
            drop(tag);
    if (added)
        list.sortTags();
}

void TKJuce_UPB_Saving::followSuggestions(AutoFillComponent& autoFill, const juce::Identifier& property,
                                          const juce::ValueTree& replaced, const juce::ValueTree& entry)
{
    // The suggestions are the library's values in the order of the first patch of each; the saved entry
    // stands last in the library now, and the one it replaced is gone.
    const auto valueOf = [&property](const juce::ValueTree& e)
    {
        const auto* value = e.isValid() ? e.getPropertyPointer(property) : nullptr;
        return value != nullptr ? value->toString() : juce::String();
    };
    auto& suggestions = autoFill.suggestions;
    const auto before = suggestions;

    if (const auto gone = valueOf(replaced); gone.isNotEmpty())
        if (const auto at = std::find(suggestions.begin(), suggestions.end(), gone); at != suggestions.end())
        {
            // It moves to its first patch now, after the values first seen before that one, or goes.
            std::unordered_set<juce::String> seenBefore;
            bool stillThere = false;
            for (const auto& e : mdlManager.libraryTree)
            {
                const auto value = valueOf(e);
                if (value == gone)
                {
                    stillThere = true;
                    break;
                }
                if (value.isNotEmpty())
                    seenBefore.insert(value);
            }
            suggestions.erase(at);
            if (stillThere)
                suggestions.insert(suggestions.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min(seenBefore.size(), suggestions.size())),
                                   gone);
        }
    if (const auto added = valueOf(entry);
        added.isNotEmpty() && std::find(suggestions.begin(), suggestions.end(), added) == suggestions.end())
        suggestions.push_back(added);

    if (suggestions != before)
        fillSuggestionMenu(autoFill);
}
