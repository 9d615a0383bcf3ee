#pragma once

// The previous generation's files for the tests: the files themselves (LegacyFiles.h), ".pbk" banks of 64
// programs, and banks and presets written to disk, each fault reported as a test failure.

#include "LegacyFiles.h"

#include <gtest/gtest.h>

namespace legacytest
{
inline Bytes imageOf(const qelt::ProgramSlot& program)
{
    auto image = serialisedImage(program);
    if (image.empty())
        ADD_FAILURE() << "could not serialise the program";
    return image;
}

// Overwrites bytes of an image's header (big-endian), as a damaged or hostile file would hold them.
inline void setHeaderField(Bytes& image, size_t offset, std::int64_t value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        image[offset + static_cast<size_t>(i)] =
            static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * (numBytes - 1 - i)));
}

// A bank file: a 16-byte header, then the images, each exactly the size of a bank program.
inline juce::File writeBank(const juce::File& file, const std::vector<Bytes>& images)
{
    juce::MemoryOutputStream out;
    out.write("PBNK\0\0\0\x01\0\0\0\0\0\0\0\0", BankConverter::bankHeaderSize);
    for (auto image : images)
    {
        EXPECT_EQ(image.size(), BankConverter::programImageSize);
        image.resize(BankConverter::programImageSize, 0);
        out.write(image.data(), image.size());
    }
    file.getParentDirectory().createDirectory();
    if (!file.replaceWithData(out.getData(), out.getDataSize()))
        ADD_FAILURE() << "could not write " << file.getFullPathName();
    return file;
}

// 64 convertible programs named "<prefix> 1" to "<prefix> 64".
inline std::vector<Bytes> regularBank(const std::string& prefix = "Program")
{
    std::vector<Bytes> images;
    for (int k = 0; k < BankConverter::programsPerBank; ++k)
        images.push_back(imageOf(makeProgram(prefix + " " + std::to_string(k + 1), k)));
    return images;
}

inline juce::File writePreset(const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    if (!file.replaceWithText(text, false, false, nullptr))
        ADD_FAILURE() << "could not write " << file.getFullPathName();
    return file;
}
} // namespace legacytest
