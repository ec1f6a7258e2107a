// The actor methods that move an actor at once or ask whether it may move:
// teleporting with and without the player's view checked, the may-move
// probes, the path questions and the allowed stances.
#include "ai/ai.h"
#include "core/core.h"
#include "game/g_actor_services.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "script/script.h"

namespace
{
// Each command looks up its actor with GScr_ActorForRef and returns without pushing a value when
// that gives null. Both teleports measure the squared distance from the current origin and hand
// over to TeleportActor, which writes the new position and then repairs goal, facing and path.
// They differ in the tests made beforehand and in how much of the facing is reset. The two
// may-move probes share the drop argument and the way a success is recorded. The stance commands
// meet in actor->allowedStances, which one writes and the other reads.
const int kInst = SCRIPTINSTANCE_SERVER;
const float kNearTeleportSq = 100.0f;     // 10 units: a step, not a jump
const float kFarTeleportSq = 16384.0f;    // 128 units: the clients see a jump
const int kTeleportBit = 0x2;             // the clients snap instead of blending

// The stance bit of a script string, 0 for an unknown one.
int StanceBit(ScrStringId stance)
{
    if (stance == scr_const.stand)
        return PATH_STANCE_STAND;
    if (stance == scr_const.crouch)
        return PATH_STANCE_CROUCH;
    if (stance == scr_const.prone)
        return PATH_STANCE_PRONE;
    return 0;
}

// The bit is flipped, not set: its change marks the jump, so a second teleport is as visible as
// the first. Setting it would show nothing new once it was already on.
void ToggleTeleportBit(GameEntity *ent)
{
    ent->s.lerp.eFlags ^= kTeleportBit;
}

// With a zero delta and no start time or duration, the trajectory gives the same point whenever it
// is evaluated, so no old motion carries on from the new place.
void SetStationary(Trajectory *tr, const Vec3 &at)
{
    tr->trType = TR_STATIONARY;
    tr->trTime = 0;
    tr->trDuration = 0;
    tr->trBase[0] = at.x;
    tr->trBase[1] = at.y;
    tr->trBase[2] = at.z;
    tr->trDelta[0] = tr->trDelta[1] = tr->trDelta[2] = 0.0f;
}

// The move shared by both teleports, after teleport's own checks.
void TeleportActor(Actor *actor, const Vec3 &origin, const Vec3 *angles, float distSq, bool force)
{
    GameEntity *ent = actor->ent;
    SetStationary(&ent->s.lerp.pos, origin);
    // This overwrites the old origin, so the distance moved can no longer be measured here; the
    // callers compute distSq before the call.
    ent->currentOrigin = origin;
    actor->physics.velocity = Vec3{0, 0, 0};
    actor->physics.moveDelta = Vec3{0, 0, 0};
    // The close-to-enemy state survives only a step of at most 10 units that also ends inside the
    // code goal. Otherwise the flag is cleared first and the goal then updated without it.
    if (actor->closeToEnemy && (!Actor_PointInGoal(origin, &actor->codeGoal) || distSq > kNearTeleportSq))
    {
        actor->closeToEnemy = 0;
        Actor_UpdateCodeGoal(actor);
    }
    if (angles)
    {
        SetStationary(&ent->s.lerp.apos, *angles);
        ent->currentAngles = *angles;
        Actor_SetOrientYaw(&actor->codeOrient, angles->x, angles->y);
        // codeOrient takes the new facing in both teleports. The plain one also turns a fixed
        // script orientation and the look angles, so that these do not keep the old yaw; the
        // forced one leaves both alone.
        if (!force)
        {
            if (actor->scriptOrient.mode == AI_ORIENT_FIXED)
                Actor_SetOrientYaw(&actor->scriptOrient, angles->x, angles->y);
            Actor_SetLookAngles(actor, 0.0f, angles->y);
        }
    }
    // An actor linked to a tag keeps its path and node. For others a jump of more than 10 units
    // makes both stale, while during level initialization even a shorter move counts.
    if (!ent->tagInfo && (level.initializing || distSq > kNearTeleportSq))
    {
        // The remembered node has to be invalidated before Sentient_NearestNode is asked again, so
        // that the lookup starts from the new origin.
        Sentient_InvalidateNearestNode(actor->sentient);
        Actor_ClearPath(actor);
        Sentient_NearestNode(actor->sentient);
    }
}

// Reads the teleport's origin and optional angles.
void TeleportArgs(Vec3 *origin, Vec3 *angles, bool *hasAngles)
{
    // Scr_GetVector fills three floats from the address of x, so Vec3 must hold x, y and z side by
    // side. The angles stay unwritten when the second argument is absent, and hasAngles must be
    // tested before they are used.
    Scr_GetVector(kInst, 0, &origin->x);
    *hasAngles = Scr_GetNumParam(kInst) > 1;
    if (*hasAngles)
        Scr_GetVector(kInst, 1, &angles->x);
}

// Records a successful may-move test and returns its answer.
void MayMoveResult(Actor *actor, bool ok)
{
    // A failed probe leaves the last may-move time as it was; only a success stamps it with the
    // current level time.
    if (ok)
        Actor_SetLastMayMoveTime(actor, level.time);
    Scr_AddInt(kInst, ok ? 1 : 0);
}

bool CheckDropParam(unsigned index)
{
    // A missing argument means that drops are checked; only an explicit 0 turns the check off.
    // With index 1 and a single argument, 1 <= 1 already answers true and Scr_GetInt is not
    // called.
    return Scr_GetNumParam(kInst) <= index || Scr_GetInt(kInst, index) != 0;
}
}   // namespace

// Pushes 1 after a move and 0 after a refusal, which leaves the actor untouched. A linked actor,
// or any actor during level initialization, skips the refusal tests.
void ActorCmd_Teleport(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    GameEntity *ent = actor->ent;
    Vec3 origin, angles;
    bool hasAngles;
    TeleportArgs(&origin, &angles, &hasAngles);
    const float distSq = Vec3DistanceSq(ent->currentOrigin, origin);
    if (ent->tagInfo)
        ToggleTeleportBit(ent);
    else if (!level.initializing)
    {
        // The distance picks the test. A step of 5 units (25) is refused only while the actor is
        // stopping at the end of its path. One of 50 units (2500) needs the view check but flips
        // no bit, and one of 200 units (40000) needs the check and flips it.
        if (distSq <= kNearTeleportSq)
        {
            if (actor->path.pointCount > 0 && actor->path.endApproachTime)
            {
                Com_DevPrintf(CON_CHANNEL_AI, "Teleport failed because actor (%i) in mid-stopping.\n", ent->s.number);
                Scr_AddInt(kInst, 0);
                return;
            }
        }
        else
        {
            const int seen = Actor_PlayerSeesTeleport(actor, origin);
            if (seen == ACTOR_TELEPORT_GOAL_SEEN)
            {
                Com_DevPrintf(CON_CHANNEL_AI, "Teleport (of actor %i) failed because player could see goal pos.\n",
                              ent->s.number);
                Scr_AddInt(kInst, 0);
                return;
            }
            if (seen == ACTOR_TELEPORT_ACTOR_SEEN)
            {
                Com_DevPrintf(CON_CHANNEL_AI, "Teleport failed because player could see actor (%i).\n",
                              ent->s.number);
                Scr_AddInt(kInst, 0);
                return;
            }
            if (distSq > kFarTeleportSq)
                ToggleTeleportBit(ent);
        }
    }
    TeleportActor(actor, origin, hasAngles ? &angles : nullptr, distSq, false);
    Scr_AddInt(kInst, 1);
}

// Makes no stopping or view test, so it answers 1 for any valid actor. The distance serves only
// the thresholds inside TeleportActor.
void ActorCmd_ForceTeleport(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    Vec3 origin, angles;
    bool hasAngles;
    TeleportArgs(&origin, &angles, &hasAngles);
    const float distSq = Vec3DistanceSq(actor->ent->currentOrigin, origin);
    if (actor->ent->tagInfo)
        ToggleTeleportBit(actor->ent);
    TeleportActor(actor, origin, hasAngles ? &angles : nullptr, distSq, true);
    Scr_AddInt(kInst, 1);
}

void ActorCmd_MayMoveToPoint(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    Vec3 to;
    Scr_GetVector(kInst, 0, &to.x);
    const bool checkDrop = CheckDropParam(1);
    const Vec3 from = actor->ent->currentOrigin;
    // A linked actor, or a line that crosses friendly fire, gets 0 at once, without the movement
    // test and without touching the last may-move time.
    if (actor->ent->tagInfo || Actor_MoveCrossesFriendlyFire(from, to, actor))
    {
        Scr_AddInt(kInst, 0);
        return;
    }
    MayMoveResult(actor, Actor_MayMoveToPoint(actor, from, to, true, checkDrop));
}

// The start comes from the script instead of the actor's origin, which moves the drop argument to
// index 2. No friendly-fire test is made here.
void ActorCmd_MayMoveFromPointToPoint(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    Vec3 from, to;
    Scr_GetVector(kInst, 0, &from.x);
    Scr_GetVector(kInst, 1, &to.x);
    const bool checkDrop = CheckDropParam(2);
    if (actor->ent->tagInfo)
    {
        Scr_AddInt(kInst, 0);
        return;
    }
    MayMoveResult(actor, Actor_MayMoveToPoint(actor, from, to, false, checkDrop));
}

void ActorCmd_WithinApproxPathDist(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const float distance = Scr_GetFloat(kInst, 0);
    // The answer goes back as a float, 1.0 or 0.0, unlike the integer answers of the other
    // questions here.
    Scr_AddFloat(kInst, Path_WithinApproxDist(&actor->path, distance) ? 1.0f : 0.0f);
}

// An empty path is never direct, even if the flag is still set from before.
void ActorCmd_IsPathDirect(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    Scr_AddInt(kInst, actor->path.pointCount > 0 && (actor->path.flags & PATH_FLAG_LOOKAHEAD_END) ? 1 : 0);
}

void ActorCmd_AllowedStances(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    if (!count)
    {
        Scr_Error(kInst, "no stances given in allowedStances()\n", false);
        return;
    }
    // The bits are gathered first: a bad name leaves the actor's stances as
    // they were, never none or a part of the new list.
    int stances = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        const ScrStringId stance = Scr_GetConstString(kInst, i);
        const int bit = StanceBit(stance);
        if (!bit)
        {
            Scr_ParamErrorf(i, kInst, "invalid stance '%s' in allowedStances()\n", Scr_StringFromId(stance, kInst));
            return;
        }
        // The list replaces the old stances rather than adding to them, and naming a stance twice
        // changes nothing.
        stances |= bit;
    }
    actor->allowedStances = stances;
}

void ActorCmd_IsStanceAllowed(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const ScrStringId stance = Scr_GetConstString(kInst, 0);
    const int bit = StanceBit(stance);
    if (!bit)
    {
        Scr_ParamErrorf(0, kInst, "invalid stance '%s' in isStanceAllowed()\n", Scr_StringFromId(stance, kInst));
        return;
    }
    // Starts with all three stances, so an actor with no path and no node underfoot is limited by
    // its own allowed stances alone.
    int where = PATH_STANCE_STAND | PATH_STANCE_CROUCH | PATH_STANCE_PRONE;
    if (actor->path.pointCount > 0)
    {
        int pointIndex = 0;
        where = Path_AllowedStances(&actor->path, &pointIndex);
    }
    else
    {
        // The sentient's node counts only while the actor really stands at it; a node merely
        // remembered or claimed from afar must not limit the stance here.
        const PathNode *node = actor->sentient ? actor->sentient->node : nullptr;
        if (node && Actor_AtNode(actor->ent->currentOrigin, node))
            where = Path_NodeAllowedStances(node);
    }
    int mask = where & actor->allowedStances;
    // When place and actor have no stance in common, the actor's own list wins. If the place
    // allows only crouch and the actor only stand, the mask is 0 and falls back to stand, so
    // asking for stand gives 1 and for crouch 0.
    if (!mask)
        mask = actor->allowedStances;
    Scr_AddInt(kInst, (mask & bit) ? 1 : 0);
}
