// The section backgrounds in the design space: matte panels, engraved frames and header bands, and the
// panels' titles and captions printed from the layout tables the panels place their controls with.
#include "Light.h"
#include "Painter.h"
#include "gui/editor/PanelLayouts.h"
#include "gui/foundation/EmbeddedFonts.h"

namespace Painter
{
namespace
{
struct PanelFrame
{
    juce::Rectangle<float> area;
    float headerHeight;
};

// Frames that are no panel's of the layout tables, in their section's coordinates.
const juce::Rectangle<float> keyBed{356.0f, 1200.0f, 1827.0f, 452.0f};
const juce::Rectangle<float> presetBar{759.0f, 1125.0f, 1088.0f, 68.0f};
// The X-mod section reaches down past its faders' captions.
const PanelFrame xmodFrame{{51.0f, 29.0f, 1322.0f, 368.0f}, 0.0f};

void matte(juce::Graphics& g, juce::Rectangle<float> area, const Finish& finish)
{
    juce::ColourGradient shade(finish.panel.brighter(0.03f),
                               area.getCentre().translated(-area.getWidth() * 0.2f, -area.getHeight() * 0.3f),
                               finish.panelEdge, area.getBottomRight(), true);
    shade.addColour(0.55, finish.panel);
    g.setGradientFill(shade);
    g.fillRect(area);
}

// A thin line cut into the panel: its upper-left wall in shadow, its lower-right wall catching the light.
void engrave(juce::Graphics& g, const juce::Path& path, const Finish& finish)
{
    const auto light =
        finish.darkPanel ? juce::Colours::white.withAlpha(0.10f) : juce::Colours::white.withAlpha(0.85f);
    const auto dark = finish.darkPanel ? finish.line.withAlpha(0.9f) : finish.line.withAlpha(0.75f);
    g.setColour(light);
    g.strokePath(path, juce::PathStrokeType(2.0f), juce::AffineTransform::translation(1.5f, 1.5f));
    g.setColour(dark);
    g.strokePath(path, juce::PathStrokeType(2.0f));
}

void panel(juce::Graphics& g, const PanelFrame& frame, const Finish& finish)
{
    const auto r = frame.area;
    if (frame.headerHeight > 0.0f)
    {
        const auto header = r.withHeight(frame.headerHeight).reduced(6.0f, 6.0f);
        juce::Path band;
        band.addRoundedRectangle(header, 5.0f);
        if (finish.skin == 2)
            g.setGradientFill(Light::raised(finish.header, header, 0.08f));
        else
            g.setColour(finish.header);
        g.fillPath(band);
        if (finish.skin == 1)
        {
            g.setColour(finish.line.withAlpha(0.8f));
            g.strokePath(band, juce::PathStrokeType(2.0f));
        }
    }
    juce::Path outline;
    outline.addRoundedRectangle(r, 9.0f);
    engrave(g, outline, finish);
}

// A recess: a window or bed set into the panel, darker at the top with a light edge at the bottom.
void recess(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour fill, float corner,
            const Finish& finish)
{
    juce::Path shape;
    shape.addRoundedRectangle(area, corner);
    g.setGradientFill(Light::recessed(fill, area, 0.35f));
    g.fillPath(shape);
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(shape);
        juce::Path outside;
        outside.addRectangle(area.expanded(30.0f));
        outside.addRoundedRectangle(area, corner);
        outside.setUsingNonZeroWinding(false);
        Light::castShadow(g, outside, 10.0f, {3, 5}, 0.6f);
    }
    g.setColour(juce::Colours::white.withAlpha(finish.darkPanel ? 0.12f : 0.8f));
    g.strokePath(shape, juce::PathStrokeType(2.0f), juce::AffineTransform::translation(0.0f, 1.5f));
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.strokePath(shape, juce::PathStrokeType(1.5f));
}

juce::Rectangle<float> toSection(PanelLayout::Rect r, PanelLayout::Section section)
{
    const auto top = section == PanelLayout::Section::main ? PanelLayout::mainSectionTop : 0;
    return juce::Rectangle<int>(r.x, r.y - top, r.w, r.h).toFloat();
}

void legend(juce::Graphics& g, const char* text, juce::Rectangle<float> box,
            juce::Justification justification, float height)
{
    if (*text == 0)
        return;
    g.setFont(EmbeddedFonts::font(EmbeddedFonts::oswald(), height).withExtraKerningFactor(0.06f));
    g.drawText(juce::String::fromUTF8(text), box, justification, false);
}

// The slot a slider's thumb runs in: the thumb (43 wide, 15 in from the slider's left edge) travels between
// 30 from either end of the slider's area. An X-mod fader's slot starts under the rim of the read-out over
// its top.
juce::Rectangle<float> sliderSlot(const PanelLayout::Control& c, PanelLayout::Section section)
{
    const auto a = toSection(PanelLayout::areaOf(c), section);
    const auto top = c.kind == PanelLayout::Kind::xmodSlider ? 34.0f : 22.0f;
    return {a.getX() + 15.0f + 21.5f - 5.0f, a.getY() + top, 10.0f, a.getHeight() - top - 22.0f};
}

// A panel's frame, its title on the header band, the slots of its sliders, the windows of its read-outs and
// every caption of its table.
void panels(juce::Graphics& g, PanelLayout::Section section, const Finish& finish)
{
    using namespace PanelLayout;
    for (const auto* p : allPanels)
    {
        if (p->section != section)
            continue;
        panel(g, {toSection(p->frame, section), static_cast<float>(p->headerHeight)}, finish);
        if (p->headerHeight > 0)
        {
            g.setColour(finish.headerLegend);
            legend(g, p->title, toSection(p->titleArea(), section), juce::Justification::centred,
                   static_cast<float>(juce::jmin(titleHeight, p->headerHeight - 8)));
        }
        for (const auto& c : *p)
        {
            if (c.kind == Kind::slider || c.kind == Kind::xmodSlider)
                recess(g, sliderSlot(c, section), juce::Colour(0xff111213), 5.0f, finish);
            // A read-out's digits light up in a dark window, legible on every finish.
            if (c.kind == Kind::display)
                recess(g, toSection(areaOf(c), section).reduced(2.0f, 6.0f), juce::Colour(0xff111213), 6.0f,
                       finish);
        }
        g.setColour(finish.legend);
        const auto height = static_cast<float>(captionHeight);
        for (const auto& c : *p)
        {
            legend(g, c.caption, toSection(captionArea(c), section), juce::Justification::centred, height);
            const auto beside = c.kind == Kind::sideRocker || c.kind == Kind::filterSwitch;
            const auto justification =
                beside ? juce::Justification::centredLeft : juce::Justification::centred;
            legend(g, c.up, toSection(upTextArea(c), section), justification, height);
            legend(g, c.down, toSection(downTextArea(c), section), justification, height);
            if (c.kind == Kind::filterSwitch)
                legend(g, c.middle, toSection(middleTextArea(c), section), justification, height);
        }
    }
}

void paintMain(juce::Graphics& g, juce::Rectangle<float> area, const Finish& finish)
{
    matte(g, area, finish);
    juce::Graphics::ScopedSaveState state(g);
    g.setOrigin(area.getTopLeft().toInt());
    panels(g, PanelLayout::Section::main, finish);
    recess(g, presetBar, juce::Colour(0xff151617), 8.0f, finish);
    recess(g, keyBed, juce::Colour(0xff0b0b0c), 6.0f, finish);
}

void paintFx(juce::Graphics& g, juce::Rectangle<float> area, const Finish& finish)
{
    matte(g, area, finish);
    juce::Graphics::ScopedSaveState state(g);
    g.setOrigin(area.getTopLeft().toInt());
    panel(g, xmodFrame, finish);
    panels(g, PanelLayout::Section::effects, finish);
    for (const auto& display : {PanelLayout::xlfoDisplay, PanelLayout::xadsrDisplay})
        recess(g, toSection(display, PanelLayout::Section::effects).expanded(4.0f), juce::Colour(0xff111213),
               6.0f, finish);
    // the line between the effects strip and the main section
    juce::Path seam;
    seam.startNewSubPath(0.0f, area.getHeight() - 3.0f);
    seam.lineTo(area.getWidth(), area.getHeight() - 3.0f);
    engrave(g, seam, finish);
}

void addPanelNoise(juce::Graphics& g, juce::Rectangle<float> area, int seed)
{
    // Drawn as a tile so a background's noise costs little: 1 to 2 % of luminance, fixed seed.
    juce::Image tile(juce::Image::ARGB, 256, 256, true, juce::SoftwareImageType());
    {
        juce::Image::BitmapData pixels(tile, juce::Image::BitmapData::writeOnly);
        juce::Random random(seed);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
            {
                const auto v = random.nextFloat();
                const auto colour = v < 0.5f ? juce::Colours::black.withAlpha(0.03f * (0.5f - v) * 2.0f)
                                             : juce::Colours::white.withAlpha(0.03f * (v - 0.5f) * 2.0f);
                pixels.setPixelColour(x, y, colour);
            }
    }
    g.setTiledImageFill(tile, 0, 0, 1.0f);
    g.fillRect(area);
}
} // namespace

void mainSection(juce::Graphics& g, const Frame& frame)
{
    paintMain(g, frame.area, frame.finish);
    addPanelNoise(g, frame.area, 1652 + frame.finish.skin);
}

void fxSection(juce::Graphics& g, const Frame& frame)
{
    paintFx(g, frame.area, frame.finish);
    addPanelNoise(g, frame.area, 400 + frame.finish.skin);
}

void editorBackground(juce::Graphics& g, const Frame& frame)
{
    // Its name says orange, and every skin asks for it by that name.
    const auto orange = Finish::forSkin(2);
    paintFx(g, frame.area.withHeight(400.0f), orange);
    paintMain(g, frame.area.withTrimmedTop(400.0f), orange);
    addPanelNoise(g, frame.area, 2052);
}

juce::String cogSvg(int size)
{
    // A gear of eight teeth with a round hole, filled black so the button can recolour it.
    const auto c = static_cast<float>(size) * 0.5f;
    const auto outer = c * 0.94f;
    const auto root = c * 0.72f;
    const auto hole = c * 0.32f;
    constexpr int teeth = 8;
    juce::String d;
    for (int i = 0; i < teeth * 4; ++i)
    {
        const auto step = juce::MathConstants<float>::twoPi / (teeth * 4);
        const auto a = step * (static_cast<float>(i) - 1.5f);
        const auto r = (i % 4 == 0 || i % 4 == 1) ? outer : root;
        const auto x = c + r * std::cos(a);
        const auto y = c + r * std::sin(a);
        d << (i == 0 ? "M" : "L") << juce::String(x, 2) << " " << juce::String(y, 2) << " ";
    }
    d << "Z M" << juce::String(c + hole, 2) << " " << juce::String(c, 2) << " A" << juce::String(hole, 2)
      << " " << juce::String(hole, 2) << " 0 1 0 " << juce::String(c - hole, 2) << " " << juce::String(c, 2)
      << " A" << juce::String(hole, 2) << " " << juce::String(hole, 2) << " 0 1 0 "
      << juce::String(c + hole, 2) << " " << juce::String(c, 2) << " Z";
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + juce::String(size) + "\" height=\"" +
           juce::String(size) + "\" viewBox=\"0 0 " + juce::String(size) + " " + juce::String(size) +
           "\">\n  <path fill=\"#000000\" fill-rule=\"evenodd\" d=\"" + d.trim() + "\"/>\n</svg>\n";
}
} // namespace Painter
