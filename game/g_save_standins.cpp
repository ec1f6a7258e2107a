// Stand-in: the pending save, the last save and the last load are plain values that tests set.
#include "game/g_save_standins.h"

namespace
{
enum
{
    SAVE_COMMITTED = 5,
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
};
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
    g_saveState = SaveGameState();
}
