#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Dims what lies under it: black at the given opacity, as a rounded rectangle over the whole component.
class TranslucentOverlay : public juce::Component
{
public:
    explicit TranslucentOverlay(float opacity = 0.4f, float cornerSize = 33.0f);
    ~TranslucentOverlay() override;

    void paint(juce::Graphics& g) override;

    /** The skins differ in their corners; the panels set them on a skin change. */
    void setCornerSize(float newCornerSize);
    /** Square corners on skins 0 and 2, rounded ones (33) on skin 1; another value changes nothing. */
    void setCornersForSkin(int skin);

    const float opacity;
    float cornerSize;

private:
    JUCE_DECLARE_NON_COPYABLE(TranslucentOverlay)
};
