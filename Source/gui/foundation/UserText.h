#pragma once

#include "gui/foundation/ShapedText.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

/**
    How every text a user may have written (names, authors, notes, tags, folders, messages that quote them) is
    measured and drawn: laid out by ShapedText, in every script as its readers write it, and placed, cut and
    fitted as the framework's juce::Graphics::drawText and drawFittedText place, cut and fit text, whose
    places the editor's layouts were made for. Texts drawn again and again (a row at every repaint) are laid
    out once: the last few hundred layouts are kept.
*/
namespace UserText
{
// The text in the graphics' font and colour on one line, placed in the area by the justification; a text
// too wide for it is cut after as much as fits, and ends in "..." when useEllipsis. Line breaks are drawn as
// spaces.
void drawText(juce::Graphics&, const juce::String& text, juce::Rectangle<float> area,
              juce::Justification justification, bool useEllipsis = true);
void drawText(juce::Graphics&, const juce::String& text, juce::Rectangle<int> area,
              juce::Justification justification, bool useEllipsis = true);
void drawText(juce::Graphics&, const juce::String& text, int x, int y, int width, int height,
              juce::Justification justification, bool useEllipsis = true);

// The text fitted into the area on at most maximumLines lines: on one line when it fits, squeezed as far as
// minimumHorizontalScale allows (0: the framework's default), else broken into lines at spaces in a font
// made smaller to fit them, the last line ending in "..." when the rest does not fit. A text with line
// breaks is broken there and at spaces where a line is too wide.
void drawFittedText(juce::Graphics&, const juce::String& text, juce::Rectangle<int> area,
                    juce::Justification justification, int maximumLines, float minimumHorizontalScale = 0.0f);

// The width of the text on one line in the font.
float getStringWidth(const juce::Font& font, const juce::String& text);

// The text laid out in the font, wrapped at a width (0: not wrapped), as kept from an earlier call.
std::shared_ptr<const ShapedText> layOut(const juce::String& text, const juce::Font& font,
                                         float wrapWidth = 0.0f, int maxLines = 0);

// As much of the text as fits on one line of the width in the font, with the ellipsis after it when that
// is not all (only the ellipsis when nothing fits); the text itself when it fits.
std::shared_ptr<const ShapedText> layOutCut(const juce::String& text, const juce::Font& font, float width,
                                            const juce::String& ellipsis = "...");

// As much of the text as fits with the ellipsis after it, by a measure of a cut text's width: the longest
// beginning, cut between clusters and without the spaces it ends in, whose cut measures no more than the
// width (only the ellipsis when none does). The whole line's advances give the first guess.
juce::String cutToWidth(const juce::String& text, const juce::Font& font, float width,
                        const juce::String& ellipsis,
                        const std::function<float(const juce::String&)>& widthOf);

// Draws laid out lines: line by line from the top of the area, each placed by the horizontal part of the
// justification, the whole block by its vertical part.
void drawLines(juce::Graphics&, const ShapedText& text, juce::Rectangle<float> area,
               juce::Justification justification);
} // namespace UserText
