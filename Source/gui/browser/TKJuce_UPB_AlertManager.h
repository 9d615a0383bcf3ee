#pragma once

#include "gui/browser/TKJuce_UPB_Alert.h"

#include <functional>
#include <memory>
#include <vector>

class TKJuce_UPB_LookAndFeel;

// Shows the in-window modal alerts over one parent component (the browser, or the editor's content),
// owns them while they are open and destroys each when it closes. The parent lays the alerts out in its
// resized (layoutAlerts). While any alert is open the parent is shown; once the last one closes the parent
// gets back the visibility it had before the first one opened.
class TKJuce_UPB_AlertManager
{
public:
    explicit TKJuce_UPB_AlertManager(juce::Component& parent);
    ~TKJuce_UPB_AlertManager();

    // Creates and shows an alert; an empty button text leaves that button out. The alert takes the
    // parent's look-and-feel. Returns the new alert, which is also the back of getAlerts(): callers may
    // still decorate it (text field, text callback) before it shows, one message-loop turn later.
    TKJuce_UPB_Alert& createAndShowAlert(std::function<void(int)> onResult, const juce::String& title,
                                         const juce::String& message, const juce::String& button1,
                                         const juce::String& button2, const juce::String& button3,
                                         bool showProgress, bool textInput);

    // The same without progress bar or text field, drawn by lookAndFeel when it is not null.
    TKJuce_UPB_Alert& createAndShowAlert(std::function<void(int)> onResult, const juce::String& title,
                                         const juce::String& message, TKJuce_UPB_LookAndFeel* lookAndFeel,
                                         const juce::String& button1, const juce::String& button2,
                                         const juce::String& button3);

    // Destroys the first closed alert; an alert's onClose calls it.
    void removeClosedAlerts();

    // Gives every alert its bounds; the parent calls it from its resized.
    void layoutAlerts(juce::Rectangle<int> area);

    const std::vector<std::unique_ptr<TKJuce_UPB_Alert>>& getAlerts() const { return alerts; }
    juce::Component& getParent() const { return parent; }

private:
    TKJuce_UPB_Alert& addAlert(std::unique_ptr<TKJuce_UPB_Alert> alert);

    juce::Component& parent;
    std::vector<std::unique_ptr<TKJuce_UPB_Alert>> alerts;
    // Whether the parent was hidden when the first of the open alerts was created. Each alert only knows
    // what it found, which is wrong for an alert opened over another one.
    bool parentHiddenBeforeAlerts = false;

    JUCE_DECLARE_NON_COPYABLE(TKJuce_UPB_AlertManager)
};
