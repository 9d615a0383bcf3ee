#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The list of every picture the editor asks of the resource archive, read from images.manifest (its
// header describes the format). The painter draws from it; the tests check the archive against it.
struct ManifestEntry
{
    juce::String name;
    int frameWidth = 0;
    int frameHeight = 0;
    int frames = 1;
    bool horizontal = false; // film strip frames side by side rather than stacked
    int skinMask = 0;        // bit s set: skin s asks for the name
    juce::String kind;       // how the painter draws it
    juce::String argument;

    bool isForSkin(int skin) const { return (skinMask >> skin & 1) != 0; }
    // The skin whose finish the picture is painted in.
    int paintedSkin() const;
    int imageWidth() const { return horizontal ? frameWidth * frames : frameWidth; }
    int imageHeight() const { return horizontal ? frameHeight : frameHeight * frames; }
    bool isSvg() const { return name.endsWithIgnoreCase(".svg"); }
};

struct ImageManifest
{
    static constexpr int numSkins = 3;

    // Empty with `error` set when a line cannot be read.
    static ImageManifest parse(const juce::String& text);
    static ImageManifest load(const juce::File& file);

    std::vector<ManifestEntry> entries;
    juce::String error;

    const ManifestEntry* find(const juce::String& name) const;
    juce::StringArray namesForSkin(int skin) const;
};
