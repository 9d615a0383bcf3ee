#pragma once

#include <juce_core/juce_core.h>

// Non-linear parameter ranges. Each gives a juce::NormalisableRange<float> from start to end with interval 0,
// skew 1, no snapping function and a pair of remap functions between the position p (0..1) and the value x.
namespace RangeMappings
{
// exp((ln end - ln start) p + ln start), limited to start..end. Needs start > 0.
juce::NormalisableRange<float> logTime(float start, float end);

// end (65536^p - 1) / 65535.
juce::NormalisableRange<float> envelopeTimeCurve(float start, float end);

// 256 (4096^p - 1) / 4095, whatever the end.
juce::NormalisableRange<float> fadeCurve(float start, float end);

// end (16^p - 1) / 15: level and gain controls.
juce::NormalisableRange<float> gainTaper(float start, float end);

// end (32^p - 1) / 31: distortion drive.
juce::NormalisableRange<float> driveTaper(float start, float end);

// 2^(14p - 6): periods from 1/64 to 256 beats, whatever start and end.
juce::NormalisableRange<float> periodCurve(float start, float end);

// min(start 100^p, end). Needs start > 0.
juce::NormalisableRange<float> hundredfoldSweep(float start, float end);

// min(start 1000^p, end). Needs start > 0.
juce::NormalisableRange<float> thousandfoldSweep(float start, float end);

// 64^p / 32: delay lengths from 1/32 to 2 beats, whatever start and end.
juce::NormalisableRange<float> delayCurve(float start, float end);

// 2 p^3: from 0 to 2, whatever start and end.
juce::NormalisableRange<float> cubic(float start, float end);

// 2p - 1: from -1 to 1, whatever start and end.
juce::NormalisableRange<float> bipolar(float start, float end);
} // namespace RangeMappings
