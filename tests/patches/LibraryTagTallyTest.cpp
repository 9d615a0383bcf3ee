#include "patches/LibraryTagTally.h"
#include "gui/browser/TKJuce_UPB_EditList.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <gtest/gtest.h>

namespace
{
// The lists as a walk of their own for each gathers them: every entry, its keys in order, each text once.
std::vector<juce::String> walkOfItsOwn(const juce::ValueTree& library, const juce::StringArray& keys,
                                       bool hideInit)
{
    std::vector<juce::String> values;
    for (const auto& entry : library)
        for (const auto& key : keys)
            if (const auto* value = entry.getPropertyPointer(juce::Identifier(key)); value != nullptr)
                if (const auto text = value->toString();
                    text.isNotEmpty() && !(hideInit && text == "Init") &&
                    std::find(values.begin(), values.end(), text) == values.end())
                    values.push_back(text);
    return values;
}

juce::StringArray numbered(const juce::String& base)
{
    juce::StringArray keys;
    for (int n = 0; n < TKJuce_UPB_EditList::maxSelectedTags; ++n)
        keys.add(base + juce::String(n));
    return keys;
}

// Texts that a library mixes: repeats, case variants a list sorts together, "Init", "NO TAG", texts
// with spaces and numbers, and empty ones.
juce::var pick(juce::Random& random)
{
    static const juce::StringArray texts{"Bass",  "bass",   "BASS", "Init", "init", "NO TAG", "",   " Pad",
                                         "Pad 2", "Pad 10", "Lead", "Arp",  "Keys", "ALL",    "Fx,"};
    if (random.nextInt(8) == 0)
        return random.nextInt(3); // a number, whose text is a tag like any
    return texts[random.nextInt(texts.size())];
}

// A library whose entries run in streaks of one collection, as a read lists them, with each property
// present or not at random and types and timbres under scattered numbers.
juce::ValueTree seededLibrary(juce::int64 seed, int size)
{
    juce::Random random(seed);
    juce::ValueTree library("MD_LIB");
    juce::var collection = pick(random);
    for (int i = 0; i < size; ++i)
    {
        if (random.nextInt(6) == 0)
            collection = pick(random);
        juce::ValueTree entry("Patch");
        entry.setProperty("name", "Patch " + juce::String(i), nullptr);
        if (random.nextInt(10) != 0)
            entry.setProperty("collection", collection, nullptr);
        for (const auto* key :
             {"category", "author", "macro_label1", "macro_label2", "macro_label3", "macro_label4"})
            if (random.nextBool())
                entry.setProperty(key, pick(random), nullptr);
        for (const auto* base : {"types", "timbres"})
            for (int n = 0; n < TKJuce_UPB_EditList::maxSelectedTags; ++n)
                if (random.nextInt(4) == 0)
                    entry.setProperty(juce::String(base) + juce::String(n), pick(random), nullptr);
        library.appendChild(entry, nullptr);
    }
    return library;
}
// Hands the database a whole read of a seeded library, its look-ups made as a reading thread makes them.
bool takeSeededRead(TKJuce_UPB_MDL_Manager& database)
{
    const auto read = database.beginFullRead();
    TKJuce_UPB_MDL_Manager::ScanResult result;
    for (const auto& entry : seededLibrary(11, 60))
        result.entries.add(entry.createCopy());
    TKJuce_UPB_MDL_Manager::prepareLookups(result);
    return database.takeFullRead(read, std::move(result), false);
}
} // namespace

// One walk gathers the nine lists exactly as nine walks of their own do, over libraries of every mix.
TEST(LibraryTagTally, OneWalkGathersWhatAWalkOfItsOwnGathersForEveryList)
{
    for (juce::int64 seed = 1; seed <= 40; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const auto library = seededLibrary(seed, static_cast<int>(seed) * 7);
        const auto tally = LibraryTagTally::ofLibrary(library);
        const std::pair<juce::StringArray, LibraryTagTally::Column> columns[] = {
            {{"collection"}, LibraryTagTally::collectionColumn},
            {{"category"}, LibraryTagTally::categoryColumn},
            {numbered("types"), LibraryTagTally::typesColumn},
            {numbered("timbres"), LibraryTagTally::timbresColumn}};
        for (const auto& [keys, column] : columns)
        {
            const auto expected = walkOfItsOwn(library, keys, true);
            EXPECT_EQ(tally.tags[column], expected) << keys[0];
            const bool multi = keys.size() > 1;
            EXPECT_EQ(LibraryTagTally::tagsOf(library, keys[0].trimCharactersAtEnd("0"), multi), expected)
                << keys[0];
        }
        const std::pair<const char*, LibraryTagTally::Menu> menus[] = {
            {"author", LibraryTagTally::authorMenu},
            {"macro_label1", LibraryTagTally::macroLabel1Menu},
            {"macro_label2", LibraryTagTally::macroLabel2Menu},
            {"macro_label3", LibraryTagTally::macroLabel3Menu},
            {"macro_label4", LibraryTagTally::macroLabel4Menu}};
        for (const auto& [key, menu] : menus)
            EXPECT_EQ(tally.suggestions[menu], walkOfItsOwn(library, {key}, false)) << key;
    }
}

// A column filled from gathered tags lists each of them once under "NO TAG", with no second "NO TAG";
// an empty library leaves "NO TAG" alone.
TEST(LibraryTagTally, AColumnFilledFromTheTallyListsEachTagOnceUnderNoTag)
{
    const auto library = seededLibrary(7, 200);
    const auto gathered = LibraryTagTally::ofLibrary(library).tags[LibraryTagTally::categoryColumn];
    ASSERT_NE(std::find(gathered.begin(), gathered.end(), TKJuce_UPB_EditList::noTagName), gathered.end());
    TKJuce_UPB_EditList list("Edit_Cat_VT", nullptr);
    list.populateFromTags(gathered);
    list.deliverPendingUpdate();
    juce::StringArray rows;
    for (int row = 0; row < list.getNumRows(); ++row)
        rows.add(list.getRowText(row));
    juce::StringArray expected{TKJuce_UPB_EditList::noTagName};
    for (const auto& tag : gathered)
        expected.addIfNotAlreadyThere(tag);
    ASSERT_EQ(rows.size(), expected.size());
    EXPECT_EQ(rows[0], TKJuce_UPB_EditList::noTagName);
    for (const auto& tag : expected)
        EXPECT_TRUE(rows.contains(tag)) << tag;

    list.populateFromTags({});
    list.deliverPendingUpdate();
    EXPECT_EQ(list.getNumRows(), 1);
    EXPECT_EQ(list.getRowText(0), TKJuce_UPB_EditList::noTagName);
}

// A whole read brings its tally along, equal to a walk over the library it hands over; any change of an
// entry after that (a tag rewritten, an entry added or removed) makes the library walked again, and a
// mark does not.
TEST(LibraryTagTally, AReadsTallyServesUntilAnEntryChanges)
{
    const juce::TemporaryFile cache;
    TKJuce_UPB_MDL_Manager database(cache.getFile(), nullptr);
    ASSERT_TRUE(takeSeededRead(database));

    const auto tally = database.readTagTally();
    ASSERT_NE(tally, nullptr);
    EXPECT_TRUE(*tally == LibraryTagTally::ofLibrary(database.libraryTree));

    database.selectPatch("Patch 3", false);
    EXPECT_NE(database.readTagTally(), nullptr);

    const std::function<void(juce::ValueTree&)> changes[] = {
        [](juce::ValueTree& library) { library.getChild(5).setProperty("types3", "Brand new", nullptr); },
        [](juce::ValueTree& library) { library.getChild(5).removeProperty("collection", nullptr); },
        [](juce::ValueTree& library) { library.appendChild(juce::ValueTree("Patch"), nullptr); },
        [](juce::ValueTree& library) { library.removeChild(0, nullptr); },
        [](juce::ValueTree& library) { library.moveChild(0, 3, nullptr); }};
    for (const auto& change : changes)
    {
        ASSERT_TRUE(takeSeededRead(database));
        ASSERT_NE(database.readTagTally(), nullptr);
        change(database.libraryTree);
        EXPECT_EQ(database.readTagTally(), nullptr);
    }
}
