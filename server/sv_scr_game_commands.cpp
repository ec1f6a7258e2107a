// Stand-in: game commands are recorded in a short ring, and the snapshot size and restart count are settable, until the server's client records exist.
#include <string.h>

#include "core/core.h"
#include "server/server.h"
#include "server/sv_local.h"
#include "server/sv_local_client.h"

namespace
{
enum
{
    SV_GAME_COMMAND_KEEP = 32,
    SV_GAME_CLIENT_SLOTS = 4,
};
SvGameCommand sv_gameCommands[SV_GAME_COMMAND_KEEP];
int sv_gameCommandTotal;
int sv_maxSnapshotSize;
} // namespace

void SV_GameSendServerCommand(int clientNum, int type, const char *text)
{
    if (clientNum < -1 || clientNum >= SV_GAME_CLIENT_SLOTS)
        return;
    SvGameCommand &c = sv_gameCommands[sv_gameCommandTotal % SV_GAME_COMMAND_KEEP];
    c.clientNum = clientNum;
    c.type = type;
    I_strncpyz(c.text, text, (int)sizeof(c.text));
    ++sv_gameCommandTotal;
    if (clientNum <= 0)
        SV_LocalClientServerCommand(text);
}

int SV_GetMaxSnapshotSize()
{
    return sv_maxSnapshotSize;
}

int SV_GetLevelRestartCount()
{
    return 0;
}

void SV_ForceLevelEnd()
{
    svs.levelEndForced = true;
}

bool SV_IsLevelEndForced()
{
    return svs.levelEndForced;
}

int SV_GetGameCommandCount()
{
    return sv_gameCommandTotal < SV_GAME_COMMAND_KEEP ? sv_gameCommandTotal : SV_GAME_COMMAND_KEEP;
}

const SvGameCommand *SV_GetGameCommand(int index)
{
    const int count = SV_GetGameCommandCount();
    if (index < 0 || index >= count)
        return nullptr;
    return &sv_gameCommands[(sv_gameCommandTotal - count + index) % SV_GAME_COMMAND_KEEP];
}

void SV_ClearGameCommands()
{
    memset(sv_gameCommands, 0, sizeof(sv_gameCommands));
    sv_gameCommandTotal = 0;
}

void SV_SetMaxSnapshotSizeForTest(int size)
{
    sv_maxSnapshotSize = size;
}
