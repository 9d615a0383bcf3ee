/*
 * Keeps the open alerts in a list and ties the parent's visibility to it. Both creation functions
 * end in addAlert, which notes whether the parent was hidden, shows it, attaches the alert and
 * schedules its appearance. An alert that closes calls back into removeClosedAlerts, which
 * destroys it and restores the parent after the last one.
 */
#include "gui/browser/TKJuce_UPB_AlertManager.h"

#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"

TKJuce_UPB_AlertManager::TKJuce_UPB_AlertManager(juce::Component& parentComponent)
    : parent(parentComponent)
{
}

// Alerts still open are destroyed with the list. Their destructors don't call onClose, so the
// parent's visibility is left as it stands.
TKJuce_UPB_AlertManager::~TKJuce_UPB_AlertManager() = default;

TKJuce_UPB_Alert&
TKJuce_UPB_AlertManager::createAndShowAlert(std::function<void(int)> onResult, const juce::String& title,
                                            const juce::String& message, const juce::String& button1,
                                            const juce::String& button2, const juce::String& button3,
                                            bool showProgress, bool textInput)
{
    return addAlert(std::make_unique<TKJuce_UPB_Alert>(parent, std::move(onResult), title, message, button1,
                                                       button2, button3, !parent.isVisible(), showProgress,
                                                       textInput));
}

TKJuce_UPB_Alert&
TKJuce_UPB_AlertManager::createAndShowAlert(std::function<void(int)> onResult, const juce::String& title,
                                            const juce::String& message, TKJuce_UPB_LookAndFeel* lookAndFeel,
                                            const juce::String& button1, const juce::String& button2,
                                            const juce::String& button3)
{
    auto alert = std::make_unique<TKJuce_UPB_Alert>(parent, std::move(onResult), title, message, button1,
                                                    button2, button3, !parent.isVisible(), false, false);
    // The alert has no parent yet, so it reports the default look-and-feel here. One set
    // explicitly takes precedence over the parent's once the alert is attached.
    if (lookAndFeel != nullptr && &alert->getLookAndFeel() != lookAndFeel)
        alert->setLookAndFeel(lookAndFeel);
    return addAlert(std::move(alert));
}

TKJuce_UPB_Alert& TKJuce_UPB_AlertManager::addAlert(std::unique_ptr<TKJuce_UPB_Alert> alert)
{
    // Must be read before the parent is shown below. A second alert would find the parent already
    // visible and lose the original state.
    if (alerts.empty())
        parentHiddenBeforeAlerts = !parent.isVisible();
    // A hidden browser shows itself while one of its alerts is up.
    parent.setVisible(true);
    // Attached but still invisible; its async update shows it.
    parent.addChildComponent(*alert);
    alert->onClose = [this] { removeClosedAlerts(); };
    auto& added = *alerts.emplace_back(std::move(alert));
    added.triggerAsyncUpdate();
    // Comes after the alert has joined the list, so that the parent's layout reaches it too.
    parent.resized();
    return added;
}

void TKJuce_UPB_AlertManager::removeClosedAlerts()
{
    const auto closed = std::find_if(alerts.begin(), alerts.end(), [](const auto& a) { return a->closed; });
    if (closed == alerts.end())
        return;
    // Out of the list first: destroying the alert may run code that looks at the list.
    auto alert = std::move(*closed);
    // The move left a null entry behind, and it must go before other code walks the list.
    alerts.erase(closed);
    // Destroyed before the list is tested, so an alert opened meanwhile keeps the parent shown.
    alert.reset();
    if (alerts.empty())
        parent.setVisible(!parentHiddenBeforeAlerts);
}

void TKJuce_UPB_AlertManager::layoutAlerts(juce::Rectangle<int> area)
{
    // Alerts share the same area and overlap; each centres its own box in it.
    for (auto& alert : alerts)
        alert->setBounds(area);
}
