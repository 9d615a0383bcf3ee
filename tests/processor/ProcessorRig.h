#pragma once

#include "ProcessorFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <utility>
#include <vector>

namespace test
{
/** A host's play head whose tempo and transport the test sets between blocks. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!hasPosition)
            return {};
        PositionInfo info;
        if (bpm.has_value())
            info.setBpm(*bpm);
        info.setIsPlaying(playing);
        return info;
    }

    bool hasPosition = true;
    std::optional<double> bpm = 120.0;
    bool playing = false;
};

/**
    The processor with a window on its block: it records every effect sub-block and every transport-stop
    reset, notes whether the delay had a reset request pending when the effects started, and can put a
    constant signal into each sub-block before the effects run, so that the output stage has something to
    scale.
*/
class ProbeProcessor : public Zorvan3AudioProcessor
{
public:
    // Recording must not allocate inside the blocks that the allocation test watches.
    ProbeProcessor() { subBlocks.reserve(8192); }

    std::vector<std::pair<int, int>> subBlocks;
    int transportResets = 0;
    std::optional<bool> delayResetPendingAtEffects;
    std::optional<float> injectedLevel;

    using Zorvan3AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // The injected level enters after the effects have looked at the block: they must process it.
        allowQuietPass(!injectedLevel.has_value());
        Zorvan3AudioProcessor::processBlock(buffer, midi);
    }

protected:
    void processEffectSubBlock(int start, int length, juce::AudioBuffer<float>& buffer) override
    {
        if (subBlocks.empty())
            delayResetPendingAtEffects = getDelayStage().resetRequested.load();
        subBlocks.emplace_back(start, length);
        if (injectedLevel.has_value())
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill(buffer.getWritePointer(ch, start), *injectedLevel, length);
        Zorvan3AudioProcessor::processEffectSubBlock(start, length, buffer);
    }

    void resetOnTransportStop() override
    {
        ++transportResets;
        Zorvan3AudioProcessor::resetOnTransportStop();
    }
};

/** One block as the host's audio thread calls it; returns the MIDI that the processor hands back. */
inline juce::MidiBuffer processBlock(juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                                     juce::MidiBuffer midi = {})
{
    processor.processBlock(buffer, midi);
    return midi;
}

inline juce::MidiBuffer processBlock(juce::AudioProcessor& processor, int numSamples,
                                     juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer(2, numSamples);
    return processBlock(processor, buffer, std::move(midi));
}

/** What a host's save of the processor holds. */
inline juce::MemoryBlock stateOf(juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}

/** Sets a host parameter to a normalised value with host notification, as the editor does. */
inline void setNormalised(Zorvan3AudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter(id);
    if (parameter == nullptr)
        throw std::runtime_error(("no parameter " + id).toStdString());
    parameter->setValueNotifyingHost(value);
}

inline float normalised(Zorvan3AudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.getParameterTree().getParameter(id);
    if (parameter == nullptr)
        throw std::runtime_error(("no parameter " + id).toStdString());
    return parameter->getValue();
}

/** Writes a patch file: metadata name and the given normalised parameter values. */
inline void writePatchFile(const juce::File& file, const juce::String& name,
                           std::initializer_list<std::pair<const char*, float>> values)
{
    juce::ValueTree patch("patch");
    juce::ValueTree metadata("metadata");
    metadata.setProperty("name", name, nullptr);
    patch.appendChild(metadata, nullptr);
    juce::ValueTree data("parameter_data");
    for (const auto& [id, value] : values)
    {
        juce::ValueTree param("PARAM");
        param.setProperty("id", id, nullptr);
        param.setProperty("value", value, nullptr);
        data.appendChild(param, nullptr);
    }
    patch.appendChild(data, nullptr);
    file.getParentDirectory().createDirectory();
    file.replaceWithText(patch.createXml()->toString());
}
} // namespace test
