#include "UserTextSites.h"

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

class Checker
{
public:
    // Checks the samples whose place in the list, divided by share, leaves part.
    void check(const Site& site, size_t share = 1, size_t part = 0)
    {
        const auto inkOf = [&site](const juce::String& text)
        { return Ink::between(site.around(text), site.draw(text).image); };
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

// Characters that steer how others are drawn but change nothing where they stand here: a joiner between
// Hindi letters the face has no joined form of, direction marks and isolates around Latin, the word joiner,
// the byte-order mark, the soft hyphen, a zero-width space. Each site draws a text holding them exactly as
// it draws the text without them: they take no room and show nothing. (Where they do change how a script is
// drawn, a non-joiner in Persian, a joiner between emoji, a variation selector asking for an emoji, the
// reading-order test below checks that they do.)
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
        {"Hindi with a joiner", "\xe0\xa4\x95\xe0\xa5\x8d\xe2\x80\x8d\xe0\xa4\xb7",
         "\xe0\xa4\x95\xe0\xa5\x8d\xe0\xa4\xb7"},
        {"zero-width space and word joiner",
         "Pad\xe2\x80\x8b"
         "Bass\xe2\x81\xa0"
         "2",
         "PadBass2"},
        {"byte-order mark and soft hyphen",
         "\xef\xbb\xbfSyn\xc2\xad"
         "th",
         "Synth"},
        // Around digits, which nothing kerns with: a face's kerning does not reach across an isolate's edge.
        {"direction marks and isolates",
         "\xe2\x80\x8e"
         "Lead\xe2\x80\x8f \xe2\x81\xa6"
         "12\xe2\x81\xa9",
         "Lead 12"},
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
                { return userTextScripts::Ink::between(site.around(text), site.draw(text).image); };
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
                    const auto added = userTextScripts::addedInk(withMarks, alone);
                    const auto where = site.name + ", " + sample.what;
                    if (added.count == 0)
                    {
                        check.add(where + ": the marks are not drawn");
                        continue;
                    }
                    const auto middle = added.middleX;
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
