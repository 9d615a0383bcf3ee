#pragma once

#include "gui/foundation/BrowserFontScale.h"
#include "gui/foundation/UPB_StyleSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <memory>

// The look of the patch browser and its alerts: dark panels, rounded buttons outlined in the highlight
// colour, list rows in alternating shades, a slim scrollbar thumb, "Sintony" and "Oswald" text scaled by
// the browser font scale, and an in-window alert box with the maker's logo. Its colours come from the
// style sheet it owns; with the product's sheet the highlight follows the editor skin.
class TKJuce_UPB_LookAndFeel : public juce::LookAndFeel_V4
{
public:
    TKJuce_UPB_LookAndFeel();
    explicit TKJuce_UPB_LookAndFeel(std::unique_ptr<UPB_StyleSheet> sheet);
    ~TKJuce_UPB_LookAndFeel() override;

    UPB_StyleSheet& getStyleSheet() { return *styleSheet; }
    // The process's browser font scale, which every look of the browser and of the alerts reads.
    float getFontScale() const { return browserFontScale; }
    juce::Font getSintonyFont() const { return ::getSintonyFont(); }
    juce::Font getOswaldFont() const { return ::getOswaldFont(); }

    // Sets the colour table from the style sheet; the sheet calls it when its colours change.
    void applyColours();

    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                       int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent(juce::Component&) override;
    // What the focus outline of that component draws; a text bar gets the grey rounded frame.
    std::unique_ptr<juce::FocusOutline::OutlineWindowProperties>
    createFocusOutlineProperties(juce::Component&);

    virtual void drawAlert(juce::Graphics&, juce::Rectangle<int> area, juce::String title,
                           juce::String message);

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& colour, bool highlighted,
                              bool down) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawImageButton(juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                         const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;
    void fillTextEditorBackground(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont(juce::Label&) override;
    void drawLabel(juce::Graphics&, juce::Label&) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float startAngle, float endAngle, juce::Slider&) override;
    void drawProgressBar(juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                         const juce::String& text) override;

    void drawMidiNoteSlider(juce::Graphics&, juce::Slider&);
    // textRight: where the row's text must end, left of what the row shows beside it (the patch list's
    // icons); the text never reaches under the right-hand strip either.
    void drawPatchListRow(int row, juce::Graphics&, int width, int height, const juce::String& text,
                          bool selected, int textRight = std::numeric_limits<int>::max());
    void drawListRow(int row, juce::Graphics&, int width, int height, const juce::String& text,
                     bool selected);
    void drawProgramChangeRow(int row, juce::Graphics&, int width, int height, const juce::String& patchName,
                              const juce::String& slotName, bool selected);

    // The maker's logo as the alerts draw it; a null image when it cannot be decoded.
    static juce::Image getLogo();

    float textIndent = 0.015f;
    float buttonFontRatio = 0.8f;

protected:
    // The alert box shared by the browser's and the panels' alerts, which place the logo differently and
    // squeeze a long message differently.
    struct AlertStyle
    {
        juce::Rectangle<float> logoArea;
        float messageMinimumHorizontalScale = 1.0f;
    };
    static juce::Rectangle<int> getAlertBox(juce::Rectangle<int> area, float fontScale);
    void paintAlertBox(juce::Graphics&, juce::Rectangle<int> box, const juce::String& title,
                       const juce::String& message, const AlertStyle& style);

private:
    juce::Colour rowColour(int row) const;
    void drawRowText(juce::Graphics&, int width, int height, const juce::String& text,
                     int textRight = std::numeric_limits<int>::max());
    void fillRowStrip(juce::Graphics&, int w2, int h2);
    // The left edge of the right-hand strip of a row of that width.
    static int stripLeft(int width);

    std::unique_ptr<UPB_StyleSheet> styleSheet;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TKJuce_UPB_LookAndFeel)
};
