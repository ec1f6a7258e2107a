// Listings through the search path, the file-system commands, the loaded,
// referenced and pure archive lists and the work-out of missing downloads.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "core/fs_handles.h"
#include "core/fs_purelist.h"
#include "core/fs_searchpath.h"
#include "client/client.h"
#include "tests/support/test_fs.h"

namespace
{
using namespace fstest;

// Runs the listing from the live search path head and returns a sorted copy, so the tests compare
// contents and not the order in which archives and folders were visited.
std::vector<std::string> Listed(const char *path, const char *extension, const char *filter = nullptr,
                                bool allowLoose = false)
{
    int count = 0;
    const char **names = FS_ListFilteredFiles(searchPathHead, path, extension, filter, allowLoose, &count);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(names[i]);
    // The terminator can only be checked when there is an array to index; a null list goes
    // straight to the free call.
    if (names)
    {
        EXPECT_EQ(names[count], nullptr);
    }
    Sys_FreeFileList(names);
    // Plain byte order: "A.d3dbsp" sorts ahead of "a.d3dbsp", and both sort ahead of
    // "loose.d3dbsp".
    std::sort(result.begin(), result.end());
    return result;
}

// Returns the first archive whose base name matches exactly, case included. Search path entries
// without an archive are skipped. The pointer is the search path's own, not a copy, and is null
// when nothing matches.
SearchPathArchive *FindArchive(const char *baseName)
{
    for (SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (sp->zqd && !strcmp(sp->zqd->baseName, baseName))
            return sp->zqd;
    }
    return nullptr;
}

class FsListingTest : public TreeTest
{
protected:
    // The pure list is global and the tests below fill it, so it is emptied here to keep entries
    // from carrying over into another test.
    void ResetFileSystemState() override
    {
        FS_ClearPureList();
    }

    // Must run before StartFileSystem, as the archive has to be on disk when the search path is
    // built. The Commands test counts the nine entries of this archive, folder entries included,
    // so adding one here changes its expected text.
    void WriteMapTree()
    {
        WriteZip(base + "\\main\\zq_00.zqd", {
                                                 {"maps/", ""},
                                                 {"maps/a.d3dbsp", "a"},
                                                 {"maps/Upper.D3DBSP", "u"},
                                                 {"maps/a.txt", "t"},
                                                 {"maps/sub/", ""},
                                                 {"maps/sub/b.d3dbsp", "b"},
                                                 {"mapsx/c.d3dbsp", "c"},
                                                 {"ui/", ""},
                                                 {"ui/main.menu", "m"},
                                             });
        WriteText(base + "\\main_shared\\maps\\loose.d3dbsp", "loose");
        // Differs from the archive's maps/a.d3dbsp only in case, which gives the listing a
        // duplicate to merge.
        WriteText(base + "\\main_shared\\maps\\A.d3dbsp", "also a");
        MakeFolders(base + "\\main_shared\\maps\\loosefolder");
    }

};

TEST_F(FsListingTest, ListingTakesOneFolderLevel)
{
    WriteMapTree();
    StartFileSystem(root);
    // Names of both kinds, each once whatever its case; the sub-folder and
    // the look-alike folder stay out.
    std::vector<std::string> maps = Listed("maps", "d3dbsp");
    // Five candidates shrink to three: a (archive and loose), loose and upper. ASSERT, because the
    // elements are indexed below.
    ASSERT_EQ(maps.size(), 3u);
    // Either spelling may survive the merge, so case is ignored here. Both "A" and "a" sort first,
    // which keeps index 0 right in both cases.
    EXPECT_TRUE(!I_stricmp(maps[0].c_str(), "a.d3dbsp"));
    EXPECT_EQ(maps[1], "loose.d3dbsp");
    // Stored as "Upper.D3DBSP": the extension matches whatever its case, and the archive name
    // comes back in lower case.
    EXPECT_EQ(maps[2], "upper.d3dbsp");
    EXPECT_EQ(Listed("maps/", "d3dbsp"), maps);
    EXPECT_EQ(Listed("maps/sub", "d3dbsp"), std::vector<std::string>{"b.d3dbsp"});
    EXPECT_EQ(Listed("maps", "menu"), std::vector<std::string>{});
    // A path that climbs with ".." yields an empty list, not an error.
    EXPECT_EQ(Listed("../maps", "d3dbsp"), std::vector<std::string>{});

    // The extension "/" asks for folders instead of files. mapsx is not among them: the archive
    // holds a file below it but no "mapsx/" entry of its own.
    std::vector<std::string> rootFolders = Listed("", "/");
    EXPECT_EQ(rootFolders, (std::vector<std::string>{"maps", "ui"}));
    EXPECT_EQ(Listed("maps", "/"), (std::vector<std::string>{"loosefolder", "sub"}));

    // With a filter every matching member is taken whole; loose names come
    // back as the folder listing gives them.
    std::vector<std::string> filtered = Listed("maps", "", "*d3dbsp");
    EXPECT_NE(std::find(filtered.begin(), filtered.end(), "maps/sub/b.d3dbsp"), filtered.end());
    // The path given was "maps", yet a member of mapsx is returned, so with a filter the path does
    // not confine archive members to that folder.
    EXPECT_NE(std::find(filtered.begin(), filtered.end(), "mapsx/c.d3dbsp"), filtered.end());
}

TEST_F(FsListingTest, LooseFilesAreListedOnlyWhenUnrestrictedOrAllowed)
{
    WriteMapTree();
    StartFileSystem(root);
    // Set after the start, so the restriction is seen to act at the time of the listing.
    SetDvar("fs_restrict", "1");
    std::vector<std::string> restricted = Listed("maps", "d3dbsp");
    // With loose files out, only the archive's spelling of "a" can appear, so an exact comparison
    // works here.
    EXPECT_EQ(restricted, (std::vector<std::string>{"a.d3dbsp", "upper.d3dbsp"}));
    EXPECT_EQ(Listed("maps", "d3dbsp", nullptr, true).size(), 3u);
    // Put back by hand. A failed EXPECT above still reaches this line; an ASSERT would leave the
    // test before it.
    SetDvar("fs_restrict", "0");
}

TEST_F(FsListingTest, GetFileListCopiesTheNamesThatFit)
{
    WriteZip(base + "\\main\\zq_00.zqd", {{"cfgs/one.cfg", "1"}, {"cfgs/two.cfg", "2"}, {"cfgs/three.cfg", "3"}});
    StartFileSystem(root);
    char buffer[64];
    EXPECT_EQ(FS_GetFileList("cfgs", "cfg", false, buffer, sizeof(buffer)), 3);
    // "one.cfg" (8) + "two.cfg" (8) = 16 used; "three.cfg" needs 9 + 16 + 2.
    EXPECT_EQ(FS_GetFileList("cfgs", "cfg", false, buffer, 27), 2);
    // The three names take 8 + 8 + 10 = 26 bytes, but the last is accepted only if its length +
    // used + 2 = 27 is below the buffer size: 27 fails, 28 passes. The sum is 27 whichever name
    // comes last, so the order of the listing does not matter.
    EXPECT_EQ(FS_GetFileList("cfgs", "cfg", false, buffer, 28), 3);
    EXPECT_EQ(FS_GetFileList("nothing", "cfg", false, buffer, sizeof(buffer)), 0);
}

// Three folders are made but two are listed: "bad name" is dropped for its space, while beta stays
// with an empty description because it has no description.txt.
TEST_F(FsListingTest, ModListNamesFoldersWithDescriptions)
{
    WriteText(appData + "\\mods\\alpha\\description.txt", std::string("Alpha mod ") + std::string(60, 'x'));
    MakeFolders(appData + "\\mods\\beta");
    MakeFolders(appData + "\\mods\\bad name");
    StartFileSystem(root);
    char buffer[512];
    int count = FS_GetFileList("$modlist", "", false, buffer, sizeof(buffer));
    std::vector<std::pair<std::string, std::string>> entries;
    const char *s = buffer;
    // The count is of mods, not strings. Each mod takes two strings back to back, name then
    // description, so every round steps over two terminators.
    for (int i = 0; i < count; ++i)
    {
        std::string name = s;
        s += name.size() + 1;
        std::string description = s;
        s += description.size() + 1;
        entries.push_back({name, description});
    }
    std::sort(entries.begin(), entries.end());
    ASSERT_EQ(count, 2);
    EXPECT_EQ(entries[0].first, "alpha");
    // The file holds 10 + 60 = 70 characters; 48 are kept, which leaves 10 + 38.
    EXPECT_EQ(entries[0].second, ("Alpha mod " + std::string(38, 'x')));   // 48 bytes at most
    EXPECT_EQ(entries[1].first, "beta");
    EXPECT_EQ(entries[1].second, "");
}

TEST_F(FsListingTest, Commands)
{
    WriteMapTree();
    StartFileSystem(root);
    // Printed text piles up in g_console, so it is cleared before a command whose output is
    // checked.
    g_console.clear();
    Cmd_ExecuteString(0, 0, "dir maps d3dbsp");
    EXPECT_EQ(g_console.find("Directory of maps d3dbsp\n---------------\n"), 0u) << g_console;
    EXPECT_NE(g_console.find("upper.d3dbsp\n"), std::string::npos);
    g_console.clear();
    Cmd_ExecuteString(0, 0, "dir");
    EXPECT_EQ(g_console, "usage: dir <directory> [extension]\n");

    g_console.clear();
    Cmd_ExecuteString(0, 0, "fdir *d3dbsp");
    EXPECT_EQ(g_console.find("---------------\n"), 0u);
    size_t a = g_console.find("maps/a.d3dbsp\n");
    size_t b = g_console.find("maps/sub/b.d3dbsp\n");
    size_t c = g_console.find("mapsx/c.d3dbsp\n");
    EXPECT_TRUE(a < b && b < c) << g_console;   // sorted
    EXPECT_NE(g_console.find(" files listed\n"), std::string::npos);
    g_console.clear();
    Cmd_ExecuteString(0, 0, "fdir");
    EXPECT_EQ(g_console.find("usage: fdir <filter>\n"), 0u);

    mainThreadFileTouched = 0;
    Cmd_ExecuteString(0, 0, "touchFile ui/main.menu");
    EXPECT_EQ(mainThreadFileTouched, 1);
    g_console.clear();
    Cmd_ExecuteString(0, 0, "touchFile");
    EXPECT_EQ(g_console, "Usage: touchFile <file>\n");

    g_console.clear();
    Cmd_ExecuteString(0, 0, "path");
    EXPECT_NE(g_console.find("Current language: english\nCurrent search path:\n"), std::string::npos);
    // Nine counts the folder entries "maps/", "maps/sub/" and "ui/" along with the six files.
    EXPECT_NE(g_console.find("zq_00.zqd (9 files)\n"), std::string::npos) << g_console;
    EXPECT_NE(g_console.find(base + "/main_shared\n"), std::string::npos);

    // Closing the file system also unregisters its commands, so this has to come last.
    FS_CloseAll();
    EXPECT_EQ(Cmd_FindCommand("dir"), nullptr);
}

TEST_F(FsListingTest, PureListChangesOnlyWhenItDiffers)
{
    WriteZip(base + "\\main\\zq_00.zqd", {{"a.bin", "a"}});
    WriteZip(base + "\\main\\zq_01.zqd", {{"b.bin", "b"}});
    StartFileSystem(root);
    const char *checksums = nullptr;
    const char *names = nullptr;
    FS_LoadedZqdChecksumsAndNames(&checksums, &names);
    std::string sums = checksums;
    std::string nameText = names;
    int zq00 = FindArchive("zq_00")->checksum;
    int zq01 = FindArchive("zq_01")->checksum;
    // The later archive is searched first and so is listed first. The checksum text ends in a
    // space, the name text does not.
    EXPECT_EQ(sums, std::to_string(zq01) + " " + std::to_string(zq00) + " ");
    EXPECT_EQ(nameText, "zq_01 zq_00");

    g_console.clear();
    EXPECT_EQ(FS_SetPureList(sums.c_str(), nameText.c_str()), 0);
    EXPECT_EQ(fs_numPure, 2);
    EXPECT_NE(g_console.find("Connected to a pure server.\n"), std::string::npos);
    g_console.clear();
    // The same list again is recognised as unchanged: nothing is printed and no restart is asked
    // for.
    EXPECT_EQ(FS_SetPureList(sums.c_str(), nameText.c_str()), 0);
    EXPECT_EQ(g_console, "");

    // A referenced archive missing from the new list asks for a restart.
    EXPECT_EQ(ReadThroughSearchPath("a.bin"), "a");
    ASSERT_NE(fs_referencedZqds, nullptr);
    EXPECT_STREQ(fs_referencedZqds->baseName, "zq_00");
    // The new list keeps only zq_01 while zq_00 is in use, hence 1. The list is replaced all the
    // same.
    EXPECT_EQ(FS_SetPureList(std::to_string(zq01).c_str(), "zq_01"), 1);
    EXPECT_EQ(fs_numPure, 1);

    EXPECT_EQ(DropErrorOf([] { FS_SetPureList("1 2", "one"); }), "zqd sum/name mismatch");
    EXPECT_EQ(FS_SetPureList("", ""), 0);
    EXPECT_EQ(fs_numPure, 0);
}

TEST_F(FsListingTest, ReferencedListsAndPureChecksums)
{
    WriteZip(base + "\\main\\zq_00.zqd", {{"code.bin", "c"}, {"notes.txt", "n"}});
    WriteZip(base + "\\main\\zq_01.zqd", {{"menu.menu", "m"}});
    WriteText(base + "\\main\\default.cfg", "// defaults\n");
    StartFileSystem(root);
    FS_Restart(77);
    EXPECT_EQ(ReadThroughSearchPath("menu.menu"), "m");   // menus do not count as a reference
    EXPECT_EQ(fs_referencedZqds, nullptr);
    EXPECT_EQ(ReadThroughSearchPath("code.bin"), "c");
    const char *checksums = nullptr;
    const char *names = nullptr;
    FS_ReferencedZqdChecksumsAndNames(&checksums, &names);
    SearchPathArchive *zq00 = FindArchive("zq_00");
    EXPECT_EQ(std::string(checksums), std::to_string(zq00->checksum) + " ");
    // Referenced names carry their game folder, unlike the bare names in the loaded list.
    EXPECT_EQ(std::string(names), "main/zq_00");

    looseFileMarker = 0;
    // 77 is the value handed to FS_Restart. It is combined by XOR with the seeded checksum of the
    // one referenced archive and with 1.
    int expected = 77 ^ zq00->seededChecksum ^ 1;
    EXPECT_EQ(std::string(FS_ReferencedZqdPureChecksums()),
              "@ " + std::to_string(zq00->seededChecksum) + " " + std::to_string(expected) + " ");
    // A non-zero marker is written between the archive checksums and the final number, which
    // itself stays the same. Zero leaves the field out.
    looseFileMarker = 5;
    EXPECT_EQ(std::string(FS_ReferencedZqdPureChecksums()),
              "@ " + std::to_string(zq00->seededChecksum) + " 5 " + std::to_string(expected) + " ");
    looseFileMarker = 0;
    checksumFeed = 0;

    // The parser is given no capacity, so both arrays are sized to the pure list maximum.
    int parsed[FS_MAX_PURE_ZQDS];
    const char *parsedNames[FS_MAX_PURE_ZQDS];
    EXPECT_EQ(FS_ParseChecksumList("5 6", "a b", parsed, parsedNames), 2);
    EXPECT_EQ(parsed[1], 6);
    EXPECT_STREQ(parsedNames[1], "b");
    // The parsed names are released through this call, which needs the number of names and sets it
    // to zero.
    int count = 2;
    FS_FreeFileList(&count, parsedNames);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(DropErrorOf([&] { FS_ParseChecksumList("5 6", "", parsed, parsedNames); }), "file sum/name mismatch");
}

// These functions work on names alone, so no file tree is needed. Base archives match in any case
// and with either slash, with 31 accepted and 32 not, and only under main.
TEST(FsArchiveNames, BaseServerAndShortMapNames)
{
    EXPECT_TRUE(FS_IsBaseZqd("main/zq_00"));
    EXPECT_TRUE(FS_IsBaseZqd("MAIN\\ZQ_31"));
    EXPECT_FALSE(FS_IsBaseZqd("main/zq_32"));
    EXPECT_FALSE(FS_IsBaseZqd("mods/x/zq_00"));
    EXPECT_TRUE(FS_IsBaseZqd("main/localized_english_zq07"));
    EXPECT_FALSE(FS_IsBaseZqd("mods/localized_english_zq07"));
    EXPECT_TRUE(FS_IsServerZqd("mods/x/My_SVR_Data"));
    EXPECT_FALSE(FS_IsServerZqd("mods/x/svr"));
    EXPECT_STREQ(FS_ShortMapName("maps/mp/mp_dome.d3dbsp"), "mp_dome");
    // Folder and extension are removed whatever their case, and the percent sign becomes an
    // underscore.
    EXPECT_STREQ(FS_ShortMapName("MAPS/MP/50%off.D3DBSP"), "50_off");
    EXPECT_STREQ(FS_ShortMapName("sp_level"), "sp_level");
}

TEST_F(FsListingTest, MissingDownloadsFromTheServersLists)
{
    WriteZip(base + "\\main\\zq_00.zqd", {{"a.bin", "a"}});
    WriteZip(appData + "\\usermaps\\mymap\\mymap.zqd", {{"maps/mymap.d3dbsp", "m"}});
    WriteText(appData + "\\mods\\mymod\\extra.zqd", "stale");
    StartFileSystem(root, "", "mods/mymod");
    int loaded = FindArchive("zq_00")->checksum;
    char buffer[1024];

    {
        const int checksums[] = {loaded, 1111, 2222};
        const char *names[] = {"main/zq_00", "mods/mymod/extra", "mods/mymod/zq_svr_00"};
        ServerZqdList list = {3, checksums, names};
        // One of three is wanted: zq_00 is loaded with the right checksum, the svr archive is a
        // server one and is passed over, and extra.zqd is on disk but does not match 1111.
        EXPECT_EQ(FS_CompareZqdList(&list, buffer, sizeof(buffer), false), 1);
        EXPECT_STREQ(buffer, "mods/mymod/extra.zqd (local file exists with wrong checksum)\n");
        EXPECT_EQ(FS_CompareZqdList(&list, buffer, sizeof(buffer), true), 1);
        // With the last argument true the result is a download list: each file is written twice,
        // each time after an "@".
        EXPECT_STREQ(buffer, "@mods/mymod/extra.zqd@mods/mymod/extra.zqd");
    }
    {
        // A user map's folder joins the search path and brings its archive.
        int mymap = 0;
        const int checksums[] = {0};
        const char *names[] = {"usermaps/mymap/mymap"};
        ServerZqdList list = {1, checksums, names};
        // Called for its side effect, so the result is ignored: the archive's checksum can be read
        // only once its folder has joined the search path.
        FS_CompareZqdList(&list, buffer, sizeof(buffer), false);
        ASSERT_NE(FindArchive("mymap"), nullptr);
        mymap = FindArchive("mymap")->checksum;
        const int present[] = {mymap};
        ServerZqdList again = {1, present, names};
        EXPECT_EQ(FS_CompareZqdList(&again, buffer, sizeof(buffer), false), 0);
        EXPECT_STREQ(buffer, "");
    }
    struct Case
    {
        const char *name;
        const char *buffer;
    };
    const Case undownloadable[] = {
        {"main/zq_05", "main/zq_05.zqd"},                           // a base archive
        {"other/thing", "other/thing.zqd"},                         // neither the mod nor a user map
        {"mods/mymod/../../../evil", "mods/mymod/../../../evil.zqd"},   // never reaches a path
        {"usermaps/a b/x", "usermaps/a b/x.zqd"},
    };
    // A result of 2 means the list cannot be met by downloading, and the buffer then names the
    // file that stopped it. The last case fails for the space in its folder name.
    for (const Case &c : undownloadable)
    {
        const int checksums[] = {4242};
        const char *names[] = {c.name};
        ServerZqdList list = {1, checksums, names};
        EXPECT_EQ(FS_CompareZqdList(&list, buffer, sizeof(buffer), false), 2) << c.name;
        EXPECT_STREQ(buffer, c.buffer);
    }
    {
        // A user map name with no folder part raises a drop error instead of returning 2.
        const int checksums[] = {1};
        const char *names[] = {"usermaps"};
        ServerZqdList list = {1, checksums, names};
        EXPECT_EQ(DropErrorOf([&] { FS_CompareZqdList(&list, buffer, sizeof(buffer), false); }),
                  ERR_LITERAL_MARKER "Invalid ZQD info from server: usermaps");
    }

    // Written after the start, so the comparison has to look at the disk. Its five bytes match the
    // first size below.
    WriteText(appData + "\\usermaps\\mymap\\mymap_load.ff", "12345");
    {
        // The folder comes from the map name without "_load": usermaps/mymap_load is looked for as
        // usermaps/mymap/mymap_load.ff. mod.ff does not exist, so it alone is missing.
        const char *names[] = {"usermaps/mymap_load", "mods/mymod/mod"};
        const int sizes[] = {5, 10};
        ServerFastFileList list = {2, names, sizes};
        EXPECT_EQ(FS_CompareFastFileList(&list, buffer, sizeof(buffer), false), 1);
        EXPECT_STREQ(buffer, "mods/mymod/mod.ff\n");
        // Size 6 against the 5 bytes on disk makes the load file wanted too, so both files appear
        // in the download list.
        const int otherSizes[] = {6, 10};
        ServerFastFileList changed = {2, names, otherSizes};
        EXPECT_EQ(FS_CompareFastFileList(&changed, buffer, sizeof(buffer), true), 1);
        EXPECT_STREQ(buffer, "@usermaps/mymap/mymap_load.ff@usermaps/mymap/mymap_load.ff@mods/mymod/mod.ff@mods/mymod/mod.ff");
    }
    {
        // Belongs to neither the mod nor a user map, so it cannot be fetched and the result is 2.
        const char *names[] = {"common_zone"};
        const int sizes[] = {100};
        ServerFastFileList list = {1, names, sizes};
        EXPECT_EQ(FS_CompareFastFileList(&list, buffer, sizeof(buffer), false), 2);
        EXPECT_STREQ(buffer, "common_zone.ff");
        const char *unsafe[] = {"usermaps/../../../x"};
        ServerFastFileList bad = {1, unsafe, sizes};
        EXPECT_EQ(FS_CompareFastFileList(&bad, buffer, sizeof(buffer), false), 2);
    }
}
} // namespace
