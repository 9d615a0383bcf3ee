#include "gui/browser/BrowserPanelStandIns.h"

#include "patches/PatchIdentifiers.h"

namespace BrowserStandIns
{
PatchInfo::PatchInfo(TKJuce_UPB_MDL_Manager& db)
    : database(db)
{
    database.addListener(this);
}

PatchInfo::~PatchInfo()
{
    database.removeListener(this);
}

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

SaveForm::SaveForm(juce::Array<juce::File>&, std::shared_ptr<juce::ValueTree> guiState,
                   TKJuce_UniversalPatchManager&, TKJuce_UPB_AlertManager&)
    : state(std::move(guiState))
{
    const auto stored = state->getChildWithName(BrowserGuiState::IVT_State);
    inputValues = stored.isValid() ? stored.createCopy()
                                   : BrowserGuiState::createDefaultInputValues(BrowserGuiState::IVT_State);
}

SaveForm::~SaveForm()
{
    auto stored = state->getChildWithName(BrowserGuiState::IVT_State);
    if (!stored.isValid())
    {
        stored = juce::ValueTree(BrowserGuiState::IVT_State);
        state->appendChild(stored, nullptr);
    }
    stored.copyPropertiesAndChildrenFrom(inputValues, nullptr);
}

void SaveForm::clearForm()
{
    inputValues.copyPropertiesFrom(BrowserGuiState::createDefaultInputValues(BrowserGuiState::IVT_State),
                                   nullptr);
}

} // namespace BrowserStandIns
