// Damaged archives through the file system: a member whose bytes no longer
// match its check value, a directory entry whose size no open can return,
// and seeded damage of a sample archive of every kind of member.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "core/fs_handles.h"
#include "core/fs_searchpath.h"
#include "tests/support/archive_damage.h"
#include "collision/collision.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_fs.h"

namespace
{
using namespace fstest;

class FsArchiveDamageTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        members = archivedamage::SampleMembers();
        sample = archivedamage::SampleArchive(root + "\\sample.zqd");
        ASSERT_FALSE(sample.empty());
        WriteZip(base + "\\main\\" + archivedamage::kGoodName + ".zqd",
                 {{archivedamage::kGoodMember, archivedamage::kGoodText}});
        StartFileSystem(root);
    }

    // Where a member's local header (or its directory entry) starts in the
    // sample archive.
    size_t RecordOf(const char *name, bool local)
    {
        size_t at = archivedamage::RecordOf(sample, name, local);
        EXPECT_NE(at, std::string::npos) << name;
        return at;
    }

    archivedamage::Outcome Run(const std::vector<uint8_t> &archive, bool alongside = false)
    {
        return archivedamage::RunCase(base + "\\main", archive, members, &g_console, alongside);
    }

    std::vector<archivedamage::Member> members;
    std::vector<uint8_t> sample;
};

TEST_F(FsArchiveDamageTest, TheSampleArchiveReadsWhole)
{
    archivedamage::Outcome outcome = Run(sample);
    EXPECT_EQ(outcome.fault, "");
    EXPECT_TRUE(outcome.loaded);
    EXPECT_EQ(outcome.membersRead, 5);
}

// A changed byte of a stored member, and of a deflated one where it still
// decodes, reads to the member's end: only the check value tells. Neither is
// handed out; the warning names the member and its archive.
TEST_F(FsArchiveDamageTest, AMemberWhoseBytesFailItsCheckValueIsNotHandedOut)
{
    const std::string damagedPath = base + "\\main\\" + archivedamage::kDamagedName + ".zqd";
    struct Case
    {
        const char *name;
        size_t offset;   // into the member's data
    } cases[] = {{"stored.bin", 0}, {"stored.bin", 299}, {"empty.cfg", 0}};
    for (const Case &c : cases)
    {
        std::vector<uint8_t> archive = sample;
        if (!strcmp(c.name, "empty.cfg"))
        {
            // An empty member given a check value of something, in its
            // directory entry and its local header alike (where they differ
            // the open refuses the member before any read).
            archivedamage::Put(&archive, RecordOf("empty.cfg", false) + 16, 0x12345678, 4);
            archivedamage::Put(&archive, RecordOf("empty.cfg", true) + 14, 0x12345678, 4);
        }
        else
        {
            archive[archivedamage::DataOf(sample, RecordOf(c.name, true)) + c.offset] ^= 0x20;
        }
        FS_Shutdown();   // the archive is held open while it is loaded
        WriteEveryByte(damagedPath, std::string(archive.begin(), archive.end()));
        g_console.clear();
        FS_InitFilesystem();
        void *buffer = &buffer;
        EXPECT_EQ(FS_ReadFile(c.name, &buffer), -1) << c.name;
        EXPECT_EQ(buffer, nullptr);
        EXPECT_NE(g_console.find(std::string("WARNING: ") + c.name + " in " + damagedPath +
                                 " is damaged and cannot be read"),
                  std::string::npos)
            << g_console;
        EXPECT_EQ(wholeFileBuffersOut, 0);
        EXPECT_FALSE(archivedamage::AnyHandleOpen());
        // The other members, and the length alone, are as they were.
        EXPECT_EQ(archivedamage::ReadWhole("maps/readme.txt"), members[0].text);
        EXPECT_EQ(FS_ReadFile(c.name, nullptr), strcmp(c.name, "empty.cfg") ? 300 : 0);
    }
}

// A member whose size is past what an open returns as a length, in its
// directory entry and its local header alike (or in the entry alone, the
// local header saying its sizes follow the data): the open refuses the
// member as damaged and gives its handle back.
TEST_F(FsArchiveDamageTest, AMemberSizeNoLengthCanHoldIsDamaged)
{
    const std::string damagedPath = base + "\\main\\" + archivedamage::kDamagedName + ".zqd";
    for (uint32_t size : {0x7fffffffu, 0x80000000u, 0xfffffffeu, 0xffffffffu, 0x80000000u + 1})
    {
        std::vector<uint8_t> archive = sample;
        bool sizesFollow = size == 0x80000000u + 1;
        archivedamage::Put(&archive, RecordOf("stored.bin", false) + 24, size, 4);
        const size_t local = RecordOf("stored.bin", true);
        if (sizesFollow)
            archivedamage::Put(&archive, local + 6, archivedamage::Get32(archive, local + 6) | 8, 2);
        else
            archivedamage::Put(&archive, local + 22, size, 4);
        FS_Shutdown();   // the archive is held open while it is loaded
        WriteEveryByte(damagedPath, std::string(archive.begin(), archive.end()));
        g_console.clear();
        FS_InitFilesystem();
        FileHandle f = 77;
        EXPECT_EQ(FS_FOpenFileRead("stored.bin", &f), -1) << size;
        EXPECT_EQ(f, 0);
        EXPECT_FALSE(archivedamage::AnyHandleOpen()) << size;
        EXPECT_EQ(archivedamage::ReadWhole("stored.bin"), "<none>");
        EXPECT_NE(g_console.find("stored.bin in " + damagedPath + " is damaged and cannot be read"),
                  std::string::npos);
        EXPECT_EQ(archivedamage::ReadWhole("sound/long_music.dat"), members[4].text);
    }
}

// A member whose directory entry and local header agree on a size its bytes
// cannot hold: a stored member longer than its data, a deflated one longer
// than its stream could inflate to (at most 1032 bytes a byte). A few bytes
// must not have a reader take a buffer of that size (the whole-file read,
// the compiled map's whole read): the open refuses the member as damaged, so
// each reader gives its own "not found". A member that truly inflates at
// close to the stream's limit still reads whole.
TEST_F(FsArchiveDamageTest, AMemberLongerThanItsBytesCanHoldIsDamaged)
{
    const std::string damagedPath = base + "\\main\\" + archivedamage::kDamagedName + ".zqd";
    const std::string emptyStream("\x03\x00", 2);   // a final fixed block holding only its end
    struct Case
    {
        const char *name;
        int method;
        std::string bytes;   // the member's data as written
        uint32_t declared;
    } cases[] = {
        {"maps/huge.d3dbsp", Z_DEFLATED, emptyStream, 0x7ffffffeu},
        {"maps/huge.d3dbsp", Z_DEFLATED, emptyStream, 0x40000000u},
        {"maps/huge.d3dbsp", Z_DEFLATED, emptyStream, 1032 * 2 + 1},
        {"maps/huge.d3dbsp", 0, "IBSP", 0x7ffffffeu},
        {"maps/huge.d3dbsp", 0, "IBSP", 5},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.method) + " " + std::to_string(c.declared));
        FS_Shutdown();   // the archive is held open while it is loaded
        ASSERT_NO_FATAL_FAILURE(RawMemberZip(damagedPath, c.name, c.method, c.bytes, c.declared));
        g_console.clear();
        FS_InitFilesystem();
        FileHandle f = 77;
        EXPECT_EQ(FS_FOpenFileRead(c.name, &f), -1);
        EXPECT_EQ(f, 0);
        if (f)
            FS_FCloseFile(f);
        EXPECT_EQ(archivedamage::ReadWhole(c.name), "<none>");
        EXPECT_NE(g_console.find(std::string(c.name) + " in " + damagedPath + " is damaged and cannot be read"),
                  std::string::npos)
            << g_console;
        testerrors::Raised raised = testerrors::RaiseOf([&] { Com_LoadBsp(c.name); });
        EXPECT_EQ(raised.code, ERR_DROP);
        EXPECT_EQ(raised.message.rfind("EXE_ERR_COULDNT_LOAD", 0), 0u) << raised.message;
        EXPECT_EQ(wholeFileBuffersOut, 0);
        EXPECT_FALSE(archivedamage::AnyHandleOpen());
        EXPECT_EQ(archivedamage::ReadWhole(archivedamage::kGoodMember), archivedamage::kGoodText);
    }

    // Read in pieces: the open is where the size is held to the bytes, and a
    // whole-file read would need that much temporary hunk.
    const std::string zeros(1 << 20, 0);
    FS_Shutdown();
    WriteZip(damagedPath, {{"zeros.bin", zeros}});
    FS_InitFilesystem();
    FileHandle f = 0;
    ASSERT_EQ(FS_FOpenFileRead("zeros.bin", &f), (int)zeros.size());
    std::string read;
    char piece[65536];
    for (int got; (got = FS_Read(piece, (int)sizeof(piece), f)) > 0;)
        read.append(piece, (size_t)got);
    FS_FCloseFile(f);
    EXPECT_TRUE(read == zeros) << read.size();
}

// Seeded damage of the sample archive through the start-up scan, whole and
// piecewise reads, a second reader, a second thread (every third case) and
// the listings.
TEST_F(FsArchiveDamageTest, SeededDamagedArchivesAreRefusedOrReadExactly)
{
    int loaded = 0;
    int read = 0;
    for (uint32_t i = 0; i < 1500; ++i)
    {
        testrandom::Random rng = testrandom::Stream(31, "archive", i);
        archivedamage::Outcome outcome = Run(archivedamage::Damage(rng, sample), i % 3 == 0);
        ASSERT_EQ(outcome.fault, "") << "case " << i << "\n" << g_console;
        loaded += outcome.loaded;
        read += outcome.membersRead;
    }
    // The damage reaches both outcomes: archives refused and archives that
    // still load with members refused or read.
    EXPECT_GT(loaded, 400);
    EXPECT_LT(loaded, 1400);
    EXPECT_GT(read, 1000);
}
}   // namespace
