#include "LibraryViewRig.h"

#include <gtest/gtest.h>

namespace
{
using libview::LibraryViewRig;
using libview::TaggedPatch;

const std::vector<TaggedPatch> cascadeLibrary = {
    {"Warm Pad", "Alpha", "Pad", "Analog, Soft", "Warm"},
    {"Pad Sweep", "Alpha", "Pad", "Analog", "Bright"},
    {"Bass One", "Alpha", "Bass", "Soft", "Dark"},
    {"Lead Pad", "Beta", "Lead", "Digital, Analog", "Bright"},
    // A blank item keeps its number: types0 and types2, no types1.
    {"Gap", "Beta", "Lead", "Mono, ,Gappy", "Dark"},
    {"Gappy First", "Delta", "Lead", "Gappy", "Dark"},
    {"Upper", "Gamma", "Keys", "Shiny", "Warm"},
    {"Lower", "Gamma", "Keys", "shiny", "Warm"},
    {"Init Thing", "Init", "Init", "Soft", "Warm"},
    // A tag that reads like the catch-all row is an ordinary tag.
    {"Odd One", "ALL", "Odd", "Soft", "Warm"},
};

enum class Col
{
    collection,
    category,
    types,
    timbres,
    search,
    typesAnd
};

struct CascadeStep
{
    Col column;
    juce::String text;
    bool ctrl = false;
};

struct CascadeCase
{
    const char* what;
    std::vector<CascadeStep> steps;
    juce::StringArray patches;
    juce::StringArray offeredCategories = {};
};

TKJuce_UPB_List& cascadeColumn(LibraryViewRig& view, Col column)
{
    switch (column)
    {
    case Col::collection:
        return *view.collections;
    case Col::category:
        return *view.categories;
    case Col::types:
        return *view.types;
    case Col::timbres:
    case Col::search:
    case Col::typesAnd:
        break;
    }
    return *view.timbres;
}

void runCascadeSteps(LibraryViewRig& view, const std::vector<CascadeStep>& steps)
{
    for (const auto& step : steps)
    {
        if (step.column == Col::search)
            view.cascade->setSearchText(step.text);
        else if (step.column == Col::typesAnd)
            view.cascade->setAndMode(true, step.text == "and");
        else
            view.click(cascadeColumn(view, step.column), step.text, step.ctrl);
        LibraryViewRig::settle();
    }
}

juce::StringArray sortedNames(juce::StringArray names)
{
    names.sort(true);
    return names;
}
} // namespace

TEST(LibraryFilterCascade, ColumnsNarrowThePatchListAsTheirSelectionsSay)
{
    const std::vector<CascadeCase> cases = {
        {"ALL everywhere",
         {},
         {"Warm Pad", "Pad Sweep", "Bass One", "Lead Pad", "Gap", "Gappy First", "Upper", "Lower",
          "Init Thing", "Odd One"}},
        {"collection Alpha",
         {{Col::collection, "Alpha"}},
         {"Warm Pad", "Pad Sweep", "Bass One"},
         {"Bass", "Pad"}},
        {"Alpha or Beta",
         {{Col::collection, "Alpha"}, {Col::collection, "Beta", true}},
         {"Warm Pad", "Pad Sweep", "Bass One", "Lead Pad", "Gap"},
         {"Bass", "Lead", "Pad"}},
        {"deselect Alpha of Alpha and Beta",
         {{Col::collection, "Alpha"}, {Col::collection, "Beta", true}, {Col::collection, "Alpha", true}},
         {"Lead Pad", "Gap"},
         {"Lead"}},
        {"category in a collection",
         {{Col::collection, "Alpha"}, {Col::category, "Pad"}},
         {"Warm Pad", "Pad Sweep"}},
        {"types OR",
         {{Col::types, "Analog"}, {Col::types, "Soft", true}},
         {"Warm Pad", "Pad Sweep", "Bass One", "Lead Pad", "Init Thing", "Odd One"}},
        {"types AND",
         {{Col::typesAnd, "and"}, {Col::types, "Analog"}, {Col::types, "Soft", true}},
         {"Warm Pad"}},
        {"switching to AND keeps the selection",
         {{Col::types, "Analog"}, {Col::types, "Soft", true}, {Col::typesAnd, "and"}},
         {"Warm Pad"}},
        {"AND: deselecting one of two",
         {{Col::typesAnd, "and"},
          {Col::types, "Analog"},
          {Col::types, "Soft", true},
          {Col::types, "Soft", true}},
         {"Warm Pad", "Pad Sweep", "Lead Pad"}},
        {"OR: deselecting one of two keeps patches of the other",
         {{Col::types, "Analog"}, {Col::types, "Soft", true}, {Col::types, "Analog", true}},
         {"Warm Pad", "Bass One", "Init Thing", "Odd One"}},
        {"a tag after a gap does not match", {{Col::types, "Gappy"}}, {"Gappy First"}},
        {"the tag before a gap", {{Col::types, "Mono"}}, {"Gap"}},
        {"AND reads tags up to the gap",
         {{Col::typesAnd, "and"}, {Col::types, "Mono"}, {Col::types, "Gappy", true}},
         {}},
        {"case variants are two tags", {{Col::types, "Shiny"}}, {"Upper"}},
        {"case variants are two tags, lower", {{Col::types, "shiny"}}, {"Lower"}},
        {"a collection named ALL", {{Col::collection, "ALL"}}, {"Odd One"}},
        {"timbres after types",
         {{Col::types, "Analog"}, {Col::timbres, "Bright"}},
         {"Pad Sweep", "Lead Pad"}},
        {"search in a collection",
         {{Col::collection, "Alpha"}, {Col::search, "pad"}},
         {"Warm Pad", "Pad Sweep"}},
        {"~ searches the whole library",
         {{Col::collection, "Alpha"}, {Col::search, "~PAD"}},
         {"Warm Pad", "Pad Sweep", "Lead Pad"}},
        {"after a ~ search a column change lists the filtered set again",
         {{Col::collection, "Alpha"}, {Col::search, "~PAD"}, {Col::category, "Pad"}},
         {"Warm Pad", "Pad Sweep"}},
        {"an empty search lists the filtered set",
         {{Col::collection, "Alpha"}, {Col::search, "pad"}, {Col::search, ""}},
         {"Warm Pad", "Pad Sweep", "Bass One"}},
    };

    LibraryViewRig view(cascadeLibrary);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        view.cascade->setSearchText({});
        view.cascade->setAndMode(true, false);
        view.click(*view.collections, "<ALL>");
        view.click(*view.types, "<ALL>");
        runCascadeSteps(view, c.steps);
        EXPECT_EQ(view.patchNames().joinIntoString("|"), sortedNames(c.patches).joinIntoString("|"));
        if (!c.offeredCategories.isEmpty())
        {
            auto offered = LibraryViewRig::rowsOf(*view.categories);
            offered.removeString("<ALL>");
            EXPECT_EQ(offered.joinIntoString("|"), c.offeredCategories.joinIntoString("|"));
        }
    }
}

TEST(LibraryFilterCascade, ColumnsOfferTheTagsOfTheSetToTheirLeft)
{
    LibraryViewRig view(cascadeLibrary);
    // "Init" is a collection but never a category; a tag after a gap is not offered by its patch.
    EXPECT_TRUE(LibraryViewRig::rowsOf(*view.collections).contains("Init"));
    EXPECT_FALSE(LibraryViewRig::rowsOf(*view.categories).contains("Init"));
    EXPECT_EQ(LibraryViewRig::rowsOf(*view.collections)[0], "<ALL>");
    EXPECT_TRUE(LibraryViewRig::rowsOf(*view.types).contains("Mono"));
    view.click(*view.collections, "Beta");
    EXPECT_FALSE(LibraryViewRig::rowsOf(*view.types).contains("Gappy"));
    view.click(*view.collections, "<ALL>");

    view.click(*view.collections, "Gamma");
    const auto gammaTypes = LibraryViewRig::rowsOf(*view.types);
    EXPECT_EQ(gammaTypes.size(), 3);
    EXPECT_TRUE(gammaTypes.contains("Shiny") && gammaTypes.contains("shiny"));
}

TEST(LibraryFilterCascade, ARebuildRestoresTheLastCollectionAndCategoryEveryTypeAndTheSearchWithoutTilde)
{
    LibraryViewRig view(cascadeLibrary);
    view.click(*view.collections, "Alpha");
    view.click(*view.collections, "Beta", true);
    view.click(*view.types, "Soft");
    view.click(*view.types, "Analog", true);
    view.cascade->setSearchText("~pad");
    EXPECT_EQ(view.patchNames().joinIntoString("|"), "Lead Pad|Pad Sweep|Warm Pad");
    EXPECT_EQ((*view.guiState)["searchBarText"].toString(), "pad");

    // A new collection sorting before the selected ones moves their rows; the tags are found by name.
    libview::writeTaggedPatch(pmtest::PatchManagerRig::user(), {"Aardvark", "Aaa", "Pad", "Soft", "Warm"});
    view.manager().rescanLibrary(nullptr);
    view.build();

    // Of several collections (and categories) only the last stored stays selected; the Types column gets
    // back every stored tag it offers.
    EXPECT_EQ(LibraryViewRig::selectedOf(*view.collections).joinIntoString("|"), "Beta");
    EXPECT_EQ(LibraryViewRig::selectedOf(*view.types).joinIntoString("|"), "Analog");
    EXPECT_EQ(view.patchNames().joinIntoString("|"), "Lead Pad");

    // The search box of the next panel reapplies the stored text, which searches the filtered set.
    view.cascade->setSearchText((*view.guiState)["searchBarText"].toString());
    EXPECT_EQ(view.patchNames().joinIntoString("|"), "Lead Pad");
    view.click(*view.types, "<ALL>");
    EXPECT_EQ(view.patchNames().joinIntoString("|"), "Lead Pad");
}

TEST(LibraryFilterCascade, NumberedTagsMatchUpToTheFirstGapAndADeselectionRemovesByAnyOfThem)
{
    juce::ValueTree library("MD_LIB");
    library.appendChild(juce::ValueTree("Patch", {{"name", "Gap"}, {"types0", "Mono"}, {"types2", "Gappy"}}),
                        nullptr);
    juce::ValueTree eleventh("Patch", {{"name", "Many"}});
    for (int i = 0; i <= 10; ++i)
        eleventh.setProperty("types" + juce::String(i), "T" + juce::String(i), nullptr);
    library.appendChild(eleventh, nullptr);

    juce::ValueTree types("Type_FVT");
    const auto names = [&types]
    {
        juce::StringArray result;
        for (const auto& child : types)
            result.add(child["name"].toString());
        return result.joinIntoString("|");
    };
    LibraryFilterCascade::filterTagListOr(library, types, "Gappy", true, "types");
    EXPECT_EQ(names(), "") << "a tag after a gap does not add its patch";
    LibraryFilterCascade::filterTagListOr(library, types, "Mono", true, "types");
    LibraryFilterCascade::filterTagListOr(library, types, "T10", true, "types");
    EXPECT_EQ(names(), "Gap|Many");
    LibraryFilterCascade::filterTagListOr(library, types, "Gappy", false, "types");
    EXPECT_EQ(names(), "Many") << "deselecting the tag after the gap still removes the patch";
    LibraryFilterCascade::filterTagListOr(library, types, "T10", false, "types");
    EXPECT_EQ(names(), "") << "and so does a tag after the tenth";
}

TEST(LibraryFilterCascade, FlagChangesOfPatchRowsReachTheCallbacks)
{
    LibraryViewRig view(cascadeLibrary);
    std::vector<std::pair<bool, juce::String>> favourites;
    std::vector<int> alphas;
    view.cascade->onFavouriteChanged = [&](bool on, juce::ValueTree& row)
    { favourites.emplace_back(on, row.getType().toString()); };
    view.cascade->onAlphaChanged = [&](int value, juce::ValueTree& row)
    {
        juce::ignoreUnused(row);
        alphas.push_back(value);
    };
    auto row = view.patches->listTree.getChildWithName("Gap");
    row.setProperty(PatchIds::favourite, true, nullptr);
    row.setProperty(PatchIds::alpha, 3, nullptr);
    row.removeProperty(PatchIds::alpha, nullptr);
    ASSERT_EQ(favourites.size(), 1u);
    EXPECT_TRUE(favourites[0].first);
    EXPECT_EQ(favourites[0].second, "Gap");
    EXPECT_EQ(alphas, (std::vector<int>{3, -1}));
}
