#pragma once

#include "EditorFixture.h"
#include "TestHelpers.h"
#include "gui/browser/PatchListboxRowComponent.h"
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"
#include "gui/editor/Zorvan_Main_Section.h"
#include "gui/foundation/GraphicsRecorder.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "gui/foundation/TK_Alert_LF.h"

#include <functional>
#include <vector>

// Every component that shows a text the user wrote (names, authors, notes, macro labels, tags, folders, the
// messages that quote them, the menus that offer them, the fields they are typed in), by how it draws one,
// and what is drawn, pixel by pixel and glyph by glyph.
namespace userTextScripts
{
// A character that no face has: its ink is whatever a face draws for a character it lacks.
inline const juce::juce_wchar noFaceHasIt = 0x10fffd;

// Pixels where a picture differs from the one drawn without text.
struct Ink
{
    std::vector<bool> at;
    juce::Rectangle<int> bounds;
    int count = 0;
    juce::Rectangle<int> picture;

    // Ink where the text would be cut: at the picture's top, bottom or right. A glyph may start at its left
    // edge, as left-justified text does.
    bool reachesAnEdge() const
    {
        return count > 0 && (bounds.getY() <= 0 || bounds.getBottom() >= picture.getBottom() ||
                             bounds.getRight() >= picture.getRight());
    }

    static Ink between(const juce::Image& blank, const juce::Image& drawn)
    {
        Ink ink;
        ink.picture = drawn.getBounds();
        const auto w = drawn.getWidth(), h = drawn.getHeight();
        ink.at.assign(static_cast<size_t>(w * h), false);
        const juce::Image::BitmapData a(blank, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b(drawn, juce::Image::BitmapData::readOnly);
        int left = w, top = h, right = -1, bottom = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto p = a.getPixelColour(x, y), q = b.getPixelColour(x, y);
                const auto differs = std::abs(p.getRed() - q.getRed()) > 40 ||
                                     std::abs(p.getGreen() - q.getGreen()) > 40 ||
                                     std::abs(p.getBlue() - q.getBlue()) > 40;
                if (!differs)
                    continue;
                ink.at[static_cast<size_t>(y * w + x)] = true;
                ++ink.count;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        if (ink.count > 0)
            ink.bounds = {left, top, right - left + 1, bottom - top + 1};
        return ink;
    }
};

// The ink one picture has that another has not: how much, and the middle of it across.
struct AddedInk
{
    int count = 0;
    double middleX = 0.0;
};

inline AddedInk addedInk(const Ink& more, const Ink& less)
{
    AddedInk added;
    double sumX = 0.0;
    for (size_t p = 0; p < more.at.size(); ++p)
        if (more.at[p] && !less.at[p])
        {
            ++added.count;
            sumX += static_cast<double>(static_cast<int>(p) % more.picture.getWidth());
        }
    if (added.count > 0)
        added.middleX = sumX / added.count;
    return added;
}

// What a site drew: its picture, and the glyphs it drew with the font's glyph numbers and where each stands
// (its origin on the baseline, in the picture), in the order drawn. A site that draws into a picture of its
// own reports no glyphs.
struct Picture
{
    struct Glyph
    {
        int number;
        juce::Point<float> origin;
        juce::Typeface::Ptr typeface;
    };
    juce::Image image;
    std::vector<Glyph> glyphs;
};

// A component that shows a user's text, by how it draws one; and how it draws all but the text itself (a
// label's pill, as wide as its text, stays), when that is not simply how it draws no text.
struct Site
{
    juce::String name;
    std::function<Picture(const juce::String&)> draw;
    std::function<Picture(const juce::String&)> drawUnseen = {};
    // The whole of what the site shows for a text, when it adds to it.
    std::function<juce::String(const juce::String&)> shows = {};

    juce::String shown(const juce::String& text) const { return shows ? shows(text) : text; }

    juce::Image around(const juce::String& text) const
    {
        return (drawUnseen ? drawUnseen(text) : draw({})).image;
    }
};

template <typename Paint> Picture drawnBy(int width, int height, Paint&& paint)
{
    test::GraphicsRecorder recorder(juce::jmax(1, width), juce::jmax(1, height));
    {
        juce::Graphics g(recorder);
        paint(g);
    }
    Picture picture{recorder.getImage(), {}};
    const auto ops = recorder.ofKind(test::GraphicsRecorder::Kind::glyph);
    for (size_t i = 0; i < ops.size() && i < recorder.glyphs.size(); ++i)
    {
        const auto& t = recorder.glyphs[i].transform;
        picture.glyphs.push_back({recorder.glyphs[i].number,
                                  {t.getTranslationX(), t.getTranslationY()},
                                  ops[i].font.getTypefacePtr()});
    }
    return picture;
}

inline Picture drawn(juce::Component& c)
{
    return drawnBy(c.getWidth(), c.getHeight(), [&c](juce::Graphics& g) { c.paintEntireComponent(g, true); });
}
} // namespace userTextScripts

namespace userTextScripts
{
// Opens the editor with the browser on its save form and hands every site that shows a user's text to check.
inline void withEverySite(const std::function<void(const std::vector<Site>&)>& check)
{
    test::EditorFixture f;
    f.open();
    auto& browser = f.main().getPatchBrowser();
    auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&browser.getLookAndFeel());
    ASSERT_NE(look, nullptr);
    TK_Alert_LF alertLook;

    auto& display = f.main().getParameterDisplay();
    auto& info = browser.getPatchInfo();
    auto& form = browser.getSaveForm();
    // The browser open on its save form, laid out at the editor's default size.
    f.settings().setProperty("patchBrowserIsOpen", true, nullptr);
    browser.showSaveMenu();
    test::pumpMessages(5);
    ASSERT_FALSE(form.nameBar.getBounds().isEmpty());
    // A label or a field in its own text colour, or in a transparent one.
    const auto inColour =
        [](juce::Component& c, int colourId, std::function<void(const juce::String&)> setText)
    {
        const auto colour = c.findColour(colourId);
        const auto drawIn = [&c, colourId, setText](juce::Colour textColour)
        {
            return [&c, colourId, setText, textColour](const juce::String& text)
            {
                c.setColour(colourId, textColour);
                setText(text);
                return drawn(c);
            };
        };
        return std::make_pair(drawIn(colour), drawIn(juce::Colours::transparentBlack));
    };
    // A label, and what its panel does when its text changes.
    const auto label = [&](
                           const char* name, juce::Label& l, std::function<void()> relayout = [] {})
    {
        auto [shown, unseen] = inColour(l, juce::Label::textColourId,
                                        [&l, relayout](const juce::String& text)
                                        {
                                            l.setText(text, juce::dontSendNotification);
                                            relayout();
                                        });
        return Site{name, shown, unseen};
    };
    const auto field = [&](const char* name, TextBar& bar)
    {
        auto [shown, unseen] = inColour(bar, juce::TextEditor::textColourId,
                                        [&bar](const juce::String& text)
                                        {
                                            // Text takes the colour it is typed in: typed anew.
                                            bar.setText({}, false);
                                            bar.setText(text, false);
                                        });
        return Site{name, shown, unseen};
    };
    // A row as wide as the patch list's, at the browser's row height.
    const int rowWidth = 600, rowHeight = 35;

    const std::vector<Site> sites = {
        label("preset bar read-out", display.getNameLabel()),
        {"patch list row",
         [&](const juce::String& text)
         {
             return drawnBy(rowWidth, rowHeight,
                            [&](juce::Graphics& g)
                            { look->drawPatchListRow(0, g, rowWidth, rowHeight, text, false); });
         }},
        {"tag list row",
         [&](const juce::String& text)
         {
             return drawnBy(rowWidth, rowHeight,
                            [&](juce::Graphics& g)
                            { look->drawListRow(1, g, rowWidth, rowHeight, text, true); });
         }},
        {"program change slot",
         [&](const juce::String& text)
         {
             return drawnBy(rowWidth, rowHeight,
                            [&](juce::Graphics& g)
                            { look->drawProgramChangeRow(0, g, rowWidth, rowHeight, text, "1", false); });
         }},
        label("patch info name", info.getNameValue()),
        label("patch info author", info.getAuthorValue()),
        label("patch info notes", info.getFullNotes()),
        label("patch info notes line", info.getNotesValue()),
        label("patch info tag", info.getTag(0), [&info] { info.resized(); }),
        label("browser macro label", browser.getMacroSection().getCaption(0)),
        field("save form name", form.nameBar),
        field("save form notes", form.notesBar),
        field("save form macro label", form.macroBar1),
        field("search field", browser.getLibrary().patchHeader.getSearchBar()),
        {"alert message",
         [&](const juce::String& text)
         {
             return drawnBy(800, 500,
                            [&](juce::Graphics& g) {
                                look->drawAlert(g, {0, 0, 800, 500}, "WARNING", "\"" + text + "\"");
                            });
         },
         {},
         [](const juce::String& text) { return "\"" + text + "\""; }},
        {"editor alert message",
         [&](const juce::String& text)
         {
             return drawnBy(800, 500,
                            [&](juce::Graphics& g) {
                                alertLook.drawAlert(g, {0, 0, 800, 500}, "WARNING", "\"" + text + "\"");
                            });
         },
         {},
         [](const juce::String& text) { return "\"" + text + "\""; }},
        {"menu item",
         [&](const juce::String& text)
         {
             return drawnBy(rowWidth, 30,
                            [&](juce::Graphics& g)
                            {
                                look->drawPopupMenuItem(g, {0, 0, rowWidth, 30}, false, true, false, false,
                                                        false, text, {}, nullptr, nullptr);
                            });
         }},
        {"dragged patch",
         [](const juce::String& text) {
             return Picture{PatchListboxRowComponent::createDragImage(text, rowWidth, rowHeight), {}};
         }},
    };
    check(sites);
}
} // namespace userTextScripts
