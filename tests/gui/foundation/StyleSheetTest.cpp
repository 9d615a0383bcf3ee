/*
 * Checks the colours, picture names and fonts that depend on the editor's skin or font scale, and
 * the tree listener that passes changes on to callbacks. Each test builds its own sheets, trees
 * and listeners and compares their answers with literal values, so a changed constant fails here.
 * The skin arrives in two ways: StyleSheet2 is told by setSkin(), while Zorvan_UPB_StyleSheet
 * reads it from a shared settings tree at construction and again when that property changes. A
 * ValueTree calls its listeners within setProperty(), so the call counts can be checked on the
 * next line.
 */
#include "gui/foundation/BrowserFontScale.h"
#include "gui/foundation/EditorSkin.h"
#include "gui/foundation/StyleSheet2.h"
#include "gui/foundation/TK_ValueTreeListener.h"
#include "gui/foundation/Zorvan_UPB_StyleSheet.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Getter = juce::Colour (StyleSheet2::*)();

// Holds a getter as a member pointer, so that a single loop can call all five on the same sheet.
struct ColourCase
{
    const char* getter;
    Getter get;
    // Indexed by the skin number itself, so the order must follow the values of StyleSheet2::Skin.
    juce::uint32 argb[3]; // skins 0, 1, 2
};

// Colours 3 and 4 tell only skin 0 from the other two, and colours 1 and 2 are alike within skin 1
// and within skin 2.
const ColourCase colourCases[] = {
    {"getSkinColour1", &StyleSheet2::getSkinColour1, {0xff000000, 0xff998a46, 0xffc9c9c9}},
    {"getSkinColour2", &StyleSheet2::getSkinColour2, {0xff5a5a59, 0xff998a46, 0xffc9c9c9}},
    {"getSkinColour3", &StyleSheet2::getSkinColour3, {0xff7843fa, 0xff14c92e, 0xff14c92e}},
    {"getSkinColour4", &StyleSheet2::getSkinColour4, {0xff9c76f5, 0xff69d88c, 0xff69d88c}},
    {"getSkinColour5", &StyleSheet2::getSkinColour5, {0xffb6b6b6, 0xff998a46, 0xffea4936}},
};

juce::ValueTree settingsWithSkin(const juce::var& skin)
{
    juce::ValueTree settings("user");
    // A void value leaves the property out altogether, which is how the cases below get settings
    // without a skin.
    if (!skin.isVoid())
        settings.setProperty(EditorSkin::id, skin, nullptr);
    return settings;
}
} // namespace

TEST(StyleSheet2, EverySkinColourOfEverySkin)
{
    // One sheet goes through the three skins in turn, so a colour left over from the skin before
    // would show.
    StyleSheet2 sheet;
    for (int skin = 0; skin < 3; ++skin)
    {
        sheet.setSkin(static_cast<StyleSheet2::Skin>(skin));
        // The brackets around sheet.*c.get are needed, since a call binds tighter than the member
        // pointer operator.
        for (const auto& c : colourCases)
            EXPECT_EQ((sheet.*c.get)().getARGB(), c.argb[skin]) << c.getter << " skin " << skin;
    }
}

TEST(StyleSheet2, StartsOnTheWhiteSkinWithTheFiveSharedColours)
{
    // No setSkin() here: the values must come from construction alone.
    StyleSheet2 sheet;
    EXPECT_EQ(sheet.getSkin(), StyleSheet2::white);
    EXPECT_EQ(sheet.getSkinColour1().getARGB(), 0xff000000u);
    EXPECT_EQ(sheet.getSkinColour5().getARGB(), 0xffb6b6b6u);
    const juce::uint32 expected[] = {0xff998a46, 0xff14c92e, 0xffea4936, 0xff000000, 0xff7843fa};
    const juce::Colour stored[] = {sheet.colourA, sheet.colourB, sheet.colourC, sheet.colourD, sheet.colourE};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stored[i].getARGB(), expected[i]) << i;
}

TEST(StyleSheet2, ButtonImagesFollowTheSkin)
{
    StyleSheet2 sheet;
    const char* up[] = {"ZR3-WHITE-Button-up-43x43.png", "ZR3-GOLD-Button-up-43x43.png",
                        "ZR3-ORANGE-Button-up-43x43.png"};
    const char* down[] = {"ZR3-WHITE-Button-dwn-43x43.png", "ZR3-GOLD-Button-dwn-43x43.png",
                          "ZR3-ORANGE-Button-dwn-43x43.png"};
    for (int skin = 0; skin < 3; ++skin)
    {
        sheet.setSkin(static_cast<StyleSheet2::Skin>(skin));
        EXPECT_EQ(sheet.getButtonUpImageName(), up[skin]);
        EXPECT_EQ(sheet.getButtonDownImageName(), down[skin]);
    }
}

TEST(UPBStyleSheet, StoredColoursAndTheProductSheetsOverrides)
{
    UPB_StyleSheet plain;
    EXPECT_EQ(plain.getColour1().getARGB(), 0xfffe5000u);
    EXPECT_EQ(plain.getColour2().getARGB(), 0xff2b2b2bu);
    EXPECT_EQ(plain.getColour3().getARGB(), 0xff383838u);
    EXPECT_EQ(plain.getColour4().getARGB(), 0xffe3e3e3u);

    auto settings = std::make_shared<juce::ValueTree>(settingsWithSkin(2));
    Zorvan_UPB_StyleSheet sheet(settings);
    // The product sheet answers with its second colour when asked for the third, 0xff2b2b2b where
    // the plain sheet gives 0xff383838.
    EXPECT_EQ(sheet.getColour3().getARGB(), sheet.getColour2().getARGB());
    EXPECT_EQ(sheet.getColour3().getARGB(), 0xff2b2b2bu);
    // the stored third colour stays for the row painters
    EXPECT_EQ(sheet.colour3.getARGB(), 0xff383838u);
}

TEST(UPBStyleSheet, HighlightFromTheStoredSkinAtConstruction)
{
    struct Case
    {
        juce::var stored;
        juce::uint32 highlight;
    };
    // A missing or non-integer skin reads as 0; a skin outside 0 to 2 keeps the first highlight.
    const Case cases[] = {{0, 0xffb8d7db},      {1, 0xff998a46},   {2, 0xfffe5000}, {juce::var(), 0xffb8d7db},
                          {"gold", 0xffb8d7db}, {"1", 0xffb8d7db}, {7, 0xfffe5000}};
    // The text "1" is not converted to a number: it gives 0xffb8d7db as skin 0 does, not the
    // 0xff998a46 of skin 1.
    for (const auto& c : cases)
    {
        auto settings = std::make_shared<juce::ValueTree>(settingsWithSkin(c.stored));
        Zorvan_UPB_StyleSheet sheet(settings);
        EXPECT_EQ(sheet.getColour1().getARGB(), c.highlight) << c.stored.toString();
    }

    // New settings still start on the orange skin.
    Zorvan_UPB_StyleSheet onDefaults(Zorvan3AudioProcessor::createDefaultUserSettings());
    EXPECT_EQ(onDefaults.getColour1().getARGB(), 0xfffe5000u);
}

TEST(UPBStyleSheet, FollowsEditorSkinChangesAndIgnoresOtherProperties)
{
    // Starts on 2 so that the loop's first step, to 0, is a real change: a ValueTree does not
    // notify when a property is set to the value it already has.
    auto settings = std::make_shared<juce::ValueTree>(settingsWithSkin(2));
    Zorvan_UPB_StyleSheet sheet(settings);
    int calls = 0;
    sheet.onColoursChanged = [&calls] { ++calls; };

    const juce::uint32 highlights[] = {0xffb8d7db, 0xff998a46, 0xfffe5000};
    for (int skin = 0; skin < 3; ++skin)
    {
        settings->setProperty(EditorSkin::id, skin, nullptr);
        EXPECT_EQ(sheet.getColour1().getARGB(), highlights[skin]);
        EXPECT_EQ(calls, skin + 1);
    }
    settings->setProperty("upbFontSize", 3, nullptr);
    EXPECT_EQ(calls, 3);

    // out of range: the highlight stays, the owner is still told
    settings->setProperty(EditorSkin::id, 5, nullptr);
    // The last valid skin was 2, so the highlight that stays is 0xfffe5000.
    EXPECT_EQ(sheet.getColour1().getARGB(), 0xfffe5000u);
    EXPECT_EQ(calls, 4);
}

TEST(EditorSkin, MissingOrNonIntegerReadsAsZero)
{
    EXPECT_EQ(EditorSkin::read(juce::ValueTree()), 0);
    EXPECT_EQ(EditorSkin::read(settingsWithSkin(juce::var())), 0);
    EXPECT_EQ(EditorSkin::read(settingsWithSkin("1")), 0);
    // A fraction is not cut down to 1; it counts as no skin number at all.
    EXPECT_EQ(EditorSkin::read(settingsWithSkin(1.5)), 0);
    EXPECT_EQ(EditorSkin::read(settingsWithSkin(2)), 2);
    EXPECT_EQ(EditorSkin::read(settingsWithSkin(0)), 0);
    EXPECT_EQ(EditorSkin::read(settingsWithSkin(1)), 1);
}

TEST(BrowserFontScale, FontHeightsAndNames)
{
    EXPECT_FLOAT_EQ(browserFontScale, 1.0f);
    EXPECT_FLOAT_EQ(getSintonyFont().getHeight(), 29.0f);
    EXPECT_FLOAT_EQ(getOswaldFont().getHeight(), 39.0f);
    // The scale is read when a font is made, so the next calls already give 29 x 1.5 = 43.5 and 39
    // x 1.5 = 58.5.
    browserFontScale = 1.5f;
    EXPECT_FLOAT_EQ(getSintonyFont().getHeight(), 43.5f);
    EXPECT_FLOAT_EQ(getOswaldFont().getHeight(), 58.5f);
    EXPECT_EQ(getSintonyFont().getTypefaceName(), "Sintony");
    EXPECT_EQ(getOswaldFont().getTypefaceName(), "Oswald");
    EXPECT_FALSE(getSintonyFont().isBold());
    EXPECT_FALSE(getOswaldFont().isBold());
}

TEST(TKValueTreeListener, CallsWhatIsSetAndLeavesTheTreeWhenDestroyed)
{
    {
        TK_ValueTreeListener detached;
    } // no tree: nothing to leave

    juce::ValueTree tree("T");
    int properties = 0, added = 0, removed = 0;
    {
        TK_ValueTreeListener listener(tree);
        tree.setProperty("a", 1, nullptr); // no callbacks set: ignored
        // Any other property would add 100, so the final 1 means exactly one call, and for "a".
        listener.onPropertyChanged = [&](juce::ValueTree&, const juce::Identifier& id)
        { properties += id == juce::Identifier("a") ? 1 : 100; };
        listener.onChildAdded = [&](juce::ValueTree&, juce::ValueTree&) { ++added; };
        // The removed child was at index 0, which adds 1; another index would give another sum.
        listener.onChildRemoved = [&](juce::ValueTree&, juce::ValueTree&, int index)
        { removed += index + 1; };
        // The value must differ from the 1 set above, or the tree would not notify.
        tree.setProperty("a", 2, nullptr);
        tree.appendChild(juce::ValueTree("C"), nullptr);
        tree.removeChild(0, nullptr);
    }
    tree.setProperty("a", 3, nullptr); // after destruction nothing is called
    EXPECT_EQ(properties, 1);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(removed, 1);
}

TEST(TKValueTreeListener, ResendsEveryPropertyOfItsTreeInTheTreesOrder)
{
    TK_ValueTreeListener detached;
    detached.resendAllProperties(); // no tree: nothing to send

    juce::ValueTree tree("T");
    // Added out of alphabetical order, so that a resend in sorted order would fail.
    tree.setProperty("b", 1, nullptr);
    tree.setProperty("a", 2, nullptr);
    tree.setProperty("c", 3, nullptr);
    // Attached after the properties are set, so what is heard comes from the resend alone.
    TK_ValueTreeListener listener(tree);
    juce::StringArray heard;
    listener.onPropertyChanged = [&](juce::ValueTree& changed, const juce::Identifier& id)
    { heard.add(id.toString() + "=" + changed[id].toString()); };
    listener.resendAllProperties();
    EXPECT_EQ(heard, juce::StringArray({"b=1", "a=2", "c=3"}));
}
