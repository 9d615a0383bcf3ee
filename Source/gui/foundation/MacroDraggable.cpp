/*
 * Draws a four-way arrow and turns the mouse into two effects: a press writes the macro's number
 * to the GUI state, a drag hands the macro ID to the enclosing drag container. Both rely on
 * setMacroID having run; until then the number is 0 and the ID empty.
 */
#include "gui/foundation/MacroDraggable.h"

MacroDraggable::MacroDraggable(juce::ValueTree* guiState, juce::Colour colourToUse)
    : settings(guiState)
    , colour(colourToUse)
{
}

void MacroDraggable::setMacroID(const juce::String& id)
{
    macroID = id;
    // Only the last character counts: an ID that does not end in a digit gives 0.
    macroIndex = id.getLastCharacters(1).getIntValue();
}

void MacroDraggable::setColour(juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void MacroDraggable::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // At 100 by 50 the centre is (40, 25) and each tip lies 20 away: x 20 and 60, y 5 and 45.
    const juce::Point<float> centre{0.2f * w + 0.4f * h, 0.5f * h};
    const juce::Point<float> tips[] = {
        {centre.x, 0.1f * h}, {0.2f * w + 0.8f * h, 0.5f * h}, {centre.x, 0.9f * h}, {0.2f * w, 0.5f * h}};

    g.setColour(colour);
    for (const auto& tip : tips)
        g.drawArrow({centre, tip}, 1.0f, 3.0f, 6.0f);
}

void MacroDraggable::mouseDown(const juce::MouseEvent&)
{
    if (settings != nullptr && static_cast<int>(settings->getProperty(coronasAreVisible, 0)) != macroIndex)
        settings->setProperty(coronasAreVisible, macroIndex, nullptr);
}

void MacroDraggable::mouseDrag(const juce::MouseEvent& e)
{
    // The framework starts a drag only from a source that is really dragging.
    if (!e.source.isDragging())
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // Drag events keep arriving while the mouse moves, so a drag already under way is not started
    // again.
    if (container != nullptr && !container->isDragAndDropActive())
        container->startDragging(getDragDescription(), this);
}
