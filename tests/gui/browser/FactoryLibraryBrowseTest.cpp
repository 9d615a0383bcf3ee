/*
 * Runs the whole browser over the patches of Resources/Patches and checks that its tag columns and
 * patch list agree with the scanned library. The XML files are copied into the rig's factory
 * folder before the scan; the browser is then laid out in a visible host, and one tag after
 * another is selected. The helpers build the expected and the shown names as sorted strings joined
 * by a bar, so list order plays no part. Every change of selection must settle before rows are
 * read.
 */
#include "LibraryViewRig.h"
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"

#include <gtest/gtest.h>

namespace
{
using libview::LibraryViewRig;

juce::File factoryBrowseSource()
{
    return juce::File(ZORVAN_TEST_DATA_DIR).getParentDirectory().getChildFile("Resources/Patches");
}

// The library's patch names whose tag (key, or the numbered key0, key1, ...) equals value, sorted.
juce::String factoryBrowseCarriers(const juce::ValueTree& library, const juce::String& key,
                                   const juce::String& value)
{
    juce::StringArray names;
    for (const auto& entry : library)
    {
        // An absent property reads as an empty string, so for a key stored only in numbered form
        // this is false for any tag with text, and the numbered tags decide.
        bool carries = entry[juce::Identifier(key)].toString() == value;
        LibraryFilterCascade::forEachNumberedTag(
            entry, key, [&](const juce::String& tag) { carries = carries || tag == value; });
        if (carries)
            names.add(entry[PatchIds::name].toString());
    }
    names.sort(true);
    return names.joinIntoString("|");
}

// Every tag of the library under key (or the numbered key0, key1, ...), each once, sorted; the tag lists
// right of the collections never offer "Init".
juce::String factoryBrowseTags(const juce::ValueTree& library, const juce::String& key)
{
    juce::StringArray tags;
    for (const auto& entry : library)
    {
        tags.addIfNotAlreadyThere(entry[juce::Identifier(key)].toString());
        LibraryFilterCascade::forEachNumberedTag(
            entry, key, [&](const juce::String& tag) { tags.addIfNotAlreadyThere(tag); });
    }
    // An entry without the bare key has added an empty string above, which must not count as a
    // tag.
    tags.removeEmptyStrings();
    if (key != "collection")
        tags.removeString("Init");
    tags.sort(true);
    return tags.joinIntoString("|");
}

juce::String factoryBrowseShown(const TKJuce_UPB_PatchList& list)
{
    auto names = LibraryViewRig::rowsOf(list);
    names.sort(true);
    return names.joinIntoString("|");
}
} // namespace

TEST(FactoryLibraryBrowse, TheBrowserListsEveryTagAndEachTagShowsExactlyItsPatches)
{
    pmtest::PatchManagerRig rig;
    for (const auto& file : factoryBrowseSource().findChildFiles(juce::File::findFiles, false, "*.xml"))
        ASSERT_TRUE(file.copyFileTo(rig.factory().getChildFile(file.getFileName())));
    auto& manager = rig.start();
    manager.rescanLibrary(nullptr);
    const auto& library = manager.libraryDatabase.libraryTree;
    // Guards against a scan that finds next to nothing, where the comparisons below would hold
    // without testing much.
    ASSERT_GT(library.getNumChildren(), 40);

    juce::Component host;
    host.setSize(1000, 618);
    host.setVisible(true);
    TKJuce_UniversalPatchBrowser browser(manager, std::make_unique<UPB_StyleSheet>(),
                                         juce::AudioProcessor::wrapperType_VST3);
    host.addAndMakeVisible(browser);
    browser.setBounds(host.getLocalBounds());
    LibraryViewRig::settle();
    auto& panel = browser.getLibrary();
    ASSERT_EQ(LibraryViewRig::rowsOf(panel.patchList).size(), library.getNumChildren());

    const struct
    {
        TKJuce_UPB_List& list;
        const char* key;
    } columns[] = {{panel.collectionList, "collection"},
                   {panel.categoryList, "category"},
                   {panel.typesList, "types"},
                   {panel.timbresList, "timbres"}};

    int tagsChecked = 0;
    for (const auto& column : columns)
    {
        // The tag left selected in the column before would go on narrowing the columns to its
        // right.
        panel.selectAllTags();
        LibraryViewRig::settle();
        auto tags = LibraryViewRig::rowsOf(column.list);
        EXPECT_EQ(tags[0], "<ALL>") << column.key;
        // The row at the list's top left corner must be row 0, which fails if the list stays
        // scrolled down.
        EXPECT_EQ(column.list.getRowContainingPosition(1, 1), 0)
            << column.key << ": scrolled past the ALL row";
        tags.removeString("<ALL>");
        EXPECT_FALSE(tags.isEmpty()) << column.key;
        // With nothing chosen, each column lists every tag of the library once.
        auto sortedTags = tags;
        sortedTags.sort(true);
        EXPECT_EQ(sortedTags.joinIntoString("|"), factoryBrowseTags(library, column.key)) << column.key;
        for (const auto& tag : tags)
        {
            SCOPED_TRACE(juce::String(column.key) + " " + tag);
            // The expected names come from the whole library, so this selection has to replace the
            // previous tag of the column; tags piling up would show extra patches.
            column.list.selectTag(column.list.findTagRow(tag), true);
            LibraryViewRig::settle();
            EXPECT_EQ(factoryBrowseShown(panel.patchList), factoryBrowseCarriers(library, column.key, tag));
            ++tagsChecked;
        }
    }
    EXPECT_GT(tagsChecked, 10);

    // A picture of the browser for a look at it: ZORVAN_LOOK_SAMPLES=folder.
    if (const auto folder = juce::SystemStats::getEnvironmentVariable("ZORVAN_LOOK_SAMPLES", {});
        folder.isNotEmpty())
    {
        // The loop leaves its last tag selected, and the picture would show only that tag's
        // patches.
        panel.selectAllTags();
        LibraryViewRig::settle();
        const auto image = browser.createComponentSnapshot(browser.getLocalBounds());
        juce::FileOutputStream out(juce::File(folder).getChildFile("browser-library.png"));
        // A file that cannot be opened skips the picture without failing the test.
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream(image, out);
    }
}
