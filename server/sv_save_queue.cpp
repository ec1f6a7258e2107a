// The save queue: requests of the level scripts, the level start and the
// menus wait here until the server frame writes them after the game frame,
// when no entity is half-updated; the internal saves of a video or sound
// restart reload themselves once written.
#include <string.h>

#include "collision/collision.h"
#include "core/core.h"
#include "game/game.h"
#include "server/sv_save_local.h"
#include "server/server.h"

namespace
{
// SV_QueueSave copies requests into a fixed array, and SV_ProcessPendingSaves later writes them in
// order of arrival, hands each name to SV_AfterSave and empties the queue. The other functions
// answer questions about names, dvars and the queue's contents. A negative result of SV_QueueSave
// names the reason for a refusal.
enum
{
    SAVE_TYPE_AUTOMATIC = 1,
    SAVE_REFUSED_RELOADING = -1,
    SAVE_REFUSED_SECOND_AUTOSAVE = -2,
    SAVE_REFUSED_QUEUE_FULL = -3,
};

// Entries 0 to pending - 1 are filled. The autosave mark is cleared only together with the queue,
// so it lasts as long as a running commit holds the saves back.
struct SaveQueue
{
    SvSaveRequest requests[SV_SAVE_QUEUE_SIZE];
    int pending;
    bool autosaveThisFrame;
};
SaveQueue sv_saveQueue;

static_assert(sizeof(SvSaveRequest) == 400, "save request size");

// The path after "loadgame" in commands must be the same as name, or the restart would load
// another save than the one just written.
struct InternalRestart
{
    const char *name;
    const char *printed;
    const char *commands;
};
const InternalRestart sv_internalRestarts[] = {
    {"internal/vid_restart", "Game saved for vid_restart\n", "disconnect;vid_restart;loadgame internal/vid_restart\n"},
    {"internal/snd_restart", "Game saved for snd_restart\n", "disconnect;snd_restart;loadgame internal/snd_restart\n"},
};

bool SV_IsReloading()
{
    return Dvar_GetBool("g_reloading");
}
}   // namespace

int SV_QueueSave(int type, const char *name, const char *description, const char *thirdText, int flags,
                 int lastFlag)
{
    // Replaced first, since the warnings below print the name and the request copies it.
    if (!name)
        name = "";
    if (SV_IsReloading())
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "savegame request ignored\n");
        return SAVE_REFUSED_RELOADING;
    }
    if (type == SAVE_TYPE_AUTOMATIC)
    {
        if (sv_saveQueue.autosaveThisFrame)
        {
            Com_PrintWarning(CON_CHANNEL_SERVER,
                             "Warning: Multiple Autosaves attempted in same frame. Save %s ignored\n", name);
            return SAVE_REFUSED_SECOND_AUTOSAVE;
        }
        sv_saveQueue.autosaveThisFrame = true;
    }
    if (sv_saveQueue.pending >= SV_SAVE_QUEUE_SIZE)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "Warning: Pending Saves limit exceeded. Save %s ignored\n", name);
        return SAVE_REFUSED_QUEUE_FULL;
    }
    SvSaveRequest &r = sv_saveQueue.requests[sv_saveQueue.pending];
    memset(&r, 0, sizeof(r));
    I_strncpyz(r.name, name, (int)sizeof(r.name));
    I_strncpyz(r.description, description ? description : "", (int)sizeof(r.description));
    I_strncpyz(r.screenShotName, thirdText ? thirdText : "", (int)sizeof(r.screenShotName));
    // Drawn after the refusals, so a refused autosave uses up no id; a queued save of another type
    // returns 0.
    r.saveId = type == SAVE_TYPE_AUTOMATIC ? SaveGame_NextAutosaveId() : 0;
    r.type = type;
    r.flags = flags;
    r.suppressNotify = (uint8_t)lastFlag;
    ++sv_saveQueue.pending;
    return r.saveId;
}

bool SV_ProcessPendingSaves()
{
    // The queue is left as it is, and a later call writes it.
    if (SaveGame_IsCommitInProgress())
        return false;
    // Runs before the empty check, so a commit is finished even when no new save waits.
    SaveGame_FinishCommit();
    if (!sv_saveQueue.pending)
        return false;
    if (SV_IsReloading())
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "savegame request ignored\n");
        return false;
    }
    bool written = false;
    const int mapChecksum = (int)Com_GetBspChecksum();
    for (int i = 0; i < sv_saveQueue.pending; ++i)
    {
        const SvSaveRequest &r = sv_saveQueue.requests[i];
        // G_SaveGame runs for each request, and one success is enough to make the result true.
        written |= G_SaveGame(&r, mapChecksum);
        SV_AfterSave(r.name);
    }
    // Only after the loop, because r refers to the queue's own memory.
    SV_ClearSaveQueue();
    return written;
}

void SV_AfterSave(const char *name)
{
    for (const InternalRestart &restart : sv_internalRestarts)
    {
        if (strcmp(name, restart.name))
            continue;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", restart.printed);
        // The commands are only appended to the command buffer here, so the disconnect does not
        // run in the middle of the queue's loop.
        Cbuf_AddText(0, restart.commands);
        return;
    }
}

bool SV_SaveGamesDisabled()
{
    static const char *const disablers[] = {"arcademode", "onlinegame", "zombiemode", "credits_active"};
    for (const char *name : disablers)
    {
        if (Dvar_GetBool(name))
            return true;
    }
    return false;
}

// Tests one path component after another: "save/Internal/x" matches, while "internals/x" and a
// final "internal" without a slash do not.
bool SV_IsInternalSaveName(const char *path)
{
    static const char internal[] = "internal";
    const size_t length = sizeof(internal) - 1;
    const char *component = path;
    for (;;)
    {
        // The character behind the word is read only after all eight letters matched, so the read
        // stays within the string.
        if (!I_strnicmp(component, internal, (int)length) && component[length] == '/')
            return true;
        const char *slash = strpbrk(component, "/\\");
        if (!slash)
            return false;
        component = slash + 1;
    }
}

int SV_GetQueuedSaveCount()
{
    return sv_saveQueue.pending;
}

// The pointer leads into the queue itself; its contents are zeroed by SV_ClearSaveQueue, so it
// must not be kept across a frame's save processing.
const SvSaveRequest *SV_GetQueuedSave(int index)
{
    if (index < 0 || index >= sv_saveQueue.pending)
        return nullptr;
    return &sv_saveQueue.requests[index];
}

void SV_ClearSaveQueue()
{
    memset(&sv_saveQueue, 0, sizeof(sv_saveQueue));
}
