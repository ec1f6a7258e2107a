// Saved games as files and as the two in-memory save contexts: the records,
// the steps between writing the game state and the file on disk, and the
// reading of a file back into a context. Saved games are files a user can be
// handed: everything read from one is checked before it is used.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/core.h"

struct SvSaveRequest;

enum
{
    SAVE_GAME_BUFFER_SIZE = 2 * 1024 * 1024,
    SAVE_CLIENT_BUFFER_SIZE = 1024 * 1024,
    SAVE_PREVIOUS_VERSION = 295,   // still read
    SAVE_FILE_NAME_SIZE_MAX = 128, // the header's copy of the path, terminator included
    SAVE_REQUEST_NAME_MAX = 127,   // the longest name a save may have
    // The built path, terminator included: room for the longest name with
    // its folder, extension and a profile's folder.
    SAVE_PATH_SIZE = 256,
    SAVE_CONTEXT_COUNT = 2,   // the contexts A and B
};

enum SaveState
{
    SAVE_STATE_FREE = 0,
    SAVE_STATE_WRITING = 3,
    SAVE_STATE_WRITTEN = 4,     // not committed
    SAVE_STATE_COMMITTED = 5,
    SAVE_STATE_READING = 6,
};

// Request flags.
enum
{
    SAVE_FLAG_COMMIT = 2,
    SAVE_FLAG_WRITE_TO_DEVICE = 4,
};

// The 1176 bytes that head a save file (little-endian).
struct SaveHeader
{
    int32_t saveVersion;
    int32_t mapChecksum;
    int32_t damaged;
    int32_t saveId;
    uint8_t checkScripts;
    uint8_t pad0[3];
    uint32_t scriptChecksum[3];
    char mapName[256];
    char buildString[128];
    char campaign[256];
    char screenShotName[64];
    char description[256];
    char filename[128];
    int32_t health;
    int32_t skill;
    uint8_t untyped;
    uint8_t pad1[3];
    ComTime saveTime;
    // Sizes as stored: a damaged file may hold any bit pattern, so they are
    // read unsigned and checked against the buffers before use.
    uint32_t gameFileSize;
    uint32_t clientFileSize;
};
static_assert(sizeof(SaveHeader) == 1176, "SaveHeader size");
static_assert(offsetof(SaveHeader, checkScripts) == 16, "SaveHeader layout");
static_assert(offsetof(SaveHeader, scriptChecksum) == 20, "SaveHeader layout");
static_assert(offsetof(SaveHeader, mapName) == 32, "SaveHeader layout");
static_assert(offsetof(SaveHeader, buildString) == 288, "SaveHeader layout");
static_assert(offsetof(SaveHeader, campaign) == 416, "SaveHeader layout");
static_assert(offsetof(SaveHeader, screenShotName) == 672, "SaveHeader layout");
static_assert(offsetof(SaveHeader, description) == 736, "SaveHeader layout");
static_assert(offsetof(SaveHeader, filename) == 992, "SaveHeader layout");
static_assert(offsetof(SaveHeader, health) == 1120, "SaveHeader layout");
static_assert(offsetof(SaveHeader, untyped) == 1128, "SaveHeader layout");
static_assert(offsetof(SaveHeader, saveTime) == 1132, "SaveHeader layout");
static_assert(offsetof(SaveHeader, gameFileSize) == 1168, "SaveHeader layout");
static_assert(offsetof(SaveHeader, clientFileSize) == 1172, "SaveHeader layout");

struct SaveGame
{
    MemoryFile gameFile;
    MemoryFile clientFile;
    int32_t state;   // SaveState
    SaveHeader header;
    uint8_t hasBuffers;
    uint8_t writtenToDevice;
    uint8_t suppressNotify;
    uint8_t clientPartReady;
};
static_assert(offsetof(SaveGame, clientFile) == sizeof(MemoryFile), "SaveGame layout");
static_assert(offsetof(SaveGame, state) == 2 * sizeof(MemoryFile), "SaveGame layout");
static_assert(offsetof(SaveGame, header) == 2 * sizeof(MemoryFile) + 4, "SaveGame layout");
static_assert(sizeof(SaveGame) == 2 * sizeof(MemoryFile) + 4 + sizeof(SaveHeader) + 4, "SaveGame size");
static_assert(sizeof(SaveGame) == 66896, "SaveGame size with this program's memory files");

// The contexts: A and B, and which one is current (the newest committed save)
// and which pending (where the next save is written); either may be none
// between a level start and the buffers being set up again.
SaveGame *SaveGame_GetContext(int index);   // 0 A, 1 B; null for any other index
SaveGame *SaveGame_GetCurrent();
SaveGame *SaveGame_GetPending();
void SaveGame_ClearContextPointers();

void SaveGame_InitBuffers();
// The name check and path ("save/<name>.svg" under the active profile) into
// out (SAVE_PATH_SIZE characters).
bool SaveGame_BuildFileName(const char *name, char *out, int type);
// The whole path of the save a context holds (the header keeps it cut to its
// field): where its device write goes and what a load of it is matched by.
const char *SaveGame_GetPath(const SaveGame *save);
void SaveGame_SetPath(SaveGame *save, const char *path);
void SaveGame_BeginWrite(SaveGame *save);
void SaveGame_FillHeader(SaveGame *save, const char *fileName, const char *description, const char *screenShotName,
                         int mapChecksum, uint8_t suppressNotify, int type, int saveId);
bool SaveGame_Commit(SaveGame *save);
int SaveGame_WriteToDevice(SaveGame *save);
int SaveDevice_WriteGameToDisk(SaveGame *save, uint8_t suppressNotify);
int TempSaveGame(SaveGame *save);
void SaveGame_BeginRead(SaveGame *save, int gameLength, int clientLength);
void SaveGame_FinishLoad(SaveGame *save);
// Reads the named save file into the current context; the open file is
// returned (its script-source trailer unread).
FileHandle SaveGame_ReadFile(const char *path, int mapChecksum, SaveGame **saveOut);
// True when the current context holds the save of the path and the map.
bool SaveGame_MatchesCurrent(const char *path, int mapChecksum);

// The three checksums of the running server scripts a save is tied to.
void SaveGame_GetScriptChecksums(uint32_t out[3]);

bool G_SaveGame(const SvSaveRequest *request, int mapChecksum);
void G_PrepareSaveRequest(int flags);
void G_FinishSaveRequest(SaveGame *save, const SvSaveRequest *request);
void G_WriteSaveToDeviceOrDefer(SaveGame *save);
void G_WriteSaveToDevice(SaveGame *save);
// Opens the save of the path for loading: the context held in memory when it
// is that save, else the file. reloadScripts: set when the compiled scripts
// of the last start are kept.
void G_OpenLoadGame(const char *path, int mapChecksum, bool *reloadScripts, SaveGame **saveOut);
[[noreturn]] void G_SaveError(int code, const char *format, ...) VRN_PRINTF(2, 3);

// The save waiting for its client part before its device write, or none.
SaveGame *SaveGame_GetWaitingSave();

// Where save files go: the default writes through the file system; a test
// puts a device in its place that takes fewer bytes (a full disk) or fails.
struct SaveDevice
{
    FileHandle (*open)(const char *path);
    int (*write)(const void *bytes, int length, FileHandle f);
    void (*close)(FileHandle f);
};
void SaveDevice_Set(const SaveDevice *device);   // null: the file system
// The thumbnail of a saved game: the renderer's saved-game shot of the path,
// named "save/<name>"; the last name asked for is kept for tests (empty when
// the path names no save).
void SaveDevice_TakeThumbnail(const char *path);
const char *SaveDevice_GetLastThumbnailForTest();

extern const char kSaveTempName[];   // where a save is written before it takes its name
bool SaveDevice_SaveFailed();           // the last device write ran out of disk

void SaveGame_SetAutosaveId(int nextId);   // the next automatic save takes nextId
// "sv_lastSaveGame" names the path, unless saves are disabled or it is internal.
void SaveGame_SetLastSaveGame(const char *path);
// Buffers for both contexts when they have none; a committed save stays.
void SaveGame_EnsureBuffers();

// What the save built-ins read: the pending save (state and request id),
// the id of the last committed save, whether the last save's memory files
// overflowed, the engine's own commit, and when a save was last loaded.
int SaveGame_GetPendingState();
int SaveGame_GetPendingSaveId();
int SaveGame_GetLastSaveId();
bool SaveGame_LastSaveFailed();
bool SaveGame_IsCommittedByCode();
void SaveGame_SetCommittedByCode(bool committed);
int SaveGame_GetLastLoadTime();
bool SaveGame_Commit();   // the pending save; false when it is not waiting for a commit

// A reliable server command to every client ('5', ':', 'S', "gamesavestart",
// "gamesaved", "gamesavefailed").
void SaveGame_Notify(const char *command);

// For tests: the state the save processing and the loader leave behind, and
// the requests handed to G_SaveGame (0 the oldest of the last
// SAVE_WRITTEN_KEEP).
enum
{
    SAVE_PENDING_WRITTEN = SAVE_STATE_WRITTEN,
    SAVE_WRITTEN_KEEP = 8,
};
void SaveGame_ResetForTest();
void SaveGame_SetPendingForTest(int state, int saveId);
void SaveGame_SetLastSaveForTest(int saveId, bool gameFileError, bool clientFileError);
void SaveGame_SetLastLoadTimeForTest(int time);
int SaveGame_GetCommitCountForTest();
void SaveGame_SetCommitInProgressForTest(bool inProgress);
void SaveGame_SetCurrentForTest(const char *path);
int SaveGame_GetWriteCountForTest();
const SvSaveRequest *SaveGame_GetWrittenForTest(int index);
std::string SaveGame_TakeNotificationsForTest();   // the commands sent since the last call, one a line
