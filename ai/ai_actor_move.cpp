// Actor movement: the frame's animation mode becomes a physics mode and a
// move delta, and the delta becomes a collision-checked move along the path,
// away from a pusher or in place; a trapped actor moves directly or climbs
// toward the nearest path node.
#include "ai/ai_phys_local.h"

#include <math.h>

#include "ai/ai_actor_local.h"
#include "ai/ai.h"
#include "ai/ai_path.h"
#include "ai/ai_state_seams.h"
#include "game/g_anim_cmds.h"
#include "game/g_dvars.h"
#include "game/g_entity_pool.h"
#include "game/g_fields.h"
#include "game/g_sentient.h"
#include "game/g_taglink.h"
#include "script/script.h"

namespace
{
// Moves one actor for a frame. Actor_UpdateMovement has Actor_UpdateAnimMode turn the animation
// mode into a physics mode and a delta, then Actor_DoMove carries them out and copies the result
// to the entity, and last the touches are reported. The actor's physics record is the shared
// state: moveDelta and physicsMode go in; origin, ground and hitEntity come out. The order
// matters, since Actor_DoMove resets the physics mode when it ends.
const int kUnstickCandidates = 64;
const float kUnstickRadius = 384.0f;
const float kUnstickHeight = 128.0f;

// The ground state a move attempt may change, kept so that Actor_MoveAlongPath can try again from
// the same start.
struct SavedGround
{
    Vec3 velocity;
    uint16_t groundEntNum;
    int onGround;
    float groundNormalZ;
    int groundtype;
};

SavedGround SaveGround(const ActorPhysics &phys)
{
    return SavedGround{phys.velocity, phys.groundEntNum, phys.onGround, phys.groundNormalZ, phys.groundtype};
}

void RestoreGround(ActorPhysics &phys, const SavedGround &s)
{
    phys.velocity = s.velocity;
    phys.groundEntNum = s.groundEntNum;
    phys.onGround = s.onGround;
    phys.groundNormalZ = s.groundNormalZ;
    phys.groundtype = s.groundtype;
}

float Length2D(const Vec3 &v)
{
    return sqrtf(v.x * v.x + v.y * v.y);
}

// Null for any number outside 0 to CM_ENTITYNUM_NONE - 1, so callers can pass a hit number without
// testing it first.
GameEntity *EntityOf(int entityNum)
{
    if (entityNum < 0 || entityNum >= CM_ENTITYNUM_NONE)
        return nullptr;
    return &g_entities[entityNum];
}

Sentient *SentientOf(int entityNum)
{
    const GameEntity *ent = EntityOf(entityNum);
    return ent ? ent->sentient : nullptr;
}

// Forgets the side of the last step, so the next Actor_SideStep replaces the delta instead of
// adding to it.
void ClearSideSteps(Actor *actor)
{
    actor->ent->flags &= ~ACTOR_SIDESTEP_FLAGS;
}

bool HasPath(const Actor *actor)
{
    return actor->path.pointCount > 0;
}

// The direct move carries the body by its delta without the physics' rules,
// which is how a trapped actor gets out of solid. From the open it never
// carries the body into a brush: where the end would be in solid, this
// frame's collision-checked move (left in the physics origin) stands.
void DirectMove(Actor *actor)
{
    ActorPhysics &phys = actor->physics;
    const Vec3 start = actor->ent->currentOrigin;
    const Vec3 end = Vec3Add(start, phys.moveDelta);
    if (AIPhys_BodyFits(&phys, end) || !AIPhys_BodyFits(&phys, start))
        phys.origin = end;
    phys.velocity.z = 0.0f;
    actor->path.dodgeEntity = ACTOR_NONE_ENTNUM;
    // Actor_MoveAlongPath counts a lookahead area of 0.001 or less as no progress; this floor
    // lifts the path out of that case.
    if (actor->path.lookaheadArea < 64.0f)
        actor->path.lookaheadArea = 64.0f;
}

// The path walk, or the direct move when the walk cannot go on.
void WalkPath(Actor *actor)
{
    ActorPhysics &phys = actor->physics;
    const GameEntity *ent = actor->ent;
    bool direct = !Actor_MoveAlongPath(actor);
    // The path leads up and the delta rises, yet the checked move gained no height: the walk is
    // taken as failed.
    if (!direct && actor->path.lookaheaddir.z > 4.0f && phys.moveDelta.z > 0.0f &&
        phys.origin.z <= ent->currentOrigin.z)
        direct = true;
    if (!direct && actor->sentient)
    {
        // The returned node is not used; the call comes first because nearestNodeFallback is read
        // right after it.
        Sentient_NearestNode(actor->sentient);
        direct = actor->sentient->nearestNodeFallback != 0;
    }
    if (direct)
        DirectMove(actor);
}

// The animation's turn, then the frame's orientation: the wanted yaw, the
// limited turn toward it and the look following it.
void TurnByAnim(Actor *actor, float yaw)
{
    if (Dvar_GetInt("ai_debugAnimDeltas") == actor->ent->s.number)
        Com_Printf(CON_CHANNEL_AI, "yawChange = %g\n", yaw);
    // The animation's own turn goes in before the limited turn toward the wanted yaw, so that turn
    // starts from the animated orientation.
    if (yaw != 0.0f)
        Actor_RotateOrientation(actor, yaw);
    Actor_UpdateOrientation(actor);
    Actor_TurnTowardDesiredYaw(actor);
    Actor_LookTowardOrientYaw(actor);
    if (actor->animMode == AI_ANIM_CODE && Dvar_GetInt("ai_showPaths"))
        Path_DebugDraw(actor->ent->currentOrigin, &actor->path, true);   // the other modes draw it after the move
}

void TakeAnimDelta(Actor *actor, bool keepVertical)
{
    Vec3 delta;
    float yaw;
    Actor_GetMoveDelta(actor, &delta, &yaw);
    TurnByAnim(actor, yaw);
    if (!keepVertical)
        delta.z = 0.0f;
    actor->physics.moveDelta = delta;
}
}   // namespace

void Actor_InitPhysics(Actor *actor, GameEntity *ent)
{
    AIPhys_InitRecord(&actor->physics, ent->s.number, ent->mins, ent->maxs);
}

void Actor_UpdateAnimMode(Actor *actor)
{
    ActorPhysics &phys = actor->physics;
    ActorPath &path = actor->path;
    const int mode = actor->animMode;
    // Outside code mode a path whose approach time has passed is dropped. Zero means no time is
    // set, and the test is strict: with a time of 1000 the path stays at level time 1000 and goes
    // at 1050.
    if (mode != AI_ANIM_CODE && path.endApproachTime && path.endApproachTime < G_LevelTime())
    {
        Actor_ClearPath(actor);
        path.endApproachTime = 0;
    }

    switch (mode)
    {
    case AI_ANIM_CODE:
    {
        phys.physicsMode = AIPHYS_WALK;
        Vec3 delta;
        float yaw;
        Actor_GetMoveDelta(actor, &delta, &yaw);
        TurnByAnim(actor, yaw);
        if (actor->movemode != AI_MOVE_STOP && HasPath(actor) && !EntHandle_GetEnt(&actor->pushEnt))
        {
            // Only the length of the animation's delta counts here; the path gives the direction.
            // A delta of (3, 4, 0) asks for 5 units along the path.
            Actor_StepAlongPath(actor, Length2D(delta));
            Actor_UpdatePathEndArrival(actor);
        }
        else
        {
            phys.moveDelta = Vec3{0.0f, 0.0f, 0.0f};
            Actor_UpdatePathWhileStill(actor);
        }
        break;
    }
    case AI_ANIM_POS_DELTAS:
    case AI_ANIM_GRAVITY:
        phys.physicsMode = AIPHYS_ANIM_GRAVITY;
        TakeAnimDelta(actor, false);
        break;
    case AI_ANIM_ANGLE_DELTAS:
    {
        phys.physicsMode = AIPHYS_WALK;
        Vec3 delta;
        float yaw;
        Actor_GetMoveDelta(actor, &delta, &yaw);
        TurnByAnim(actor, yaw);
        // The animation's translation is thrown away; only its yaw was used.
        phys.moveDelta = Vec3{0.0f, 0.0f, 0.0f};
        break;
    }
    case AI_ANIM_NOCLIP:
        phys.physicsMode = AIPHYS_NOCLIP;
        TakeAnimDelta(actor, true);
        break;
    case AI_ANIM_NOGRAVITY:
        phys.physicsMode = AIPHYS_NOGRAVITY;
        TakeAnimDelta(actor, true);
        break;
    case AI_ANIM_ZONLY_PHYSICS:
        phys.physicsMode = AIPHYS_ZONLY;
        TakeAnimDelta(actor, false);
        break;
    // Leaves the mode and delta as they were; Actor_UpdateMovement returns before any move in this
    // mode.
    case AI_ANIM_NOPHYSICS:
        break;
    case AI_ANIM_POINT_RELATIVE:
        phys.physicsMode = AIPHYS_ZONLY;
        // A tag link already places the entity, so the scripted move runs only without one.
        if (!actor->ent->tagInfo)
            G_RunAnimScriptedMove(actor->ent);
        // The entity's angles are the source here. Both orientations and the desired angle are set
        // to them, or the next turn would pull the actor back to an older yaw.
        Actor_SetOrientYaw(&actor->codeOrient, actor->ent->currentAngles.x, actor->ent->currentAngles.y);
        Actor_SetOrientYaw(&actor->scriptOrient, actor->ent->currentAngles.x, actor->ent->currentAngles.y);
        actor->desiredangle = actor->ent->currentAngles.y;
        phys.velocity = Vec3{0.0f, 0.0f, 0.0f};
        phys.moveDelta = Vec3{0.0f, 0.0f, 0.0f};
        break;
    default:
        // No mode set: nothing asks the actor to move.
        phys.moveDelta = Vec3{0.0f, 0.0f, 0.0f};
        break;
    }
}

void Actor_UpdateMovement(Actor *actor)
{
    GameEntity *ent = actor->ent;
    if (!ent || actor->animMode == AI_ANIM_NOPHYSICS)
        return;
    ActorPhysics &phys = actor->physics;
    // The tag owns the position of a linked actor. The animation mode still runs for its turn, but
    // the velocity and delta it leaves are cleared, and the link offset is computed last, from the
    // result.
    if (ent->tagInfo)
    {
        G_UpdateTagLinkedEntity(ent);
        Actor_ClearPath(actor);
        Actor_UpdateAnimMode(actor);
        phys.velocity = Vec3{0.0f, 0.0f, 0.0f};
        phys.moveDelta = Vec3{0.0f, 0.0f, 0.0f};
        G_CalcTagLinkOffset(ent, false);
        return;
    }
    Actor_UpdateAnimMode(actor);
    Actor_DoMove(actor);
    // The move can notify scripts, so the entity is checked again before its touches are handed
    // out.
    if (!actor->ent || !actor->ent->inUse)
        return;
    // For the next 500 ms Actor_IsBlockedBy counts sentients as blocking, which lets the path walk
    // step around them. A hit at 10000 holds through 10499. hitEntity must still be as
    // Actor_MoveAlongPath left it, since that method clears it when the actor gets past.
    if (SentientOf(phys.hitEntity) && !actor->nododgemove)
        actor->nextPathTime = G_LevelTime() + 500;
    // The list is copied: a touch may start another move of this actor.
    int touched[AIPHYS_MAX_TOUCH];
    // The count is held to 0 through AIPHYS_MAX_TOUCH so the copy stays inside both arrays.
    const int count = phys.touchCount < 0 ? 0 : (phys.touchCount > AIPHYS_MAX_TOUCH ? AIPHYS_MAX_TOUCH : phys.touchCount);
    for (int i = 0; i < count; ++i)
        touched[i] = phys.touchList[i];
    G_ClientImpacts(ent, count, touched);
}

void Actor_DoMove(Actor *actor)
{
    GameEntity *ent = actor->ent;
    ActorPhysics &phys = actor->physics;
    const int oldGround = ent->s.groundEntityNum;

    if (phys.physicsMode != AIPHYS_WALK)
    {
        // The animation's delta is in the actor's frame: x forward, y left.
        const float yaw = actor->desiredangle * COM_DEG2RAD;
        // With a desired angle of 90, c is 0 and s is 1, so a forward delta of (10, 0, 0) becomes
        // (0, 10, 0). The height is not turned.
        const float c = cosf(yaw), s = sinf(yaw);
        const Vec3 d = phys.moveDelta;
        phys.moveDelta = Vec3{c * d.x - s * d.y, s * d.x + c * d.y, d.z};
    }
    phys.gravity = gdvar.g_gravity ? gdvar.g_gravity->current.value : 800.0f;

    GameEntity *pusher = EntHandle_GetEnt(&actor->pushEnt);
    // The same conditions under which Actor_UpdateAnimMode called Actor_StepAlongPath. Keep the
    // two in step, or the path walk would run on a zeroed delta.
    const bool walkPath =
        actor->animMode == AI_ANIM_CODE && actor->movemode != AI_MOVE_STOP && HasPath(actor) && !pusher;
    if (walkPath)
    {
        WalkPath(actor);
    }
    else
    {
        bool unstick = false;
        // A pushed actor first tries to get away, then falls back on its path in code mode, and
        // only then is unstuck. A noclip or unpushable actor ignores the pusher and makes the
        // plain move below.
        if (pusher && phys.physicsMode != AIPHYS_NOCLIP && actor->pushable)
        {
            if (!Actor_MoveAwayFromPusher(actor))
            {
                if (actor->animMode == AI_ANIM_CODE && HasPath(actor))
                    WalkPath(actor);
                else
                    unstick = true;
            }
        }
        else
        {
            ClearSideSteps(actor);
            phys.origin = ent->currentOrigin;
            unstick = !AIPhys_Move(&phys);
        }
        if (unstick)
            Actor_Unstick(actor);
    }

    ent->currentOrigin = phys.origin;
    // The frame's mode is handed over before it is reset to AIPHYS_NONE on the next line; swapped,
    // the mode would be lost.
    AIPhys_KeepFrameMode(&phys, phys.physicsMode, G_LevelTime());
    phys.physicsMode = AIPHYS_NONE;
    ent->s.groundEntityNum = phys.groundEntNum;
    if (ent->s.groundEntityNum != oldGround)
        Scr_Notify(ent, scr_const.groundEntChanged, 0);
}

// Changes only the height: the actor rises or sinks a little each call toward the level of the
// nearest node. With no node in range it stays at its entity's origin.
void Actor_Unstick(Actor *actor)
{
    ActorPhysics &phys = actor->physics;
    const Vec3 origin = actor->ent->currentOrigin;
    phys.origin = origin;
    PathNodeCandidate list[kUnstickCandidates];
    const int count =
        Path_NodesInRadius(origin, list, kUnstickCandidates, PATH_ALL_NODE_TYPES, kUnstickRadius, kUnstickHeight);
    const PathNode *best = nullptr;
    float bestDistSq = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float distSq = Vec3DistanceSq(list[i].node->origin, origin);
        // On equal distances the later candidate wins.
        if (!best || distSq <= bestDistSq)
        {
            best = list[i].node;
            bestDistSq = distSq;
        }
    }
    if (!best)
        return;
    // Up to 8 units of climb are taken as they are and more is capped; a node up to 18 units below
    // causes no change, and a deeper one a drop of 8. So 5 stays 5, 30 gives 8, -12 gives 0 and
    // -40 gives -8.
    float dz = best->origin.z - origin.z;
    if (dz > 8.0f)
        dz = 8.0f;
    else if (dz < -18.0f)
        dz = -8.0f;
    else if (dz < 0.0f)
        dz = 0.0f;
    phys.origin.z += dz;
    phys.velocity.z = 0.0f;
}

// Decides whether a hit is worth stepping around. A sentient blocks until nextPathTime.
bool Actor_IsBlockedBy(int entityNum, const Actor *actor)
{
    const GameEntity *ent = EntityOf(entityNum);
    if (!ent)
        return false;
    if (ent->sentient)
        return G_LevelTime() < actor->nextPathTime;
    if (ent->flags & ACTOR_ENT_FLAG_OBSTACLE)
        return false;
    // Other entities block only a path built after their pathDisconnectTime: a path from 5000 is
    // blocked by an entity with time 4000, but not by one with 6000.
    return actor->path.buildTime > ent->pathDisconnectTime;
}

// Steps at right angles to the hit normal. With normal (-1, 0) and length 10, side 0 gives (0,
// -10) and side 1 gives (0, 10). If the last move already stepped to this side, a third of the
// step is added to the delta instead of replacing it. The flag is only returned; the caller stores
// it on the entity.
int Actor_SideStep(Actor *actor, int side, float length)
{
    ActorPhysics &phys = actor->physics;
    const float nx = phys.hitNormal[0], ny = phys.hitNormal[1];
    const float sx = (side == 0 ? -ny : ny) * length;
    const float sy = (side == 0 ? nx : -nx) * length;
    const int flag = side == 0 ? ACTOR_SIDESTEP_FIRST : ACTOR_SIDESTEP_SECOND;
    if (actor->ent->flags & flag)
    {
        phys.moveDelta.x += 0.33f * sx;
        phys.moveDelta.y += 0.33f * sy;
    }
    else
    {
        phys.moveDelta.x = sx;
        phys.moveDelta.y = sy;
    }
    return flag;
}

// Tries the full delta, then up to two side steps around a blocker, and last judges whether the
// actor got on. False tells WalkPath to use the direct move.
bool Actor_MoveAlongPath(Actor *actor)
{
    GameEntity *ent = actor->ent;
    ActorPhysics &phys = actor->physics;
    ActorPath &path = actor->path;
    // Taken before the first move, which may change this state.
    const SavedGround saved = SaveGround(phys);
    const Vec3 delta = phys.moveDelta;

    phys.origin = ent->currentOrigin;
    if (!AIPhys_Move(&phys))
    {
        ClearSideSteps(actor);
        return false;
    }
    if (phys.hitEntity == ACTOR_NONE_ENTNUM)
    {
        ClearSideSteps(actor);
        return true;
    }

    const int firstHit = phys.hitEntity;
    int stepFlag = 0;
    if (!phys.hitStuck && Actor_IsBlockedBy(phys.hitEntity, actor) && Path_IsFollowingNodes(&path))
    {
        float length = Length2D(delta);
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            // The steps shrink: a delta of length 10 gives 7.5, then 5.625.
            length *= 0.75f;
            // Step to the side of the obstacle on which the path goes on. The
            // segment being walked ends at point pointCount - 2 and keeps its
            // direction there; following nodes means that point exists.
            const PathPoint *current = path.pointCount >= 2 ? &path.points[path.pointCount - 2] : nullptr;
            const float dirX = current ? current->direction[0] : delta.x;
            const float dirY = current ? current->direction[1] : delta.y;
            const float toX = path.currentPoint.x - phys.hitPos[0];
            const float toY = path.currentPoint.y - phys.hitPos[1];
            // The sign of the cross product tells on which side the path's point lies. Heading (1,
            // 0) with the point at (20, 5) from the hit gives 5, so side 1, which against normal
            // (-1, 0) steps toward positive y.
            const int side = dirX * toY - dirY * toX > 0.0f ? 1 : 0;
            stepFlag = Actor_SideStep(actor, side, length);
            // Each retry starts from the entity's origin and the saved ground, so the attempts do
            // not add up.
            RestoreGround(phys, saved);
            phys.origin = ent->currentOrigin;
            if (!AIPhys_Move(&phys))
            {
                ClearSideSteps(actor);
                return false;
            }
            if (phys.hitStuck || !Actor_IsBlockedBy(phys.hitEntity, actor))
                break;
        }
    }

    bool reversed = false;
    // The old flags must be read before they are cleared: stepping to the opposite side from last
    // time is a reversal, and counts as no progress below.
    const int oldFlags = ent->flags & ACTOR_SIDESTEP_FLAGS;
    ent->flags &= ~ACTOR_SIDESTEP_FLAGS;
    if (stepFlag)
    {
        reversed = oldFlags && !(oldFlags & stepFlag);
        ent->flags |= stepFlag;
    }

    if (phys.hitEntity == ACTOR_NONE_ENTNUM)
        return true;

    const float deltaLength = Length2D(delta);
    float along = 0.0f;
    if (deltaLength > 0.0f)
        along = ((phys.origin.x - ent->currentOrigin.x) * delta.x + (phys.origin.y - ent->currentOrigin.y) * delta.y) /
                deltaLength;
    // Progress needs at least a quarter of the wanted distance, measured along the original delta
    // and not the side step: of 8 units wanted, 2 are enough.
    const bool progress = !reversed && path.lookaheadArea > 0.001f && along >= 0.25f * deltaLength;

    const int lastHit = phys.hitEntity;
    const bool firstSentient = SentientOf(firstHit) != nullptr;
    const bool lastSentient = SentientOf(lastHit) != nullptr;
    if (!firstSentient && !lastSentient)
    {
        if (!progress)
        {
            const int before = path.pointCount;
            Actor_Repath(actor);
            // An unchanged point count is taken to mean the new search did not help, and the walk
            // fails.
            if (path.pointCount == before)
                return false;
        }
        phys.hitEntity = firstHit;
        return true;
    }
    // The sentient hit first is preferred as the one to dodge; the last one is used only if the
    // first hit was something else.
    path.dodgeEntity = (int16_t)(firstSentient ? firstHit : lastHit);
    if (path.dodgePointCount == 0)
        path.dodgePointCount = -1;
    // A sentient is left in hitEntity only when there was no progress. Actor_UpdateMovement then
    // sets the 500 ms wait; after progress it finds none and leaves nextPathTime alone.
    if (!progress)
        phys.hitEntity = firstSentient ? firstHit : ACTOR_NONE_ENTNUM;
    else
        phys.hitEntity = ACTOR_NONE_ENTNUM;
    return true;
}
