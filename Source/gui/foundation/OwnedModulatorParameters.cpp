/*
 * Destroys the parameters in list order before emptying the list.
 */
#include "gui/foundation/OwnedModulatorParameters.h"

void clearOwnedModulatorParameters(OwnedModulatorParameterList& list)
{
    for (auto& parameter : list.parameters)
        parameter.reset();
    list.parameters.clear();
    list.count = 0;
}
