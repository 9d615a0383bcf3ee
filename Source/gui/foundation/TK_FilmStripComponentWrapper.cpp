/*
 * Hands the image and frame layout to the control, which has no attachment until one is set.
 */
#include "gui/foundation/TK_FilmStripComponentWrapper.h"

TK_FilmStripComponentWrapper::TK_FilmStripComponentWrapper(juce::Image strip, int numFrames, bool horizontal)
    : filmStrip(std::move(strip), numFrames, horizontal)
{
}

TK_FilmStripComponentWrapper::~TK_FilmStripComponentWrapper()
{
    attachment.reset();
}
