#pragma once

#include "XModParameter.h"
#include "parameters/StaticParameter.h"

/** A source or mode selector followed by the modulatable amount it goes with (a mixer level and its
    waveform, a sample-and-hold input and its level). The amount follows the exponential rule with depth
    ratio 4: full modulation scales it by up to 16. */
struct SelectorAmount
{
    explicit SelectorAmount(qelt::TimeUnit& timeUnit)
        : amount(timeUnit, 4, 1, XModParameterType::Exponential)
    {
    }

    StaticParameter selector;
    XModParameter amount;
};

/** A selector and its modulatable amount, with the amount's own depth ratio (numerator / 1) and combine
    rule, and an index the owning stage keeps with the pair. */
struct IndexedSelectorAmount
{
    IndexedSelectorAmount(qelt::TimeUnit& timeUnit, int numerator, XModParameterType type)
        : amount(timeUnit, numerator, 1, type)
    {
    }

    StaticParameter selector;
    XModParameter amount;
    int index = 0;
};
