#pragma once

#include "gui/foundation/FrameClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TKJuce_Slider;

/**
    Asks a fader to repaint only the stretch of its track between its thumb's old and new places when its
    value is all that changed since it was last painted: everything else a fader draws (the track's glow and
    grading, the focus corners, the learn number) stays where it was, and the window paints only that
    stretch of the panel's picture. Any other change, or a value drawn elsewhere too (the macro modulation
   strip while the coronas show), repaints the whole fader as before. A value drawn as the one shown (a knob's
    frame, a thumb's pixel) asks no repaint at all. In a window on the screen the fader asks once a frame,
   just before the window paints, for what changed since it was painted: the places a host's values moved it
   through in between are never painted.

    It stands in the slider's place for the framework's repaint requests (as a cached image would, caching
    nothing): the slider owns it, and painting goes on as if it were not there.
*/
class FaderRepaint : public juce::CachedComponentImage,
                     private juce::ComponentListener,
                     private FrameClock::Task
{
public:
    explicit FaderRepaint(TKJuce_Slider& fader);
    ~FaderRepaint() override;

    void paint(juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}

private:
    // What the fader's look draws from, its value apart.
    struct Drawn
    {
        juce::Rectangle<int> bounds;
        const juce::LookAndFeel* look = nullptr;
        const juce::ImagePixelData* thumb = nullptr;
        bool enabled = false, assigned = false, corona = false, blink = false, blinkTimer = false,
             learn = false;
        bool xModulated = false, xModFocus = false, xModTarget = false;
        float modulationDepth = 0.0f, macroAmount = 0.0f;
        bool operator==(const Drawn&) const;
    };

    // A fader hidden, moved or put elsewhere is drawn whole when it next shows: what its window showed of it
    // is gone. (Showing it again asks for its repaint before any listener hears of it.)
    void componentVisibilityChanged(juce::Component&) override { painted = false; }
    void componentMovedOrResized(juce::Component&, bool, bool) override { painted = false; }
    void componentParentHierarchyChanged(juce::Component&) override
    {
        painted = false;
        clockFound = false;
    }
    void frameArrived() override;
    FrameClock* frameClock();
    // Asks the repaint of what changed since the fader was painted; true: the whole fader.
    bool askRepaint();

    Drawn now() const;
    // Whether the present value is drawn as the value last painted was: the same frame of a knob's strip,
    // the thumb on the same pixel.
    bool landsWhereDrawn(const Drawn&) const;
    // Where the thumb is drawn at the fader's present value.
    juce::Rectangle<float> thumbAt() const;

    TKJuce_Slider& fader;
    bool painted = false;
    Drawn lastDrawn;
    double lastValue = 0.0;
    // The clock of the window the fader is in, looked up once it is needed after each move to another parent.
    FrameClock* clock = nullptr;
    bool clockFound = false;
};
