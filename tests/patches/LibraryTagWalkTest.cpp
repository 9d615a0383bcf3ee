/*
 * Compares the library walk, which gathers collections, categories, types and timbres in one pass,
 * with a simple version of the same rules. Seeded random libraries go through both, and the lists
 * must agree in content and order. A change to the rules of the real walk has to be made in
 * plainWalk too.
 */
#include "patches/LibraryTagWalk.h"

#include <gtest/gtest.h>

namespace
{
// The comparison minds case, so "Bass" and "bass" both stay. First appearance decides the order.
void addOnce(juce::StringArray& names, const juce::String& text)
{
    if (text.isNotEmpty() && !names.contains(text))
        names.add(text);
}

// The walk as it reads, entry by entry, with no record of what it met.
LibraryTagWalk plainWalk(const juce::ValueTree& library)
{
    LibraryTagWalk walk;
    juce::String last;
    for (const auto& entry : library)
    {
        const auto collection = entry["collection"].toString();
        // A collection is added when it differs from the entry before, and an empty one each time.
        // Collections A, A, none, none, A give A, "", "", A.
        if (collection.isEmpty() || collection != last)
            walk.collectionsAdded.add(collection);
        last = collection;
        addOnce(walk.categories, entry["category"].toString());
        // Counting stops at the first missing number: with types0, types1 and types3, the last is
        // not reached. A tag that is present but empty is skipped without ending the count.
        for (auto [key, names] : {std::pair{"types", &walk.types}, std::pair{"timbres", &walk.timbres}})
            for (int i = 0; entry.hasProperty(juce::Identifier(key + juce::String(i))); ++i)
                addOnce(*names, entry[juce::Identifier(key + juce::String(i))].toString());
    }
    return walk;
}

// Streaks of collections with entries lacking one between them, tags repeated, empty, numbered past the
// tenth or after a gap.
juce::ValueTree walkedLibrary(juce::int64 seed)
{
    static const juce::StringArray texts{"Bass", "bass", "", "Init", "Pad 2", "Lead", "Keys", "ALL"};
    juce::Random random(seed);
    juce::ValueTree library("MD_LIB");
    auto pick = [&] { return texts[random.nextInt(texts.size())]; };
    auto collection = pick();
    for (int i = 0; i < 300; ++i)
    {
        if (random.nextInt(5) == 0)
            collection = pick();
        juce::ValueTree entry("Patch");
        if (random.nextInt(8) != 0)
            entry.setProperty("collection", collection, nullptr);
        if (random.nextBool())
            entry.setProperty("category", pick(), nullptr);
        // The count runs from 0 to 13, so numbers reach 12 at most, and about one in ten is left
        // out to make a gap.
        for (const auto* key : {"types", "timbres"})
            for (int n = 0, count = random.nextInt(14); n < count; ++n)
                if (random.nextInt(10) != 0)
                    entry.setProperty(juce::Identifier(juce::String(key) + juce::String(n)), pick(), nullptr);
        library.appendChild(entry, nullptr);
    }
    return library;
}
} // namespace

TEST(LibraryTagWalk, GathersWhatAPlainWalkOverTheEntriesMeets)
{
    for (juce::int64 seed = 1; seed <= 20; ++seed)
    {
        const auto library = walkedLibrary(seed);
        const auto walk = LibraryTagWalk::ofEntries(library);
        const auto expected = plainWalk(library);
        // The lists are compared one by one to show which differs; the whole comparison below also
        // exercises the walk's own equality operator.
        EXPECT_EQ(walk.collectionsAdded, expected.collectionsAdded) << "seed " << seed;
        EXPECT_EQ(walk.categories, expected.categories) << "seed " << seed;
        EXPECT_EQ(walk.types, expected.types) << "seed " << seed;
        EXPECT_EQ(walk.timbres, expected.timbres) << "seed " << seed;
        EXPECT_TRUE(walk == expected) << "seed " << seed;
    }
}
