// Stand-in: save requests are numbered and kept for tests, round results only counted.
#include <string.h>

#include "core/core.h"
#include "server/server.h"

namespace
{
enum
{
    SAVE_ID_DURING_RESTART = -1,
    SAVE_ID_SECOND_IN_FRAME = -2,
};

SvSaveRequest sv_saveRequests[SV_SAVE_QUEUE_KEEP];
int sv_saveRequestTotal;
int sv_nextSaveId = 1;
bool sv_autosaveQueued;
int sv_autosaveServerTime;   // the server frame of the last autosave
int sv_roundResultsRecords;
}   // namespace

int SV_QueueSave(int autosave, const char *fileName, const char *description, const char *screenShotName, int kind,
                 int suppressNotify)
{
    if (SV_GetRestartState() == SV_MAP_RESTART_IN_PROGRESS)
        return SAVE_ID_DURING_RESTART;
    const int now = SV_GetServerTime();
    if (autosave)
    {
        if (sv_autosaveQueued && sv_autosaveServerTime == now)
            return SAVE_ID_SECOND_IN_FRAME;
        sv_autosaveQueued = true;
        sv_autosaveServerTime = now;
    }
    SvSaveRequest &r = sv_saveRequests[sv_saveRequestTotal % SV_SAVE_QUEUE_KEEP];
    memset(&r, 0, sizeof(r));
    I_strncpyz(r.name, fileName ? fileName : "", (int)sizeof(r.name));
    I_strncpyz(r.description, description ? description : "", (int)sizeof(r.description));
    I_strncpyz(r.screenShotName, screenShotName ? screenShotName : "", (int)sizeof(r.screenShotName));
    r.saveId = sv_nextSaveId++;
    r.type = kind;
    r.autosave = autosave;
    r.suppressNotify = suppressNotify;
    ++sv_saveRequestTotal;
    return r.saveId;
}

void SV_RecordRoundResults()
{
    ++sv_roundResultsRecords;
}

int SV_GetQueuedSaveCount()
{
    return sv_saveRequestTotal < SV_SAVE_QUEUE_KEEP ? sv_saveRequestTotal : SV_SAVE_QUEUE_KEEP;
}

const SvSaveRequest *SV_GetQueuedSave(int index)
{
    const int count = SV_GetQueuedSaveCount();
    if (index < 0 || index >= count)
        return nullptr;
    return &sv_saveRequests[(sv_saveRequestTotal - count + index) % SV_SAVE_QUEUE_KEEP];
}

int SV_GetRoundResultsRecordCount()
{
    return sv_roundResultsRecords;
}

void SV_ClearSaveQueue()
{
    memset(sv_saveRequests, 0, sizeof(sv_saveRequests));
    sv_saveRequestTotal = 0;
    sv_nextSaveId = 1;
    sv_autosaveQueued = false;
    sv_autosaveServerTime = 0;
    sv_roundResultsRecords = 0;
}
