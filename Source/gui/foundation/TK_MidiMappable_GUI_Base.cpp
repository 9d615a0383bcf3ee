/*
 * Keeps one control in step with the MIDI mapping tree. Clicks on the overlay write to the tree or
 * ask the manager, and the tree's listener callbacks then update the number, the highlight and the
 * overlay's visibility. The owner's name is the key for every match, so it must be set before
 * setMidiCCManager and stay the same afterwards.
 */
#include "gui/foundation/TK_MidiMappable_GUI_Base.h"

#include "processor/MidiCCManager.h"

//==============================================================================
TK_MidiMappable_GUI_Base::Overlay::Overlay(TK_MidiMappable_GUI_Base& owner)
    : mappable(owner)
{
    // Target selection happens in focusGained, so the overlay has to accept keyboard focus and
    // take it on a click.
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(true);
}

void TK_MidiMappable_GUI_Base::Overlay::setHighlighted(bool shouldBeHighlighted)
{
    highlighted = shouldBeHighlighted;
    // The owner is repainted because the number and its highlight colour are drawn with the owner,
    // not by the overlay.
    mappable.ownerComponent.repaint();
}

void TK_MidiMappable_GUI_Base::Overlay::mouseDoubleClick(const juce::MouseEvent&)
{
    // -1 means no mapping. midiCC is left alone here; onChildRemoved resets it when the mapping's
    // node leaves the tree.
    if (mappable.midiCC != -1)
        mappable.removeMappingWhileLearning();
}

void TK_MidiMappable_GUI_Base::Overlay::focusGained(FocusChangeType cause)
{
    // Focus that arrives by keyboard or from code leaves the learn target unchanged.
    if (cause == focusChangedByMouseClick)
        mappable.selectAsLearnTarget(mappable.controlName());
}

void TK_MidiMappable_GUI_Base::Overlay::focusLost(FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick)
        mappable.ownerComponent.repaint();
}

//==============================================================================
TK_MidiMappable_GUI_Base::TK_MidiMappable_GUI_Base(juce::Component& owner)
    : ownerComponent(owner)
    , overlay(*this)
{
    // Hidden until learning starts, so that ordinary clicks reach the control.
    overlay.setVisible(false);
    ownerComponent.addChildComponent(overlay);
    ownerComponent.addComponentListener(this);
}

TK_MidiMappable_GUI_Base::~TK_MidiMappable_GUI_Base()
{
    // Both calls use the owner, which must therefore still be alive at this point.
    ownerComponent.removeComponentListener(this);
    ownerComponent.removeChildComponent(&overlay);
}

void TK_MidiMappable_GUI_Base::setMidiCCManager(MidiCCManager& manager)
{
    // On a change of manager the old tree must be dropped first, or its changes would still reach
    // this control.
    if (treeListener.tree != nullptr)
        treeListener.tree->removeListener(&treeListener);

    midiCCManager = &manager;
    treeListener.tree = &manager.getTree();
    treeListener.tree->addListener(&treeListener);
    // Picks up a mapping that already exists; later ones arrive through the callbacks below.
    midiCC = manager.findMappedCC(controlName());
    ownerComponent.repaint();

    treeListener.onPropertyChanged = [this](juce::ValueTree& tree, const juce::Identifier& property)
    { onMappingTreeChanged(tree, property); };
    treeListener.onChildAdded = [this](juce::ValueTree&, juce::ValueTree& child)
    {
        // The tree reports the mappings of all controls, so those with another id are passed over.
        if (isThisControl(child))
        {
            midiCC = static_cast<int>(child[MidiCCManager::cc]);
            ownerComponent.repaint();
        }
    };
    treeListener.onChildRemoved = [this](juce::ValueTree&, juce::ValueTree& child, int)
    {
        if (isThisControl(child))
        {
            midiCC = -1;
            ownerComponent.repaint();
        }
    };
}

bool TK_MidiMappable_GUI_Base::isThisControl(const juce::ValueTree& mapping) const
{
    return mapping[MidiCCManager::id].toString() == controlName();
}

void TK_MidiMappable_GUI_Base::onMappingTreeChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    // Changes to the tree and to its mapping nodes both arrive here and are told apart by property
    // name.
    if (property == MidiCCManager::learn)
    {
        const bool learning = static_cast<bool>(tree[MidiCCManager::learn]);
        overlay.setVisible(learning);
        if (learning)
        {
            overlay.toFront(false);
            // The target may have been chosen before learning began. Setting the same value again
            // sends no notice, so the highlight has to be read here as well.
            if (midiCCManager->getTree()[MidiCCManager::param].toString() == controlName())
                overlay.setHighlighted(true);
        }
        ownerComponent.repaint();
    }
    else if (property == MidiCCManager::param)
    {
        const bool isTarget = tree[MidiCCManager::param].toString() == controlName();
        // Every control hears each change of target, but only the one losing it and the one
        // gaining it need a repaint.
        if (isTarget != overlay.isHighlighted())
            overlay.setHighlighted(isTarget);
    }
    else if (property == MidiCCManager::cc)
    {
        if (isThisControl(tree))
            setMidiCC(static_cast<int>(tree[MidiCCManager::cc]));
    }
}

void TK_MidiMappable_GUI_Base::selectAsLearnTarget(const juce::String& parameterID)
{
    // The null undo manager keeps the choice of target out of the undo history. The highlight
    // follows through onMappingTreeChanged.
    if (midiCCManager != nullptr)
        midiCCManager->getTree().setProperty(MidiCCManager::param, parameterID, nullptr);
}

void TK_MidiMappable_GUI_Base::setMidiCC(int cc)
{
    midiCC = cc;
    ownerComponent.repaint();
}

bool TK_MidiMappable_GUI_Base::isMidiLearnActive() const
{
    return midiCCManager != nullptr && midiCCManager->isLearning();
}

void TK_MidiMappable_GUI_Base::removeMappingWhileLearning()
{
    if (isMidiLearnActive())
        midiCCManager->removeMapping(controlName());
}

float TK_MidiMappable_GUI_Base::fitFontHeight(const juce::String& text, float width, float fontHeight)
{
    // Shrinks in steps of 0.1 until the width, rounded up to a whole pixel, fits. A step that
    // would pass below the minimum is not taken: 4.05 stays, as 3.95 is under 4. A starting height
    // already below the minimum is returned unchanged.
    double height = fontHeight;
    auto textWidth = [&text](double h)
    { return std::ceil(juce::Font(static_cast<float>(h)).getStringWidthFloat(text)); };
    // The floor keeps an area narrower than any height's text from shrinking forever.
    while (width < textWidth(height) && height - 0.1 >= minimumFontHeight)
        height = static_cast<float>(height - 0.1);
    return static_cast<float>(height);
}

void TK_MidiMappable_GUI_Base::drawMidiCCOverlay(juce::Graphics& g, juce::Rectangle<float> area,
                                                 float fontHeight)
{
    const juce::String text = midiCC == -1 ? juce::String("--") : juce::String(midiCC);
    const auto height = fitFontHeight(text, area.getWidth(), fontHeight);

    g.setColour(juce::Colour(0x80808080));
    g.fillRect(area);
    g.setColour(overlay.isHighlighted() ? juce::Colour(0xff0000ff) : juce::Colour(0xffffffff));
    const juce::Font font(height);
    g.setFont(font);
    // The number is centred on the veil and may stand out of a veil lower than its font. The framework draws
    // no text where the clip misses the area it is given: given only the veil, a repaint of a neighbour that
    // covers the number's overhang but not the veil would leave that part of the number out. Centred in an
    // area as high as the font, the glyphs stand where they did.
    g.drawText(text,
               area.withSizeKeepingCentre(area.getWidth(), juce::jmax(area.getHeight(), font.getHeight())),
               juce::Justification::centred, true);
}

void TK_MidiMappable_GUI_Base::componentMovedOrResized(juce::Component& component, bool, bool)
{
    // Bounds are relative to the owner, hence the zero origin. Until the owner is first sized, the
    // overlay is empty and catches no clicks.
    overlay.setBounds(0, 0, component.getWidth(), component.getHeight());
}
