#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
/**
    Stands in for a window's list of areas to repaint: set on a component that is on no window, it keeps
    every area that the component and everything inside it ask to have repainted, in the component's
    coordinates. The component owns it (juce::Component::setCachedComponentImage).
*/
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    /** Puts a new recorder on the component, which must be visible; the component owns it. */
    static RepaintRecorder& attachTo(juce::Component& component)
    {
        auto* recorder = new RepaintRecorder(component);
        component.setCachedComponentImage(recorder);
        return *recorder;
    }

    /** The areas asked for since the last call, within the component, and forgets them. */
    juce::RectangleList<int> take()
    {
        auto result = everything ? juce::RectangleList<int>(owner.getLocalBounds()) : areas;
        result.clipTo(owner.getLocalBounds());
        areas.clear();
        everything = false;
        return result;
    }

    /** The share of the component's area that the areas cover. */
    double shareOf(const juce::RectangleList<int>& list) const
    {
        double covered = 0.0;
        for (const auto& r : list)
            covered += static_cast<double>(r.getWidth()) * r.getHeight();
        const auto whole = static_cast<double>(owner.getWidth()) * owner.getHeight();
        return whole > 0.0 ? covered / whole : 0.0;
    }

    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        everything = true;
        return false;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.add(area);
        return false;
    }
    void releaseResources() override {}

private:
    explicit RepaintRecorder(juce::Component& component)
        : owner(component)
    {
    }

    juce::Component& owner;
    juce::RectangleList<int> areas;
    bool everything = false;
};
} // namespace test
