// The physical-memory pool: allocations from both stacks with their
// alignment, named groups freed newest first, exhaustion and the report.
#include <gtest/gtest.h>

#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include <functional>
#include <string>

#include "core/core.h"
#include "tests/support/test_console.h"

namespace
{
using testconsole::CaptureConsole;
using testconsole::g_console;
using testconsole::SendStdoutToStderr;
const int POOL_SIZE = 1024 * 1024;

// A reference into the live pool, not a copy, so every call sees the stack as the last allocation
// or free left it.
const PhysicalMemoryStack &Low()
{
    return PMem_GetPool()->stacks[PMEM_STACK_LOW];
}

const PhysicalMemoryStack &High()
{
    return PMem_GetPool()->stacks[PMEM_STACK_HIGH];
}

// Positions are compared relative to the buffer, which keeps the expected numbers independent of
// the pool's address.
int Offset(const void *p)
{
    return (int)((const char *)p - PMem_GetPool()->buffer);
}

// Body of the death-test child. The first pass through the restart point returns 0 and runs the
// operation; a nonzero return leads to the error cleanup, which is expected to end the process
// with code 1. Codes 7 (no error raised) and 8 (cleanup came back) make the test fail instead of
// passing by accident.
void EndLikeAFrame(const std::function<void()> &operation)
{
    SendStdoutToStderr();
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        operation();
        fprintf(stderr, "no error\n");
        exit(7);
    }
    Com_ErrorCleanup();
    exit(8);
}

class PMemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        if (!Dvar_IsInitialized())
            Dvar_Init();
        // The error flag and captured text outlive a test, so both are cleared before the new pool
        // is set up.
        com_errorEntered = 0;
        g_console.clear();
        PMem_InitWithSize(POOL_SIZE);
    }

    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        PMem_Release();
    }
};

using PMemDeathTest = PMemTest;

TEST_F(PMemTest, PoolIsCommittedOnceAndNamedMain)
{
    const PhysicalMemoryPool *pool = PMem_GetPool();
    EXPECT_STREQ(pool->name, "main");
    EXPECT_EQ(pool->size, POOL_SIZE);
    EXPECT_EQ(Low().pos, 0);
    EXPECT_EQ(High().pos, POOL_SIZE);
    char *buffer = pool->buffer;
    buffer[POOL_SIZE - 1] = 1;   // committed throughout
    PMem_Init();                 // already there: nothing changes
    EXPECT_EQ(pool->buffer, buffer);
    EXPECT_EQ(pool->size, POOL_SIZE);
}

TEST_F(PMemTest, AllocationsRoundToTheirAlignmentAtBothEnds)
{
    char *a = (char *)PMem_Alloc(10, 1, PMEM_STACK_LOW);
    EXPECT_EQ(Offset(a), 0);
    // The position 10 is rounded up to 4096 before the 100 bytes are added, and the end is not
    // rounded, hence 4196.
    char *b = (char *)PMem_Alloc(100, 4096, PMEM_STACK_LOW);
    EXPECT_EQ(Offset(b), 4096);
    EXPECT_EQ(Low().pos, 4196);

    char *h = (char *)PMem_Alloc(100, 4096, PMEM_STACK_HIGH);   // rounds down to a page
    EXPECT_EQ(Offset(h), POOL_SIZE - 4096);
    EXPECT_EQ(High().pos, POOL_SIZE - 4096);
    // The high stack subtracts first and then rounds down: 1044480 - 10 = 1044470, which becomes
    // 1044464, a multiple of 16.
    char *h2 = (char *)PMem_Alloc(10, 16, PMEM_STACK_HIGH);
    EXPECT_EQ(Offset(h2), POOL_SIZE - 4096 - 16);
    EXPECT_EQ(physicalMemoryShortfall, 0);
}

TEST_F(PMemTest, GroupsFreedNewestFirstRestoreTheStack)
{
    // The same pointer must go to begin, end and free, so the names are kept in variables instead
    // of repeated literals.
    static const char *const first = "first_zone";
    static const char *const second = "second_zone";
    for (int stack = PMEM_STACK_LOW; stack <= PMEM_STACK_HIGH; ++stack)
    {
        SCOPED_TRACE(stack);
        const PhysicalMemoryStack &s = PMem_GetPool()->stacks[stack];
        // Taken before any group opens. Coming back to it shows that alignment padding is given
        // back along with the requested bytes.
        int start = s.pos;
        PMem_BeginAlloc(first, stack);
        EXPECT_EQ(s.activeName, first);
        PMem_Alloc(5000, 4096, stack);
        PMem_EndAlloc(first, stack);
        EXPECT_EQ(s.activeName, nullptr);
        PMem_BeginAlloc(second, stack);
        PMem_Alloc(300, 16, stack);
        PMem_Alloc(7, 4, stack);
        PMem_EndAlloc(second, stack);
        EXPECT_EQ(s.groupCount, 2);

        PMem_Free(second, stack);
        EXPECT_EQ(s.groupCount, 1);
        PMem_Free(first, stack);
        EXPECT_EQ(s.groupCount, 0);
        EXPECT_EQ(s.pos, start);
    }
}

TEST_F(PMemTest, UnknownNamesArePrintedAndIgnored)
{
    static const char *const zone = "zone";
    // Same characters at another address, so a comparison by text would wrongly free the group.
    char sameText[] = "zone";
    PMem_BeginAlloc(zone, PMEM_STACK_LOW);
    PMem_Alloc(64, 1, PMEM_STACK_LOW);
    PMem_EndAlloc(zone, PMEM_STACK_LOW);

    Sys_SetConsoleCapture(CaptureConsole);
    PMem_Free(sameText, PMEM_STACK_LOW);   // groups are matched by pointer
    PMem_Free("other", PMEM_STACK_HIGH);
    EXPECT_EQ(g_console, "PMem_Free( zone, 0 )\nPMem_Free( other, 1 )\n");
    EXPECT_EQ(Low().groupCount, 1);
    EXPECT_EQ(Low().pos, 64);
}

// Both groups are empty, so the order of the frees alone must raise the error, not a difference in
// position.
TEST_F(PMemDeathTest, FreeOutOfOrderIsFatal)
{
    EXPECT_EXIT(EndLikeAFrame([] {
                    static const char *const older = "older";
                    static const char *const newer = "newer";
                    PMem_BeginAlloc(older, PMEM_STACK_HIGH);
                    PMem_EndAlloc(older, PMEM_STACK_HIGH);
                    PMem_BeginAlloc(newer, PMEM_STACK_HIGH);
                    PMem_EndAlloc(newer, PMEM_STACK_HIGH);
                    PMem_Free(older, PMEM_STACK_HIGH);
                }),
                ::testing::ExitedWithCode(1), "free does not match allocation");
}

TEST_F(PMemDeathTest, MoreThan32OpenGroupsIsFatal)
{
    EXPECT_EXIT(EndLikeAFrame([] {
                    // The <= opens 33 groups without ending one; the last begin is the one that
                    // must fail.
                    for (int i = 0; i <= PMEM_MAX_GROUPS; ++i)
                        PMem_BeginAlloc("zone", PMEM_STACK_LOW);
                }),
                ::testing::ExitedWithCode(1), "too many physical memory groups \\(32\\) for 'zone'");
}

// 1000 + 2000 + 1045576 is exactly 1048576, so the two stacks meet without crossing. A request for
// 0 bytes must still succeed in the full pool.
TEST_F(PMemTest, AllocationOfExactlyTheFreeSpaceSucceeds)
{
    PMem_Alloc(1000, 1, PMEM_STACK_HIGH);
    PMem_Alloc(2000, 1, PMEM_STACK_LOW);
    PMem_Alloc(POOL_SIZE - 3000, 1, PMEM_STACK_LOW);
    EXPECT_EQ(Low().pos, High().pos);
    PMem_Alloc(0, 1, PMEM_STACK_HIGH);
    EXPECT_EQ(physicalMemoryShortfall, 0);
}

// 1047576 bytes are free and 1047577 are asked for, so the reported shortfall is 1. Running out
// ends the process directly with code -1, so no restart point is set up here.
TEST_F(PMemDeathTest, OneByteTooManyOnTheLowStackStops)
{
    EXPECT_EXIT(
        {
            SendStdoutToStderr();
            PMem_Alloc(1000, 1, PMEM_STACK_HIGH);
            PMem_Alloc(POOL_SIZE - 999, 1, PMEM_STACK_LOW);
        },
        ::testing::ExitedWithCode(-1),
        "Need 1 more bytes of 'main' physical ram for alloc to succeed\\s"
        "Out of memory: filename 'universal/physicalmemory', line 966");
}

// The same one-byte excess from the other side. The ^ ties the match to the start of the output,
// so no shortfall line may come before the message as it does on the low stack.
TEST_F(PMemDeathTest, OneByteTooManyOnTheHighStackStops)
{
    EXPECT_EXIT(
        {
            SendStdoutToStderr();
            PMem_Alloc(1000, 1, PMEM_STACK_LOW);
            PMem_Alloc(POOL_SIZE - 999, 1, PMEM_STACK_HIGH);
        },
        ::testing::ExitedWithCode(-1), "^Out of memory: filename 'universal/physicalmemory', line 1000");
}

// The rows run from the top of the pool down: high groups oldest first, the free gap, then low
// groups newest first. The groups take 0xA8000 bytes together, leaving 0x58000, or 0.34 MB,
// printed as 0.3. Names are cut to 18 characters to keep the column.
TEST_F(PMemTest, ReportListsHighGroupsThenFreeThenLowGroupsNewestFirst)
{
    static const char *const common = "common";
    static const char *const level = "a_very_long_zone_name_indeed";
    static const char *const ui = "ui";
    static const char *const patch = "patch";
    PMem_BeginAlloc(common, PMEM_STACK_LOW);
    PMem_Alloc(0x48000, 1, PMEM_STACK_LOW);   // 0.28 MB
    PMem_EndAlloc(common, PMEM_STACK_LOW);
    PMem_BeginAlloc(ui, PMEM_STACK_LOW);
    PMem_Alloc(0x20000, 1, PMEM_STACK_LOW);   // 0.125 MB
    PMem_EndAlloc(ui, PMEM_STACK_LOW);
    PMem_BeginAlloc(level, PMEM_STACK_HIGH);
    PMem_Alloc(0x30000, 1, PMEM_STACK_HIGH);  // 0.1875 MB
    PMem_EndAlloc(level, PMEM_STACK_HIGH);
    PMem_BeginAlloc(patch, PMEM_STACK_HIGH);
    PMem_Alloc(0x10000, 1, PMEM_STACK_HIGH);  // 0.0625 MB
    PMem_EndAlloc(patch, PMEM_STACK_HIGH);

    Sys_SetConsoleCapture(CaptureConsole);
    PMem_Report();
    EXPECT_EQ(g_console, "a_very_long_zone_n   0.2\n"
                         "patch                0.1\n"
                         "free physical        0.3\n"
                         "ui                   0.1\n"
                         "common               0.3\n"
                         "------------------------\n");
}

TEST_F(PMemTest, MeminfoAddsTheReportWithFastFiles)
{
    // Registers the dvars only if useFastFile is unset or no longer the registered one, as the set
    // call below needs a live dvar.
    if (!useFastFile || Dvar_FindVar("useFastFile") != useFastFile)
        Com_InitDvars();
    Com_InitHunkMemoryOfSize(64 * 1024);
    Dvar_SetBool(useFastFile, true);
    // Capture starts after the setup, so only the output of the command is collected.
    Sys_SetConsoleCapture(CaptureConsole);
    Com_Meminfo_f();
    // The dvar is shared by the whole process, so it is switched back before the checks.
    Dvar_SetBool(useFastFile, false);
    Com_ReleaseHunkMemory();
    // Only the tail is matched, since the hunk figures before it are not under test. Nothing was
    // allocated from the pool, so all of its 1.0 MB is free.
    EXPECT_NE(g_console.find("total hunk in use\nfree physical        1.0\n------------------------\n\n"),
              std::string::npos)
        << g_console;
}
} // namespace
