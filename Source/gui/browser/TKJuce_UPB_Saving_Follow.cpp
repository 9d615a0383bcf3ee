/*
 * Brings the save form's tag lists and suggestion menus up to date after one library entry has
 * taken the place of another, without rebuilding them. entryReplaced passes the old and the new
 * entry to followTagList for the tag lists and to followSuggestions for the text fields. Both
 * compare the values of the two entries and ask the library index whether a patch still carries a
 * value that went away. The index must already show the library after the replacement, or the old
 * patch would keep its own values alive.
 */
#include "gui/browser/LibraryFilterCascade.h"
#include "gui/browser/LibraryIndexKeeper.h"
#include "gui/browser/TKJuce_UPB_Saving.h"
#include "patches/PatchIdentifiers.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace
{
// A property other than the three tested lands in the collection column, so a further tag list
// needs its own case here.
LibraryIndex::Column savingColumnOf(const juce::Identifier& property)
{
    if (property == PatchIds::category)
        return LibraryIndex::Column::category;
    if (property == PatchIds::types)
        return LibraryIndex::Column::types;
    if (property == PatchIds::timbres)
        return LibraryIndex::Column::timbres;
    return LibraryIndex::Column::collection;
}

LibraryIndex::Field savingFieldOf(const juce::Identifier& property)
{
    // The field is found by adding the position to macroLabel1, so the macro label fields must be
    // consecutive and in the order of macroLabelIds: the id at m = 2 gives macroLabel1 + 2. Other
    // properties fall through to author.
    for (size_t m = 0; m < PatchIds::macroLabelIds.size(); ++m)
        if (property == PatchIds::macroLabelIds[m])
            return static_cast<LibraryIndex::Field>(static_cast<int>(LibraryIndex::Field::macroLabel1) +
                                                    static_cast<int>(m));
    return LibraryIndex::Field::author;
}
} // namespace

void TKJuce_UPB_Saving::entryReplaced(juce::ValueTree& replaced, juce::ValueTree& entry)
{
    followTagList(collectionList, PatchIds::collection, false, replaced, entry);
    followTagList(categoryList, PatchIds::category, false, replaced, entry);
    followTagList(typesList, PatchIds::types, true, replaced, entry);
    followTagList(timbresList, PatchIds::timbres, true, replaced, entry);
    // Called once, after the four lists have settled, since each may have gained, lost or
    // reordered rows.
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
        // An invalid tree gives no tags: with no valid replaced entry, the loop over the old tags
        // below has nothing to do.
        juce::StringArray tags;
        if (e.isValid())
            for (const auto& key : keys)
                if (const auto* value = e.getPropertyPointer(key); value != nullptr)
                    if (const auto tag = value->toString(); tag.isNotEmpty() && !isHiddenTagName(tag))
                        tags.addIfNotAlreadyThere(tag);
        return tags;
    };
    // Whether a patch of the library still carries the tag, as the library's index tells: most tags are
    // common, and the walk ends at the first.
    const auto& index = LibraryIndexKeeper::of(patchManager).index();
    const auto column = savingColumnOf(property);
    const auto carried = [&index, column, multi](const juce::String& text)
    {
        const auto tag = index.findTag(text);
        if (tag == LibraryIndex::noTag)
            return false;
        for (LibraryIndex::Slot slot = 0; slot < index.numSlots(); ++slot)
        {
            // Slots that are not live still count in numSlots; without this test a removed patch
            // could keep a tag listed.
            if (!index.isLive(slot))
                continue;
            if (!multi)
            {
                if (index.tagOf(slot, column) == tag)
                    return true;
                continue;
            }
            const auto tags = index.numberedTags(slot, column, LibraryIndex::Reach::belowTen);
            if (std::find(tags.begin(), tags.end(), tag) != tags.end())
                return true;
        }
        return false;
    };

    const auto before = tagsOf(replaced), after = tagsOf(entry);
    // Read before rows are added or removed, so that it holds the choice as it was when the save
    // happened.
    const auto chosen = getChosenTags(list);
    bool added = false;
    const auto drop = [&list](const juce::String& tag)
    {
        list.listedOffLibrary.removeString(tag);
        // Only rows above 0 are removed: the first row stays whatever the tag, and a negative row
        // means the tag is not listed.
        if (const auto row = list.findTagRow(tag); row > 0)
            list.tags.removeChild(row, nullptr);
    };

    for (const auto& tag : after)
    {
        // The new entry carries this tag, so it is a library tag again and no longer depends on
        // being chosen.
        list.listedOffLibrary.removeString(tag);
        if (list.findTagRow(tag) < 0)
        {
            // The tag becomes the type name of the row's tree, which JUCE wants non-empty; tagsOf
            // has already left empty ones out.
            list.tags.appendChild(juce::ValueTree(tag), nullptr);
            added = true;
        }
    }
    // With old tags Bass and Warm and new tag Bass, Bass is skipped. Warm stays if a live patch
    // carries it; if none does, it stays as an off-library tag while chosen, and loses its row
    // otherwise.
    for (const auto& tag : before)
    {
        if (after.contains(tag) || list.listedOffLibrary.contains(tag) || carried(tag))
            continue;
        if (chosen.contains(tag))
            list.listedOffLibrary.add(tag);
        else
            drop(tag);
    }
    // Walks a copy, because drop removes from listedOffLibrary itself. This clears tags that were
    // kept only for being chosen and are chosen no more.
    for (const auto& tag : juce::StringArray(list.listedOffLibrary))
        if (!chosen.contains(tag))
            drop(tag);
    // Removing rows leaves the rest in order, so only an added tag calls for sorting.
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
            const auto& index = LibraryIndexKeeper::of(patchManager).index();
            const auto field = savingFieldOf(property);
            const auto goneTag = index.findTag(gone);
            // Marks the values already counted, by tag number, so that seenBefore counts distinct
            // values and not patches. If live slots now read B, C, B, A and gone is A, seenBefore
            // ends at 2, and the menu A, B, C becomes B, C, A.
            std::vector<char> seen(static_cast<size_t>(index.numTags()), 0);
            size_t seenBefore = 0;
            bool stillThere = false;
            for (LibraryIndex::Slot slot = 0; slot < index.numSlots() && goneTag != LibraryIndex::noTag;
                 ++slot)
            {
                if (!index.isLive(slot))
                    continue;
                const auto tag = index.fieldOf(slot, field);
                if (tag == goneTag)
                {
                    stillThere = true;
                    break;
                }
                if (tag != LibraryIndex::noTag && seen[static_cast<size_t>(tag)] == 0)
                {
                    seen[static_cast<size_t>(tag)] = 1;
                    ++seenBefore;
                }
            }
            // Erased before the insertion because seenBefore does not count the value itself. The
            // std::min keeps the insertion point inside the shortened list.
            suggestions.erase(at);
            if (stillThere)
                suggestions.insert(suggestions.begin() +
                                       static_cast<std::ptrdiff_t>(std::min(seenBefore, suggestions.size())),
                                   gone);
        }
    // A value already listed keeps its place; a new one belongs at the end, as its patch is the
    // library's last.
    if (const auto added = valueOf(entry);
        added.isNotEmpty() && std::find(suggestions.begin(), suggestions.end(), added) == suggestions.end())
        suggestions.push_back(added);

    // The menu is filled again only when the contents or their order differ from the copy taken at
    // the start.
    if (suggestions != before)
        fillSuggestionMenu(autoFill);
}
