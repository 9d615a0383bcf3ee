#include "gui/foundation/ScaledImageCache.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
using RendererState = juce::RenderingHelpers::SoftwareRendererSavedState;

// The software renderer keeps its present transform, resampling quality and clip in its state stack, which
// it shows its subclasses only. A pointer to that member, formed in a subclass, reads it from any renderer.
struct RendererStateAccess : juce::LowLevelGraphicsSoftwareRenderer
{
    static const RendererState* of(juce::LowLevelGraphicsContext& context)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&context);
        if (renderer == nullptr)
            return nullptr;
        const auto stackMember = &RendererStateAccess::stack;
        return &*((*renderer).*stackMember);
    }
};

using RectangleListClip = juce::RenderingHelpers::ClipRegions<RendererState>::RectangleListRegion;

// A whole device pixel plus this much lands on that pixel in the renderer's blit: its test for a move
// without a fraction tolerates less than an eighth of a pixel above the whole one, and none below it,
// where the float transform back from user space could leave the move.
constexpr float blitBias = 1.0f / 64.0f;

// juce::PixelARGB::blend of each source pixel over each destination pixel, four at a time where SSE2 is
// there: each channel becomes min(255, source + destination * (256 - source alpha) / 256), the division
// truncating, exactly as the framework computes it. A transparent source pixel leaves its destination as it
// is, as the framework's blend of it does.
void blendArgbRow(juce::PixelARGB* d, const juce::PixelARGB* s, int count)
{
    int i = 0;
#if defined(__SSE2__)
    const auto zero = _mm_setzero_si128();
    const auto full = _mm_set1_epi32(0x100);
    for (; i + 4 <= count; i += 4)
    {
        const auto src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const auto dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        // 256 - alpha for each pixel, in both 16-bit halves of its 32 bits, then spread over its four
        // channels.
        const auto factor32 = _mm_sub_epi32(full, _mm_srli_epi32(src, 24));
        const auto factor16 = _mm_or_si128(factor32, _mm_slli_epi32(factor32, 16));
        const auto factorLow = _mm_unpacklo_epi32(factor16, factor16);
        const auto factorHigh = _mm_unpackhi_epi32(factor16, factor16);
        // A channel times at most 256 fits 16 bits.
        const auto low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), factorLow), 8);
        const auto high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), factorHigh), 8);
        const auto blended = _mm_adds_epu8(src, _mm_packus_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), blended);
    }
#endif
    for (; i < count; ++i)
        if (s[i].getNativeARGB() != 0)
            d[i].blend(s[i]);
}

// The renderer's own blend of an image drawn without a transform (its ImageFill), row by row over one
// rectangle of the destination; where the copy is opaque that blend is a copy of the pixels.
template <class DestPixel>
void blendRows(const juce::Image::BitmapData& dest, const juce::Image::BitmapData& copy,
               const std::vector<juce::Range<int>>& opaque, juce::Rectangle<int> area,
               juce::Point<int> copyOrigin, int alpha)
{
    const auto extraAlpha = static_cast<juce::uint32>(alpha + 1);
    const auto destStride = dest.pixelStride;
    constexpr int shortRow = 64;
    // A copy's pixel is premultiplied: where it is transparent the blend leaves the destination as it is.
    const auto blendSpan = [extraAlpha, destStride](DestPixel* d, const juce::PixelARGB* s, int count)
    {
        if constexpr (std::is_same_v<DestPixel, juce::PixelARGB>)
            if (extraAlpha >= 0xfe && destStride == 4)
            {
                blendArgbRow(d, s, count);
                return;
            }
        if (extraAlpha < 0xfe)
        {
            for (int i = 0; i < count; ++i, d = juce::addBytesToPointer(d, destStride))
                if (s[i].getNativeARGB() != 0)
                    d->blend(s[i], extraAlpha);
        }
        else
        {
            for (int i = 0; i < count; ++i, d = juce::addBytesToPointer(d, destStride))
                if (s[i].getNativeARGB() != 0)
                    d->blend(s[i]);
        }
    };

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto row = y - copyOrigin.y;
        const juce::Range<int> span(area.getX() - copyOrigin.x, area.getRight() - copyOrigin.x);
        auto* d = reinterpret_cast<DestPixel*>(dest.getPixelPointer(area.getX(), y));
        const auto* s = reinterpret_cast<const juce::PixelARGB*>(copy.getPixelPointer(span.getStart(), row));
        // A short row with edges that blend (a thumb's, a knob's) is blended whole four pixels at a time: an
        // opaque pixel's blend is the pixel itself, and splitting the row around its opaque run would leave
        // edges too short for that. A row opaque all through (a background's) is copied.
        auto solid = extraAlpha < 0xfe ? juce::Range<int>()
                                       : opaque[static_cast<size_t>(row)].getIntersectionWith(span);
        if (solid != span && span.getLength() <= shortRow && extraAlpha >= 0xfe &&
            std::is_same_v<DestPixel, juce::PixelARGB> && destStride == 4)
            solid = {};
        if (solid.isEmpty())
        {
            blendSpan(d, s, span.getLength());
            continue;
        }
        const auto before = solid.getStart() - span.getStart();
        blendSpan(d, s, before);
        d = juce::addBytesToPointer(d, before * dest.pixelStride);
        s += before;
        if constexpr (std::is_same_v<DestPixel, juce::PixelARGB>)
        {
            if (dest.pixelStride == 4)
                std::memcpy(d, s, static_cast<size_t>(solid.getLength()) * 4u);
            else
                blendSpan(d, s, solid.getLength());
        }
        else
        {
            for (int i = 0; i < solid.getLength(); ++i)
                juce::addBytesToPointer(d, i * dest.pixelStride)->set(s[i]);
        }
        d = juce::addBytesToPointer(d, solid.getLength() * dest.pixelStride);
        s += solid.getLength();
        blendSpan(d, s, span.getEnd() - solid.getEnd());
    }
}

// The longest run of opaque pixels in each row of a copy.
std::vector<juce::Range<int>> opaqueRuns(const juce::Image& copy)
{
    std::vector<juce::Range<int>> runs(static_cast<size_t>(copy.getHeight()));
    const juce::Image::BitmapData data(copy, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < copy.getHeight(); ++y)
    {
        const auto* p = reinterpret_cast<const juce::PixelARGB*>(data.getLinePointer(y));
        juce::Range<int> best, current;
        for (int x = 0; x < copy.getWidth(); ++x)
        {
            if (p[x].getAlpha() == 255)
                current = current.isEmpty() ? juce::Range<int>(x, x + 1) : current.withEnd(x + 1);
            else
                current = {};
            if (current.getLength() > best.getLength())
                best = current;
        }
        runs[static_cast<size_t>(y)] = best;
    }
    return runs;
}

// Blends the copy, its top left at the device pixel origin, into the renderer's image within its clip when
// the clip is a list of rectangles (as a window's and a component's clips are): the framework's blit would
// first turn the list into an edge table of the whole copy's area, which costs more than the pixels.
bool blitIntoRectangles(const RendererState& state, const juce::Image& copy,
                        const std::vector<juce::Range<int>>& opaque, juce::Point<int> origin, int alpha)
{
    const auto* rectangles = dynamic_cast<const RectangleListClip*>(state.clip.get());
    const auto format = state.image.getFormat();
    if (rectangles == nullptr || (format != juce::Image::ARGB && format != juce::Image::RGB))
        return false;

    const auto area = juce::Rectangle<int>(origin.x, origin.y, copy.getWidth(), copy.getHeight())
                          .getIntersection(state.image.getBounds());
    const juce::Image::BitmapData dest(state.image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData source(copy, juce::Image::BitmapData::readOnly);
    for (const auto& r : rectangles->clip)
    {
        const auto part = r.getIntersection(area);
        if (part.isEmpty())
            continue;
        if (format == juce::Image::ARGB)
            blendRows<juce::PixelARGB>(dest, source, opaque, part, origin, alpha);
        else
            blendRows<juce::PixelRGB>(dest, source, opaque, part, origin, alpha);
    }
    return true;
}
} // namespace

ScaledImageCache::ScaledImageCache()
    : ScaledImageCache(64u << 20, 0.125f)
{
}

// What the cache's thread makes for a strip at one place: a copy for each key, drawn by render (given the
// copy's context and the key's frame).
struct ScaledImageCache::Job
{
    std::vector<Key> keys;
    std::vector<int> frames;
    juce::Graphics::ResamplingQuality quality = juce::Graphics::mediumResamplingQuality;
    std::function<void(juce::Graphics&, int)> render;
    juce::Image keepAlive;
    int generation = 0;
};

// Makes the copies of a strip's frames for one place, one job after another, and holds them until the
// message thread takes them in. A change of what the cache holds (clear) makes the jobs and copies sent
// before it void.
class ScaledImageCache::Ahead : private juce::Thread
{
public:
    struct Made
    {
        Key key;
        Copy copy;
        int generation = 0;
    };

    Ahead()
        : juce::Thread("Scaled copies ahead")
    {
    }

    ~Ahead() override
    {
        signalThreadShouldExit();
        wake.signal();
        stopThread(-1);
    }

    void add(Job job)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            job.generation = generation;
            jobs.push_back(std::move(job));
        }
        if (!isThreadRunning())
            startThread(juce::Thread::Priority::low);
        wake.signal();
    }

    std::vector<Made> take()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        std::vector<Made> taken;
        taken.reserve(made.size());
        for (auto& m : made)
            if (m.generation == generation)
                taken.push_back(std::move(m));
        made.clear();
        return taken;
    }

    int getMadeCount() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return madeCount;
    }

    // Jobs wait, or one is under way.
    bool busy() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return working || !jobs.empty();
    }

    bool hasMade() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return !made.empty();
    }

    void voidAll()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++generation;
        jobs.clear();
        made.clear();
    }

private:
    void run() override
    {
        while (!threadShouldExit())
        {
            Job job;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (!jobs.empty())
                {
                    job = std::move(jobs.front());
                    jobs.pop_front();
                    working = true;
                }
            }
            if (job.render == nullptr)
            {
                wake.wait(-1);
                continue;
            }
            for (size_t i = 0; i < job.keys.size(); ++i)
            {
                if (threadShouldExit() || job.generation != currentGeneration())
                    break;
                Made one;
                one.key = job.keys[i];
                one.copy =
                    makeCopy(one.key, job.quality,
                             [&job, frame = job.frames[i]](juce::Graphics& cg) { job.render(cg, frame); });
                one.copy.keepAlive = job.keepAlive;
                one.generation = job.generation;
                const std::lock_guard<std::mutex> lock(mutex);
                made.push_back(std::move(one));
                ++madeCount;
            }
            // What the job holds goes here, not under the lock.
            job = {};
            const std::lock_guard<std::mutex> lock(mutex);
            working = false;
        }
    }

    int currentGeneration() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return generation;
    }

    mutable std::mutex mutex;
    std::deque<Job> jobs;
    std::vector<Made> made;
    int generation = 0;
    int madeCount = 0;
    bool working = false;
    juce::WaitableEvent wake;
};

ScaledImageCache::ScaledImageCache(std::size_t budgetBytes, float positionStep, std::size_t mostCopiesHeld)
    : budget(budgetBytes)
    , step(positionStep)
    , mostCopies(mostCopiesHeld)
{
}

ScaledImageCache::~ScaledImageCache() = default;

bool ScaledImageCache::Key::operator==(const Key& other) const
{
    return picture == other.picture && layer == other.layer && source == other.source &&
           fractionX == other.fractionX && fractionY == other.fractionY && width == other.width &&
           height == other.height && lowQuality == other.lowQuality;
}

std::size_t ScaledImageCache::KeyHash::operator()(const Key& key) const
{
    auto h = std::hash<const void*>()(key.picture);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(key.layer));
    mix(std::hash<int>()(key.source.getY()));
    mix(std::hash<float>()(key.fractionX));
    mix(std::hash<float>()(key.fractionY));
    mix(std::hash<float>()(key.width));
    mix(std::hash<float>()(key.height));
    return h;
}

void ScaledImageCache::drawStretched(juce::Graphics& g, const juce::Image& image,
                                     juce::Rectangle<float> destination)
{
    if (!image.isValid())
        return;
    draw(g, image, image.getBounds(),
         juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit)
             .getTransformToFit(image.getBounds().toFloat(), destination));
}

void ScaledImageCache::drawPart(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source,
                                juce::Rectangle<int> destination)
{
    // The framework's drawImage of a part: nothing where the clip misses the destination.
    if (!image.isValid() || source.isEmpty() || !g.clipRegionIntersects(destination))
        return;
    draw(g, image, source,
         juce::AffineTransform::scale(
             static_cast<float>(destination.getWidth()) / static_cast<float>(source.getWidth()),
             static_cast<float>(destination.getHeight()) / static_cast<float>(source.getHeight()))
             .translated(static_cast<float>(destination.getX()), static_cast<float>(destination.getY())));
}

ScaledImageCache::Placement ScaledImageCache::place(juce::Rectangle<float> area) const
{
    Placement p;
    p.originX = std::floor(area.getX());
    p.originY = std::floor(area.getY());
    p.fractionX = area.getX() - p.originX;
    p.fractionY = area.getY() - p.originY;
    // Where the copy is drawn within its pixel: on the step, or exactly.
    p.placedX = p.fractionX;
    p.placedY = p.fractionY;
    if (step > 0.0f)
    {
        p.placedX = std::round(p.fractionX / step) * step;
        p.placedY = std::round(p.fractionY / step) * step;
        if (p.placedX >= 1.0f)
        {
            p.placedX -= 1.0f;
            p.fractionX -= 1.0f;
            p.originX += 1.0f;
        }
        if (p.placedY >= 1.0f)
        {
            p.placedY -= 1.0f;
            p.fractionY -= 1.0f;
            p.originY += 1.0f;
        }
    }
    return p;
}

void ScaledImageCache::setGeometry(Key& key, const Placement& placement, juce::Rectangle<float> area,
                                   juce::Graphics::ResamplingQuality quality)
{
    key.fractionX = placement.placedX;
    key.fractionY = placement.placedY;
    key.width = area.getWidth();
    key.height = area.getHeight();
    key.lowQuality = quality == juce::Graphics::lowResamplingQuality;
}

template <typename Render>
ScaledImageCache::Copy ScaledImageCache::makeCopy(const Key& key, juce::Graphics::ResamplingQuality quality,
                                                  const Render& render)
{
    Copy made;
    made.image =
        juce::Image(juce::Image::ARGB, juce::jmax(1, static_cast<int>(std::ceil(key.fractionX + key.width))),
                    juce::jmax(1, static_cast<int>(std::ceil(key.fractionY + key.height))), true,
                    juce::SoftwareImageType());
    {
        juce::Graphics cg(made.image);
        cg.setImageResamplingQuality(quality);
        render(cg);
    }
    made.opaque = opaqueRuns(made.image);
    return made;
}

template <typename Render>
void ScaledImageCache::drawCopy(juce::Graphics& g, Key key, juce::Rectangle<float> area,
                                const juce::Image& keepAlive, bool withOpacity, const Render& render)
{
    const auto& state = *RendererStateAccess::of(g.getInternalContext());
    const auto placement = place(area);
    setGeometry(key, placement, area, state.interpolationQuality);

    auto originX = placement.originX, originY = placement.originY;
    auto found = copies.find(key);
    if (found == copies.end() && ahead != nullptr && ahead->hasMade())
    {
        takeCopiesMadeAhead();
        found = copies.find(key);
    }
    if (found == copies.end() && step == 0.0f)
    {
        // The window's float transforms, moved by each paint's own origin, place a picture a rounding apart
        // from paint to paint: a copy within a rounding's reach is the same picture at the same place (and
        // an exact cache holds a few copies, so looking through them costs nothing beside resampling a
        // panel's background anew, tens of milliseconds).
        constexpr float rounding = 1.0f / 1024.0f;
        const auto placedAt = [](float origin, float placed) { return static_cast<double>(origin) + placed; };
        for (auto copy = copies.begin(); copy != copies.end(); ++copy)
        {
            const auto& other = copy->first;
            if (other.picture != key.picture || other.layer != key.layer || other.source != key.source ||
                other.width != key.width || other.height != key.height || other.lowQuality != key.lowQuality)
                continue;
            // Its whole pixel where it lands within the rounding of this place (across a pixel's edge too).
            const auto x = std::round(placedAt(originX, key.fractionX) - other.fractionX);
            const auto y = std::round(placedAt(originY, key.fractionY) - other.fractionY);
            if (std::abs(x + other.fractionX - placedAt(originX, key.fractionX)) < rounding &&
                std::abs(y + other.fractionY - placedAt(originY, key.fractionY)) < rounding)
            {
                found = copy;
                originX = static_cast<float>(x);
                originY = static_cast<float>(y);
                break;
            }
        }
    }
    if (found == copies.end())
    {
        const auto move = placement.move();
        auto made = makeCopy(key, state.interpolationQuality,
                             [&render, &move](juce::Graphics& cg) { render(cg, move); });
        made.keepAlive = keepAlive;
        const auto bytes = bytesOf(made);
        evictFor(bytes);
        held += bytes;
        ++copiesMade;
        ++copiesMadeByAll;
        found = copies.emplace(std::move(key), std::move(made)).first;
    }
    found->second.lastUse = ++useCounter;
    const auto& copy = found->second;

    const auto alpha = withOpacity ? static_cast<int>(state.fillType.colour.getAlpha()) : 255;
    if (alpha == 0 || blitIntoRectangles(state, copy.image, copy.opaque,
                                         {static_cast<int>(originX), static_cast<int>(originY)}, alpha))
        return;
    // From device space back to the user's, so the copy lands on its whole device pixel.
    const juce::Graphics::ScopedSaveState saved(g);
    if (!withOpacity)
        g.setOpacity(1.0f);
    g.drawImageTransformed(copy.image,
                           juce::AffineTransform::translation(originX + blitBias, originY + blitBias)
                               .followedBy(state.transform.getTransform().inverted()));
}

namespace
{
// The transform takes the picture to the device scaled, perhaps moved, never turned or mirrored.
bool scalesOnly(const juce::AffineTransform& t)
{
    return t.mat01 == 0.0f && t.mat10 == 0.0f && t.mat00 > 0.0f && t.mat11 > 0.0f;
}
} // namespace

void ScaledImageCache::draw(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source,
                            const juce::AffineTransform& transform)
{
    source = source.getIntersection(image.getBounds());
    if (!image.isValid() || source.isEmpty() || g.isClipEmpty())
        return;
    // Nothing to draw, and no copy to make, where the clip misses the picture.
    if (!g.clipRegionIntersects(juce::Rectangle<float>(static_cast<float>(source.getWidth()),
                                                       static_cast<float>(source.getHeight()))
                                    .transformedBy(transform)
                                    .getSmallestIntegerContainer()))
        return;

    const auto* state = RendererStateAccess::of(g.getInternalContext());
    const auto device = state != nullptr ? state->transform.getTransformWith(transform) : transform;
    const bool unscaled = std::abs(device.mat00 - 1.0f) < 0.002f && std::abs(device.mat11 - 1.0f) < 0.002f;
    const auto partOf = [&image, source]
    { return source == image.getBounds() ? image : image.getClippedImage(source); };
    // Not the software renderer, a blit already, or a turn this cache does not copy.
    if (state == nullptr || !scalesOnly(device) || unscaled)
    {
        g.drawImageTransformed(partOf(), transform);
        return;
    }

    Key key;
    key.picture = image.getPixelData();
    key.source = source;
    const juce::Rectangle<float> area(device.mat02, device.mat12,
                                      static_cast<float>(source.getWidth()) * device.mat00,
                                      static_cast<float>(source.getHeight()) * device.mat11);
    drawCopy(g, key, area, image, true,
             [&partOf, &device](juce::Graphics& cg, const juce::AffineTransform& move)
             { cg.drawImageTransformed(partOf(), device.followedBy(move)); });
}

void ScaledImageCache::drawLayer(juce::Graphics& g, const void* kind, std::uint64_t layerKey,
                                 juce::Rectangle<float> area, bool withOpacity,
                                 void (*paint)(void*, juce::Graphics&), void* context,
                                 const juce::Image& keepAlive)
{
    if (g.isClipEmpty() || !g.clipRegionIntersects(area.getSmallestIntegerContainer()))
        return;
    const auto* state = RendererStateAccess::of(g.getInternalContext());
    const auto toDevice = state != nullptr ? state->transform.getTransform() : juce::AffineTransform();
    if (state == nullptr || !scalesOnly(toDevice))
    {
        paint(context, g);
        return;
    }

    Key key;
    key.picture = kind;
    key.layer = layerKey;
    // What the layer draws is clipped to the area, as the component's bounds clip it.
    drawCopy(g, key, area.transformedBy(toDevice), keepAlive, withOpacity,
             [paint, context, &toDevice, area](juce::Graphics& cg, const juce::AffineTransform& move)
             {
                 cg.addTransform(toDevice.followedBy(move));
                 cg.reduceClipRegion(area.getSmallestIntegerContainer());
                 paint(context, cg);
             });
}

std::size_t ScaledImageCache::bytesOf(const Copy& copy)
{
    return static_cast<std::size_t>(copy.image.getWidth()) *
           static_cast<std::size_t>(copy.image.getHeight()) * 4u;
}

void ScaledImageCache::evictFor(std::size_t bytes)
{
    // The new copy is kept even when it alone is over the budget.
    while (!copies.empty() && (held + bytes > budget || copies.size() >= mostCopies))
    {
        auto oldest = copies.begin();
        for (auto it = copies.begin(); it != copies.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        held -= bytesOf(oldest->second);
        copies.erase(oldest);
    }
}

bool ScaledImageCache::Shown::operator==(const Shown& other) const
{
    return shownBy == other.shownBy && place == other.place;
}

std::size_t ScaledImageCache::ShownHash::operator()(const Shown& shown) const
{
    return KeyHash()(shown.place) ^ (std::hash<const void*>()(shown.shownBy) * 0x9e3779b97f4a7c15ull);
}

bool ScaledImageCache::framesShownBy(const Key& place, int frame, const void* shownBy)
{
    Shown shown;
    shown.shownBy = shownBy;
    shown.place = place;
    const auto [entry, isNew] = shownFrames.try_emplace(shown, frame);
    if (isNew || entry->second < 0 || entry->second == frame)
        return false;
    entry->second = -1;
    return true;
}

template <typename KeyOfFrame>
ScaledImageCache::Job ScaledImageCache::framesJob(int frames, juce::Graphics::ResamplingQuality quality,
                                                  const KeyOfFrame& keyOf)
{
    Job job;
    for (int f = 0; f < frames; ++f)
    {
        job.keys.push_back(keyOf(f));
        job.frames.push_back(f);
    }
    job.quality = quality;
    return job;
}

void ScaledImageCache::layerFrameShown(
    juce::Graphics& g, const void* kind, int frame, int frames, const void* shownBy,
    juce::Rectangle<float> area, const std::function<std::function<void(juce::Graphics&, int)>()>& painter,
    const juce::Image& keepAlive)
{
    // Where drawLayer made a copy, as it placed it.
    const auto* state = RendererStateAccess::of(g.getInternalContext());
    if (state == nullptr || g.isClipEmpty() || !scalesOnly(state->transform.getTransform()))
        return;
    const auto toDevice = state->transform.getTransform();
    const auto device = area.transformedBy(toDevice);
    const auto placement = place(device);
    Key placeKey;
    placeKey.picture = kind;
    setGeometry(placeKey, placement, device, state->interpolationQuality);
    if (!framesShownBy(placeKey, frame, shownBy))
        return;

    auto job = framesJob(frames, state->interpolationQuality,
                         [&placeKey](int f)
                         {
                             auto key = placeKey;
                             key.layer = static_cast<std::uint64_t>(f);
                             return key;
                         });
    job.render = [toCopy = toDevice.followedBy(placement.move()), clip = area.getSmallestIntegerContainer(),
                  paintFrame = painter()](juce::Graphics& cg, int f)
    {
        cg.addTransform(toCopy);
        cg.reduceClipRegion(clip);
        paintFrame(cg, f);
    };
    job.keepAlive = keepAlive;
    sendAhead(std::move(job));
}

void ScaledImageCache::drawStripFrame(juce::Graphics& g, const juce::Image& strip, int frame, int frames,
                                      juce::Rectangle<int> frameSize, juce::Rectangle<int> destination,
                                      const void* shownBy)
{
    if (!strip.isValid() || frames <= 0 || frameSize.isEmpty())
        return;
    const auto partOf = [frameSize](int f) { return frameSize.withPosition(0, f * frameSize.getHeight()); };
    drawPart(g, strip, partOf(frame), destination);
    if (frames <= 1 || shownBy == nullptr || destination.isEmpty() || g.isClipEmpty())
        return;

    // Where draw made a copy, as it placed it.
    const auto* state = RendererStateAccess::of(g.getInternalContext());
    if (state == nullptr)
        return;
    const auto source = partOf(frame);
    const auto device = state->transform.getTransformWith(
        juce::AffineTransform::scale(
            static_cast<float>(destination.getWidth()) / static_cast<float>(source.getWidth()),
            static_cast<float>(destination.getHeight()) / static_cast<float>(source.getHeight()))
            .translated(static_cast<float>(destination.getX()), static_cast<float>(destination.getY())));
    const bool unscaled = std::abs(device.mat00 - 1.0f) < 0.002f && std::abs(device.mat11 - 1.0f) < 0.002f;
    if (!scalesOnly(device) || unscaled)
        return;
    const juce::Rectangle<float> area(device.mat02, device.mat12,
                                      static_cast<float>(source.getWidth()) * device.mat00,
                                      static_cast<float>(source.getHeight()) * device.mat11);
    const auto placement = place(area);
    Key placeKey;
    placeKey.picture = strip.getPixelData();
    // A part, told apart from a layer of the same kind.
    placeKey.source = source.withY(0);
    setGeometry(placeKey, placement, area, state->interpolationQuality);
    if (!framesShownBy(placeKey, frame, shownBy))
        return;

    auto job = framesJob(frames, state->interpolationQuality,
                         [&placeKey, &partOf](int f)
                         {
                             auto key = placeKey;
                             key.source = partOf(f);
                             return key;
                         });
    job.render = [strip, partOf, toCopy = device.followedBy(placement.move())](juce::Graphics& cg, int f)
    { cg.drawImageTransformed(strip.getClippedImage(partOf(f)), toCopy); };
    job.keepAlive = strip;
    sendAhead(std::move(job));
}

void ScaledImageCache::sendAhead(Job job)
{
    // Only what may fit: a copy made ahead never pushes out one that was drawn, nor is made twice.
    auto room = held + sentBytes < budget ? budget - held - sentBytes : 0;
    Job kept;
    for (size_t i = 0; i < job.keys.size(); ++i)
    {
        const auto& key = job.keys[i];
        if (copies.count(key) != 0 || sentKeys.count(key) != 0)
            continue;
        const auto bytes = bytesFor(key);
        if (room < bytes)
            break;
        room -= bytes;
        sentBytes += bytes;
        sentKeys.insert(key);
        kept.keys.push_back(key);
        kept.frames.push_back(job.frames[i]);
    }
    if (kept.keys.empty())
        return;
    kept.quality = job.quality;
    kept.render = std::move(job.render);
    kept.keepAlive = std::move(job.keepAlive);
    if (ahead == nullptr)
        ahead = std::make_unique<Ahead>();
    ahead->add(std::move(kept));
}

void ScaledImageCache::takeCopiesMadeAhead()
{
    if (ahead == nullptr)
        return;
    for (auto& made : ahead->take())
    {
        if (sentKeys.erase(made.key) != 0)
            sentBytes -= juce::jmin(sentBytes, bytesFor(made.key));
        const auto bytes = bytesOf(made.copy);
        if (copies.count(made.key) != 0 || held + bytes > budget || copies.size() >= mostCopies)
            continue;
        // Never drawn: the first to go.
        made.copy.lastUse = 0;
        held += bytes;
        ++copiesTakenFromAhead;
        copies.emplace(made.key, std::move(made.copy));
    }
}

int ScaledImageCache::getNumCopiesMadeAhead() const
{
    return ahead != nullptr ? ahead->getMadeCount() : 0;
}

std::size_t ScaledImageCache::bytesFor(const Key& key)
{
    return static_cast<std::size_t>(juce::jmax(1, static_cast<int>(std::ceil(key.fractionX + key.width)))) *
           static_cast<std::size_t>(juce::jmax(1, static_cast<int>(std::ceil(key.fractionY + key.height)))) *
           4u;
}

bool ScaledImageCache::isMakingAhead() const
{
    return ahead != nullptr && ahead->busy();
}

void ScaledImageCache::forgetCopiesOfEarlierChanges()
{
    // A change with nothing drawn since the one before (a layout done twice) is the same change.
    if (useCounter == changeMarks[1])
        return;
    // What was sent ahead was for the places of before.
    if (ahead != nullptr)
        ahead->voidAll();
    shownFrames.clear();
    sentKeys.clear();
    sentBytes = 0;
    for (auto copy = copies.begin(); copy != copies.end();)
    {
        if (copy->second.lastUse > changeMarks[0])
        {
            ++copy;
            continue;
        }
        held -= bytesOf(copy->second);
        copy = copies.erase(copy);
    }
    changeMarks[0] = changeMarks[1];
    changeMarks[1] = useCounter;
}

void ScaledImageCache::clear()
{
    if (ahead != nullptr)
        ahead->voidAll();
    shownFrames.clear();
    sentKeys.clear();
    sentBytes = 0;
    copies.clear();
    held = 0;
}
