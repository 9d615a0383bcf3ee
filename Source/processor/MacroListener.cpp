/*
 * Finds the mapping child whose id equals targetID and caches its amount and presence in two
 * atomics. Tree callbacks and setMappingsTree update the cache first and then call report, which
 * hands the cached values to the callback. Setting the target neither reads nor reports, so target
 * and callback belong before setMappingsTree.
 */
#include "MacroListener.h"

#include "parameters/MacroTreeIDs.h"

namespace Tarvik
{
MacroListener::MacroListener() = default;

MacroListener::~MacroListener()
{
    cancelPendingUpdate();
    if (watchedTree != nullptr)
        watchedTree->removeListener(this);
}

void MacroListener::setMappingsTree(juce::ValueTree* macroTree)
{
    // A null tree ends the watching and reports 0 and false.
    if (watchedTree != nullptr)
        watchedTree->removeListener(this);

    watchedTree = macroTree;
    if (watchedTree != nullptr)
        watchedTree->addListener(this);

    readMapping();
    report();
}

void MacroListener::readMapping()
{
    const auto mapping = watchedTree != nullptr
                             ? watchedTree->getChildWithProperty(MacroTreeIDs::id, targetID)
                             : juce::ValueTree();
    if (mapping.isValid())
    {
        amount.store(static_cast<float>(mapping.getProperty(MacroTreeIDs::amount, 0.0)));
        mapped.store(true);
    }
    else
    {
        amount.store(0.0f);
        mapped.store(false);
    }
}

void MacroListener::report()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // The direct call below delivers the newest values, so an update still queued would only
        // repeat them.
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
    {
        // Triggers that pile up before delivery merge into one callback, which reads the latest
        // values.
        triggerAsyncUpdate();
    }
}

void MacroListener::handleAsyncUpdate()
{
    if (callback)
        callback(amount.load(), mapped.load());
}

bool MacroListener::isTargetMapping(const juce::ValueTree& mapping) const
{
    return mapping.getProperty(MacroTreeIDs::id).toString() == targetID;
}

void MacroListener::valueTreePropertyChanged(juce::ValueTree& changedTree, const juce::Identifier& property)
{
    if (property == MacroTreeIDs::amount && isTargetMapping(changedTree))
    {
        amount.store(static_cast<float>(changedTree.getProperty(MacroTreeIDs::amount, 0.0)));
        report();
    }
}

void MacroListener::valueTreeChildAdded(juce::ValueTree&, juce::ValueTree& child)
{
    if (isTargetMapping(child))
    {
        amount.store(static_cast<float>(child.getProperty(MacroTreeIDs::amount, 0.0)));
        mapped.store(true);
        report();
    }
}

void MacroListener::valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree& child, int)
{
    // The child has already left the tree but keeps its properties, so its id can still be
    // matched.
    if (isTargetMapping(child))
    {
        amount.store(0.0f);
        mapped.store(false);
        report();
    }
}

void MacroListener::valueTreeRedirected(juce::ValueTree&)
{
    // A redirected tree refers to other data without add or remove callbacks, so the cache is read
    // afresh.
    readMapping();
    report();
}
} // namespace Tarvik
