/*
 * Checks a list of key presses kept in order of arrival, by appending presses, releasing one key
 * and comparing the notes left, oldest first, and by overfilling it.
 */
#include "engine/HeldNoteList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int> notesOf(const HeldNoteList& list)
{
    std::vector<int> notes;
    for (int i = 0; i < list.size(); ++i)
        notes.push_back(list[i].note);
    return notes;
}

TEST(HeldNoteList, ANoteOffForgetsThePressesOfItsKey)
{
    struct Case
    {
        std::vector<int> pressed;
        int released;
        std::vector<int> left;
    };
    const Case cases[] = {
        {{60, 64, 67}, 64, {60, 67}},
        {{60, 64, 67}, 62, {60, 64, 67}},
        // Presses apart from each other all go.
        {{60, 64, 60}, 60, {64}},
        // Of two presses in a row (overlapping notes of a sequencer), one note-off removes one.
        {{60, 60, 64}, 60, {60, 64}},
        {{64, 60, 60, 60}, 60, {64, 60}},
    };
    for (const auto& c : cases)
    {
        // Each row starts from an empty list; releasing a note that is not in it, such as 62, must
        // leave it as it was.
        HeldNoteList list;
        for (int note : c.pressed)
            list.append({1, note, 100});
        list.removeNote(c.released);
        EXPECT_EQ(notesOf(list), c.left) << "releasing " << c.released;
    }
}

TEST(HeldNoteList, AFullListForgetsTheOldestPress)
{
    HeldNoteList list;
    // Five presses too many: those numbered 0 to 4 drop out, so press 5 becomes the oldest and
    // press capacity + 4 the newest.
    for (int i = 0; i < HeldNoteList::capacity + 5; ++i)
        list.append({1 + i % 16, i % 128, 1 + i % 127});
    EXPECT_EQ(list.size(), HeldNoteList::capacity);
    EXPECT_EQ(list[0].note, 5);
    EXPECT_EQ(list.newest().note, (HeldNoteList::capacity + 4) % 128);
    EXPECT_EQ(list.newest().channel, 1 + (HeldNoteList::capacity + 4) % 16);
    list.clear();
    EXPECT_TRUE(list.isEmpty());
}
} // namespace
