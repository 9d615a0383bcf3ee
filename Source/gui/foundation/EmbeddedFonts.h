#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The typefaces compiled into the program. On Linux JUCE cannot find a typeface made from memory by its
// family name, so every name the editor uses is resolved here; the look-and-feel below does it for every
// font of the process, since JUCE asks the default look-and-feel whenever a font needs its typeface.
namespace EmbeddedFonts
{
juce::Typeface::Ptr oswald();
juce::Typeface::Ptr sintony(bool bold = false);
juce::Typeface::Ptr sevenSegmentItalic();
juce::Typeface::Ptr fourteenSegmentItalic();
juce::Typeface::Ptr sans(bool bold = false);

// The read-outs' face ("Digital-7 Italic"): digits and the signs a seven-segment display shows from the
// seven-segment italic, letters and the other signs it has from the fourteen-segment italic, and every
// other character from the sans, slanted and scaled to stand as high as the digits.
juce::Typeface::Ptr readout();

// The embedded typeface for a font's family name ("Oswald", "Sintony", "Digital-7 Italic" (the read-outs'
// face), "Arial" and the default sans-serif name), or null when the name is not one of ours.
juce::Typeface::Ptr find(const juce::Font& font);

// A font of an embedded typeface at the given height.
juce::Font font(juce::Typeface::Ptr typeface, float height);
} // namespace EmbeddedFonts

// Fonts of the framework's default height whose typeface is named "Sintony", "Oswald" or "Digital-7 Italic":
// the name resolves to the embedded typeface while an editor is open (ScopedEmbeddedFonts below).
juce::Font loadSintonyTypeface();
juce::Font loadOswaldTypeface();
juce::Font loadDigital7ItalicTypeface();

class EmbeddedFontsLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;
};

// While one of these lives, the process's default look-and-feel resolves the embedded names; the last one
// to go restores the previous default. Editors and tools hold one each.
class ScopedEmbeddedFonts
{
public:
    ScopedEmbeddedFonts();
    ~ScopedEmbeddedFonts();

private:
    struct Installer;
    juce::SharedResourcePointer<Installer> installer;

    JUCE_DECLARE_NON_COPYABLE(ScopedEmbeddedFonts)
};
