// The rewrite of a loaded map on disk: the new file goes to the per-user
// folder beside the shipped one, is loaded again with a new checksum, and a
// failed write leaves the loaded file and every file on disk as they were.
#include <windows.h>

#include <string.h>

#include "core/fs_handles.h"
#include "tests/collision/cm_test_support.h"
#include "tests/support/test_fs.h"

using namespace cmtest;
namespace mw = mapwriter;

namespace
{
class BspSaveTest : public CollisionTest
{
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        root = fstest::MakeRoot("cmsave");
        // The shipped map is in an archive of the game's own folder; a saved
        // one goes to the mod's folder below the per-user one.
        shipped = root + "\\base\\main\\zq_00.zqd";
        saved = root + "\\home\\mods\\cmsave\\maps\\saveme.d3dbsp";
        fstest::MakeFolders(root + "\\home\\mods\\cmsave");
        original = mw::BuildDirectory(28, lumps);
        fstest::WriteZip(shipped, {{"maps/saveme.d3dbsp", std::string(original.begin(), original.end())}});
        shippedBytes = fstest::ReadWholeFile(shipped);
        fs.Start(root);
        fstest::SetDvar("fs_homepath", (root + "\\home").c_str());
        fstest::SetDvar("fs_game", "mods/cmsave");
        FS_Shutdown();
        FS_InitFilesystem();
    }
    void TearDown() override
    {
        Com_FreeBsp();
        fs.Stop();
        SetFileAttributesA(saved.c_str(), FILE_ATTRIBUTE_NORMAL);
        fstest::RemoveTree(root);
        CollisionTest::TearDown();
    }
    std::string Lump(int id)
    {
        int count;
        const char *data = (const char *)Com_GetBspLump(id, 1, &count);
        return data ? std::string(data, (size_t)count) : std::string();
    }
    std::vector<mw::Lump> lumps = {{0, Bytes("materials of the map")}, {40, Bytes("old paths")},
                                   {39, Bytes("{ \"classname\" \"worldspawn\" }")}, {7, Bytes("edges")}};
    std::vector<uint8_t> original;
    std::string root, shipped, shippedBytes, saved;
    fstest::OwnFileSystem fs;
};

TEST_F(BspSaveTest, SavedLumpIsReloadedWithANewChecksum)
{
    ASSERT_EQ(RaiseOf([] { Com_LoadBsp("maps/saveme.d3dbsp"); }).code, -1);
    uint32_t before = Com_GetBspChecksum();
    EXPECT_EQ(before, Com_Crc32(0, original.data(), (int)original.size()));

    Raised raised = RaiseOf([] { Com_SaveBspLump(40, "new paths", 9, 1); });
    ASSERT_EQ(raised.code, -1) << raised.message;
    ASSERT_TRUE(Com_IsBspLoaded());
    EXPECT_STREQ(Com_GetBspName(), "maps/saveme.d3dbsp");
    EXPECT_EQ(Com_GetBspVersion(), 31u);
    std::vector<mw::Lump> expected = lumps;
    expected[1].bytes = Bytes("new paths");
    std::vector<uint8_t> expectedFile = mw::BuildDirectory(31, expected);
    EXPECT_EQ(Com_GetBspChecksum(), Com_Crc32(0, expectedFile.data(), (int)expectedFile.size()));
    EXPECT_NE(Com_GetBspChecksum(), before);
    EXPECT_EQ(Lump(40), "new paths");
    for (int i : {0, 2, 3})
        EXPECT_EQ(Lump(lumps[i].id), std::string(lumps[i].bytes.begin(), lumps[i].bytes.end())) << lumps[i].id;

    // The shipped file is untouched; the new one is in the per-user folder
    // and no temporary file is left behind.
    EXPECT_EQ(fstest::ReadWholeFile(shipped), shippedBytes);
    EXPECT_EQ(fstest::ReadWholeFile(saved), std::string(expectedFile.begin(), expectedFile.end()));
    EXPECT_FALSE(fstest::FileExists(saved + ".tmp"));

    // Without reload the file is written and then freed.
    ASSERT_EQ(RaiseOf([] { Com_SaveBspLump(41, "", 0, 0); }).code, -1);
    EXPECT_FALSE(Com_IsBspLoaded());
    EXPECT_EQ(fstest::ReadWholeFile(saved), std::string(expectedFile.begin(), expectedFile.end()));
}

TEST_F(BspSaveTest, ReadOnlyTargetIsNeverReplaced)
{
    // The mod's own copy, read-only, is loaded in place of the shipped one.
    std::vector<mw::Lump> modLumps = lumps;
    modLumps[1].bytes = Bytes("mod paths");
    std::vector<uint8_t> modFile = mw::BuildDirectory(30, modLumps);
    const std::string modText(modFile.begin(), modFile.end());
    fstest::WriteEveryByte(saved, modText);
    ASSERT_TRUE(SetFileAttributesA(saved.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(RaiseOf([] { Com_LoadBsp("maps/saveme.d3dbsp"); }).code, -1);
    uint32_t before = Com_GetBspChecksum();

    Raised raised = RaiseOf([] { Com_SaveBspLump(40, "new paths", 9, 1); });
    EXPECT_EQ(raised.code, ERR_DROP);
    EXPECT_EQ(raised.message, "\x15" "Failed to open file maps/saveme.d3dbsp for writing");
    EXPECT_TRUE(Com_IsBspLoaded());
    EXPECT_EQ(Com_GetBspChecksum(), before);
    EXPECT_EQ(Lump(40), "mod paths");
    EXPECT_EQ(fstest::ReadWholeFile(saved), modText);
    EXPECT_NE(GetFileAttributesA(saved.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_FALSE(fstest::FileExists(saved + ".tmp"));
    EXPECT_EQ(fstest::ReadWholeFile(shipped), shippedBytes);
}

// A write the disk does not take whole, whether the write says so or only
// the close does (bytes lost in the buffer), puts no cut map in place of the
// one there: the old file, the loaded level and the disk stay as they were.
TEST_F(BspSaveTest, AWriteThatFailsAtTheCloseReplacesNothing)
{
    std::vector<mw::Lump> modLumps = lumps;
    modLumps[1].bytes = Bytes("mod paths");
    std::vector<uint8_t> modFile = mw::BuildDirectory(30, modLumps);
    const std::string modText(modFile.begin(), modFile.end());
    fstest::WriteEveryByte(saved, modText);
    ASSERT_EQ(RaiseOf([] { Com_LoadBsp("maps/saveme.d3dbsp"); }).code, -1);
    const uint32_t before = Com_GetBspChecksum();
    for (FsWriteFault fault : {FS_WRITE_FAULT_SHORT, FS_WRITE_FAULT_LOST})
    {
        SCOPED_TRACE(fault);
        FS_SetWriteFaultForTest(fault);
        Raised raised = RaiseOf([] { Com_SaveBspLump(40, "new paths", 9, 1); });
        FS_SetWriteFaultForTest(FS_WRITE_FAULT_NONE);
        EXPECT_EQ(raised.code, ERR_DROP);
        EXPECT_EQ(raised.message, "\x15"
                                  "Failed to open file maps/saveme.d3dbsp for writing");
        EXPECT_TRUE(Com_IsBspLoaded());
        EXPECT_EQ(Com_GetBspChecksum(), before);
        EXPECT_EQ(Lump(40), "mod paths");
        EXPECT_EQ(fstest::ReadWholeFile(saved), modText);
        EXPECT_FALSE(fstest::FileExists(saved + ".tmp"));
    }
    Raised raised = RaiseOf([] { Com_SaveBspLump(40, "new paths", 9, 1); });
    ASSERT_EQ(raised.code, -1) << raised.message;
    EXPECT_EQ(Lump(40), "new paths");
}

// A loose map is rewritten where the level read it (a folder whose loose
// files are read, not the per-user one), so the reload reads the new file;
// a copy in main, whose loose files are not read, stays as it was. Either
// target is written byte for byte: line feeds stay single bytes.
TEST_F(BspSaveTest, LooseMapIsRewrittenWhereItWasReadInBinary)
{
    const std::string shared = root + "\\base\\main_shared\\maps\\loose.d3dbsp";
    const std::string mainCopy = root + "\\base\\main\\maps\\loose.d3dbsp";
    const std::string userCopy = root + "\\home\\mods\\cmsave\\maps\\loose.d3dbsp";
    std::vector<uint8_t> looseFile = mw::BuildDirectory(31, lumps);
    fstest::WriteEveryByte(shared, std::string(looseFile.begin(), looseFile.end()));
    std::vector<mw::Lump> mainLumps = lumps;
    mainLumps[1].bytes = Bytes("main paths");
    std::vector<uint8_t> mainFile = mw::BuildDirectory(31, mainLumps);
    const std::string mainText(mainFile.begin(), mainFile.end());
    fstest::WriteEveryByte(mainCopy, mainText);

    ASSERT_EQ(RaiseOf([] { Com_LoadBsp("maps/loose.d3dbsp"); }).code, -1);
    EXPECT_EQ(Lump(40), "old paths");
    static const char kPaths[] = "new\npaths\r\n\n";
    Raised raised = RaiseOf([] { Com_SaveBspLump(40, kPaths, sizeof(kPaths) - 1, 1); });
    ASSERT_EQ(raised.code, -1) << raised.message;
    ASSERT_TRUE(Com_IsBspLoaded());
    EXPECT_EQ(Lump(40), std::string(kPaths, sizeof(kPaths) - 1));
    std::vector<mw::Lump> expected = lumps;
    expected[1].bytes = Bytes(kPaths);
    std::vector<uint8_t> expectedFile = mw::BuildDirectory(31, expected);
    EXPECT_EQ(Com_GetBspChecksum(), Com_Crc32(0, expectedFile.data(), (int)expectedFile.size()));
    EXPECT_EQ(fstest::ReadWholeFile(shared), std::string(expectedFile.begin(), expectedFile.end()));
    EXPECT_FALSE(fstest::FileExists(shared + ".tmp"));
    EXPECT_FALSE(fstest::FileExists(userCopy));
    EXPECT_EQ(fstest::ReadWholeFile(mainCopy), mainText);

    // The archive's map goes to the per-user folder, as binary too.
    ASSERT_EQ(RaiseOf([] { Com_LoadBsp("maps/saveme.d3dbsp"); }).code, -1);
    raised = RaiseOf([] { Com_SaveBspLump(40, kPaths, sizeof(kPaths) - 1, 0); });
    ASSERT_EQ(raised.code, -1) << raised.message;
    std::vector<mw::Lump> archiveExpected = lumps;
    archiveExpected[1].bytes = Bytes(kPaths);
    std::vector<uint8_t> archiveFile = mw::BuildDirectory(31, archiveExpected);
    EXPECT_EQ(fstest::ReadWholeFile(saved), std::string(archiveFile.begin(), archiveFile.end()));
}
} // namespace

namespace
{
// The path lump of a map that is not loaded: only the header and the lump are
// read, from an archive or a loose file of either header form.
TEST_F(BspSaveTest, PathLumpOfAnUnloadedFile)
{
    int length = -1;
    const char *data = (const char *)Com_GetBspPathLump("saveme", &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, (size_t)length), "old paths");

    const std::string maps = root + "\\home\\mods\\cmsave\\maps\\";
    // Fixed form: the lump lies behind a lump larger than any small buffer.
    std::vector<uint8_t> fixed = mw::BuildFixed(14, {{0, std::vector<uint8_t>(10000, 'm')}, {40, Bytes("fixed paths")}});
    fstest::WriteEveryByte(maps + "fixed.d3dbsp", std::string(fixed.begin(), fixed.end()));
    // Larger than the whole hunk: reading all of it could not work.
    std::vector<uint8_t> large =
        mw::BuildDirectory(31, {{40, Bytes("first paths")}, {41, std::vector<uint8_t>(40u << 20, 0)}});
    fstest::WriteEveryByte(maps + "large.d3dbsp", std::string(large.begin(), large.end()));
    std::vector<uint8_t> none = mw::BuildDirectory(31, {{0, Bytes("no paths here")}});
    fstest::WriteEveryByte(maps + "none.d3dbsp", std::string(none.begin(), none.end()));
    std::vector<uint8_t> cut = mw::BuildDirectory(31, {{0, Bytes("abcd")}, {40, Bytes("cut paths")}});
    cut.resize(cut.size() - 6);
    fstest::WriteEveryByte(maps + "cut.d3dbsp", std::string(cut.begin(), cut.end()));
    FS_Shutdown();
    FS_InitFilesystem();

    struct Case
    {
        const char *map;
        const char *paths;   // null: none
    } cases[] = {{"fixed", "fixed paths"}, {"large", "first paths"}, {"none", nullptr},
                 {"cut", nullptr},         {"absent", nullptr},          {"../saveme", nullptr}};
    for (const Case &c : cases)
    {
        length = -1;
        data = (const char *)Com_GetBspPathLump(c.map, &length);
        if (c.paths)
        {
            ASSERT_NE(data, nullptr) << c.map;
            EXPECT_EQ(std::string(data, (size_t)length), c.paths) << c.map;
        }
        else
        {
            EXPECT_EQ(data, nullptr) << c.map;
            EXPECT_EQ(length, 0) << c.map;
        }
    }
    Hunk_ClearTempMemoryHigh();
}
} // namespace
