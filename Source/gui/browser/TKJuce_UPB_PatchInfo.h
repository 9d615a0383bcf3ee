#pragma once

#include "gui/browser/PatchInfoLabels.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The browser's view of the selected patch: name, author, notes and its tags (category, types, timbres)
// as a row of pills, as many of the first twenty as fit. Notes too long for their line show whole, over
// the tags, while the mouse rests on them. It has no controls; it follows the patch database.
class TKJuce_UPB_PatchInfo : public juce::Component,
                             public juce::AsyncUpdater,
                             public TKJuce_UPB_MDL_Manager::Listener
{
public:
    static constexpr int maxTags = 20;

    explicit TKJuce_UPB_PatchInfo(TKJuce_UPB_MDL_Manager* database);
    ~TKJuce_UPB_PatchInfo() override;

    // Shows entry when it is the selected one.
    void selectedPatchChanged(juce::ValueTree& entry) override;
    // Empties the fields: the patch shown may be gone.
    void entriesRemoved(juce::ValueTree& entry) override;
    // Another instance changed the library: the panel shows the marked entry as its file now holds it.
    void entriesChanged() override;

    // Takes the browser's font scale on the next message-loop turn.
    void refresh() { triggerAsyncUpdate(); }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

    UnderlinedLabel& getNameHeading() { return nameHeading; }
    InfoLabel& getNameValue() { return nameValue; }
    UnderlinedLabel& getAuthorHeading() { return authorHeading; }
    InfoLabel& getAuthorValue() { return authorValue; }
    UnderlinedLabel& getNotesHeading() { return notesHeading; }
    InfoLabel& getNotesValue() { return notesValue; }
    InfoLabel& getFullNotes() { return fullNotes; }
    UnderlinedLabel& getTagsHeading() { return tagsHeading; }
    InfoLabel& getTag(int index) { return tags[static_cast<size_t>(index)]; }

private:
    void handleAsyncUpdate() override;
    void applyFonts();
    void clear();
    void layOutTags();
    bool notesOverflow() const;
    void showFullNotes(bool shown);

    TKJuce_UPB_MDL_Manager* database;
    UnderlinedLabel nameHeading;
    InfoLabel nameValue;
    UnderlinedLabel authorHeading;
    InfoLabel authorValue;
    UnderlinedLabel notesHeading;
    InfoLabel notesValue;
    InfoLabel fullNotes;
    UnderlinedLabel tagsHeading;
    std::array<InfoLabel, maxTags> tags;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TKJuce_UPB_PatchInfo)
};
