/*
 * Holds the colour table for each skin and measures how well two colours stand apart. The table is
 * filled field by field over the struct's defaults, so a case states only what differs from them
 * or has no default.
 */
#include "Finish.h"

#include <cmath>

Finish Finish::forSkin(int skin)
{
    Finish f;
    f.skin = skin;
    switch (skin)
    {
    case 0:
        f.name = "MKI";
        f.panel = juce::Colour(0xffeceae4);
        f.panelEdge = juce::Colour(0xffcfcbc2);
        f.legend = juce::Colour(0xff161616);
        f.line = juce::Colour(0xff3a3835);
        f.header = juce::Colour(0xffd3cfc6);
        // Copied by value, so legend has to be assigned first.
        f.headerLegend = f.legend;
        f.accent = juce::Colour(0xffb8d7db);
        f.keyFace = juce::Colour(0xffe9e7e1);
        f.keyIcon = juce::Colour(0xff1c1c1c);
        f.buttonFace = juce::Colour(0xffe6e4dd);
        // The only case that overrides the default of true.
        f.darkPanel = false;
        break;
    case 1:
        f.name = "MKII";
        f.panel = juce::Colour(0xff141312);
        f.panelEdge = juce::Colour(0xff0a0909);
        f.legend = juce::Colour(0xff998a46);
        f.line = juce::Colour(0xff7a6f39);
        f.header = juce::Colour(0xff1c1a17);
        f.headerLegend = f.legend;
        f.accent = juce::Colour(0xff998a46);
        f.keyFace = juce::Colour(0xff1d1c1a);
        f.keyIcon = juce::Colour(0xffa8984f);
        f.buttonFace = juce::Colour(0xff998a46);
        break;
    default:
        // Any unknown number lands here and is rewritten to 2, so code that tests finish.skin sees
        // 0, 1 or 2.
        f.skin = 2;
        f.name = "MKIII";
        f.panel = juce::Colour(0xff2e2f31);
        f.panelEdge = juce::Colour(0xff222325);
        f.legend = juce::Colour(0xffd2d2d2);
        f.line = juce::Colour(0xff8c8d90);
        f.header = juce::Colour(0xfffe5000);
        f.headerLegend = juce::Colour(0xff121212);
        f.accent = juce::Colour(0xfffe5000);
        f.keyFace = juce::Colour(0xff3b3c3f);
        f.keyIcon = juce::Colour(0xffd0d0d0);
        f.buttonFace = juce::Colour(0xfffe5000);
        break;
    }
    return f;
}

// The order of the arguments does not matter, as the lighter colour is always divided by the
// darker. White on black gives 1.05 / 0.05 = 21 and equal colours give 1. Alpha is ignored.
double Finish::contrast(juce::Colour a, juce::Colour b)
{
    auto luminance = [](juce::Colour c)
    {
        auto channel = [](juce::uint8 v)
        {
            const auto s = v / 255.0;
            // Undoes the sRGB transfer curve, because the weights below apply to linear light.
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.getRed()) + 0.7152 * channel(c.getGreen()) + 0.0722 * channel(c.getBlue());
    };
    const auto la = luminance(a);
    const auto lb = luminance(b);
    return (juce::jmax(la, lb) + 0.05) / (juce::jmin(la, lb) + 0.05);
}
