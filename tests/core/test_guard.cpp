// The guarded buffer the readers' tests rely on: if its fence were missing,
// those tests would pass while an overrun went unseen, so the fence itself is
// checked here.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdint.h>

#include <vector>

#include "tests/support/test_guard.h"

namespace
{
using testguard::GuardedBuffer;

// Gives 0 when the query fails or the page is not committed. No PAGE_ constant compared below is
// 0, so a fence page that is only reserved or free fails the check.
DWORD ProtectionAt(const void *p)
{
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(p, &info, sizeof(info)) != sizeof(info) || info.State != MEM_COMMIT)
        return 0;
    return info.Protect;
}

TEST(GuardedBuffer, BytesSitAgainstANoAccessPageOnTheChosenEdge)
{
    struct Case
    {
        size_t size;
        testguard::GuardEdge edge;
    };
    // Sizes lie around the 4096-byte page: 4096 fills one page and 4097 spills into a second. With
    // size 0 at the end edge, data itself already points at the fence.
    const Case cases[] = {
        {1, testguard::GUARD_END},     {17, testguard::GUARD_END},   {4096, testguard::GUARD_END},
        {4097, testguard::GUARD_END},  {0, testguard::GUARD_END},    {1, testguard::GUARD_START},
        {4096, testguard::GUARD_START}, {5000, testguard::GUARD_START},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << (c.edge == testguard::GUARD_END ? " end" : " start"));
        std::vector<uint8_t> source(c.size);
        // The step of 7 makes the pattern repeat only after 256 bytes, and byte 0 is 1, so a
        // shifted or zeroed copy does not compare equal.
        for (size_t i = 0; i < c.size; ++i)
            source[i] = (uint8_t)(i * 7 + 1);
        GuardedBuffer buffer(source, c.edge);
        ASSERT_TRUE(buffer.ok);
        ASSERT_EQ(buffer.size, (int)c.size);
        EXPECT_EQ(std::vector<uint8_t>(buffer.data, buffer.data + c.size), source);
        if (c.edge == testguard::GUARD_END)
            EXPECT_EQ(ProtectionAt(buffer.data + c.size), (DWORD)PAGE_NOACCESS);
        else
            EXPECT_EQ(ProtectionAt(buffer.data - 1), (DWORD)PAGE_NOACCESS);
        // An empty buffer has no byte of its own to probe. Otherwise both ends are checked, since
        // they can lie on different pages.
        if (c.size)
        {
            EXPECT_EQ(ProtectionAt(buffer.data), (DWORD)PAGE_READWRITE);
            EXPECT_EQ(ProtectionAt(buffer.data + c.size - 1), (DWORD)PAGE_READWRITE);
        }
    }
}

TEST(GuardedBuffer, ReadOnlyPagesKeepTheFence)
{
    GuardedBuffer buffer(100);
    ASSERT_TRUE(buffer.ok);
    EXPECT_EQ(buffer.data[0], 0);
    EXPECT_EQ(buffer.data[99], 0);
    ASSERT_TRUE(buffer.MakeReadOnly());
    EXPECT_EQ(ProtectionAt(buffer.data), (DWORD)PAGE_READONLY);
    EXPECT_EQ(ProtectionAt(buffer.data + 100), (DWORD)PAGE_NOACCESS);
}
} // namespace
