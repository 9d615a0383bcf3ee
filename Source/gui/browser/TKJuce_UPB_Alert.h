#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class TextBar;

// One in-window modal question, warning or progress display, drawn over its manager's parent: a title, a
// message, up to three buttons "b1", "b2", "b3" (reported as 0, 1, 2), and optionally a one-line text
// field or a progress bar. Only TKJuce_UPB_AlertManager creates them; the manager owns and destroys them.
// It ends when one of its buttons is pressed; one without buttons (a running task's progress) cannot be
// closed by the user at all, only by its task.
class TKJuce_UPB_Alert : public juce::Component, public juce::AsyncUpdater
{
public:
    TKJuce_UPB_Alert(juce::Component& parent, std::function<void(int)> onResult, const juce::String& title,
                     const juce::String& message, const juce::String& button1, const juce::String& button2,
                     const juce::String& button3, bool parentWasHidden, bool showsProgress,
                     bool hasTextInput);
    ~TKJuce_UPB_Alert() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Gives the alert a text field holding initialText; its content goes to onTextEntered when a button
    // is pressed.
    void addTextEditor(const juce::String& initialText);

    // Ends the alert without a button (its task does): it leaves the modal state, is marked closed and is
    // handed to its manager, which destroys it. Nothing of the alert may be touched afterwards.
    void close();

    // 0, 1, 2 for "b1", "b2", "b3", -1 for any other name.
    static int indexForButtonName(const juce::String& name);

    const juce::String& getTitle() const { return title; }
    const juce::String& getMessage() const { return message; }
    void setMessage(const juce::String& newMessage);
    juce::Rectangle<int> getBox() const { return box; }
    juce::TextButton& getButton(int index);
    TextBar* getTextEditor() const { return textEditor.get(); }

    // Puts a progress bar on the alert, replacing any earlier one; it shows value, which must outlive the
    // bar or be detached from it by closing the alert.
    void setProgressBar(std::unique_ptr<juce::ProgressBar> bar);
    juce::ProgressBar* getProgressBar() const { return progressBar.get(); }

    std::function<void(int)> onResult;
    std::function<void()> onClose;
    std::function<void(juce::String)> onTextEntered;
    bool closed = false;
    const bool parentWasHidden;
    bool showsProgress;

private:
    void handleAsyncUpdate() override;
    void initButton(juce::TextButton& button, const juce::String& text, const juce::String& name);
    void handleButtonPress(juce::TextButton& button);
    void setRelativeBounds(juce::Component& child, float x, float y, float w, float h);

    juce::Component& parent;
    juce::Rectangle<int> box;
    juce::String title, message;
    juce::TextButton button1, button2, button3;
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<TextBar> textEditor;
    bool hasTextInput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TKJuce_UPB_Alert)
};
