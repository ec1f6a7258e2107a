// The client game's frame of the shared game logic for local client 0: the
// aim targets of the entities around the viewer and their screen targets,
// the wind, and the fire manager's stages, spreads and ambient sounds. The
// viewer is the local player's eye.
#include "clientgame/clientgame.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "collision/collision.h"
#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "renderer/renderer.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const float kDefaultFov = 65.0f;

struct CgSharedFrame
{
    bool running;   // between the level's start and its end
    CgSharedView view;
    PlayerState ps;   // the local player's state of this frame
    bool havePlayerState;
};
CgSharedFrame cg_shared;

ConsoleCommand cg_startFireCmd;

// The aim-assist row of the client game.
// Stand-in: the client game has no entities, snapshots or traces of its own yet; the server's answer for them.
const AimEntity *CG_AimGetEntity(int, int entIndex)
{
    if (entIndex < 0 || entIndex >= ENTITYNUM_WORLD)
        return nullptr;
    const GameEntity *ent = &g_entities[entIndex];
    if (!ent->inUse || !ent->linked)
        return nullptr;
    // Kept until the next call, as the row's callers expect.
    static AimEntity e;
    e = AimEntity{};
    e.entIndex = entIndex;
    if (ent->client)
        e.kind = AIM_ENT_PLAYER;
    else if (ent->actor)
        e.kind = AIM_ENT_ACTOR;
    else if (ent->vehicle)
        e.kind = AIM_ENT_VEHICLE;
    else if (ent->bmodel)
        e.kind = AIM_ENT_BRUSHMODEL;
    else
        e.kind = AIM_ENT_OTHER;
    e.eFlags = ent->s.lerp.eFlags;
    e.validClientInfo = ent->client != nullptr;
    e.team = ent->sentient ? ent->sentient->team : SENTIENT_TEAM_FREE;
    // The players fight on the allies' side.
    e.hostile = ent->sentient && ent->sentient->team == SENTIENT_TEAM_AXIS;
    e.origin = ent->currentOrigin;
    AnglesToAxis(ent->currentAngles, e.axis);
    // One position a frame: no velocity until snapshots give two.
    e.prevOrigin = ent->currentOrigin;
    e.prevSnapTime = 0;
    e.snapTime = 0;
    e.mins = ent->mins;
    e.maxs = ent->maxs;
    return &e;
}

bool CG_AimGetTagPos(int, int entIndex, const char *tag, Vec3 *out)
{
    if (entIndex < 0 || entIndex >= ENTITYNUM_WORLD || !tag || !g_entities[entIndex].inUse)
        return false;
    ScrStringId name = Scr_FindString(tag, SCRIPTINSTANCE_SERVER);
    return name && G_DObjGetWorldTagPos(&g_entities[entIndex], name, out);
}

// Stand-in: no effect blocks sight until the effects keep smoke.
float CG_AimSmokeVisibility(int, const Vec3 &, const Vec3 &)
{
    return 1.0f;
}

float CG_AimSightOf(int localClientNum, const Vec3 &start, int passEntIndex, const AimSightQuery &query)
{
    TraceResult trace;
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    G_TraceCapsule(&trace, start, zero, zero, query.end, passEntIndex, G_LOCATIONAL_CHILDREN_MASK);
    const int hit = trace.hitType == CM_TRACE_HIT_ENTITY ? (int)trace.hitId : (int)AIM_ENTITY_NONE;
    if (!AimSight_TraceReaches(trace.fraction, hit, query.entIndex) &&
        (!query.brushModel ||
         !SV_SightTraceToEntity(start, query.end, zero, zero, query.entIndex, G_LOCATIONAL_CHILDREN_MASK)))
        return 0.0f;
    return CG_AimSmokeVisibility(localClientNum, start, query.end);
}

void CG_AimSight(int localClientNum, const Vec3 &start, int passEntIndex, const AimSightQuery *queries, int count,
                 float *fractions)
{
    for (int i = 0; i < count; ++i)
        fractions[i] = CG_AimSightOf(localClientNum, start, passEntIndex, queries[i]);
}

const PlayerState *CG_AimPlayerState(int localClientNum)
{
    return localClientNum == 0 && cg_shared.havePlayerState ? &cg_shared.ps : nullptr;
}

// Stand-in: a 640 x 480 screen of virtual units until the client has a screen placement.
void CG_AimScreenPlacement(int, float *scaleX, float *scaleY, float *realWidth, float *realHeight)
{
    *scaleX = 1.0f;
    *scaleY = 1.0f;
    *realWidth = 640.0f;
    *realHeight = 480.0f;
}

bool CG_AimGamepadInUse(int)
{
    return false;
}

const AimAssistClient cg_aimClient = {
    CG_AimGetEntity, CG_AimGetTagPos, CG_AimSight, CG_AimPlayerState, CG_AimScreenPlacement, CG_AimGamepadInUse, "j_head",
};

// The viewer of the frame from the local player's state.
void CG_UpdateSharedView(int time)
{
    CgSharedView &view = cg_shared.view;
    // Stand-in: the local player's state is the server's until the client game predicts its own.
    cg_shared.havePlayerState = G_GetClientPlayerState(0, &cg_shared.ps) != 0;
    if (!cg_shared.havePlayerState)
    {
        view.valid = false;
        return;
    }
    BG_GetPlayerEyePosition(&cg_shared.ps, time, view.origin);
    view.angles = Vec3{cg_shared.ps.viewangles[0], cg_shared.ps.viewangles[1], cg_shared.ps.viewangles[2]};
    AngleVectors(view.angles, &view.forward, nullptr, nullptr);
    const Dvar *fov = Dvar_FindVar("cg_fov");
    float degrees = fov && fov->type == DVAR_TYPE_FLOAT ? fov->current.value : kDefaultFov;
    view.tanHalfFovX = tanf(degrees * 0.5f * COM_DEG2RAD);
    view.tanHalfFovY = view.tanHalfFovX * 0.75f;
    view.valid = true;
}

void CG_UpdateAimTargets(int localClientNum)
{
    const CgSharedView &view = cg_shared.view;
    if (!view.valid)
        return;
    for (int entIndex = 0; entIndex < ENTITYNUM_WORLD; ++entIndex)
    {
        if (entIndex != cg_shared.ps.clientNum && g_entities[entIndex].inUse)
            AimTarget_ProcessEntity(localClientNum, entIndex, view.origin, view.forward);
    }
    AimTarget_UpdateClientList(localClientNum);
    AimAssist_UpdateScreenTargets(localClientNum, view.origin, view.angles, view.tanHalfFovX, view.tanHalfFovY);
}

// The level's world record (lights, grid, burn map), from the same source
// as its collision map.
// Stand-in: the map load does not take the world record yet; the client game's start does when it is missing.
void CG_LoadWorldRecord()
{
    if (CM_IsWorldInUse() || !CM_IsCollisionMapInUse())
        return;
    char path[96];
    Com_sprintf(path, sizeof(path), "maps/%s.d3dbsp", Dvar_GetString("mapname"));
    if (Dvar_GetBool("useFastFile"))
        Com_LoadComMapFromAsset(path);
    else if (Com_IsBspLoaded())
        Com_LoadComMapFromBsp(path);
}

bool CG_ParseFloat(const char *text, float *out)
{
    char *end = nullptr;
    double value = strtod(text, &end);
    if (end == text || *end || !(value > -1e9 && value < 1e9))
        return false;
    *out = (float)value;
    return true;
}

// Stand-in: the flame simulation starts fires; until it does, this command starts one at a point.
void CG_StartFire_f()
{
    const int argc = Cmd_Argc();
    Vec3 point;
    float probability = 1.0f;
    if ((argc != 4 && argc != 5) || !CG_ParseFloat(Cmd_Argv(1), &point.x) || !CG_ParseFloat(Cmd_Argv(2), &point.y) ||
        !CG_ParseFloat(Cmd_Argv(3), &point.z) ||
        (argc == 5 && (!CG_ParseFloat(Cmd_Argv(4), &probability) || probability < 0.0f || probability > 1.0f)))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: firemgr_startfire <x> <y> <z> [spread probability 0 to 1]\n");
        return;
    }
    if (!cg_shared.running)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "firemgr_startfire: no level is running\n");
        return;
    }
    const bool started = FireMgr_StartFire(0, point, probability, false);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "firemgr_startfire: %s at (%.0f %.0f %.0f)\n",
               started ? "fire started" : "no fire started", point.x, point.y, point.z);
}
}   // namespace

void CG_AddSharedFrameCommands()
{
    if (!Cmd_FindCommand("firemgr_startfire"))
        Cmd_AddCommand("firemgr_startfire", CG_StartFire_f, &cg_startFireCmd);
}

void CG_SharedFrameInit(int localClientNum, int time)
{
    if (localClientNum != 0)
        return;
    // A level that was not shut down leaves the fire manager pointing into
    // the hunk of the level before: set up afresh.
    FireMgr_Shutdown();
    memset(&cg_shared, 0, sizeof(cg_shared));
    FireMgr_SetClientFrame(time, false, Vec3{0.0f, 0.0f, 0.0f});
    CG_LoadWorldRecord();
    // The level's render part: the world the renderer draws.
    R_LoadWorld(va("maps/%s.d3dbsp", Dvar_GetString("mapname")));
    AimAssist_SetClient(&cg_aimClient);
    AimAssist_Init(localClientNum);
    AimAssist_Reset(localClientNum);
    Wind_Init(time);
    FireMgr_Init();
    cg_shared.running = true;
}

void CG_SharedFrameShutdown(int localClientNum)
{
    if (localClientNum != 0)
        return;
    FireMgr_Shutdown();
    R_UnloadWorld();
    AimAssist_SetClient(nullptr);
    cg_shared.running = false;
    cg_shared.view.valid = false;
    cg_shared.havePlayerState = false;
    FireMgr_SetClientFrame(0, false, Vec3{0.0f, 0.0f, 0.0f});
}

void CG_SharedFrame(int localClientNum, int time)
{
    if (localClientNum != 0 || !cg_shared.running)
        return;
    CG_UpdateSharedView(time);
    CG_UpdateAimTargets(localClientNum);
    Wind_Update(time);
    // Stand-in: the fire manager's clock and viewer are the client game's, handed over each frame.
    FireMgr_SetClientFrame(time, cg_shared.view.valid, cg_shared.view.origin);
    FireMgr_Update(localClientNum);
    FireMgr_UpdateSounds(localClientNum);
}

bool CG_IsSharedFrameRunning()
{
    return cg_shared.running;
}

const CgSharedView *CG_GetSharedView(int localClientNum)
{
    return localClientNum == 0 ? &cg_shared.view : nullptr;
}

Vec3 CG_ViewOrigin(int localClientNum)
{
    const CgSharedView *view = CG_GetSharedView(localClientNum);
    return view ? view->origin : Vec3{0.0f, 0.0f, 0.0f};
}

Vec3 CG_ViewForward(int localClientNum)
{
    const CgSharedView *view = CG_GetSharedView(localClientNum);
    return view && view->valid ? view->forward : Vec3{1.0f, 0.0f, 0.0f};
}

void CG_SetViewStandIn(const Vec3 &origin, const Vec3 &forward)
{
    cg_shared.view.origin = origin;
    cg_shared.view.forward = forward;
    cg_shared.view.valid = true;
}
