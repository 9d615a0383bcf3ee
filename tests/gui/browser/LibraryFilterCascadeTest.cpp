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
         {"Warm Pad", "Pad Sweep", "Bass One", "Lead Pad", "Gap", "Upper", "Lower", "Init Thing", "Odd One"}},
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
        {"a tag after a gap", {{Col::types, "Gappy"}}, {"Gap"}},
        {"the tag before a gap", {{Col::types, "Mono"}}, {"Gap"}},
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
    // "Init" is a collection but never a category; tags after a gap are offered too.
    EXPECT_TRUE(LibraryViewRig::rowsOf(*view.collections).contains("Init"));
    EXPECT_FALSE(LibraryViewRig::rowsOf(*view.categories).contains("Init"));
    EXPECT_EQ(LibraryViewRig::rowsOf(*view.collections)[0], "<ALL>");
    EXPECT_TRUE(LibraryViewRig::rowsOf(*view.types).contains("Gappy"));

    view.click(*view.collections, "Gamma");
    const auto gammaTypes = LibraryViewRig::rowsOf(*view.types);
    EXPECT_EQ(gammaTypes.size(), 3);
    EXPECT_TRUE(gammaTypes.contains("Shiny") && gammaTypes.contains("shiny"));
}

TEST(LibraryFilterCascade, SelectionsAndSearchSurviveARebuildByName)
{
    LibraryViewRig view(cascadeLibrary);
    view.click(*view.collections, "Alpha");
    view.click(*view.collections, "Gamma", true);
    view.click(*view.types, "Soft");
    view.click(*view.types, "Analog", true);
    view.cascade->setSearchText("~pad");
    EXPECT_EQ((*view.guiState)["searchBarText"].toString(), "~pad");

    // A new collection sorting before the selected ones moves their rows.
    libview::writeTaggedPatch(pmtest::PatchManagerRig::user(), {"Aardvark", "Aaa", "Pad", "Soft", "Warm"});
    view.manager().rescanLibrary(nullptr);
    view.build();

    EXPECT_EQ(LibraryViewRig::selectedOf(*view.collections).joinIntoString("|"), "Alpha|Gamma");
    EXPECT_EQ(LibraryViewRig::selectedOf(*view.types).joinIntoString("|"), "Analog|Soft");
    EXPECT_EQ(view.patchNames().joinIntoString("|"), "Bass One|Pad Sweep|Warm Pad");

    // The search box of the next panel reapplies the stored text, "~" included.
    view.cascade->setSearchText((*view.guiState)["searchBarText"].toString());
    EXPECT_EQ(view.patchNames().joinIntoString("|"), "Lead Pad|Pad Sweep|Warm Pad");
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
