#include "patches/PatchTrees.h"

#include "patches/PatchIdentifiers.h"

namespace PatchTrees
{
juce::ValueTree createDefaultMetadata()
{
    juce::ValueTree metadata{PatchIds::metadata};
    for (const auto* id : {&PatchIds::name, &PatchIds::author, &PatchIds::collection, &PatchIds::notes,
                           &PatchIds::category, &PatchIds::types, &PatchIds::timbres})
        metadata.setProperty(*id, juce::String(), nullptr);
    metadata.setProperty(PatchIds::favourite, "0", nullptr);
    metadata.setProperty(PatchIds::instrument, "Zorvan3", nullptr);
    return metadata;
}

juce::ValueTree createEmptyPatchTree()
{
    juce::ValueTree patch{PatchIds::patch};
    patch.appendChild(createDefaultMetadata(), nullptr);
    patch.appendChild(juce::ValueTree{PatchIds::parameter_data}, nullptr);

    juce::ValueTree macros{PatchIds::macro_data};
    for (int n = 1; n <= 4; ++n)
    {
        juce::ValueTree macro{juce::Identifier("macro" + juce::String(n))};
        macro.setProperty(PatchIds::name, "Macro " + juce::String(n), nullptr);
        macros.appendChild(macro, nullptr);
    }
    patch.appendChild(macros, nullptr);
    return patch;
}

void parseUserInputtedMetadata(juce::ValueTree& patch, juce::ValueTree userMetadata)
{
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    if (!metadata.isValid() || !userMetadata.isValid())
        return;

    for (const auto* list : {&PatchIds::types, &PatchIds::timbres})
    {
        juce::String joined;
        for (int i = 0; i < 10; ++i)
        {
            const juce::Identifier input{list->toString() + juce::String(i)};
            const auto tag = userMetadata[input].toString();
            if (tag.isNotEmpty())
                joined << tag << ",";
            userMetadata.removeProperty(input, nullptr);
        }
        userMetadata.setProperty(*list, joined, nullptr);
    }

    for (int i = 0; i < userMetadata.getNumProperties(); ++i)
    {
        const auto property = userMetadata.getPropertyName(i);
        if (property == PatchIds::path)
            continue;

        // An empty input leaves the patch's existing value in place.
        const auto text = userMetadata[property].toString();
        if (text.isNotEmpty())
            metadata.setProperty(property, text, nullptr);
    }
}

juce::ValueTree getParameterData(juce::AudioProcessorValueTreeState& parameters)
{
    // copyState flushes pending parameter values into the state and copies it under the state's lock.
    auto data = parameters.copyState();

    for (auto child : data)
    {
        auto* parameter = parameters.getParameter(child[PatchIds::id].toString());
        if (parameter == nullptr)
            continue;

        // The parameter's own position, as the host set it: the state's copy holds the value at the range's
        // step, and a project or patch must give back exactly what was there.
        child.setProperty(PatchIds::value, static_cast<double>(parameter->getValue()), nullptr);
    }

    return data;
}
} // namespace PatchTrees
