// Stand-in: the map centre.
#include "core/core.h"
#include "game/g_local.h"
#include "game/g_scr_core.h"
#include "server/server.h"

void G_GetMapCenter(Vec3 &out)
{
    out = Vec3{0.0f, 0.0f, 0.0f};
}
