#include "XModClipboard.h"

#include "parameters/EditHistory.h"
#include "parameters/ParameterIDs.h"

XModClipboard::XModClipboard(juce::AudioProcessorValueTreeState& parameterTree, const juce::String& targetID)
    : currentParameter(parameterTree.getParameter(targetID))
    , tree(parameterTree)
{
}

XModClipboard::~XModClipboard() = default;

bool XModClipboard::copyFrom(const juce::String& parameterID)
{
    const auto suffixes = XModSuffixes::getAll();
    Entries copied;
    for (int i = 0; i < numSettings; ++i)
    {
        auto* setting = tree.getParameter(parameterID + suffixes[i]);
        if (setting == nullptr)
            return false;
        copied[static_cast<std::size_t>(i)] = {suffixes[i], setting->getValue()};
    }
    entries = copied;
    hasData = true;
    return true;
}

void XModClipboard::setCurrentParameter(const juce::String& parameterID)
{
    currentParameter = tree.getParameter(parameterID);
}

void XModClipboard::paste()
{
    if (currentParameter == nullptr || !hasData)
        return;

    // The user's paste: one step.
    const EditHistory::UserAction action(EditHistory::undoManagerOf(tree));

    // Each change is a gesture of its own, as a host expects of an edit it may record.
    for (const auto& [suffix, value] : entries)
    {
        if (auto* setting = tree.getParameter(currentParameter->paramID + suffix))
        {
            setting->beginChangeGesture();
            setting->setValueNotifyingHost(value);
            setting->endChangeGesture();
        }
    }

    // The tree records parameter changes on a timer; writing them now keeps all fourteen in this
    // transaction, whatever transaction the editor opens next.
    tree.copyState();
}
