#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace host
{
// A host's position between two steps of a whole-number or on/off parameter, through the format: for each
// line of the table (every such parameter at each step plus and minus a third of a step, and at 0 and 1),
// one instance gets the positions as host automation, a second one the steps they stand for. The host must
// read back the step (a VST3 host the position it set, which stands for that step), and the two instances
// must show every parameter's text alike and sound alike, sample for sample; every third line the first
// one's project must save the steps and a third instance restoring it must read and show them again.
// --every N walks every Nth line only.
int stepsCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate, int block);

// Every whole-number and on/off parameter, from the instrument's own layout (a VST2 host learns nothing of
// which parameters are discrete): its index among the automated parameters, its ID and its number of steps.
struct SteppedParameter
{
    int index;
    juce::String id;
    int steps;
};
std::vector<SteppedParameter> steppedParameters();

// The ID of each automated parameter, in the plug-in's order, from the same layout.
juce::StringArray parameterIDs();
} // namespace host
