#include "HeldNoteList.h"

void HeldNoteList::append(const Note& n) noexcept
{
    if (count == capacity)
    {
        for (int i = 1; i < capacity; ++i)
            notes[i - 1] = notes[i];
        --count;
    }
    notes[count++] = n;
}

void HeldNoteList::removeNote(int note) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        if (notes[i].note != note)
            continue;
        for (int j = i + 1; j < count; ++j)
            notes[j - 1] = notes[j];
        --count;
        // The scan goes on at the next position, past the entry that moved into this one.
    }
}
