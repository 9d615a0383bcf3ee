/*
 * Passes the events of a followed tree on to the owner's functions. The constructor registers with
 * the tree through a stored pointer and the destructor deregisters through the same one, so that
 * pointer must not be redirected in between without moving the registration too.
 */
#include "gui/foundation/TK_ValueTreeListener.h"

TK_ValueTreeListener::TK_ValueTreeListener(juce::ValueTree& treeToFollow)
    : tree(&treeToFollow)
{
    tree->addListener(this);
}

TK_ValueTreeListener::~TK_ValueTreeListener()
{
    if (tree != nullptr)
        tree->removeListener(this);
}

void TK_ValueTreeListener::resendAllProperties()
{
    if (tree == nullptr)
        return;
    // The count is read at each step, because a handler may add or remove properties.
    for (int i = 0; i < tree->getNumProperties(); ++i)
        valueTreePropertyChanged(*tree, tree->getPropertyName(i));
}

void TK_ValueTreeListener::valueTreePropertyChanged(juce::ValueTree& changed,
                                                    const juce::Identifier& property)
{
    if (onPropertyChanged)
        onPropertyChanged(changed, property);
}

void TK_ValueTreeListener::valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child)
{
    if (onChildAdded)
        onChildAdded(parent, child);
}

void TK_ValueTreeListener::valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    if (onChildRemoved)
        onChildRemoved(parent, child, index);
}
