// Start-up state of the server game's global records, given before WinMain:
// the script curves and cameras, the destructible pools and the game's own
// world-geometry visitors. Nothing here reads a dvar, a file or another
// module's state.
#include "game/game.h"

#include <string.h>

ScriptCamera g_scriptCameras[SCRIPT_CAMERA_COUNT];
DestructiblePool g_serverDestructibles;
DestructiblePool g_clientDestructibles;
colgeom_visitor_inlined_t<200> g_geomVisitors[G_GEOM_VISITOR_COUNT];

// Referred to by the game's services so that this file is always linked.
int g_staticInitAnchor;

// Actors and vehicles are reached only through the server game; their
// start-up files are kept linked from here.
extern int ai_staticInitAnchor;
extern int veh_staticInitAnchor;
int *g_staticInitNeighbourLinks[] = {&ai_staticInitAnchor, &veh_staticInitAnchor};

namespace
{
void G_InitDestructiblePool(DestructiblePool *pool)
{
    memset(pool, 0, sizeof(*pool));
    for (int i = 0; i < DESTRUCTIBLE_POOL_SIZE; ++i)
        pool->records[i].entityNum = ENTITYNUM_NONE;
}

struct GameStaticInit
{
    GameStaticInit()
    {
        for (int i = 0; i < SCRIPT_CURVE_COUNT; ++i)
            Curve_Init(i);
        for (int i = 0; i < SCRIPT_CAMERA_COUNT; ++i)
            g_scriptCameras[i].entityNum = ENTITYNUM_NONE;
        G_InitDestructiblePool(&g_serverDestructibles);
        G_InitDestructiblePool(&g_clientDestructibles);
        for (int i = 0; i < G_GEOM_VISITOR_COUNT; ++i)
            CM_InitGeomVisitor(&g_geomVisitors[i]);
    }
};

GameStaticInit g_staticInit;
} // namespace
