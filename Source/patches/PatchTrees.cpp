#include "patches/PatchTrees.h"

#include "patches/PatchFileStamp.h"
#include "patches/PatchIdentifiers.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace
{
// The inputs list0, list1, ... of every number the tree holds, in the order of their numbers.
std::vector<juce::Identifier> numberedTagInputs(const juce::ValueTree& input, const juce::Identifier& list)
{
    const auto prefix = list.toString();
    std::vector<std::pair<juce::int64, juce::Identifier>> numbered;
    for (int i = 0; i < input.getNumProperties(); ++i)
    {
        const auto property = input.getPropertyName(i);
        const auto number = property.toString().substring(prefix.length());
        if (property.toString().startsWith(prefix) && number.isNotEmpty() && number.length() <= 9 &&
            number.containsOnly("0123456789"))
            numbered.emplace_back(number.getLargeIntValue(), property);
    }
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<juce::Identifier> inputs;
    for (const auto& [number, property] : numbered)
        inputs.push_back(property);
    return inputs;
}
} // namespace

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

    // The save form has ten tag inputs of each kind, a library entry as many as the patch's file lists;
    // every one of them is joined, so that rewriting an entry keeps all its tags and no numbered input
    // lands in the file as an attribute of its own.
    for (const auto* list : {&PatchIds::types, &PatchIds::timbres})
    {
        juce::String joined;
        for (const auto& input : numberedTagInputs(userMetadata, *list))
        {
            const auto tag = userMetadata[input].toString();
            if (tag.isNotEmpty())
                joined << tag << ",";
            userMetadata.removeProperty(input, nullptr);
        }
        userMetadata.setProperty(*list, joined, nullptr);
    }

    for (int i = 0; i < userMetadata.getNumProperties(); ++i)
    {
        // Where the patch's file is and what was read there are the library's, not the patch's.
        const auto property = userMetadata.getPropertyName(i);
        if (property == PatchIds::path || property == PatchFileStamp::property)
            continue;

        // An empty input leaves the patch's existing value in place.
        const auto text = userMetadata[property].toString();
        if (text.isNotEmpty())
            metadata.setProperty(property, text, nullptr);
    }
}

bool sameSound(const juce::ValueTree& a, const juce::ValueTree& b)
{
    const auto valuesOf = [](const juce::ValueTree& patch)
    {
        std::map<juce::String, juce::String> values;
        for (const auto& child : patch.getChildWithName(PatchIds::parameter_data))
            values[child[PatchIds::id].toString()] = child[PatchIds::value].toString();
        return values;
    };
    const auto macrosOf = [](const juce::ValueTree& patch)
    {
        auto macros = patch.getChildWithName(PatchIds::macro_data).createCopy();
        for (auto macro : macros)
            macro.removeProperty(PatchIds::name, nullptr);
        return macros;
    };
    return valuesOf(a) == valuesOf(b) && macrosOf(a).isEquivalentTo(macrosOf(b));
}

juce::ValueTree getParameterData(juce::AudioProcessorValueTreeState& parameters)
{
    // On another thread (a host saving on its own) neither the state nor its undo manager may be touched:
    // copyState's flush records into the undo manager that the message thread writes at the same time. The
    // parameters' own values are all a patch or a project keeps of them.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::ValueTree data(PatchIds::parameter_data);
        for (auto* hosted : parameters.processor.getParameters())
            if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(hosted);
                parameter != nullptr && parameters.getParameter(parameter->paramID) == parameter)
                data.appendChild(
                    juce::ValueTree(PatchIds::PARAM,
                                    {{PatchIds::id, parameter->paramID},
                                     {PatchIds::value, static_cast<double>(parameter->getValue())}}),
                    nullptr);
        return data;
    }

    // copyState flushes pending parameter values into the state and copies it under the state's lock.
    auto data = parameters.copyState();

    // The state holds the parameters in the processor's order as a rule: each child's parameter is found
    // by comparing one ID, and by the tree's search only where the order differs.
    const auto& inOrder = parameters.processor.getParameters();
    int next = 0;
    for (auto child : data)
    {
        const auto id = child[PatchIds::id].toString();
        juce::RangedAudioParameter* parameter = nullptr;
        if (next < inOrder.size())
            if (auto* candidate = dynamic_cast<juce::RangedAudioParameter*>(inOrder.getUnchecked(next));
                candidate != nullptr && candidate->paramID == id)
                parameter = candidate;
        if (parameter == nullptr)
            parameter = parameters.getParameter(id);
        ++next;
        if (parameter == nullptr)
            continue;

        // The parameter's own position, as the host set it: the state's copy holds the value at the range's
        // step, and a project or patch must give back exactly what was there.
        child.setProperty(PatchIds::value, static_cast<double>(parameter->getValue()), nullptr);
    }

    return data;
}
} // namespace PatchTrees
