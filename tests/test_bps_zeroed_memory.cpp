// The patch writers' working memory: zeroed and usable to its last byte at every size, whole large pages
// or not, and handed over whole when moved.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "patches/zeroed_memory.h"

namespace {

constexpr size_t Large = size_t{2} << 20;

bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

}  // namespace

TEST(BPSZeroedMemory, EverySizeIsZeroedAndUsableToItsEnd) {
    // Sizes about a small page, about a large one (rounded up to it or not), and a few large pages with a
    // tail of small ones.
    const size_t sizes[] = {1, 4095, 4096, 4097, Large - 1, Large, Large + 1, Large * 7 / 8, Large + Large / 2, 3 * Large + 12345};
    for (const size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        TZeroedMemory m(size);
        ASSERT_NE(m.Data(), nullptr);
        EXPECT_GE(m.Size(), size);
        EXPECT_TRUE(AllZero(m.Data(), m.Size()));
        // Written at both ends and every page between; read back.
        for (size_t i = 0; i < size; i += 4096) m.Data()[i] = static_cast<uint8_t>(1 + i / 4096 % 250);
        m.Data()[size - 1] = 0xA5;
        for (size_t i = 0; i + 1 < size; i += 4096) EXPECT_EQ(m.Data()[i], static_cast<uint8_t>(1 + i / 4096 % 250));
        EXPECT_EQ(m.Data()[size - 1], 0xA5);
#if defined(__linux__)
        // Blocks of a large page or more start on one, so that the system can back them with large pages.
        if (m.Size() >= Large) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(m.Data()) % Large, 0u);
        }
#endif
    }
}

TEST(BPSZeroedMemory, NothingAskedIsNothingHeldAndMovesHandOverTheBlock) {
    TZeroedMemory none(0);
    EXPECT_EQ(none.Data(), nullptr);
    EXPECT_EQ(none.Size(), 0u);

    TZeroedMemory a(10000);
    uint8_t* const block = a.Data();
    const size_t size = a.Size();
    block[9999] = 7;
    TZeroedMemory b(std::move(a));
    EXPECT_EQ(b.Data(), block);
    EXPECT_EQ(b.Size(), size);
    EXPECT_EQ(a.Data(), nullptr);
    EXPECT_EQ(a.Size(), 0u);
    EXPECT_EQ(b.Data()[9999], 7);

    // Assigned over a block it holds: the old one goes, the new one stays usable.
    TZeroedMemory c(Large);
    c = std::move(b);
    EXPECT_EQ(c.Data(), block);
    EXPECT_EQ(c.Data()[9999], 7);
    EXPECT_EQ(b.Data(), nullptr);
}
