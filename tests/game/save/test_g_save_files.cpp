// Saved games as files and contexts: the names and folders, the states of a
// save from writing to the disk with the commands the clients are sent, the
// disk that takes fewer bytes, the versions read and refused, every refusal
// of a damaged file with its message, the save reused from memory, and the
// unsafe inputs: sizes, texts, names and script sources a file carries.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "clientgame/clientgame.h"
#include "game/g_records.h"
#include "game/g_init_seams.h"
#include "game/game.h"
#include "game/save/g_save_local.h"
#include "script/scr_compiler_local.h"
#include "server/server.h"
#include "tests/support/game_state_level.h"
#include "tests/support/save_file_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_files.h"
#include "tests/support/test_fs.h"
#include "tests/support/test_random.h"

using fstest::g_console;

namespace
{
const int kMap = 0x1234;

void RegisterOnce(const char *name, bool isBool)
{
    if (Dvar_FindVar(name))
        return;
    if (isBool)
        Dvar_RegisterBool(name, false, 0, name);
    else
        Dvar_RegisterString(name, "", 0, name);
}

class SaveFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        com_errorEntered = 0;
        root = fstest::MakeRoot("gsave");
        fstest::StartFileSystem(root);
        g_console.clear();
        Sys_SetConsoleCapture(fstest::CaptureConsole);
        for (const char *name : {"arcademode", "onlinegame", "zombiemode", "credits_active", "systemlink",
                                 "cl_paused", "developer_script"})
            RegisterOnce(name, true);
        for (const char *name : {"sv_lastSaveGame", "com_playerProfile", "mapname", "ui_campaign"})
            RegisterOnce(name, false);
        fstest::SetDvar("com_playerProfile", "");
        fstest::SetDvar("sv_lastSaveGame", "");
        fstest::SetDvar("mapname", "proving_ground");
        SaveGame_ResetForTest();
        SaveGame_TakeNotificationsForTest();
        // The saves hold the whole game state: none left by other tests.
        gamestatelevel::ClearPools();
        memset(g_entities, 0, sizeof(g_entities));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        g_entities[0].health = 100;
        // Without the script developer mode no source texts follow the parts.
        developer = Scr_IsDeveloper(SCRIPTINSTANCE_SERVER);
        developerScript = Scr_IsDeveloperScript(SCRIPTINSTANCE_SERVER);
        Scr_SetDebugFlags(SCRIPTINSTANCE_SERVER, false, false);
    }
    void TearDown() override
    {
        Scr_SetDebugFlags(SCRIPTINSTANCE_SERVER, developer, developerScript);
        g_entities[0].health = 0;
        for (const char *name : {"onlinegame", "systemlink", "zombiemode"})
            Dvar_SetBoolByName(name, false);
        fstest::SetDvar("com_playerProfile", "");
        SaveGame_ResetForTest();
        Sys_SetConsoleCapture(nullptr);
        FS_Shutdown();
        fstest::RemoveTree(root);
    }

    std::string PlayerPath(const std::string &path) const
    {
        std::string file = root + "\\appdata\\players\\" + path;
        for (char &c : file)
        {
            if (c == '/')
                c = '\\';
        }
        return file;
    }
    void WriteSave(const std::string &path, const std::string &bytes) const
    {
        fstest::WriteEveryByte(PlayerPath(path), bytes);
    }
    bool Exists(const std::string &path) const
    {
        FILE *f = fopen(PlayerPath(path).c_str(), "rb");
        if (f)
            fclose(f);
        return f != nullptr;
    }
    long LengthOf(const std::string &path) const
    {
        FILE *f = fopen(PlayerPath(path).c_str(), "rb");
        if (!f)
            return -1;
        fseek(f, 0, SEEK_END);
        const long length = ftell(f);
        fclose(f);
        return length;
    }

    static SvSaveRequest Request(const char *name, int type, int flags, uint8_t suppress = 0)
    {
        SvSaveRequest r = {};
        I_strncpyz(r.name, name, (int)sizeof(r.name));
        I_strncpyz(r.description, "a test save", (int)sizeof(r.description));
        r.type = type;
        r.flags = flags;
        r.suppressNotify = suppress;
        return r;
    }
    // Opens a save to load as the level start does; what it raised.
    static testerrors::Raised Open(const char *path, bool keepScripts = false, SaveGame **out = nullptr)
    {
        SaveGame *save = nullptr;
        bool reload = keepScripts;
        testerrors::Raised raised = testerrors::RaiseOf([&] { G_OpenLoadGame(path, kMap, &reload, &save); });
        if (out)
            *out = save;
        return raised;
    }
    // A save written, committed and waiting for the client, then written to
    // the disk once the client's part is in.
    void SaveToDisk(const char *name, int type = 2)
    {
        const SvSaveRequest r = Request(name, type, SAVE_FLAG_COMMIT | SAVE_FLAG_WRITE_TO_DEVICE);
        ASSERT_TRUE(G_SaveGame(&r, kMap));
        EXPECT_TRUE(SaveGame_IsCommitInProgress());
        CG_WriteClientSave();
        EXPECT_FALSE(SaveGame_IsCommitInProgress());
        SaveGame_FinishCommit();
    }

    std::string root;
    bool developer = false;
    bool developerScript = false;
};

TEST_F(SaveFilesTest, NamesBecomePathsUnderTheSaveFolder)
{
    const std::string name127(127, 'n');
    const std::string name128(128, 'n');
    const std::string path127 = "save/" + name127 + ".svg";
    // A profile's folder that leaves no room for the longest name.
    const std::string longProfile(120, 'p');
    const std::string longPath = "profiles/" + longProfile + "/" + path127;
    const struct
    {
        std::string name;
        int type;
        const char *profile;
        const char *path;     // null: refused
        std::string printed;
    } cases[] = {
        {"autosave/level1", 1, "", "save/autosave/level1.svg", ""},
        {"autosave\\level1", 1, "", "save/autosave/level1.svg", ""},
        {"AUTOSAVE\\level1", 2, "", "save/AUTOSAVE/level1.svg", ""},
        {"autosave/a/b", 1, "", "save/autosave/a-b.svg", ""},
        {"my/save", 1, "", "save/my-save.svg", ""},
        {"my\\save", 2, "", "save/my-save.svg", ""},
        {"my/save", 0, "", "save/my/save.svg", ""},
        {"Level_2-b", 1, "pat", "profiles/pat/save/Level_2-b.svg", ""},
        {"two words", 1, "", nullptr,
         "filename 'two words' has invalid character ( ) in filename.  Must use alphanumeric characters only.\n"},
        {"a.b", 0, "", nullptr,
         "filename 'a.b' has invalid character (.) in filename.  Must use alphanumeric characters only.\n"},
        {name127, 1, "", path127.c_str(), ""},
        {name128, 1, "", nullptr, "filename '" + name128 + "' is too long.\n"},
        {name127, 1, longProfile.c_str(), nullptr, "filename '" + longPath + "' is too long.\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        fstest::SetDvar("com_playerProfile", c.profile);
        g_console.clear();
        char out[SAVE_PATH_SIZE];
        const bool built = SaveGame_BuildFileName(c.name.c_str(), out, c.type);
        EXPECT_EQ(c.path != nullptr, built);
        if (c.path)
        {
            EXPECT_STREQ(c.path, out);
        }
        EXPECT_EQ(c.printed, g_console);
    }
}

TEST_F(SaveFilesTest, ASaveGoesThroughItsStatesAndTellsTheClients)
{
    SaveGame *a = SaveGame_GetContext(0);
    SaveGame *b = SaveGame_GetContext(1);
    EXPECT_EQ(a, SaveGame_GetCurrent());
    EXPECT_EQ(b, SaveGame_GetPending());
    EXPECT_EQ(1, a->hasBuffers);
    EXPECT_EQ(SAVE_GAME_BUFFER_SIZE, b->gameFile.bufferSize);
    EXPECT_EQ(SAVE_CLIENT_BUFFER_SIZE, b->clientFile.bufferSize);

    // Written, not committed: the pending context waits in state 4.
    const SvSaveRequest first = Request("first", 1, 0);
    ASSERT_TRUE(G_SaveGame(&first, kMap));
    EXPECT_EQ(SAVE_STATE_WRITTEN, b->state);
    EXPECT_EQ("5\n", SaveGame_TakeNotificationsForTest());
    EXPECT_NE(std::string::npos, g_console.find("G_WriteGame 'first' 'a test save'\n"));
    EXPECT_STREQ("save/first.svg", b->header.filename);
    EXPECT_EQ(SAVE_CURRENT_VERSION, b->header.saveVersion);
    EXPECT_EQ(kMap, b->header.mapChecksum);
    EXPECT_EQ((uint32_t)b->gameFile.pos, b->header.gameFileSize);
    EXPECT_EQ(0, b->header.untyped);
    EXPECT_STREQ("proving_ground", b->header.mapName);

    // Committing swaps the contexts: the newest save is current.
    ASSERT_TRUE(SaveGame_Commit(b));
    EXPECT_EQ(b, SaveGame_GetCurrent());
    EXPECT_EQ(a, SaveGame_GetPending());
    EXPECT_EQ(SAVE_STATE_COMMITTED, b->state);
    EXPECT_EQ(":\nS\n", SaveGame_TakeNotificationsForTest());
    EXPECT_STREQ("save/first.svg", Dvar_GetString("sv_lastSaveGame"));
    g_console.clear();
    EXPECT_FALSE(SaveGame_Commit(b));
    EXPECT_EQ("Attempting to commit an invalid save buffer\n", g_console);
    g_console.clear();
    EXPECT_EQ(0, SaveGame_WriteToDevice(a));
    EXPECT_EQ("Attempting to write an invalid save buffer\n", g_console);

    // A suppressed save sends no 'S'; an internal one leaves the last save's name.
    const SvSaveRequest quiet = Request("internal/quiet", 0, SAVE_FLAG_COMMIT, 1);
    ASSERT_TRUE(G_SaveGame(&quiet, kMap));
    EXPECT_EQ("5\n:\n", SaveGame_TakeNotificationsForTest());
    EXPECT_EQ(a, SaveGame_GetCurrent());
    EXPECT_EQ(1, a->header.untyped);
    EXPECT_STREQ("save/first.svg", Dvar_GetString("sv_lastSaveGame"));

    // Reading and finishing a load.
    SaveGame_BeginRead(a, (int)a->header.gameFileSize, 0);
    EXPECT_EQ(SAVE_STATE_READING, a->state);
    SaveGame_FinishLoad(a);
    EXPECT_EQ(SAVE_STATE_COMMITTED, a->state);

    // A bad name keeps the context writing and gives no save.
    const SvSaveRequest bad = Request("bad name", 1, 0);
    EXPECT_FALSE(G_SaveGame(&bad, kMap));
    EXPECT_EQ(SAVE_STATE_WRITING, SaveGame_GetPending()->state);

    // No save while the player is dead, but an untyped one.
    g_entities[0].health = 0;
    SaveGame_TakeNotificationsForTest();
    const SvSaveRequest dead = Request("dead", 1, 0);
    EXPECT_FALSE(G_SaveGame(&dead, kMap));
    EXPECT_EQ("", SaveGame_TakeNotificationsForTest());
    const SvSaveRequest untyped = Request("dead", 0, 0);
    EXPECT_TRUE(G_SaveGame(&untyped, kMap));
}

TEST_F(SaveFilesTest, ADeviceWriteWaitsForTheClientAndGoesThroughTheTemporaryFile)
{
    SaveToDisk("checkpoint", 1);
    SaveGame *save = SaveGame_GetCurrent();
    EXPECT_EQ(1, save->writtenToDevice);
    EXPECT_EQ("5\n:\nS\ngamesavestart\ngamesaved\n", SaveGame_TakeNotificationsForTest());
    const long expected = SAVE_HEADER_SIZE + (long)save->header.gameFileSize + (long)save->header.clientFileSize;
    EXPECT_EQ(expected, LengthOf("save/checkpoint.svg"));
    EXPECT_FALSE(Exists("save/temp.svg"));
    EXPECT_STREQ("save/checkpoint.svg", Dvar_GetString("sv_lastSaveCommitedToDevice"));
    EXPECT_STREQ("save/checkpoint", SaveDevice_GetLastThumbnailForTest());
    EXPECT_FALSE(Dvar_GetBool("cl_paused"));
    EXPECT_NE(std::string::npos, g_console.find("time to write: "));

    // A second write of the same save says so and writes again.
    g_console.clear();
    EXPECT_EQ(0, SaveGame_WriteToDevice(save));
    EXPECT_NE(std::string::npos,
              g_console.find(
                  "** Save was already written to a device; it is being saved again.  This is not an error.\n"));
    EXPECT_EQ(expected, LengthOf("save/checkpoint.svg"));

    // A request for a device write first writes the committed save that has
    // not reached the disk yet.
    const SvSaveRequest kept = Request("kept", 2, SAVE_FLAG_COMMIT);
    ASSERT_TRUE(G_SaveGame(&kept, kMap));
    SaveGame *keptSave = SaveGame_GetCurrent();
    const SvSaveRequest next = Request("next", 2, SAVE_FLAG_WRITE_TO_DEVICE);
    keptSave->clientPartReady = 1;
    ASSERT_TRUE(G_SaveGame(&next, kMap));
    EXPECT_TRUE(Exists("save/kept.svg"));
    EXPECT_EQ(1, keptSave->writtenToDevice);
}

// The thumbnail's name comes from the save's path, as data for the renderer.
TEST_F(SaveFilesTest, AThumbnailIsNamedByItsSave)
{
    const struct
    {
        const char *path;
        const char *shot;   // empty: no thumbnail
    } cases[] = {
        {"save/slot1.svg", "save/slot1"},
        {"profiles/pat/save/autosave/level1.svg", "save/autosave/level1"},
        {"profiles/pat", ""},
        {"save/.svg", ""},
        {"other/slot1.svg", ""},
        {"save/slot1.bak", ""},
    };
    for (const auto &c : cases)
    {
        SaveDevice_TakeThumbnail(c.path);
        EXPECT_STREQ(c.shot, SaveDevice_GetLastThumbnailForTest()) << c.path;
    }
}

// A path longer than the header's field keeps its whole length for the
// file, the last-save dvar and a load of the save held in memory; the
// header holds it cut within its field.
TEST_F(SaveFilesTest, APathLongerThanTheHeaderFieldIsKeptWhole)
{
    fstest::SetDvar("com_playerProfile", std::string(110, 'p').c_str());
    const std::string path = "profiles/" + std::string(110, 'p') + "/save/long.svg";
    SaveToDisk("long");
    const SaveGame *save = SaveGame_GetCurrent();
    EXPECT_EQ(127u, strlen(save->header.filename));
    EXPECT_EQ(0, strncmp(path.c_str(), save->header.filename, 127));
    EXPECT_EQ(1, save->writtenToDevice);
    EXPECT_TRUE(Exists(path));
    EXPECT_FALSE(Exists(path.substr(0, 127)));
    EXPECT_STREQ(path.c_str(), Dvar_GetString("sv_lastSaveGame"));
    EXPECT_TRUE(SaveGame_HoldsSave(path.c_str()));
    EXPECT_FALSE(SaveGame_HoldsSave(path.substr(0, 127).c_str())) << "a cut path is another save";
}

TEST_F(SaveFilesTest, NetworkedGamesWriteNothingAndMarkNothing)
{
    for (const char *dvar : {"systemlink", "onlinegame"})
    {
        SCOPED_TRACE(dvar);
        SaveGame_ResetForTest();
        Dvar_SetBoolByName(dvar, true);
        fstest::SetDvar("sv_lastSaveCommitedToDevice", "before");
        const SvSaveRequest r = Request("net", 2, SAVE_FLAG_COMMIT);
        ASSERT_TRUE(G_SaveGame(&r, kMap));
        SaveGame *save = SaveGame_GetCurrent();
        EXPECT_EQ(0, SaveGame_WriteToDevice(save));
        EXPECT_EQ(0, save->writtenToDevice);
        EXPECT_FALSE(Exists("save/net.svg"));
        EXPECT_FALSE(Exists("save/temp.svg"));
        EXPECT_STREQ("before", Dvar_GetString("sv_lastSaveCommitedToDevice"));
        Dvar_SetBoolByName(dvar, false);
    }
}

// A device that takes fewer bytes than it is given: a full disk.
int g_diskRoom;
int ShortWrite(const void *bytes, int length, FileHandle f)
{
    const int taken = length < g_diskRoom ? length : g_diskRoom;
    g_diskRoom -= taken;
    return taken > 0 ? FS_Write(bytes, taken, f) : 0;
}
FileHandle OpenForShortDisk(const char *path)
{
    return FS_FOpenFileWriteToDirForThread(path, "players", Dvar_GetString("fs_localAppData"));
}
const SaveDevice kShortDisk = {OpenForShortDisk, ShortWrite, FS_FCloseFile};

TEST_F(SaveFilesTest, AShortDiskLeavesNoFileAndKeepsTheOldSave)
{
    SaveToDisk("slot");
    const long whole = LengthOf("save/slot.svg");
    ASSERT_GT(whole, 0);
    for (int room : {0, 100, SAVE_HEADER_SIZE + 3})
    {
        SCOPED_TRACE(room);
        g_diskRoom = room;
        SaveDevice_Set(&kShortDisk);
        SaveGame_TakeNotificationsForTest();
        const testerrors::Raised raised = testerrors::RaiseOf([&] { SaveToDisk("slot"); });
        SaveDevice_Set(nullptr);
        EXPECT_EQ(ERR_DROP, raised.code);
        EXPECT_EQ("GAME_SAVE_INSUFFICIENT_FREE_DISK", raised.message);
        EXPECT_TRUE(SaveDevice_SaveFailed());
        const std::string sent = SaveGame_TakeNotificationsForTest();
        EXPECT_NE(std::string::npos, sent.find("gamesavestart\ngamesavefailed\n")) << sent;
        EXPECT_EQ(std::string::npos, sent.find("gamesaved\n"));
        EXPECT_FALSE(Exists("save/temp.svg"));
        EXPECT_EQ(whole, LengthOf("save/slot.svg"));
    }
    // A disk that takes nothing at all for a new name leaves no file either.
    g_diskRoom = 0;
    SaveDevice_Set(&kShortDisk);
    EXPECT_EQ(ERR_DROP, testerrors::RaiseOf([&] { SaveToDisk("fresh"); }).code);
    SaveDevice_Set(nullptr);
    EXPECT_FALSE(Exists("save/fresh.svg"));
    EXPECT_FALSE(Exists("save/temp.svg"));
}

// The save's name held by another program (one that reads it, or one that
// also lets it be deleted, as backup and scanning tools do) cannot take the
// new save, here even one of the same length: the write says it failed, and
// the old save stays whole and readable once the other program lets go; no
// temporary file is left.
TEST_F(SaveFilesTest, ASaveWhoseFileIsHeldOpenKeepsTheOldSaveAndSaysItFailed)
{
    SaveToDisk("slot");
    const std::string old = testfiles::ReadWholeFile(PlayerPath("save/slot.svg"));
    ASSERT_FALSE(old.empty());
    for (DWORD share : {(DWORD)FILE_SHARE_READ, (DWORD)(FILE_SHARE_READ | FILE_SHARE_DELETE)})
    {
        SCOPED_TRACE(share);
        HANDLE held = CreateFileA(PlayerPath("save/slot.svg").c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        SaveGame_TakeNotificationsForTest();
        const testerrors::Raised raised = testerrors::RaiseOf([&] { SaveToDisk("slot"); });
        CloseHandle(held);
        EXPECT_EQ(ERR_DROP, raised.code);
        EXPECT_EQ("GAME_SAVE_INSUFFICIENT_FREE_DISK", raised.message);
        const std::string sent = SaveGame_TakeNotificationsForTest();
        EXPECT_EQ(std::string::npos, sent.find("gamesaved\n")) << sent;
        EXPECT_EQ(old, testfiles::ReadWholeFile(PlayerPath("save/slot.svg")));
        EXPECT_FALSE(Exists("save/temp.svg"));
    }
    SaveGame_TakeNotificationsForTest();
    SaveToDisk("slot");
    EXPECT_NE(std::string::npos, SaveGame_TakeNotificationsForTest().find("gamesaved\n"));
    EXPECT_EQ(old.size(), testfiles::ReadWholeFile(PlayerPath("save/slot.svg")).size());
}

TEST_F(SaveFilesTest, AWrittenSaveReadsBackAndTheSaveInMemoryNeedsNoFile)
{
    SaveToDisk("round");
    const SaveGame *written = SaveGame_GetCurrent();
    const std::string body((const char *)written->gameFile.buffer, written->header.gameFileSize);

    // In memory: same name prefix and map, no file opened (it is gone).
    ASSERT_EQ(0, remove(PlayerPath("save/round.svg").c_str()));
    SaveGame *save = nullptr;
    EXPECT_EQ(-1, Open("save/round.svg", false, &save).code);
    EXPECT_EQ(written, save);
    EXPECT_EQ(SAVE_STATE_READING, save->state);
    EXPECT_STREQ("save/round.svg", Dvar_GetString("sv_lastSaveGame"));

    // Another map's checksum reads the file, which is not there.
    SaveGame_FinishLoad(save);
    SaveGame *other = nullptr;
    bool reload = false;
    const testerrors::Raised missing =
        testerrors::RaiseOf([&] { G_OpenLoadGame("save/round.svg", kMap + 1, &reload, &other); });
    EXPECT_EQ(ERR_DROP, missing.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "G_LoadGame: savegame 'save/round.svg' not found", missing.message);

    // From the file: the bytes come back whole.
    SaveToDisk("round");
    SaveGame_ResetForTest();
    ASSERT_EQ(-1, Open("save/round.svg", false, &save).code);
    EXPECT_EQ(body, std::string((const char *)save->gameFile.buffer, save->header.gameFileSize));
    EXPECT_NE(std::string::npos, g_console.find("Save game build number: "));
    EXPECT_TRUE(SaveGame_IsCurrentVersion("save/round.svg"));
}

// A save written after the one being loaded and never committed belongs to
// the play the load abandons: a load of the save held in memory (a restart
// from the last checkpoint) drops it, so the next save that commits commits
// only itself.
TEST_F(SaveFilesTest, ALoadFromMemoryDropsTheUncommittedLaterSave)
{
    SaveToDisk("checkpoint");
    const SvSaveRequest later = Request("later", 1, 0);
    ASSERT_TRUE(G_SaveGame(&later, kMap));
    ASSERT_EQ(SAVE_STATE_WRITTEN, SaveGame_GetPendingState());

    SaveGame *save = nullptr;
    ASSERT_EQ(-1, Open("save/checkpoint.svg", false, &save).code);
    ASSERT_EQ(SaveGame_GetCurrent(), save);
    SaveGame_FinishLoad(save);
    EXPECT_EQ(SAVE_STATE_FREE, SaveGame_GetPendingState());

    const int commits = SaveGame_GetCommitCountForTest();
    const SvSaveRequest next = Request("next", 2, SAVE_FLAG_COMMIT);
    ASSERT_TRUE(G_SaveGame(&next, kMap));
    EXPECT_EQ(commits + 1, SaveGame_GetCommitCountForTest());
    EXPECT_STREQ("save/next.svg", Dvar_GetString("sv_lastSaveGame"));
}

// A save that is only committed takes its client part in the next client
// frame, as one bound for the disk at once does: its later device write
// ("savegame_lastcommit") gives a file whose client part loads.
TEST_F(SaveFilesTest, ACommittedSaveWrittenLaterLoadsWithItsClientPart)
{
    const SvSaveRequest r = Request("cp", 1, SAVE_FLAG_COMMIT);
    ASSERT_TRUE(G_SaveGame(&r, kMap));
    CG_WriteClientSave();
    SaveGame_WriteLastToDevice();

    SaveGame_ResetForTest();
    SaveGame *loaded = nullptr;
    ASSERT_EQ(-1, Open("save/cp.svg", false, &loaded).code);
    SaveGame_FinishLoad(loaded);
    const testerrors::Raised read = testerrors::RaiseOf([] { CG_ReadClientSave(); });
    EXPECT_EQ(-1, read.code) << read.message;
}

TEST_F(SaveFilesTest, VersionsOtherThan295And296AreRefusedNaming296)
{
    for (int version : {294, 295, 296, 297, -1})
    {
        SCOPED_TRACE(version);
        savefile::Save s;
        s.version = version;
        WriteSave("save/v.svg", savefile::Build(s));
        const testerrors::Raised raised = Open("save/v.svg");
        if (version == 295 || version == 296)
        {
            EXPECT_EQ(-1, raised.code) << raised.message;
            EXPECT_EQ(version == 296, SaveGame_IsCurrentVersion("save/v.svg"));
            continue;
        }
        EXPECT_EQ(ERR_DROP, raised.code);
        EXPECT_EQ(ERR_LITERAL_MARKER "G_LoadGame: savegame 'save/a.svg' is wrong version (" + std::to_string(version) +
                      ", should be 296)\n1 builder 1 CL(today)",
                  raised.message);
        EXPECT_FALSE(SaveGame_IsCurrentVersion("save/v.svg"));
    }
}

TEST_F(SaveFilesTest, EveryDamagedFileIsRefusedWithItsMessage)
{
    const std::string good = savefile::Build(savefile::Save());
    const std::string tooLarge = ERR_LITERAL_MARKER "G_LoadGame: savegame 'save/d.svg' is larger (";
    const std::string corrupted = ERR_LITERAL_MARKER "The save file has become corrupted.\n";
    auto withInt = [&](int offset, uint32_t value) {
        std::string bytes = good;
        savefile::PutInt(bytes, offset, value);
        return bytes;
    };
    auto unterminated = [&](int offset, int size) {
        std::string bytes = good;
        for (int i = 0; i < size; ++i)
            bytes[(size_t)(offset + i)] = 'x';
        return bytes;
    };
    savefile::Save otherMap;
    otherMap.mapChecksum = kMap + 1;
    const struct
    {
        const char *what;
        std::string bytes;
        std::string message;   // the start of the raised text
    } cases[] = {
        {"short header", good.substr(0, 1175), ERR_LITERAL_MARKER "G_LoadGame: bad read\n"},
        {"empty", "", ERR_LITERAL_MARKER "G_LoadGame: bad read\n"},
        {"shorter than its sizes", good.substr(0, good.size() - 1), ERR_LITERAL_MARKER "G_LoadGame: bad read\n"},
        {"game too large", withInt(savefile::kGameSize, 2 * 1024 * 1024 + 1), tooLarge + "2097153 bytes) than"},
        {"game negative", withInt(savefile::kGameSize, 0xFFFFFFFF), tooLarge + "-1 bytes) than"},
        {"game sign bit", withInt(savefile::kGameSize, 0x80000000), tooLarge + "-2147483648 bytes) than"},
        {"client too large", withInt(savefile::kClientSize, 1024 * 1024 + 1), tooLarge + "1048577 bytes) than"},
        {"client negative", withInt(savefile::kClientSize, 0xFFFFFFF0), tooLarge + "-16 bytes) than"},
        {"game size past the file", withInt(savefile::kGameSize, 2 * 1024 * 1024),
         ERR_LITERAL_MARKER "G_LoadGame: bad read\n"},
        {"map name", unterminated(savefile::kMapName, 256), corrupted},
        {"build string", unterminated(savefile::kBuildString, 128), corrupted},
        {"campaign", unterminated(savefile::kCampaign, 256), corrupted},
        {"screenshot", unterminated(savefile::kScreenShot, 64), corrupted},
        {"description", unterminated(savefile::kDescription, 256), corrupted},
        {"file name", unterminated(savefile::kFileName, 128), corrupted},
        {"damaged word", withInt(savefile::kDamaged, 1), corrupted},
        {"other map", savefile::Build(otherMap),
         ERR_LITERAL_MARKER "G_LoadGame: the bsp file has changed since the game was saved\n1 builder 1 CL(today)\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!strcmp(c.what, "empty"))
            WriteSave("save/d.svg", std::string());
        else
            WriteSave("save/d.svg", c.bytes);
        const testerrors::Raised raised = Open("save/d.svg");
        EXPECT_EQ(ERR_DROP, raised.code);
        EXPECT_EQ(c.message, raised.message.substr(0, c.message.size())) << raised.message;
    }
    EXPECT_EQ(ERR_LITERAL_MARKER "G_LoadGame: savegame 'save/none.svg' not found", Open("save/none.svg").message);
}

// A loaded save's later device write goes to the path it was loaded from;
// the file's own name field names nothing.
TEST_F(SaveFilesTest, ADeviceWriteAfterALoadUsesTheLoadedPath)
{
    savefile::Save s;
    s.fileName = "../../../outside";
    WriteSave("save/loaded.svg", savefile::Build(s));
    SaveGame *save = nullptr;
    ASSERT_EQ(-1, Open("save/loaded.svg", false, &save).code);
    EXPECT_STREQ("save/loaded.svg", save->header.filename);
    SaveGame_FinishLoad(save);
    const long before = LengthOf("save/loaded.svg");
    EXPECT_EQ(0, SaveGame_WriteToDevice(save));
    EXPECT_EQ(before, LengthOf("save/loaded.svg"));
    EXPECT_FALSE(testfiles::FileExists(root + "\\outside.svg"));
    EXPECT_FALSE(testfiles::FileExists(root + "\\outside"));
    EXPECT_STREQ("save/loaded", SaveDevice_GetLastThumbnailForTest());
}

// The script texts a save carries are never taken in to be compiled: a save
// of other scripts is refused, whatever its own flag says, and a save of the
// running scripts has its texts stepped over.
TEST_F(SaveFilesTest, ScriptTextsInASaveAreNeverTakenIn)
{
    uint32_t running[3];
    SaveGame_GetScriptChecksums(running);
    const std::string text = "main() { thisIsFromTheSave(); }";
    std::string trailer(4, '\0');
    savefile::PutInt(trailer, 0, 1);
    trailer += std::string(4, '\0');
    savefile::PutInt(trailer, 4, (uint32_t)text.size());
    trailer += text;

    for (uint8_t checkFlag : {0, 1})
    {
        SCOPED_TRACE(checkFlag);
        savefile::Save other;
        other.flags = std::string("\x01\x00", 2);
        other.trailer = trailer;
        other.checkScripts = checkFlag;
        other.scripts[0] = running[0] + 1;
        WriteSave("save/scripts.svg", savefile::Build(other));
        const testerrors::Raised raised = Open("save/scripts.svg", true);
        EXPECT_EQ(ERR_DROP, raised.code);
        EXPECT_EQ(ERR_LITERAL_MARKER "G_LoadGame: savegame 'save/scripts.svg' was saved with different script files\n"
                                     "1 builder 1 CL(today)",
                  raised.message);
        // Loaded afresh, the scripts are compared after they compile.
        SaveGame *save = nullptr;
        ASSERT_EQ(-1, Open("save/scripts.svg", false, &save).code);
        EXPECT_FALSE(G_SavedScriptChecksumsMatch(save));
    }

    savefile::Save same;
    same.flags = std::string("\x01\x00", 2);
    same.trailer = trailer;
    memcpy(same.scripts, running, sizeof(running));
    WriteSave("save/scripts.svg", savefile::Build(same));
    SaveGame *save = nullptr;
    ASSERT_EQ(-1, Open("save/scripts.svg", true, &save).code);
    EXPECT_TRUE(G_SavedScriptChecksumsMatch(save));
    // Nothing waits to be compiled in place of a file on disk.
    ScrSourceText read;
    EXPECT_FALSE(Scr_ReadFileForInstance("maps/nowhere.gsc", nullptr, SCRIPTINSTANCE_SERVER, &read));
    EXPECT_EQ(nullptr, read.text);
    Scr_ReleaseSourceText(&read);
}

// Seeded damage to whole save files: every case loads or is refused with a
// drop error, never anything worse.
class SaveFileMutationTest : public SaveFilesTest
{
};

TEST_F(SaveFileMutationTest, SeededDamagedFilesLoadOrAreRefused)
{
    const std::string good = savefile::Build(savefile::Save());
    int refused = 0;
    for (unsigned i = 0; i < 400; ++i)
    {
        testrandom::Random rng = testrandom::Stream(1 + i, "save file");
        WriteSave("save/m.svg", savefile::Damage(rng, good));
        SaveGame *save = nullptr;
        const testerrors::Raised raised = Open("save/m.svg", (i & 1) != 0, &save);
        if (raised.code == -1)
        {
            ASSERT_NE(nullptr, save);
            EXPECT_LE(save->header.gameFileSize, (uint32_t)SAVE_GAME_BUFFER_SIZE);
            EXPECT_LE(save->header.clientFileSize, (uint32_t)SAVE_CLIENT_BUFFER_SIZE);
            EXPECT_NE(nullptr, memchr(save->header.filename, 0, sizeof(save->header.filename)));
            continue;
        }
        ASSERT_EQ(ERR_DROP, raised.code) << "case " << i << ": " << raised.message;
        ++refused;
    }
    EXPECT_GT(refused, 100);
}
}   // namespace
