#include "gui/browser/BrowserPanelStandIns.h"

#include "patches/PatchIdentifiers.h"

namespace BrowserStandIns
{
PatchLibrary::PatchLibrary(juce::Array<juce::File>&, TKJuce_UniversalPatchManager& manager,
                           std::shared_ptr<juce::ValueTree>&, TKJuce_UPB_AlertManager& alertManager)
    : patchList(manager)
    , refreshTask(&alertManager)
{
    refreshTask.workFunction = [this, &manager] { manager.rescanLibrary(&refreshTask); };
}

PatchLibrary::~PatchLibrary() = default;

void PatchLibrary::PatchList::selectPatchByName(juce::String name)
{
    const auto chosen = name.isNotEmpty() ? name : patchManager.getCurrentPatchName();
    patchManager.libraryDatabase.selectPatch(chosen, true);
}

void PatchLibrary::setShowProgChange(bool shown)
{
    showProgChange = shown;
    patchList.programChangeMode = shown;
    columnFraction = shown ? 0.1666f : 0.2f;
    resized();
}

void PatchLibrary::PatchList::selectRelative(int step)
{
    const auto& library = patchManager.libraryDatabase.libraryTree;
    const auto count = library.getNumChildren();
    if (count == 0)
        return;
    const auto selected = library.indexOf(library.getChildWithProperty(PatchIds::selected, true));
    const auto next = selected < 0 ? (step > 0 ? 0 : count - 1) : (selected + step + count) % count;
    selectPatchByName(library.getChild(next)[PatchIds::name].toString());
}

void PatchLibrary::PatchList::selectPrevious(bool)
{
    selectRelative(-1);
}

void PatchLibrary::PatchList::selectNext(bool)
{
    selectRelative(1);
}

void PatchLibrary::PatchList::selectRandomPatch()
{
    const auto count = patchManager.libraryDatabase.libraryTree.getNumChildren();
    if (count > 1)
        selectRelative(1 + random.nextInt(count - 1));
    else
        selectRelative(0);
}

} // namespace BrowserStandIns
