// Stand-in: the pending save, the last save and the last load are plain values that tests set; a write keeps the request.
#include "game/g_save_standins.h"

#include <string.h>

#include "core/core.h"
#include "game/game.h"
#include "server/server.h"

namespace
{
// Keeps the saved-game state in one global record that the getters read and the functions ending
// in ForTest fill. SaveGame_Write copies the request and makes it the pending save, and
// SaveGame_Commit then turns that pending save into the last one. No save reaches a disk here; the
// one file access is the version check, which reads a header. Everything stays set until
// SaveGame_ResetForTest.
enum
{
    SAVE_COMMITTED = 5,
    SAVE_WRITTEN_NAME_SIZE = 128,
};

struct SaveGameState
{
    int pendingState;
    int pendingSaveId;
    int lastSaveId;
    bool gameFileError;
    bool clientFileError;
    bool committedByCode;
    int lastLoadTime;
    int commits;
    int autosaveId;
    bool commitInProgress;
    int finishedCommits;
    char currentSave[SAVE_WRITTEN_NAME_SIZE];
    int currentDevice;
    int writes;
    SvSaveRequest written[SAVE_WRITTEN_KEEP];
};
// Static storage starts zeroed, which is the state a reset restores: nothing pending and an empty
// current name.
SaveGameState g_saveState;
}   // namespace

int SaveGame_GetPendingState()
{
    return g_saveState.pendingState;
}

int SaveGame_GetPendingSaveId()
{
    return g_saveState.pendingSaveId;
}

int SaveGame_GetLastSaveId()
{
    return g_saveState.lastSaveId;
}

bool SaveGame_LastSaveFailed()
{
    return g_saveState.gameFileError || g_saveState.clientFileError;
}

bool SaveGame_IsCommittedByCode()
{
    return g_saveState.committedByCode;
}

void SaveGame_SetCommittedByCode(bool committed)
{
    g_saveState.committedByCode = committed;
}

int SaveGame_GetLastLoadTime()
{
    return g_saveState.lastLoadTime;
}

// Succeeds once per write. The first call moves the state from 4 to 5, so a second call finds
// nothing waiting, returns false and leaves the count alone.
bool SaveGame_Commit()
{
    if (g_saveState.pendingState != SAVE_PENDING_WRITTEN)
        return false;
    g_saveState.pendingState = SAVE_COMMITTED;
    g_saveState.lastSaveId = g_saveState.pendingSaveId;   // the committed save is the newest one
    ++g_saveState.commits;
    return true;
}

void SaveGame_SetPendingForTest(int state, int saveId)
{
    g_saveState.pendingState = state;
    g_saveState.pendingSaveId = saveId;
}

void SaveGame_SetLastSaveForTest(int saveId, bool gameFileError, bool clientFileError)
{
    g_saveState.lastSaveId = saveId;
    g_saveState.gameFileError = gameFileError;
    g_saveState.clientFileError = clientFileError;
}

void SaveGame_SetLastLoadTimeForTest(int time)
{
    g_saveState.lastLoadTime = time;
}

int SaveGame_GetCommitCountForTest()
{
    return g_saveState.commits;
}

void SaveGame_ResetForTest()
{
    // Clears the kept writes and the counters too, so autosave ids start at 1 again.
    g_saveState = SaveGameState();
}

int SaveGame_GetCurrentDevice()
{
    return 0;
}

bool SaveGame_Write(const SvSaveRequest *request, int device)
{
    // The request is copied into a ring, so the tenth write (writes is 9) replaces slot 1. The
    // request must not be null.
    g_saveState.written[g_saveState.writes % SAVE_WRITTEN_KEEP] = *request;
    ++g_saveState.writes;
    g_saveState.pendingState = SAVE_PENDING_WRITTEN;
    g_saveState.pendingSaveId = request->saveId;
    I_strncpyz(g_saveState.currentSave, request->name, (int)sizeof(g_saveState.currentSave));
    g_saveState.currentDevice = device;
    return true;
}

bool SaveGame_IsCommitInProgress()
{
    return g_saveState.commitInProgress;
}

void SaveGame_FinishCommit()
{
    // Counts the call and leaves commitInProgress as it was.
    ++g_saveState.finishedCommits;
}

int SaveGame_NextAutosaveId()
{
    return ++g_saveState.autosaveId;
}

bool SaveGame_MatchesCurrent(const char *saveName, int device)
{
    // An empty current name means no save is held and matches nothing. Case is ignored in the
    // name.
    return g_saveState.currentSave[0] && device == g_saveState.currentDevice &&
           !I_stricmp(saveName, g_saveState.currentSave);
}

bool SaveGame_IsCurrentVersion(const char *saveName)
{
    FileHandle f = 0;
    FS_FOpenFileRead(saveName, &f);
    if (!f)
        return false;
    unsigned char header[SAVE_HEADER_SIZE];
    const int read = FS_Read(header, (int)sizeof(header), f);
    // Closed before the length check, so a short file does not leave its handle open.
    FS_FCloseFile(f);
    if (read != (int)sizeof(header))
        return false;
    int32_t version;
    // Copied out because a byte array need not be aligned for an int32_t.
    memcpy(&version, header, sizeof(version));
    return version == SAVE_CURRENT_VERSION;
}

void SaveGame_SetCommitInProgressForTest(bool inProgress)
{
    g_saveState.commitInProgress = inProgress;
}

void SaveGame_SetCurrentForTest(const char *saveName, int device)
{
    I_strncpyz(g_saveState.currentSave, saveName, (int)sizeof(g_saveState.currentSave));
    g_saveState.currentDevice = device;
}

int SaveGame_GetWriteCountForTest()
{
    return g_saveState.writes;
}

const SvSaveRequest *SaveGame_GetWrittenForTest(int index)
{
    const int kept = g_saveState.writes < SAVE_WRITTEN_KEEP ? g_saveState.writes : SAVE_WRITTEN_KEEP;
    if (index < 0 || index >= kept)
        return nullptr;
    // After 10 writes 8 are kept: index 0 gives slot (10 - 8 + 0) % 8 = 2, the oldest, and index 7
    // gives slot 1, the newest. The pointer leads into the ring, so a later write can change what
    // it shows.
    return &g_saveState.written[(g_saveState.writes - kept + index) % SAVE_WRITTEN_KEEP];
}

int SaveGame_GetFinishedCommitCountForTest()
{
    return g_saveState.finishedCommits;
}
