#pragma once

#include "gui/foundation/FontFace.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <utility>
#include <vector>

/**
    Typefaces of the system's own that draw what the embedded faces lack: names, authors, notes and messages
    are the user's and may hold any character. Each is found by its file in the font folders, in this order:
    DejaVu Sans (Latin, Greek, Cyrillic, Hebrew, Arabic and most signs), Droid Sans Fallback (Chinese,
    Japanese, Korean), GNU Unifont and its upper planes (every other character, as a last resort), and Noto
    Color Emoji (emoji in colour, each sequence of them one picture: shaped text only). The
    packages that install them are in tools/install-deps.sh. A face's file is read when a glyph of it is first
    drawn; until then only its character map is kept.
*/
class SystemFallbackFonts
{
public:
    struct Face
    {
        // Drawn one glyph a character, as the framework lays text out.
        juce::Typeface::Ptr typeface;
        // The same face for shaped text, its glyphs by their numbers in the file.
        std::shared_ptr<FontFace> font;
        // A face of colour pictures (emoji) rather than outlines.
        bool pictures = false;
        // The characters the face maps to glyphs of its own, as sorted ranges of first and last.
        std::vector<std::pair<juce::juce_wchar, juce::juce_wchar>> characters;
        // The height of its capital H in the framework's units (the face's line height is 1); 0 without one.
        float capitalHeight = 0.0f;

        bool has(juce::juce_wchar character) const;
    };

    // The faces found, in the order above; a face whose file is missing is left out. Each call finds them
    // anew: the caller keeps them for as long as the framework runs.
    static std::vector<Face> find();

    // The folders searched: the user's font folders, then "fonts" under each of the XDG data folders.
    static juce::Array<juce::File> fontFolders();

    // The characters a font file maps to glyphs of its own, as sorted ranges, and its capital H's height.
    static Face describe(const void* data, size_t size);
    static Face describe(const juce::File& file);
};
