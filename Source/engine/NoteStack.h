#pragma once

/**
    The order in which a voice's held keys were pressed, for last-note priority: up to eight keys, oldest
    first. A ninth key pushes the oldest out of the stack (the key itself stays held in the voice's
    keyboard).
*/
class NoteStack
{
public:
    static constexpr int capacity = 8;

    NoteStack() = default;
    virtual ~NoteStack() = default;

    /** Makes the key the newest one; a key already stacked moves to the top. */
    void push(int key) noexcept;

    /** Removes the oldest occurrence of the key; the newer keys move down. Returns the new top index, or -1
        without any change when the key is not stacked. */
    int remove(int key) noexcept;

    void clear() noexcept { top = -1; }
    bool isEmpty() const noexcept { return top < 0; }
    int size() const noexcept { return top + 1; }
    /** The newest key, or -1 when the stack is empty. */
    int getNewest() const noexcept { return top >= 0 ? keys[top] : -1; }
    /** The key at position i, 0 being the oldest. */
    int getKey(int i) const noexcept { return keys[i]; }
    bool contains(int key) const noexcept;

private:
    int keys[capacity] = {};
    int top = -1;
};
