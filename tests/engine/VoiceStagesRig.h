#pragma once

#include "engine/TK_ControlStage.h"
#include "engine/TK_MixerStage.h"
#include "engine/VoiceBusLayout.h"
#include "parameters/AudioThread.h"
#include "parameters/MacroManager.h"
#include "parameters/ParameterIDs.h"
#include "processor/ParameterLayoutTestHost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace test
{
/**
    A voice's control and mixer stages on the instrument's parameter tree and a signal block of their own,
    driven as the voice drives them: per control sub-block the control step, both stages' queued
    parameters, the envelopes, the filter modulation, then the sources (written by the test) and the mixer.
    Parameters are set on the host side, as the editor sets them.
*/
class VoiceStagesRig
{
public:
    using Sources = std::function<void(VoiceStagesRig&, long at, int len)>;

    /** Both stages are built at bindRate and then prepared at playRate, as the processor does. */
    explicit VoiceStagesRig(float playRate = 48000.0f, float bindRate = 48000.0f)
        : sampleRate(playRate)
        , macros(*host.tree)
        , buses(std::make_unique<AudioProcessorBase::SignalBuses>())
        , control(*host.tree, 0, bindRate, host.timeUnit, macros)
        , mixer(*host.tree, bindRate, host.timeUnit, macros)
    {
        for (auto& b : *buses)
            std::fill(b.begin(), b.end(), 0.0f);
        control.setSignalBuses(buses.get());
        mixer.setSignalBuses(buses.get());
        control.setSampleRate(playRate);
        mixer.setSampleRate(playRate);
        control.getControl().clear();
        mixer.reset();
    }

    /** The normalised value whose conversion comes closest to realValue. */
    float normalisedFor(const juce::String& id, float realValue) const
    {
        const auto& range = host.parameter(id).getNormalisableRange();
        const float direct = juce::jlimit(0.0f, 1.0f, range.convertTo0to1(realValue));
        if (range.convertFrom0to1(direct) == realValue)
            return direct;
        float lo = 0.0f, hi = 1.0f;
        const bool rising = range.convertFrom0to1(1.0f) >= range.convertFrom0to1(0.0f);
        for (int i = 0; i < 60; ++i)
        {
            const float mid = 0.5f * (lo + hi);
            if ((range.convertFrom0to1(mid) < realValue) == rising)
                lo = mid;
            else
                hi = mid;
        }
        const auto distance = [&](float n) { return std::fabs(range.convertFrom0to1(n) - realValue); };
        return distance(lo) <= distance(hi) ? lo : hi;
    }

    /** Sets a host parameter to a value in its own range, from the message thread. */
    void set(const juce::String& id, float realValue)
    {
        host.parameter(id).setValueNotifyingHost(normalisedFor(id, realValue));
    }

    /** The host parameter's value in its own range. */
    float valueOf(const juce::String& id) const
    {
        auto& parameter = host.parameter(id);
        return parameter.getNormalisableRange().convertFrom0to1(parameter.getValue());
    }

    /** A steady tone through the mixer: VCO1 alone at full level, the VCA open without its envelope. */
    void openTonePath()
    {
        set(ParamIDs::VCO1Amp, 1.0f);
        set(ParamIDs::VCO1Shape, 0.0f); // the pulse bus, where the tests write
        set(ParamIDs::VCAGain, 1.0f);
        set(ParamIDs::VCAModAmount, 0.0f);
    }

    void noteOn(float velocity = 1.0f)
    {
        control.noteOnAllModulators(60, velocity);
        mixer.noteOnAllModulators(60, velocity);
        control.getControl().requestGateOn();
        keyHeld = true;
    }

    void noteOff()
    {
        control.noteOffAllModulators();
        mixer.noteOffAllModulators();
        control.getControl().requestGateOff();
        keyHeld = false;
    }

    /** Renders n samples in host blocks of 512, each split into control sub-blocks of at most maxSubBlock
        that end at the LFO's half periods. Appends to out, adsr and ar. */
    void render(int n, const Sources& sources = {})
    {
        const AudioThread::Scope audio;
        float* const block = buses->front().data();
        for (int done = 0; done < n; done += hostBlock)
        {
            const int blockLength = std::min(hostBlock, n - done);
            int limit = maxSubBlock;
            for (int pos = 0; pos < blockLength;)
            {
                auto& clock = control.getControl();
                clock.controlClockSubBlockLength(keyHeld);
                limit = std::max(1, std::min(limit, clock.getSubBlockLength()));
                const int len = std::min(limit, blockLength - pos);

                control.processQueuedParameters(len);
                mixer.processQueuedParameters(len);
                clock.renderEnvelopes(len);

                const float* adsrBus = voicebus::bus(block, voicebus::adsr);
                const float* arBus = voicebus::bus(block, voicebus::ar);
                adsr.insert(adsr.end(), adsrBus, adsrBus + len);
                ar.insert(ar.end(), arBus, arBus + len);

                if (mixer.getFilterUpdateCount() != 0)
                {
                    FilterModulation::Sources s;
                    s.lfoCosine = clock.getCosOut();
                    s.adsrLast = adsrBus[len - 1];
                    s.arLast = arBus[len - 1];
                    mixer.applyFilterModulation(s, len);
                }

                if (sources)
                    sources(*this, position, len);
                mixer.process(pos, len);
                position += len;
                pos += len;
            }
            const float* y = voicebus::bus(block, voicebus::voiceOutput);
            out.insert(out.end(), y, y + blockLength);
        }
    }

    /** Renders n samples and returns only those. */
    std::vector<float> renderOutput(int n, const Sources& sources = {})
    {
        const auto from = out.size();
        render(n, sources);
        return {out.begin() + static_cast<long>(from), out.end()};
    }

    float* bus(int index) { return voicebus::bus(buses->front().data(), index); }
    std::int16_t* int16Bus(int index) { return reinterpret_cast<std::int16_t*>(bus(index)); }

    /** A sine on VCO1's pulse bus (16-bit, at twice the rate). */
    static Sources tone(double frequency, double amplitude = 0.25)
    {
        return [frequency, amplitude](VoiceStagesRig& rig, long at, int len)
        {
            const double w = 2.0 * 3.141592653589793 * frequency / (2.0 * rig.sampleRate);
            std::int16_t* b = rig.int16Bus(voicebus::vco1Pulse);
            for (int i = 0; i < 2 * len; ++i)
                b[i] = static_cast<std::int16_t>(
                    std::lrint(16384.0 * amplitude * std::sin(w * static_cast<double>(2 * at + i))));
        };
    }

    /** White noise on the noise bus (float, at twice the rate), the same sequence in every rig. */
    static Sources noise(double amplitude = 0.25)
    {
        return [amplitude](VoiceStagesRig& rig, long, int len)
        {
            float* b = rig.bus(voicebus::noise);
            for (int i = 0; i < 2 * len; ++i)
            {
                rig.noiseState = rig.noiseState * 1664525u + 1013904223u;
                const double u = static_cast<double>(rig.noiseState >> 8) / 16777216.0;
                b[i] = static_cast<float>(amplitude * (2.0 * u - 1.0));
            }
        };
    }

    float sampleRate;
    ParameterLayoutHost host;
    MacroManager macros;
    std::unique_ptr<AudioProcessorBase::SignalBuses> buses;
    TK_ControlStage control;
    TK_MixerStage mixer;

    int hostBlock = 512;
    static constexpr int defaultSubBlock = 32;
    int maxSubBlock = defaultSubBlock;
    bool keyHeld = false;
    long position = 0;
    std::uint32_t noiseState = 1;
    std::vector<float> out, adsr, ar;
};
} // namespace test
