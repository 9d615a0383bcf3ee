#include "engine/XModClipboard.h"

XModClipboard::XModClipboard(juce::AudioProcessorValueTreeState& parameterTree, const juce::String& targetID)
    : currentParameter(parameterTree.getParameter(targetID))
    , tree(parameterTree)
{
}
