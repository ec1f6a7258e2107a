// The saved-game state that the save builtins read: the pending save waiting
// for its commit, the last save's id and errors, the engine's own commit and
// the time of the last load.
#pragma once

enum
{
    SAVE_PENDING_WRITTEN = 4,   // written and waiting for a commit
    SAVE_WRITTEN_KEEP = 8,      // the writes a test can look back on
};

// The pending save: its state and request id.
int SaveGame_GetPendingState();
int SaveGame_GetPendingSaveId();
// The last save's request id (0 when it has none) and whether either of its
// two error flags is set.
int SaveGame_GetLastSaveId();
bool SaveGame_LastSaveFailed();
// Set when the engine committed the pending save on its own, before the
// script asked for it.
bool SaveGame_IsCommittedByCode();
void SaveGame_SetCommittedByCode(bool committed);
// Sys_Milliseconds when a saved game was last loaded.
int SaveGame_GetLastLoadTime();
// Commits the pending save; false when it is not waiting for a commit.
bool SaveGame_Commit();

// For tests: the state the save processing and the loader leave behind.
void SaveGame_SetPendingForTest(int state, int saveId);
void SaveGame_SetLastSaveForTest(int saveId, bool gameFileError, bool clientFileError);
void SaveGame_SetLastLoadTimeForTest(int time);
int SaveGame_GetCommitCountForTest();
void SaveGame_ResetForTest();
// For tests: a commit to the device still running, the save held in memory,
// and the requests written (0 the oldest of the last SAVE_WRITTEN_KEEP).
struct SvSaveRequest;
void SaveGame_SetCommitInProgressForTest(bool inProgress);
void SaveGame_SetCurrentForTest(const char *saveName, int device);
int SaveGame_GetWriteCountForTest();
const SvSaveRequest *SaveGame_GetWrittenForTest(int index);
int SaveGame_GetFinishedCommitCountForTest();
