#pragma once

#include "Finish.h"
#include "ImageManifest.h"

#include <juce_graphics/juce_graphics.h>

// Draws the pictures of the manifest. Every drawing routine paints one frame into the given area (the
// frame's rectangle in the image, origin at its top left after translation) from the frame index, the
// finish and the entry's argument.
namespace Painter
{
struct Frame
{
    juce::Rectangle<float> area;
    int index = 0;
    int count = 1;
    const Finish& finish;
    const juce::String& argument;

    float position() const
    {
        return count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.0f;
    }
};

using Routine = void (*)(juce::Graphics&, const Frame&);

// The routine for a manifest kind, or null.
Routine find(const juce::String& kind);

// The whole picture of an entry (all its frames), or a null image for an unknown kind or an SVG entry.
juce::Image paint(const ManifestEntry& entry);
// The text of an SVG entry.
juce::String paintSvg(const ManifestEntry& entry);

// Kinds, by family.
void knob(juce::Graphics&, const Frame&);
void knobShadow(juce::Graphics&, const Frame&);
void knobGlow(juce::Graphics&, const Frame&);
void focusCorner(juce::Graphics&, const Frame&);

void thumb(juce::Graphics&, const Frame&);
void sliderGlow(juce::Graphics&, const Frame&);
void sliderGlowStatic(juce::Graphics&, const Frame&);
void sliderGlowStrip(juce::Graphics&, const Frame&);
void grading(juce::Graphics&, const Frame&);

void rocker(juce::Graphics&, const Frame&);
void rockerLamp(juce::Graphics&, const Frame&);
void noiseSwitch(juce::Graphics&, const Frame&);
void filterSwitch(juce::Graphics&, const Frame&);
void octaveRocker(juce::Graphics&, const Frame&);

void button(juce::Graphics&, const Frame&);
void squareToggle(juce::Graphics&, const Frame&);
void rectToggle(juce::Graphics&, const Frame&);
void clearLabel(juce::Graphics&, const Frame&);
void bypassLight(juce::Graphics&, const Frame&);
void lock(juce::Graphics&, const Frame&);

void waveformOff(juce::Graphics&, const Frame&);
void waveformOn(juce::Graphics&, const Frame&);
void delayIcon(juce::Graphics&, const Frame&);

void ppcPad(juce::Graphics&, const Frame&);
void whiteKey(juce::Graphics&, const Frame&);
void blackKey(juce::Graphics&, const Frame&);

void editorBackground(juce::Graphics&, const Frame&);
void mainSection(juce::Graphics&, const Frame&);
void fxSection(juce::Graphics&, const Frame&);

juce::String cogSvg(int size);

// The instrument's and maker's names, for the editor's logo.
juce::Image logo(int width, int height);
} // namespace Painter
