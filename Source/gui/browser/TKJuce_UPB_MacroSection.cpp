/*
 * Shows four macro knobs with captions and keeps both in step with the rest of the program. The
 * knobs talk to their parameters through attachments made in attachToParameters(), while the
 * captions follow the database's marked entry through the listener callbacks. The two paths are
 * independent, so selecting a patch here changes only the captions. The database may be null; the
 * captions then keep their initial text.
 */
#include "gui/browser/TKJuce_UPB_MacroSection.h"

#include "gui/browser/BrowserPanelPainting.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "parameters/EditHistory.h"
#include "patches/PatchIdentifiers.h"

TKJuce_UPB_MacroSection::TKJuce_UPB_MacroSection(TKJuce_UPB_MDL_Manager* patchDatabase)
    : database(patchDatabase)
{
    for (int i = 0; i < numMacros; ++i)
    {
        auto& control = controls[static_cast<size_t>(i)];
        const auto number = juce::String(i + 1);

        addAndMakeVisible(control.knob);
        control.knob.setName("Macro" + number);
        control.knob.setComponentID(number);
        control.knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        control.knob.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        control.knob.setRange(0.0, 1.0);

        addAndMakeVisible(control.caption);
        control.caption.setText("MACRO " + number, juce::dontSendNotification);
        control.caption.setJustificationType(juce::Justification::centred);
        control.caption.setFont(getOswaldFont());
        control.caption.setComponentID(number);
    }
    if (database != nullptr)
        database->addListener(this);
}

TKJuce_UPB_MacroSection::~TKJuce_UPB_MacroSection()
{
    // The attachments go while all knobs still exist, since each one listens to its slider.
    if (database != nullptr)
        database->removeListener(this);
    for (auto& control : controls)
        control.attachment.reset();
}

void TKJuce_UPB_MacroSection::attachToParameters(juce::AudioProcessorValueTreeState& tree,
                                                 const juce::StringArray& parameterIDs)
{
    // The shorter side decides: six IDs bind knobs 0 to 3, two IDs bind only knobs 0 and 1.
    for (int i = 0; i < juce::jmin(numMacros, parameterIDs.size()); ++i)
    {
        auto* parameter = tree.getParameter(parameterIDs[i]);
        if (parameter == nullptr)
            continue;
        auto& control = controls[static_cast<size_t>(i)];
        // Reset first, because the assignment alone would build the new attachment while the old
        // one was still connected to the same knob.
        control.attachment.reset();
        control.attachment = std::make_unique<juce::SliderParameterAttachment>(
            *parameter, control.knob, EditHistory::undoManagerOf(tree));
    }
}

void TKJuce_UPB_MacroSection::selectedPatchChanged(juce::ValueTree& entry)
{
    if (database == nullptr || !database->isMarked(entry))
        return;
    for (int i = 0; i < numMacros; ++i)
    {
        const auto number = juce::String(i + 1);
        // Labels are numbered from 1, so knob 0 reads "macro_label1"; a missing or empty label
        // falls back to "Macro 1".
        const auto name = entry.getProperty("macro_label" + number).toString();
        getCaption(i).setText(name.isNotEmpty() ? name : "Macro " + number, juce::dontSendNotification);
    }
}

void TKJuce_UPB_MacroSection::entriesChanged()
{
    if (database == nullptr)
        return;
    if (auto marked = database->markedEntry(); marked.isValid())
        selectedPatchChanged(marked);
}

void TKJuce_UPB_MacroSection::handleAsyncUpdate()
{
    for (auto& control : controls)
        control.knob.repaint();
}

void TKJuce_UPB_MacroSection::paint(juce::Graphics& g)
{
    BrowserPanelPainting::fillBackground(g, *this);
}

void TKJuce_UPB_MacroSection::resized()
{
    // An eighth of the width puts the centres at odd eighths: a width of 800 gives a step of 100
    // and centres at 100, 300, 500 and 700.
    const auto step = static_cast<int>(static_cast<float>(getWidth()) * 0.125f);
    const auto h = static_cast<float>(getHeight());
    const auto knobSide = static_cast<int>(h * 0.8f);
    for (int k = 0; k < numMacros; ++k)
    {
        auto& control = controls[static_cast<size_t>(k)];
        const auto centreX = step + 2 * step * k;
        control.knob.setSize(knobSide, knobSide);
        // At a height of 100 the knob is 80 square and spans 0 to 80; the caption, 20 high, spans
        // 77 to 97.
        control.knob.setCentrePosition(centreX, static_cast<int>(h * 0.4f));
        control.caption.setSize(control.knob.getWidth(), static_cast<int>(h * 0.2f));
        control.caption.setCentrePosition(centreX, static_cast<int>(h * 0.875f));
    }
}
