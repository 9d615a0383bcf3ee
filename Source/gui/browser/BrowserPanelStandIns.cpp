/*
 * Gives the simple panels their lifetime behaviour: one listens to the database while it exists,
 * and the save form carries its input from one instance to the next through the shared state tree.
 */
#include "gui/browser/BrowserPanelStandIns.h"

#include "patches/PatchIdentifiers.h"

namespace BrowserStandIns
{
PatchInfo::PatchInfo(TKJuce_UPB_MDL_Manager& db)
    : database(db)
{
    // The database must outlive this panel, since the destructor calls it to unregister.
    database.addListener(this);
}

PatchInfo::~PatchInfo()
{
    database.removeListener(this);
}

SaveForm::SaveForm(juce::Array<juce::File>&, std::shared_ptr<juce::ValueTree> guiState,
                   TKJuce_UniversalPatchManager&, TKJuce_UPB_AlertManager&)
    : state(std::move(guiState))
{
    // Works on a copy, so edits reach the state tree only when the form is destroyed.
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
    // Overwrites the properties in place; assigning a new tree would leave other handles to
    // inputValues on the old node.
    inputValues.copyPropertiesFrom(BrowserGuiState::createDefaultInputValues(BrowserGuiState::IVT_State),
                                   nullptr);
}

DirectoryPanel::DirectoryPanel(juce::Array<juce::File>&, juce::Array<juce::File>&,
                               std::shared_ptr<juce::ValueTree>, TKJuce_UPB_MDL_Manager&, juce::String,
                               TKJuce_UPB_AlertManager&)
{
}
} // namespace BrowserStandIns
