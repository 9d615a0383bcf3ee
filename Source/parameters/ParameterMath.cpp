/*
 * Parses an integer in one pass over the characters, stopping at the first that is not a digit, so
 * "12.7" gives 12.
 */
#include "ParameterMath.h"

#include <limits>

int parameter_math::readLeadingInt(const juce::String& text)
{
    auto p = text.getCharPointer();

    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    long long magnitude = 0;
    constexpr long long limit = (long long)std::numeric_limits<int>::max() + 1;

    while (*p >= '0' && *p <= '9')
    {
        // Capped at 2147483648, one above the int maximum, so that the lowest int stays reachable
        // with a minus sign and the next multiplication by ten cannot overflow.
        magnitude = std::min(limit, magnitude * 10 + (long long)(*p - '0'));
        ++p;
    }

    const auto result = negative ? -magnitude : magnitude;
    return (int)juce::jlimit((long long)std::numeric_limits<int>::min(),
                             (long long)std::numeric_limits<int>::max(), result);
}
