#pragma once

/**
    The keys held on the instrument, in the order they were pressed, for the mono modes' fall-back to the
    previous key. Fixed capacity: appending to a full list forgets the oldest press, so playing never
    allocates, and a lost note-off can never make the list grow without end.
*/
class HeldNoteList
{
public:
    static constexpr int capacity = 128;

    struct Note
    {
        int channel = 1;
        int note = 0;
        int velocity = 0; // the note-on's velocity byte, 1..127
    };

    void append(const Note& n) noexcept;

    /** Forgets the presses of that note, oldest first. A press directly after a forgotten one of the same
        note is kept: of two identical presses in a row, one note-off removes one. */
    void removeNote(int note) noexcept;

    void clear() noexcept { count = 0; }
    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    const Note& operator[](int i) const noexcept { return notes[i]; }
    const Note& newest() const noexcept { return notes[count - 1]; }

private:
    Note notes[capacity];
    int count = 0;
};
