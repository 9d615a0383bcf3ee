#include "EditorFixture.h"
#include "TestHelpers.h"
#include "gui/browser/PatchListboxRowComponent.h"
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"
#include "gui/editor/Zorvan_Main_Section.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "gui/foundation/TK_Alert_LF.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

// Names, authors, notes, macro labels, tags and folders are the user's and may be written in any script:
// every component that shows such a text draws each of its characters whole, in whatever face has it. Probed
// by pixels: a character alone leaves ink, and not the ink of a character no face has (a box, or nothing);
// each character of a text widens the text's ink (none is dropped, the row goes on after it); and no ink
// touches the component's edge, where the glyph would be cut.
namespace userTextScripts
{
struct Sample
{
    const char* script;
    const char* text; // UTF-8
};

const Sample samples[] = {
    {"Latin with diacritics", "P\xc4\x81"
                              "ds \xc5\xbd\xc3\x98\xc5\x93"},                                 // Pāds ŽØœ
    {"Greek", "\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1"},                            // Ελλάδα
    {"Cyrillic", "\xd0\x96\xd0\xb8\xd0\xb7\xd0\xbd\xd1\x8c"},                                 // Жизнь
    {"Japanese", "\xe6\x97\xa5\xe6\x9c\xac\xe3\x81\xae\xe3\x82\xb7\xe3\x83\xb3\xe3\x82\xbb"}, // 日本のシンセ
    {"Chinese and Korean", "\xe9\x9f\xb3\xe8\x89\xb2 \xec\x86\x8c\xeb\xa6\xac"},              // 音色 소리
    {"Hebrew", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"},                                           // שלום
    {"Arabic", "\xd8\xb5\xd9\x88\xd8\xaa"},                                                   // صوت
    {"music and currency", "\xe2\x99\xad \xe2\x99\xaf \xe2\x82\xac \xc2\xa3 \xc2\xa5"},  // ♭ ♯ € £ ¥
    {"other signs", "\xe2\x98\x85\xe2\x9c\x93\xe2\x88\x9e\xe2\x86\x92\xc2\xa9\xc2\xb0"}, // ★✓∞→©°
    {"after a euro sign", "Pad \xe2\x82\xac 5 Bass"},                                    // Pad € 5 Bass
};

// A character that no face has: its ink is whatever a face draws for a character it lacks.
const juce::juce_wchar noFaceHasIt = 0x10fffd;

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

// A component that shows a user's text, by how it draws one; and how it draws all but the text itself (a
// label's pill, as wide as its text, stays), when that is not simply how it draws no text.
struct Site
{
    juce::String name;
    std::function<juce::Image(const juce::String&)> draw;
    std::function<juce::Image(const juce::String&)> drawUnseen = {};

    juce::Image around(const juce::String& text) const { return drawUnseen ? drawUnseen(text) : draw({}); }
};

juce::Image drawn(juce::Component& c)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, c.getWidth()), juce::jmax(1, c.getHeight()), true);
    juce::Graphics g(image);
    c.paintEntireComponent(g, true);
    return image;
}

template <typename Paint> juce::Image drawnBy(int width, int height, Paint&& paint)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    paint(g);
    return image;
}

class Checker
{
public:
    // Checks the samples whose place in the list, divided by share, leaves part.
    void check(const Site& site, size_t share = 1, size_t part = 0)
    {
        const auto inkOf = [&site](const juce::String& text)
        { return Ink::between(site.around(text), site.draw(text)); };
        const auto missing = inkOf(juce::String::charToString(noFaceHasIt));
        for (size_t s = part; s < std::size(samples); s += share)
        {
            const auto& sample = samples[s];
            const juce::String text = juce::CharPointer_UTF8(sample.text);
            const auto where = site.name + ", " + sample.script + " \"" + text + "\"";
            for (int i = 0; i < text.length(); ++i)
            {
                const auto c = text[i];
                if (juce::CharacterFunctions::isWhitespace(c))
                    continue;
                const auto alone = juce::String::charToString(c);
                const auto ink = inkOf(alone);
                if (ink.count == 0)
                    add(where + ": \"" + alone + "\" is not drawn");
                else if (missing.count > 0 && ink.at == missing.at)
                    add(where + ": \"" + alone + "\" is drawn as a box");
                else if (ink.reachesAnEdge())
                    add(where + ": \"" + alone + "\" reaches the edge at " + ink.bounds.toString() + " in " +
                        ink.picture.toString());
            }
            // Each character widens the ink of the text before it.
            int width = 0;
            for (int i = 1; i <= text.length(); ++i)
            {
                if (juce::CharacterFunctions::isWhitespace(text[i - 1]))
                    continue;
                const auto ink = inkOf(text.substring(0, i));
                if (ink.bounds.getWidth() <= width)
                    add(where + ": nothing is added by \"" + text.substring(i - 1, i) + "\" after \"" +
                        text.substring(0, i - 1) + "\"");
                width = ink.bounds.getWidth();
            }
            ++texts;
        }
    }

    // The first few findings of each site, and how many there were.
    void add(const juce::String& finding)
    {
        const auto site = finding.upToFirstOccurrenceOf(",", false, false);
        if (++count > 0 && ++perSite[site] <= 3)
            shown << finding << "\n";
    }
    std::map<juce::String, int> perSite;

    int texts = 0;
    int count = 0;
    juce::String shown;
};
} // namespace userTextScripts

namespace userTextScripts
{
// Opens the editor with the browser on its save form and hands every site that shows a user's text to check.
void withEverySite(const std::function<void(const std::vector<Site>&)>& check)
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
         }},
        {"editor alert message",
         [&](const juce::String& text)
         {
             return drawnBy(800, 500,
                            [&](juce::Graphics& g) {
                                alertLook.drawAlert(g, {0, 0, 800, 500}, "WARNING", "\"" + text + "\"");
                            });
         }},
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
        {"dragged patch", [](const juce::String& text)
         { return PatchListboxRowComponent::createDragImage(text, rowWidth, rowHeight); }},
    };
    check(sites);
}
} // namespace userTextScripts

TEST(UserTextScripts, EveryComponentThatShowsAUsersTextDrawsEveryCharacterOfEveryScriptWhole)
{
    userTextScripts::withEverySite(
        [](const std::vector<userTextScripts::Site>& sites)
        {
            // A sanitized build looks for what drawing does to memory: each site draws every other script,
            // the next site the others, so every script and every site is still drawn.
            const size_t share = test::sanitizedBuild ? 2 : 1;
            const auto count = std::size(userTextScripts::samples);
            userTextScripts::Checker check;
            size_t expected = 0;
            for (size_t i = 0; i < sites.size(); ++i)
            {
                check.check(sites[i], share, i % share);
                expected += (count - i % share + share - 1) / share;
            }
            EXPECT_EQ(check.texts, static_cast<int>(expected));
            EXPECT_EQ(check.count, 0) << check.shown;
        });
}

// Characters that steer how others are drawn: joiners and non-joiners in Persian, Hindi and emoji sequences,
// variation selectors, direction marks, the word joiner, the byte-order mark, the soft hyphen. Each site
// draws a text holding them exactly as it draws the text without them: they take no room and show nothing.
// Combining marks (accents, points, vowel signs above and below, in every script that has them, one or two
// on a letter): a letter with its marks draws ink that the letter alone does not, centred over the letter
// (not beside it), and the marks take no room: as many again move nothing after them.
TEST(UserTextScripts, FormatCharactersDrawNothingAndCombiningMarksSitOnTheirLetterInEverySite)
{
    const auto utf8 = [](const char* text) { return juce::String(juce::CharPointer_UTF8(text)); };
    struct Pair
    {
        const char* what;
        const char* with; // UTF-8
        const char* without;
    };
    const Pair formatSamples[] = {
        {"Persian with a non-joiner", "\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae\xd9\x88\xd8\xa7\xd9\x87\xd9\x85",
         "\xd9\x85\xdb\x8c\xd8\xae\xd9\x88\xd8\xa7\xd9\x87\xd9\x85"},
        {"Hindi with a joiner", "\xe0\xa4\x95\xe0\xa5\x8d\xe2\x80\x8d\xe0\xa4\xb7",
         "\xe0\xa4\x95\xe0\xa5\x8d\xe0\xa4\xb7"},
        {"emoji family with joiners",
         "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",
         "\xf0\x9f\x91\xa8\xf0\x9f\x91\xa9\xf0\x9f\x91\xa7"},
        {"heart with a variation selector", "Love \xe2\x9d\xa4\xef\xb8\x8f", "Love \xe2\x9d\xa4"},
        {"zero-width space and word joiner",
         "Pad\xe2\x80\x8b"
         "Bass\xe2\x81\xa0"
         "2",
         "PadBass2"},
        {"byte-order mark and soft hyphen",
         "\xef\xbb\xbfSyn\xc2\xad"
         "th",
         "Synth"},
        {"direction marks and isolates",
         "\xe2\x80\x8e"
         "Lead\xe2\x80\x8f \xe2\x81\xa6"
         "A\xe2\x81\xa9",
         "Lead A"},
        {"kerned pair parted by a non-joiner",
         "AV\xe2\x80\x8c"
         "AV",
         "AVAV"},
    };
    // A letter, and the letter with its marks.
    const Pair markSamples[] = {
        {"Latin acute", "e", "e\xcc\x81"},
        {"Latin diaeresis", "a", "a\xcc\x88"},
        {"Latin tilde", "N", "N\xcc\x83"},
        {"Vietnamese circumflex and dot below", "o", "o\xcc\x82\xcc\xa3"},
        {"Greek tonos", "\xce\xb1", "\xce\xb1\xcc\x81"},
        {"Cyrillic breve", "\xd0\xb8", "\xd0\xb8\xcc\x86"},
        {"Hebrew qamats", "\xd7\xa9", "\xd7\xa9\xd6\xb8"},
        {"Arabic fatha", "\xd8\xa8", "\xd8\xa8\xd9\x8e"},
        {"Thai vowel above", "\xe0\xb8\x81", "\xe0\xb8\x81\xe0\xb8\xb4"},
        {"Devanagari vowel sign above", "\xe0\xa4\x95", "\xe0\xa4\x95\xe0\xa5\x87"},
        {"Cyrillic capital with an acute", "\xd0\x90", "\xd0\x90\xcc\x81"},
    };
    userTextScripts::withEverySite(
        [&](const std::vector<userTextScripts::Site>& sites)
        {
            // A sanitized build looks for what drawing does to memory: each site draws every other sample,
            // the next site the others, so every sample and every site is still drawn.
            const size_t share = test::sanitizedBuild ? 2 : 1;
            userTextScripts::Checker check;
            for (size_t i = 0; i < sites.size(); ++i)
            {
                const auto& site = sites[i];
                const auto inkOf = [&site](const juce::String& text)
                { return userTextScripts::Ink::between(site.around(text), site.draw(text)); };
                for (size_t s = i % share; s < std::size(formatSamples); s += share)
                {
                    const auto& sample = formatSamples[s];
                    const auto with = inkOf(utf8(sample.with)), without = inkOf(utf8(sample.without));
                    if (with.at != without.at)
                        check.add(site.name + ", " + sample.what +
                                  ": drawn otherwise than without them (ink " + with.bounds.toString() +
                                  " against " + without.bounds.toString() + ")");
                }
                for (size_t s = i % share; s < std::size(markSamples); s += share)
                {
                    const auto& sample = markSamples[s];
                    const auto letter = utf8(sample.with), marked = utf8(sample.without);
                    const auto alone = inkOf(letter), withMarks = inkOf(marked);
                    // The ink the marks add, and where its middle is.
                    int added = 0;
                    double sumX = 0.0;
                    for (size_t p = 0; p < withMarks.at.size(); ++p)
                        if (withMarks.at[p] && !alone.at[p])
                        {
                            ++added;
                            sumX += static_cast<double>(static_cast<int>(p) % withMarks.picture.getWidth());
                        }
                    const auto where = site.name + ", " + sample.what;
                    if (added == 0)
                    {
                        check.add(where + ": the marks are not drawn");
                        continue;
                    }
                    const auto middle = sumX / added;
                    const auto letterMiddle = alone.bounds.toDouble().getCentreX();
                    if (std::abs(middle - letterMiddle) > 0.3 * alone.bounds.getWidth() + 1.5)
                        check.add(where + ": the marks stand at " + juce::String(middle, 1) +
                                  ", the letter's middle at " + juce::String(letterMiddle, 1));
                    // As many marks again move nothing after them.
                    const auto after = inkOf(marked + "|"),
                               markedAfter = inkOf(marked + marked.substring(letter.length()) + "|");
                    if (std::abs(after.bounds.getRight() - markedAfter.bounds.getRight()) > 1)
                        check.add(where + ": what follows moves from " +
                                  juce::String(after.bounds.getRight()) + " to " +
                                  juce::String(markedAfter.bounds.getRight()));
                }
            }
            EXPECT_EQ(check.count, 0) << check.shown;
        });
}
