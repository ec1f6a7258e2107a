// File handles over a generated game tree: name cleaning, OS paths, the
// loose-file and pure-list rules, handle sets, private archive readers,
// whole-file reads, writes and the per-user file operations.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/com_error_local.h"
#include "core/core.h"
#include "core/fs_handles.h"
#include "core/fs_searchpath.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_fs.h"

namespace
{
using namespace fstest;

// A pure list, the "fs_restrict" dvar and modFolderOverride are global state, and each of them
// changes which files an open may return. They are put back to their unrestricted values here,
// because a value left over from one test would change the results of the next.
class FsHandlesTest : public TreeTest
{
protected:
    void ResetFileSystemState() override
    {
        FS_ClearPureList();
        SetDvar("fs_restrict", "0");
        modFolderOverride = 0;
    }
};

// The cleaned text is compared for accepted names alone, so nothing is promised about the buffer
// after a refusal. Two dots in a row refuse a name wherever they stand, even inside "a...b", and
// so does a double colon.
TEST(FsNames, CleanRelativePath)
{
    struct Case
    {
        const char *name;
        bool accepted;
        const char *cleaned;
    };
    const Case cases[] = {
        {"ui/default.menu", true, "ui/default.menu"},
        {"/\\lead.txt", true, "lead.txt"},          // leading separators are skipped
        {"a\\\\b//c", true, "a/b/c"},               // runs become one '/'
        {"a/./b", true, "a//b"},                    // a dropped '.' keeps both separators
        {"./a", true, "/a"},
        {"a/.", true, "a/"},
        {"name.", true, "name"},
        {"../x", false, ""},
        {"a/../b", false, ""},
        {"a...b", false, ""},
        {"main::x", false, ""},
    };
    char out[FS_MAX_OSPATH];
    for (const Case &c : cases)
    {
        EXPECT_EQ(FS_CleanRelativePath(c.name, out), c.accepted) << c.name;
        if (c.accepted)
        {
            EXPECT_STREQ(out, c.cleaned) << c.name;
        }
    }
    // The longest accepted name has 255 characters. One more makes 256 and the name is refused,
    // not cut short.
    std::string longest(255, 'n');
    EXPECT_TRUE(FS_CleanRelativePath(longest.c_str(), out));
    EXPECT_FALSE(FS_CleanRelativePath((longest + "n").c_str(), out));
    // Matching ignores case and treats '\\', ':' and '/' as the same separator, so names written
    // in different styles still lead to the same file.
    EXPECT_TRUE(FS_NamesMatch("UI\\Menus:Main.menu", "ui/menus/main.MENU"));
    EXPECT_FALSE(FS_NamesMatch("ui/a", "ui/b"));
    // One name running out where the other goes on, either way round.
    EXPECT_FALSE(FS_NamesMatch("ui/a", "UI/AB"));
    EXPECT_FALSE(FS_NamesMatch("ui/ab", "ui/a"));
    EXPECT_TRUE(FS_NamesMatch("", ""));
}

// The three checks differ in what they let through. A file name is a single part, so separators,
// ':' , blanks, wildcards, a leading dot and ".." are refused. A folder name may have several
// parts joined by '/', but no dot, no empty part and no leading separator. A relative name has
// several parts too, and is refused when it climbs with "..".
TEST(FsNames, SafeNamesForOutsideInput)
{
    EXPECT_TRUE(FS_IsSafeFileName("localized_english_zq00.zqd"));
    EXPECT_TRUE(FS_IsSafeFileName("zq-1.zqd"));
    for (const char *bad : {"", ".hidden", "a..b", "a b.zqd", "a/b", "a\\b", "c:x", "x*"})
        EXPECT_FALSE(FS_IsSafeFileName(bad)) << bad;
    EXPECT_TRUE(FS_IsSafeFolderName("usermaps/my_map"));
    EXPECT_FALSE(FS_IsSafeFolderName("usermaps/map.x"));
    EXPECT_FALSE(FS_IsSafeFolderName("usermaps//x"));
    EXPECT_FALSE(FS_IsSafeFolderName("/usermaps"));
    EXPECT_TRUE(FS_IsSafeRelativeName("mods/mymod/zq_svr_00"));
    EXPECT_FALSE(FS_IsSafeRelativeName("mods/../../x"));
}

TEST(FsNames, BuildOSPath)
{
    char out[FS_MAX_OSPATH];
    // Separators at the joins are merged, so a base that ends in one and a game folder wrapped in
    // them give the same path as the bare forms below.
    FS_BuildOSPath("C:\\game\\", "/main/", "ui//default.menu", out, false);
    EXPECT_STREQ(out, "C:\\game\\main\\ui\\default.menu");
    FS_BuildOSPath("C:\\game", "main", "ui:default.menu", out, false);   // ':' reads as '/'
    EXPECT_STREQ(out, "C:\\game\\main\\ui\\default.menu");
    // An empty game argument stands for currentGameFolder, so the global has to be filled before
    // the call. Its '/' comes out as '\\' like the others.
    I_strncpyz(currentGameFolder, "mods/mymod", sizeof(currentGameFolder));
    FS_BuildOSPath("C:\\game", "", "a.cfg", out, false);
    EXPECT_STREQ(out, "C:\\game\\mods\\mymod\\a.cfg");
    // A name that climbs out gives an empty string and not a partial path, so a caller can tell
    // failure by looking at the first character.
    FS_BuildOSPath("C:\\game", "main", "..\\..\\windows\\x", out, false);
    EXPECT_STREQ(out, "");
    // "C:\\game\\main\\" is 13 characters, so with this name the path would need 263. With the
    // last argument true the call still returns, leaving the result empty.
    std::string tooLong(250, 'x');
    FS_BuildOSPath("C:\\game", "main", tooLong.c_str(), out, true);
    EXPECT_STREQ(out, "");
}

TEST_F(FsHandlesTest, RefusedNamesFailBeforeAnySearch)
{
    StartFileSystem(root);
    // The handle starts at a value no failed open should leave, so the check for 0 below proves
    // that the refused open wrote to it.
    FileHandle f = 77;
    EXPECT_EQ(FS_FOpenFileRead("../base/main/fileSysCheck.cfg", &f), -1);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(FS_FOpenFileRead("main::fileSysCheck.cfg", &f), -1);
    EXPECT_EQ(FS_FOpenFileRead("..", nullptr), -1);
    EXPECT_EQ(FS_ReadFile("../../x.cfg", nullptr), -1);

    // Failure is reported differently by kind of call: the reads above return -1, while the write
    // and append opens return handle 0, and the whole-file write returns 0 as well.
    EXPECT_EQ(FS_FOpenFileWrite("../escape.txt"), 0);
    EXPECT_EQ(FS_FOpenFileAppend("sub/../../escape.txt"), 0);
    EXPECT_EQ(FS_WriteFile("..\\escape.txt", "x", 1), 0);
    // The refused names would lead out of the game folder, so both places an escaped file could
    // land in are looked at.
    EXPECT_FALSE(FileExists(base + "\\escape.txt"));
    EXPECT_FALSE(FileExists(root + "\\escape.txt"));
    // The per-user read returns 0 on failure, not -1 as the search path reads do, so the handle is
    // what tells a refusal from an empty file.
    EXPECT_EQ(FS_SV_FOpenFileRead("../base/main/fileSysCheck.cfg", &f), 0);
    EXPECT_EQ(f, 0);
    // Here 1 means the path was refused. The ".." is caught in the middle of a full path too,
    // before any folder is made for it.
    EXPECT_EQ(FS_MakeFoldersForPath((root + "\\a\\..\\b\\c.txt").c_str()), 1);
    EXPECT_NE(g_console.find("WARNING: refusing to create relative path"), std::string::npos);
}

// The same names are opened under three settings: no restriction, a pure list, and "fs_restrict".
// FS_FindLooseFileForRead has to agree with the open in each, or a caller could be pointed to a
// loose file that the open itself would forbid.
TEST_F(FsHandlesTest, LooseFileRules)
{
    WriteText(base + "\\main\\loose.txt", "main loose");
    WriteText(base + "\\main\\config.cfg", "cfg");
    WriteText(base + "\\main_shared\\shared.txt", "shared");
    WriteText(appData + "\\players\\player.txt", "player");
    WriteText(base + "\\main\\english\\loc.txt", "loc");
    WriteZip(base + "\\main\\zq_00.zqd", {{"inzqd.txt", "zqd"}});
    StartFileSystem(root);

    struct Case
    {
        const char *name;
        int openResult;   // 1 opens, -2 forbidden loose copy, -1 missing
    };
    // Runs one table of names. The mode text goes into the failure messages, since the same name
    // has different results in different modes.
    auto check = [](const Case *cases, size_t count, const char *mode) {
        for (size_t i = 0; i < count; ++i)
        {
            FileHandle f = 0;
            int length = FS_FOpenFileRead(cases[i].name, &f);
            if (cases[i].openResult == 1)
            {
                EXPECT_GT(length, 0) << mode << " " << cases[i].name;
                EXPECT_NE(f, 0) << mode << " " << cases[i].name;
            }
            else
            {
                EXPECT_EQ(length, cases[i].openResult) << mode << " " << cases[i].name;
                EXPECT_EQ(f, 0);
            }
            // This runs for failed opens as well, where f is 0, so closing handle 0 has to do
            // nothing.
            FS_FCloseFile(f);
            // Asking where the loose file is follows the same rules, and
            // gives no answer for an archive's member.
            char osPath[FS_MAX_OSPATH];
            uint64_t size = 0;
            uint64_t writeTime = 0;
            // "inzqd.txt" opens, but from an archive, so it has no loose path. It is the one name
            // for which a successful open and a loose file differ.
            bool loose = cases[i].openResult == 1 && strcmp(cases[i].name, "inzqd.txt");
            EXPECT_EQ(loose, FS_FindLooseFileForRead(cases[i].name, osPath, &size, &writeTime))
                << mode << " " << cases[i].name;
            if (loose)
            {
                EXPECT_EQ((uint64_t)length, size) << mode << " " << cases[i].name;
                EXPECT_NE(0u, writeTime);
                EXPECT_NE(nullptr, strstr(osPath, cases[i].name));
            }
        }
    };
    // "loose.txt" is forbidden because it lies directly in main. "config.cfg" lies there too but
    // is let through as a configuration file, and "loc.txt" is let through because it is in the
    // language folder below main.
    const Case unrestricted[] = {
        {"loose.txt", -2}, {"config.cfg", 1}, {"shared.txt", 1}, {"player.txt", 1}, {"loc.txt", 1},
        {"inzqd.txt", 1},  {"nothing.txt", -1},
    };
    check(unrestricted, sizeof(unrestricted) / sizeof(unrestricted[0]), "unrestricted");
    EXPECT_NE(g_console.find("Error: loose.txt must be in an ZQD or not in the main directory\n"), std::string::npos);

    // Cleared by hand so that the two opens below can be told apart: the configuration file must
    // leave it at 0, and the shared file must then set it.
    looseFileMarker = 0;
    FileHandle f = 0;
    FS_FOpenFileRead("config.cfg", &f);
    FS_FCloseFile(f);
    EXPECT_EQ(looseFileMarker, 0);   // configuration files do not mark
    FS_FOpenFileRead("shared.txt", &f);
    FS_FCloseFile(f);
    EXPECT_NE(looseFileMarker, 0);

    const char *checksums = nullptr;
    const char *names = nullptr;
    FS_LoadedZqdChecksumsAndNames(&checksums, &names);
    // The lists are copied before they are handed back, so the arguments of FS_SetPureList do not
    // depend on the file system's own storage staying unchanged during the call.
    std::string loadedChecksums = checksums;
    std::string loadedNames = names;
    EXPECT_EQ(FS_SetPureList(loadedChecksums.c_str(), loadedNames.c_str()), 0);
    g_console.clear();
    // The list names the archives that are loaded, so "inzqd.txt" still opens. The one change from
    // the unrestricted table is "shared.txt", which goes from 1 to -2; configuration, player and
    // language files stay exempt.
    const Case pure[] = {
        {"loose.txt", -2}, {"config.cfg", 1}, {"shared.txt", -2}, {"player.txt", 1}, {"loc.txt", 1}, {"inzqd.txt", 1},
    };
    check(pure, sizeof(pure) / sizeof(pure[0]), "pure");
    EXPECT_NE(g_console.find("Error: shared.txt must be in an ZQD\n"), std::string::npos);
    FS_ClearPureList();

    // The dvar forbids the shared file by itself, with the pure list already cleared. The path
    // query must refuse as well.
    SetDvar("fs_restrict", "1");
    EXPECT_EQ(FS_FOpenFileRead("shared.txt", &f), -2);
    char osPath[FS_MAX_OSPATH];
    uint64_t size = 0;
    uint64_t writeTime = 0;
    EXPECT_FALSE(FS_FindLooseFileForRead("shared.txt", osPath, &size, &writeTime));
    SetDvar("fs_restrict", "0");
}

// Four archives hold one file each, so every read shows how its own archive is judged: one is on
// the list, one is off it, one is localized and one lies in the players folder.
TEST_F(FsHandlesTest, PureListDecidesWhichArchivesMayBeRead)
{
    WriteZip(base + "\\main\\zq_00.zqd", {{"listed.txt", "listed"}});
    WriteZip(base + "\\main\\zq_01.zqd", {{"unlisted.txt", "unlisted"}});
    WriteZip(base + "\\main\\localized_english_zq00.zqd", {{"localized.txt", "localized"}});
    WriteZip(appData + "\\players\\profile.zqd", {{"exempt.txt", "exempt"}});
    StartFileSystem(root);
    int listedChecksum = 0;
    std::string unlistedPath;
    // The checksum is worked out when the archive is loaded, so it is taken from the search path
    // and not written down here. The path of the unlisted archive is kept for the error text.
    for (SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (sp->zqd && !strcmp(sp->zqd->baseName, "zq_00"))
            listedChecksum = sp->zqd->checksum;
        if (sp->zqd && !strcmp(sp->zqd->baseName, "zq_01"))
            unlistedPath = sp->zqd->osPath;
    }
    // Just zq_00 is listed. The localized archive and the one under players are read without being
    // on the list, while a read that reaches zq_01 raises a drop error that ends with the
    // archive's path.
    FS_SetPureList(std::to_string(listedChecksum).c_str(), "zq_00");
    EXPECT_EQ(ReadThroughSearchPath("listed.txt"), "listed");
    EXPECT_EQ(ReadThroughSearchPath("localized.txt"), "localized");
    EXPECT_EQ(ReadThroughSearchPath("exempt.txt"), "exempt");
    EXPECT_EQ(DropErrorOf([] { ReadThroughSearchPath("unlisted.txt"); }),
              "Impure client detected. Invalid .ZQD files referenced!\n" + unlistedPath);
    // The override lifts the list check altogether: the read that has just raised an error now
    // succeeds with the same list in force.
    modFolderOverride = 1;
    EXPECT_EQ(ReadThroughSearchPath("unlisted.txt"), "unlisted");
    modFolderOverride = 0;
}

// The slots are split by set: 1 to 49 for main reads, 50 to 59 for streams, 60 for the auxiliary
// read and 61 for an append from another thread. A set that runs out does not borrow from its
// neighbours.
TEST_F(FsHandlesTest, HandleSetsDrawFromTheirOwnSlots)
{
    WriteZip(base + "\\main\\zq_00.zqd", {{"stream.bin", "0123456789"}});
    StartFileSystem(root);
    std::vector<FileHandle> streams;
    for (int i = 0; i < 10; ++i)
    {
        FileHandle f = 0;
        EXPECT_EQ(FS_FOpenFileReadForThread("stream.bin", &f, FS_HANDLE_SET_STREAM), 10);
        EXPECT_EQ(f, 50 + i);
        streams.push_back(f);
    }
    // With all ten stream slots taken, the eleventh open returns -1, sets the handle to 0 and
    // prints the number of the set. It raises no error, unlike the main set at the end of this
    // test.
    FileHandle extra = 99;
    EXPECT_EQ(FS_FOpenFileReadForThread("stream.bin", &extra, FS_HANDLE_SET_STREAM), -1);
    EXPECT_EQ(extra, 0);
    EXPECT_NE(g_console.find("FS_HandleForFile: none free (1)\n"), std::string::npos);

    // Every stream reads through a reader of its own or the shared one.
    for (FileHandle f : streams)
    {
        char text[11] = {};
        EXPECT_EQ(FS_Read(text, 10, f), 10);
        EXPECT_STREQ(text, "0123456789");
    }
    // Ten handles are open on one archive. The first holds the archive's shared reader, and the
    // other nine each need a reader of their own to keep their place in the data.
    int privateReaders = 0;
    for (FileHandle f : streams)
        privateReaders += fsh[f].isPrivateReader;
    EXPECT_EQ(privateReaders, 9);
    for (FileHandle f : streams)
        FS_FCloseFile(f);

    FileHandle aux = 0;
    EXPECT_EQ(FS_FOpenFileReadAux("stream.bin", &aux), 10);
    EXPECT_EQ(aux, 60);
    FS_FCloseFile(aux);

    FileHandle appended = 0;
    // The set for an append depends on the calling thread, so the open is made from a second one.
    // The join comes before the handle is read, since both threads use the same variable.
    std::thread other([&] { appended = FS_FOpenFileAppend("other.log"); });
    other.join();
    EXPECT_EQ(appended, 61);
    EXPECT_EQ(FS_Write("x", 1, appended), 1);
    FS_FCloseFile(appended);

    std::vector<FileHandle> mains;
    // The first 49 opens fill slots 1 to 49. The 50th raises its error before push_back is
    // reached, so the list holds 49 handles and no entry for the failed one.
    std::string error = DropErrorOf([&] {
        for (int i = 0; i < 50; ++i)
        {
            FileHandle f = 0;
            FS_FOpenFileRead("stream.bin", &f);
            mains.push_back(f);
        }
    });
    EXPECT_EQ(error, ERR_LITERAL_MARKER "FS_HandleForFile: none free");
    EXPECT_EQ(mains.size(), 49u);
    EXPECT_EQ(mains.back(), 49);
    for (FileHandle f : mains)
        FS_FCloseFile(f);
}

void ExpectEverySlotFree()
{
    // Counting starts at 1 because 0 is the value that means no handle. A slot is free when its
    // file pointer is null.
    for (int f = 1; f < FS_MAX_FILE_HANDLES; ++f)
        EXPECT_EQ(fsh[f].file, nullptr) << "slot " << f;
}

// A slot is claimed when it is handed out, not when its open fills it: a
// second draw from the set in between must not get the same slot.
TEST_F(FsHandlesTest, AHandedOutSlotIsClaimedUntilItsOpenFillsOrReturnsIt)
{
    StartFileSystem(root);
    // The slot is drawn directly, without an open, to hold the state between the claim and the
    // fill still while others ask for a slot.
    FileHandle claimed = FS_HandleForFile(FS_HANDLE_SET_APPEND);
    EXPECT_EQ(claimed, 61);
    EXPECT_EQ(FS_HandleForFile(FS_HANDLE_SET_APPEND), 0);
    EXPECT_NE(g_console.find("FS_HandleForFile: none free (3)\n"), std::string::npos) << g_console;
    // This starts at -1 so that the 0 expected after the join can only have come from the refused
    // open.
    FileHandle appended = -1;
    std::thread blocked([&] { appended = FS_FOpenFileAppend("other.log"); });
    blocked.join();
    EXPECT_EQ(appended, 0);

    // Closing a slot that was claimed but never filled gives it back.
    FS_FCloseFile(claimed);
    ExpectEverySlotFree();
    std::thread again([&] { appended = FS_FOpenFileAppend("other.log"); });
    again.join();
    EXPECT_EQ(appended, 61);
    FS_FCloseFile(appended);
}

TEST_F(FsHandlesTest, ThreadsDrawingFromOneSetAtOnceGetDistinctSlots)
{
    // Distinct slots are only guaranteed if finding a free slot and claiming it happen as one
    // step. Were they separate, two threads could both see the same slot free and both take it.
    StartFileSystem(root);
    // Eight threads draw from the ten stream slots, and two append at once
    // from off the main thread, where only slot 61 serves.
    const int drawers = 8;
    // A starting gate: each thread counts itself in and then spins until go is set. Without it the
    // first threads could finish before the last are created, and the draws would never overlap.
    std::atomic<int> ready(0);
    std::atomic<bool> go(false);
    std::vector<FileHandle> drawn(drawers, -1);
    FileHandle appends[2] = {-1, -1};
    std::vector<std::thread> threads;
    for (int i = 0; i < drawers; ++i)
    {
        // The index is captured by value because the loop variable moves on while the thread runs.
        // The rest is shared by reference, and each thread writes just its own element of drawn.
        threads.emplace_back([&, i] {
            ++ready;
            while (!go)
                std::this_thread::yield();
            drawn[i] = FS_HandleForFile(FS_HANDLE_SET_STREAM);
        });
    }
    for (int i = 0; i < 2; ++i)
    {
        threads.emplace_back([&, i] {
            ++ready;
            while (!go)
                std::this_thread::yield();
            appends[i] = FS_FOpenFileAppend(i ? "second.log" : "first.log");
        });
    }
    while (ready < drawers + 2)
        std::this_thread::yield();
    go = true;
    for (std::thread &t : threads)
        t.join();

    // Sorting puts equal handles side by side, so one adjacent search finds a duplicate. It also
    // makes the two range checks enough for the whole set, and a draw that failed with 0 would
    // show up at the front.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(std::adjacent_find(drawn.begin(), drawn.end()), drawn.end());
    EXPECT_GE(drawn.front(), 50);
    EXPECT_LE(drawn.back(), 59);
    // Exactly one append got the slot; the other was told none is free.
    EXPECT_EQ(appends[0] + appends[1], 61) << appends[0] << " " << appends[1];
    for (FileHandle f : drawn)
        FS_FCloseFile(f);
    // Either thread may have won the slot, so the handle that is not 0 is the one to close.
    FS_FCloseFile(appends[0] ? appends[0] : appends[1]);
    ExpectEverySlotFree();
}

// Every open that fails after taking its slot gives the slot back, an open
// that raises an error included.
TEST_F(FsHandlesTest, FailedOpensGiveTheirSlotBack)
{
    WriteZip(base + "\\main\\zq_01.zqd", {{"unlisted.txt", "unlisted"}});
    WriteText(base + "\\main\\loose.bin", "restricted loose file");
    StartFileSystem(root);
    // The list names an archive that is not in the tree, so zq_01 is off the list and a read from
    // it raises an error.
    FS_SetPureList("12345", "zq_99");
    const std::string longName(300, 'n');
    // The opens are held as std::function because some of the lambdas capture locals and others do
    // not, and one table has to hold both kinds.
    struct Case
    {
        const char *name;
        std::function<void()> open;
    };
    // The cases fail at different depths: at the search, at the loose-file rule, at the pure
    // check, and when a folder or name cannot be used. "loose.bin" and "fileSysCheck.cfg" are
    // files, so nothing can be created below them. The archive case catches its own error inside
    // the lambda, which lets the slot check run afterwards.
    const Case cases[] = {
        {"read of a missing file", [] { FileHandle f; FS_FOpenFileRead("missing.txt", &f); }},
        {"auxiliary read of a missing file", [] { FileHandle f; FS_FOpenFileReadAux("missing.txt", &f); }},
        {"stream read of a missing file",
         [] { FileHandle f; FS_FOpenFileReadForThread("missing.txt", &f, FS_HANDLE_SET_STREAM); }},
        {"read of a forbidden loose file", [] { FileHandle f; FS_FOpenFileRead("loose.bin", &f); }},
        {"read from an archive off the pure list", [] { FileHandle f; DropErrorOf([&] { FS_FOpenFileRead("unlisted.txt", &f); }); }},
        {"per-user read of a missing file", [] { FileHandle f; FS_SV_FOpenFileRead("missing.txt", &f); }},
        {"write to a folder that cannot be made",
         [&] { FS_FOpenFileWriteToOSPath((root + "\\base\\main\\loose.bin\\below.txt").c_str(), "below.txt"); }},
        {"append below a file", [] { FS_FOpenFileAppend("fileSysCheck.cfg/below.txt"); }},
        {"off-main append of an overlong name",
         [&] { std::thread t([&] { FS_FOpenFileAppend(longName.c_str()); }); t.join(); }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The slots are checked after each case and not once at the end, so a slot that is kept is
        // reported under the name of the open that kept it.
        c.open();
        ExpectEverySlotFree();
    }
}

// Whole-file reads and errors: a buffer that does not fit raises its error
// with the handle (and the archive's shared reader) already given back, and
// an error inside an executed file leaves no buffer counted after the
// clean-up.
TEST_F(FsHandlesTest, ErrorsDuringWholeFileReadsLeaveNothingHeld)
{
    WriteZip(base + "\\main\\zq_00.zqd", {{"big.bin", std::string(2 * 1024 * 1024, 'b')}, {"small.txt", "small"}});
    WriteText(base + "\\main_shared\\t_fails.cfg", "t_fs_raise\n");
    StartFileSystem(root);
    SearchPathArchive *zqd = nullptr;
    for (SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (sp->zqd && !strcmp(sp->zqd->baseName, "zq_00"))
            zqd = sp->zqd;
    }
    ASSERT_NE(zqd, nullptr);
    // The hunk is 1 MB and "big.bin" is 2 MB, so the open succeeds and the buffer is what fails.
    // That is the moment at which a handle and a reader are both held.
    Com_InitHunkMemoryOfSize(1024 * 1024);

    std::string error = DropErrorOf([] {
        void *buffer = nullptr;
        FS_ReadFile("big.bin", &buffer);
    });
    EXPECT_EQ(error.find(ERR_LITERAL_MARKER "Hunk_AllocateTempMemory: failed on"), 0u) << error;
    ExpectEverySlotFree();
    // If the shared reader stayed marked as in use, later opens on this archive would still work,
    // but each through a private reader, so the flag is checked directly.
    EXPECT_EQ(zqd->readerInUse, 0);
    EXPECT_EQ(wholeFileBuffersOut, 0);
    EXPECT_EQ(ReadThroughSearchPath("small.txt"), "small");

    // Commands and dvars belong to the whole process, and an earlier test may have set them up, so
    // each is initialized only when it is not there yet.
    if (!Cmd_FindCommand("exec"))
        Cmd_Init();
    // The error clean-up reads the common dvars.
    if (!useFastFile || Dvar_FindVar("useFastFile") != useFastFile)
        Com_InitDvars();
    // Static storage keeps the command entry valid for as long as anything may still refer to it,
    // even if the test is left before the command is removed.
    static ConsoleCommand raiseCommand;
    Cmd_AddCommand("t_fs_raise", [] { Com_Error(ERR_DROP, ERR_LITERAL_MARKER "raised inside a file"); },
                   &raiseCommand);
    error = DropErrorOf([] { Cmd_ExecuteString(0, 0, "exec t_fails"); });
    EXPECT_EQ(error, ERR_LITERAL_MARKER "raised inside a file");
    EXPECT_EQ(wholeFileBuffersOut, 0);   // the file went back before its lines ran
    // The clean-up is called by hand, so the surroundings of an error are set up for it: the UI is
    // reported as not started and com_errorEntered is 1. Both are put back straight afterwards so
    // that later tests do not run as if inside an error.
    Com_SetUIStartedQuery([] { return false; });
    com_errorEntered = 1;
    Com_ErrorCleanup();
    Com_SetUIStartedQuery(nullptr);
    com_errorEntered = 0;
    Cmd_RemoveCommand("t_fs_raise");
    EXPECT_EQ(wholeFileBuffersOut, 0);
    ExpectEverySlotFree();
    // The hunk can be set up again: no file buffer is thought to be out.
    Com_InitHunkMemoryOfSize(1024 * 1024);
    EXPECT_EQ(ReadThroughSearchPath("small.txt"), "small");
}

// An archive has one shared reader, which the first handle takes. A second handle that is open at
// the same time gets a private one, because a single reader has a single position.
TEST_F(FsHandlesTest, SecondHandleOnAnArchiveGetsAPrivateReader)
{
    std::string first(5000, 'a');
    std::string second(5000, 'b');
    WriteZip(base + "\\main\\zq_00.zqd", {{"first.txt", first}, {"second.txt", second}});
    StartFileSystem(root);
    FileHandle a = 0;
    FileHandle b = 0;
    ASSERT_EQ(FS_FOpenFileRead("first.txt", &a), 5000);
    ASSERT_EQ(FS_FOpenFileRead("second.txt", &b), 5000);
    EXPECT_EQ(fsh[a].isPrivateReader, 0);
    EXPECT_EQ(fsh[b].isPrivateReader, 1);
    EXPECT_EQ(fsh[a].archive->readerInUse, 1);

    std::string readA;
    std::string readB;
    char chunk[1000];
    // The reads take turns on purpose. If both handles moved the same reader, the blocks of 'a'
    // and 'b' would mix or skip, and the comparisons at the end would fail. Three rounds take 3000
    // bytes from each.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(FS_Read(chunk, 1000, a), 1000);
        readA.append(chunk, 1000);
        ASSERT_EQ(FS_Read(chunk, 1000, b), 1000);
        readB.append(chunk, 1000);
    }
    FS_FCloseFile(b);
    // The archive is remembered while the handle is open, because its flag is checked again after
    // the close, when the slot no longer stands for it.
    SearchPathArchive *zqd = fsh[a].archive;
    EXPECT_EQ(zqd->readerInUse, 1);   // the private reader's close leaves the shared one held
    // Two more blocks bring the first file to its 5000 bytes. The read after that returns 0, which
    // is how the end of a file is reported.
    ASSERT_EQ(FS_Read(chunk, 1000, a), 1000);
    readA.append(chunk, 1000);
    ASSERT_EQ(FS_Read(chunk, 1000, a), 1000);
    readA.append(chunk, 1000);
    EXPECT_EQ(FS_Read(chunk, 1000, a), 0);
    EXPECT_EQ(readA, first);
    // The second handle was closed after three blocks, so only the first 3000 bytes can be
    // compared.
    EXPECT_EQ(readB, second.substr(0, 3000));
    FS_FCloseFile(a);
    EXPECT_EQ(zqd->readerInUse, 0);
    EXPECT_EQ(fsh[a].file, nullptr);
}

TEST_F(FsHandlesTest, ReadFileWholeEmptyAndMissing)
{
    WriteText(base + "\\main_shared\\empty.txt", "");
    WriteText(base + "\\main_shared\\text.txt", "some text");
    StartFileSystem(root);
    void *buffer = nullptr;
    // An empty file is not the same as a missing one: it returns 0 and still hands out a buffer,
    // holding just the closing zero. That buffer counts as out until FS_FreeFile takes it back.
    EXPECT_EQ(FS_ReadFile("empty.txt", &buffer), 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(((char *)buffer)[0], 0);
    EXPECT_EQ(wholeFileBuffersOut, 1);
    FS_FreeFile(buffer);
    EXPECT_EQ(wholeFileBuffersOut, 0);

    // A pointer that is not null shows that a failed read clears the caller's buffer and does not
    // leave an old value to be freed.
    buffer = (void *)1;
    EXPECT_EQ(FS_ReadFile("missing.txt", &buffer), -1);
    EXPECT_EQ(buffer, nullptr);
    // With a null buffer the call gives the length alone. Nothing is handed out, so there is
    // nothing to free.
    EXPECT_EQ(FS_ReadFile("text.txt", nullptr), 9);
    EXPECT_EQ(ReadThroughSearchPath("text.txt"), "some text");
    EXPECT_EQ(wholeFileBuffersOut, 0);
    // Taking the flag also clears it, so the second call reports false until another file is read.
    EXPECT_TRUE(FS_TakeFileReadDuringPlayFlag());
    EXPECT_FALSE(FS_TakeFileReadDuringPlayFlag());
    for (int f = 1; f < FS_MAX_FILE_HANDLES; ++f)
        EXPECT_EQ(fsh[f].file, nullptr) << f;
}

TEST_F(FsHandlesTest, WritingInThePerUserGameFolder)
{
    std::string home = root + "\\home";
    // With a home folder given, ordinary writes go below home\\main and leave the base folder
    // alone. Missing folders such as "sub" are made by the open.
    StartFileSystem(root, home);
    FileHandle f = FS_FOpenFileWrite("sub/out.txt");
    ASSERT_NE(f, 0);
    EXPECT_EQ(FS_Write("line\n", 5, f), 5);
    EXPECT_GT(FS_Printf(f, "%d %s\n", 42, "x"), 0);
    FS_FCloseFile(f);
    EXPECT_EQ(ReadWholeFile(home + "\\main\\sub\\out.txt"), "line\r\n42 x\r\n");   // text mode

    f = FS_FOpenFileAppend("sub/out.txt");
    ASSERT_NE(f, 0);
    FS_Write("more", 4, f);
    FS_FCloseFile(f);
    EXPECT_EQ(ReadWholeFile(home + "\\main\\sub\\out.txt"), "line\r\n42 x\r\nmore");

    // The second argument sends the file to the application data folder, even though a home folder
    // is set.
    f = FS_FOpenFileWrite("app.txt", true);
    ASSERT_NE(f, 0);
    FS_FCloseFile(f);
    EXPECT_TRUE(FileExists(appData + "\\main\\app.txt"));

    // The whole-file writes come in two kinds: FS_WriteFile keeps the bytes as they are, while
    // FS_WriteTextFile turns "\n" into "\r\n". Binary data sent through the text form would change
    // in length.
    EXPECT_EQ(FS_WriteFile("binary.dat", "a\nb", 3), 1);
    EXPECT_EQ(ReadWholeFile(home + "\\main\\binary.dat"), "a\nb");
    EXPECT_EQ(FS_WriteTextFile("text.txt", "a\nb"), 1);
    EXPECT_EQ(ReadWholeFile(home + "\\main\\text.txt"), "a\r\nb");
    EXPECT_EQ(FS_WriteFileToDir("cfg.cfg", "players", appData.c_str(), "seta x 1\n", 9), 1);
    EXPECT_EQ(ReadWholeFile(appData + "\\players\\cfg.cfg"), "seta x 1\n");
    EXPECT_STREQ(FS_GetUserFolder(), (home + "\\main").c_str());
    // Handle 0, the result of a failed open, transfers nothing and returns 0. The read is given a
    // null buffer, so it must be turned away before the buffer is touched.
    EXPECT_EQ(FS_Write("x", 1, 0), 0);
    EXPECT_EQ(FS_Read(nullptr, 1, 0), 0);

    // With "fs_debug", a whole-file write names the path its open takes.
    SetDvar("fs_debug", "1");
    g_console.clear();
    EXPECT_EQ(FS_WriteFile("debug.dat", "d", 1), 1);
    EXPECT_NE(g_console.find("FS_FOpenFileWriteToDirForThread: " + home + "\\main\\debug.dat\n"), std::string::npos)
        << g_console;
    SetDvar("fs_debug", "0");
}

// The test seam's fault holds until the end of the scope.
struct WriteFault
{
    // Writes are counted from 1, so by default the fault starts at the first. Passing 2 lets one
    // write through and strikes at the next.
    WriteFault(FsWriteFault fault, int fromWrite = 1) { FS_SetWriteFaultForTest(fault, fromWrite); }
    ~WriteFault() { FS_SetWriteFaultForTest(FS_WRITE_FAULT_NONE); }
};

// A whole-file write that fails anywhere (a full disk taking part of a write,
// or taking it into the buffer and failing the close, the file held by
// another program, a second writer of the same file) says so and leaves the
// file that was there; no temporary stays, and the next write succeeds.
TEST_F(FsHandlesTest, FailedWholeFileWritesKeepTheOldFile)
{
    std::string home = root + "\\home";
    StartFileSystem(root, home);
    const std::string target = appData + "\\players\\list.txt";
    const std::string temporary = target + ".tmp";
    struct Case
    {
        const char *what;
        FsWriteFault fault;
        const char *heldOpen;   // a file the test holds open without sharing
        const char *message;
    };
    // The new contents go to a ".tmp" file first, which then takes the target's place; that is why
    // the old file can survive. heldOpen is the ending added to the target's name to pick the file
    // to block. A blocked temporary fails at the open, and the other cases fail later, so the
    // messages differ.
    const Case cases[] = {
        {"a short write", FS_WRITE_FAULT_SHORT, nullptr, "WARNING: Failed to write list.txt\n"},
        {"a failed close", FS_WRITE_FAULT_LOST, nullptr, "WARNING: Failed to write list.txt\n"},
        {"the file in use", FS_WRITE_FAULT_NONE, "", "WARNING: Failed to write list.txt\n"},
        {"a second writer", FS_WRITE_FAULT_NONE, ".tmp", "Failed to open list.txt\n"},
    };
    const std::string old = "123 kept\r\n456 also kept\r\n";
    const std::string replacement = "789 new\r\n";
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteText(target, old);
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.heldOpen)
        {
            // A share mode of 0 keeps every other open out while this handle lives. OPEN_ALWAYS
            // creates the file if it is not there, which the temporary is not.
            held = CreateFileA((target + c.heldOpen).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        g_console.clear();
        {
            // The inner scope ends the fault right after the failing call, so the second write
            // further down runs without it.
            WriteFault fault(c.fault);
            EXPECT_EQ(
                FS_WriteFileToDir("list.txt", "players", appData.c_str(), replacement.data(), (int)replacement.size()),
                0);
        }
        // Released before the checks, because the exclusive handle would also keep the test from
        // reading the target.
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_NE(g_console.find(c.message), std::string::npos) << g_console;
        EXPECT_EQ(ReadWholeFile(target), old);
        // In this case the temporary was created by the test itself, and the refused writer had no
        // claim to it. It is removed here so that the next check is about files the writer left
        // behind.
        if (c.heldOpen && c.heldOpen[0])
            DeleteFileA(temporary.c_str());   // the other writer's
        EXPECT_FALSE(FileExists(temporary));

        EXPECT_EQ(
            FS_WriteFileToDir("list.txt", "players", appData.c_str(), replacement.data(), (int)replacement.size()), 1);
        EXPECT_EQ(ReadWholeFile(target), replacement);
        EXPECT_FALSE(FileExists(temporary));
    }

    // The same faults through a handle of one's own: the checked close tells.
    for (FsWriteFault kind : {FS_WRITE_FAULT_SHORT, FS_WRITE_FAULT_LOST, FS_WRITE_FAULT_NONE})
    {
        SCOPED_TRACE(kind);
        FileHandle f = FS_FOpenFileWrite("handle.txt");
        ASSERT_NE(f, 0);
        // Declared after the open, the fault lasts until the end of this round. The first write
        // passes and the second is the one hit.
        WriteFault fault(kind, 2);
        EXPECT_EQ(FS_Write("one ", 4, f), 4);
        // The result is not checked here, because a write that is lost in the buffer may look
        // successful. FS_FCloseWrittenFile gives the verdict for all the writes together.
        FS_Write("two", 3, f);
        EXPECT_EQ(FS_FCloseWrittenFile(f), kind == FS_WRITE_FAULT_NONE);
    }
    // The round without a fault comes last and opens the file anew, so its full text is what
    // remains.
    EXPECT_EQ(ReadWholeFile(home + "\\main\\handle.txt"), "one two");
}

// A copy the disk does not take whole (a write it cuts short, or the end lost
// in the buffer) leaves the copy that was there and no temporary, and is no
// reason to end the program: it is a warning, and the next copy succeeds.
// The unix device that is always full takes a copy too big to be buffered.
TEST_F(FsHandlesTest, ACopyTheDiskDoesNotTakeLeavesTheOldCopy)
{
    StartFileSystem(root);
    const std::string from = root + "\\copy\\source.txt";
    const std::string to = root + "\\copy\\deep\\target.txt";
    WriteText(from, "the source");
    WriteText(to, "the old copy");
    for (FsWriteFault kind : {FS_WRITE_FAULT_SHORT, FS_WRITE_FAULT_LOST})
    {
        SCOPED_TRACE(kind);
        g_console.clear();
        // RaiseOf catches an error that the copy might raise, so it shows up as a failed check
        // with its message. A code of -1 means that none was raised.
        testerrors::Raised raised;
        {
            WriteFault fault(kind);
            raised = testerrors::RaiseOf([&] { FS_CopyFile(from.c_str(), to.c_str()); });
        }
        EXPECT_EQ(-1, raised.code) << raised.message;
        EXPECT_NE(g_console.find("WARNING: Failed to write " + to + "\n"), std::string::npos) << g_console;
        EXPECT_EQ(ReadWholeFile(to), "the old copy");
        EXPECT_FALSE(FileExists(to + ".tmp"));
    }
    // The faults have ended with their scopes, so this is the plain copy that must replace the old
    // one.
    FS_CopyFile(from.c_str(), to.c_str());
    EXPECT_EQ(ReadWholeFile(to), "the source");
    EXPECT_FALSE(FileExists(to + ".tmp"));

    // 65536 bytes are more than the copy is expected to hold in a buffer, so the failure comes
    // during the writing. Only the absence of an error is checked, not what became of the target.
    WriteText(from, std::string(1 << 16, 'x'));
    const testerrors::Raised raised = testerrors::RaiseOf([&] { FS_CopyFile(from.c_str(), "Z:\\dev\\full"); });
    EXPECT_EQ(-1, raised.code) << raised.message;
}

// A rename onto a file that is there falls back to a copy; when the disk
// does not take the copy, the file being moved stays where it was.
TEST_F(FsHandlesTest, ARenameWhoseCopyFailsKeepsTheSource)
{
    WriteText(appData + "\\saved\\slot.txt", "new slot");
    WriteText(appData + "\\saved\\slot2.txt", "old slot");
    StartFileSystem(root);
    {
        // The target exists, so the rename turns into a copy and the fault strikes there. The
        // source may be deleted only once the copy is known to be whole, or both versions of the
        // slot could be lost.
        WriteFault fault(FS_WRITE_FAULT_SHORT);
        FS_SV_Rename("saved/slot.txt", "saved/slot2.txt");
    }
    EXPECT_EQ(ReadWholeFile(appData + "\\saved\\slot.txt"), "new slot");
    EXPECT_EQ(ReadWholeFile(appData + "\\saved\\slot2.txt"), "old slot");

    // The same call without the fault replaces the target and removes the source, which shows that
    // the failed attempt left nothing in its way.
    FS_SV_Rename("saved/slot.txt", "saved/slot2.txt");
    EXPECT_FALSE(FileExists(appData + "\\saved\\slot.txt"));
    EXPECT_EQ(ReadWholeFile(appData + "\\saved\\slot2.txt"), "new slot");
}

TEST_F(FsHandlesTest, PerUserFileOperations)
{
    WriteText(appData + "\\saved\\slot.txt", "slot");
    WriteText(appData + "\\players\\profile.txt", "profile");
    WriteText(appData + "\\main\\deleteme.txt", "x");
    WriteText(base + "\\main_shared\\over.txt", "old contents");
    // The file is made read-only so that the overwrite below has to get past the attribute as well
    // as find the file.
    SetFileAttributesA((base + "\\main_shared\\over.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    StartFileSystem(root);

    FileHandle f = 0;
    EXPECT_EQ(FS_SV_FOpenFileRead("saved/slot.txt", &f), 4);
    ASSERT_NE(f, 0);
    FS_FCloseFile(f);
    // A missing file gives 0, which could also be a length, so callers have to look at the handle.
    EXPECT_EQ(FS_SV_FOpenFileRead("saved/none.txt", &f), 0);
    EXPECT_EQ(f, 0);
    EXPECT_TRUE(FS_AppDataFileExists("saved/slot.txt"));
    // "saved" exists but is a folder, and that does not count as a file.
    EXPECT_FALSE(FS_AppDataFileExists("saved"));

    // The two renames start from different folders: FS_SV_Rename takes paths from the application
    // data root, and FS_Rename takes names inside its players folder.
    FS_SV_Rename("saved/slot.txt", "saved/slot2.txt");
    EXPECT_EQ(ReadWholeFile(appData + "\\saved\\slot2.txt"), "slot");
    FS_Rename("profile.txt", "renamed.txt");
    EXPECT_EQ(ReadWholeFile(appData + "\\players\\renamed.txt"), "profile");
    EXPECT_TRUE(FS_DeletePlayerFile("renamed.txt"));
    EXPECT_FALSE(FS_DeletePlayerFile("renamed.txt"));
    // FS_Delete works in the main folder of the per-user tree, not in players. An empty name is
    // refused, as it would leave the folder itself as the path.
    EXPECT_TRUE(FS_Delete("deleteme.txt"));
    EXPECT_FALSE(FS_Delete(""));

    char osPath[FS_MAX_OSPATH];
    // Here 0 means that the file was found and its path written.
    EXPECT_EQ(FS_GetLooseFilePath(osPath, "over.txt"), 0);
    EXPECT_STREQ(osPath, (base + "\\main_shared\\over.txt").c_str());
    // The old contents are longer than the new, so reading back exactly "new" shows that the file
    // is emptied when it is opened.
    f = FS_FOpenFileOverWrite("over.txt");
    ASSERT_NE(f, 0);
    FS_Write("new", 3, f);
    FS_FCloseFile(f);
    EXPECT_EQ(ReadWholeFile(base + "\\main_shared\\over.txt"), "new");
    // Overwriting never creates a file. A name without a loose copy raises a drop error, so
    // callers cannot take a null handle for the answer.
    EXPECT_EQ(DropErrorOf([] { FS_FOpenFileOverWrite("absent.txt"); }),
              "FS_FOpenFileOverWrite: Failed to open absent.txt for writing.  It either does not exist or is in a "
              "zqd file.");

    // The folders of the target are made by the copy. Both arguments are full paths and do not go
    // through the search path.
    FS_CopyFile((base + "\\main_shared\\over.txt").c_str(), (root + "\\copy\\deep\\over.txt").c_str());
    EXPECT_EQ(ReadWholeFile(root + "\\copy\\deep\\over.txt"), "new");
}
} // namespace
