#pragma once

#include "parameters/ModulatorParameters.h"

#include <memory>
#include <vector>

// X-mod setting parameters that a component owns itself, outside the processor's parameter tree, with the
// count kept beside them.
struct OwnedModulatorParameterList
{
    int count = 0;
    std::vector<std::unique_ptr<ModulatorParameterFloat>> parameters;
};

// Deletes every parameter of the list, then empties it and sets its count to 0. The editor's content and
// the patch browser run it when they are destroyed.
void clearOwnedModulatorParameters(OwnedModulatorParameterList& list);
