#include "gui/editor/TempoSnapOnPatchLoad.h"

#include "gui/editor/EditorTreeWalks.h"

TempoSnapOnPatchLoad::TempoSnapOnPatchLoad(TKJuce_UniversalPatchManager& manager, juce::Component& editorRoot)
    : patchManager(manager)
    , root(editorRoot)
{
    patchManager.addListener(this);
}

TempoSnapOnPatchLoad::~TempoSnapOnPatchLoad()
{
    patchManager.removeListener(this);
}

void TempoSnapOnPatchLoad::patchChanged(TKJuce_UniversalPatchManager&)
{
    forEachSliderChild(root, [](TKJuce_Slider* slider) { slider->snapToBeatValue(); });
}
