#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace Tarvik
{
/**
    Watches one macro's mapping tree for the mapping of one target parameter and reports its amount and
    whether the mapping exists, always on the message thread. A control's modulation wrapper owns one per
    macro to draw the macro's ring around the control.
*/
class MacroListener : public juce::ValueTree::Listener, public juce::AsyncUpdater
{
public:
    using Callback = std::function<void(float amount, bool mapped)>;

    MacroListener();
    ~MacroListener() override;

    void setCallback(Callback newCallback) { callback = std::move(newCallback); }
    void setTargetID(const juce::String& id) { targetID = id; }
    const juce::String& getTargetID() const noexcept { return targetID; }

    /** Stops watching the previous tree, watches macroTree (which must outlive this listener or be replaced
        first), reads the target's mapping and reports it. */
    void setMappingsTree(juce::ValueTree* macroTree);

    float getAmount() const noexcept { return amount.load(); }
    bool isMapped() const noexcept { return mapped.load(); }

    void handleAsyncUpdate() override;

    void valueTreePropertyChanged(juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parentTree, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parentTree, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged(juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged(juce::ValueTree&) override {}
    void valueTreeRedirected(juce::ValueTree& redirectedTree) override;

private:
    bool isTargetMapping(const juce::ValueTree& mapping) const;
    void readMapping();
    void report();

    Callback callback;
    std::atomic<float> amount{0.0f};
    std::atomic<bool> mapped{false};
    juce::String targetID;
    juce::ValueTree* watchedTree = nullptr;

    JUCE_DECLARE_NON_COPYABLE(MacroListener)
};
} // namespace Tarvik
