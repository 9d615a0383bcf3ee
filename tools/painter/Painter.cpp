/*
 * Looks up a drawing routine by the manifest entry's kind and runs it once per frame, so a strip
 * of frames ends up side by side or stacked in one image. The routines see only their own frame,
 * with its top left at the origin, and never learn where it lies in the strip. SVG entries bypass
 * that path and come back as text from paintSvg.
 */
#include "Painter.h"

#include "Light.h"

#include <map>

namespace Painter
{
Routine find(const juce::String& kind)
{
    // Built on the first call and kept. A kind missing here, such as "cog", yields null, which
    // paint turns into a null image.
    static const std::map<juce::String, Routine> routines{
        {"knob", knob},
        {"knob-shadow", knobShadow},
        {"knob-glow", knobGlow},
        {"focus-corner", focusCorner},
        {"thumb", thumb},
        {"slider-glow", sliderGlow},
        {"slider-glow-static", sliderGlowStatic},
        {"slider-glow-strip", sliderGlowStrip},
        {"grading", grading},
        {"rocker", rocker},
        {"rocker-lamp", rockerLamp},
        {"noise-switch", noiseSwitch},
        {"filter-switch", filterSwitch},
        {"octave-rocker", octaveRocker},
        {"button", button},
        {"square-toggle", squareToggle},
        {"rect-toggle", rectToggle},
        {"clear-label", clearLabel},
        {"bypass-light", bypassLight},
        {"lock", lock},
        {"waveform-off", waveformOff},
        {"waveform-on", waveformOn},
        {"delay-icon", delayIcon},
        {"ppc-pad", ppcPad},
        {"white-key", whiteKey},
        {"black-key", blackKey},
        {"editor-background", editorBackground},
        {"main-section", mainSection},
        {"fx-section", fxSection},
    };
    const auto found = routines.find(kind);
    return found == routines.end() ? nullptr : found->second;
}

juce::Image paint(const ManifestEntry& entry)
{
    const auto routine = find(entry.kind);
    if (routine == nullptr || entry.isSvg())
        return {};

    // A software image: the same pixels on every machine.
    juce::Image image(juce::Image::ARGB, entry.imageWidth(), entry.imageHeight(), true,
                      juce::SoftwareImageType());
    const auto finish = Finish::forSkin(entry.paintedSkin());
    juce::Graphics g(image);
    for (int index = 0; index < entry.frames; ++index)
    {
        // With 40 pixel wide horizontal frames, index 2 starts at x = 80, y = 0.
        const auto x = entry.horizontal ? index * entry.frameWidth : 0;
        const auto y = entry.horizontal ? 0 : index * entry.frameHeight;
        juce::Graphics::ScopedSaveState state(g);
        // Clip before moving the origin: the rectangle is in image coordinates, and after
        // setOrigin it would be shifted twice. The clip keeps shadows and glows out of
        // neighbouring frames, and the saved state undoes both steps before the next one.
        g.reduceClipRegion(x, y, entry.frameWidth, entry.frameHeight);
        g.setOrigin(x, y);
        // Frame holds references to the finish and the argument, so both must outlive the
        // routine's call.
        const Frame frame{juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(entry.frameWidth),
                                                 static_cast<float>(entry.frameHeight)),
                          index, entry.frames, finish, entry.argument};
        routine(g, frame);
    }
    return image;
}

juce::String paintSvg(const ManifestEntry& entry)
{
    if (entry.kind == "cog")
        return cogSvg(entry.frameWidth);
    return {};
}
} // namespace Painter
