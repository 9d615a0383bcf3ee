#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TKJuce_UPB_PatchList;

// The component over one row of the patch list: the heart that toggles the patch's favourite flag and
// the badge of an alpha patch. Outside program-change mode clicks pass through to the list box row
// below; in program-change mode the row takes them to mark patches and to start drags towards the
// program-change slots.
class PatchListboxRowComponent : public juce::Component
{
public:
    PatchListboxRowComponent(TKJuce_UPB_PatchList& owner, int row);
    ~PatchListboxRowComponent() override;

    // Shows the list's entry at that row.
    void update(int newRow);

    void paint(juce::Graphics&) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;

    // Where the text of a row of that width ends: an indent (a share of the width) left of the first icon
    // the row shows (the alpha badge where it has one, else the heart), so that no name runs under them.
    static int textRight(int width, bool showsAlphaBadge, float indent);

    // The drag picture: the label in white on black.
    static juce::Image createDragImage(const juce::String& label, int width, int height);

    int row = -1;
    juce::ValueTree entry;
    TKJuce_UPB_PatchList& owner;
    juce::String dragDescription{"ProgramChange"};
    juce::ImageButton favouriteButton;
    juce::Image heartFilled, heartOutline;
    juce::ImageButton alphaIcon;
    juce::Image alphaBadge;
    bool wasFirstSelected = false;

private:
    void setAlphaImages(juce::Colour overlay);
    void setHeartImages(juce::Colour overlay);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatchListboxRowComponent)
};
