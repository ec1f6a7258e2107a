// The search path over a generated game tree: the order of folders and
// archives, the language filter, archive naming rules, member tables and
// checksums, refused names and damaged archives.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "core/fs_handles.h"
#include "core/fs_searchpath.h"
#include "core/fs_zipreader.h"
#include "tests/support/test_fs.h"

namespace
{
using namespace fstest;

// Archives by base name, folders by folder name, in search order.
std::vector<std::string> SearchPathNames()
{
    std::vector<std::string> names;
    for (SearchPath *sp = searchPathHead; sp; sp = sp->next)
        names.push_back(sp->zqd ? sp->zqd->baseName : sp->searchFolder->folder);
    return names;
}

SearchPathArchive *FindArchive(const char *baseName)
{
    for (SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (sp->zqd && !I_stricmp(sp->zqd->baseName, baseName))
            return sp->zqd;
    }
    return nullptr;
}

class FsSearchPathTest : public TreeTest
{
};

// The tree of the order test: two base archives, localized archives, a
// localized folder, a shared folder with an archive of its own.
void WriteOrderTree(const std::string &base)
{
    WriteZip(base + "\\main\\zq_00.zqd", {{"order.txt", "zq_00"}, {"only00.txt", "x"}});
    WriteZip(base + "\\main\\zq_01.zqd", {{"order.txt", "zq_01"}});
    WriteZip(base + "\\main\\localized_english_zq00.zqd", {{"order.txt", "en"}, {"lang.txt", "english"}});
    WriteZip(base + "\\main\\localized_french_zq00.zqd", {{"lang.txt", "french"}});
    WriteText(base + "\\main\\english\\folder.txt", "english folder");
    WriteZip(base + "\\main_shared\\shared.zqd", {{"order.txt", "shared"}, {"shared.txt", "s"}});
}

TEST_F(FsSearchPathTest, OrderPutsArchivesBeforeTheirFolderAndLocalizedLocationsLast)
{
    WriteOrderTree(base);
    StartFileSystem(root);
    std::vector<std::string> expected = {"zq_01",   "zq_00",         "main", "shared", "main_shared", "players",
                                         "localized_french_zq00", "localized_english_zq00", "main/english"};
    EXPECT_EQ(SearchPathNames(), expected);
    EXPECT_STREQ(currentGameFolder, "main");
    EXPECT_EQ(ReadThroughSearchPath("order.txt"), "zq_01");   // the name that sorts last wins
    EXPECT_EQ(ReadThroughSearchPath("ONLY00.TXT"), "x");      // case does not matter
    EXPECT_EQ(ReadThroughSearchPath("shared.txt"), "s");
    EXPECT_EQ(ReadThroughSearchPath("folder.txt"), "english folder");   // localized loose files are allowed
    EXPECT_NE(g_console.find("Current search path:"), std::string::npos);
    EXPECT_NE(g_console.find("files in zqd files"), std::string::npos);
}

TEST_F(FsSearchPathTest, LanguageFilterFollowsLocLanguageAndIgnoreLocalized)
{
    WriteOrderTree(base);
    StartFileSystem(root);
    EXPECT_EQ(ReadThroughSearchPath("lang.txt"), "english");
    EXPECT_TRUE(FS_LanguageHasAssets(0));
    EXPECT_TRUE(FS_LanguageHasAssets(1));
    EXPECT_FALSE(FS_LanguageHasAssets(2));

    SetDvar("loc_language", "1");   // french
    EXPECT_EQ(ReadThroughSearchPath("lang.txt"), "french");
    EXPECT_EQ(ReadThroughSearchPath("folder.txt"), "<missing>");   // the english folder is left out

    SetDvar("loc_language", "0");
    SetDvar("fs_ignoreLocalized", "1");
    EXPECT_EQ(ReadThroughSearchPath("lang.txt"), "<missing>");
    FS_PrintSearchPath(true);
    EXPECT_NE(g_console.find("    localized assets are being ignored\n"), std::string::npos);
    SetDvar("fs_ignoreLocalized", "0");
}

TEST_F(FsSearchPathTest, HomePathSearchedBeforeBasePathOnlyWhenItDiffers)
{
    WriteText(base + "\\main\\order.cfg", "base");
    std::string home = root + "\\home";
    WriteText(home + "\\main\\order.cfg", "home");
    StartFileSystem(root, home);
    EXPECT_EQ(ReadThroughSearchPath("order.cfg"), "home");
    EXPECT_EQ(SearchPathNames().front(), "main");
    EXPECT_STREQ(searchPathHead->searchFolder->path, home.c_str());

    StartFileSystem(root);   // home equal to base: one "main" only
    int mainFolders = 0;
    for (const std::string &name : SearchPathNames())
        mainFolders += name == "main";
    EXPECT_EQ(mainFolders, 1);
    EXPECT_EQ(ReadThroughSearchPath("order.cfg"), "base");
}

TEST_F(FsSearchPathTest, ArchiveNamingRules)
{
    WriteZip(base + "\\main\\localized_french_zq00.zqd", {{"fr.txt", "fr"}});
    WriteZip(base + "\\main\\localized__zq00.zqd", {{"none.txt", "x"}});
    WriteZip(base + "\\main\\localized_klingon_zq00.zqd", {{"kl.txt", "x"}});
    WriteZip(base + "\\main\\patch.zqd", {{"patch.txt", "x"}});            // not "zq_" in the base folder
    WriteZip(base + "\\main_shared\\patch.zqd", {{"shared.txt", "x"}});    // any name elsewhere
    StartFileSystem(root);

    SearchPath *french = nullptr;
    for (SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (sp->zqd && !strcmp(sp->zqd->baseName, "localized_french_zq00"))
            french = sp;
    }
    ASSERT_NE(french, nullptr);
    EXPECT_EQ(french->isLocalized, 1);
    EXPECT_EQ(french->language, 1);
    EXPECT_NE(g_console.find("localized__zq00.zqd has invalid name (no language specified)"), std::string::npos);
    EXPECT_NE(g_console.find("localized_klingon_zq00.zqd has invalid name (bad language name specified)"),
              std::string::npos);
    EXPECT_NE(g_console.find("WARNING: Invalid ZQD patch.zqd in \\main.\n"), std::string::npos);
    EXPECT_EQ(FindArchive("localized_klingon_zq00"), nullptr);
    ASSERT_NE(FindArchive("patch"), nullptr);
    EXPECT_STREQ(FindArchive("patch")->folderName, "main_shared");
}

TEST_F(FsSearchPathTest, MoreThan1024ArchivesWarnAndLoadTheFirst1024)
{
    std::string folder = base + "\\main_shared";
    MakeFolders(folder);
    for (int i = 0; i < 1025; ++i)
        WriteZip(folder + "\\" + std::to_string(10000 + i) + ".zqd", {{"f.txt", "f"}});
    StartFileSystem(root);
    int archives = 0;
    for (SearchPath *sp = searchPathHead; sp; sp = sp->next)
        archives += sp->zqd != nullptr;
    EXPECT_EQ(archives, 1024);
    EXPECT_NE(g_console.find("WARNING: Exceeded max number of zqd files in " + base + "/main_shared (%1/%1)\n"),
              std::string::npos)
        << g_console.substr(0, 2000);
}

TEST_F(FsSearchPathTest, MemberTableBucketsHashAndChecksums)
{
    std::vector<std::pair<std::string, std::string>> members;
    for (int i = 0; i < 1024; ++i)
        members.push_back({"m/" + std::to_string(i) + ".txt", std::to_string(i)});
    WriteZip(base + "\\main\\zq_00.zqd", members);
    members.pop_back();
    WriteZip(base + "\\main\\zq_01.zqd", members);
    WriteZip(base + "\\main\\zq_02.zqd", {{"Twin.TXT", "text"}, {"twin.cfg", "config"}, {"empty.txt", ""}});
    // No members: only an end record, behind a stub as self-extracting
    // archives have one.
    WriteText(base + "\\main\\zq_03.zqd", std::string("stub-before-zip!") + std::string("PK\x05\x06", 4) +
                                               std::string(18, '\0'));
    StartFileSystem(root);

    EXPECT_EQ(FindArchive("zq_00")->bucketCount, 2048);
    EXPECT_EQ(FindArchive("zq_01")->bucketCount, 1024);
    EXPECT_EQ(FindArchive("zq_03")->bucketCount, 1);
    EXPECT_EQ(FindArchive("zq_03")->memberCount, 0);

    // Names that differ only in the extension share a bucket and are told
    // apart by the whole name; member names are kept in lower case.
    SearchPathArchive *twins = FindArchive("zq_02");
    EXPECT_EQ(FS_HashFileName("twin.txt", twins->bucketCount), FS_HashFileName("TWIN.cfg", twins->bucketCount));
    EXPECT_EQ(FS_HashFileName("a\\b", 1024), FS_HashFileName("a/b", 1024));
    EXPECT_EQ(ReadThroughSearchPath("twin.txt"), "text");
    EXPECT_EQ(ReadThroughSearchPath("twin.cfg"), "config");
    EXPECT_EQ(ReadThroughSearchPath("empty.txt"), "");

    // The checksum is the CRC-32 of the CRCs of the members that are not
    // empty, in directory order.
    uint32_t crcs[2] = {Com_Crc32(0, "text", 4), Com_Crc32(0, "config", 6)};
    EXPECT_EQ((uint32_t)twins->checksum, Com_Crc32(0, crcs, sizeof(crcs)));
    EXPECT_EQ(twins->seededChecksum, twins->checksum);   // no feed
    EXPECT_EQ(ReadThroughSearchPath("m/1000.txt"), "1000");
}

TEST_F(FsSearchPathTest, RestartWithChecksumFeedSeedsTheChecksumsAndClearsReferences)
{
    WriteZip(base + "\\main\\zq_00.zqd", {{"data.bin", "payload"}});
    WriteText(base + "\\main\\default.cfg", "// defaults\n");
    StartFileSystem(root);
    EXPECT_EQ(ReadThroughSearchPath("data.bin"), "payload");
    ASSERT_NE(fs_referencedZqds, nullptr);
    int plain = FindArchive("zq_00")->checksum;

    FS_Restart(12345);
    SearchPathArchive *zqd = FindArchive("zq_00");
    ASSERT_NE(zqd, nullptr);
    EXPECT_EQ(zqd->checksum, plain);
    uint32_t crc = Com_Crc32(0, "payload", 7);
    EXPECT_EQ((uint32_t)zqd->seededChecksum, Com_Crc32(12345, &crc, 4));
    EXPECT_EQ(fs_referencedZqds, nullptr);
    EXPECT_EQ(zqd->isReferenced, 0);
    checksumFeed = 0;
}

TEST_F(FsSearchPathTest, RestartWithoutDefaultCfgFallsBackToTheLastValidFolders)
{
    WriteText(base + "\\main\\default.cfg", "// defaults\n");
    StartFileSystem(root);
    std::string elsewhere = root + "\\elsewhere";
    MakeFolders(elsewhere + "\\main");
    SetDvar("fs_basepath", elsewhere.c_str());
    SetDvar("fs_homepath", elsewhere.c_str());
    std::string error = DropErrorOf([] { FS_Restart(0); });
    EXPECT_EQ(error, "Invalid game folder\n");
    EXPECT_STREQ(Dvar_GetString("fs_basepath"), base.c_str());
    EXPECT_EQ(ReadThroughSearchPath("default.cfg"), "// defaults\n");
}

TEST_F(FsSearchPathTest, DamagedArchivesAreReportedByNameAndSkipped)
{
    WriteZip(base + "\\main\\zq_00.zqd", {{"good.txt", "good"}});
    WriteText(base + "\\main\\zq_01.zqd", "this is not a zip archive at all");
    // Truncated: the end of the central directory is gone.
    WriteZip(base + "\\main\\zq_02.zqd", {{"cut.txt", std::string(4000, 'c')}});
    std::string cut = ReadWholeFile(base + "\\main\\zq_02.zqd");
    WriteText(base + "\\main\\zq_02.zqd", cut.substr(0, cut.size() / 2));
    // A central-directory entry whose signature is broken.
    WriteZip(base + "\\main\\zq_03.zqd", {{"a.txt", "a"}, {"b.txt", "b"}});
    std::string broken = ReadWholeFile(base + "\\main\\zq_03.zqd");
    size_t second = broken.rfind("PK\x01\x02");
    ASSERT_NE(second, std::string::npos);
    broken[second + 2] = 9;
    WriteText(base + "\\main\\zq_03.zqd", broken);
    // A member whose compressed data is damaged: the archive loads, the
    // member cannot be read whole.
    WriteZip(base + "\\main\\zq_04.zqd", {{"bad.txt", std::string(3000, 'z') + "tail"}});
    std::string data = ReadWholeFile(base + "\\main\\zq_04.zqd");
    for (size_t i = 40; i < 60 && i < data.size(); ++i)
        data[i] = (char)0xA5;
    WriteText(base + "\\main\\zq_04.zqd", data);

    // A member whose local header is broken: the walk goes on to the next
    // location that holds the name.
    WriteZip(base + "\\main\\zq_05.zqd", {{"hdr.txt", "archive copy"}});
    std::string header = ReadWholeFile(base + "\\main\\zq_05.zqd");
    header[1] = 'X';
    WriteText(base + "\\main\\zq_05.zqd", header);
    WriteText(base + "\\main_shared\\hdr.txt", "loose copy");

    StartFileSystem(root);
    for (const char *name : {"zq_01.zqd", "zq_02.zqd", "zq_03.zqd"})
    {
        EXPECT_NE(g_console.find(std::string("main\\") + name + " is not a readable zip archive"), std::string::npos)
            << name << "\n" << g_console;
    }
    EXPECT_EQ(FindArchive("zq_01"), nullptr);
    EXPECT_EQ(FindArchive("zq_02"), nullptr);
    EXPECT_EQ(FindArchive("zq_03"), nullptr);
    EXPECT_EQ(ReadThroughSearchPath("good.txt"), "good");
    EXPECT_EQ(ReadThroughSearchPath("bad.txt"), "<missing>");
    EXPECT_NE(g_console.find("could only read 0 of 3004 bytes of bad.txt"), std::string::npos);
    EXPECT_EQ(ReadThroughSearchPath("hdr.txt"), "loose copy");
    EXPECT_NE(g_console.find("WARNING: hdr.txt in " + base + "\\main\\zq_05.zqd is damaged"), std::string::npos);
    EXPECT_EQ(wholeFileBuffersOut, 0);
    for (int f = 1; f < FS_MAX_FILE_HANDLES; ++f)
        EXPECT_EQ(fsh[f].file, nullptr) << f;
}

TEST_F(FsSearchPathTest, UnsafeOutsideNamesAreRefused)
{
    WriteZip(base + "\\main_shared\\bad name.zqd", {{"spaced.txt", "x"}});
    WriteZip(base + "\\main_shared\\fine-name_1.zqd", {{"fine.txt", "fine"}});
    WriteZip(root + "\\appdata\\usermaps\\mymap\\mymap.zqd", {{"maps/mymap.d3dbsp", "map"}});
    WriteZip(root + "\\outside\\evil.zqd", {{"evil.txt", "evil"}});
    StartFileSystem(root);
    EXPECT_EQ(FindArchive("bad name"), nullptr);
    EXPECT_NE(g_console.find("bad name.zqd skipped"), std::string::npos);
    EXPECT_EQ(ReadThroughSearchPath("fine.txt"), "fine");

    FS_AddUserMapDirectory("usermaps/../../outside");
    FS_AddUserMapDirectory("usermaps\\..\\..\\outside");
    FS_AddUserMapDirectory("elsewhere/mymap");
    EXPECT_EQ(FindArchive("evil"), nullptr);
    FS_AddUserMapDirectory("usermaps/mymap");
    ASSERT_NE(FindArchive("mymap"), nullptr);
    FS_AddUserMapDirectory("usermaps/mymap");   // once only
    int mymaps = 0;
    for (const std::string &name : SearchPathNames())
        mymaps += name == "mymap";
    EXPECT_EQ(mymaps, 1);
}

TEST_F(FsSearchPathTest, ModFolderMustLieBelowMods)
{
    struct Case
    {
        const char *game;
        bool accepted;
    };
    const Case cases[] = {
        {"mods/mymod", true}, {"MODS\\other", true}, {"../outside", false}, {"mods/../x", false},
        {"mods/a/b", false},  {"main", false},       {"mods/", false},       {"mods/a b", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FS_IsValidModFolder(c.game), c.accepted) << c.game;

    WriteText(root + "\\appdata\\mods\\mymod\\mod.cfg", "mod");
    StartFileSystem(root, "", "mods/mymod");
    EXPECT_STREQ(Dvar_GetString("fs_game"), "mods/mymod");
    EXPECT_STREQ(currentGameFolder, "mods/mymod");
    EXPECT_EQ(ReadThroughSearchPath("mod.cfg"), "mod");

    StartFileSystem(root, "", "../outside");
    EXPECT_STREQ(Dvar_GetString("fs_game"), "");
    EXPECT_STREQ(currentGameFolder, "main");
    EXPECT_NE(g_console.find("fs_game \"../outside\" refused"), std::string::npos);
}

// A game folder's name, and its localized folders' names, are searched whole
// or not at all: cut to a folder name's room they named another folder (the
// game folder itself, taken as a localized folder of another language).
TEST_F(FsSearchPathTest, AGameFolderNameTooLongForTheSearchPathIsNotSearched)
{
    // The folder of the longest name that fits, which every longer one cut names.
    const std::string cut = "b" + std::string(FS_MAX_FOLDER_NAME - 2, 'g');
    WriteZip(base + "\\" + cut + "\\b.zqd", {{"cut.txt", "cut"}});
    for (const int length : {(int)FS_MAX_FOLDER_NAME - 1, (int)FS_MAX_FOLDER_NAME, 200})
    {
        SCOPED_TRACE(length);
        const std::string name = "b" + std::string((size_t)length - 1, 'g');
        g_console.clear();
        FS_Shutdown();
        SetFileSystemDvars(root);
        SetDvar("fs_basegame", name.c_str());
        FS_InitFilesystem();
        const std::vector<std::string> names = SearchPathNames();
        const int copies = (int)std::count(names.begin(), names.end(), cut);
        if (length < FS_MAX_FOLDER_NAME)
        {
            EXPECT_EQ(1, copies);
            EXPECT_EQ("cut", ReadThroughSearchPath("cut.txt"));
            EXPECT_EQ(std::string::npos, g_console.find("localized & non-localized")) << g_console;
        }
        else
        {
            EXPECT_EQ(0, copies);
            EXPECT_EQ("<missing>", ReadThroughSearchPath("cut.txt"));
            EXPECT_NE(std::string::npos, g_console.find("refused: longer than 63 characters")) << g_console;
        }
        SetDvar("fs_basegame", "");
    }
}

TEST_F(FsSearchPathTest, ReaderAdditionsReopenAndGoToStoredPosition)
{
    WriteZip(base + "\\main\\zq_00.zqd", {{"one.txt", "1"}, {"two.txt", "22"}, {"three.txt", "333"}});
    StartFileSystem(root);
    SearchPathArchive *zqd = FindArchive("zq_00");
    ASSERT_NE(zqd, nullptr);
    void *copy = FS_ZipReopen(zqd->osPath, zqd->reader);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, zqd->reader);
    const ZqdFileEntry *entries = (const ZqdFileEntry *)zqd->entryBlock;
    ASSERT_EQ(zqd->memberCount, 3);
    EXPECT_STREQ(entries[1].name, "two.txt");
    EXPECT_EQ(FS_ZipGoToPosition(copy, entries[1].pos), UNZ_OK);
    char name[64];
    unz_file_info info;
    ASSERT_EQ(unzGetCurrentFileInfo(copy, &info, name, sizeof(name), nullptr, 0, nullptr, 0), UNZ_OK);
    EXPECT_STREQ(name, "two.txt");
    ASSERT_EQ(unzOpenCurrentFile(copy), UNZ_OK);
    char text[8] = {};
    EXPECT_EQ(unzReadCurrentFile(copy, text, sizeof(text)), 2);
    EXPECT_STREQ(text, "22");
    unzCloseCurrentFile(copy);
    unzClose(copy);
    EXPECT_EQ(FS_ZipGoToPosition(nullptr, 0), UNZ_PARAMERROR);
    EXPECT_EQ(FS_ZipReopen((root + "\\missing.zqd").c_str(), zqd->reader), nullptr);
}

// The archives are asked through one name table over the search path; what
// it answers must be what asking each archive in search order answers, and
// it must follow the path as the path changes.
TEST_F(FsSearchPathTest, NameTableAnswersAsTheArchivesInSearchOrder)
{
    WriteZip(base + "\\main\\zq_00.zqd", {{"both.txt", "zq_00"}, {"dup.txt", "first"}, {"Dup.TXT", "second"},
                                           {"UI\\Menu.txt", "menu"}, {"base.txt", "base"}});
    WriteZip(base + "\\main\\zq_01.zqd", {{"both.txt", "zq_01"}});
    WriteZip(base + "\\main\\localized_french_zq00.zqd", {{"lang.txt", "fr"}, {"base.txt", "fr"}});
    WriteZip(base + "\\main\\localized_english_zq00.zqd", {{"lang.txt", "en"}});
    // An archive behind a stub, as self-extracting ones are: the reader
    // keeps its directory in memory from where the records say it starts.
    WriteZip(root + "\\stubbed.zip", {{"stub/a.txt", "stubbed a"}, {"stub/b.txt", "stubbed b"}});
    WriteEveryByte(base + "\\main\\zq_02.zqd", std::string(300, 'S') + testfiles::ReadWholeFile(root + "\\stubbed.zip"));
    StartFileSystem(root);
    EXPECT_EQ(ReadThroughSearchPath("stub/b.txt"), "stubbed b");
    EXPECT_EQ(ReadThroughSearchPath("stub/a.txt"), "stubbed a");

    struct Case
    {
        const char *name;
        const char *read;
    };
    const Case cases[] = {
        {"both.txt", "zq_01"},       // the archive searched first
        {"dup.txt", "second"},       // of two members with one name, the later
        {"ui/menu.txt", "menu"},     // '\\' in a member name reads as '/'
        {"ui:MENU.txt", "menu"},     // and so does ':' in the name asked for
        {"base.txt", "base"},        // a non-localized archive before a localized one
        {"lang.txt", "en"},          // the language filter
        {"no/such.txt", "<missing>"},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(ReadThroughSearchPath(c.name), c.read) << c.name;
        EXPECT_EQ(FS_FOpenFileRead(c.name, nullptr), strcmp(c.read, "<missing>") ? 1 : -1) << c.name;
    }
    SetDvar("loc_language", "1");
    EXPECT_EQ(ReadThroughSearchPath("lang.txt"), "fr");
    SetDvar("fs_ignoreLocalized", "1");
    EXPECT_EQ(FS_FOpenFileRead("lang.txt", nullptr), -1);   // held by localized archives only
    EXPECT_EQ(FS_FOpenFileRead("base.txt", nullptr), 1);    // and by one that is not
    SetDvar("fs_ignoreLocalized", "0");
    SetDvar("loc_language", "0");

    // Archives added later (a user map's) are searched first.
    WriteZip(appData + "\\usermaps\\mymap\\mymap.zqd", {{"both.txt", "mymap"}, {"map.txt", "map"}});
    FS_AddUserMapDirectory("usermaps/mymap");
    EXPECT_EQ(ReadThroughSearchPath("both.txt"), "mymap");
    EXPECT_EQ(FS_FOpenFileRead("map.txt", nullptr), 1);

    // A localized archive goes in behind the others, the head of the path
    // staying as it was.
    WriteZip(base + "\\extra\\localized_english_zq50.zqd", {{"late.txt", "late"}, {"lang.txt", "late"}});
    SearchPath *head = searchPathHead;
    FS_LoadZqdsInFolder(base.c_str(), "extra");
    EXPECT_EQ(searchPathHead, head);
    EXPECT_EQ(ReadThroughSearchPath("late.txt"), "late");
    EXPECT_EQ(ReadThroughSearchPath("lang.txt"), "late");

    // A search path built again without an archive no longer finds its names.
    FS_Shutdown();
    ASSERT_TRUE(DeleteFileA((base + "\\main\\zq_01.zqd").c_str()));
    StartFileSystem(root);
    EXPECT_EQ(ReadThroughSearchPath("both.txt"), "zq_00");
    EXPECT_EQ(FS_FOpenFileRead("map.txt", nullptr), -1);
}

TEST_F(FsSearchPathTest, UserFolderEndsWithTheProgramFolders)
{
    char folder[FS_MAX_OSPATH];
    FS_GetUserFolder(CSIDL_LOCAL_APPDATA, folder);
    std::string text = folder;
    ASSERT_GT(text.size(), 15u);
    EXPECT_EQ(text.substr(text.size() - 15), "\\Norvane\\VrnAsh");
}
} // namespace
