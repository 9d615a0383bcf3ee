/*
 * Turns manifest text into a flat list of entries and answers lookups on it. load reads a file and
 * hands its text to parse, which splits each line into six fields, expands a numbered name into
 * one entry per number, and checks the knob shadows once the whole list is known. A failed parse
 * leaves the list empty and puts the reason in error, so callers test error before using entries.
 * Lookups scan the list in manifest order, and find returns a pointer into the vector that goes
 * stale once entries changes.
 */
#include "ImageManifest.h"

#include <algorithm>

namespace
{
// "[A..B]" in a name: one name per number, with A's digit count as the minimum width.
bool expandRange(const juce::String& name, const juce::String& argument, juce::StringArray& names,
                 juce::StringArray& arguments)
{
    const auto open = name.indexOfChar('[');
    if (open < 0)
    {
        names.add(name);
        arguments.add(argument);
        return true;
    }
    // For "pad[08..10].png" open is 3, close is 10 and range is "08..10"; the names become
    // pad08.png, pad09.png and pad10.png, while "$i" in the argument becomes 8, 9 and 10 without
    // padding.
    const auto close = name.indexOfChar(open, ']');
    const auto range = name.substring(open + 1, close);
    const auto dots = range.indexOf("..");
    // A missing bracket makes close -1 and range empty; dots at 0 means the first number is
    // missing, as in "[..5]".
    if (close < 0 || dots <= 0)
        return false;
    const auto first = range.substring(0, dots);
    const auto last = range.substring(dots + 2);
    // containsOnly accepts an empty string, so a missing end as in "[3..]" needs its own test.
    if (!first.containsOnly("0123456789") || !last.containsOnly("0123456789") || last.isEmpty())
        return false;
    const auto width = first.length();
    for (int i = first.getIntValue(); i <= last.getIntValue(); ++i)
    {
        const auto number = juce::String(i).paddedLeft('0', width);
        names.add(name.substring(0, open) + number + name.substring(close + 1));
        arguments.add(argument.replace("$i", juce::String(i)));
    }
    return true;
}
} // namespace

int ManifestEntry::paintedSkin() const
{
    // The lowest skin in the mask wins: mask 6 (skins 1 and 2) gives 1. The fallback is reached
    // only with none of the skins set, which parse refuses.
    for (int skin = 0; skin < ImageManifest::numSkins; ++skin)
        if (isForSkin(skin))
            return skin;
    return 2;
}

ImageManifest ImageManifest::parse(const juce::String& text)
{
    ImageManifest manifest;
    auto fail = [&manifest](int line, const juce::String& why)
    {
        manifest.entries.clear();
        manifest.error = "line " + juce::String(line) + ": " + why;
        return manifest;
    };

    const auto lines = juce::StringArray::fromLines(text);
    std::vector<int> lineOfEntry;
    for (int index = 0; index < lines.size(); ++index)
    {
        // Blank and comment lines are skipped but still counted by index, so error messages give
        // the line's real place in the text.
        const auto line = lines[index].trim();
        if (line.isEmpty() || line.startsWithChar('#'))
            continue;
        juce::StringArray fields;
        fields.addTokens(line, "|", {});
        fields.trim();
        if (fields.size() != 6)
            return fail(index + 1, "six fields expected");

        ManifestEntry entry;
        const auto size = fields[1];
        // Without an "x" the height comes from an empty string and reads as 0, which the size
        // check below refuses.
        entry.frameWidth = size.upToFirstOccurrenceOf("x", false, false).getIntValue();
        entry.frameHeight = size.fromFirstOccurrenceOf("x", false, false).getIntValue();
        entry.frames = fields[2].getIntValue();
        entry.horizontal = fields[3] == "h";
        // The field "02" sets bits 0 and 2, giving mask 5; characters other than skin digits are
        // ignored.
        for (auto c : fields[4])
            if (c >= '0' && c < '0' + numSkins)
                entry.skinMask |= 1 << (c - '0');
        entry.kind = fields[5].upToFirstOccurrenceOf(" ", false, false);
        const auto argument = fields[5].fromFirstOccurrenceOf(" ", false, false).trim();

        if (entry.frameWidth <= 0 || entry.frameHeight <= 0 || entry.frames <= 0 || entry.skinMask == 0)
            return fail(index + 1, "bad size, frame count or skins");
        if (entry.frames > 1 && fields[3] != "h" && fields[3] != "v")
            return fail(index + 1, "a film strip needs its layout, h or v");

        juce::StringArray names, arguments;
        if (!expandRange(fields[0], argument, names, arguments))
            return fail(index + 1, "bad range in the name");
        for (int i = 0; i < names.size(); ++i)
        {
            entry.name = names[i];
            entry.argument = arguments[i];
            // This runs for each expanded name, so it also catches a range that collides with an
            // earlier line.
            if (manifest.find(entry.name) != nullptr)
                return fail(index + 1, "\"" + entry.name + "\" listed twice");
            manifest.entries.push_back(entry);
            // Grows in step with entries, so the shadow check can still report the line an entry
            // came from.
            lineOfEntry.push_back(index + 1);
        }
    }

    // The knob look cuts the shadow strip by its knob strip's frames, so a shadow of any other geometry
    // would be drawn from the wrong rows.
    for (size_t i = 0; i < manifest.entries.size(); ++i)
    {
        const auto& shadow = manifest.entries[i];
        if (shadow.kind != "knob-shadow")
            continue;
        // A shadow without an argument belongs to the "small" knob. As this pass runs after all
        // lines are read, a shadow may be listed before its knob.
        const auto knobArgument = shadow.argument.isEmpty() ? juce::String("small") : shadow.argument;
        const auto knob =
            std::find_if(manifest.entries.begin(), manifest.entries.end(),
                         [&](const auto& e) { return e.kind == "knob" && e.argument == knobArgument; });
        if (knob == manifest.entries.end())
            return fail(lineOfEntry[i], "a knob shadow without its knob strip");
        if (knob->frameWidth != shadow.frameWidth || knob->frameHeight != shadow.frameHeight ||
            knob->frames != shadow.frames || knob->horizontal != shadow.horizontal)
            return fail(lineOfEntry[i],
                        "a knob shadow needs its knob strip's frame size, frame count and layout");
    }
    return manifest;
}

ImageManifest ImageManifest::load(const juce::File& file)
{
    if (!file.existsAsFile())
    {
        ImageManifest manifest;
        manifest.error = "no manifest at " + file.getFullPathName();
        return manifest;
    }
    return parse(file.loadFileAsString());
}

const ManifestEntry* ImageManifest::find(const juce::String& name) const
{
    for (const auto& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

juce::StringArray ImageManifest::namesForSkin(int skin) const
{
    juce::StringArray names;
    for (const auto& entry : entries)
        if (entry.isForSkin(skin))
            names.add(entry.name);
    return names;
}
