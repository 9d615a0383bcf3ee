#pragma once

#include "patches/ProgramSlot.h"

#include <vector>

namespace qelt
{
// Something that decides whether programs of the previous generation can be converted.
class BankConverterInterface
{
public:
    virtual ~BankConverterInterface() = default;

    // Whether a whole bank of programs is convertible.
    virtual bool convertBank(const std::vector<ProgramSlot>& programs) = 0;

    // Whether one program is one of the previous generation's own.
    virtual bool convertChunk(const ProgramSlot& program) = 0;
};
} // namespace qelt
