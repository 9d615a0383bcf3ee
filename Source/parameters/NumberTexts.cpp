/*
 * Fits numbers into a limited text width by rounding instead of cutting wherever possible. Both
 * public functions return the full text if it fits, and otherwise try fewer and fewer decimal
 * places until one does. Cutting remains for non-finite values and for numbers too long even
 * without decimals.
 */
#include "NumberTexts.h"

#include <charconv>
#include <cmath>

namespace
{
juce::String fixedText(double value, int decimals)
{
    // One byte is kept back for the terminator, which to_chars does not write.
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof(text) - 1, value, std::chars_format::fixed, decimals);
    *result.ptr = 0;
    return juce::String(text);
}

bool namesZero(const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly("-0.");
}

// The value at `decimals` places; a zero rounded from a small negative number loses its sign.
juce::String roundedText(double value, int decimals)
{
    auto text = fixedText(value, decimals);
    return namesZero(text) ? fixedText(0.0, decimals) : text;
}
} // namespace

namespace number_texts
{
// 12.3456 with 4 decimals and width 5 tries "12.3456", then "12.346", and returns "12.35".
juce::String fixedWithin(double value, int decimals, int width)
{
    const auto whole = juce::String(value, decimals);
    if (width <= 0 || whole.length() <= width || !std::isfinite(value))
        return width > 0 ? whole.substring(0, width) : whole;
    for (int places = decimals; places >= 0; --places)
    {
        // The test for a non-zero value ends the recursion, since the inner call passes 0.0.
        const auto text = fixedText(value, places);
        // What rounds to zero shows as zero does, so that the text typed back shows itself.
        if (namesZero(text) && value != 0.0)
            return fixedWithin(0.0, decimals, width);
        if (text.length() <= width)
            return text;
    }
    return whole.substring(0, width);
}

juce::String generalWithin(double value, int width, bool zeroKeepsWidth)
{
    const auto whole = juce::String(value);
    if (width <= 0 || whole.length() <= width || !std::isfinite(value) || whole.containsChar('e'))
        return width > 0 ? whole.substring(0, width) : whole;
    for (int places = juce::jmax(0, width - 2); places >= 0; --places)
    {
        auto text = roundedText(value, places);
        if (text.length() > width)
            continue;
        // 12.3004 at width 5 rounds to "12.30" and becomes "12.3". Without the test for a point,
        // "100" would shrink to "1".
        if (text.containsChar('.') && !(zeroKeepsWidth && namesZero(text)))
            text = text.trimCharactersAtEnd("0").trimCharactersAtEnd(".");
        return text;
    }
    return whole.substring(0, width);
}
} // namespace number_texts
