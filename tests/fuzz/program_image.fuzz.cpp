// libFuzzer target: a previous-generation program image as a bank or a preset delivers it, taken through
// what the legacy import does with it: the image reader, the walk over the chunk's sections and the
// conversion into a patch. Nothing may crash, read outside the input, hang or loop; an accepted image must
// write and read back to the same program, and a converted patch must hold only normalised values and a
// name that makes a legal patch file name or none at all.

#include "patches/BankConverter.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PresetChunkPreformated.h"
#include "patches/ProgramSlot.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
BankConverter& converter()
{
    static BankConverter instance;
    return instance;
}

bool sameProgram(const qelt::ProgramSlot& a, const qelt::ProgramSlot& b)
{
    if (a.getId() != b.getId() || a.getName() != b.getName() || a.getChunkData() != b.getChunkData() ||
        a.getParameterCount() != b.getParameterCount())
        return false;
    for (int i = 0; i < a.getParameterCount(); ++i)
    {
        const float x = a.getParameter(i), y = b.getParameter(i);
        if (std::memcmp(&x, &y, sizeof(float)) != 0)
            return false;
    }
    return true;
}

void checkPatch(const juce::ValueTree& patch)
{
    if (!patch.isValid())
        return;

    const auto metadata = patch.getChildWithName(PatchIds::metadata);
    const auto data = patch.getChildWithName(PatchIds::parameter_data);
    if (!patch.hasType(PatchIds::patch) || !metadata.isValid() || !data.isValid() ||
        !patch.getChildWithName(PatchIds::macro_data).isValid())
        std::abort();

    for (const auto& child : data)
    {
        const auto value = static_cast<double>(child[PatchIds::value]);
        if (!std::isfinite(value) || value < 0.0 || value > 1.0)
            std::abort();
    }

    // The name reads back from a patch file exactly, and any file named after it stays in its folder.
    const auto name = metadata[PatchIds::name].toString();
    if (name != BankConverter::cleanName(name))
        std::abort();
    const juce::File folder{"/library/Imported"};
    const auto file = PatchFileIO::patchFileFor(folder, name);
    if (file != juce::File() && file.getParentDirectory() != folder)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    // The whole input as a chunk.
    PresetChunkPreformated decoder;
    const int walked = decoder.parseChunk(size > 0 ? data : nullptr, size);
    if (walked != PresetChunkPreformated::valid && walked != PresetChunkPreformated::sectionDoesNotAdvance &&
        walked != PresetChunkPreformated::repeatedSection && walked != PresetChunkPreformated::notOwnProgram)
        std::abort();

    // The whole input as an image, in a buffer of exactly its size.
    const std::vector<uint8_t> input(data, data + size);
    qelt::ProgramSlot program;
    if (program.deserialize(input.empty() ? nullptr : input.data(), input.size()) == qelt::ProgramSlot::ok)
    {
        std::vector<uint8_t> image(program.getSerializedSize());
        qelt::ProgramSlot reread;
        if (program.serialize(image.data(), image.size()) != qelt::ProgramSlot::ok ||
            reread.deserialize(image.data(), image.size()) != qelt::ProgramSlot::ok ||
            !sameProgram(program, reread))
            std::abort();

        const auto parameters = program.toParameterData(converter().getLegacyParameterMap());
        if (parameters.getNumChildren() != program.getParameterCount())
            std::abort();
    }

    // The input as the first program of a bank, cut or padded to a bank program's size.
    juce::MemoryBlock bank(BankConverter::bankHeaderSize + BankConverter::programImageSize, true);
    if (size > 0)
        bank.copyFrom(data, static_cast<int>(BankConverter::bankHeaderSize),
                      juce::jmin(size, BankConverter::programImageSize));
    checkPatch(converter().convertPbkProgram(bank, 0));
    return 0;
}
