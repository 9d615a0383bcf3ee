/*
 * Wraps the framework toggle's press, release and click message in user actions for the edit
 * history, while the toggling itself stays the framework's. The press leaves its action's id in a
 * member for the release to pick up.
 */
#include "gui/foundation/TKJuce_ImageSwitch.h"

#include "processor/MidiCCManager.h"

#include <utility>

TKJuce_ImageSwitch::TKJuce_ImageSwitch(juce::Image on, juce::Image off)
    : TK_MidiMappable_GUI_Base(static_cast<juce::Component&>(*this))
    , onImage(std::move(on))
    , offImage(std::move(off))
{
    setMouseClickGrabsKeyboardFocus(false);
}

TKJuce_ImageSwitch::~TKJuce_ImageSwitch() = default;

void TKJuce_ImageSwitch::setImages(juce::Image newOnImage, juce::Image newOffImage)
{
    // Images compare by shared pixel data, not by content: the same picture loaded twice counts as
    // new and repaints.
    if (newOnImage == onImage && newOffImage == offImage)
        return;
    onImage = std::move(newOnImage);
    offImage = std::move(newOffImage);
    repaint();
}

void TKJuce_ImageSwitch::mouseDown(const juce::MouseEvent& e)
{
    const EditHistory::UserAction action;
    pressAction = action.id();
    juce::ToggleButton::mouseDown(e);
}

void TKJuce_ImageSwitch::mouseUp(const juce::MouseEvent& e)
{
    // Taking the id also resets it to 0, so a later release cannot join this press's action again.
    const EditHistory::UserAction action(nullptr, std::exchange(pressAction, 0));
    juce::ToggleButton::mouseUp(e);
}

void TKJuce_ImageSwitch::handleCommandMessage(int commandId)
{
    const EditHistory::UserAction action;
    juce::ToggleButton::handleCommandMessage(commandId);
}

void TKJuce_ImageSwitch::mouseDoubleClick(const juce::MouseEvent&)
{
    const EditHistory::UserAction action;
    removeMappingWhileLearning();
}

void TKJuce_ImageSwitch::focusGained(FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick)
        selectAsLearnTarget(getName());
}
