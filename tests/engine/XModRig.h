#pragma once

#include "engine/XModParameter.h"
#include "engine/XModdedProcessor.h"
#include "parameters/MacroManager.h"
#include "parameters/ParameterIDs.h"
#include "processor/ParameterLayoutTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace test
{
/** A processing object that owns XMod handles, as a stage does. */
class XModOwner : public XModdedProcessor
{
public:
    using XModdedProcessor::XModdedProcessor;
};

/**
    The instrument's parameter tree (built from its layout) with a macro manager and one XMod-owning
    processing object on it. Host changes made by the test run on the message thread, as the editor's do.
*/
class XModRig
{
public:
    explicit XModRig(float sampleRate = 48000.0f)
        : macros(*host.tree)
        , owner(*host.tree, sampleRate, host.timeUnit, macros, nullptr)
    {
    }

    /** The normalised value whose conversion gives exactly realValue, when there is one; otherwise the
        closest the range offers. */
    float normalisedFor(const juce::String& id, float realValue) const
    {
        const auto& range = host.parameter(id).getNormalisableRange();
        const auto distance = [&](float n) { return std::fabs(range.convertFrom0to1(n) - realValue); };
        float n = juce::jlimit(0.0f, 1.0f, range.convertTo0to1(realValue));
        float best = n;
        const bool startsBelow = range.convertFrom0to1(n) < realValue;
        for (int i = 0; i < 4096; ++i)
        {
            const float v = range.convertFrom0to1(n);
            if (distance(n) < distance(best))
                best = n;
            if (v == realValue || (v < realValue) != startsBelow || n <= 0.0f || n >= 1.0f)
                break;
            n = std::nextafter(n, startsBelow ? 1.0f : 0.0f);
        }
        return best;
    }

    /** Sets a host parameter to a value in its own range, as the editor does. */
    void set(const juce::String& id, float realValue)
    {
        host.parameter(id).setValueNotifyingHost(normalisedFor(id, realValue));
    }

    /** The host parameter's present value in its own range. */
    float valueOf(const juce::String& id) const
    {
        auto& parameter = host.parameter(id);
        return parameter.getNormalisableRange().convertFrom0to1(parameter.getValue());
    }

    /** Binds the handle to the owner; its deliveries land in lastValue and deliveries. */
    void bind(XModParameter& handle, const juce::String& id, int timeScale = 1)
    {
        owner.initialiseXModParameter(
            handle,
            [this](float v)
            {
                lastValue = v;
                ++deliveries;
            },
            id, timeScale);
    }

    /** One control sub-block of the owner. */
    void pass(int numSamples) { owner.processQueuedParameters(numSamples); }

    /** Sub-blocks of subBlock samples (the last one shorter) over numSamples. */
    void run(int numSamples, int subBlock = 32)
    {
        for (int done = 0; done < numSamples; done += subBlock)
            pass(std::min(subBlock, numSamples - done));
    }

    bool queuesEmpty()
    {
        return owner.getFirstQueue().getNumReady() == 0 && owner.getSecondQueue().getNumReady() == 0;
    }

    ParameterLayoutHost host;
    MacroManager macros;
    XModOwner owner;
    float lastValue = 0.0f;
    int deliveries = 0;
};

} // namespace test
