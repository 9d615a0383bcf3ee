/*
 * Answers lookups by ID from a hash table that the constructor fills in two passes: first the
 * parameters the tree confirms, then a settings table for each parameter whose first setting
 * exists. The second pass needs the first to be complete, as it finds the settings through the
 * same entries. A lookup that misses the table falls back to the tree.
 */
#include "ParameterIndex.h"

#include "ParameterIDs.h"
#include "TK_ProcessorParameterBase.h"

ParameterIndex::ParameterIndex(juce::AudioProcessorValueTreeState& parameterTree)
    : tree(parameterTree)
{
    const auto& parameters = tree.processor.getParameters();
    entries.reserve(static_cast<size_t>(parameters.size()));
    for (auto* parameter : parameters)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            // A processor may hold parameters the tree does not manage; the table holds what the tree finds.
            if (tree.getParameter(ranged->paramID) == ranged)
                entries.emplace(ranged->paramID,
                                Entry{ranged, dynamic_cast<TK_ProcessorParameterBase*>(ranged)});

    // A setting's ID is its parameter's followed by the suffix: every parameter that has the first setting
    // gets its table. The IDs are built here once, not by every handle that binds them.
    const auto& firstSuffix = XModSuffixes::LfoRate;
    for (auto& [id, entry] : entries)
    {
        // "VCFFreqLfoRate" loses its last seven characters and leads to "VCFFreq". An ID that is
        // only the suffix would leave an empty string, so it is passed over.
        if (!id.endsWith(firstSuffix) || id.length() == firstSuffix.length())
            continue;
        const auto found = entries.find(id.dropLastCharacters(firstSuffix.length()));
        if (found == entries.end() || found->second.settings >= 0)
            continue;
        // The size before the append is the new table's index. It stays valid while the vector
        // grows and moves its tables, which a pointer kept in the entry would not.
        found->second.settings = static_cast<int>(xmodSettings.size());
        lookUpXModSettings(found->first, xmodSettings.emplace_back());
    }
}

juce::RangedAudioParameter* ParameterIndex::find(const juce::String& parameterID) const
{
    const auto found = entries.find(parameterID);
    return found != entries.end() ? found->second.parameter : tree.getParameter(parameterID);
}

ParameterIndex::Found ParameterIndex::findWithFlags(const juce::String& parameterID) const
{
    const auto found = entries.find(parameterID);
    if (found != entries.end())
        return {found->second.parameter, found->second.flags};
    auto* parameter = tree.getParameter(parameterID);
    return {parameter, dynamic_cast<TK_ProcessorParameterBase*>(parameter)};
}

const ParameterIndex::XModSettings& ParameterIndex::findXModSettings(const juce::String& parameterID,
                                                                     XModSettings& lookedUp) const
{
    // The result refers either to a table of this index or to the caller's own lookedUp, so it
    // must not outlive whichever it is.
    const auto found = entries.find(parameterID);
    if (found != entries.end() && found->second.settings >= 0)
        return xmodSettings[static_cast<size_t>(found->second.settings)];
    lookUpXModSettings(parameterID, lookedUp);
    return lookedUp;
}

void ParameterIndex::lookUpXModSettings(const juce::String& parameterID, XModSettings& settings) const
{
    const auto suffixes = XModSuffixes::getAll();
    jassert(suffixes.size() == numXModSettings);
    // Every slot is written, with null where no parameter has that ID, so the caller's array needs
    // no clearing first.
    for (size_t i = 0; i < settings.size(); ++i)
        settings[i] = find(parameterID + suffixes[static_cast<int>(i)]);
}
