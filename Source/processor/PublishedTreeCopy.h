#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <mutex>

/**
    A copy of a tree that follows every change of it, for threads that read the tree while another thread
    writes it.

    juce::ValueTree has no lock. The message thread writes the settings and "processor_data" (the editor's
    size on every resize, a settings row, an effect lock, the host's tempo) while a host may save its
    project on a thread of its own. This listens to the tree and, after each change the tree reports,
    replaces its copy with a fresh one, on the writer's thread; a reader takes a copy of that. The published
    copy is never edited, only replaced, under a lock held for a handle's swap by the writer and by readers,
    never by the audio thread (which writes none of these trees). So a reader gets the tree whole, as it
    stood between two changes, and never waits for the writer's thread to come round.
*/
class PublishedTreeCopy : private juce::ValueTree::Listener
{
public:
    /** Listens to the tree, which must outlive this object, and publishes what it holds now. */
    explicit PublishedTreeCopy(juce::ValueTree& treeToFollow);
    ~PublishedTreeCopy() override;

    PublishedTreeCopy(const PublishedTreeCopy&) = delete;
    PublishedTreeCopy& operator=(const PublishedTreeCopy&) = delete;

    /** A deep copy of the tree as last published, the caller's own. Any thread but the audio thread. */
    juce::ValueTree copy() const;

private:
    void publish();

    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { publish(); }
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override { publish(); }
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override { publish(); }
    void valueTreeChildOrderChanged(juce::ValueTree&, int, int) override { publish(); }
    void valueTreeRedirected(juce::ValueTree&) override { publish(); }

    juce::ValueTree& tree;
    mutable std::mutex lock;
    juce::ValueTree published;
};
