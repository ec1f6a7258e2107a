// The entity pass: each entity runs once a frame, after the parent it is
// linked to; thinks, event carriers, items falling and sliding, and the
// per-type steps.
#include <string.h>

#include "ai/ai.h"
#include "core/core.h"
#include "game/g_frame.h"
#include "game/g_init_seams.h"
#include "game/item/g_items.h"
#include "game/weapon/g_missile.h"
#include "server/server.h"
#include "sound/sound.h"

namespace
{
// Runs one entity's frame and picks the step by its state. G_RunEntityWithParents is the way in:
// it runs the link parent first, handles the sound fade and end-of-sound notify, then calls
// G_RunEntity, which deals with expiry and events before choosing a missile, item, mover, client
// or plain think step. Thinks and steps can free the entity, so code that goes on afterwards tests
// inUse again.
enum
{
    EF_TIMED_FREE = 0x4000,   // freed once time2 has passed
    SPAWNFLAG_SUSPENDED = 0x1,
};

// loopSound holds the 16-bit sound index and, above it, the 16-bit loop fade
// in milliseconds (negative while the loop fades out).
void G_AdvanceLoopSoundFade(GameEntity *ent)
{
    uint16_t halves[2];
    memcpy(halves, &ent->s.loopSound, sizeof(halves));
    // A negative fade is the time left: with 50 ms frames, -120 goes to -70, then -20, and the
    // next step clears both the sound and the fade.
    const int16_t fade = (int16_t)halves[1];
    if (!halves[0] || fade >= 0)
        return;
    const int faded = fade + level.frameTime;
    if (faded >= 0)
    {
        halves[0] = 0;
        halves[1] = 0;
    }
    else
        halves[1] = (uint16_t)(int16_t)faded;
    memcpy(&ent->s.loopSound, halves, sizeof(halves));
}

void G_RunMoverStep(GameEntity *ent)
{
    G_UpdateTimedEffects(ent);
    G_RunScriptMoverEntity(ent);
}

bool G_IsMoverType(const GameEntity *ent)
{
    return ent->s.eType == ET_SCRIPTMOVER || ent->s.eType == ET_PRIMARY_LIGHT;
}

float G_DotProduct(const Vec3 &a, const Vec3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
}   // namespace

void G_RunThink(GameEntity *ent)
{
    const int thinktime = ent->nextthink;
    if (thinktime <= 0 || thinktime > level.time)
        return;
    // Cleared before the call so that the think can set its next time; clearing it afterwards
    // would wipe that out.
    ent->nextthink = 0;
    void (*think)(GameEntity *) = ent->handler < ENTITY_HANDLER_COUNT ? entityHandlers[ent->handler].think : nullptr;
    if (!think)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "NULL ent think");
    think(ent);
}

void G_RunItem(GameEntity *ent)
{
    Trajectory &pos = ent->s.lerp.pos;
    const int ground = ent->s.groundEntityNum;
    // An item with no ground, or whose ground has begun to move, starts to fall. The none test
    // comes first, so that number is not used as an index.
    if (ground == ENTITYNUM_NONE || g_entities[ground].s.lerp.pos.trType != TR_STATIONARY)
    {
        if (pos.trType == TR_PHYSICS)
            return;
        // An item already falling keeps its trajectory, as a restart each frame would throw away
        // its speed. The suspended flag holds items up but not corpses.
        if (pos.trType != TR_GRAVITY && pos.trType != TR_LOW_GRAVITY &&
            (ent->s.eType == ET_ACTOR_CORPSE || !(ent->spawnflags & SPAWNFLAG_SUSPENDED)))
        {
            pos.trType = TR_GRAVITY;
            pos.trTime = level.time;
            pos.trBase[0] = ent->currentOrigin.x;
            pos.trBase[1] = ent->currentOrigin.y;
            pos.trBase[2] = ent->currentOrigin.z;
            pos.trDelta[0] = pos.trDelta[1] = pos.trDelta[2] = 0.0f;
        }
    }
    // An entity at rest or linked to a parent needs no trace, only its think.
    if (pos.trType == TR_STATIONARY || ent->tagInfo)
    {
        G_RunThink(ent);
        return;
    }
    float next[3];
    BG_EvaluateTrajectory(&pos, level.time + GAME_FRAME_MSEC, next);
    Vec3 end = {next[0], next[1], next[2]};
    const Vec3 start = ent->currentOrigin;
    const int mask = ent->clipmask ? ent->clipmask : DEFAULT_CLIPMASK;
    const Vec3 move = {end.x - start.x, end.y - start.y, end.z - start.z};
    // With next to no movement the trace could miss the floor just below, so it reaches one unit
    // further down.
    if (G_DotProduct(move, move) < 0.1f)
        end.z -= 1.0f;

    TraceResult tr;
    CM_ClearTraceResult(&tr);
    g_frameHooks.trace(&tr, start, ent->mins, ent->maxs, end, ent->s.number, mask);
    Vec3 hitPoint = end;
    if (tr.fraction < 1.0f)
    {
        hitPoint = {start.x + (end.x - start.x) * tr.fraction, start.y + (end.y - start.y) * tr.fraction,
                    start.z + (end.z - start.z) * tr.fraction};
        if (!tr.startsolid && tr.fraction < 0.01f && tr.normal.z < 0.5f)
        {
            // Too steep to rest on: slide along the plane instead.
            const Vec3 rest = {end.x - hitPoint.x, end.y - hitPoint.y, end.z - hitPoint.z};
            // Takes the part that goes into the plane out of the remaining move. With 10 units
            // left straight down and normal (0.96, 0, 0.28), into is -2.8 and the move becomes
            // about (2.7, 0, -9.2).
            const float into = G_DotProduct(rest, tr.normal);
            end = {end.x - tr.normal.x * into, end.y - tr.normal.y * into, end.z - tr.normal.z * into};
            CM_ClearTraceResult(&tr);
            g_frameHooks.trace(&tr, start, ent->mins, ent->maxs, end, ent->s.number, mask);
            hitPoint = {start.x + (end.x - start.x) * tr.fraction, start.y + (end.y - start.y) * tr.fraction,
                        start.z + (end.z - start.z) * tr.fraction};
        }
        pos.trType = TR_LINEAR_STOP;
        pos.trTime = level.time;
        pos.trDuration = GAME_FRAME_MSEC;
        pos.trBase[0] = start.x;
        pos.trBase[1] = start.y;
        pos.trBase[2] = start.z;
        // Turns this frame's distance into speed per second, which fits a 50 ms frame: 5 units
        // become 100 per second. It has to agree with GAME_FRAME_MSEC.
        pos.trDelta[0] = (hitPoint.x - start.x) * 20.0f;
        pos.trDelta[1] = (hitPoint.y - start.y) * 20.0f;
        pos.trDelta[2] = (hitPoint.z - start.z) * 20.0f;
    }
    ent->currentOrigin = hitPoint;
    SV_LinkEntity(ent);
    G_RunThink(ent);
    // The think may have freed the entity. Otherwise it comes to rest only when blocked within the
    // first hundredth of its move; a longer move leaves it in motion for another frame.
    if (!ent->inUse || tr.fraction >= 0.01f)
        return;

    const int hitEntity = tr.hitType == CM_TRACE_HIT_ENTITY ? (int)tr.hitId : (int)ENTITYNUM_WORLD;
    // Blocked by a wall or ceiling, or lying in a no-drop area, it is removed instead of being
    // left there.
    if (tr.normal.z <= 0.0f || (g_frameHooks.pointContents(hitPoint, CONTENTS_NODROP) & CONTENTS_NODROP))
    {
        G_FreeEntity(ent);
        return;
    }
    if (ent->s.eType == ET_ACTOR_CORPSE)
        Actor_UpdateBodyTilt(ent);
    else
        Item_OrientToGround(tr.normal, ent);
    pos.trType = TR_STATIONARY;
    pos.trTime = 0;
    pos.trDuration = 0;
    pos.trBase[0] = hitPoint.x;
    pos.trBase[1] = hitPoint.y;
    pos.trBase[2] = hitPoint.z;
    pos.trDelta[0] = pos.trDelta[1] = pos.trDelta[2] = 0.0f;
    ent->currentOrigin = hitPoint;
    ent->s.groundEntityNum = hitEntity;
    // Marks what it landed on as stood upon, a bit that freeing an entity reads.
    g_entities[hitEntity].flags |= FL_SUPPORTS_LINKTO;
    SV_LinkEntity(ent);
}

void G_RunEntity(GameEntity *ent)
{
    if (!ent->client && ent->s.eType != ET_VEHICLE && ent->s.eType != ET_PLAYER_CORPSE &&
        (ent->s.lerp.eFlags & EF_TIMED_FREE) && ent->s.time2 < level.time)
    {
        G_FreeEntity(ent);
        return;
    }
    if (ent->eventTime && level.time - ent->eventTime > EVENT_CARRIER_LIFETIME)
    {
        if (ent->eventFlags & EVENTFLAG_FREE_AFTER_EVENT)
        {
            // A bullet-hit carrier gives its place among the capped ones back.
            G_FreeEventCarrier(ent);
            return;
        }
        if (ent->eventFlags & EVENTFLAG_UNLINK_AFTER_EVENT)
        {
            // The bit and eventTime are cleared so that the unlink happens once; unlike the
            // freeing case, the entity goes on to run this frame.
            ent->eventFlags &= ~EVENTFLAG_UNLINK_AFTER_EVENT;
            SV_UnlinkEntity(ent);
        }
        ent->eventTime = 0;
    }
    if (ent->s.eType == ET_MISSILE)
    {
        G_RunMissile(ent);
        return;
    }
    const int trType = ent->s.lerp.pos.trType;
    if (ent->s.eType == ET_ITEM)
    {
        if (ent->tagInfo)
        {
            G_UpdateTagLinkedEntity(ent);
            G_RunThink(ent);
            return;
        }
        if (trType != TR_PHYSICS)
        {
            G_RunItem(ent);
            return;
        }
        G_RunScriptMoverEntity(ent);
        return;
    }
    // A range test, so it depends on the order of the trajectory type values: a type added between
    // these two would be caught as well.
    if (trType >= TR_XY_LINEAR_ALT && trType <= TR_RAGDOLL)
    {
        if (G_IsMoverType(ent))
            G_RunMoverStep(ent);
        else
            G_RunThink(ent);
        return;
    }
    // Comes before the mover and client tests, so this flag outranks both.
    if (ent->physicsObject)
    {
        G_RunItem(ent);
        return;
    }
    if (G_IsMoverType(ent))
    {
        G_RunMoverStep(ent);
        return;
    }
    if (ent->client)
    {
        ClientEndFrame(ent);
        return;
    }
    if (ent->s.eType == ET_GENERAL && ent->tagInfo)
        G_UpdateTagLinkedEntity(ent);
    G_UpdateTimedEffects(ent);
    G_RunThink(ent);
}

void G_RunEntityWithParents(GameEntity *ent)
{
    if (ent->processedFrame == level.frameNum)
        return;
    // Marked before the parent runs, so a loop of links ends here, and an entity already run as
    // someone's parent is not run twice.
    ent->processedFrame = level.frameNum;
    if (ent->tagInfo && ent->tagInfo->parent)
        G_RunEntityWithParents(ent->tagInfo->parent);
    // Tested after the parent, whose run may have freed this entity.
    if (!ent->inUse)
        return;

    G_AdvanceLoopSoundFade(ent);
    if (ent->soundNotify)
    {
        // A negative duration means unknown; the notify then comes after 5 seconds.
        const int duration = ent->soundDuration < 0 ? 5000 : ent->soundDuration;
        if (SND_GetSoundTime() - ent->soundStartTime >= duration)
        {
            const ScrStringId notify = ent->soundNotify;
            // Cleared before the notify, so that whatever it sets off can store a new one. The
            // string is released only after its text has been used.
            ent->soundNotify = 0;
            g_frameHooks.notify(ent, Scr_StringFromId(notify, 0), nullptr, nullptr);
            Scr_ReleaseString(notify, 0);
        }
    }
    G_RunEntity(ent);
    if (ent->inUse && (g_frameDebugLocDamage == 1 || g_frameDebugLocDamageEntity == ent->s.number))
        G_DrawLocationalDamage(ent);
}
