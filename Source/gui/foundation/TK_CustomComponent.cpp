#include "gui/foundation/TK_CustomComponent.h"

TK_CustomComponent::TK_CustomComponent()
{
    addMouseListener(&editTracker, false);
}

TK_CustomComponent::~TK_CustomComponent()
{
    removeMouseListener(&editTracker);
    cancelPendingUpdate();
}

void TK_CustomComponent::beginUserEdit()
{
    if (userEditActive)
        return;
    userEditActive = true;
    juce::Component::BailOutChecker checker(this);
    listeners.callChecked(checker, [this](Listener& l) { l.customComponentEditStateChanged(this, true); });
}

void TK_CustomComponent::endUserEdit()
{
    if (!userEditActive)
        return;
    juce::Component::SafePointer<TK_CustomComponent> self(this);
    // The edit's last value belongs to the edit.
    handleUpdateNowIfNeeded();
    if (self == nullptr)
        return;
    userEditActive = false;
    juce::Component::BailOutChecker checker(this);
    listeners.callChecked(checker, [this](Listener& l) { l.customComponentEditStateChanged(this, false); });
}

void TK_CustomComponent::handleAsyncUpdate()
{
    // The framework's listener list calls the last added first; a listener may delete the control.
    juce::Component::BailOutChecker checker(this);
    listeners.callChecked(checker, [this](Listener& l) { l.customComponentValueChanged(this); });
}
