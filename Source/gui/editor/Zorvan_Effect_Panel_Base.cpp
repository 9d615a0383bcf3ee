/*
 * Keeps the lock switch and the cover in step with one property of the processor's tree. A click
 * writes the property, the tree's callback requests a refresh, and the refresh reads the property
 * back and sets both. The constructor runs that last step directly, so a stored lock shows from
 * the start.
 */
#include "gui/editor/Zorvan_Effect_Panel_Base.h"

#include "gui/foundation/DataArchive.h"
#include "gui/foundation/Zorvan_GUI_Base.h"

Zorvan_Effect_Panel_Base::Zorvan_Effect_Panel_Base(Zorvan_GUI_Base* owner, juce::ValueTree& data,
                                                   juce::Identifier lock, juce::StringArray ids)
    : processorData(data)
    , lockProperty(std::move(lock))
    , lockedParameterIDs(std::move(ids))
    , panel(owner)
{
    const auto& archive = DataArchive::shared();
    onOffLook.setImages(archive.getImage("BypassLight-on-31x31.png"),
                        archive.getImage("BypassLight-off-31x31.png"));
    lockLook.setImages(archive.getImage("Lock-closed-39x39.png"), archive.getImage("Lock-open-39x39.png"));
    if (&onOffSwitch.imageSwitch.getLookAndFeel() != &onOffLook)
        onOffSwitch.imageSwitch.setLookAndFeel(&onOffLook);
    if (&lockSwitch.imageSwitch.getLookAndFeel() != &lockLook)
        lockSwitch.imageSwitch.setLookAndFeel(&lockLook);

    // The member is a reference because JUCE keeps listeners per ValueTree object, and a redirect
    // is reported by the object that was reassigned. A copy would miss it.
    processorData.addListener(this);
    showLockState();
    lockSwitch.imageSwitch.onClick = [this] { lockClicked(); };
}

Zorvan_Effect_Panel_Base::~Zorvan_Effect_Panel_Base()
{
    processorData.removeListener(this);
    // The looks are declared after the switches and so are destroyed before them; the switches
    // must let go of them first.
    onOffSwitch.imageSwitch.setLookAndFeel(nullptr);
    lockSwitch.imageSwitch.setLookAndFeel(nullptr);
}

void Zorvan_Effect_Panel_Base::lockClicked()
{
    auto* undoManager = panel->getUndoManager();
    const EditHistory::UserAction action(undoManager);
    // The cover is not touched here: it follows once the change comes back through the listener.
    processorData.setProperty(lockProperty, lockSwitch.imageSwitch.getToggleState(), undoManager);
}

void Zorvan_Effect_Panel_Base::showLockState()
{
    // Also while the panel is built, which may be on a host's thread under the message manager's lock.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const bool locked = processorData.getProperty(lockProperty, false);
    // Without a notification onClick does not run, so showing a stored lock never writes it back
    // as a new undo step.
    lockSwitch.imageSwitch.setToggleState(locked, juce::dontSendNotification);
    cover.setVisible(locked);
}

void Zorvan_Effect_Panel_Base::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property)
{
    if (property == lockProperty)
        lockRefresh.request();
}

void Zorvan_Effect_Panel_Base::valueTreeRedirected(juce::ValueTree&)
{
    // A restored project replaces the whole tree: its lock may differ.
    lockRefresh.request();
}

void Zorvan_Effect_Panel_Base::updateCoverCorners(int skin)
{
    cover.setCornersForSkin(skin);
}
