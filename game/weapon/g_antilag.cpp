// Lag rewind around hit tests. Only player entities move, and only their
// current origin: angles, bounds and trajectories stay, so a rewound player
// keeps his present stance and facing.
#include "game/weapon/g_antilag.h"

#include <string.h>

#include "core/core.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "server/server.h"

namespace
{
bool AntilagOn()
{
    return gdvar.g_antilag && gdvar.g_antilag->current.enabled;
}

// One server frame in ms; a frame rate that is not set reads as the default 20.
int ServerFrameMsec()
{
    const int fps = Dvar_GetInt("sv_fps");
    return 1000 / (fps > 0 ? fps : 20);
}

int VisitedClients()
{
    return level.maxclients < ANTILAG_CLIENTS ? level.maxclients : ANTILAG_CLIENTS;
}

void MoveTo(GameEntity *ent, const Vec3 &origin)
{
    SV_UnlinkEntity(ent);
    ent->currentOrigin = origin;
    SV_LinkEntity(ent);
}
}   // namespace

void G_AntiLagRewindClientPositions(int serverTime, AntilagRecord *record)
{
    // Off: the record is left as it is; the restore checks the dvar too.
    if (!AntilagOn())
        return;
    memset(record, 0, sizeof(*record));
    const int age = level.time - serverTime;
    if (age > ANTILAG_MAX_REWIND_MSEC || age <= ServerFrameMsec())
        return;
    const int count = level.clients ? VisitedClients() : 0;
    for (int i = 0; i < count; ++i)
    {
        const GameClient &client = level.clients[i];
        if (client.connected != 2 || client.sessionState != SESSION_PLAYING)
            continue;
        Vec3 past;
        if (!SV_GetClientPositionAtTime(i, serverTime, &past.x))
            continue;
        GameEntity *ent = &g_entities[i];
        record->savedOrigins[i] = ent->currentOrigin;
        MoveTo(ent, past);
        record->moved[i] = 1;
    }
}

void G_AntiLagRestoreClientPositions(const AntilagRecord *record)
{
    if (!AntilagOn())
        return;
    const int count = VisitedClients();
    for (int i = 0; i < count; ++i)
    {
        if (record->moved[i])
            MoveTo(&g_entities[i], record->savedOrigins[i]);
    }
}
