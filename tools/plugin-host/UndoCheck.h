#pragma once

#include <juce_core/juce_core.h>

namespace host
{
// The undocheck command: the editor's CUTOFF slider dragged by the X server's mouse while the host automates
// another parameter on its audio thread, then UNDO, UNDO again and REDO pressed by mouse. Passes when UNDO
// gives back the cutoff from before the drag and REDO the dragged one. With --table (transport stopped), the
// host sets another parameter through the format's entry point on the message thread and on a thread of its
// own, before, during and after each drag: passes when every UNDO and REDO moves the cutoff alone.
int undoCheckCommand(const juce::String& pluginPath, const juce::StringArray& args);
} // namespace host
