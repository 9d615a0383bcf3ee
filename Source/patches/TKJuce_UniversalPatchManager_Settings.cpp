/*
 * Fills the browser's settings trees at start and packs them into one props tree again. Each
 * initialise method takes a copy of the stored child of its type from settingsReadAtStart, or
 * falls back to defaults when there is none. On the way out, publishPropsSnapshot copies the live
 * trees into propsSnapshot under propsLock, and createPropsTree returns a copy of that snapshot.
 * Only the publishing step touches the live trees, so it belongs on the message thread.
 */
#include "patches/TKJuce_UniversalPatchManager.h"

#include "patches/CompressedTreeFile.h"
#include "patches/LibraryPaths.h"
#include "patches/LibrarySettingsIds.h"
#include "patches/PatchIdentifiers.h"

namespace ids = LibrarySettingsIds;

juce::ValueTree TKJuce_UniversalPatchManager::readStoredState(const juce::Identifier& type) const
{
    // Looking up a child of an invalid tree gives another invalid tree, so absent props and an
    // absent child both reach the callers as !isValid().
    return settingsReadAtStart.getChildWithName(PatchIds::UPB_Props).getChildWithName(type);
}

void TKJuce_UniversalPatchManager::initialiseAndOrStates()
{
    if (const auto stored = readStoredState(ids::AndOrStates); stored.isValid())
    {
        // A deep copy, so later edits do not reach into settingsReadAtStart.
        andOrStates = stored.createCopy();
        return;
    }
    andOrStates.setProperty(ids::typeAndFilterState, "or", nullptr);
    andOrStates.setProperty(ids::timbreAndFilterState, "or", nullptr);
}

void TKJuce_UniversalPatchManager::initialiseQsConfimationState()
{
    if (const auto stored = readStoredState(ids::QsConfimationState); stored.isValid())
    {
        qsConfimationState = stored.createCopy();
        return;
    }
    qsConfimationState.setProperty(ids::state, true, nullptr);
}

void TKJuce_UniversalPatchManager::initialiseProgChangeOverwriteState()
{
    if (const auto stored = readStoredState(ids::ProgChangeOverwriteState); stored.isValid())
    {
        progChangeOverwriteState = stored.createCopy();
        return;
    }
    progChangeOverwriteState.setProperty(ids::state, true, nullptr);
}

void TKJuce_UniversalPatchManager::initialisePatchSortState()
{
    if (const auto stored = readStoredState(ids::PatchSortState); stored.isValid())
    {
        patchSortState = stored.createCopy();
        return;
    }
    patchSortState.setProperty(ids::id, 4, nullptr);
}

void TKJuce_UniversalPatchManager::initialiseProgChangeSlots()
{
    if (const auto stored = readStoredState(ids::ProgChangeSlots); stored.isValid())
    {
        auto slots = stored.createCopy();

        // A slot's "path" is only a hint for the browser (program changes find patches by name), but it is
        // file content used as a path: one that does not name a patch file of the library is dropped.
        for (auto slot : slots)
        {
            // slot is a handle to the node inside slots, so clearing the path here changes the
            // tree that is kept below.
            const auto path = slot[PatchIds::path].toString();
            if (path.isNotEmpty() && !LibraryPaths::isUsablePatchPath(path, &libraryDirectories))
                slot.setProperty(PatchIds::path, juce::String(), nullptr);
        }

        progChangeSlots = slots;
        return;
    }

    juce::ValueTree slots{ids::ProgChangeSlots};
    // Slot names count from 1, up to and including numProgramSlots.
    for (int k = 1; k <= ids::numProgramSlots; ++k)
    {
        juce::ValueTree slot{juce::Identifier(ids::slotPrefix + juce::String(k))};
        slot.setProperty(PatchIds::assigned_patch, ids::emptySlot, nullptr);
        slot.setProperty(PatchIds::path, juce::String(), nullptr);
        slots.appendChild(slot, nullptr);
    }
    progChangeSlots = slots.createCopy();
}

juce::ValueTree TKJuce_UniversalPatchManager::createGlobalDirectoryListTree() const
{
    juce::ValueTree list{ids::GlobalDirectoryList};
    // Two directories give the properties Dir0 and Dir1, in library order.
    for (int i = 0; i < libraryDirectories.size(); ++i)
        list.setProperty(juce::Identifier("Dir" + juce::String(i)), libraryDirectories[i].getFullPathName(),
                         nullptr);
    return list;
}

juce::ValueTree TKJuce_UniversalPatchManager::createPropsTree()
{
    // Other threads skip this and get the state last published, which may lag behind the newest
    // edits.
    if (isMessageThread())
        publishPropsSnapshot();

    const juce::ScopedLock sl(propsLock);
    return propsSnapshot.createCopy();
}

void TKJuce_UniversalPatchManager::publishPropsSnapshot()
{
    // Copies only: the live trees stay with the browser, which edits them on the message thread.
    juce::ValueTree props{PatchIds::UPB_Props};
    props.appendChild(createGlobalDirectoryListTree(), nullptr);
    for (const auto* tree :
         {&progChangeSlots, &andOrStates, &qsConfimationState, &progChangeOverwriteState, &patchSortState})
        props.appendChild(tree->createCopy(), nullptr);

    const juce::ScopedLock sl(propsLock);
    // The tree was built before locking, so the lock covers just the swap. props now holds the old
    // snapshot and, being declared before sl, is released after the lock.
    std::swap(propsSnapshot, props);
}
