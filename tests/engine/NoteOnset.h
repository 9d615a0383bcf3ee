#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

/**
    How a note's first millisecond rises. A voice that starts from silence opens its amplifier at most along
    the amplifier's ramp (one full scale per 5 ms) plus its envelope's attack: the shortest attack lasts 5 ms
    and its curve, aimed at 1.5, leaves 0 at 1.5 ln 3 = 1.65 times the slope of a straight 5 ms rise. So the
    level at sample i of the note is at most openingPerSample (i + 1) of full scale, with openingPerSample =
    2.65 / (5 ms of samples). A note's full level is at least full scale (the envelope's depth at 1, as every
    factory patch has it), so sample i carries at most that share of the note's full sound, and its step from
    the sample before is at most that share of the largest step the full sound makes, plus the level's own
    growth over one sample times the sound's peak. A click (the amplifier or an envelope standing open when
   the note starts) puts the sound's own size into the first samples: tens of times that bound.
*/
namespace onset
{
/** The sound a note makes once its amplifier is open: its largest sample-to-sample step and its peak. */
struct FullSound
{
    double largestStep = 0.0;
    double peak = 0.0;
};

inline FullSound fullSoundOf(const std::vector<float>& left, const std::vector<float>& right,
                             std::size_t begin, std::size_t end)
{
    FullSound s;
    for (const auto* channel : {&left, &right})
        for (std::size_t i = std::max<std::size_t>(begin, 1); i < end && i < channel->size(); ++i)
        {
            const auto& x = *channel;
            s.largestStep = std::max(s.largestStep, static_cast<double>(std::fabs(x[i] - x[i - 1])));
            s.peak = std::max(s.peak, static_cast<double>(std::fabs(x[i])));
        }
    return s;
}

/** The share of full scale the amplifier can have opened to by sample i of a note started from silence. */
inline double openingAt(std::size_t i, double rate)
{
    const double openingPerSample = 2.65 / (0.005 * rate);
    return std::min(1.0, openingPerSample * static_cast<double>(i + 1));
}

/** The largest step a note started from silence may make at its sample i. */
inline double stepBoundAt(std::size_t i, const FullSound& full, double rate)
{
    return openingAt(i, rate) * full.largestStep + openingAt(0, rate) * full.peak;
}

/** Over the first `seconds` from `start` (the step into it included): the largest step over boundAt(i) at
    its sample i. */
template <typename BoundAt>
double worstStepOver(const std::vector<float>& left, const std::vector<float>& right, std::size_t start,
                     double rate, double seconds, BoundAt boundAt)
{
    double worst = 0.0;
    const auto length = static_cast<std::size_t>(seconds * rate);
    for (const auto* channel : {&left, &right})
        for (std::size_t i = 0; i < length && start + i < channel->size(); ++i)
        {
            const auto& x = *channel;
            const std::size_t at = start + i;
            const double step = at > 0 ? std::fabs(x[at] - x[at - 1]) : std::fabs(x[at]);
            worst = std::max(worst, step / boundAt(i));
        }
    return worst;
}

/** Over the first `seconds` of a note that starts at `start` (the step into it included): the largest step
    over its bound for a note started from silence. Above 1, the note started with a click. */
inline double worstStepOverBound(const std::vector<float>& left, const std::vector<float>& right,
                                 std::size_t start, const FullSound& full, double rate,
                                 double seconds = 0.001)
{
    return worstStepOver(left, right, start, rate, seconds,
                         [&full, rate](std::size_t i) { return stepBoundAt(i, full, rate); });
}

/** Over the first `seconds` from `start`, where a sounding voice's level (its velocity's gain) moves from the
    factor `from` to the factor `to` while its sound may change with the new note: the largest step over the
    bound a move along the amplifier's ramp allows. `before` is the sound at `from` and `after` the sound at
    `to`, each measured where the level stands still; over their factors they give the sound at factor 1. By
    sample i the level has risen from `from` at most by a note's opening from rest (never past the larger
    factor), and from one sample to the next it moves at most by that opening's share per sample times the
    sound's peak. A level that steps to its new value within a control sub-block goes far beyond it: at host
    blocks of 1 sample it steps by the whole difference. */
inline double worstStepOverLevelMove(const std::vector<float>& left, const std::vector<float>& right,
                                     std::size_t start, const FullSound& before, double from,
                                     const FullSound& after, double to, double rate, double seconds = 0.025)
{
    double unitStep = 0.0, unitPeak = 0.0;
    for (const auto& [sound, factor] : {std::pair{before, from}, std::pair{after, to}})
        if (factor > 0.0)
        {
            unitStep = std::max(unitStep, sound.largestStep / factor);
            unitPeak = std::max(unitPeak, sound.peak / factor);
        }
    const double openingPerSample = openingAt(0, rate);
    return worstStepOver(left, right, start, rate, seconds,
                         [=](std::size_t i)
                         {
                             const double level = std::min(
                                 std::max(from, to), from + openingPerSample * static_cast<double>(i + 1));
                             return level * unitStep + openingPerSample * unitPeak;
                         });
}

/** The largest step over the first `seconds` from `start` (the step into it included). */
inline double largestStep(const std::vector<float>& left, const std::vector<float>& right, std::size_t start,
                          double rate, double seconds = 0.001)
{
    double largest = 0.0;
    const auto length = static_cast<std::size_t>(seconds * rate);
    for (const auto* channel : {&left, &right})
        for (std::size_t at = std::max<std::size_t>(start, 1); at < start + length && at < channel->size();
             ++at)
            largest = std::max(largest, static_cast<double>(std::fabs((*channel)[at] - (*channel)[at - 1])));
    return largest;
}

/** The largest step from `begin` up to `end` (the step into `begin` included), on either channel: where a
    switch or a move of a sounding voice lands, measured against the largest step the sound makes itself on
    either side (the same stretch with the value at either end all along). */
inline double largestStepBetween(const std::vector<float>& left, const std::vector<float>& right,
                                 std::size_t begin, std::size_t end)
{
    return end > begin ? largestStep(left, right, begin, 1.0, static_cast<double>(end - begin)) : 0.0;
}
} // namespace onset
