#pragma once

#include "gui/foundation/EmbeddedFonts.h"

// The look-and-feel of one editor window: the skin's label, button and menu colours live here rather than
// in the process's default look-and-feel, so two open instances with different skins keep their own.
// It resolves the embedded typefaces as the default does.
class Zorvan_EditorLookAndFeel : public EmbeddedFontsLookAndFeel
{
public:
    Zorvan_EditorLookAndFeel();

    // Skin 0, 1 or 2; any other value changes no colour.
    void applySkin(int skin);
};
