#pragma once

#include "gui/foundation/FilmStripImage.h"
#include "gui/foundation/SliderAttachment.h"

#include <memory>

/** A film-strip knob or rocker together with the attachment that binds it; the
 * attachment goes first. */
class TK_FilmStripComponentWrapper
{
public:
    TK_FilmStripComponentWrapper(juce::Image strip, int numFrames, bool horizontal);
    virtual ~TK_FilmStripComponentWrapper();

    FilmStripImage filmStrip;
    std::unique_ptr<SliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE(TK_FilmStripComponentWrapper)
};
