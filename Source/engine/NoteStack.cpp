/*
 * Keys stay packed from index 0 to top in the order pressed, so each removal closes its gap.
 */
#include "NoteStack.h"

void NoteStack::push(int key) noexcept
{
    // Removing first stops a repeated key from taking two places or pushing out another when full.
    remove(key);
    if (top == capacity - 1)
    {
        for (int i = 1; i < capacity; ++i)
            keys[i - 1] = keys[i];
        --top;
    }
    keys[++top] = key;
}

int NoteStack::remove(int key) noexcept
{
    for (int i = 0; i <= top; ++i)
    {
        if (keys[i] != key)
            continue;
        for (int j = i + 1; j <= top; ++j)
            keys[j - 1] = keys[j];
        --top;
        return top;
    }
    return -1;
}

bool NoteStack::contains(int key) const noexcept
{
    for (int i = 0; i <= top; ++i)
        if (keys[i] == key)
            return true;
    return false;
}
