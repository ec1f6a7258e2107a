// Stand-in: the client game's camera choice and entities (from the server's entities).
#include "game/scr/g_script_camera.h"

#include "core/core.h"
#include "game/g_local.h"
#include "game/g_taglink.h"

// The first record in use while the first player's view is held by a camera.
ScriptCamera *CG_GetCurrentScriptCamera(int localClientNum)
{
    const GameEntity &player = g_entities[0];
    if (localClientNum != 0 || !player.inUse || !player.client ||
        !(player.client->ps.otherFlags & OTHERFLAG_SCRIPT_CAMERA))
        return nullptr;
    for (ScriptCamera &camera : g_scriptCameras)
    {
        if (camera.entityNum != ENTITYNUM_NONE)
            return &camera;
    }
    return nullptr;
}

bool CG_GetScriptCameraEntityPlacement(int, int entityNum, Vec3 *origin, Vec3 *angles)
{
    if (entityNum < 0 || entityNum >= MAX_GENTITIES || !g_entities[entityNum].inUse)
        return false;
    *origin = g_entities[entityNum].currentOrigin;
    *angles = g_entities[entityNum].currentAngles;
    return true;
}

bool CG_GetScriptCameraEntityTagPos(int, int entityNum, ScrStringId tag, Vec3 *out)
{
    if (entityNum < 0 || entityNum >= MAX_GENTITIES || !g_entities[entityNum].inUse || !Com_GetServerDObj(entityNum))
        return false;
    return G_DObjGetWorldTagPos(&g_entities[entityNum], tag, out) != 0;
}
