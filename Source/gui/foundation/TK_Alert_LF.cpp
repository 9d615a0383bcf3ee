/*
 * Places the logo in the box's top-left corner, then leaves all the drawing to the base class's
 * paintAlertBox.
 */
#include "gui/foundation/TK_Alert_LF.h"

void TK_Alert_LF::drawAlert(juce::Graphics& g, juce::Rectangle<int> area, juce::String title,
                            juce::String message)
{
    const auto box = getAlertBox(area, getFontScale());
    const auto w = static_cast<float>(box.getWidth());
    const auto h = static_cast<float>(box.getHeight());
    AlertStyle style;
    // Offsets and size are fractions of the box, cut to whole pixels: a 400 by 200 box gives a 90
    // by 40 logo area, 10 in and 5 down.
    style.logoArea = juce::Rectangle<int>(box.getX() + static_cast<int>(0.025f * w),
                                          box.getY() + static_cast<int>(0.025f * h),
                                          static_cast<int>(0.225f * w), static_cast<int>(0.2f * h))
                         .toFloat();
    style.messageMinimumHorizontalScale = 0.0f;
    paintAlertBox(g, box, title, message, style);
}
