// Pushing entities: a friendly player or another actor that presses against
// an actor, and the move by which the actor makes way for it.
#include "ai/ai_phys_local.h"

#include <math.h>

#include "ai/ai_actor_local.h"
#include "ai/ai_move_seams.h"
#include "ai/ai_path.h"
#include "game/g_entity_pool.h"
#include "game/g_sentient.h"
#include "game/scr/g_scr_load.h"
#include "server/sv_entity_contact.h"

namespace
{
// Keeps one pusher per actor in its pushEnt handle and works out the move that makes way for it.
// The update lets go of a pusher that is far enough off and then tests the players, while a
// separate search takes a nearby actor only when no pusher is held. The move is tried on the
// actor's physics record, with the entity's own origin as the fixed starting point, and is judged
// by the distance gained and by the other actors it would crowd. Actors crowded that way can
// receive this one as their pusher, so a push travels through a group.
const float kReleaseDistance = 37.5f;   // a pusher this far away lets go
const float kLeaveDistance = 30.0f;     // a pusher this far away that the path leads from is left
const float kNearbyHeight = 80.0f;
const float kNearbyDistance = 30.0f;
const int kPlayerSlots = 4;

float Dist2DSq(const Vec3 &a, const Vec3 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

GameEntity *PusherOf(const Actor *actor)
{
    return EntHandle_GetEnt(&actor->pushEnt);
}

void SetPusher(Actor *actor, GameEntity *pusher)
{
    EntHandle_SetEnt(&actor->pushEnt, pusher);
}

void ClearSideSteps(Actor *actor)
{
    actor->ent->flags &= ~ACTOR_SIDESTEP_FLAGS;
}

Vec3 PlayerVelocity(const GameEntity *player)
{
    if (!player->client)
        return Vec3{0.0f, 0.0f, 0.0f};
    const float *v = player->client->ps.velocity;
    return Vec3{v[0], v[1], v[2]};
}

// The side of the player's way on which the actor stands, and how far to step.
void PlayerSideDir(const Actor *actor, const GameEntity *player, float dir[2], float *length)
{
    const Vec3 v = PlayerVelocity(player);
    float fx = v.x, fy = v.y;
    // The speed also sets the step: 200 gives 10 units, and 60 or less gives 3.
    const float speed = sqrtf(v.x * v.x + v.y * v.y);
    // A player who stands still has no direction of travel, so the yaw replaces it and the
    // perpendicular below does not come out as zero.
    if (speed == 0.0f)
    {
        const float yaw = (player->client ? player->client->ps.viewangles[1] : player->currentAngles.y) *
                          COM_DEG2RAD;
        fx = cosf(yaw);
        fy = sinf(yaw);
    }
    float px = -fy, py = fx;
    const float len = sqrtf(px * px + py * py);
    if (len > 0.0f)
    {
        px /= len;
        py /= len;
    }
    const Vec3 &at = actor->ent->currentOrigin;
    // A negative dot product means the actor stands on the other side, so the direction flips. For
    // a player moving along +x the perpendicular is (0, 1); an actor 10 units towards -y gives -10
    // and is sent to (0, -1).
    if (px * (at.x - player->currentOrigin.x) + py * (at.y - player->currentOrigin.y) < 0.0f)
    {
        px = -px;
        py = -py;
    }
    dir[0] = px;
    dir[1] = py;
    *length = (speed > 60.0f ? speed : 60.0f) * 0.05f;
}

// Accepts a tried move only if it ends farther from the pusher than it began and covers more than
// the margin, which is a squared distance. The crowding test comes last because it can hand out
// pushers to other actors, which a move already refused must not do.
bool PushSucceeded(Actor *actor, const GameEntity *pusher, float startDistSq, float margin, int sideFlag)
{
    const ActorPhysics &phys = actor->physics;
    if (Dist2DSq(phys.origin, pusher->currentOrigin) <= startDistSq)
        return false;
    if (Dist2DSq(phys.origin, actor->ent->currentOrigin) <= margin)
        return false;
    if (!Actor_CheckPushAmongActors(actor))
        return false;
    ClearSideSteps(actor);
    actor->ent->flags |= sideFlag;
    return true;
}
}   // namespace

void Actor_UpdatePushingEntity(Actor *actor)
{
    GameEntity *ent = actor->ent;
    if (GameEntity *pusher = PusherOf(actor))
    {
        // Actors are taken as pushers below 30 units and released only from 37.5, so a pair
        // hovering around 30 does not switch back and forth.
        if (Dist2DSq(pusher->currentOrigin, ent->currentOrigin) >= kReleaseDistance * kReleaseDistance)
        {
            // Two actors can hold each other as pushers; both links go together, or the other
            // would go on making way for this one.
            if (pusher->actor && PusherOf(pusher->actor) == ent)
                SetPusher(pusher->actor, nullptr);
            SetPusher(actor, nullptr);
        }
        else if (pusher->actor && pusher->actor->blockedByEntity == ent)
        {
            SetPusher(actor, nullptr);
        }
    }
    for (int i = 0; i < kPlayerSlots; ++i)
    {
        GameEntity *player = &g_entities[i];
        // A pressing player replaces the pusher held, even an actor, and the last slot that passes
        // wins.
        if (player->inUse && player->sentient && player != PusherOf(actor))
            Actor_CheckPlayerPush(actor, player);
    }
    // The handle is read again because the release and the player tests above may have changed it.
    GameEntity *pusher = PusherOf(actor);
    if (!pusher || actor->blockedBy || actor->animMode != AI_ANIM_CODE || actor->path.pointCount <= 0)
        return;
    if (Dist2DSq(pusher->currentOrigin, ent->currentOrigin) < kLeaveDistance * kLeaveDistance)
        return;
    const float awayX = ent->currentOrigin.x - pusher->currentOrigin.x;
    const float awayY = ent->currentOrigin.y - pusher->currentOrigin.y;
    // A positive dot product means the path already leads away from the pusher, so no extra move
    // is needed.
    if (actor->path.lookaheaddir.x * awayX + actor->path.lookaheaddir.y * awayY > 0.0f)
        SetPusher(actor, nullptr);
}

void Actor_CheckPlayerPush(Actor *actor, GameEntity *player)
{
    if (actor->dontavoidplayer || !(actor->physics.clipMask & AIPHYS_PLAYER_CLIP) ||
        Actor_GetCurrentState(actor) == AIS_TURRET)
        return;
    if (!actor->sentient || !player->sentient || Sentient_EnemyTeam(player->sentient->team) == actor->sentient->team)
        return;
    // The contact box is placed a tenth of a second ahead: at a speed of 200 it lies 20 units in
    // front of the player, so the actor starts to yield before they touch.
    const Vec3 ahead = Vec3Mad(player->currentOrigin, 0.1f, PlayerVelocity(player));
    const Vec3 mins = {ahead.x - 15.0f, ahead.y - 15.0f, ahead.z};
    const Vec3 maxs = {ahead.x + 15.0f, ahead.y + 15.0f, ahead.z + 70.0f};
    if (!SV_EntityContact(&mins.x, &maxs.x, actor->ent))
        return;
    PathNode *node = actor->sentient->node;
    // A byte of the client record that would forbid taking the node is not
    // set by anything yet: every player may take it.
    if (node && Actor_IsAtClaimedNode(actor))
        Path_ClaimNode(player->sentient, node);
    SetPusher(actor, player);
}

// Takes the first actor in pool order that qualifies, not the nearest, and leaves a pusher already
// held in place.
void Actor_CheckNearbyActors(Actor *actor)
{
    if (PusherOf(actor) || !actor->ent)
        return;
    // An actor at its claimed node or in the grenade cower script gives way only to a neighbour
    // whose physics record shows a hit on a sentient.
    const bool onlyBlocked = (actor->animScriptEntry &&
                              actor->animScriptEntry == Actor_GetAnimScript(actor, ANIMSCRIPT_GRENADE_COWER)) ||
                             Actor_IsAtClaimedNode(actor);
    const Vec3 &at = actor->ent->currentOrigin;
    for (int i = 0; i < AI_MAX_ACTORS; ++i)
    {
        Actor *other = &g_actors[i];
        if (other == actor || !other->inUse || !other->ent)
            continue;
        const Vec3 &there = other->ent->currentOrigin;
        if (fabsf(there.z - at.z) >= kNearbyHeight || Dist2DSq(there, at) >= kNearbyDistance * kNearbyDistance)
            continue;
        if (onlyBlocked)
        {
            const int hit = other->physics.hitEntity;
            // The range is checked before the index is used, since hitEntity can hold a value that
            // names no entity.
            if (hit < 0 || hit >= CM_ENTITYNUM_NONE || !g_entities[hit].sentient)
                continue;
        }
        SetPusher(actor, other->ent);
        return;
    }
}

// Tells whether the tried position keeps clear of the other actors, leaving out the pusher. The
// loop does not stop at the first one crowded, so each of them that is free to move gets this
// actor as its pusher.
bool Actor_CheckPushAmongActors(Actor *actor)
{
    const GameEntity *ent = actor->ent;
    const GameEntity *pusher = PusherOf(actor);
    const Vec3 &moved = actor->physics.origin;
    bool clear = true;
    for (int i = 0; i < AI_MAX_ACTORS; ++i)
    {
        Actor *other = &g_actors[i];
        if (other == actor || !other->inUse || !other->ent || other->ent == pusher)
            continue;
        const Vec3 &there = other->ent->currentOrigin;
        // Only actors newly brought within 30 units count. With another at x 50, a move from 0 to
        // 25 cuts the gap from 50 to 25 and is refused; one already within 30 at the start is
        // ignored, so a tight group can still separate.
        if (Dist2DSq(there, moved) >= 900.0f || Dist2DSq(there, ent->currentOrigin) < 900.0f ||
            fabsf(there.z - moved.z) >= 80.0f)
            continue;
        clear = false;
        if (!PusherOf(other) && !Actor_IsAtClaimedNode(other))
            SetPusher(other, actor->ent);
    }
    return clear;
}

// Returns false only when the physics move itself fails; having no pusher and giving up both
// return true. A successful move stays in the physics origin, and the entity's origin is not
// written here.
bool Actor_MoveAwayFromPusher(Actor *actor)
{
    GameEntity *ent = actor->ent;
    GameEntity *pusher = PusherOf(actor);
    ActorPhysics &phys = actor->physics;
    if (!pusher)
        return true;
    const Vec3 velocity = phys.velocity;
    const uint16_t groundEntNum = phys.groundEntNum;
    const int onGround = phys.onGround;
    const float groundNormalZ = phys.groundNormalZ;
    const int groundtype = phys.groundtype;
    // Each retry must start from the same place, velocity and ground. The hit entity and hit
    // normal are left out on purpose of the retry loop, which reads them from the move before.
    auto restore = [&]() {
        phys.velocity = velocity;
        phys.groundEntNum = groundEntNum;
        phys.onGround = onGround;
        phys.groundNormalZ = groundNormalZ;
        phys.groundtype = groundtype;
        phys.origin = ent->currentOrigin;
    };
    phys.origin = ent->currentOrigin;
    const float startDistSq = Dist2DSq(ent->currentOrigin, pusher->currentOrigin);

    float dir[2];
    float length;
    if (!pusher->client)
    {
        dir[0] = ent->currentOrigin.x - pusher->currentOrigin.x;
        dir[1] = ent->currentOrigin.y - pusher->currentOrigin.y;
        // Two actors on the same spot give no direction, so a random one is drawn; a draw of 0
        // maps to -1 and 16384 to 0.
        if (dir[0] == 0.0f && dir[1] == 0.0f)
        {
            dir[0] = (float)G_RandomDraw() / 16384.0f - 1.0f;
            dir[1] = (float)G_RandomDraw() / 16384.0f - 1.0f;
        }
        const float len = sqrtf(dir[0] * dir[0] + dir[1] * dir[1]);
        if (len > 0.0f)
        {
            dir[0] /= len;
            dir[1] /= len;
        }
        Vec3 animDelta;
        float yaw;
        Actor_GetMoveDelta(actor, &animDelta, &yaw);
        length = sqrtf(animDelta.x * animDelta.x + animDelta.y * animDelta.y);
        if (length < 1.5f)
            length = 1.5f;
    }
    else
    {
        PlayerSideDir(actor, pusher, dir, &length);
    }

    // This is the square of half the step: a length of 10 gives 25, so the actor must get more
    // than 5 units away from its start.
    float margin = 0.25f * length * length;
    phys.moveDelta.x = dir[0] * length;
    phys.moveDelta.y = dir[1] * length;
    if (!AIPhys_Move(&phys))
    {
        ClearSideSteps(actor);
        return false;
    }
    if (PushSucceeded(actor, pusher, startDistSq, margin, 0))
        return true;
    // Without a ground entity the move is kept as it came out, although the test above refused it,
    // and no side step is tried.
    if (phys.groundEntNum == ACTOR_NONE_ENTNUM)
        return true;

    for (int attempt = 0; attempt < 2 && phys.hitEntity != ACTOR_NONE_ENTNUM; ++attempt)
    {
        const float nlen = sqrtf(phys.hitNormal[0] * phys.hitNormal[0] + phys.hitNormal[1] * phys.hitNormal[1]);
        if (nlen > 0.0f)
        {
            phys.hitNormal[0] /= nlen;
            phys.hitNormal[1] /= nlen;
        }
        length *= 0.75f;
        // The factor is 0.75 squared, which keeps the margin at half the shortened step: length 10
        // becomes 7.5 and margin 25 becomes 14.0625.
        margin *= 0.5625f;
        // The sign of the cross product picks the side. Normal (-1, 0) with direction (0.8, 0.6)
        // compares -0.6 with 0 and gives 1; a head-on hit ties and gives 0.
        const int side = phys.hitNormal[0] * dir[1] >= phys.hitNormal[1] * dir[0] ? 0 : 1;
        const int flag = Actor_SideStep(actor, side, length);
        restore();
        if (!AIPhys_Move(&phys))
        {
            ClearSideSteps(actor);
            return false;
        }
        if (PushSucceeded(actor, pusher, startDistSq, margin, flag))
            return true;
    }

    // Give up: the pusher is told that this actor is in its way.
    phys.hitEntity = pusher->s.number;
    // A pusher that is already making way for someone keeps that pusher.
    if (pusher->actor && !PusherOf(pusher->actor))
        SetPusher(pusher->actor, ent);
    ClearSideSteps(actor);
    // The origin returns to the entity's place, while the hit entity set above survives because
    // the restore does not touch it.
    restore();
    return true;
}
