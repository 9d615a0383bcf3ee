/*
 * Builds an editor on a packed, a damaged and an absent archive in turn, all with one processor,
 * and checks whether the contact-support window covers it.
 */
#include "gui/editor/Zorvan3AudioProcessorEditor.h"
#include "gui/foundation/DataArchive.h"
#include "processor/ProcessorFolders.h"
#include "processor/Zorvan3AudioProcessor.h"
#include "tklib/ArchiveFixture.h"

#include <gtest/gtest.h>

TEST(EditorResourceNotice, ShownOverTheEditorOnlyWhenTheArchiveCannotBeUsed)
{
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    const auto good =
        test::packArchive(folders.root / "good.cpt4", {{"cogglyph.svg", test::blockOf("<svg/>")}});
    (folders.root / "damaged.cpt4").replaceWithText("not an archive");

    // The absent file is never written; the damaged one exists but holds plain text.
    const struct
    {
        juce::File file;
        bool notice;
    } cases[] = {{good, false}, {folders.root / "damaged.cpt4", true}, {folders.root / "absent.cpt4", true}};
    for (const auto& c : cases)
    {
        // Declared before the editor, so it outlives the editor built on it.
        const DataArchive archive(c.file);
        Zorvan3AudioProcessorEditor editor(processor, archive);
        const auto& notice = editor.getContactSupportWindow();
        // A good archive passes if the notice is either hidden or not a direct child of this
        // editor.
        EXPECT_EQ(notice.isVisible() && notice.getParentComponent() == &editor, c.notice)
            << c.file.getFileName();
        if (c.notice)
        {
            EXPECT_EQ(notice.getBounds(), editor.getLocalBounds());
        }
    }
}
