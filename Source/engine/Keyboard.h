#pragma once

#include "KeyboardCore.h"
#include "NoteStack.h"

/**
    The keys one voice holds and the keys its oscillators play.

    With last-note priority (every keyboard mode but "Duo") both oscillators play the last key: the newest
    press, or after a release the newest key still held. Without it ("Duo") the lowest and the highest held
    keys are reported separately, for the voice to send one oscillator to each.

    Every operation leaves a change flag for the voice's envelopes: 0 nothing to do, 1 a key was added or the
    newest held key changed, 2 the last held key left (or the keys were cleared). Audio thread only.
*/
class Keyboard
{
public:
    enum Change
    {
        noChange = 0,
        newKey = 1,
        lastKeyReleased = 2
    };

    /** The key reported by a voice that has never been played. */
    static constexpr int initialKey = 57;

    Keyboard() = default;
    virtual ~Keyboard() = default;

    /** Presses a key. Returns true when the envelopes or the oscillators' keys have something to follow:
        a change flag other than 0, or a new lowest or highest key. Pressing a held key changes nothing. */
    bool keyDown(int key) noexcept;

    /** Releases a key; returns as keyDown. Releasing a key that is not held changes nothing. */
    bool keyUp(int key) noexcept;

    /** Forgets every key; the reported keys stay where they were. Returns true when a key was held. */
    bool reset() noexcept;

    /** Recomputes the reported lowest and highest keys; returns the lowest, or -1 when no key is held. */
    int rescan() noexcept;

    void setLastNotePriority(bool shouldUseLastNote) noexcept;
    bool hasLastNotePriority() const noexcept { return lastNotePriority; }

    int getLowest() const noexcept { return lowest; }
    int getHighest() const noexcept { return highest; }
    int getLast() const noexcept { return last; }
    int getHeldCount() const noexcept { return heldCount; }
    int getChangeFlag() const noexcept { return changeFlag; }
    bool didLowestChange() const noexcept { return lowestChanged; }
    bool didHighestChange() const noexcept { return highestChanged; }

    /** True when the key is among the up to eight keys whose order the keyboard remembers. */
    bool isKeyStacked(int key) const noexcept { return stack.contains(key); }
    bool isKeyHeld(int key) const noexcept { return core.isKeyHeld(key); }
    const NoteStack& getStack() const noexcept { return stack; }

private:
    bool hasChanged() const noexcept { return lowestChanged || highestChanged || changeFlag != noChange; }

    qelt::KeyboardCore core;
    int heldCount = 0;
    int lowest = initialKey;
    int highest = initialKey;
    int last = initialKey;
    NoteStack stack;
    int changeFlag = noChange;
    bool lowestChanged = false;
    bool highestChanged = false;
    bool lastNotePriority = false;
};
