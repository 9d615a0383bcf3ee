#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <vector>

/**
    Draws pictures at the size the window shows them from copies scaled once, instead of resampling the
    archive's full-size picture at every paint.

    A copy is the picture drawn, with the transform and resampling the window's renderer would use, into an
    image of its own that is only moved by whole device pixels from where it is shown; drawing it is then a
    plain blit of what drawing the picture there gives (within a unit of rounding where a span of the renderer
    starts elsewhere, as between two paints of the same picture under different clips). A cache made with a
    step puts each copy's position within a device pixel on that step (an eighth of a pixel moves a picture by
    a sixteenth at most), so that a thumb moved to any value, or knobs at different places, share their
   copies.

    A copy belongs to one picture (its pixel data: a skin change brings other pictures), one part of it (a
    frame of a film strip), one size on the screen and one position within a device pixel. Layers are
    drawings (a knob's tick ring) copied the same way under a name. The least recently drawn copies go when
    the cache holds more than its budget of bytes or of copies; clear() forgets them all, and a new skin or
    window size those not drawn since the change before. Drawing that is not to the software renderer, or that
   rotates or shears, is done directly.

    Message thread only, as painting is.
*/
class ScaledImageCache
{
public:
    // The shared cache of the panels' pictures: an eighth-pixel step, 64 MB.
    ScaledImageCache();
    // A budget in bytes of ARGB pixels (0: the latest copy only), a step within a device pixel (0: exact) and
    // the most copies held.
    ScaledImageCache(std::size_t budgetBytes, float positionStep,
                     std::size_t mostCopies = std::numeric_limits<std::size_t>::max());

    // As g.drawImage(image, destination, RectanglePlacement::stretchToFit).
    void drawStretched(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> destination);

    // As g.drawImage(image, dx, dy, dw, dh, sx, sy, sw, sh): the source part stretched into the destination.
    void drawPart(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source,
                  juce::Rectangle<int> destination);

    // As g.drawImageTransformed of the source part of the image.
    void draw(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source,
              const juce::AffineTransform& transform);

    // What paint(juce::Graphics&) draws within the area (in g's coordinates), from a copy made once for the
    // layer's kind and key, the size and the position: kind (the address of anything its drawer owns, or of
    // a picture it draws, given as keepAlive) and key must tell apart every drawing that may differ. The area
    // clips what is drawn. paint starts with an opaque brush; the copy is drawn at g's opacity when
    // withOpacity is set (a layer of pictures, as g would draw them), else whole (a layer that sets its own
    // colours).
    template <typename Paint>
    void drawLayer(juce::Graphics& g, const void* kind, std::uint64_t key, juce::Rectangle<float> area,
                   bool withOpacity, Paint&& paint, const juce::Image& keepAlive = {})
    {
        using PaintType = std::remove_reference_t<Paint>;
        drawLayer(
            g, kind, key, area, withOpacity,
            [](void* p, juce::Graphics& layer) { (*static_cast<PaintType*>(p))(layer); },
            const_cast<void*>(static_cast<const void*>(&paint)), keepAlive);
    }
    void drawLayer(juce::Graphics& g, const void* kind, std::uint64_t key, juce::Rectangle<float> area,
                   bool withOpacity, void (*paint)(void*, juce::Graphics&), void* context,
                   const juce::Image& keepAlive);

    void clear();
    // Forgets the copies not drawn since the change before the last one (a new window size or skin): those of
    // what was shown just before stay, for a return to it, and older ones go.
    void forgetCopiesOfEarlierChanges();

    // The copies held, and how many were made since the cache was (for tests).
    int getNumCopies() const noexcept { return static_cast<int>(copies.size()); }
    int getNumCopiesMade() const noexcept { return copiesMade; }
    // How many copies every cache of the process has made (for tests: what a paint resampled).
    static int getNumCopiesMadeByAll() noexcept { return copiesMadeByAll; }

private:
    struct Key
    {
        const void* picture = nullptr; // its pixel data, or the kind of layer
        std::uint64_t layer = 0;
        juce::Rectangle<int> source;
        // The destination in device pixels, less its whole-pixel origin.
        float fractionX = 0.0f, fractionY = 0.0f, width = 0.0f, height = 0.0f;
        bool lowQuality = false;
        bool operator==(const Key&) const;
    };
    struct KeyHash
    {
        std::size_t operator()(const Key&) const;
    };
    struct Copy
    {
        juce::Image image;
        std::vector<juce::Range<int>> opaque; // per row: the longest run of opaque pixels
        juce::Image keepAlive; // the picture, so that its address names no other while the copy is held
        std::uint64_t lastUse = 0;
    };

    // Draws the copy for the key and the area (in device pixels), making it with `render` when there is none;
    // render gets the copy's context and the move from device pixels to the copy's.
    template <typename Render>
    void drawCopy(juce::Graphics& g, Key key, juce::Rectangle<float> area, const juce::Image& keepAlive,
                  bool withOpacity, const Render& render);
    void evictFor(std::size_t bytes);
    static std::size_t bytesOf(const Copy& copy);

    std::unordered_map<Key, Copy, KeyHash> copies;
    std::size_t budget;
    float step;
    std::size_t mostCopies;
    std::size_t held = 0;
    std::uint64_t useCounter = 0;
    // The use counter at the last two changes, the earlier first.
    std::uint64_t changeMarks[2] = {0, 0};
    int copiesMade = 0;
    static inline int copiesMadeByAll = 0;
};
