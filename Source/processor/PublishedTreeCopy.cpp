#include "PublishedTreeCopy.h"

PublishedTreeCopy::PublishedTreeCopy(juce::ValueTree& treeToFollow)
    : tree(treeToFollow)
{
    publish();
    tree.addListener(this);
}

PublishedTreeCopy::~PublishedTreeCopy()
{
    tree.removeListener(this);
}

juce::ValueTree PublishedTreeCopy::copy() const
{
    juce::ValueTree held;
    {
        const std::lock_guard<std::mutex> guard(lock);
        held = published;
    }
    // Nothing edits a published copy: readers may copy it side by side, outside the lock.
    return held.createCopy();
}

void PublishedTreeCopy::publish()
{
    auto fresh = tree.createCopy();
    const std::lock_guard<std::mutex> guard(lock);
    std::swap(published, fresh);
}
