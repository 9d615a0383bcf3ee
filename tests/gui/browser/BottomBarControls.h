#pragma once

#include "gui/browser/TKJuce_UPB_BottomBar.h"

namespace test
{
// The texts of the bottom bar's buttons that are shown, in a fixed order, then "note" for the note slider
// and "label" for the label.
inline juce::StringArray shownBottomBarControls(TKJuce_UPB_BottomBar& bar)
{
    juce::StringArray shown;
    for (auto* button : {&bar.previousButton, &bar.nextButton, &bar.initButton, &bar.closeButton,
                         &bar.randomButton, &bar.auditionButton, &bar.programChangeButton,
                         static_cast<juce::TextButton*>(&bar.saveButton), &bar.clearButton})
        if (button->isVisible() && button->getParentComponent() == &bar)
            shown.add(button->getButtonText());
    if (bar.auditionNoteSlider.isVisible())
        shown.add("note");
    if (bar.label.isVisible())
        shown.add("label");
    return shown;
}
} // namespace test
