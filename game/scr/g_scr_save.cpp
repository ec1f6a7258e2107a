// The save builtins: saving at a checkpoint, committing the save once the
// checkpoint is safe, and what scripts ask of the last save.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "game/g_local.h"
#include "game/save/g_save_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    SAVE_FILE_NAME_SIZE = 64,   // 63 characters and a terminator
    SAVE_KIND_NO_COMMIT = 1,
    SAVE_KIND_COMMIT = 2,
    SAVE_ID_DURING_RESTART = -1,
    SAVE_ID_SECOND_IN_FRAME = -2,
    RECENT_LOAD_MSEC = 2000,
};

// The save name becomes part of a file name under the player's save folder:
// only letters, digits, '_' and '-', so that it can name no other folder or
// device.
bool IsPlainSaveName(const char *name)
{
    for (const char *c = name; *c; ++c)
    {
        const bool plain =
            (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' || *c == '-';
        if (!plain)
            return false;
    }
    return true;
}

// Queues the save of savegame and savegamenocommit; the request id.
int QueueScriptSave(int kind)
{
    if (g_entities[0].health <= 0)
        GScr_Error("Attempting to save while dead\n");
    const unsigned numParams = Scr_GetNumParam(kInst);
    const char *saveName = Scr_GetString(kInst, 0);
    if (!saveName[0])
        saveName = "auto";
    if (!IsPlainSaveName(saveName))
    {
        char message[1024];
        snprintf(message, sizeof(message),
                 "Illegal save name \"%.64s\": a save name may hold only letters, digits, '_' and '-'\n", saveName);
        Scr_ParamError(0, kInst, message);
        abort();
    }
    char fileName[SAVE_FILE_NAME_SIZE];
    const char *mapName = Dvar_GetString("mapname");
    if (!I_stricmp(saveName, "levelstart"))
        Com_sprintf(fileName, sizeof(fileName), "%s", mapName);
    else
        Com_sprintf(fileName, sizeof(fileName), "%s-%s", mapName, saveName);
    const char *description = numParams > 1 ? Scr_StringFromId(Scr_GetLocalizedString(1), kInst) : "";
    const char *screenShot = numParams > 2 ? Scr_GetString(kInst, 2) : "$default";
    const int suppressNotify = numParams > 3 && Scr_GetInt(kInst, 3) ? 1 : 0;

    SaveGame_SetCommittedByCode(false);
    const int saveId = SV_QueueSave(1, fileName, description, screenShot, kind, suppressNotify);
    if (saveId == SAVE_ID_SECOND_IN_FRAME)
        GScr_Error("Attempting to save multiple times in a single frame.\n");
    if (saveId == SAVE_ID_DURING_RESTART)
        GScr_Error("Attempting to save during a restart.\n");
    return saveId;
}
}   // namespace

void GScr_SaveGame()
{
    QueueScriptSave(SAVE_KIND_COMMIT);
}

void GScr_SaveGameNoCommit()
{
    Scr_AddInt(kInst, QueueScriptSave(SAVE_KIND_NO_COMMIT));
}

void GScr_CommitSave()
{
    const int saveId = Scr_GetInt(kInst, 0);
    if (SaveGame_IsCommittedByCode())
    {
        SaveGame_SetCommittedByCode(false);
        return;
    }
    if (SaveGame_GetPendingState() != SAVE_PENDING_WRITTEN)
    {
        const int lastId = SaveGame_GetLastSaveId();
        if (lastId == saveId || !lastId)
            return;
        GScr_Error("Save Commit attempted with no valid committable save available");
    }
    if (SaveGame_GetPendingSaveId() != saveId)
        GScr_Error("Save Commit attempted on incorrect save currentsave:%i, commit:%i", saveId,
                   SaveGame_GetPendingSaveId());
    if (!SaveGame_Commit())
        GScr_Error("Attempting to commit an invalid save");
}

void GScr_IsSaveSuccessful()
{
    Scr_AddInt(kInst, SaveGame_LastSaveFailed() ? 0 : 1);
}

void GScr_IsSaveRecentlyLoaded()
{
    // The engine clock may turn negative or wrap after the load.
    const unsigned since = (unsigned)Sys_Milliseconds() - (unsigned)SaveGame_GetLastLoadTime();
    Scr_AddInt(kInst, since < (unsigned)RECENT_LOAD_MSEC ? 1 : 0);
}
