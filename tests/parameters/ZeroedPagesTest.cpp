#include "parameters/ZeroedPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace
{
// Every size reads as zero at first, keeps what is written, and reads as zero again once cleared: the small
// ones come from the allocator, the large ones from pages of their own that are handed back.
TEST(ZeroedPages, StartZeroKeepWhatIsWrittenAndClearBackToZero)
{
    for (const std::size_t count : {std::size_t{1}, std::size_t{100}, std::size_t{4096}, std::size_t{100000}})
    {
        ZeroedPages<float> values(count);
        ASSERT_EQ(values.size(), count);
        EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](float v) { return v == 0.0f; })) << count;

        values[count - 1] = 2.0f;
        EXPECT_EQ(values[count - 1], 2.0f);
        EXPECT_EQ(values[0], count == 1 ? 2.0f : 0.0f);

        // Moved, the values go along and the source is empty.
        ZeroedPages<float> moved(std::move(values));
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(moved[count - 1], 2.0f);

        moved.clearAndRelease();
        EXPECT_TRUE(std::all_of(moved.begin(), moved.end(), [](float v) { return v == 0.0f; })) << count;
        moved[count - 1] = 4.0f;
        EXPECT_EQ(moved[count - 1], 4.0f);
    }
}

// Atomics of pointers start as null pointers, as the parameter queues' rings rely on.
TEST(ZeroedPages, HoldNullAtomicPointersAtFirst)
{
    ZeroedPages<std::atomic<int*>> slots(8192);
    int x = 0;
    EXPECT_TRUE(std::all_of(slots.begin(), slots.end(),
                            [](const std::atomic<int*>& p) { return p.load() == nullptr; }));
    slots[5000].store(&x);
    EXPECT_EQ(slots[5000].load(), &x);
}
} // namespace
