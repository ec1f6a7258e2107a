// Animation-script control: which script of the species' set an actor runs,
// in which move mode and animation mode, and the starting and killing of the
// script thread on the actor's entity.
#include "ai/ai_actor_local.h"

#include <math.h>
#include <stdint.h>

#include "ai/ai_states.h"
#include "ai/ai_phys_local.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
// The path's end-approach time within which walking and running give way to
// the stop (or arrival) script.
const int kStopApproachMsec = 200;

// The last entry of the human set, the "init" of "animscripts/scripted",
// which the level load keeps as a bare function handle.
AnimScript s_scriptedInit;

AnimScript *NamedEntry(const Actor *actor, int slot)
{
    return Actor_GetAnimScript(actor, slot);
}

bool HasPushingEntity(const Actor *actor)
{
    return EntHandle_GetEnt(&actor->pushEnt) != nullptr;
}

float HorizontalSpeed(const Actor *actor)
{
    const Vec3 &v = actor->physics.velocity;
    return sqrtf(v.x * v.x + v.y * v.y);
}

// Time from now to the path's end-approach time; false when none is set.
bool EndApproachIn(const Actor *actor, int *msec)
{
    if (!actor->path.endApproachTime)
        return false;
    *msec = actor->path.endApproachTime - G_LevelTime();
    return true;
}

// The script handlers that run inside a switch may free the actor's entity.
bool EntityGone(const Actor *actor, const GameEntity *ent)
{
    return actor->ent != ent || (ent && !ent->inUse);
}

void ReleaseScriptString(ScrStringId *slot)
{
    if (*slot)
        Scr_ReleaseString(*slot, kInst);
    *slot = 0;
}

// The node a claimed-node rule is asked about: the sentient's claimed node,
// and with fixednode only when it is the script goal's node.
PathNode *ConsideredNode(const Actor *actor)
{
    PathNode *node = actor->sentient ? actor->sentient->node : nullptr;
    if (node && actor->fixednode && node != actor->scriptGoal.node)
        return nullptr;
    return node;
}
}   // namespace

AnimScript *Actor_GetAnimScript(const Actor *actor, int slot)
{
    if (!actor || actor->type < 0 || actor->type >= ANIMSCRIPT_SPECIES_COUNT)
        return nullptr;
    if (slot == ANIMSCRIPT_SCRIPTED_INIT)
    {
        if (actor->type != 0)
            return nullptr;
        s_scriptedInit.func = g_scr_data.scriptedInit;
        return &s_scriptedInit;
    }
    AnimScriptList *list = g_animScriptsBySpecies[actor->type];
    if (!list || slot < 0 || slot >= ANIMSCRIPT_NAMED_COUNT)
        return nullptr;
    return &list->named[slot];
}

void Actor_KillAnimScript(Actor *actor)
{
    actor->animScriptEntry = nullptr;
    if (!actor->animScriptThread)
        return;
    const unsigned thread = actor->animScriptThread;
    actor->animScriptThread = 0;
    actor->runToFlag = 0;
    if (actor->ent)
        Scr_Notify(actor->ent, scr_const.killanimscript, 0);
    Scr_FreeThread(thread, kInst);
}

bool Actor_AnimScriptThreadAlive(const Actor *actor)
{
    return actor->animScriptThread && Scr_IsThreadAlive(actor->animScriptThread, kInst);
}

void Actor_SetAnimScript(Actor *actor, AnimScript *entry, int moveMode, int animMode)
{
    GameEntity *ent = actor->ent;
    if (entry == actor->animScriptEntry)
    {
        // The running script stays; only its modes are refreshed.
        actor->animMode = actor->forcedAnimMode ? actor->forcedAnimMode : animMode;
        if ((uint8_t)moveMode != actor->movemode)
        {
            actor->movemode = (uint8_t)moveMode;
            if (ent)
                Scr_Notify(ent, scr_const.movemode, 0);
        }
        return;
    }

    // The old script's "killanimscript" handlers finish before the new one starts.
    Actor_KillAnimScript(actor);
    Scr_RunWaitingThreadsTimed(kInst);
    if (EntityGone(actor, ent))
        return;

    Actor_SetDefaultOrient(actor);
    actor->scriptChanged = 0;
    actor->safetochangescript = 1;
    actor->forcedAnimMode = 0;
    if (ent)
        ent->flags &= ~FL_ANIMS_RUN_BY_OWNER;
    ReleaseScriptString(&actor->scriptstate);
    ReleaseScriptString(&actor->statechangereason);

    actor->movemode = (uint8_t)moveMode;
    actor->animScriptEntry = entry;
    actor->animMode = animMode;
    actor->pushable = 1;
    actor->keepclaimednode = 0;
    actor->keepclaimednodeingoal = 0;
    actor->runToFlag = 0;
    actor->requestarrivalnotify = 0;

    if (!ent || !entry || !entry->func)
        return;
    const unsigned thread = Scr_ExecEntityThread(kInst, ent->s.number, (unsigned)entry->func, 0, 0);
    if (EntityGone(actor, ent) || actor->animScriptEntry != entry)
    {
        // The script's first run freed the actor or started another script:
        // this thread belongs to no one.
        Scr_FreeThread(thread, kInst);
        return;
    }
    actor->animScriptThread = (uint16_t)thread;

    G_UpdateEntityAnimUntilIdle(ent);
    // The due threads run and the removed entities' objects go now; the
    // script clock is left alone, since the frame steps it once already.
    Scr_RunWaitingThreadsTimed(kInst);
    Scr_FreeEntityList(kInst);
}

void Actor_SetScriptOrWalk(Actor *actor, AnimScript *entry)
{
    if (HorizontalSpeed(actor) < 1.0f)
        Actor_SetAnimScript(actor, entry, AI_MOVE_STOP_SOON, AI_ANIM_CODE);
    else
        Actor_SetAnimScript(actor, NamedEntry(actor, ANIMSCRIPT_MOVE), AI_MOVE_WALK, AI_ANIM_CODE);
    actor->scriptChanged = 0;
}

void Actor_SetStandingScript(Actor *actor, AnimScript *entry)
{
    Actor_CheckNearbyActors(actor);
    if (HasPushingEntity(actor))
        Actor_SetScriptOrWalk(actor, entry);
    else
        Actor_SetAnimScript(actor, entry, AI_MOVE_STOP, AI_ANIM_CODE);
    actor->scriptChanged = 0;
}

AnimScript *Actor_GetStopScript(Actor *actor)
{
    AnimScript *stop = NamedEntry(actor, ANIMSCRIPT_STOP);
    if (actor->type != 0)
        return stop;
    PathNode *node = ConsideredNode(actor);
    if (!node || !Actor_ClaimedNodeHolds(actor))
        return stop;
    AnimScript *cover = nullptr;
    if (Actor_CheckCoverNodeSafety(&cover, actor, node, false))
    {
        if (cover)
            return cover;
        if (!actor->fixednode)
            Actor_GiveUpNode(actor);
    }
    return stop;
}

void Actor_SetWalkScript(Actor *actor)
{
    int msec = 0;
    if (HasPushingEntity(actor))
        Actor_SetScriptOrWalk(actor, NamedEntry(actor, ANIMSCRIPT_STOP));
    else if (EndApproachIn(actor, &msec) && msec < kStopApproachMsec)
        Actor_SetAnimScript(actor, Actor_GetStopScript(actor), AI_MOVE_STOP_SOON, AI_ANIM_CODE);
    else
        Actor_SetAnimScript(actor, NamedEntry(actor, ANIMSCRIPT_MOVE), AI_MOVE_WALK, AI_ANIM_CODE);
    actor->scriptChanged = 0;
}

void Actor_SetRunScript(Actor *actor)
{
    int msec = 0;
    if (HasPushingEntity(actor))
        Actor_SetScriptOrWalk(actor, NamedEntry(actor, ANIMSCRIPT_STOP));
    else if (EndApproachIn(actor, &msec) && msec <= kStopApproachMsec)
        Actor_SetAnimScript(actor, Actor_GetStopScript(actor), AI_MOVE_STOP_SOON, AI_ANIM_CODE);
    else
        Actor_SetAnimScript(actor, NamedEntry(actor, ANIMSCRIPT_MOVE), AI_MOVE_RUN, AI_ANIM_CODE);
    actor->scriptChanged = 0;
}

void Actor_SetRunOrArrive(Actor *actor, AnimScript *entry)
{
    int msec = 0;
    if (EndApproachIn(actor, &msec) && msec < kStopApproachMsec)
        Actor_SetAnimScript(actor, entry, AI_MOVE_STOP_SOON, AI_ANIM_CODE);
    else
        Actor_SetAnimScript(actor, NamedEntry(actor, ANIMSCRIPT_MOVE), AI_MOVE_RUN, AI_ANIM_CODE);
    actor->scriptChanged = 0;
}

void Actor_SetCombatScript(Actor *actor)
{
    Actor_CheckNearbyActors(actor);
    actor->blockedBy = nullptr;
    actor->blockedByEntity = nullptr;
    actor->scriptChanged = 0;

    AnimScript *combat = NamedEntry(actor, ANIMSCRIPT_COMBAT);
    PathNode *node = ConsideredNode(actor);
    // At a fixed node the exposed wait runs its 2 s before the node's cover
    // script is taken up again.
    if (node && actor->fixednode && (int64_t)G_LevelTime() < (int64_t)actor->exposedStartTime + 2000)
        node = nullptr;
    if (actor->type == 0 && node && Actor_ClaimedNodeHolds(actor))
    {
        AnimScript *cover = nullptr;
        if (Actor_CheckCoverNodeSafety(&cover, actor, node, false))
        {
            if (cover)
            {
                Actor_SetAnimScript(actor, cover, AI_MOVE_STOP, AI_ANIM_CODE);
                actor->scriptChanged = 0;
                return;
            }
            if (!actor->fixednode)
                Actor_GiveUpNode(actor);
        }
    }
    if (actor->fixednode && actor->animScriptEntry != combat)
        actor->exposedStartTime = G_LevelTime();
    Actor_SetAnimScript(actor, combat, AI_MOVE_STOP, HasPushingEntity(actor) ? AI_ANIM_CODE : AI_ANIM_GRAVITY);
    actor->scriptChanged = 0;
}

void Actor_SetDeathScript(Actor *actor)
{
    const int animMode = actor->forcedAnimMode ? actor->forcedAnimMode : AI_ANIM_GRAVITY;
    Actor_SetAnimScript(actor, NamedEntry(actor, ANIMSCRIPT_DEATH), AI_MOVE_STOP, animMode);
    actor->scriptChanged = 0;
}
