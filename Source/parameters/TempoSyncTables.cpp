#include "TempoSyncTables.h"

juce::String TempoSync::getDivisionName(float beats)
{
    for (const auto& [length, name] : namedDivisions)
        if (length == beats)
            return name;

    return {};
}

float snapToNearestTableValue(const std::vector<float>& table, float value)
{
    if (table.empty())
        return value;

    if (value <= table.front())
        return table.front();

    if (value >= table.back())
        return table.back();

    const auto nearerOf = [value](float lower, float upper)
    { return value - lower < upper - value ? lower : upper; };

    // Bisection. Each step narrows [low, high) or returns, and the loop also ends when the range is empty, so
    // a value that compares with nothing (NaN) cannot keep it going.
    size_t low = 0;
    size_t high = table.size();

    while (low < high)
    {
        const auto middle = (low + high) / 2;
        const auto entry = table[middle];

        if (entry == value)
            return entry;

        if (entry > value)
        {
            if (middle > 0 && table[middle - 1] < value)
                return nearerOf(table[middle - 1], entry);

            high = middle;
        }
        else if (entry < value)
        {
            if (middle + 1 < table.size() && table[middle + 1] > value)
                return nearerOf(entry, table[middle + 1]);

            low = middle + 1;
        }
        else
        {
            break;
        }
    }

    return table.front();
}
