// The hunk (permanent and temporary blocks at both ends, their limits and
// error texts, committed pages), the file-data table, user hunks, the debug
// hunk, heap and page blocks, "meminfo" and the scratch stack's reset.
#include <gtest/gtest.h>

#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <functional>
#include <string>

#include "core/core.h"
#include "core/com_error_local.h"
#include "database/database.h"
#include "tests/support/test_console.h"

namespace
{
using testconsole::CaptureConsole;
using testconsole::g_console;
using testconsole::SendStdoutToStderr;
// Drives the hunk allocator through its calls and checks the result in two places: the marks in
// the record that H() returns, and the state Windows reports for the pages behind them. The low
// marks count bytes up from the base and the high marks count bytes down from the end, so a high
// block lies at total minus mark. The fixture gives its tests a new 1 MB hunk, small enough to
// work out offsets by hand. Expected errors that unwind go through RaiseOf, while those that end
// the process run in a death-test child, mostly through EndLikeAFrame. Hunk, dvars, captured
// console and com_errorEntered are process-wide, so SetUp puts them in a known state first.
const int PAGE = 4096;
const int MB = 1024 * 1024;

// Tells used pages from address space that is merely reserved, whose state is MEM_RESERVE. A
// failed query also gives false, so a negative check alone does not prove that the address belongs
// to the hunk.
bool IsCommitted(const void *p)
{
    MEMORY_BASIC_INFORMATION info;
    if (!VirtualQuery(p, &info, sizeof(info)))
        return false;
    return info.State == MEM_COMMIT;
}

// True once the address range has been given back entirely. A page that was decommitted but is
// still reserved gives false, which is how the tests tell a release from a shrink.
bool IsFree(const void *p)
{
    MEMORY_BASIC_INFORMATION info;
    if (!VirtualQuery(p, &info, sizeof(info)))
        return false;
    return info.State == MEM_FREE;
}

// Fetches the record anew at each use, so an expectation after an allocation sees the moved marks
// and not a copy taken earlier.
const HunkMemory &H()
{
    return *Hunk_GetMemory();
}

// Distance from the low end, also for blocks of the high end: with highPermanent at 128 in a 1 MB
// hunk, the block lies at MB - 128.
int Offset(const void *p)
{
    return (int)((const char *)p - H().base);
}

// Outcome of RaiseOf. When nothing was raised the message stays empty, so tests of a permitted
// call check code against -1.
struct Raised
{
    int code;              // -1 when nothing was raised
    std::string message;
};

// Runs an operation under a restart point and reports the error it raised.
Raised RaiseOf(const std::function<void()> &operation)
{
    // Set up before the restart point, so a call that raises nothing returns code -1 with an empty
    // message.
    Raised result;
    result.code = -1;
    ComRestartPoint restartPoint;
    // The restart point yields 0 when it is set and a nonzero value when an error comes back to
    // it, so the else branch runs after the operation was abandoned midway.
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        operation();
    }
    else
    {
        result.code = Com_GetLastErrorCode();
        result.message = Com_GetErrorMessage();
        // Com_ErrorCleanup does not run on this path, so the entered state is reset by hand.
        // Otherwise it would still be set when the same test raises its next error.
        com_errorEntered = 0;
    }
    return result;
}

// A fatal error ends the process through the error clean-up, as in a frame.
void EndLikeAFrame(const std::function<void()> &operation)
{
    // Death tests match their pattern against the child's stderr, so text written to stdout has to
    // be sent there too.
    SendStdoutToStderr();
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        operation();
        fprintf(stderr, "no error\n");
        // Codes 7 and 8 tell two failures apart: 7 means the operation raised nothing, 8 that the
        // clean-up returned instead of ending the process. The callers expect code 1, so both fail
        // the test.
        exit(7);
    }
    // Reached through the restart point once the operation has raised its error. For a fatal error
    // this call is expected not to return.
    Com_ErrorCleanup();
    fprintf(stderr, "survived\n");
    exit(8);
}

// Each test starts with an empty 1 MB hunk and both size-deciding dvars off. The HunkDeathTest
// alias shares this set-up under a suite name that googletest runs ahead of ordinary suites.
class HunkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        if (!Dvar_IsInitialized())
            Dvar_Init();
        // Other tests may have restarted the dvar table under the record.
        if (!useFastFile || Dvar_FindVar("useFastFile") != useFastFile)
            Com_InitDvars();
        // Both dvars go off before Com_InitHunkMemory, which picks the hunk's size from them. A
        // test that failed halfway may have left them on.
        Dvar_SetBool(useFastFile, false);
        Dvar_SetBoolByName("r_reflectionProbeGenerate", false);
        com_errorEntered = 0;
        g_console.clear();
        // The program's own start also registers the reflection-probe dvars
        // that decide whether drop errors unwind; keep their records current.
        Com_InitHunkMemory();
        // Replaces the program-sized hunk just made by one of 1 MB, so that limits can be reached
        // with small numbers.
        Com_InitHunkMemoryOfSize(MB);
    }

    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        // Gives the hunk back even when the test replaced it or released it itself, so the release
        // has to accept being called with no hunk present.
        Com_ReleaseHunkMemory();
    }
};

using HunkDeathTest = HunkTest;

TEST_F(HunkTest, PermanentBlocksAreAlignedZeroedAndCommittedAtBothEnds)
{
    ASSERT_NE(H().base, nullptr);
    EXPECT_EQ(H().total, MB);
    // Creating the hunk reserves addresses only; even the first page gets memory no sooner than a
    // block needs it.
    EXPECT_FALSE(IsCommitted(H().base));

    char *a = (char *)Hunk_AllocLowAlign(64, 100);
    EXPECT_EQ(Offset(a), 0);
    // The mark at 100 is rounded up to 4096 and 10 bytes follow, giving 4106. With no temporary
    // block alive, lowTemp moves along with lowPermanent.
    char *b = (char *)Hunk_AllocLowAlign(4096, 10);
    EXPECT_EQ(Offset(b), 4096);
    EXPECT_EQ(H().lowPermanent, 4106);
    EXPECT_EQ(H().lowTemp, 4106);

    // At the high end the size is added first and the sum is then rounded: 0 + 100 becomes 128.
    // This aligns the block's start, since blocks grow downwards from the end.
    char *h = (char *)Hunk_AllocAlign(32, 100);
    EXPECT_EQ(H().highPermanent, 128);
    EXPECT_EQ(H().highTemp, 128);
    EXPECT_EQ(Offset(h), MB - 128);
    char *h2 = (char *)Hunk_AllocAlign(4096, 10);   // (128 + 10) rounded up to 4096
    EXPECT_EQ(H().highPermanent, 4096);
    EXPECT_EQ(Offset(h2), MB - 4096);
    char *h3 = (char *)Hunk_AllocAlign(4096, 4096);
    EXPECT_EQ(Offset(h3), MB - 8192);

    // Exactly the pages that hold used bytes are committed.
    EXPECT_TRUE(IsCommitted(H().base));
    // The low end uses 4106 bytes, which reaches 10 bytes into the second page, so two pages are
    // committed and the third is not. The high end uses exactly 8192 bytes, so the byte just below
    // them lies on an uncommitted page.
    EXPECT_TRUE(IsCommitted(H().base + 4096));
    EXPECT_FALSE(IsCommitted(H().base + 8192));
    EXPECT_FALSE(IsCommitted(H().base + MB - 8193));
    EXPECT_TRUE(IsCommitted(H().base + MB - 8192));
    EXPECT_TRUE(IsCommitted(H().base + MB - 1));

    // A permanent block on a page that held a temporary block is zeroed.
    unsigned char *temp = (unsigned char *)Hunk_AllocateTempMemory(64);
    // The block lies at 4128: 4106 rounds up to 4112 and a 16-byte header follows. Its page also
    // holds permanent bytes and stays committed after the free, so the 0xAB bytes are still there
    // for the next block to meet.
    memset(temp, 0xAB, 64);
    Hunk_FreeTempMemory(temp);
    // Takes offsets 4106 to 4205, over the stale bytes at 4128 to 4191. Newly committed pages
    // would be zero anyway; here the allocator has to clear the memory itself.
    unsigned char *zeroed = (unsigned char *)Hunk_AllocLowAlign(1, 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(zeroed[i], 0) << i;
}

TEST_F(HunkTest, AlignmentMustBeAPowerOfTwo)
{
    // Guards calls that pass (size, alignment) for (alignment, size).
    Raised low = RaiseOf([] { Hunk_AllocLowAlign(100, 32); });
    EXPECT_EQ(low.code, ERR_FATAL);
    // A hex escape takes in all hex digits that follow it. The text after \x15 can be written in
    // the same literal because it starts with H; one starting with a digit or with A to F would
    // need a split literal.
    EXPECT_EQ(low.message, "\x15Hunk_AllocLowAlign: alignment 100 is not a power of two");
    // Zero is refused as well, and at the high end, so both permanent allocators are shown to
    // check. The marks below confirm that the refusal comes before anything moves.
    Raised high = RaiseOf([] { Hunk_AllocAlign(0, 32); });
    EXPECT_EQ(high.code, ERR_FATAL);
    EXPECT_EQ(H().lowPermanent, 0);
    EXPECT_EQ(H().highPermanent, 0);
}

TEST_F(HunkTest, TemporaryBlocksHaveHeadersAndFreeNewestFirst)
{
    Hunk_AllocLowAlign(1, 5);
    char *first = (char *)Hunk_AllocateTempMemory(100);
    EXPECT_EQ(Offset(first), 32);   // 5 rounded up to 16, then the header
    const HunkTempHeader *header = (const HunkTempHeader *)first - 1;
    EXPECT_EQ(header->magic, HUNK_TEMP_MAGIC);
    // The recorded size runs from the old mark to the new one: 11 bytes of padding, 16 of header
    // and 100 of block make 127. Counting the padding lets a free return the mark to exactly 5,
    // not to 16.
    EXPECT_EQ(header->size, 132 - 5);
    EXPECT_EQ(H().lowTemp, 132);
    EXPECT_EQ(H().lowPermanent, 5);

    char *empty = (char *)Hunk_AllocateTempMemory(0);   // still takes its header
    // 132 rounds up to 144 and the header ends at 160. The mark moves even for a block of no
    // bytes, so such a block takes part in the freeing order too.
    EXPECT_EQ(Offset(empty), 160);
    EXPECT_EQ(H().lowTemp, 160);

    char *big = (char *)Hunk_AllocateTempMemory(3 * PAGE);
    EXPECT_EQ(((uintptr_t)big) % 16, 0u);
    EXPECT_TRUE(IsCommitted(big + 3 * PAGE - 1));

    // Frees run newest first, as the allocator demands. The large block reached past the first
    // page, and giving it back also decommits the pages it alone had used.
    Hunk_FreeTempMemory(big);
    EXPECT_EQ(H().lowTemp, 160);
    EXPECT_FALSE(IsCommitted(H().base + PAGE));
    Hunk_FreeTempMemory(empty);
    Hunk_FreeTempMemory(first);
    EXPECT_EQ(H().lowTemp, 5);
    // The header can still be read because five permanent bytes keep the first page committed. The
    // changed magic is what marks a header as already freed.
    EXPECT_EQ(header->magic, HUNK_TEMP_MAGIC_FREED);

    // With the temporary blocks gone, a permanent block moves both marks.
    Hunk_AllocLowAlign(16, 20);
    // 5 rounds up to 16, and 20 bytes more give 36.
    EXPECT_EQ(H().lowPermanent, 36);
    EXPECT_EQ(H().lowTemp, 36);
}

TEST_F(HunkTest, TemporaryMemoryBeforeTheHunkExistsComesFromTheHeap)
{
    // Takes away the hunk made by SetUp, leaving a null base, the state before the hunk has been
    // set up.
    Com_ReleaseHunkMemory();
    ASSERT_EQ(H().base, nullptr);
    unsigned char *block = (unsigned char *)Hunk_AllocateTempMemory(256);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(block[i], 0);
    // Freed while there is still no hunk, so the free has to take the heap path as the allocation
    // did.
    Hunk_FreeTempMemory(block);
}

TEST_F(HunkTest, ClearingTemporaryMemoryDropsEveryBlockOfItsEnd)
{
    Hunk_AllocLowAlign(16, 64);
    Hunk_AllocAlign(16, 64);
    Hunk_AllocateTempMemory(2 * PAGE);
    Hunk_AllocateTempMemory(10);
    char *high = (char *)Hunk_AllocateTempMemoryHigh(2 * PAGE + 1);
    EXPECT_EQ(((uintptr_t)high) % 16, 0u);
    // 64 + 8193 is 8257, which rounds up to 8272. No header is added here, unlike at the low end,
    // so these blocks are dropped together and not one by one.
    EXPECT_EQ(H().highTemp, 64 + 2 * PAGE + 16);
    char *high2 = (char *)Hunk_AllocateTempMemoryHigh(1);
    EXPECT_EQ(Offset(high2), MB - H().highTemp);
    EXPECT_TRUE(IsCommitted(high));

    Hunk_ClearTempMemory();
    EXPECT_EQ(H().lowTemp, 64);
    // The first page stays because 64 permanent bytes lie on it; the pages beyond held temporary
    // blocks alone and are decommitted. The same check follows for the high end, mirrored.
    EXPECT_FALSE(IsCommitted(H().base + PAGE));
    EXPECT_TRUE(IsCommitted(H().base));

    Hunk_ClearTempMemoryHigh();
    EXPECT_EQ(H().highTemp, 64);
    EXPECT_FALSE(IsCommitted(H().base + MB - PAGE - 1));
    EXPECT_TRUE(IsCommitted(H().base + MB - 1));
}

TEST_F(HunkTest, ExhaustionIsADropErrorThatLeavesTheMarks)
{
    // Replaces the 1 MB hunk by one of 4 MB, since the error texts give whole megabytes. High use
    // is then 1 MB and low use half a megabyte.
    Com_InitHunkMemoryOfSize(4 * MB);
    Hunk_AllocAlign(16, MB);
    Hunk_AllocLowAlign(16, MB / 2);

    struct Case
    {
        const char *what;
        std::function<void()> operation;
        const char *message;
    };
    // The marks in the texts are those the request would have led to, cut to whole megabytes: 0.5
    // + 3 MB shows as 3, and an untouched low end of 0.5 MB as 0. For the low temporary block,
    // 524304 is the half megabyte missing plus the 16-byte header. The negative size must be
    // refused too, or the mark would move backwards.
    const Case cases[] = {
        {"low permanent", [] { Hunk_AllocLowAlign(1, 3 * MB); },
         "\x15Hunk_AllocLowAlign failed on 3145728 bytes (total 4 MB, low 3 MB, high 1 MB)"},
        {"high permanent", [] { Hunk_AllocAlign(1, 3 * MB); },
         "\x15Hunk_AllocAlign failed on 3145728 bytes (total 4 MB, low 0 MB, high 4 MB)"},
        {"low temporary", [] { Hunk_AllocateTempMemory(3 * MB); },
         "\x15Hunk_AllocateTempMemory: failed on 3145744 bytes (total 4 MB, low 3 MB, high 1 MB), "
         "needs 524304 more hunk bytes"},
        {"high temporary", [] { Hunk_AllocateTempMemoryHigh(2 * MB + MB / 2 + 1); },
         "\x15Hunk_AllocateTempMemoryHigh: failed on 2621441 bytes (total 4 MB, low 0 MB, high 3 MB)"},
        {"negative size", [] { Hunk_AllocateTempMemoryHigh(-1); },
         "\x15Hunk_AllocateTempMemoryHigh: failed on -1 bytes (total 4 MB, low 0 MB, high 1 MB)"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Raised raised = RaiseOf(c.operation);
        EXPECT_EQ(raised.code, ERR_DROP);
        EXPECT_EQ(raised.message, c.message);
        // Checked after each case, as the cases share one hunk: a mark moved by a refused request
        // would also upset the numbers in the next text.
        EXPECT_EQ(H().lowPermanent, MB / 2);
        EXPECT_EQ(H().lowTemp, MB / 2);
        EXPECT_EQ(H().highPermanent, MB);
        EXPECT_EQ(H().highTemp, MB);
    }

    // The ends may meet exactly.
    Hunk_AllocateTempMemoryHigh(MB);
    // The high end now uses 2 MB and the low end half a megabyte. Taking 16 off for the header
    // makes the marks add up to exactly 4 MB. Writing the first and last byte shows that the pages
    // up to the meeting point are usable.
    char *last = (char *)Hunk_AllocateTempMemory(2 * MB - MB / 2 - 16);
    EXPECT_EQ(H().lowTemp + H().highTemp, H().total);
    last[0] = 1;
    last[2 * MB - MB / 2 - 17] = 2;
}

TEST_F(HunkTest, PermanentBlockOverLiveTemporaryBlocksIsRefused)
{
    // 100 rounds up to 112, the header ends at 128 and 64 bytes more give 192, the figure in the
    // error text. A permanent block placed at the permanent mark would run straight over this
    // header and block.
    Hunk_AllocLowAlign(16, 100);
    char *temp = (char *)Hunk_AllocateTempMemory(64);
    memset(temp, 0x5A, 64);
    Raised low = RaiseOf([] { Hunk_AllocLowAlign(16, 32); });
    EXPECT_EQ(low.code, ERR_DROP);
    EXPECT_EQ(low.message, "\x15Hunk_AllocLowAlign failed on 32 bytes: low temporary memory is in use up to 192 "
                           "bytes, above the low permanent end at 100");
    EXPECT_EQ(H().lowPermanent, 100);
    EXPECT_EQ(H().lowTemp, 192);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ((unsigned char)temp[i], 0x5A) << i;

    // The high end follows the same rule: 40 bytes round up to a temporary mark of 48 while the
    // permanent mark is still 0.
    Hunk_AllocateTempMemoryHigh(40);
    Raised high = RaiseOf([] { Hunk_AllocAlign(16, 32); });
    EXPECT_EQ(high.code, ERR_DROP);
    EXPECT_EQ(high.message, "\x15Hunk_AllocAlign failed on 32 bytes: high temporary memory is in use up to 48 "
                            "bytes, above the high permanent end at 0");
    EXPECT_EQ(H().highPermanent, 0);

    // Once cleared, permanent allocation goes on.
    Hunk_ClearTempMemory();
    Hunk_ClearTempMemoryHigh();
    Hunk_AllocLowAlign(16, 32);
    Hunk_AllocAlign(16, 32);
    // 100 rounds up to 112, and 32 more give 144: the refused request left nothing behind.
    EXPECT_EQ(H().lowPermanent, 144);
    EXPECT_EQ(H().highPermanent, 32);
}

TEST_F(HunkTest, APageSharedByBothEndsStaysCommittedWhileEitherUsesIt)
{
    // Two pages are the smallest hunk in which the ends can share one page while both hold a
    // block.
    Com_InitHunkMemoryOfSize(2 * PAGE);
    Hunk_AllocLowAlign(1, 4000);
    unsigned char *high = (unsigned char *)Hunk_AllocAlign(1, 4100);
    // 8192 - 4100 is 4092, so the last four bytes of the first page belong to the high block,
    // though the low end used that page first.
    EXPECT_EQ(Offset(high), 2 * PAGE - 4100);   // starts on the low end's page
    memset(high, 0x33, 4100);
    // The low end now uses nothing, yet decommitting its page would destroy those four bytes.
    // Reading the whole block back catches a page that was dropped and committed again, which
    // would read as zero.
    Hunk_ResetLowToMark(0);
    ASSERT_TRUE(IsCommitted(high));
    for (int i = 0; i < 4100; ++i)
        ASSERT_EQ(high[i], 0x33) << i;
}

TEST_F(HunkDeathTest, FreeingAnOverwrittenHeaderIsFatal)
{
    EXPECT_EXIT(EndLikeAFrame([] {
                    char *block = (char *)Hunk_AllocateTempMemory(32);
                    // The header is the 16 bytes in front of the block, so this wipes its magic as
                    // an underrun of the block would.
                    memset(block - 16, 0, 16);
                    Hunk_FreeTempMemory(block);
                }),
                ::testing::ExitedWithCode(1), "Hunk_FreeTempMemory: bad magic");
}

TEST_F(HunkDeathTest, FreeingABlockTwiceIsFatal)
{
    // A second free gives the same text as an overwritten header: a freed header no longer carries
    // the live magic.
    EXPECT_EXIT(EndLikeAFrame([] {
                    char *block = (char *)Hunk_AllocateTempMemory(32);
                    Hunk_FreeTempMemory(block);
                    Hunk_FreeTempMemory(block);
                }),
                ::testing::ExitedWithCode(1), "Hunk_FreeTempMemory: bad magic");
}

TEST_F(HunkDeathTest, FreeingOutOfOrderIsFatal)
{
    EXPECT_EXIT(EndLikeAFrame([] {
                    char *older = (char *)Hunk_AllocateTempMemory(32);
                    // A block of no bytes is enough to make the older one not the newest, because
                    // its header moves the mark. The older header is intact, so this error has its
                    // own text.
                    Hunk_AllocateTempMemory(0);
                    Hunk_FreeTempMemory(older);
                }),
                ::testing::ExitedWithCode(1), "Hunk_FreeTempMemory: the block is not the newest temporary block");
}

TEST_F(HunkDeathTest, InitialisingWhileFileBuffersAreOutIsFatal)
{
    EXPECT_EXIT(EndLikeAFrame([] {
                    // Pretends that a file buffer is still out. The death-test child alone runs
                    // this line, so the counter in the parent process keeps its value.
                    wholeFileBuffersOut = 1;
                    Com_InitHunkMemory();
                }),
                ::testing::ExitedWithCode(1), "Hunk initialization failed. File system load stack not zero");
}

TEST_F(HunkTest, ProgramSizesFollowTheDvars)
{
    Com_InitHunkMemory();
    EXPECT_EQ(H().total, HUNK_SIZE_DEFAULT);
    Dvar_SetBool(useFastFile, true);
    Com_InitHunkMemory();
    EXPECT_EQ(H().total, HUNK_SIZE_FAST_FILE);
    // useFastFile is still on here, so this also shows that reflection probes take precedence when
    // both dvars are set.
    Dvar_SetBoolByName("r_reflectionProbeGenerate", true);
    Com_InitHunkMemory();
    EXPECT_EQ(H().total, HUNK_SIZE_REFLECTION_PROBES);
    Dvar_SetBoolByName("r_reflectionProbeGenerate", false);
    Dvar_SetBool(useFastFile, false);
    EXPECT_NE(Cmd_FindCommand("meminfo"), nullptr);
    EXPECT_NE(Cmd_FindCommand("pmeminfo"), nullptr);
}

TEST_F(HunkTest, FileDataIsFoundByNameAndTypeAndDroppedWithItsMemory)
{
    // These are locals outside the hunk. What a mark reset drops is decided by where the table
    // entry was allocated, not by where the data it points to lies.
    int kept = 1, dropped = 2, high = 3;
    const char *stored = Hunk_SetDataForFile("models/Tank.xmodel", 5, &kept, Hunk_AllocLow);
    EXPECT_STREQ(stored, "models/Tank.xmodel");
    EXPECT_TRUE(Hunk_DataOnHunk(stored));
    // Taken after the first entry and before the second, so a reset to it keeps the tank and drops
    // the truck.
    int mark = Hunk_GetLowMark();
    Hunk_SetDataForFile("models/truck", 5, &dropped, Hunk_AllocLow);
    Hunk_SetDataForFile("physic/crate", 7, &high, Hunk_Alloc);

    // Lookup ignores the case of the name, although the stored name keeps the spelling it was
    // given. The type has to match as well: 6 finds nothing.
    EXPECT_EQ(Hunk_FindDataForFile("MODELS/tank.xmodel", 5), &kept);
    EXPECT_EQ(Hunk_FindDataForFile("models/tank.xmodel", 6), nullptr);
    EXPECT_EQ(Hunk_FindDataForFile("models/truck", 5), &dropped);
    EXPECT_EQ(Hunk_FindDataForFile("physic/crate", 7), &high);

    void *list[4] = {};
    EXPECT_EQ(Hunk_ListFileDataOfType(5, list, 4), 2);

    Hunk_ResetLowToMark(mark);
    EXPECT_EQ(Hunk_FindDataForFile("models/tank.xmodel", 5), &kept);
    EXPECT_EQ(Hunk_FindDataForFile("models/truck", 5), nullptr);
    // This entry was allocated with Hunk_Alloc, so resetting the low end leaves it in the table.
    EXPECT_EQ(Hunk_FindDataForFile("physic/crate", 7), &high);
    EXPECT_EQ(Hunk_ListFileDataOfType(5, list, 4), 1);
    EXPECT_EQ(list[0], &kept);

    // The level reset frees the whole hunk.
    Hunk_ShutdownMemory();
    EXPECT_EQ(Hunk_FindDataForFile("models/tank.xmodel", 5), nullptr);
    EXPECT_EQ(Hunk_FindDataForFile("physic/crate", 7), nullptr);
    EXPECT_EQ(H().lowPermanent + H().lowTemp + H().highPermanent + H().highTemp, 0);
    EXPECT_FALSE(IsCommitted(H().base));
    EXPECT_FALSE(IsCommitted(H().base + MB - 1));
}

TEST_F(HunkTest, FileDataListingNeverWritesPastTheArraysSize)
{
    int models[3] = {};
    Hunk_SetDataForFile("models/a", 5, &models[0], Hunk_AllocLow);
    Hunk_SetDataForFile("models/b", 5, &models[1], Hunk_AllocLow);
    Hunk_SetDataForFile("models/c", 5, &models[2], Hunk_AllocLow);

    int guard = 0;
    // The slots start out pointing at guard, so one that was not written can be told from one that
    // was.
    void *list[4] = {&guard, &guard, &guard, &guard};
    EXPECT_EQ(Hunk_ListFileDataOfType(5, list, 2), 2);
    EXPECT_NE(list[0], (void *)&guard);
    EXPECT_NE(list[1], (void *)&guard);
    // The order of the listing is left open; the test asks just for two different entries within
    // the two slots offered.
    EXPECT_NE(list[0], list[1]);
    EXPECT_EQ(list[2], (void *)&guard);

    EXPECT_EQ(Hunk_ListFileDataOfType(5, list, 0), 0);
    EXPECT_EQ(Hunk_ListFileDataOfType(5, nullptr, 4), 0);
    EXPECT_EQ(Hunk_ListFileDataOfType(5, list, 4), 3);
    EXPECT_EQ(list[3], (void *)&guard);
}

// With fast files the listing is the asset database's, of any type: a model
// entry of the file-data table is not a loaded asset.
TEST_F(HunkTest, FastFileListingComesFromTheAssetDatabase)
{
    int model = 0;
    Hunk_SetDataForFile("models/a", 5, &model, Hunk_AllocLow);
    // A one-cell string table serves as the loaded asset, being small to build by hand.
    static const char *cells[] = {"id", nullptr};
    static StringTable table = {"sp/listed.csv", 1, 1, cells};
    XAssetHeader header;
    header.stringTable = &table;
    Dvar_SetBool(useFastFile, true);
    XAssetHeader added = DB_AddAsset(ASSET_TYPE_STRINGTABLE, header);

    void *list[4] = {};
    EXPECT_EQ(Hunk_ListFileDataOfType(ASSET_TYPE_STRINGTABLE, list, 4), 1);
    // Compared with the header that DB_AddAsset returned and not with the local table, since that
    // header is the one the database knows the asset by.
    EXPECT_EQ(list[0], added.data);
    // The database may hold models of its own, so the count is left open and the test asks just
    // that the file-data entry is not among them.
    int models = Hunk_ListFileDataOfType(ASSET_TYPE_XMODEL, list, 4);
    for (int i = 0; i < models; ++i)
        EXPECT_NE(list[i], (void *)&model);

    // Unloads the added table while fast files are still on. Once the dvar is off again, the
    // listing finds the model entry, which stayed in the file-data table throughout.
    DB_UnloadAllZones();
    Dvar_SetBool(useFastFile, false);
    EXPECT_EQ(Hunk_ListFileDataOfType(ASSET_TYPE_XMODEL, list, 4), 1);
    EXPECT_EQ(list[0], (void *)&model);
}

TEST_F(HunkTest, MeminfoShowsTempLinesOnlyWhileTempMemoryIsUsed)
{
    Sys_SetConsoleCapture(CaptureConsole);
    Hunk_AllocLowAlign(1, 1000);
    Hunk_AllocAlign(1, 500);
    Cmd_ExecuteString(0, 0, "meminfo");
    EXPECT_EQ(g_console, " 1048576 bytes total hunk\n"
                         "\n"
                         "    1000 low permanent\n"
                         "\n"
                         "     500 high permanent\n"
                         "\n"
                         "    1500 total hunk in use\n"
                         "\n");

    // At the low end 1000 rounds up to 1008, and 16 for the header plus 8 make 1032. At the high
    // end 500 + 8 rounds up to 512. The total in use stays 1500, as it counts permanent memory
    // alone.
    Hunk_AllocateTempMemory(8);
    Hunk_AllocateTempMemoryHigh(8);
    g_console.clear();
    Cmd_ExecuteString(0, 0, "meminfo");
    EXPECT_EQ(g_console, " 1048576 bytes total hunk\n"
                         "\n"
                         "    1000 low permanent\n"
                         "    1032 low temp\n"
                         "\n"
                         "     500 high permanent\n"
                         "     512 high temp\n"
                         "\n"
                         "    1500 total hunk in use\n"
                         "\n");

    g_console.clear();
    Cmd_ExecuteString(0, 0, "pmeminfo");
    // The command exists but prints nothing to the console.
    EXPECT_EQ(g_console, "");
}

TEST_F(HunkTest, UserHunkCommitsAsItGrowsAndAddsBlocks)
{
    HunkUser *user = Hunk_UserCreate(64 * 1024, "FS_ListFilteredFiles", false, 0);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->current, user);
    EXPECT_STREQ(user->name, "FS_ListFilteredFiles");

    char *first = (char *)Hunk_UserAlloc(user, 10, 1);
    // The block's own record takes the first 32 bytes, so user memory starts behind it. The next
    // block ends at 64 + 100 = 164, the number used further down to fill the page.
    EXPECT_EQ(first, (char *)user + 32);
    char *aligned = (char *)Hunk_UserAlloc(user, 100, 64);
    EXPECT_EQ(aligned, (char *)user + 64);
    EXPECT_FALSE(IsCommitted((char *)user + PAGE));

    // Filling the committed page exactly commits nothing more; passing it
    // commits up to the page boundary above the new position, a whole
    // further page when that position is itself on a boundary.
    char *upToPage = (char *)Hunk_UserAlloc(user, PAGE - 164, 1);
    EXPECT_EQ(upToPage + PAGE - 164, (char *)user + PAGE);
    EXPECT_FALSE(IsCommitted((char *)user + PAGE));
    char *big = (char *)Hunk_UserAlloc(user, 3 * PAGE, 1);
    memset(big, 1, 3 * PAGE);
    // The position is now exactly 4 pages in, so the page that starts there is committed already,
    // and the one after it is not.
    EXPECT_TRUE(IsCommitted((char *)user + 4 * PAGE));
    EXPECT_FALSE(IsCommitted((char *)user + 5 * PAGE));

    // What no longer fits goes to a further block of the same size and name.
    char *rest = (char *)Hunk_UserAlloc(user, 64 * 1024 - 4 * PAGE, 1);
    EXPECT_EQ(user->current, user);
    EXPECT_EQ(rest + 64 * 1024 - 4 * PAGE, user->end);
    char *next = (char *)Hunk_UserAlloc(user, 1, 1);
    ASSERT_NE(user->current, user);
    HunkUser *second = user->current;
    // The chain hangs off the first block, while current moves on to the block being filled.
    // Callers keep passing the first one.
    EXPECT_EQ(user->next, second);
    EXPECT_EQ(next, (char *)second + 32);
    EXPECT_STREQ(second->name, "FS_ListFilteredFiles");
    EXPECT_EQ(second->reserveSize, 64 * 1024);
    EXPECT_FALSE(second->fixedSize);

    // A block larger than the reserve size gets a block of its own size.
    char *huge = (char *)Hunk_UserAlloc(user, 200 * 1024, 16);
    HunkUser *third = user->current;
    EXPECT_NE(third, second);
    // 200 KB cannot fit a 64 KB reserve. The lower bound leaves room for the record and for
    // rounding, and the write to the last byte shows the block is usable to its end.
    EXPECT_GE(third->end, huge + 200 * 1024);
    huge[200 * 1024 - 1] = 1;

    const char *copy = Hunk_UserCopyString("copied text", user);
    EXPECT_STREQ(copy, "copied text");

    // Destroying the first block has to follow the chain and release the others. Their pointers
    // are used afterwards as plain addresses for the query and are not read through.
    Hunk_UserDestroy(user);
    EXPECT_TRUE(IsFree(user));
    EXPECT_TRUE(IsFree(second));
    EXPECT_TRUE(IsFree(third));
}

TEST_F(HunkDeathTest, FullFixedUserHunkIsFatal)
{
    EXPECT_EXIT(EndLikeAFrame([] {
                    HunkUser *user = Hunk_UserCreate(PAGE, "fixed", true, 0);
                    // With the 32-byte record this fills the page exactly. One byte more would
                    // start a new block in a growing user hunk, but a fixed one may not grow.
                    Hunk_UserAlloc(user, PAGE - 32, 1);
                    Hunk_UserAlloc(user, 1, 1);
                }),
                ::testing::ExitedWithCode(1), "Hunk_UserAlloc: out of memory");
}

TEST_F(HunkTest, ClearingTheDebugHunkStartsItOver)
{
    Hunk_InitDebugMemory();
    char *first = (char *)Hunk_AllocDebugMem(100);
    ASSERT_NE(first, nullptr);
    memset(first, 0x77, 100);
    // 400 blocks of 100 KB come to about 39 MB.
    for (int i = 0; i < 400; ++i)
        Hunk_AllocDebugMem(100 * 1024);   // past its 32 MB: grows by blocks

    Hunk_ClearDebugMemory();
    char *again = (char *)Hunk_AllocDebugMem(100);
    // Getting the first address again shows that the hunk starts over in its first block and not
    // in the last one added. The zeros show that the 0x77 bytes are gone.
    EXPECT_EQ(again, first);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(again[i], 0) << i;
    EXPECT_FALSE(IsCommitted(first + 2 * PAGE));
    Hunk_ShutdownDebugMemory();
    // After the shutdown a request gives null and raises no error, so callers have to check the
    // result.
    EXPECT_EQ(Hunk_AllocDebugMem(4), nullptr);
}

TEST_F(HunkTest, HeapAndPageBlocksAreZeroed)
{
    unsigned char *heap = (unsigned char *)Z_Malloc(1000);
    ASSERT_NE(heap, nullptr);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(heap[i], 0);
    Z_Free(heap);

    unsigned char *pages = (unsigned char *)Z_VirtualAlloc(3 * PAGE);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(((uintptr_t)pages) % PAGE, 0u);
    // The last byte is checked because a size that was cut short would show there.
    EXPECT_TRUE(IsCommitted(pages + 3 * PAGE - 1));
    EXPECT_EQ(pages[3 * PAGE - 1], 0);
    Z_VirtualFree(pages);
    EXPECT_TRUE(IsFree(pages));
}

TEST_F(HunkDeathTest, FailedHeapBlockIsTheOutOfMemoryStop)
{
    // 0x7ff00000 is 2146435072, a size the heap is expected to refuse. No restart point is set, as
    // this failure stops the process itself, with code -1. The \s in the pattern stands for the
    // line break between the two lines of output.
    EXPECT_EXIT(
        {
            SendStdoutToStderr();
            Z_Malloc(0x7ff00000);
        },
        ::testing::ExitedWithCode(-1),
        "Failed to Z_Malloc 2146435072 bytes\\sOut of memory: filename 'universal/com_memory', line 533");
}

TEST_F(HunkTest, ErrorCleanupEmptiesTheScratchStackAndTemporaryMemory)
{
    // Answers that the UI has not started, so the clean-up has no UI to deal with in this test.
    Com_SetUIStartedQuery([] { return false; });
    // Far beyond the real clock, so no earlier clean-up is within this
    // error's burst window.
    static unsigned clockMs;
    int realNow = Sys_Milliseconds();
    Sys_SetTimeSource([] { return clockMs; });
    Sys_Milliseconds();   // takes the clock's new base
    clockMs += (unsigned)realNow + 100000;
    EXPECT_EQ(sizeof(scratchStack), 524288u);
    scratchPos += 0x20000;
    Hunk_AllocateTempMemory(100);
    Hunk_AllocateTempMemoryHigh(100);
    Raised raised = RaiseOf([] { Com_Error(ERR_DROP, "\x15lost in the middle"); });
    ASSERT_EQ(raised.code, ERR_DROP);
    // RaiseOf has reset this, yet the clean-up runs with an error in progress in a real frame, so
    // it is set again by hand.
    com_errorEntered = 1;
    Com_ErrorCleanup();
    EXPECT_EQ(scratchPos, 0);
    // The clean-up ends temporary memory at both ends but keeps permanent memory: the temporary
    // marks fall back to the permanent ones.
    EXPECT_EQ(H().lowTemp, H().lowPermanent);
    EXPECT_EQ(H().highTemp, H().highPermanent);
    // Both hooks are process-wide and would otherwise stay in place for later tests.
    Sys_SetTimeSource(nullptr);
    Com_SetUIStartedQuery(nullptr);
}

TEST_F(HunkTest, TouchMemoryReadsTheUsedParts)
{
    Sys_SetConsoleCapture(CaptureConsole);
    int *low = (int *)Hunk_AllocLowAlign(4, 512);
    // The values lie 64 ints, or 256 bytes, apart, and the rest of the blocks is zero, so the sum
    // is 5 + 6 + 7 = 18. The high end has to be read too for the 7 to appear.
    low[0] = 5;
    low[64] = 6;
    int *high = (int *)Hunk_AllocAlign(4, 256);
    high[0] = 7;
    Com_TouchMemory();
    EXPECT_NE(g_console.find("Com_TouchMemory: "), std::string::npos) << g_console;
    EXPECT_NE(g_console.find(" msec. Using sum: 18\n"), std::string::npos) << g_console;
}

// Hunk contents are arbitrary words: a sum that passes the int range wraps
// (printed as a signed value) instead of overflowing a signed int.
TEST_F(HunkTest, TouchMemorySumWrapsAroundWithoutOverflow)
{
    Sys_SetConsoleCapture(CaptureConsole);
    int *low = (int *)Hunk_AllocLowAlign(4, 1024);
    // The four values again lie 64 ints apart, the spacing at which TouchMemoryReadsTheUsedParts
    // finds its own.
    low[0] = 0x7FFFFFFF;
    low[64] = 0x7FFFFFFF;
    low[128] = 0x7FFFFFFF;
    low[192] = 5;
    Com_TouchMemory();
    // 3 * 0x7FFFFFFF + 5 is 0x80000002 modulo 2^32.
    EXPECT_NE(g_console.find(" msec. Using sum: -2147483646\n"), std::string::npos) << g_console;
}

TEST_F(HunkTest, EachEndMayFillTheHunkToTheLastByteButNotOnePast)
{
    const int header = (int)sizeof(HunkTempHeader);
    struct Case
    {
        const char *what;
        std::function<void(int)> allocate;
        int largest;   // the largest block an empty hunk holds
    };
    // The low temporary block is the one that carries a header, so its largest size is that much
    // smaller.
    const Case cases[] = {
        {"low permanent", [](int size) { Hunk_AllocLowAlign(1, size); }, MB},
        {"high permanent", [](int size) { Hunk_AllocAlign(1, size); }, MB},
        {"low temporary", [](int size) { Hunk_AllocateTempMemory(size); }, MB - header},
        {"high temporary", [](int size) { Hunk_AllocateTempMemoryHigh(size); }, MB},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clearing temporary memory leaves permanent blocks in place, so each case needs a new
        // hunk to start empty.
        Com_InitHunkMemoryOfSize(MB);
        Raised past = RaiseOf([&] { c.allocate(c.largest + 1); });
        EXPECT_EQ(past.code, ERR_DROP);
        // A refused block must leave both ends empty, or the exact fit that follows would fail for
        // the wrong reason. The temporary marks include permanent memory, so they serve for the
        // four cases alike.
        EXPECT_EQ(H().lowTemp + H().highTemp, 0);
        Raised exact = RaiseOf([&] { c.allocate(c.largest); });
        EXPECT_EQ(exact.code, -1) << exact.message;
        EXPECT_EQ(H().lowTemp + H().highTemp, MB);
        Hunk_ClearTempMemory();
        Hunk_ClearTempMemoryHigh();
    }

    // The check a reader makes before it asks for a file's buffer agrees.
    Com_InitHunkMemoryOfSize(MB);
    Hunk_AllocLowAlign(1, 100);
    Hunk_AllocAlign(1, 200);
    const int room = MB - 112 - 200 - header;   // the low end rounds up to 16 first
    // The limit must match the allocator's own to the byte, with rounding and header counted. If
    // the check were more generous, a reader would be told that its file fits and then get a drop
    // error.
    EXPECT_TRUE(Hunk_TempMemoryFits(room));
    EXPECT_FALSE(Hunk_TempMemoryFits(room + 1));
    Hunk_AllocateTempMemory(room);
    EXPECT_EQ(H().lowTemp + H().highTemp, MB);
}

TEST_F(HunkTest, LowMarkMayBeResetToWhereItIsButNotBeyond)
{
    Hunk_AllocLowAlign(1, 100);
    // Resetting to the current mark frees nothing and is allowed, so a caller may reset even if it
    // allocated nothing since taking the mark.
    Raised same = RaiseOf([] { Hunk_ResetLowToMark(100); });
    EXPECT_EQ(same.code, -1) << same.message;
    EXPECT_EQ(H().lowPermanent, 100);
    Raised past = RaiseOf([] { Hunk_ResetLowToMark(101); });
    EXPECT_EQ(past.code, ERR_DROP);
    EXPECT_EQ(past.message, "\x15Hunk_ResetLowToMark: mark 101 is outside the low permanent memory (100 bytes)");
    EXPECT_EQ(H().lowPermanent, 100);
    Hunk_ResetLowToMark(40);
    EXPECT_EQ(H().lowPermanent, 40);
    // The temporary mark follows the permanent one down.
    EXPECT_EQ(H().lowTemp, 40);
}
} // namespace
