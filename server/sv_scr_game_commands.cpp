// The game's server commands and what its builtins read of the server:
// the script network budget (the largest message of the frame, which the
// send path keeps) and the restart count.
#include <string.h>

#include "core/core.h"
#include "game/game.h"
#include "server/server.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "server/sv_local_client.h"
#include "server/sv_send_local.h"

namespace
{
int sv_maxSnapshotSize;
} // namespace

void SV_RecordMessageForScriptBudget(int clientNum, int size)
{
    // The first slot's message opens the frame's budget; the others can only raise it.
    if (clientNum == 0 || size >= sv_maxSnapshotSize)
        sv_maxSnapshotSize = size;
    GScr_FrameSpawnCount = 0;
}

void SV_GameSendServerCommand(int clientNum, int type, const char *text)
{
    if (!text)
        return;
    if (clientNum == -1)
    {
        SV_SendServerCommand(nullptr, type, "%s", text);
    }
    else
    {
        ServerClient *client = SV_ClientSlot(clientNum);
        if (!client)
            return;
        SV_SendServerCommand(client, type, "%s", text);
    }
}

int SV_GetMaxSnapshotSize()
{
    return sv_maxSnapshotSize;
}

int SV_GetLevelRestartCount()
{
    return sv.restartCount;
}

void SV_ForceLevelEnd()
{
    svs.levelEndForced = true;
}

bool SV_IsLevelEndForced()
{
    return svs.levelEndForced;
}

void SV_SetMaxSnapshotSizeForTest(int size)
{
    sv_maxSnapshotSize = size;
}
