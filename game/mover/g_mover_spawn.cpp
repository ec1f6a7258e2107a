// The script mover classes: brush models, models and origins that level
// scripts move and turn, and their frame step.
#include <string.h>

#include "animation/animation.h"
#include "core/core.h"
#include "game/g_anim_cmds.h"
#include "game/g_frame.h"
#include "game/mover/g_mover_local.h"
#include "game/spawn/g_spawn.h"
#include "game/g_taglink.h"
#include "server/server.h"

namespace
{
// Sets up the three kinds of script-driven movers at spawn and steps them each frame. Every spawn
// function goes through ScriptMover_Init, which resets the shared mover state, and only afterwards
// applies its own contents, flags or handler, because the init would overwrite some of them. The
// frame step takes one of three paths: a scripted animation comes first, then a tag link, then the
// ordinary mover step.
enum
{
    SPAWNFLAG_MOVER_1 = 0x1,
};

void SetStationaryAt(Trajectory *tr, const Vec3 &value)
{
    tr->trType = TR_STATIONARY;
    tr->trTime = 0;
    tr->trDuration = 0;
    for (int i = 0; i < 3; ++i)
    {
        tr->trBase[i] = value[i];
        tr->trDelta[i] = 0.0f;
    }
}

// The test relies on the order of the trajectory type values: each type from TR_XY_LINEAR_ALT
// through TR_RAGDOLL counts, both ends included.
bool IsPhysicsDriven(int trType)
{
    return trType >= TR_XY_LINEAR_ALT && trType <= TR_RAGDOLL;
}

// While a scripted animation plays, the mover follows its root motion; the
// clients play the animation from its placement.
void RunScriptedAnimation(GameEntity *ent)
{
    Trajectory *trajectories[2] = {&ent->s.lerp.pos, &ent->s.lerp.apos};
    // The playback's end makes the trajectories stationary: what they were
    // is read first.
    const int types[2] = {trajectories[0]->trType, trajectories[1]->trType};
    G_RunAnimScriptedMove(ent);
    SetStationaryAt(trajectories[0], ent->currentOrigin);
    SetStationaryAt(trajectories[1], ent->currentAngles);
    SV_LinkEntity(ent);
    // The state is fetched only after the step, which may have ended the playback. Null then skips
    // the block below, so the mover stays stationary at its final placement and no think runs in
    // this call.
    const AnimScriptedState *state = static_cast<const AnimScriptedState *>(ent->scriptedAnim);
    if (state)
    {
        for (Trajectory *tr : trajectories)
            tr->trType = TR_INTERPOLATE;
        G_RunThink(ent);
        // The think may have ended the animation.
        state = static_cast<const AnimScriptedState *>(ent->scriptedAnim);
        if (state)
        {
            // Under TR_INTERPOLATE, trBase keeps the current placement while trDelta carries the
            // animation's own origin and angles, not a velocity.
            Vec3 angles;
            AxisToAngles(state->axis, angles);
            for (int i = 0; i < 3; ++i)
            {
                ent->s.lerp.pos.trDelta[i] = state->origin[i];
                ent->s.lerp.apos.trDelta[i] = angles[i];
            }
        }
        for (int t = 0; t < 2; ++t)
        {
            // Position and angles are decided separately, each by the type it had on entry.
            if (IsPhysicsDriven(types[t]))
                trajectories[t]->trType = TR_RAGDOLL;
        }
        return;
    }
    for (int t = 0; t < 2; ++t)
    {
        // Once the animation is over, a trajectory that came in as TR_RAGDOLL also goes back to
        // TR_XY_LINEAR_ALT.
        if (IsPhysicsDriven(types[t]))
            trajectories[t]->trType = TR_XY_LINEAR_ALT;
    }
}
}   // namespace

void ScriptMover_Init(GameEntity *ent)
{
    ent->s.lerp.eFlags |= MOVER_EFLAGS;
    ent->handler = MOVER_HANDLER_BRUSHMODEL;
    ent->s.eType = ET_SCRIPTMOVER;
    ent->svFlags = 0;
    G_SetOrigin(ent, &ent->currentOrigin.x);
    G_SetAngle(ent, &ent->currentAngles.x);
    ent->flags |= MOVER_FLAGS;
    memset(&ent->s.lerp.u.scriptMover, 0, sizeof(ent->s.lerp.u.scriptMover));
    // The zero left by the memset would name entity 0, so "none" has to be written after it.
    ent->s.lerp.u.scriptMover.attachedEntNum = ENTITYNUM_NONE;
    memset(&ent->kind.mover, 0, sizeof(ent->kind.mover));
}

void SP_script_brushmodel(GameEntity *ent)
{
    if (!SV_SetBrushModel(ent))
    {
        Com_PrintError(CON_CHANNEL_ERROR,
                       "Killing script_brushmodel at (%f %f %f) because the brush model is invalid.\n",
                       ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z);
        G_FreeEntity(ent);
        return;
    }
    ScriptMover_Init(ent);
    SV_LinkEntity(ent);
    if (ent->spawnflags & SPAWNFLAG_MOVER_1)
        ent->flags |= MOVER_FLAGS_SPAWNFLAG_1;
}

void SP_script_model(GameEntity *ent)
{
    G_DObjUpdate(ent);
    ScriptMover_Init(ent);
    ent->svFlags |= SVF_COLLMODELS;
    ent->contents = MOVER_SCRIPT_MODEL_CONTENTS;
    if (const DObj *obj = Com_GetServerDObj(ent->s.number))
    {
        int contents = 0;
        for (int i = 0; i < obj->numModels; ++i)
        {
            // The contents are the union over all the models present; empty model slots are passed
            // over.
            if (obj->models[i])
                contents |= obj->models[i]->contents;
        }
        ent->contents = contents | MOVER_SCRIPT_MODEL_CONTENTS;
        DObjGetBounds(obj, &ent->mins, &ent->maxs);
    }
    SV_LinkEntity(ent);
    ent->flags |= MOVER_FLAGS_SCRIPT_MODEL;
    if (ent->spawnflags & SPAWNFLAG_MOVER_1)
        ent->flags |= MOVER_FLAGS_SPAWNFLAG_1;
    // This must follow ScriptMover_Init, which sets the brush model handler.
    ent->handler = MOVER_HANDLER_MODEL;
}

void SP_script_origin(GameEntity *ent)
{
    ScriptMover_Init(ent);
    ent->contents = 0;
    SV_LinkEntity(ent);
    // Set after the init, which clears svFlags.
    ent->svFlags |= SVF_NOCLIENT;
}

void G_RunScriptMoverEntity(GameEntity *ent)
{
    if (ent->scriptedAnim)
    {
        RunScriptedAnimation(ent);
        return;
    }
    if (ent->tagInfo)
    {
        G_UpdateTagLinkedEntity(ent);
        G_SetLinkedEntityStateOffsets(ent);
        G_RunThink(ent);
        return;
    }
    G_RunMover(ent);
    // The mover step can leave the entity freed, so the think runs only if the slot is still in
    // use.
    if (ent->inUse)
        G_RunThink(ent);
}
