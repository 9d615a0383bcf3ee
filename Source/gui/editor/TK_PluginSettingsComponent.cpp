/*
 * Builds the drop-down rows and ties each to one property of the shared settings tree, storing the
 * item's index rather than its text. A choice runs the row's onChange, which writes the property;
 * the tree then calls valueTreePropertyChanged before the write returns. There the two modifier
 * rows are kept on different keys, using the index each row last wrote. That works only while a
 * row updates lastWrittenIndex after its write.
 */
#include "gui/editor/TK_PluginSettingsComponent.h"

#include "parameters/SettingValue.h"
#include "processor/Zorvan3AudioProcessor.h"

void TK_PluginSettingsComponent::DropdownOption::init(TK_PluginSettingsComponent& list,
                                                      const juce::StringArray& items,
                                                      const juce::String& captionText,
                                                      const juce::Identifier& propertyToEdit)
{
    owner = &list;
    property = propertyToEdit;
    list.addAndMakeVisible(*this);
    // Item IDs start at 1 because a combo box keeps 0 for "nothing selected"; indices still start
    // at 0.
    addItemList(items, 1);
    setJustificationType(juce::Justification::centredLeft);
    caption.setText(captionText + ":", juce::dontSendNotification);
    caption.setJustificationType(juce::Justification::centredRight);
    caption.attachToComponent(this, true);
    lastWrittenIndex = storedIndex(list.settings->getProperty(property));
    // An index outside the items leaves the row blank, but lastWrittenIndex keeps it, so users of
    // that value must check its range.
    if (lastWrittenIndex >= 0 && lastWrittenIndex < getNumItems())
        setSelectedItemIndex(lastWrittenIndex, juce::dontSendNotification);
    onChange = [this]
    {
        const auto index = getSelectedItemIndex();
        // The listener runs inside this call and needs the old lastWrittenIndex, so the new one is
        // stored only afterwards.
        owner->settings->setProperty(property, index, nullptr);
        lastWrittenIndex = index;
    };
}

void TK_PluginSettingsComponent::DropdownOption::choose(int index)
{
    // The synchronous notification runs onChange, so the setting is written before this returns.
    setSelectedItemIndex(index, juce::sendNotificationSync);
}

TK_PluginSettingsComponent::TK_PluginSettingsComponent(std::shared_ptr<juce::ValueTree> userSettings)
    : settings(std::move(userSettings))
{
    using P = Zorvan3AudioProcessor;
    const juce::StringArray modifiers{"Cmd/Ctrl", "Right-click", "Alt"};
    juce::StringArray seconds;
    // The stored value is the index, not the seconds: index 0 means 2 seconds and index 3 means 5.
    for (int s = 2; s <= 15; ++s)
        seconds.add(juce::String(s));

    // The order of these calls is the order of the child components, which resized follows from
    // top to bottom; it must match rowsOnScreen.
    skin.init(*this, {"MKI", "MKII", "MKIII"}, "Skin", P::EditorSkin);
    tailOff.init(*this, {"Off", "On"}, "Allow tail-off on host transport stop",
                 P::allowTailOffOnTransportStop);
    bufferSize.init(*this, {"8 (Better quality)", "16", "32", "64 (Better performance)"},
                    "Maximum internal buffer size", P::subBlockProcessingSize);
    fontScale.init(*this, {"100%", "110%", "120%", "130%", "140%", "150%"}, "Patch browser font scale",
                   P::upbFontSize);
    modWheel.init(*this, {"Low", "Medium", "High"}, "Mod wheel PPC sensitivity", P::modWheelSensitivity);
    displayTimer.init(*this, seconds, "Parameter display timer (seconds)", P::parameterDisplayTimerLength);
    macroModifier.init(*this, modifiers, "Macro amount adjustment modifier",
                       P::macroAmountAdjustmentModifier);
    steppedTuneModifier.init(*this, modifiers, "Stepped VCO tune adjustment modifier",
                             P::steppedVcoTuneModifier);
    settings->addListener(this);
}

TK_PluginSettingsComponent::~TK_PluginSettingsComponent()
{
    settings->removeListener(this);
    setLookAndFeel(nullptr);
}

int TK_PluginSettingsComponent::storedIndex(const juce::var& value)
{
    // Text such as "1.5" or "two" ends here, while " 3 " goes on to be read as a number.
    if (value.isString() && !value.toString().trim().containsOnly("+-0123456789"))
        return -1;
    return wholeNumberSetting(value, -1);
}

TK_PluginSettingsComponent::DropdownOption*
TK_PluginSettingsComponent::findRow(const juce::Identifier& property) const
{
    for (auto* row : rowsOnScreen)
        if (row->getProperty() == property)
            return row;
    return nullptr;
}

void TK_PluginSettingsComponent::valueTreePropertyChanged(juce::ValueTree& tree,
                                                          const juce::Identifier& property)
{
    // A tree listener also hears changes in child trees; only the settings' own node counts here.
    if (&tree != settings.get() && tree != *settings)
        return;
    // Only the two modifiers answer a write, and only to stay apart: the row whose key was taken takes the
    // writer's previous choice, which the writer has not yet replaced by the new one.
    auto* writer = property == macroModifier.getProperty()
                       ? &macroModifier
                       : (property == steppedTuneModifier.getProperty() ? &steppedTuneModifier : nullptr);
    if (writer == nullptr)
        return;
    auto* other = writer == &macroModifier ? &steppedTuneModifier : &macroModifier;
    // Say macro holds 0, stepped holds 1 and the user picks 1 for macro: previous is 0, and
    // stepped is given 0. That change is sent asynchronously, so macro has recorded its 1 by the
    // time stepped writes, and the write is not taken for a second clash.
    const auto previous = writer->getLastWrittenIndex();
    // A previous value that named no key (a damaged file) gives the other row nothing to take.
    if (storedIndex(tree.getProperty(property)) == other->getLastWrittenIndex() && previous >= 0 &&
        previous < other->getNumItems())
        other->setSelectedItemIndex(previous, juce::sendNotificationAsync);
}

void TK_PluginSettingsComponent::resized()
{
    auto heightLeft = getHeight();
    auto y = 0;
    const auto width = static_cast<float>(getWidth());
    for (auto* child : getChildren())
    {
        // The attached captions are children of this component too and follow their boxes by
        // themselves.
        if (dynamic_cast<juce::ComboBox*>(child) == nullptr)
            continue;
        // Rows shrink to nothing once the height is used up: at a height of 100, three rows start
        // at 0, 36 and 72, and the rest get height 0.
        const auto h = juce::jmin(heightLeft, rowHeight);
        child->setBounds(juce::roundToInt(width * 0.5f), y, juce::roundToInt(width * 0.45f), h);
        const auto gap = juce::jmin(heightLeft - h, rowHeight / 2);
        heightLeft -= h + gap;
        y += h + gap;
    }
}
