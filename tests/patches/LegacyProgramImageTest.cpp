/*
 * Pins down the binary image of a program slot: a 12-byte big-endian header, a name field, four
 * bytes per parameter value, then the chunk. Programs are serialised and read back, or their
 * header is altered through setHeaderField() to see that deserialize() refuses lengths that don't
 * fit the buffer. Each length decides where the next part starts, so a wrong one would shift
 * everything behind it. The last test covers the step from stored values to the parameter tree of
 * a patch.
 */
#include "LegacyFixtures.h"

#include "patches/PatchIdentifiers.h"
#include "patches/ProgramSlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

using legacytest::Bytes;

namespace
{
// Comparing the bits tells -0.0 from 0.0 and lets a NaN equal itself, neither of which == on
// floats does.
std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Gives an image of 105 bytes: 12 for the header, 64 for the name, 24 for six values and 5 for the
// chunk. Count and chunk size are set before the contents they make room for.
qelt::ProgramSlot smallProgram()
{
    qelt::ProgramSlot program;
    program.setId(-123456);
    program.setName("Brass Stab");
    program.setParameterCount(6);
    // Chosen to expose a conversion on the way: a value with no exact decimal form, a negative
    // zero, the smallest denormal and a NaN would not all survive with their bits unchanged.
    const float values[] = {0.0f,
                            1.0f,
                            0.123456789f,
                            -0.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (int i = 0; i < 6; ++i)
        program.setParameter(i, values[i]);
    program.setChunkSize(5);
    for (size_t i = 0; i < 5; ++i)
        program.getChunkData()[i] = static_cast<std::uint8_t>(0xf0 + i);
    return program;
}
} // namespace

TEST(LegacyProgramImage, WrittenAndReadBackKeepsIdNameValuesBitForBitAndChunk)
{
    const auto original = smallProgram();
    const auto image = legacytest::imageOf(original);
    ASSERT_EQ(image.size(), 76u + 4u * 6u + 5u);
    // Big-endian header: id, name field length 64, count, chunk size.
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 12),
              (Bytes{0xff, 0xfe, 0x1d, 0xc0, 0x00, 0x40, 0x00, 0x06, 0x00, 0x00, 0x00, 0x05}));

    qelt::ProgramSlot read;
    ASSERT_EQ(read.deserialize(image.data(), image.size()), qelt::ProgramSlot::ok);
    EXPECT_EQ(read.getId(), original.getId());
    EXPECT_EQ(read.getName(), "Brass Stab");
    ASSERT_EQ(read.getParameterCount(), original.getParameterCount());
    for (int i = 0; i < read.getParameterCount(); ++i)
        EXPECT_EQ(bitsOf(read.getParameter(i)), bitsOf(original.getParameter(i))) << "value " << i;
    EXPECT_EQ(read.getChunkData(), original.getChunkData());
}

TEST(LegacyProgramImage, NamesKeepAtMost63Bytes)
{
    qelt::ProgramSlot program;
    program.setName(std::string(70, 'x'));
    const auto image = legacytest::imageOf(program);
    // Of the 70 characters 63 are kept: the last lies at 12 + 62, and the 64th byte of the field
    // stays zero as terminator.
    EXPECT_EQ(image[12 + 62], 'x');
    EXPECT_EQ(image[12 + 63], 0);

    qelt::ProgramSlot read;
    ASSERT_EQ(read.deserialize(image.data(), image.size()), qelt::ProgramSlot::ok);
    EXPECT_EQ(read.getName(), std::string(63, 'x'));
    EXPECT_EQ(qelt::ProgramSlot().getName(), "Default");
}

TEST(LegacyProgramImage, ValuesStartAfterTheStoredNameFieldLength)
{
    // A name field of 8 bytes: the name is cut to it and the values follow at offset 20.
    Bytes image(12 + 8 + 4);
    // The vector starts out zeroed, so the id and the chunk size are 0 and only the name length
    // and the count need setting.
    legacytest::setHeaderField(image, 4, 8, 2);
    legacytest::setHeaderField(image, 6, 1, 2);
    // The eight characters fill the field without a terminator, so the reader has to stop at the
    // field's length.
    std::memcpy(image.data() + 12, "Eightchr", 8);
    // Values are big-endian like the header, so the same helper writes them: 0.75f has the bits
    // 0x3f400000.
    legacytest::setHeaderField(image, 20, bitsOf(0.75f), 4);

    qelt::ProgramSlot read;
    ASSERT_EQ(read.deserialize(image.data(), image.size()), qelt::ProgramSlot::ok);
    EXPECT_EQ(read.getName(), "Eightchr");
    ASSERT_EQ(read.getParameterCount(), 1);
    EXPECT_EQ(read.getParameter(0), 0.75f);
    EXPECT_EQ(read.getChunkSize(), 0);
}

TEST(LegacyProgramImage, ImagesWhoseFieldsLeaveTheBufferAreRefusedAndChangeNothing)
{
    const auto valid = legacytest::imageOf(smallProgram()); // 105 bytes: values at 76, chunk at 100
    // Describes one header field to overwrite and the buffer length to pass; numBytes of 0 leaves
    // the header as it is, so only the length is wrong.
    struct Case
    {
        const char* what;
        size_t offset;
        std::int64_t value;
        int numBytes;
        size_t bufferSize;
        int expected;
    };
    // The near misses are worked out from 105 bytes: eight values would end at 76 + 32 = 108, a
    // chunk of six at 100 + 6 = 106, and the unchanged chunk ends one past a buffer of 104.
    const Case cases[] = {
        {"header cut short", 0, 0, 0, 11, qelt::ProgramSlot::bufferTooSmall},
        {"empty buffer", 0, 0, 0, 0, qelt::ProgramSlot::bufferTooSmall},
        {"negative name field length", 4, -1, 2, valid.size(), qelt::ProgramSlot::badNameField},
        {"name field beyond the buffer", 4, 32000, 2, valid.size(), qelt::ProgramSlot::badNameField},
        {"negative parameter count", 6, -8, 2, valid.size(), qelt::ProgramSlot::badParameterCount},
        {"values beyond the buffer", 6, 8, 2, valid.size(), qelt::ProgramSlot::badParameterCount},
        {"largest parameter count", 6, 32767, 2, valid.size(), qelt::ProgramSlot::badParameterCount},
        {"negative chunk size", 8, -8, 4, valid.size(), qelt::ProgramSlot::badChunkSize},
        {"chunk one byte beyond", 8, 6, 4, valid.size(), qelt::ProgramSlot::badChunkSize},
        {"largest chunk size", 8, 0x7fffffff, 4, valid.size(), qelt::ProgramSlot::badChunkSize},
        {"chunk size with the sign bit", 8, 0x80000000LL, 4, valid.size(), qelt::ProgramSlot::badChunkSize},
        {"buffer one byte short of the chunk", 0, 0, 0, valid.size() - 1, qelt::ProgramSlot::badChunkSize},
    };

    for (const auto& c : cases)
    {
        auto image = valid;
        if (c.numBytes > 0)
            legacytest::setHeaderField(image, c.offset, c.value, c.numBytes);
        // A buffer of exactly the stated size, so that any read past it is caught by the sanitizers.
        const Bytes buffer(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(c.bufferSize));

        // The target already holds other content, and its image before and after shows whether a
        // refused read left any of its fields altered.
        auto program = legacytest::makeProgram("Unchanged", 3);
        const auto before = legacytest::imageOf(program);
        // An empty vector may return any pointer from data(), so null is passed explicitly for
        // that case.
        EXPECT_EQ(program.deserialize(buffer.empty() ? nullptr : buffer.data(), buffer.size()), c.expected)
            << c.what;
        EXPECT_EQ(legacytest::imageOf(program), before) << c.what;
    }
}

TEST(LegacyProgramImage, SerialisingRefusesABufferSmallerThanTheImage)
{
    const auto program = smallProgram();
    // The fill pattern reveals a partial write: the refusal must come before the first byte is
    // stored.
    Bytes buffer(program.getSerializedSize() - 1, 0xaa);
    EXPECT_EQ(program.serialize(buffer.data(), buffer.size()), qelt::ProgramSlot::bufferTooSmall);
    EXPECT_EQ(buffer, Bytes(buffer.size(), 0xaa));
    // 12 + 64 + 4 * 697 + 8500 = 11364.
    EXPECT_EQ(qelt::ProgramSlot::getSerializedSize(697, 8500), 11364u);
}

TEST(LegacyProgramImage, ParameterDataFollowsTheMapAndHoldsOnlyNormalisedValues)
{
    qelt::ProgramSlot program;
    const float stored[] = {0.25f,
                            1.0f,
                            0.0f,
                            0.5f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1.5f,
                            -0.25f,
                            std::numeric_limits<float>::max()};
    // Anything above 1, infinity included, becomes 1; anything below 0 and the NaN become 0. The
    // plain values are exact in binary, so they can be compared with == below.
    const double expected[] = {0.25, 1.0, 0.0, 0.5, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0};
    const int count = static_cast<int>(std::size(stored));
    program.setParameterCount(count);
    for (int i = 0; i < count; ++i)
        program.setParameter(i, stored[i]);

    // Position 3 is left out of the map on purpose. It must still produce a child, with an empty
    // id, so that each child's index remains its stored position.
    std::map<int, juce::String> map;
    for (int i = 0; i < count; ++i)
        if (i != 3)
            map[i] = "P" + juce::String(i);

    const auto data = program.toParameterData(map);
    EXPECT_TRUE(data.hasType(PatchIds::parameter_data));
    ASSERT_EQ(data.getNumChildren(), count);
    for (int i = 0; i < count; ++i)
    {
        const auto child = data.getChild(i);
        EXPECT_TRUE(child.hasType(PatchIds::PARAM));
        EXPECT_EQ(child[PatchIds::id].toString(), i == 3 ? juce::String() : "P" + juce::String(i)) << i;
        EXPECT_EQ(static_cast<double>(child[PatchIds::value]), expected[i]) << "stored " << stored[i];
    }
}
