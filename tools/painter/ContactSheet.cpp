/*
 * Composes one tall image of labelled thumbnails for a single skin. Each matching manifest entry
 * is fetched through the caller's callback, shrunk, and sorted into backgrounds, ordinary tiles or
 * glow frames, with the glow frames merged into one tile at the end. A layout pass then assigns a
 * rectangle to each tile, and only after it is the sheet's height known, so the image is created
 * and drawn last. The layout keeps pointers into the tile vectors, so these must be complete
 * before it starts.
 */
#include "ContactSheet.h"

#include "Finish.h"

#include "gui/foundation/EmbeddedFonts.h"

namespace
{
constexpr int sheetWidth = 2600;
constexpr int margin = 30;
constexpr int labelHeight = 44;
constexpr int maxTile = 300;

struct Tile
{
    juce::String label;
    juce::Image picture; // already composed at its shown size
};

// The offset runs along one axis only: frame 3 of a horizontal strip with 64 px frames starts at x
// 192, y 0. The result refers to the strip's pixels and is not a copy. The index is not checked
// here, so callers keep it below entry.frames.
juce::Image frameOf(const juce::Image& strip, const ManifestEntry& entry, int frame)
{
    const auto x = entry.horizontal ? frame * entry.frameWidth : 0;
    const auto y = entry.horizontal ? 0 : frame * entry.frameHeight;
    return strip.getClippedImage({x, y, entry.frameWidth, entry.frameHeight});
}

juce::Image scaledToFit(const juce::Image& image, int maxWidth, int maxHeight)
{
    // The tighter limit decides and the proportions stay: 1200 by 600 into 300 by 300 gives min(1,
    // 0.25, 0.5), so 300 by 150. The 1.0 keeps small pictures from being enlarged.
    const auto scale = juce::jmin(1.0, static_cast<double>(maxWidth) / image.getWidth(),
                                  static_cast<double>(maxHeight) / image.getHeight());
    if (scale >= 1.0)
        return image;
    // A very long, thin picture could round to 0 px on its short side, hence the floor of 1.
    return image.rescaled(juce::jmax(1, juce::roundToInt(image.getWidth() * scale)),
                          juce::jmax(1, juce::roundToInt(image.getHeight() * scale)),
                          juce::Graphics::highResamplingQuality);
}

// Several frames side by side.
juce::Image row(const juce::Array<juce::Image>& frames, int gap)
{
    int width = 0, height = 0;
    for (const auto& f : frames)
        width += f.getWidth() + gap, height = juce::jmax(height, f.getHeight());
    // The loop adds a gap after each frame, so one is taken off again: five 100 px frames with a
    // gap of 12 make 548. An empty list yields a 1 by 1 transparent image.
    juce::Image out(juce::Image::ARGB, juce::jmax(1, width - gap), juce::jmax(1, height), true,
                    juce::SoftwareImageType());
    juce::Graphics g(out);
    int x = 0;
    for (const auto& f : frames)
    {
        g.drawImageAt(f, x, 0);
        x += f.getWidth() + gap;
    }
    return out;
}
} // namespace

juce::Image makeContactSheet(const ImageManifest& manifest, int skin,
                             const std::function<juce::Image(const ManifestEntry&)>& imageFor)
{
    const auto finish = Finish::forSkin(skin);
    std::vector<Tile> tiles;
    std::vector<Tile> backgrounds;
    juce::Array<juce::Image> glowFrames;

    for (const auto& entry : manifest.entries)
    {
        if (!entry.isForSkin(skin) || entry.isSvg())
            continue;
        const auto image = imageFor(entry);
        // Pictures the callback cannot supply are left out, and the count in the title leaves them
        // out too.
        if (!image.isValid())
            continue;
        if (entry.frameWidth >= 1000)
        {
            // Two backgrounds and three margins fill the sheet exactly: (2600 - 90) / 2 is 1255 px
            // each.
            backgrounds.push_back({entry.name, scaledToFit(image, (sheetWidth - 3 * margin) / 2, 900)});
            continue;
        }
        if (entry.kind == "knob-glow")
        {
            // Glow pictures are separate entries numbered by their argument; keeping multiples of
            // 11 takes ten from 0 to 99.
            if (entry.argument.getIntValue() % 11 == 0)
                glowFrames.add(scaledToFit(image, 100, 100));
            continue;
        }
        if (entry.frames > 1)
        {
            juce::Array<juce::Image> shown;
            const int count = entry.frames >= 99 ? 7 : 5;
            // Samples are spread evenly and include the first and last frame. With 100 frames and
            // seven samples, integer division picks 0, 16, 33, 49, 66, 82 and 99.
            for (int i = 0; i < count; ++i)
                shown.add(frameOf(image, entry, (entry.frames - 1) * i / (count - 1)));
            tiles.push_back({entry.name + "  (" + juce::String(entry.frames) + " frames, 0 to " +
                                 juce::String(entry.frames - 1) + ")",
                             scaledToFit(row(shown, 12), sheetWidth - 2 * margin, maxTile)});
            continue;
        }
        tiles.push_back({entry.name, scaledToFit(image, maxTile, maxTile)});
    }
    if (!glowFrames.isEmpty())
        tiles.push_back({"XModKnobGlowDark/XMod knob glow dark0000..0099 (every 11th)", row(glowFrames, 8)});

    const auto labelFont = EmbeddedFonts::font(EmbeddedFonts::sans(), 17.0f);
    const auto titleFont = EmbeddedFonts::font(EmbeddedFonts::oswald(), 48.0f);

    // Lay out: title, backgrounds two a row, then the tiles flowing left to right.
    struct Placed
    {
        const Tile* tile;
        juce::Rectangle<int> area;
    };
    std::vector<Placed> placed;
    int y = margin + 70;
    int x = margin;
    int rowHeight = 0;
    auto place = [&](const Tile& tile)
    {
        // Narrow pictures still get 170 px so that their label has room.
        const auto w = juce::jmax(tile.picture.getWidth(), 170);
        const auto h = tile.picture.getHeight() + labelHeight;
        // The second condition stops a tile too wide for the row from wrapping when it is already
        // first, which would only add an empty row.
        if (x + w > sheetWidth - margin && x > margin)
        {
            x = margin;
            y += rowHeight + margin;
            rowHeight = 0;
        }
        placed.push_back({&tile, {x, y, w, h}});
        x += w + margin;
        rowHeight = juce::jmax(rowHeight, h);
    };
    for (const auto& tile : backgrounds)
        place(tile);
    // Closes the last background row so that the tiles start on a new one.
    x = margin, y += rowHeight + margin, rowHeight = 0;
    for (const auto& tile : tiles)
        place(tile);
    const auto height = y + rowHeight + margin;

    juce::Image sheet(juce::Image::ARGB, sheetWidth, height, true, juce::SoftwareImageType());
    juce::Graphics g(sheet);
    g.fillAll(finish.panel);
    g.setColour(finish.legend);
    g.setFont(titleFont);
    g.drawText("ZORVAN3 " + finish.name + " (skin " + juce::String(skin) +
                   "): " + juce::String(placed.size()) + " pictures",
               margin, margin, sheetWidth - 2 * margin, 56, juce::Justification::left);
    g.setFont(labelFont);
    for (const auto& p : placed)
    {
        g.drawImageAt(p.tile->picture, p.area.getX(), p.area.getY());
        g.setColour(finish.legend.withAlpha(0.85f));
        // The label uses the strip that place() added below the picture; long names wrap to two
        // lines and may be squeezed to 80% width.
        g.drawFittedText(
            p.tile->label,
            {p.area.getX(), p.area.getBottom() - labelHeight + 4, p.area.getWidth(), labelHeight - 4},
            juce::Justification::topLeft, 2, 0.8f);
    }
    return sheet;
}
