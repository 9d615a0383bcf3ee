/*
 * Drives the tag columns, search and patch list of the library browser and compares the rows shown
 * with what the library's entries call for. Patches pass from collections through categories and
 * types to timbres: a selection narrows the set handed on, and a later column offers the tags of
 * the set it receives. Fixed cases come first, then random clicks checked against a plain model, a
 * comparison of replayed and repeated tag walks, and a search beyond ASCII. Each step works on the
 * rows left by the one before, so the view has to settle in between.
 */
#include "LibraryViewRig.h"

#include <gtest/gtest.h>

namespace
{
using libview::LibraryViewRig;
using libview::TaggedPatch;

// The strings are name, collection, category, types and timbres; the last two hold comma-separated
// lists.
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

// The first four values must stay the tag columns in this order, since the replay test casts a
// random number from 0 to 3 to this type. The last two are steps that act on no column row.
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
    // The row to click, the search text, or for typesAnd the mode: "and" switches AND on, any
    // other text switches it off.
    juce::String text;
    bool ctrl = false;
};

struct CascadeCase
{
    const char* what;
    std::vector<CascadeStep> steps;
    // May be written in any order, as the comparison sorts it.
    juce::StringArray patches;
    // Left empty, the categories are not checked. Otherwise the names must stand in the order the
    // column shows them, without the ALL row.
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
    // Reached for the timbres and also for the two values that are no column; runCascadeSteps
    // handles those two before it asks for a column.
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
        // The next click looks for its row by text, so the columns must have been refilled by
        // then.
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
    // With Analog and Soft chosen, OR lists six patches: Warm Pad, Pad Sweep and Lead Pad carry
    // Analog, and Soft brings Bass One, Init Thing and Odd One. AND leaves Warm Pad, the one patch
    // with both. Deselecting Analog under OR takes out Pad Sweep and Lead Pad, while Warm Pad
    // stays because it still has Soft.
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
        // One view serves all cases, so each starts by undoing the one before. Categories and
        // timbres are not clicked back: a change of collections or types has to reset the column
        // to its right. The category case leaves Pad chosen, for example, and the next case
        // already expects Bass One and Lead Pad.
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
    // Beta holds Lead Pad and Gap. Gap has Gappy only behind the missing types1, and the patch
    // that offers Gappy as its first tag is in Delta, so the column must not list it here.
    view.click(*view.collections, "Beta");
    EXPECT_FALSE(LibraryViewRig::rowsOf(*view.types).contains("Gappy"));
    view.click(*view.collections, "<ALL>");

    view.click(*view.collections, "Gamma");
    const auto gammaTypes = LibraryViewRig::rowsOf(*view.types);
    // The ALL row and the two spellings, which differ only in letter case.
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
    // The leading tilde is not stored, so a search of the whole library comes back as a search of
    // the filtered set.
    EXPECT_EQ((*view.guiState)["searchBarText"].toString(), "pad");

    // A new collection sorting before the selected ones moves their rows; the tags are found by name.
    libview::writeTaggedPatch(pmtest::PatchManagerRig::user(), {"Aardvark", "Aaa", "Pad", "Soft", "Warm"});
    // The rescan comes before the build, so that the rebuilt columns already contain the new
    // collection.
    view.manager().rescanLibrary(nullptr);
    view.build();

    // Of several collections (and categories) only the last stored stays selected; the Types column gets
    // back every stored tag it offers.
    EXPECT_EQ(LibraryViewRig::selectedOf(*view.collections).joinIntoString("|"), "Beta");
    // Beta's patches carry Digital, Analog and Mono up to the first gap. Soft is therefore not
    // offered, and of the two stored types only Analog can be selected again.
    EXPECT_EQ(LibraryViewRig::selectedOf(*view.types).joinIntoString("|"), "Analog");
    EXPECT_EQ(view.patchNames().joinIntoString("|"), "Lead Pad");

    // The search box of the next panel reapplies the stored text, which searches the filtered set.
    view.cascade->setSearchText((*view.guiState)["searchBarText"].toString());
    // With the tilde kept, Warm Pad and Pad Sweep would appear here as well, although they lie
    // outside Beta.
    EXPECT_EQ(view.patchNames().joinIntoString("|"), "Lead Pad");
    view.click(*view.types, "<ALL>");
    // All types of Beta let Lead Pad and Gap through; the search for "pad", still in force, drops
    // Gap.
    EXPECT_EQ(view.patchNames().joinIntoString("|"), "Lead Pad");
}

TEST(LibraryFilterCascade, NumberedTagsMatchUpToTheFirstGapAndADeselectionRemovesByAnyOfThem)
{
    juce::ValueTree library("MD_LIB");
    library.appendChild(juce::ValueTree("Patch", {{"name", "Gap"}, {"types0", "Mono"}, {"types2", "Gappy"}}),
                        nullptr);
    juce::ValueTree eleventh("Patch", {{"name", "Many"}});
    // Eleven tags, T0 to T10, so that the last property name, types10, has a two-digit number.
    for (int i = 0; i <= 10; ++i)
        eleventh.setProperty("types" + juce::String(i), "T" + juce::String(i), nullptr);
    library.appendChild(eleventh, nullptr);

    const LibraryIndex index(juce::Array<juce::ValueTree>{library.getChild(0), library.getChild(1)});
    // The full library to pick from. The filter fills types, which starts empty and carries its
    // content from one call to the next, so the order of the calls below matters.
    const LibraryFilterCascade::FilteredSet entries(index.liveSlots());
    LibraryFilterCascade::FilteredSet types;
    const auto names = [&types, &index]
    {
        juce::StringArray result;
        for (const auto slot : types)
            result.add(index.nameOf(slot));
        return result.joinIntoString("|");
    };
    // Run on the still empty set, so a patch wrongly added would show at once.
    LibraryFilterCascade::filterTagListOr(index, entries, types, "Gappy", true, "types");
    EXPECT_EQ(names(), "") << "a tag after a gap does not add its patch";
    LibraryFilterCascade::filterTagListOr(index, entries, types, "Mono", true, "types");
    LibraryFilterCascade::filterTagListOr(index, entries, types, "T10", true, "types");
    EXPECT_EQ(names(), "Gap|Many");
    // Gap came in through Mono, yet it leaves through Gappy: adding reads the numbered tags up to
    // the missing types1, removing finds types2 too.
    LibraryFilterCascade::filterTagListOr(index, entries, types, "Gappy", false, "types");
    EXPECT_EQ(names(), "Many") << "deselecting the tag after the gap still removes the patch";
    LibraryFilterCascade::filterTagListOr(index, entries, types, "T10", false, "types");
    EXPECT_EQ(names(), "") << "and so does a tag after the tenth";
}

TEST(LibraryFilterCascade, FlagChangesOfPatchRowsReachTheCallbacks)
{
    LibraryViewRig view(cascadeLibrary);
    std::vector<std::pair<bool, juce::String>> favourites;
    std::vector<int> alphas;
    // A row's tree has the patch name as its type, which is how the test can tell which row was
    // reported.
    view.cascade->onFavouriteChanged = [&](bool on, juce::ValueTree& row)
    { favourites.emplace_back(on, row.getType().toString()); };
    view.cascade->onAlphaChanged = [&](int value, juce::ValueTree& row)
    {
        juce::ignoreUnused(row);
        alphas.push_back(value);
    };
    // The tree is a handle to the list's own row, so setting properties on it notifies whoever
    // listens to that row.
    auto row = view.patches->getEntry(view.patchRow("Gap"));
    row.setProperty(PatchIds::favourite, true, nullptr);
    row.setProperty(PatchIds::alpha, 3, nullptr);
    // A removed alpha is reported as -1, which keeps it apart from an alpha of 0.
    row.removeProperty(PatchIds::alpha, nullptr);
    ASSERT_EQ(favourites.size(), 1u);
    EXPECT_TRUE(favourites[0].first);
    EXPECT_EQ(favourites[0].second, "Gap");
    EXPECT_EQ(alphas, (std::vector<int>{3, -1}));
}

namespace
{
// What the columns' selections choose, worked out afresh from the library's entries: the patch list and
// the tags offered must be the same whatever way of clicks led to those selections.
struct CascadeModel
{
    // Read from the real column, so the model tests what follows from a selection and not whether
    // a click selected the right rows.
    static juce::StringArray selected(const TKJuce_UPB_List& list)
    {
        return LibraryViewRig::selectedOf(list);
    }

    static juce::StringArray tagsOf(const juce::ValueTree& entry, const juce::String& key)
    {
        juce::StringArray tags;
        // A tag repeated within a patch is kept twice; the callers only ask whether a tag is
        // contained or drop repeats themselves.
        LibraryFilterCascade::forEachNumberedTag(entry, key, [&](const juce::String& v) { tags.add(v); });
        return tags;
    }

    static std::vector<juce::ValueTree> single(const std::vector<juce::ValueTree>& in,
                                               const juce::StringArray& chosen, const juce::Identifier& key)
    {
        // The ALL row passes the set on unchanged. With no row chosen at all, the loop below finds
        // nothing and the result is empty.
        if (chosen.contains("<ALL>"))
            return in;
        std::vector<juce::ValueTree> out;
        for (const auto& e : in)
            if (chosen.contains(e[key].toString()))
                out.push_back(e);
        return out;
    }

    static std::vector<juce::ValueTree> numbered(const std::vector<juce::ValueTree>& in,
                                                 const juce::StringArray& chosen, const juce::String& key,
                                                 bool andMode)
    {
        if (chosen.contains("<ALL>"))
            return in;
        std::vector<juce::ValueTree> out;
        for (const auto& e : in)
        {
            const auto tags = tagsOf(e, key);
            // Starting from false when nothing is chosen matters in AND mode: a plain true would
            // survive the empty loop and let every patch through.
            bool all = !chosen.isEmpty(), any = false;
            for (const auto& c : chosen)
            {
                all = all && tags.contains(c);
                any = any || tags.contains(c);
            }
            if (andMode ? all : any)
                out.push_back(e);
        }
        return out;
    }

    static juce::StringArray offered(const std::vector<juce::ValueTree>& set, const juce::String& key)
    {
        // The category is one plain property, types and timbres are numbered. "Init" is left out
        // for all of them; the collections, where it is offered, are not compared through this
        // method.
        juce::StringArray names;
        for (const auto& e : set)
            for (const auto& t :
                 key == "category" ? juce::StringArray(e[PatchIds::category].toString()) : tagsOf(e, key))
                if (t.isNotEmpty() && t != "Init")
                    names.addIfNotAlreadyThere(t);
        names.sort(false);
        // Added after the sort, so that the ALL row stays first whatever characters the tags begin
        // with.
        names.insert(0, "<ALL>");
        return names;
    }
};

// Sorts a column's rows just as CascadeModel::offered sorts its own, so the two can be compared
// without regard to the column's order. The ALL row is taken out meanwhile so that sorting cannot
// move it.
juce::StringArray cascadeSortedRows(const TKJuce_UPB_List& list)
{
    auto rows = LibraryViewRig::rowsOf(list);
    rows.removeString("<ALL>");
    rows.sort(false);
    rows.insert(0, "<ALL>");
    return rows;
}

// The patch list's rows in the order a sort of the given id puts the named entries in.
juce::StringArray cascadeExpectedOrder(const std::vector<juce::ValueTree>& set, const juce::String& search,
                                       int sortId)
{
    std::vector<juce::ValueTree> rows;
    juce::StringArray names;
    for (const auto& e : set)
    {
        const auto name = e[PatchIds::name].toString();
        // Of several entries with one name only the first gets a row. The search text may stand
        // anywhere in the name, in either case.
        if ((search.isEmpty() || name.containsIgnoreCase(search)) && !names.contains(name))
        {
            names.add(name);
            rows.push_back(e);
        }
    }
    const auto byName = [](const juce::ValueTree& a, const juce::ValueTree& b)
    {
        // Natural order compares runs of digits as numbers, so "Pad Sweep 2" comes before "Pad
        // Sweep 10".
        return a[PatchIds::name].toString().toLowerCase().compareNatural(
                   b[PatchIds::name].toString().toLowerCase()) < 0;
    };
    // Id 2 is names backwards, 3 puts favourites first, 4 puts patches with an alpha first, lowest
    // value leading; 0 counts as an alpha because the property's presence is asked. Any other id
    // sorts by name. Ties fall back to the name, which matters since std::sort does not keep equal
    // elements in their former order.
    std::sort(rows.begin(), rows.end(),
              [&](const juce::ValueTree& a, const juce::ValueTree& b)
              {
                  if (sortId == 2)
                      return byName(b, a);
                  if (sortId == 3 &&
                      static_cast<bool>(a[PatchIds::favourite]) != static_cast<bool>(b[PatchIds::favourite]))
                      return static_cast<bool>(a[PatchIds::favourite]);
                  if (sortId == 4 && a.hasProperty(PatchIds::alpha) != b.hasProperty(PatchIds::alpha))
                      return a.hasProperty(PatchIds::alpha);
                  if (sortId == 4 && a.hasProperty(PatchIds::alpha) &&
                      static_cast<int>(a[PatchIds::alpha]) != static_cast<int>(b[PatchIds::alpha]))
                      return static_cast<int>(a[PatchIds::alpha]) < static_cast<int>(b[PatchIds::alpha]);
                  return byName(a, b);
              });
    juce::StringArray order;
    for (const auto& e : rows)
        order.add(e[PatchIds::name].toString());
    return order;
}
} // namespace

TEST(LibraryFilterCascade, AfterEveryStepOfASeededWalkTheListsEqualWhatTheSelectionsChooseAfresh)
{
    // No two names equal but for letter case, so that every sort has one order; tags repeated within a
    // patch and across letter case.
    const std::vector<TaggedPatch> library = {
        {"Warm Pad", "Alpha", "Pad", "Analog, Soft", "Warm", 1, 2},
        {"Pad Sweep 10", "Alpha", "Pad", "Analog", "Bright, Warm"},
        {"Pad Sweep 2", "Alpha", "Pad", "Soft, Soft", "Bright", 1},
        {"Bass One", "Alpha", "Bass", "Soft", "Dark", 0, 0},
        {"Lead Pad", "Beta", "Lead", "Digital, Analog", "Bright"},
        {"Mono Lead", "Beta", "Lead", "Mono, Digital", "Dark, Bright", 1, 5},
        {"Upper", "Gamma", "Keys", "Shiny", "Warm"},
        {"Lower", "Gamma", "Keys", "shiny, Soft", "Warm, Dark", 0, 1},
        {"Init Thing", "Init", "Init", "Soft", "Warm"},
        {"Odd One", "ALL", "Odd", "Soft", "Warm", 1},
        {"bass two", "Beta", "Bass", "Analog, Mono", "Dark"},
    };
    LibraryViewRig view(library);
    // A fixed seed gives the same walk on every run, so the step number in a failure message can
    // be reached again.
    juce::Random random(90);
    juce::String search;
    // The walk takes for granted that a new list is sorted by name. This value and the search text
    // outlive their step, because they go on shaping the patch list after later clicks.
    int sortId = 1;
    for (int step = 0; step < 80; ++step)
    {
        // Of the ten values, seven click a row, and one each switches a mode, sets a search or
        // changes the sort.
        const auto action = random.nextInt(10);
        juce::String what;
        if (action < 7)
        {
            TKJuce_UPB_List* lists[] = {view.collections.get(), view.categories.get(), view.types.get(),
                                        view.timbres.get()};
            auto& list = *lists[random.nextInt(4)];
            const auto rows = LibraryViewRig::rowsOf(list);
            // nextInt needs a bound above zero; the ALL row keeps a column from being empty.
            const auto tag = rows[random.nextInt(rows.size())];
            const auto ctrl = random.nextBool();
            what = "click " + list.listTree.getType().toString() + " " + tag + (ctrl ? " with Ctrl" : "");
            view.click(list, tag, ctrl);
        }
        else if (action == 7)
        {
            const bool typesColumn = random.nextBool(), on = random.nextBool();
            what = juce::String(typesColumn ? "types " : "timbres ") + (on ? "AND" : "OR");
            view.cascade->setAndMode(typesColumn, on);
        }
        else if (action == 8)
        {
            // A search of the whole library lasts until a column changes, which a click on a row already
            // selected does not: its cases are told apart above.
            const char* texts[] = {"", "pad", "LEAD", "o"};
            search = texts[random.nextInt(4)];
            what = "search " + search;
            view.cascade->setSearchText(search);
        }
        else
        {
            sortId = 1 + random.nextInt(4);
            what = "sort " + juce::String(sortId);
            view.patches->sortPatches(sortId);
        }
        LibraryViewRig::settle();
        SCOPED_TRACE("step " + juce::String(step) + ": " + what);

        std::vector<juce::ValueTree> entries;
        for (const auto& entry : view.database().libraryTree)
            entries.push_back(entry);
        const auto collections =
            CascadeModel::single(entries, CascadeModel::selected(*view.collections), PatchIds::collection);
        const auto categories =
            CascadeModel::single(collections, CascadeModel::selected(*view.categories), PatchIds::category);
        // The mode is read from the cascade, while the candidates come from the model's own
        // previous stage. An error in an earlier column therefore cannot hide by feeding both
        // sides.
        const auto types = CascadeModel::numbered(categories, CascadeModel::selected(*view.types), "types",
                                                  view.cascade->typesAnd);
        const auto timbres = CascadeModel::numbered(types, CascadeModel::selected(*view.timbres), "timbres",
                                                    view.cascade->timbresAnd);
        // Patch rows are compared in their shown order, which tests the sort too; the columns
        // below are compared sorted. Each column is checked against the set before its own
        // selection applies: categories against collections, types against categories, timbres
        // against types. The first difference ends the walk.
        ASSERT_EQ(LibraryViewRig::rowsOf(*view.patches).joinIntoString("|"),
                  cascadeExpectedOrder(timbres, search, sortId).joinIntoString("|"));
        ASSERT_EQ(cascadeSortedRows(*view.categories).joinIntoString("|"),
                  CascadeModel::offered(collections, "category").joinIntoString("|"));
        ASSERT_EQ(cascadeSortedRows(*view.types).joinIntoString("|"),
                  CascadeModel::offered(categories, "types").joinIntoString("|"));
        ASSERT_EQ(cascadeSortedRows(*view.timbres).joinIntoString("|"),
                  CascadeModel::offered(types, "timbres").joinIntoString("|"));
    }
}

// One change of a column walks the same sets of patches again in its nested steps; those walks are replayed
// from the first. Over a seeded library and a seeded run of clicks, with and without Ctrl, in every tag
// column and both modes of Types, every column and the patch list show after each click exactly what
// walking the patches every time shows.
TEST(LibraryFilterCascade, ReplayedWalksShowWhatWalkingEveryTimeShows)
{
    juce::Random random(4);
    const char* collections[] = {"Alpha", "Beta", "Gamma", "Init", "Delta"};
    const char* categories[] = {"Pad", "Bass", "Lead", "Keys"};
    const char* tags[] = {"Analog", "Soft", "Mono", "Digital", "Warm", "Dark", "Bright"};
    // Draws none to three tags, possibly the same one twice.
    const auto someTags = [&]
    {
        juce::StringArray chosen;
        for (int n = random.nextInt(4); --n >= 0;)
            chosen.add(tags[random.nextInt(juce::numElementsInArray(tags))]);
        return chosen.joinIntoString(",");
    };
    std::vector<TaggedPatch> library;
    // The items in braces are evaluated from left to right, so the random draws come in a fixed
    // order and the library is the same on every run. Types and timbres draw from the same words.
    for (int i = 0; i < 60; ++i)
        library.push_back(
            {"Patch " + juce::String(i), collections[random.nextInt(juce::numElementsInArray(collections))],
             categories[random.nextInt(juce::numElementsInArray(categories))], someTags(), someTags()});

    LibraryViewRig view(library);
    const auto run = [&view](bool replay)
    {
        // Set before the build, since filling the columns already walks the tags. The flag belongs
        // to the class and not to this view. The gui state is replaced as well, so the second run
        // does not start from the selections of the first.
        LibraryFilterCascade::replayTagWalks = replay;
        *view.guiState = juce::ValueTree("GUIProperties");
        view.build();
        // Seeded anew in each run, so both make the same draws.
        juce::Random clicks(11);
        juce::StringArray seen;
        for (int step = 0; step < 40; ++step)
        {
            const auto column = clicks.nextInt(5);
            if (column == 4)
            {
                view.cascade->setAndMode(true, clicks.nextBool());
                LibraryViewRig::settle();
            }
            else
            {
                auto& list = cascadeColumn(view, static_cast<Col>(column));
                // The count can be zero, which nextInt does not accept as a bound.
                const auto row = clicks.nextInt(juce::jmax(1, list.listTree.getNumChildren()));
                const auto tag =
                    row == 0 ? juce::String("<ALL>") : list.listTree.getChild(row).getType().toString();
                view.click(list, tag, clicks.nextInt(3) == 0);
            }
            juce::StringArray shown;
            // The cast gives all five pointers one type, which the braced list needs for its type
            // to be deduced.
            for (auto* list : {view.collections.get(), view.categories.get(), view.types.get(),
                               view.timbres.get(), static_cast<TKJuce_UPB_List*>(view.patches.get())})
                shown.add(LibraryViewRig::rowsOf(*list).joinIntoString("|") + " / " +
                          LibraryViewRig::selectedOf(*list).joinIntoString("|"));
            seen.add(shown.joinIntoString("\n"));
        }
        // Put back to true, because the tests that run afterwards in this process share the flag.
        LibraryFilterCascade::replayTagWalks = true;
        return seen;
    };

    const auto walked = run(false);
    const auto replayed = run(true);
    // Stops here on unequal lengths, as the loop indexes both lists by the same step.
    ASSERT_EQ(walked.size(), replayed.size());
    // Clicks are chosen from the rows on show, so once the runs differ they may click different
    // tags. The first step reported is the one to look into; later ones may only follow from it.
    for (int step = 0; step < walked.size(); ++step)
        EXPECT_EQ(replayed[step], walked[step]) << "after click " << step;
}

// The search reads the index's copy of each name, as UTF-8: beyond ASCII too it lists exactly the patches
// whose names juce::String::containsIgnoreCase finds the text in.
TEST(LibraryFilterCascade, TheSearchFindsWhatContainsIgnoreCaseFinds)
{
    // A juce::String made from a plain char pointer expects ASCII, so the bytes are marked as
    // UTF-8 explicitly.
    const auto utf8 = [](const char* text) { return juce::String(juce::CharPointer_UTF8(text)); };
    // One literal is split before "ber" because a hex escape takes in every hex digit that
    // follows, and b and e are such digits. "Cafe Bass" has the plain letter, so an accented
    // search must pass it over.
    const juce::StringArray names{utf8("Caf\xc3\xa9 Pad"), utf8("CAF\xc3\x89 Lead"), "Cafe Bass",
                                  utf8("\xc3\x9c"
                                       "ber Arp"),
                                  utf8("\xe5\xa3\xb0 Keys")};
    std::vector<TaggedPatch> library;
    for (const auto& name : names)
        library.push_back({name, "A"});
    LibraryViewRig view(library);
    for (const auto& text : {utf8("caf\xc3\xa9"), utf8("CAF\xc3\x89"), juce::String("fe b"),
                             utf8("\xc3\xbc"
                                  "ber"),
                             utf8("\xe5\xa3\xb0"), juce::String("E")})
    {
        // JUCE's own comparison, applied to each name, sets the expected result, so no table of
        // case pairs is needed here.
        juce::StringArray expected;
        for (const auto& name : names)
            if (name.containsIgnoreCase(text))
                expected.add(name);
        expected.sort(true);
        view.cascade->setSearchText(text);
        EXPECT_EQ(view.patchNames().joinIntoString("|"), expected.joinIntoString("|")) << text;
        // No column is narrowed in this test, so the filtered set is the whole library and the
        // tilde must not change the result.
        view.cascade->setSearchText("~" + text);
        EXPECT_EQ(view.patchNames().joinIntoString("|"), expected.joinIntoString("|")) << "~" << text;
    }
}
