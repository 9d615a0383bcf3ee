/*
 * Passes drawing on to a software renderer that paints a real image, and logs fills, images and
 * glyphs as they go by. The renderer tracks its own origin, transform and brush, so the same
 * changes are mirrored in `state`; each logged op is mapped through that copy into image
 * coordinates. Saving and restoring must therefore act on both together. The free function
 * record() is the usual way in: it runs a callback on a Graphics over a new recorder and returns
 * the recorder, whose ops, glyphs and image can then be read.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace test
{
// A graphics context that renders into an image like the real one and keeps a list of what was drawn:
// every image with its destination and opacity, every filled rectangle and path with its brush, every
// glyph with its font. Coordinates are those of the image, after every origin and transform.
class GraphicsRecorder : public juce::LowLevelGraphicsContext
{
public:
    enum class Kind
    {
        image,      // an image drawn as it is
        imageAlpha, // an image's alpha channel filled with the brush
        rect,
        path,
        glyph
    };

    // Built by position in braces wherever an op is logged, so a field added or moved here must be
    // matched in record, recordImage, fillPath and drawGlyph. Fields that don't apply to a kind
    // stay default, but the font is filled in for every kind with the last one set.
    struct Op
    {
        Kind kind;
        // For a rotated or skewed shape this is the upright box around it. It is not cut to the
        // clip region.
        juce::Rectangle<float> bounds;
        juce::FillType fill;
        juce::Colour imageColour; // the colour at the centre of a drawn image
        // The source picture's own size in pixels, whatever size it was drawn at.
        juce::Rectangle<int> imageSize;
        juce::Font font;
        juce::Path path; // paths, in target coordinates

        // Tells the painted colour for solid brushes only; for a gradient, look at fill.gradient.
        juce::Colour colour() const { return fill.colour; }
        float opacity() const { return fill.getOpacity(); }
    };

    explicit GraphicsRecorder(int width, int height)
        : target(juce::Image::ARGB, width, height, true)
        , renderer(target)
    {
    }

    const juce::Image& getImage() const { return target; }
    std::vector<Op> ops;

    // Glyphs only: the number the font's typeface gave each, and the transform from the font's unit
    // outline to target coordinates, in the order of ops' glyphs.
    struct Glyph
    {
        int number;
        juce::AffineTransform transform;
    };
    std::vector<Glyph> glyphs;

    std::vector<Op> ofKind(Kind kind) const
    {
        std::vector<Op> result;
        for (const auto& op : ops)
            if (op.kind == kind)
                result.push_back(op);
        return result;
    }
    std::vector<Op> images() const { return ofKind(Kind::image); }

    bool isVectorDevice() const override { return false; }
    void setOrigin(juce::Point<int> p) override
    {
        // The new step runs before those already in force: under a scale of 2, an origin of (10,
        // 5) puts the caller's (0, 0) at (20, 10) in the image.
        state.transform = juce::AffineTransform::translation(p).followedBy(state.transform);
        renderer.setOrigin(p);
    }
    void addTransform(const juce::AffineTransform& t) override
    {
        state.transform = t.followedBy(state.transform);
        renderer.addTransform(t);
    }
    float getPhysicalPixelScaleFactor() override { return renderer.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle(const juce::Rectangle<int>& r) override { return renderer.clipToRectangle(r); }
    bool clipToRectangleList(const juce::RectangleList<int>& r) override
    {
        return renderer.clipToRectangleList(r);
    }
    void excludeClipRectangle(const juce::Rectangle<int>& r) override { renderer.excludeClipRectangle(r); }
    void clipToPath(const juce::Path& p, const juce::AffineTransform& t) override
    {
        renderer.clipToPath(p, t);
    }
    void clipToImageAlpha(const juce::Image& image, const juce::AffineTransform& t) override
    {
        // The framework fills an image's alpha channel by clipping to it and filling everything.
        pendingAlphaImage = image;
        // Kept relative to the transform in force now, but combined with `state` only when the
        // fill arrives.
        pendingAlphaTransform = t;
        renderer.clipToImageAlpha(image, t);
    }
    bool clipRegionIntersects(const juce::Rectangle<int>& r) override
    {
        return renderer.clipRegionIntersects(r);
    }
    juce::Rectangle<int> getClipBounds() const override { return renderer.getClipBounds(); }
    bool isClipEmpty() const override { return renderer.isClipEmpty(); }
    void saveState() override
    {
        stack.push_back(state);
        renderer.saveState();
    }
    void restoreState() override
    {
        if (!stack.empty())
        {
            state = stack.back();
            stack.pop_back();
        }
        // Restoring ends the alpha clip. If the image stayed pending, the next whole-number
        // fillRect would be logged as imageAlpha.
        pendingAlphaImage = {};
        renderer.restoreState();
    }
    void beginTransparencyLayer(float opacity) override { renderer.beginTransparencyLayer(opacity); }
    void endTransparencyLayer() override { renderer.endTransparencyLayer(); }
    void setFill(const juce::FillType& f) override
    {
        state.fill = f;
        renderer.setFill(f);
    }
    void setOpacity(float o) override
    {
        state.fill.setOpacity(o);
        renderer.setOpacity(o);
    }
    void setInterpolationQuality(juce::Graphics::ResamplingQuality q) override
    {
        renderer.setInterpolationQuality(q);
    }
    void fillRect(const juce::Rectangle<int>& r, bool replace) override
    {
        // During an alpha fill, r is only the area being flooded, so the image's own destination
        // is logged instead.
        if (pendingAlphaImage.isValid())
            recordImage(Kind::imageAlpha, pendingAlphaImage, pendingAlphaTransform);
        else
            record(Kind::rect, r.toFloat());
        renderer.fillRect(r, replace);
    }
    void fillRect(const juce::Rectangle<float>& r) override
    {
        record(Kind::rect, r);
        renderer.fillRect(r);
    }
    void fillRectList(const juce::RectangleList<float>& list) override
    {
        // One op for each rectangle, so a list of three adds three to ops.
        for (const auto& r : list)
            record(Kind::rect, r);
        renderer.fillRectList(list);
    }
    void fillPath(const juce::Path& p, const juce::AffineTransform& t) override
    {
        Op op{Kind::path, p.getBoundsTransformed(t.followedBy(state.transform)), state.fill, {}, {}, font,
              {}};
        // The caller's path is const, so a copy is moved into image coordinates.
        op.path = p;
        op.path.applyTransform(t.followedBy(state.transform));
        ops.push_back(op);
        renderer.fillPath(p, t);
    }
    void drawImage(const juce::Image& image, const juce::AffineTransform& t) override
    {
        recordImage(Kind::image, image, t);
        renderer.drawImage(image, t);
    }
    // Lines reach the image but add nothing to ops.
    void drawLine(const juce::Line<float>& l) override { renderer.drawLine(l); }
    void setFont(const juce::Font& f) override
    {
        font = f;
        renderer.setFont(f);
    }
    const juce::Font& getFont() override { return renderer.getFont(); }
    void drawGlyph(int glyph, const juce::AffineTransform& t) override
    {
        // The box is a unit square put through the glyph's transform: it shows where the glyph
        // went, not how much its ink covers.
        ops.push_back({Kind::glyph,
                       juce::Rectangle<float>(1.0f, 1.0f).transformedBy(t.followedBy(state.transform)),
                       state.fill,
                       {},
                       {},
                       font,
                       {}});
        // The font's size comes first, then t places the glyph: height 20 with a horizontal scale
        // of 0.5 stretches the unit outline by 10 across and 20 down.
        glyphs.push_back({glyph, juce::AffineTransform::scale(font.getHeight() * font.getHorizontalScale(),
                                                              font.getHeight())
                                     .followedBy(t)
                                     .followedBy(state.transform)});
        renderer.drawGlyph(glyph, t);
    }

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::FillType fill;
    };

    void record(Kind kind, juce::Rectangle<float> r)
    {
        ops.push_back({kind, r.transformedBy(state.transform), state.fill, {}, {}, font, {}});
    }
    void recordImage(Kind kind, const juce::Image& image, const juce::AffineTransform& t)
    {
        Op op{kind,       image.getBounds().toFloat().transformedBy(t.followedBy(state.transform)),
              state.fill, {},
              {},         font,
              {}};
        // Read from the source picture, so scaling and opacity don't change it. A 41 x 61 picture
        // is sampled at (20, 30).
        op.imageColour = image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2);
        op.imageSize = image.getBounds();
        ops.push_back(op);
    }

    // Must stay declared before the renderer, which is constructed on it.
    juce::Image target;
    juce::LowLevelGraphicsSoftwareRenderer renderer;
    State state;
    std::vector<State> stack;
    juce::Font font;
    juce::Image pendingAlphaImage;
    juce::AffineTransform pendingAlphaTransform;
};

// Draws through a recorder: `draw` gets a Graphics on it.
inline std::unique_ptr<GraphicsRecorder> record(int width, int height,
                                                const std::function<void(juce::Graphics&)>& draw)
{
    auto recorder = std::make_unique<GraphicsRecorder>(width, height);
    {
        // The inner scope ends the Graphics before the recorder is handed out.
        juce::Graphics g(*recorder);
        draw(g);
    }
    return recorder;
}
} // namespace test
