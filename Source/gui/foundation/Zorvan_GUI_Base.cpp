/*
 * Gives panels a common way to bind controls to parameters, dress them and place them. Each
 * binding method looks its parameter up first and leaves the control alone when there is none,
 * then sets the control up and makes its attachment last. Sliders bound by initialiseSlider are
 * also remembered, so that macro state can be handed to them later. Placement runs through
 * areaAround and getLocalAreaFromReference, which turn a centre in the reference component's
 * coordinates into a rectangle in the panel's own.
 */
#include "gui/foundation/Zorvan_GUI_Base.h"

#include "gui/foundation/DataArchive.h"
#include "processor/Zorvan3AudioProcessor.h"

namespace
{
// Gives null when the tree belongs to another kind of processor, so each use of the result is
// guarded by a null check.
MidiCCManager* midiCCManagerOf(juce::AudioProcessorValueTreeState& tree)
{
    auto* processor = dynamic_cast<Zorvan3AudioProcessor*>(&tree.processor);
    return processor != nullptr ? &processor->getMidiCCManager() : nullptr;
}

} // namespace

// The tree and the reference component are kept as plain pointers and must outlive the panel's use
// of them.
Zorvan_GUI_Base::Zorvan_GUI_Base(juce::AudioProcessorValueTreeState& parametersToUse,
                                 juce::Component& referenceComponent)
    : parameters(&parametersToUse)
    , midiCCManager(midiCCManagerOf(parametersToUse))
    , reference(&referenceComponent)
{
    const auto& archive = DataArchive::shared();
    squareToggleLookAndFeel.setImages(archive.getImage("CF button-on.png"),
                                      archive.getImage("CF button-off.png"));
    rectangleToggleLookAndFeel.setImages(archive.getImage("Undo-btn-on.png"),
                                         archive.getImage("Undo-btn-off.png"));
    // The inverted looks are separate objects because a look is shared by its switches: inverting
    // one look would turn round every switch that uses it.
    invertedRockerSwitchLookAndFeel.makeInverted();
    invertedOnOffRockerSwitchLookAndFeel.makeInverted();
}

Zorvan_GUI_Base::~Zorvan_GUI_Base() = default;

juce::RangedAudioParameter* Zorvan_GUI_Base::findParameter(const juce::String& parameterID) const
{
    // An ID missing from the layout (a typo in a panel) binds nothing: the panels' tests find it by the
    // control left unbound.
    return parameters->getParameter(parameterID);
}

void Zorvan_GUI_Base::initialiseSlider(TK_ModdedComponentWrapper& wrapper, const juce::String& parameterID)
{
    auto* parameter = findParameter(parameterID);
    if (parameter == nullptr)
        return;

    auto& slider = wrapper.slider;
    slider.setVisible(true);
    addAndMakeVisible(slider);
    wrapper.parameterID = parameterID;
    slider.setName(parameterID);
    // Compared first, so that binding a slider again does not set a look it already has.
    if (&slider.getLookAndFeel() != &sliderLookAndFeel)
        slider.setLookAndFeel(&sliderLookAndFeel);
    slider.setValueTreeState(parameters);
    if (midiCCManager != nullptr)
        slider.setMidiCCManager(*midiCCManager);
    wrapper.initialiseMacroListeners(*parameters);
    // The old attachment goes before the new one is built. With the assignment alone, the new one
    // would be made while the old was still bound to the same slider, and both would exist for a
    // moment.
    wrapper.attachment.reset();
    wrapper.attachment = std::make_unique<SliderAttachment>(parameter, slider, getUndoManager(), false, true);
    // Kept as a plain pointer that is not taken out again, so the slider must still exist whenever
    // setMacroGUIState runs.
    registeredSliders.push_back(&slider);
}

// Unlike initialiseSlider, this does not register the control, so setMacroGUIState does not reach
// it.
void Zorvan_GUI_Base::initialiseMappableSlider(TK_FilmStripComponentWrapper& wrapper,
                                               juce::String parameterID)
{
    auto* parameter = findParameter(parameterID);
    if (parameter == nullptr)
        return;

    auto& strip = wrapper.filmStrip;
    addAndMakeVisible(strip);
    strip.setName(parameterID);
    if (midiCCManager != nullptr)
        strip.setMidiCCManager(*midiCCManager);
    if (&strip.getLookAndFeel() != &smallKnobLookAndFeel)
        strip.setLookAndFeel(&smallKnobLookAndFeel);
    wrapper.attachment.reset();
    wrapper.attachment = std::make_unique<SliderAttachment>(parameter, strip, getUndoManager(), false, true);
}

void Zorvan_GUI_Base::addImageSwitch(AttachedImageSwitch& holder, const juce::String& parameterID,
                                     bool inverted)
{
    auto* parameter = findParameter(parameterID);
    if (parameter == nullptr)
        return;

    auto& imageSwitch = holder.imageSwitch;
    addAndMakeVisible(imageSwitch);
    imageSwitch.setName(parameterID);
    if (midiCCManager != nullptr)
        imageSwitch.setMidiCCManager(*midiCCManager);
    holder.attachment.reset();
    holder.attachment = std::make_unique<ButtonAttachment>(parameter, imageSwitch, getUndoManager(), false);
    // Only the pictures change places, while the attachment and the parameter's value stay as they
    // are: a switch that is on shows what was its off picture.
    if (inverted)
        imageSwitch.setImages(imageSwitch.getOffImage(), imageSwitch.getOnImage());
}

void Zorvan_GUI_Base::addOnOffSwitch(AttachedImageSwitch& holder, const juce::String& parameterID,
                                     bool inverted)
{
    addImageSwitch(holder, parameterID, inverted);
    // Set after addImageSwitch and whether or not that found the parameter, so an unbound switch
    // gets its look too.
    holder.imageSwitch.setLookAndFeel(inverted ? &invertedOnOffRockerSwitchLookAndFeel
                                               : &onOffRockerSwitchLookAndFeel);
}

void Zorvan_GUI_Base::addRockerSwitch(AttachedImageSwitch& holder, const juce::String& parameterID,
                                      bool inverted)
{
    addImageSwitch(holder, parameterID, inverted);
    holder.imageSwitch.setLookAndFeel(inverted ? &invertedRockerSwitchLookAndFeel : &rockerSwitchLookAndFeel);
}

// The plainest binding: the slider gets no look, MIDI manager or macro state here, so a caller
// that wants a look sets it itself.
void Zorvan_GUI_Base::addSliderWithAttachment(juce::Slider& slider, std::unique_ptr<SliderAttachment>& holder,
                                              juce::String parameterID)
{
    auto* parameter = findParameter(parameterID);
    if (parameter == nullptr)
        return;

    addAndMakeVisible(slider);
    slider.setName(parameterID);
    holder.reset();
    holder = std::make_unique<SliderAttachment>(parameter, slider, getUndoManager(), false, true);
}

void Zorvan_GUI_Base::setMacroGUIState(juce::ValueTree& state)
{
    // Checked once here, so the sliders are handed only a valid tree of the macro type.
    if (!state.isValid() || !state.hasType(macroGUIStateType))
        return;
    for (auto* slider : registeredSliders)
        slider->setMacroGUIState(state);
}

void Zorvan_GUI_Base::setSkin(StyleSheet2::Skin skin)
{
    styleSheet.setSkin(skin);
    sliderLookAndFeel.setSkin(skin);
    xModSliderLookAndFeel.setSkin(skin);
    smallKnobLookAndFeel.setSkin(skin);
    largeKnobLookAndFeel.setSkin(skin);
    rockerSwitchLookAndFeel.setSkin(skin);
    invertedRockerSwitchLookAndFeel.setSkin(skin);
    onOffRockerSwitchLookAndFeel.setSkin(skin);
    invertedOnOffRockerSwitchLookAndFeel.setSkin(skin);
    squareToggleLookAndFeel.setSkin(skin);
    rectangleToggleLookAndFeel.setSkin(skin);
    // Called after the style sheet and the looks have changed, so an override that reads them
    // finds the new skin; the repaint comes last to show both.
    updateSkin(skin);
    repaint();
}

juce::Rectangle<int> Zorvan_GUI_Base::getLocalAreaFromReference(int x, int y, int width, int height) const
{
    // Converted by where both components are at the time of the call, so an area must be asked for
    // again once the panel has moved relative to the reference.
    return getLocalArea(reference, juce::Rectangle<int>(x, y, width, height));
}

// dx and dy are the distances from the area's left and top edges to the centre. With centre (100,
// 100), size 31 by 31 and offsets of 15, the area starts at (85, 85) and its last pixel is 115,
// leaving 15 pixels on either side.
juce::Rectangle<int> Zorvan_GUI_Base::areaAround(juce::Point<int> centre, int width, int height, int dx,
                                                 int dy) const
{
    return getLocalAreaFromReference(centre.x - dx, centre.y - dy, width, height);
}

juce::Rectangle<int> Zorvan_GUI_Base::getCentredLocalArea(juce::Point<int> centre, int width,
                                                          int height) const
{
    // An odd size is centred exactly: 31 gives an offset of 15. An even size has no middle pixel,
    // so the extra one falls to the right or below: 40 gives 19 before the centre and 20 after it.
    return areaAround(centre, width, height, (width - 1) / 2, (height - 1) / 2);
}

// clang-format off
juce::Rectangle<int> Zorvan_GUI_Base::getCentredArea31x31(juce::Point<int> c) const { return areaAround(c, 31, 31, 15, 15); }
juce::Rectangle<int> Zorvan_GUI_Base::getCentredArea39x39(juce::Point<int> c) const { return areaAround(c, 39, 39, 19, 19); }
juce::Rectangle<int> Zorvan_GUI_Base::getCentredArea41x61(juce::Point<int> c) const { return areaAround(c, 41, 61, 20, 30); }
juce::Rectangle<int> Zorvan_GUI_Base::getCentredArea43x43(juce::Point<int> c) const { return areaAround(c, 43, 43, 21, 21); }
// The two slider areas sit 38 pixels left of the centre, where the slider pictures have their track.
juce::Rectangle<int> Zorvan_GUI_Base::getCentredArea73x298(juce::Point<int> c) const { return areaAround(c, 73, 298, 38, 148); }
// Of the 73 pixels across, 38 lie left of the centre and 34 right of it. The even height puts 169
// rows above the centre and 170 below.
juce::Rectangle<int> Zorvan_GUI_Base::getCentredArea73x340(juce::Point<int> c) const { return areaAround(c, 73, 340, 38, 169); }
juce::Rectangle<int> Zorvan_GUI_Base::getCentredArea77x61(juce::Point<int> c) const { return areaAround(c, 77, 61, 38, 30); }
juce::Rectangle<int> Zorvan_GUI_Base::getCentredArea89x101(juce::Point<int> c) const { return areaAround(c, 89, 101, 44, 50); }
juce::Rectangle<int> Zorvan_GUI_Base::getCentredArea91x91(juce::Point<int> c) const { return areaAround(c, 91, 91, 45, 45); }
juce::Rectangle<int> Zorvan_GUI_Base::getCentredArea131x131(juce::Point<int> c) const { return areaAround(c, 131, 131, 65, 65); }
// clang-format on
