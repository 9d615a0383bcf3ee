#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Base of the self-drawn controls that edit one value in plain units, such as the performance pad.
    The control writes `value` and calls sendValueChanged(); its listeners hear customComponentValueChanged
    on the message thread, once per burst. A press and its release on the control are reported to the
    listeners as the start and end of a user edit, so that an attachment can wrap the whole edit in one
    host gesture; the last value of an edit reaches the listeners before its end.
*/
class TK_CustomComponent : public juce::Component, public juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void customComponentValueChanged(TK_CustomComponent* component) = 0;
        /** A user edit (press to release) starts or ends. */
        virtual void customComponentEditStateChanged(TK_CustomComponent* component, bool editStarting) = 0;
    };

    TK_CustomComponent();
    ~TK_CustomComponent() override;

    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }

    /** Tells the listeners of the new value, asynchronously. */
    void sendValueChanged() { triggerAsyncUpdate(); }

    /** Called by the control's own press and release handling (and by the mouse tracker below for every
        press on the control); nested calls are counted once. */
    void beginUserEdit();
    void endUserEdit();
    bool isInUserEdit() const noexcept { return userEditActive; }

    void handleAsyncUpdate() override;

    /** The current value in plain units, its default and its range: an attachment copies the parameter's. */
    float value = 0.0f;
    float defaultValue = 0.0f;
    juce::NormalisableRange<float> range{0.0f, 1.0f};

private:
    // Sees every press and release on the control without depending on the derived class's handlers.
    struct EditTracker : juce::MouseListener
    {
        explicit EditTracker(TK_CustomComponent& o)
            : owner(o)
        {
        }
        void mouseDown(const juce::MouseEvent&) override { owner.beginUserEdit(); }
        void mouseUp(const juce::MouseEvent&) override { owner.endUserEdit(); }
        TK_CustomComponent& owner;
    };

    juce::ListenerList<Listener> listeners;
    EditTracker editTracker{*this};
    bool userEditActive = false;

    JUCE_DECLARE_NON_COPYABLE(TK_CustomComponent)
};
