/*
 * Tracks the held keys in two ways, as a bit set that knows every key and as a short stack that
 * knows the order of presses, and derives from them which keys to report. Each press or release
 * clears the flags, updates both stores and then rescans, so the flags describe the latest
 * operation alone.
 */
#include "Keyboard.h"

bool Keyboard::keyDown(int key) noexcept
{
    changeFlag = noChange;
    // A key that is already down reports nothing, not the flags of an earlier operation.
    lowestChanged = highestChanged = false;
    if (core.isKeyHeld(key) || key < 0 || key >= qelt::KeyboardCore::numKeys)
        return false;

    // Set before rescan, which reports this key as both lowest and highest under last-note
    // priority.
    last = key;
    stack.push(key);
    core.setKey(key, true);
    rescan();
    ++heldCount;
    changeFlag = newKey;
    return hasChanged();
}

bool Keyboard::keyUp(int key) noexcept
{
    changeFlag = noChange;
    lowestChanged = highestChanged = false;
    if (!core.isKeyHeld(key))
        return false;

    // Remembered before the removal, so that releasing an older key, which leaves the newest
    // unchanged, raises no newKey. Holding 60 then 64 and releasing 64 does raise it, with 60 as
    // the last key.
    const int previousTop = stack.getNewest();
    core.setKey(key, false);
    stack.remove(key);
    // Keys pushed out of the full stack are still held: the highest of them takes over.
    if (stack.isEmpty() && core.isAnyKeyHeld())
        stack.push(core.getHighestKey());

    if (lastNotePriority && !stack.isEmpty())
    {
        const int newest = stack.getNewest();
        if (newest != previousTop && newest >= 0)
        {
            changeFlag = newKey;
            last = newest;
        }
    }

    rescan();
    if (heldCount > 0)
    {
        --heldCount;
        if (heldCount == 0 && changeFlag == noChange)
            changeFlag = lastKeyReleased;
    }
    return hasChanged();
}

bool Keyboard::reset() noexcept
{
    const bool any = core.isAnyKeyHeld();
    core.clear();
    stack.clear();
    heldCount = 0;
    changeFlag = any ? lastKeyReleased : noChange;
    return any;
}

int Keyboard::rescan() noexcept
{
    lowestChanged = highestChanged = false;
    // With nothing held the reported keys stay, so a released note keeps its pitch.
    if (!core.isAnyKeyHeld())
        return -1;

    int lo = core.getLowestKey();
    int hi = core.getHighestKey();
    if (lastNotePriority)
        lo = hi = last;

    if (lo != lowest)
    {
        lowest = lo;
        lowestChanged = true;
    }
    if (hi != highest)
    {
        highest = hi;
        highestChanged = true;
    }
    return lo;
}

void Keyboard::setLastNotePriority(bool shouldUseLastNote) noexcept
{
    lastNotePriority = shouldUseLastNote;
    rescan();
}
