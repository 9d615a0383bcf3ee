#include "gui/editor/Zorvan_Delay_Panel.h"

#include "gui/editor/LayoutCentre.h"
#include "gui/foundation/DataArchive.h"
#include "parameters/ParameterIDs.h"
#include "parameters/TempoSyncTables.h"
#include "processor/Zorvan3AudioProcessor.h"

namespace
{
juce::Point<int> delayCentre(const juce::String& key)
{
    return layoutCentre(PanelLayout::delay, key);
}

/**
    One time knob's half of the link: while enabled, turning the knob sets the other channel's time too.
    The link carries the user's turns of the knob, inside its gestures, and nothing else: the knob keeps
    showing its own channel's time when the other time moves (automation, undo, a patch), and the knob's
    refreshes (its first value, a snap to the beat) never copy one time onto the other. A disabled link
    does nothing at all, not even a gesture: a host that writes automation while a parameter is touched
    would otherwise overwrite the other time's lane on every turn of one knob.
*/
class TimeLinkAttachment final : public SliderAttachment
{
public:
    TimeLinkAttachment(juce::RangedAudioParameter* otherTime, juce::Slider& knob, juce::UndoManager* undo)
        : SliderAttachment(otherTime, knob, undo, false, false)
    {
    }

    void setSliderValue(float) override {}
    void updateFromParameter() override {}

    void sliderValueChanged(juce::Slider* knob) override
    {
        if (turning)
            SliderAttachment::sliderValueChanged(knob);
    }
    void sliderDragStarted(juce::Slider* knob) override
    {
        if (!attachmentEnabled)
            return;
        turning = true;
        SliderAttachment::sliderDragStarted(knob);
    }
    void sliderDragEnded(juce::Slider* knob) override
    {
        // A turn that began with the link on closes its gesture, even if the link went off meanwhile.
        if (!turning)
            return;
        SliderAttachment::sliderDragEnded(knob);
        turning = false;
    }

private:
    // Between the start and the end of a turn that opened a gesture on the other time.
    bool turning = false;
};
} // namespace

namespace
{
void loadDelayIcon(SwitchLookAndFeelBase& look, int skin, const juce::String& icon)
{
    static const char* const folders[] = {"White", "Black", "Orange"};
    const auto& archive = DataArchive::shared();
    const auto on = archive.getImage("Delay Switch Icons/On/" + icon + "-on.png");
    const auto off =
        juce::isPositiveAndBelow(skin, 3)
            ? archive.getImage("Delay Switch Icons/" + juce::String(folders[skin]) + "/" + icon + "-off.png")
            : juce::Image();
    look.setImages(on, off);
    if (look.isInverted())
        look.setImages(off, on);
}
} // namespace

Zorvan_Delay_Panel::DelayCrossoverButtonLookAndFeel::DelayCrossoverButtonLookAndFeel()
{
    loadSkinImages();
}

void Zorvan_Delay_Panel::DelayCrossoverButtonLookAndFeel::loadSkinImages()
{
    loadDelayIcon(*this, skin, "Delay-arrow-icon");
}

Zorvan_Delay_Panel::DelayTimeLinkButtonLookAndFeel::DelayTimeLinkButtonLookAndFeel()
{
    loadSkinImages();
}

void Zorvan_Delay_Panel::DelayTimeLinkButtonLookAndFeel::loadSkinImages()
{
    loadDelayIcon(*this, skin, "Delay-link-icon");
}

Zorvan_Delay_Panel::Zorvan_Delay_Panel(juce::AudioProcessorValueTreeState& parametersToUse,
                                       juce::Component& editor, Zorvan_XMod_Panel& xmod,
                                       juce::ValueTree& effectData)
    : Zorvan_Panel_With_Modded_Params(parametersToUse, editor, xmod)
    , Zorvan_Effect_Panel_Base(this, effectData, Zorvan3AudioProcessor::DelayLock, getDelayParameterIDs())
{
    if (auto* processor = dynamic_cast<Zorvan3AudioProcessor*>(&parametersToUse.processor))
    {
        patchManager = processor->getPatchManager();
        if (patchManager != nullptr)
            patchManager->addListener(this);
    }

    initialiseModulatableKnob(amountKnob, ParamIDs::DelayAmount);
    initialiseModulatableKnob(feedbackKnob, ParamIDs::DelayFeedback);

    auto* left = findParameter(ParamIDs::DelayTimeL);
    auto* right = findParameter(ParamIDs::DelayTimeR);
    if (left != nullptr && right != nullptr)
    {
        rightKnobLinkAttachment =
            std::make_unique<TimeLinkAttachment>(left, rightTimeKnob.slider, getUndoManager());
        leftKnobLinkAttachment =
            std::make_unique<TimeLinkAttachment>(right, leftTimeKnob.slider, getUndoManager());
    }
    for (auto [knob, id] :
         {std::pair{&leftTimeKnob, ParamIDs::DelayTimeL}, {&rightTimeKnob, ParamIDs::DelayTimeR}})
    {
        initialiseModulatableKnob(*knob, id);
        knob->slider.setIsTimebaseSlider(true, TempoSync::delayBeats, true);
    }

    addImageSwitch(modeSwitch, ParamIDs::DelayPPMode, false);
    modeSwitch.imageSwitch.setLookAndFeel(&crossoverLook);
    addImageSwitch(timeLinkSwitch, ParamIDs::DelayTimeSync, false);
    timeSyncListener.attachToParameter(
        findParameter(ParamIDs::DelayTimeSync), [this](float) { updateTimeLink(); }, true);
    timeLinkSwitch.imageSwitch.setLookAndFeel(&timeLinkLook);

    addImageSwitch(onOffSwitch, ParamIDs::DelayState, false);
    addChildComponent(cover);
    addAndMakeVisible(lockSwitch.imageSwitch);
}

Zorvan_Delay_Panel::~Zorvan_Delay_Panel()
{
    if (patchManager != nullptr)
        patchManager->removeListener(this);
    timeSyncListener.detach();
    modeSwitch.imageSwitch.setLookAndFeel(nullptr);
    timeLinkSwitch.imageSwitch.setLookAndFeel(nullptr);
    for (auto* knob : {&amountKnob, &feedbackKnob, &leftTimeKnob, &rightTimeKnob})
        knob->slider.setLookAndFeel(nullptr);
}

void Zorvan_Delay_Panel::resized()
{
    amountKnob.slider.setBounds(getCentredArea91x91(delayCentre(ParamIDs::DelayAmount)));
    feedbackKnob.slider.setBounds(getCentredArea91x91(delayCentre(ParamIDs::DelayFeedback)));
    leftTimeKnob.slider.setBounds(getCentredArea91x91(delayCentre(ParamIDs::DelayTimeL)));
    rightTimeKnob.slider.setBounds(getCentredArea91x91(delayCentre(ParamIDs::DelayTimeR)));
    modeSwitch.imageSwitch.setBounds(getCentredLocalArea(delayCentre(ParamIDs::DelayPPMode), 43, 33));
    timeLinkSwitch.imageSwitch.setBounds(getCentredLocalArea(delayCentre(ParamIDs::DelayTimeSync), 43, 33));
    onOffSwitch.imageSwitch.setBounds(getCentredArea31x31(delayCentre(ParamIDs::DelayState)));
    lockSwitch.imageSwitch.setBounds(getCentredArea39x39(delayCentre("DelayLock")));
    cover.setBounds(getLocalAreaFromReference(1592, 29, 319, 349));
}

void Zorvan_Delay_Panel::updateSkin(StyleSheet2::Skin skin)
{
    crossoverLook.setSkin(skin);
    timeLinkLook.setSkin(skin);
    updateCoverCorners(skin);
    cover.repaint();
    modeSwitch.imageSwitch.repaint();
    timeLinkSwitch.imageSwitch.repaint();
}

void Zorvan_Delay_Panel::patchLoadStarting(TKJuce_UniversalPatchManager&)
{
    patchLoading = true;
    linkRefresh.request();
}

void Zorvan_Delay_Panel::patchChanged(TKJuce_UniversalPatchManager&)
{
    patchLoading = false;
    updateTimeLink();
}

void Zorvan_Delay_Panel::updateTimeLink()
{
    const auto* sync = timeSyncListener.getParameter();
    setTimeLinkEnabled(!patchLoading.load() && sync != nullptr && sync->getValue() >= 0.5f);
}

void Zorvan_Delay_Panel::setTimeLinkEnabled(bool enabled)
{
    for (auto* link : {rightKnobLinkAttachment.get(), leftKnobLinkAttachment.get()})
        if (link != nullptr)
            link->attachmentEnabled = enabled;
}

bool Zorvan_Delay_Panel::isTimeLinkOn() const noexcept
{
    return rightKnobLinkAttachment != nullptr && rightKnobLinkAttachment->attachmentEnabled &&
           leftKnobLinkAttachment->attachmentEnabled;
}
