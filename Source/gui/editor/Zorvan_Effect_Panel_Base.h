#pragma once

#include "gui/editor/MessageThreadRefresh.h"
#include "gui/foundation/AttachedImageSwitch.h"
#include "gui/foundation/SwitchLookAndFeelBase.h"
#include "gui/foundation/TranslucentOverlay.h"

class Zorvan_GUI_Base;

/** The effect panels' bypass light and lock switch looks; their pictures do not change with the skin. */
class FXOnOffSwitchLookAndFeel : public SwitchLookAndFeelBase
{
};

class FXLockSwitchLookAndFeel : public SwitchLookAndFeelBase
{
};

/**
    The part of the delay, reverb and distortion panels that holds their bypass light, their lock switch
    and the cover that dims a locked effect. The lock lives in "processor_data" (the processor locks the
    effect's parameters from there); a click on the lock switch writes it as one undo step, and the switch
    and the cover follow the tree, also when undo, redo or a restored project changes it.

    It is not a component: the panel adds the cover and then the lock switch as its children and binds the
    bypass light to the effect's on/off parameter.
*/
class Zorvan_Effect_Panel_Base : public juce::ValueTree::Listener
{
public:
    Zorvan_Effect_Panel_Base(Zorvan_GUI_Base* panel, juce::ValueTree& processorData,
                             juce::Identifier lockProperty, juce::StringArray lockedParameterIDs);
    ~Zorvan_Effect_Panel_Base() override;

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected(juce::ValueTree& tree) override;

    /** Square corners on skins 0 and 2, rounded ones on skin 1; another value changes nothing. */
    void updateCoverCorners(int skin);

    const juce::StringArray& getLockedParameterIDs() const noexcept { return lockedParameterIDs; }

    TranslucentOverlay cover{0.4f, 33.0f};
    AttachedImageSwitch onOffSwitch;
    AttachedImageSwitch lockSwitch;

private:
    /** The switch and the cover show the stored lock. Message thread. */
    void showLockState();
    void lockClicked();

    juce::ValueTree& processorData;
    juce::Identifier lockProperty;
    juce::StringArray lockedParameterIDs;
    Zorvan_GUI_Base* panel;
    FXOnOffSwitchLookAndFeel onOffLook;
    FXLockSwitchLookAndFeel lockLook;
    MessageThreadRefresh lockRefresh{[this] { showLockState(); }};

    JUCE_DECLARE_NON_COPYABLE(Zorvan_Effect_Panel_Base)
};
