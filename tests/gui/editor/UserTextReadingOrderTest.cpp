#include "UserTextSites.h"
#include "gui/foundation/FallbackTypeface.h"
#include "gui/foundation/ShapedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

// Every site that shows a user's text draws each script as its readers write it. Probed by what is drawn:
// - a right-to-left text (Hebrew, alone or with Latin and digits) leaves the same pixels as its letters in
//   the order they are seen, forced left to right; its glyphs stand left to right as the layout orders them,
//   the first letter of a Hebrew word at the right;
// - Arabic is joined: its letters draw otherwise than the same letters kept apart by non-joiners;
// - a Devanagari vowel sign written after its consonant is drawn before it;
// - an emoji sequence (a skin tone, joined people, a flag, a keycap, a heart asked for as emoji) is one
//   picture in colour, no wider than one emoji, and a Persian non-joiner parts the letters it stands between.
namespace userTextScripts
{
namespace
{
juce::String utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}

// Left-to-right override ... pop: what is between is drawn left to right as it is.
juce::String forcedLeftToRight(const juce::String& text)
{
    return juce::String::charToString(0x202d) + text + juce::String::charToString(0x202c);
}

struct Ordered
{
    const char* what;
    const char* text;    // UTF-8
    const char* visible; // UTF-8, the characters in the order they are seen, left to right
};

const Ordered orderedSamples[] = {
    {"Hebrew", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", "\xd7\x9d\xd7\x95\xd7\x9c\xd7\xa9"}, // שלום
    {"Hebrew in Latin with digits", "Pad \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 12",
     "Pad 12 \xd7\x9d\xd7\x95\xd7\x9c\xd7\xa9"},
    {"Latin and digits in Hebrew", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d Pad 2",
     "Pad 2 \xd7\x9d\xd7\x95\xd7\x9c\xd7\xa9"},
    {"Arabic", "\xd8\xb5\xd9\x88\xd8\xaa", nullptr},                                      // صوت
    {"Arabic with digits and Latin", "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 24 Pad", nullptr}, // سلام 24 Pad
    {"Devanagari", "\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\xa8\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80",
     nullptr}, // हिन्दी
    {"Thai", "\xe0\xb8\xa0\xe0\xb8\xb2\xe0\xb8\xa9\xe0\xb8\xb2\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2", nullptr},
    {"emoji sequences", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd \xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9",
     nullptr},
};

// A run of glyphs a site drew one after the other, by where they stand, left to right.
std::vector<int> leftToRight(std::vector<Picture::Glyph> glyphs)
{
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const auto& a, const auto& b) { return a.origin.x < b.origin.x - 0.01f; });
    std::vector<int> numbers;
    for (const auto& glyph : glyphs)
        numbers.push_back(glyph.number);
    return numbers;
}

// Whether the site drew the glyphs, left to right, one after the other (among what else it drew: an alert's
// title, a slot's number).
bool drewInOrder(const Picture& picture, const std::vector<int>& expected)
{
    const auto count = expected.size();
    for (size_t start = 0; start + count <= picture.glyphs.size(); ++start)
        if (leftToRight({picture.glyphs.begin() + static_cast<std::ptrdiff_t>(start),
                         picture.glyphs.begin() + static_cast<std::ptrdiff_t>(start + count)}) == expected)
            return true;
    return false;
}

// The layout's glyphs of a text in a typeface, by where they stand, left to right, spaces left out.
std::vector<int> laidOutGlyphsLeftToRight(const juce::String& text, juce::Typeface::Ptr typeface)
{
    const ShapedText shaped(text, juce::Font(typeface).withHeight(20.0f));
    std::vector<std::pair<float, int>> glyphs;
    for (int l = 0; l < shaped.getNumLines(); ++l)
    {
        const auto& line = shaped.getLine(l);
        for (const auto& glyph : line.glyphs)
            if (!line.clusters[static_cast<size_t>(glyph.cluster)].whitespace)
                glyphs.emplace_back(glyph.x, glyph.number);
    }
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first - 0.0005f; });
    std::vector<int> numbers;
    for (const auto& g : glyphs)
        numbers.push_back(g.second);
    return numbers;
}

// Pixels of the ink that are clearly coloured, not a shade of grey.
int colouredPixels(const juce::Image& image, const Ink& ink)
{
    int count = 0;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (!ink.at[static_cast<size_t>(y * image.getWidth() + x)])
                continue;
            const auto c = pixels.getPixelColour(x, y);
            const auto most = std::max({c.getRed(), c.getGreen(), c.getBlue()});
            const auto least = std::min({c.getRed(), c.getGreen(), c.getBlue()});
            count += most - least > 60 ? 1 : 0;
        }
    return count;
}

// What went wrong: the first few findings of each site, and how many there were.
struct Findings
{
    void add(const juce::String& finding)
    {
        const auto site =
            finding.upToFirstOccurrenceOf(":", false, false).upToFirstOccurrenceOf(",", false, false);
        if (++count > 0 && ++perSite[site] <= 3)
            shown << finding << "\n";
    }
    std::map<juce::String, int> perSite;
    int count = 0;
    juce::String shown;
};
} // namespace
} // namespace userTextScripts

TEST(UserTextScripts, EveryScriptReadsAsItsReadersWriteItInEverySite)
{
    using namespace userTextScripts;
    userTextScripts::withEverySite(
        [](const std::vector<Site>& sites)
        {
            // A sanitized build looks for what drawing does to memory: each site draws every other sample,
            // the next site the others, so every sample and every site is still drawn.
            const size_t share = test::sanitizedBuild ? 2 : 1;
            userTextScripts::Findings check;
            int glyphChecks = 0;
            for (size_t i = 0; i < sites.size(); ++i)
            {
                const auto& site = sites[i];
                const auto inkOf = [&site](const juce::String& text)
                { return Ink::between(site.around(text), site.draw(text).image); };

                for (size_t s = i % share; s < std::size(orderedSamples); s += share)
                {
                    const auto& sample = orderedSamples[s];
                    const auto text = utf8(sample.text);
                    const auto where = site.name + ", " + sample.what;
                    const auto picture = site.draw(text);
                    // The glyphs as the layout orders them.
                    if (!picture.glyphs.empty())
                    {
                        const auto typeface = picture.glyphs.back().typeface;
                        const auto expected = laidOutGlyphsLeftToRight(site.shown(text), typeface);
                        if (dynamic_cast<FallbackTypeface*>(typeface.get()) == nullptr)
                            check.add(where + ": not drawn in one of the editor's typefaces");
                        else if (!drewInOrder(picture, expected))
                            check.add(where + ": the glyphs do not stand in the layout's order");
                        ++glyphChecks;
                    }
                    // The same pixels as the characters in the order they are seen.
                    if (sample.visible != nullptr)
                    {
                        const auto ink = Ink::between(site.around(text), picture.image);
                        const auto seen = inkOf(forcedLeftToRight(utf8(sample.visible)));
                        if (ink.count == 0 || ink.at != seen.at)
                            check.add(where + ": not drawn as read (ink " + ink.bounds.toString() +
                                      " against " + seen.bounds.toString() + ")");
                    }
                }
                if (i % share == 0)
                {
                    // The first letter of a Hebrew word at the right, the last at the left.
                    const auto picture = site.draw(utf8(orderedSamples[0].text));
                    auto* faces = picture.glyphs.empty()
                                      ? nullptr
                                      : dynamic_cast<FallbackTypeface*>(picture.glyphs.back().typeface.get());
                    if (faces != nullptr)
                    {
                        const auto xOf = [&picture, faces](juce::juce_wchar c)
                        {
                            const auto face = faces->faceFor(c);
                            const auto glyph =
                                FallbackTypeface::shapedGlyph(face, faces->getFace(face).font->glyphOf(c));
                            for (const auto& drawn : picture.glyphs)
                                if (drawn.number == glyph)
                                    return drawn.origin.x;
                            return -1.0f;
                        };
                        const auto shin = xOf(0x5e9), finalMem = xOf(0x5dd);
                        if (shin < 0.0f || finalMem < 0.0f || shin <= finalMem)
                            check.add(site.name +
                                      ": \"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\" does not begin at the right");
                    }
                }
                if (i % share == (share - 1))
                {
                    // Arabic joined, a Persian non-joiner parting what it stands between.
                    const auto zwnj = juce::String::charToString(0x200c);
                    const auto sawt = utf8("\xd8\xb3\xd9\x8a\xd9\x86"); // سين
                    const auto apart =
                        sawt.substring(0, 1) + zwnj + sawt.substring(1, 2) + zwnj + sawt.substring(2);
                    if (inkOf(sawt).at == inkOf(apart).at)
                        check.add(site.name + ": Arabic letters drawn as if kept apart");
                    const auto persian =
                        utf8("\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae\xd9\x88\xd8\xa7\xd9\x87\xd9\x85");
                    if (inkOf(persian).at == inkOf(persian.removeCharacters(zwnj)).at)
                        check.add(site.name + ": a Persian non-joiner parts nothing");

                    // The vowel sign i before its consonant.
                    const auto ka = inkOf(utf8("\xe0\xa4\x95")), ki = inkOf(utf8("\xe0\xa4\x95\xe0\xa4\xbf"));
                    const auto sign = addedInk(ki, ka);
                    if (sign.count == 0 || sign.middleX >= ka.bounds.toDouble().getCentreX())
                        check.add(site.name + ": the Devanagari vowel sign i is not before its consonant");

                    // Emoji sequences: one picture each, no wider than about one emoji (a flag is a little
                    // wider than a face), those of colours in colour.
                    const auto one = inkOf(utf8("\xf0\x9f\x98\x80")); // 😀
                    struct Sequence
                    {
                        const char* text;
                        bool coloured;
                    };
                    const Sequence sequences[] = {
                        {"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", true}, // 👍🏽
                        {"\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",
                         false},                                    // 👨‍👩‍👧
                        {"\xf0\x9f\x87\xab\xf0\x9f\x87\xb7", true}, // 🇫🇷
                        {"1\xef\xb8\x8f\xe2\x83\xa3", false},       // 1️⃣
                        {"\xe2\x9d\xa4\xef\xb8\x8f", true},         // ❤️
                    };
                    for (const auto& sequence : sequences)
                    {
                        const auto text = utf8(sequence.text);
                        const auto image = site.draw(text).image;
                        const auto ink = Ink::between(site.around(text), image);
                        if (ink.count == 0 || static_cast<float>(ink.bounds.getWidth()) >
                                                  1.4f * static_cast<float>(one.bounds.getWidth()))
                            check.add(site.name + ": " + text + " is not one picture (ink " +
                                      ink.bounds.toString() + ", one emoji " + one.bounds.toString() + ")");
                        else if (sequence.coloured && colouredPixels(image, ink) < ink.count / 4)
                            check.add(site.name + ": " + text + " is not drawn in colour");
                    }
                }
            }
            EXPECT_GT(glyphChecks, 0);
            EXPECT_EQ(check.count, 0) << check.shown;
        });
}
