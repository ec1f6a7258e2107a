// The game frame: once per server frame, in a fixed order, the per-entity
// weapon and damage steps, trigger notifies, animation passes, the entity
// pass (parents first), the client pass and the level exit.
#include <string.h>

#include "ai/ai.h"
#include "animation/animation.h"
#include "core/core.h"
#include "game/g_frame.h"
#include "game/g_init_seams.h"
#include "server/server.h"

// Moves the level clock forward and drives the stages of a server tick from G_RunFrame, running
// waiting script threads between several of them so that scripts react before the next stage
// begins. Notifies and thread runs go through g_frameHooks, whose defaults leave scripts alone
// while the script system is inactive. Steps and threads can free or spawn entities, so loops test
// inUse again and read the entity count afresh. The animation and entity passes keep their
// position in level, where called code can see it.
int g_frameDebugLocDamage;
// Refreshed from its dvar at the start of each frame; -1 selects no entity.
int g_frameDebugLocDamageEntity = -1;

namespace
{
enum
{
    FL_NO_ANIM_UPDATE = 0x1000,
    FL_ANIM_PASS_WANTED = 0x40000,
    SCRIPT_TIME_MASK = 0xffffff,
};

// At most one argument is sent, and the entity wins when both are given. It must be pushed before
// the notify, with paramCount equal to what was pushed.
void G_DefaultNotify(GameEntity *ent, const char *name, GameEntity *param, const char *stringParam)
{
    if (!Scr_IsActive())
        return;
    // Nothing can wait for a notify whose name was never interned.
    const ScrStringId id = Scr_FindString(name, 0);
    if (!id)
        return;
    unsigned paramCount = 0;
    if (param)
    {
        Scr_AddObject(0, Scr_GetEntityObject(param->s.number, 0, 0, 0));
        paramCount = 1;
    }
    else if (stringParam)
    {
        Scr_AddString(0, stringParam);
        paramCount = 1;
    }
    Scr_NotifyEntity(0, ent->s.number, 0, id, paramCount);
}

void G_DefaultRunWaitingThreads()
{
    if (Scr_IsActive())
        Scr_RunWaitingThreads(0);
}

void G_DefaultTrace(TraceResult *result, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end,
                    int passEntityNum, int contentMask)
{
    TraceIgnoreParams ignore;
    SV_InitTraceIgnore(&ignore, passEntityNum);
    SV_Trace(result, start, mins, maxs, end, &ignore, contentMask, 0, nullptr, 0);
}

int G_DefaultPointContents(const Vec3 &point, int contentMask)
{
    return SV_PointContents(point, contentMask);
}

// Needs a pointer into g_entities, since the subtraction yields the slot number; only the first
// MAX_GAME_CLIENTS slots count as players.
bool G_IsPlayerEntity(const GameEntity *ent)
{
    return ent->inUse && ent->client && ent - g_entities < MAX_GAME_CLIENTS;
}

// One entity's first animation loop; true when the tree reported a change,
// so that entities marked on the way get another pass.
bool G_RunEntityAnimLoop(GameEntity *ent)
{
    bool wanted = false;
    // Repeats until the tree reports no change, the entity is freed or updates are switched off.
    // The flag is read on each turn because the threads run below may set it.
    while (!(ent->flags & FL_NO_ANIM_UPDATE))
    {
        // Cleared before the advance, so that a mark set during the advance or by a thread
        // survives and brings the entity into a later pass.
        ent->flags &= ~FL_ANIM_PASS_WANTED;
        if (!G_AdvanceEntityAnimTree(ent))
            break;
        g_frameHooks.runWaitingThreads();
        wanted = true;
        if (!ent->inUse)
            break;
    }
    return wanted;
}

void G_RunAnimationPasses()
{
    bool wanted = false;
    for (level.animPassIndex = 4; level.animPassIndex < level.num_entities; ++level.animPassIndex)
    {
        GameEntity *ent = &g_entities[level.animPassIndex];
        if (ent->inUse && G_RunEntityAnimLoop(ent))
            wanted = true;
    }
    // A thread can mark an entity the sweep has already passed: while entity 7 runs, entity 5 is
    // marked and would wait a frame. Further sweeps visit marked entities only, until one reports
    // no change. Slots below 4 are left out, so fewer than 5 entities leave nothing to sweep.
    while (wanted && level.num_entities >= 5)
    {
        wanted = false;
        level.animPassActive = 1;
        for (level.animPassIndex = 4; level.animPassIndex < level.num_entities; ++level.animPassIndex)
        {
            GameEntity *ent = &g_entities[level.animPassIndex];
            if (ent->inUse && (ent->flags & FL_ANIM_PASS_WANTED) && !(ent->flags & FL_NO_ANIM_UPDATE) &&
                G_RunEntityAnimLoop(ent))
                wanted = true;
        }
    }
    level.animPassActive = 0;
}

// "g_dumpAnims": the level time, then the named entity's animation tree, for
// an entity that has a display object.
void G_DumpEntityAnims(int entnum)
{
    const DObj *obj = Com_GetServerDObj(entnum);
    if (!obj)
        return;
    Com_Printf(CON_CHANNEL_ANIM, "server: (level time:%d)\n", level.time);
    XAnimDisplayToConsole(obj->tree, "");
}

void G_ListEntities()
{
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        const GameEntity &ent = g_entities[i];
        const char *name = ent.classname ? Scr_StringFromId(ent.classname, 0) : "(null)";
        Com_Printf(CON_CHANNEL_SERVER, "%4i: %s\n", i, name);
    }
}
}   // namespace

// The order must match the members of GameFrameHooks. G_ResetFrameHooks repeats the list, so a new
// hook has to be added in both places.
GameFrameHooks g_frameHooks = {G_DefaultNotify, G_DefaultRunWaitingThreads, G_DefaultTrace, G_DefaultPointContents};

void G_ResetFrameHooks()
{
    g_frameHooks = {G_DefaultNotify, G_DefaultRunWaitingThreads, G_DefaultTrace, G_DefaultPointContents};
}

// Drops the loop's result, so entities marked on the way are not swept here.
void G_UpdateEntityAnimUntilIdle(GameEntity *ent)
{
    G_RunEntityAnimLoop(ent);
}

void G_RunFrame(int levelTime)
{
    level.frameNum++;
    // The old time must be saved before it is overwritten: going from 1000 to 1050 gives a
    // frameTime of 50, passed on below as 0.05 seconds.
    level.previousTime = level.time;
    level.time = levelTime;
    level.frameTime = level.time - level.previousTime;
    BG_SetServerFrameTime(level.time, level.frameTime);
    // Stays on for the whole frame and is switched off by the last statement, so an early return
    // in between would leave it set.
    BG_SetServerAnimScriptData(true);
    g_frameDebugLocDamage = Dvar_GetInt("g_debugLocDamage");
    g_frameDebugLocDamageEntity = Dvar_FindVar("g_debugLocDamageEntity") ? Dvar_GetInt("g_debugLocDamageEntity") : -1;
    Badplace_Think();

    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        GameEntity *ent = &g_entities[i];
        if (!ent->inUse)
            continue;
        if (G_IsPlayerEntity(ent) && !ent->client->noclip)
            G_TouchTriggers(ent);
        // Touching a trigger or the weapon step may free the entity, so each step checks again.
        if (ent->inUse)
            G_EntityWeaponStep(ent);
        if (ent->inUse)
            G_ApplyTimedRadiusDamage(ent);
    }

    FX_RunServerEffects(level.time);
    G_AdvanceAnimBlendWeights(level.frameTime * 0.001f);

    G_BeginTriggerNotifies();
    bool deferred;
    // Runs at least once. Threads woken by one round finish their turn before the deferred
    // notifies are processed in the next.
    do
    {
        deferred = G_ProcessTriggerNotifies();
        g_frameHooks.runWaitingThreads();
    } while (deferred);

    for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
    {
        if (G_IsPlayerEntity(&g_entities[i]))
            G_ClientNotifies(&g_entities[i]);
    }
    Badplace_Update();
    G_RunAnimationPasses();

    G_ExpireAnimCommands();
    g_frameHooks.runWaitingThreads();
    if (Scr_IsActive())
    {
        Scr_FreeEntityList(0);
        // Script time counts frames, not milliseconds, and wraps within 24 bits: 0xffffff is
        // followed by 0.
        Scr_SetScriptTime(0, (Scr_GetScriptTime(0) + 1) & SCRIPT_TIME_MASK);
    }
    G_StartSkeletonFrame();

    // The count is read on each turn, so an entity spawned into a higher slot during the pass
    // still runs this frame.
    for (level.runningEntity = 0; level.runningEntity < level.num_entities; ++level.runningEntity)
    {
        GameEntity *ent = &g_entities[level.runningEntity];
        if (ent->inUse)
            G_RunEntityWithParents(ent);
    }
    // Marks that no entity is being run once the pass is over.
    level.runningEntity = -1;

    G_UpdateHudElemsForPlayers();
    for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
    {
        if (G_IsPlayerEntity(&g_entities[i]))
            G_RunClient(&g_entities[i]);
    }

    const Dvar *listEntity = Dvar_FindVar("g_listEntity");
    // A one-shot request: the dvar is cleared after the listing, whereas g_dumpAnims below prints
    // every frame while it names an entity in use.
    if (listEntity && Dvar_GetBool("g_listEntity"))
    {
        G_ListEntities();
        Dvar_SetBool(listEntity, false);
    }
    G_SetWeaponNamesConfigString();
    G_SetRegisteredWeaponsConfigString();
    G_CheckLevelExit();
    G_FreeCorpsesForSkinning();
    Curve_AdvanceAll(level.frameTime * 0.001f);
    G_RunDebugDisplays();
    G_DrawEntityBBoxes();
    G_ShowEntityInfo();

    if (Dvar_FindVar("g_dumpAnims"))
    {
        const int dump = Dvar_GetInt("g_dumpAnims");
        if (dump >= 0 && dump < MAX_GENTITIES && g_entities[dump].inUse)
            G_DumpEntityAnims(dump);
    }
    BG_SetServerAnimScriptData(false);
}
