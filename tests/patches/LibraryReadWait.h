#pragma once

#include "TestHelpers.h"
#include "patches/TKJuce_UniversalPatchManager.h"

#include <gtest/gtest.h>

namespace test
{
// Waits until an instance's first read of its library has ended (it reads on a thread of its own).
inline void waitForLibrary(const TKJuce_UniversalPatchManager& manager)
{
    if (!pumpUntil([&] { return !manager.isReadingLibrary(); }))
        ADD_FAILURE() << "the library read did not end";
}
} // namespace test
