/*
 * Keeps a popup menu and a count in step with one macro's mapping tree. The constructor fills both
 * and registers as a listener; after that an added mapping is appended, while a removal or a
 * redirected tree rebuilds the whole list. Choosing "Remove" asks the macro to drop the mapping,
 * and the tree's callback then updates the display. Without a macro the menu stays empty and the
 * count is 0.
 */
#include "gui/foundation/Zorvan_Macro_Display.h"

#include "parameters/MacroTreeIDs.h"
#include "parameters/TK_MacroProcessorParameter.h"

Zorvan_Macro_Display::Zorvan_Macro_Display(TK_MacroProcessorParameter* macroToShow, juce::ValueTree* guiState)
    : macro(macroToShow)
    , macroGUIState(guiState)
{
    rebuildDestinationList();
}

Zorvan_Macro_Display::~Zorvan_Macro_Display()
{
    if (macro != nullptr)
        macro->getMappings().removeListener(this);
}

int Zorvan_Macro_Display::getMacroNumber() const
{
    return macro != nullptr ? macro->getParameterID().getTrailingIntValue() : 0;
}

juce::String Zorvan_Macro_Display::percentText(const juce::ValueTree& mapping)
{
    const auto amount = (double)mapping.getProperty(MacroTreeIDs::amount);
    // The cast drops the fraction rather than rounding: 0.257 shows as 25 and -0.257 as -25.
    return juce::String((int)(amount * 100.0));
}

void Zorvan_Macro_Display::rebuildDestinationList()
{
    menu.clear();
    destinationCount = 0;
    if (macro == nullptr)
        return;
    auto& mappings = macro->getMappings();
    for (const auto& mapping : mappings)
        if (mapping.hasType(MacroTreeIDs::mapping))
            appendPopupMenu(mapping.getProperty(MacroTreeIDs::id).toString(), percentText(mapping));
    // Runs again on each rebuild; a JUCE listener list holds a listener once, so the display is
    // not called twice.
    mappings.addListener(this);
}

void Zorvan_Macro_Display::appendPopupMenu(const juce::String& id, const juce::String& percent)
{
    ++destinationCount;
    juce::PopupMenu remove;
    // The menu action captures the macro and the ID by value and so does not depend on this
    // display.
    auto* owner = macro;
    remove.addItem("Remove",
                   [owner, id]
                   {
                       if (owner != nullptr)
                           owner->removeMapping(id);
                   });
    menu.addSubMenu(id + " (" + percent + "%)", remove);
}

void Zorvan_Macro_Display::mouseDown(const juce::MouseEvent&)
{
    // Shows this macro's coronas: the property holds the macro's number, 1 to 4.
    if (macroGUIState != nullptr)
        macroGUIState->setProperty(coronasAreVisible, getMacroNumber(), nullptr);
    // Amount changes do not touch the menu, so it is rebuilt here to show current percentages.
    rebuildDestinationList();
    showPopup([](int) {});
}

void Zorvan_Macro_Display::paint(juce::Graphics& g)
{
    const auto shown = destinationCount >= 1 ? juce::String(destinationCount) : juce::String();
    paintGlowingText(g, shown, (float)getHeight() * 0.8f);
}

void Zorvan_Macro_Display::valueTreeChildAdded(juce::ValueTree&, juce::ValueTree& child)
{
    if (!child.hasType(MacroTreeIDs::mapping))
        return;
    appendPopupMenu(child.getProperty(MacroTreeIDs::id).toString(), percentText(child));
    repaint();
}

void Zorvan_Macro_Display::valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int)
{
    rebuildDestinationList();
    repaint();
}

void Zorvan_Macro_Display::valueTreeRedirected(juce::ValueTree&)
{
    rebuildDestinationList();
    repaint();
}
