#include "gui/foundation/ShapedText.h"

#include "gui/foundation/CharacterClasses.h"

#include <algorithm>
#include <cmath>

// Where the caret stands on laid out text, and where a selection is drawn.
namespace
{
// The characters of a cluster a caret may stand before: its first, and each letter of a ligature (not a mark,
// a joiner or what a joiner binds, nor a skin tone).
std::vector<int> caretIndicesOf(const ShapedText& text, juce::Range<int> characters)
{
    std::vector<int> indices{characters.getStart()};
    // Joiners and marks the cluster starts with go with the letter after them.
    auto first = characters.getStart();
    while (first + 1 < characters.getEnd() && CharacterClasses::isInvisible(text.getCharacter(first)))
        ++first;
    for (auto i = first + 1; i < characters.getEnd(); ++i)
        if (const auto c = text.getCharacter(i); !CharacterClasses::continuesCluster(c) &&
                                                 !CharacterClasses::isEmojiModifier(c) &&
                                                 text.getCharacter(i - 1) != 0x200d)
            indices.push_back(i);
    return indices;
}

// Where the caret before an index of a cluster stands: the cluster's leading edge, or a share of its width
// into a ligature.
float leadingX(const ShapedText::Cluster& cluster, const std::vector<int>& indices, int index)
{
    size_t rank = 0;
    while (rank + 1 < indices.size() && indices[rank + 1] <= index)
        ++rank;
    const auto share = static_cast<float>(rank) / static_cast<float>(indices.size());
    return cluster.rightToLeft ? cluster.x + cluster.width * (1.0f - share)
                               : cluster.x + cluster.width * share;
}
} // namespace

float ShapedText::getCaretX(const Line& line, int index) const
{
    // The leading edge of the cluster that starts at or holds the index, else the trailing edge of the one
    // that ends there.
    for (const auto& cluster : line.clusters)
        if (cluster.characters.contains(index))
            return leadingX(cluster, caretIndicesOf(*this, cluster.characters), index);
    const Cluster* before = nullptr;
    for (const auto& cluster : line.clusters)
        if (cluster.characters.getEnd() <= index &&
            (before == nullptr || cluster.characters.getEnd() > before->characters.getEnd()))
            before = &cluster;
    if (before != nullptr)
        return before->rightToLeft ? before->x : before->x + before->width;
    return line.rightToLeft ? line.fullWidth : 0.0f;
}

std::vector<std::pair<float, int>> ShapedText::getCaretStops(const Line& line) const
{
    // Every index the caret can take on the line, each where getCaretX puts it, left to right: moving
    // through them one by one reaches every index, also where a right-to-left run meets a left-to-right one
    // and one index stands at two places.
    std::vector<std::pair<float, int>> stops;
    std::vector<bool> taken;
    const auto first = line.characters.getStart();
    taken.assign(static_cast<size_t>(line.characters.getLength()) + 1, false);
    const auto take = [&](int index, float x)
    {
        const auto slot = static_cast<size_t>(index - first);
        if (index < first || slot >= taken.size() || taken[slot])
            return;
        taken[slot] = true;
        stops.emplace_back(x, index);
    };
    for (const auto& cluster : line.clusters)
    {
        const auto indices = caretIndicesOf(*this, cluster.characters);
        for (auto index : indices)
            take(index, leadingX(cluster, indices, index));
    }
    // Ends of clusters that no cluster starts at: the end of the line's text, and before what the line does
    // not show (its line break).
    const Cluster* last = nullptr;
    for (const auto& cluster : line.clusters)
        if (last == nullptr || cluster.characters.getEnd() > last->characters.getEnd())
            last = &cluster;
    if (last != nullptr)
        take(last->characters.getEnd(), last->rightToLeft ? last->x : last->x + last->width);
    if (stops.empty())
        take(first, line.rightToLeft ? line.fullWidth : 0.0f);
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return stops;
}

juce::Rectangle<float> ShapedText::getCaretBounds(int index) const
{
    const auto lineIndex = getLineOf(index);
    if (lineIndex < 0)
        return {0.0f, 0.0f, 0.0f, getLineHeight()};
    return {getCaretX(getLine(lineIndex), index), static_cast<float>(lineIndex) * getLineHeight(), 0.0f,
            getLineHeight()};
}

int ShapedText::getIndexAt(juce::Point<float> position) const
{
    if (lines.empty())
        return 0;
    const auto lineIndex =
        juce::jlimit(0, getNumLines() - 1, static_cast<int>(std::floor(position.y / getLineHeight())));
    const auto& line = getLine(lineIndex);
    const auto stops = getCaretStops(line);
    if (stops.empty())
        return line.characters.getStart();
    const auto* best = &stops.front();
    for (const auto& stop : stops)
        if (std::abs(stop.first - position.x) < std::abs(best->first - position.x))
            best = &stop;
    // The end of a line that wraps after a space is the next line's start: the caret stays on this line,
    // before the space.
    auto index = best->second;
    if (lineIndex + 1 < getNumLines() && index >= line.characters.getEnd() &&
        CharacterClasses::isBreakingSpace(getCharacter(line.characters.getEnd() - 1)))
        index = line.characters.getEnd() - 1;
    return index;
}

int ShapedText::getIndexBeside(int index, bool rightwards) const
{
    const auto lineIndex = getLineOf(index);
    if (lineIndex < 0)
        return index;
    const auto& line = getLine(lineIndex);
    const auto stops = getCaretStops(line);
    auto at =
        std::find_if(stops.begin(), stops.end(), [index](const auto& stop) { return stop.second == index; });
    if (at == stops.end())
    {
        // An index no caret stops at (inside a cluster): from the nearest stop.
        const auto x = getCaretX(line, index);
        at = std::min_element(stops.begin(), stops.end(),
                              [x](const auto& a, const auto& b)
                              { return std::abs(a.first - x) < std::abs(b.first - x); });
    }
    if (at != stops.end())
    {
        if (rightwards && at + 1 != stops.end())
            return (at + 1)->second;
        if (!rightwards && at != stops.begin())
            return (at - 1)->second;
    }
    // Past the line's end: on into the next line in reading order, or back into the previous one.
    const auto forwards = rightwards != line.rightToLeft;
    if (forwards)
        return lineIndex + 1 < getNumLines() ? getLine(lineIndex + 1).characters.getStart() : index;
    return lineIndex > 0 ? getLineEnd(getLine(lineIndex - 1).characters.getStart()) : index;
}

int ShapedText::getLineStart(int index) const
{
    const auto lineIndex = getLineOf(index);
    return lineIndex < 0 ? 0 : getLine(lineIndex).characters.getStart();
}

int ShapedText::getLineEnd(int index) const
{
    const auto lineIndex = getLineOf(index);
    if (lineIndex < 0)
        return 0;
    const auto& range = getLine(lineIndex).characters;
    auto end = range.getEnd();
    while (end > range.getStart() && CharacterClasses::isLineBreak(getCharacter(end - 1)))
        --end;
    return end;
}

juce::RectangleList<float> ShapedText::getSelectionArea(juce::Range<int> range) const
{
    juce::RectangleList<float> area;
    if (range.isEmpty())
        return area;
    for (int i = 0; i < getNumLines(); ++i)
    {
        const auto& line = getLine(i);
        if (!line.characters.intersects(range))
            continue;
        const auto top = static_cast<float>(i) * getLineHeight();
        for (const auto& cluster : line.clusters)
        {
            const auto shared = cluster.characters.getIntersectionWith(range);
            if (shared.isEmpty())
                continue;
            const auto length = static_cast<float>(cluster.characters.getLength());
            auto from = static_cast<float>(shared.getStart() - cluster.characters.getStart()) / length;
            auto to = static_cast<float>(shared.getEnd() - cluster.characters.getStart()) / length;
            if (cluster.rightToLeft)
            {
                const auto left = 1.0f - to;
                to = 1.0f - from;
                from = left;
            }
            area.addWithoutMerging(
                {cluster.x + cluster.width * from, top, cluster.width * (to - from), getLineHeight()});
        }
    }
    area.consolidate();
    return area;
}
