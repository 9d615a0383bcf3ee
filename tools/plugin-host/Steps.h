#pragma once

#include <juce_core/juce_core.h>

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
} // namespace host
