#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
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

    A film strip's frames (a knob's) are made ahead: once the one who shows them has shown a second frame at a
    place, the copies of the strip's other frames for that place are made on a thread of the cache's own, and
    the paints that show them later find them made. A copy made ahead is kept only where it fits the budget
    with nothing let go for it, and is the first to go when the budget is reached.

    Message thread only, as painting is; the frames' painter alone runs on the cache's thread too.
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
    ~ScaledImageCache();
    ScaledImageCache(const ScaledImageCache&) = delete;
    ScaledImageCache& operator=(const ScaledImageCache&) = delete;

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

    // Frame `frame` of a strip of `frames`, as drawLayer with the frame as the key: paintFrame(graphics,
    // frame) draws each frame within the area. It is copied to the cache's thread, and must draw from what it
    // holds (pictures held by value, never the look's members). `shownBy` is who shows the strip there (a
    // knob): the second frame it shows at a place sends the strip's other frames there to be made ahead.
    template <typename PaintFrame>
    void drawFrameLayer(juce::Graphics& g, const void* kind, int frame, int frames, const void* shownBy,
                        juce::Rectangle<float> area, bool withOpacity, const PaintFrame& paintFrame,
                        const juce::Image& keepAlive)
    {
        drawLayer(
            g, kind, static_cast<std::uint64_t>(frame), area, withOpacity,
            [&paintFrame, frame](juce::Graphics& layer) { paintFrame(layer, frame); }, keepAlive);
        if (frames > 1 && shownBy != nullptr)
            layerFrameShown(
                g, kind, frame, frames, shownBy, area,
                [&paintFrame] { return std::function<void(juce::Graphics&, int)>(paintFrame); }, keepAlive);
    }

    // Frame `frame` of a strip of `frames` of the size, laid one under another from the top left, stretched
    // into the destination as drawPart draws it; the second frame `shownBy` shows there sends the others to
    // be made ahead.
    void drawStripFrame(juce::Graphics& g, const juce::Image& strip, int frame, int frames,
                        juce::Rectangle<int> frameSize, juce::Rectangle<int> destination,
                        const void* shownBy);

    void clear();
    // Forgets the copies not drawn since the change before the last one (a new window size or skin): those of
    // what was shown just before stay, for a return to it, and older ones go.
    void forgetCopiesOfEarlierChanges();

    // The copies held, and how many were made since the cache was (for tests).
    int getNumCopies() const noexcept { return static_cast<int>(copies.size()); }
    int getNumCopiesMade() const noexcept { return copiesMade; }
    // How many copies every cache of the process has made (for tests: what a paint resampled).
    static int getNumCopiesMadeByAll() noexcept { return copiesMadeByAll; }
    // The copies made ahead and taken into the cache since it was (for tests).
    int getNumCopiesTakenFromAhead() const noexcept { return copiesTakenFromAhead; }
    // The copies the cache's thread has made since the cache was (for tests: each frame is made once).
    int getNumCopiesMadeAhead() const;
    // Whether copies are being made ahead (for tests: they wait for it to be false, then take them in).
    bool isMakingAhead() const;
    // Takes in the copies made ahead so far (a draw does it too).
    void takeCopiesMadeAhead();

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

    // Where a copy of an area (in device pixels) lies: its whole device pixel and its place within it.
    struct Placement
    {
        float originX = 0.0f, originY = 0.0f, fractionX = 0.0f, fractionY = 0.0f, placedX = 0.0f,
              placedY = 0.0f;
        // From device pixels to the copy's.
        juce::AffineTransform move() const
        {
            return juce::AffineTransform::translation(placedX - fractionX - originX,
                                                      placedY - fractionY - originY);
        }
    };
    Placement place(juce::Rectangle<float> area) const;
    // The key's place, size and quality for an area placed so.
    static void setGeometry(Key& key, const Placement& placement, juce::Rectangle<float> area,
                            juce::Graphics::ResamplingQuality quality);
    // A copy of the key's size drawn by render, which gets the copy's context.
    template <typename Render>
    static Copy makeCopy(const Key& key, juce::Graphics::ResamplingQuality quality, const Render& render);

    // Draws the copy for the key and the area (in device pixels), making it with `render` when there is none;
    // render gets the copy's context and the move from device pixels to the copy's.
    template <typename Render>
    void drawCopy(juce::Graphics& g, Key key, juce::Rectangle<float> area, const juce::Image& keepAlive,
                  bool withOpacity, const Render& render);
    void evictFor(std::size_t bytes);
    static std::size_t bytesOf(const Copy& copy);

    // Whether `shownBy` now shows a frame at this place (a key less its frame) other than the one it showed
    // there before, for the first time.
    bool framesShownBy(const Key& place, int frame, const void* shownBy);
    void layerFrameShown(juce::Graphics& g, const void* kind, int frame, int frames, const void* shownBy,
                         juce::Rectangle<float> area,
                         const std::function<std::function<void(juce::Graphics&, int)>()>& painter,
                         const juce::Image& keepAlive);
    struct Job;
    // A job of the strip's frames, each under the key keyOf(frame).
    template <typename KeyOfFrame>
    static Job framesJob(int frames, juce::Graphics::ResamplingQuality quality, const KeyOfFrame& keyOf);
    // Sends the frames of the job whose copies are not held, as many as fit the budget, to be made ahead.
    void sendAhead(Job job);
    class Ahead;
    std::unique_ptr<Ahead> ahead;
    // Per strip, place and shower: the frame shown there, or -1 once its other frames were sent ahead.
    struct Shown
    {
        const void* shownBy = nullptr;
        Key place;
        bool operator==(const Shown&) const;
    };
    struct ShownHash
    {
        std::size_t operator()(const Shown&) const;
    };
    std::unordered_map<Shown, int, ShownHash> shownFrames;
    // The keys sent ahead and not yet taken in, and their bytes: two knobs of one strip at one place send
    // its frames once, and what is sent stays within the budget's room.
    std::unordered_set<Key, KeyHash> sentKeys;
    std::size_t sentBytes = 0;
    // The bytes of the copy a key makes.
    static std::size_t bytesFor(const Key& key);

    std::unordered_map<Key, Copy, KeyHash> copies;
    std::size_t budget;
    float step;
    std::size_t mostCopies;
    std::size_t held = 0;
    std::uint64_t useCounter = 0;
    // The use counter at the last two changes, the earlier first.
    std::uint64_t changeMarks[2] = {0, 0};
    int copiesMade = 0;
    int copiesTakenFromAhead = 0;
    static inline int copiesMadeByAll = 0;
};
