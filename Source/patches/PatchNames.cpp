#include "patches/PatchNames.h"

#include <glib.h>

namespace
{
bool isAscii(const juce::String& text)
{
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    return true;
}

juce::String normalised(const juce::String& name, GNormalizeMode mode)
{
    // Most names are plain ASCII, which every form leaves as it is: a library of thousands asks this of each.
    if (isAscii(name))
        return name;
    auto* result = g_utf8_normalize(name.toRawUTF8(), -1, mode);
    if (result == nullptr)
        return name;
    auto text = juce::String::fromUTF8(result);
    g_free(result);
    return text;
}
} // namespace

namespace PatchNames
{
juce::String comparable(const juce::String& name)
{
    return normalised(name, G_NORMALIZE_NFC);
}

bool same(const juce::String& a, const juce::String& b)
{
    return a == b || comparable(a) == comparable(b);
}

juce::String decomposed(const juce::String& name)
{
    return normalised(name, G_NORMALIZE_NFD);
}
} // namespace PatchNames
