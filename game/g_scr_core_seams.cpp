// Stand-in: the map centre and the game's sight trace.
#include "core/core.h"
#include "game/g_local.h"
#include "game/g_scr_core.h"
#include "server/server.h"

void G_GetMapCenter(Vec3 &out)
{
    out = Vec3{0.0f, 0.0f, 0.0f};
}

void G_SightTrace(int *hitNum, const Vec3 &start, const Vec3 &end, int passEntityNum, int contentMask)
{
    SV_SightTrace(hitNum, start, end, passEntityNum, ENTITYNUM_NONE, contentMask);
}
