#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// Runs the owner's functions on changes of one ValueTree. An empty function means "ignore". The tree
// must outlive the listener.
class TK_ValueTreeListener : public juce::ValueTree::Listener
{
public:
    // No tree yet: the owner stores one in `tree` and registers the listener itself.
    TK_ValueTreeListener() = default;
    explicit TK_ValueTreeListener(juce::ValueTree& treeToFollow);
    ~TK_ValueTreeListener() override;

    std::function<void(juce::ValueTree&, const juce::Identifier&)> onPropertyChanged;
    std::function<void(juce::ValueTree& parent, juce::ValueTree& child)> onChildAdded;
    std::function<void(juce::ValueTree& parent, juce::ValueTree& child, int index)> onChildRemoved;
    juce::ValueTree* tree = nullptr;

    // Runs valueTreePropertyChanged for every property the tree holds, in the tree's order, so that an owner
    // that has just registered applies the stored values at once.
    void resendAllProperties();

    void valueTreePropertyChanged(juce::ValueTree& changed, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index) override;

private:
    JUCE_DECLARE_NON_COPYABLE(TK_ValueTreeListener)
};
