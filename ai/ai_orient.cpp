// Orientation: the orient records and their modes, the per-frame turn
// toward the desired yaw, the look angles, and the likely enemy path.
#include "ai/ai.h"

#include <math.h>

#include "ai/ai_actor_local.h"
#include "ai/ai_anim_tree.h"
#include "ai/ai_goal_seams.h"
#include "ai/ai_path.h"
#include "game/g_dvars.h"
#include "game/g_sentient.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
// Both rates are per millisecond: 0.3 gives 300 degrees a second, and the prone 0.036 gives 36.
const float kTurnRate = 0.3f;          // degrees per ms
const float kProneTurnRate = 0.036f;   // prone or blending into or out of it
const float kLookStep = 40.0f;         // the look yaw's largest step per call
const float kFaceMotionCos = 0.9f;     // motion this close to the wanted yaw is not followed
const int kLikelyCheckMsec = 500;
const int kLikelyValidMsec = 3000;
const int kFaceEnemyPathMsec = 300;
const int kFaceEnemyUnseenMsec = 500;
const int kKeepYawUnseenMsec = 10000;

float EntityYaw(const Actor *actor)
{
    return actor->ent->currentAngles.y;
}

// Makes the body's present yaw the wanted one as well, so Actor_TurnTowardDesiredYaw finds nothing
// left to turn.
void KeepEntityYaw(Actor *actor, ActorOrient *record)
{
    Actor_SetOrientYaw(record, record->pitch, EntityYaw(actor));
}

bool HasPath(const Actor *actor)
{
    return actor->path.pointCount > 0;
}

// Stricter than Actor_IsMoving: the actor must also have a path and must not be pushed by another
// entity, since its velocity may then differ from the path.
bool WalksPath(const Actor *actor)
{
    return actor->animMode == AI_ANIM_CODE && actor->movemode != AI_MOVE_STOP && HasPath(actor) &&
           !EntHandle_GetEnt(const_cast<EntHandle *>(&actor->pushEnt));
}

int SinceBuilt(const Actor *actor)
{
    return G_LevelTime() - actor->path.buildTime;
}

// The sentient's place in g_sentients is also its slot in the actor's sentientInfo, so both arrays
// must keep the same order. A place outside the slots gives null.
const ActorSentientInfo *InfoOf(const Actor *actor, const Sentient *sentient)
{
    const int index = (int)(sentient - g_sentients);
    if (index < 0 || index >= ACTOR_SENTIENT_INFOS)
        return nullptr;
    return &actor->sentientInfo[index];
}

void FaceMotion(Actor *actor, ActorOrient *record)
{
    if (!HasPath(actor) || actor->animMode != AI_ANIM_CODE)
        return;
    const ActorPath &path = actor->path;
    const bool moving = Actor_IsMoving(actor);
    // Close to the end of the path, a lookahead point behind the look direction would swing the
    // body round for the last few steps, so the yaw is held instead.
    if (moving && (path.flags & PATH_FLAG_LOOKAHEAD_END) && path.lookaheaddist < 60.0f &&
        actor->lookforward.x * path.lookaheaddir.x + actor->lookforward.y * path.lookaheaddir.y < 0.0f)
    {
        KeepEntityYaw(actor, record);
        return;
    }
    // Walking the path, the direction is the path's own facing direction and
    // is followed exactly; otherwise the velocity only turns the actor when it
    // strays well away from where it already wants to face.
    const bool exact = WalksPath(actor);
    float dx, dy;
    if (exact)
    {
        dx = path.forwardDir[0];
        dy = path.forwardDir[1];
    }
    else
    {
        dx = actor->physics.velocity.x;
        dy = actor->physics.velocity.y;
    }
    const float length = sqrtf(dx * dx + dy * dy);
    // Standing still gives a zero vector, which has no heading and would divide by zero below.
    if (length <= 0.0f)
    {
        KeepEntityYaw(actor, record);
        return;
    }
    const Vec3 dir = Vec3{dx / length, dy / length, 0.0f};
    if (!exact)
    {
        const float yaw = record->desiredYaw * COM_DEG2RAD;
        // A cosine of 0.9 is about 26 degrees. With a wanted yaw of 90, a velocity heading of 100
        // (cosine 0.98) leaves the body as it is, while a heading of 130 (0.77) is followed.
        if (dir.x * cosf(yaw) + dir.y * sinf(yaw) >= kFaceMotionCos)
        {
            KeepEntityYaw(actor, record);
            return;
        }
    }
    Actor_FaceDirection(dir, record);
}

void FaceLikelyEnemyPath(Actor *actor, ActorOrient *record)
{
    if (G_LevelTime() >= actor->likelyEnemyNextCheck && Actor_GetAnglesToLikelyEnemyPath(actor))
    {
        Actor_SetOrientYaw(record, record->pitch, actor->likelyEnemyYaw);
        return;
    }
    const PathNode *node = actor->sentient ? actor->sentient->node : nullptr;
    // The claimed node's yaw counts only while the actor stands at that node. Failing that, the
    // record keeps what it had.
    if (node && (node->spawnflags & PNF_ANGLE_VALID) && Actor_AtNode(actor->ent->currentOrigin, node))
        Actor_SetOrientYaw(record, record->pitch, node->yaw);
}

void FaceEnemy(Actor *actor, ActorOrient *record)
{
    Sentient *enemy = Actor_GetEnemySentient(actor);
    GameEntity *enemyEnt = Actor_GetEnemyEntity(actor);
    if (!enemyEnt)
    {
        FaceLikelyEnemyPath(actor, record);
        return;
    }
    const ActorSentientInfo *info = enemy ? InfoOf(actor, enemy) : nullptr;
    // An enemy entity with no sentient has no sight record to consult, so it is faced directly,
    // just like a visible one.
    if (!info || info->visible)
    {
        Actor_FacePoint(actor, enemyEnt->currentOrigin, record);
        return;
    }
    if (actor->type == ACTOR_SPECIES_DOG)
    {
        Actor_FacePoint(actor, info->lastKnownPos, record);
        return;
    }
    // A zero time means the enemy has not been seen, so there is no sighting to time the waits
    // below from.
    if (!info->lastVisibleTime)
    {
        FaceLikelyEnemyPath(actor, record);
        return;
    }
    const int now = G_LevelTime();
    if (HasPath(actor))
    {
        // With a path, the yaw is left alone until the path is over 300 ms old and the enemy has
        // been out of sight for over 500 ms. A short loss of sight or a fresh path therefore does
        // not turn the body.
        if (SinceBuilt(actor) > kFaceEnemyPathMsec && now - info->lastVisibleTime > kFaceEnemyUnseenMsec)
        {
            const PathNode *node = Path_FindLikelyEnemyNode(nullptr, actor->sentient, enemy);
            Actor_FacePoint(actor, node ? node->origin : enemyEnt->currentOrigin, record);
        }
        return;
    }
    // Without a path, the actor goes on facing the way it did for ten seconds after losing sight
    // before it turns to a likely approach.
    if (now - info->lastVisibleTime > kKeepYawUnseenMsec)
        FaceLikelyEnemyPath(actor, record);
}

void FaceEnemyOrMotion(Actor *actor, ActorOrient *record)
{
    if (!HasPath(actor) || !Actor_IsMoving(actor))
    {
        FaceEnemy(actor, record);
        return;
    }
    if (Actor_GetEnemyEntity(actor) && Actor_CanSeeEnemy(actor))
    {
        Vec3 eye;
        Actor_GetEnemyEyePos(actor, &eye);
        Vec3 d = Vec3Sub(eye, actor->ent->currentOrigin);
        if (Vec3LengthSq(d) <= 350.0f * 350.0f)
        {
            Vec3Normalize(d);
            // The direction must be normalized by now, because Actor_PathAllowsFacingEnemy treats
            // its dot product as a cosine. A path under 300 ms old skips that test.
            if (SinceBuilt(actor) < kFaceEnemyPathMsec || Actor_PathAllowsFacingEnemy(actor, d))
            {
                FaceEnemy(actor, record);
                return;
            }
        }
    }
    FaceMotion(actor, record);
}

void FaceEnemyOrPath(Actor *actor, ActorOrient *record)
{
    // In whole milliseconds this means an age of 300 or more, the exact complement of the "under
    // 300" test in FaceEnemyOrMotion.
    if (HasPath(actor) && Actor_IsMoving(actor) && SinceBuilt(actor) > kFaceEnemyPathMsec - 1)
    {
        // With no enemy the vector stays zero, which the path test reads as a sideways direction:
        // a lookahead of at least 48 units and a path younger than 3250 ms are needed.
        Vec3 d = Vec3{0.0f, 0.0f, 0.0f};
        if (Actor_GetEnemyEntity(actor))
        {
            Actor_GetEnemyOrigin(actor, &d);
            d = Vec3Sub(d, actor->ent->currentOrigin);
            Vec3Normalize(d);
        }
        if (!Actor_PathAllowsFacingEnemy(actor, d))
        {
            FaceMotion(actor, record);
            return;
        }
    }
    FaceEnemy(actor, record);
}

void FaceGoal(Actor *actor, ActorOrient *record)
{
    const PathNode *node = actor->sentient ? actor->sentient->node : nullptr;
    if (node && (node->spawnflags & PNF_ANGLE_VALID))
        Actor_SetOrientYaw(record, record->pitch, node->yaw);
}

bool IsProneOrBlending(Actor *actor)
{
    return BG_ActorIsProne(&actor->prone, G_LevelTime());
}
}   // namespace

void Actor_FacePoint(Actor *actor, const Vec3 &point, ActorOrient *record)
{
    const Vec3 d = Vec3Sub(point, actor->ent->currentOrigin);
    // Within one unit horizontally the heading would jump about with tiny movements, so the record
    // is left untouched.
    if (d.x * d.x + d.y * d.y < 1.0f)
        return;
    Actor_FaceDirection(d, record);
}

float AI_Normalize360(float angle)
{
    // Taking the floor handles negative angles too: -90 becomes (-0.25 + 1) * 360 = 270.
    float v = (angle / 360.0f - floorf(angle / 360.0f)) * 360.0f;
    // A tiny negative angle can round up to exactly 360, which has to wrap to 0 to keep the result
    // below 360.
    if (v >= 360.0f)
        v -= 360.0f;
    return v;
}

float AI_Normalize180(float angle)
{
    // The result runs from -180 up to but not including 180: 270 gives -90, and 180 itself gives
    // -180. Differences of yaws passed through here therefore give the shorter way round.
    return (angle / 360.0f - floorf(angle / 360.0f + 0.5f)) * 360.0f;
}

void Actor_InitOrientation(Actor *actor, float yaw)
{
    Actor_SetOrientYaw(&actor->codeOrient, 0.0f, yaw);
    Actor_SetOrientYaw(&actor->scriptOrient, 0.0f, yaw);
    // Read back from the record rather than from the argument, so that it is already normalized.
    actor->desiredangle = actor->codeOrient.desiredYaw;
    actor->orientDoneRequested = 0;
    actor->likelyEnemyNode = nullptr;
    actor->likelyEnemyNextCheck = 0;
    actor->likelyEnemyValidUntil = 0;
    Actor_SetLookAngles(actor, 0.0f, yaw);
}

void Actor_SetOrientMode(Actor *actor, int mode)
{
    actor->codeOrient.mode = mode;
}

// Sets yaw and desired yaw together. The look follows the first and the body turns toward the
// second.
void Actor_SetOrientYaw(ActorOrient *record, float pitch, float yaw)
{
    record->pitch = AI_Normalize360(pitch);
    record->yaw = AI_Normalize360(yaw);
    record->desiredYaw = record->yaw;
}

// Leaves the record's yaw alone, so the look target stays put while the body's target moves.
void Actor_SetOrientDesiredYaw(ActorOrient *record, float yaw)
{
    record->desiredYaw = AI_Normalize360(yaw);
}

void Actor_FaceDirection(const Vec3 &direction, ActorOrient *record)
{
    // A direction without a horizontal part has no yaw: facing it would snap
    // the body to yaw 0, so the record keeps what it had.
    if (direction.x == 0.0f && direction.y == 0.0f)
        return;
    Vec3 angles;
    Vec3ToAngles(direction, angles);
    Actor_SetOrientYaw(record, angles.x, angles.y);
}

// The three look vectors are rebuilt along with the angles. Writing lookYaw or lookPitch directly
// would leave FaceMotion testing against a stale lookforward.
void Actor_SetLookAngles(Actor *actor, float pitch, float yaw)
{
    actor->lookPitch = AI_Normalize360(pitch);
    actor->lookYaw = AI_Normalize360(yaw);
    AngleVectors(Vec3{actor->lookPitch, actor->lookYaw, 0.0f}, &actor->lookforward, &actor->lookright,
                 &actor->lookup);
}

void Actor_SetEntityYaw(Actor *actor, float yaw)
{
    GameEntity *ent = actor->ent;
    // Pitch and roll are forced to zero, so the body stays upright whatever the record's pitch.
    const float angles[3] = {0.0f, AI_Normalize360(yaw), 0.0f};
    G_SetAngle(ent, angles);
    if (Dvar_GetInt("ai_debugAnimDeltas") == ent->s.number)
        Com_Printf(CON_CHANNEL_AI, "%i currentYaw = %g\n", G_LevelTime(), angles[1]);
}

// Body, look and both desired yaws shift by the same amount, so a turn in progress still has as
// many degrees left as before.
void Actor_RotateOrientation(Actor *actor, float delta)
{
    Actor_SetOrientDesiredYaw(&actor->codeOrient, actor->codeOrient.desiredYaw + delta);
    Actor_SetOrientDesiredYaw(&actor->scriptOrient, actor->scriptOrient.desiredYaw + delta);
    Actor_SetEntityYaw(actor, EntityYaw(actor) + delta);
    Actor_SetLookAngles(actor, actor->lookPitch, actor->lookYaw + delta);
}

// The script's record wins for as long as its mode is nonzero; mode 0 hands control to the code's
// record.
ActorOrient *Actor_ActiveOrient(Actor *actor)
{
    return actor->scriptOrient.mode ? &actor->scriptOrient : &actor->codeOrient;
}

void Actor_LookTowardOrientYaw(Actor *actor)
{
    // Normalizing the difference picks the short way: from 350 to 10 it is +20, not -340. The
    // limit of 40 is per call, not scaled by time.
    float d = AI_Normalize180(Actor_ActiveOrient(actor)->yaw - actor->lookYaw);
    if (d > kLookStep)
        d = kLookStep;
    else if (d < -kLookStep)
        d = -kLookStep;
    Actor_SetLookAngles(actor, actor->lookPitch, actor->lookYaw + d);
}

// Changes only the active record. The body follows in Actor_TurnTowardDesiredYaw and the look in
// Actor_LookTowardOrientYaw.
void Actor_UpdateOrientation(Actor *actor)
{
    ActorOrient *record = Actor_ActiveOrient(actor);
    switch (record->mode)
    {
    case AI_ORIENT_MOTION:
        FaceMotion(actor, record);
        break;
    case AI_ORIENT_ENEMY:
        FaceEnemy(actor, record);
        break;
    case AI_ORIENT_ENEMY_OR_MOTION:
        FaceEnemyOrMotion(actor, record);
        break;
    case AI_ORIENT_ENEMY_OR_PATH:
        FaceEnemyOrPath(actor, record);
        break;
    case AI_ORIENT_GOAL:
        FaceGoal(actor, record);
        break;
    default:   // fixed: the record keeps its yaw
        break;
    }
}

void Actor_TurnTowardDesiredYaw(Actor *actor)
{
    actor->desiredangle = Actor_ActiveOrient(actor)->desiredYaw;
    float delta = AI_Normalize180(actor->desiredangle - EntityYaw(actor));
    if (delta == 0.0f && actor->orientDoneRequested)
    {
        // The request is cleared before the notify, so one made by a script in response is not
        // wiped out.
        actor->orientDoneRequested = 0;
        Scr_Notify(actor->ent, scr_const.orientdone, 0);
        // The notify may leave the actor without a live entity, and the turn below reads and
        // writes that entity.
        if (!actor->ent || !actor->ent->inUse)
            return;
    }
    const float rate = IsProneOrBlending(actor) ? kProneTurnRate : kTurnRate;
    const float limit = rate * (float)AI_TURN_FRAME_MSEC;
    if (delta > limit)
        delta = limit;
    else if (delta < -limit)
        delta = -limit;
    Actor_SetEntityYaw(actor, EntityYaw(actor) + delta);
}

void Actor_SetDefaultOrient(Actor *actor)
{
    if (actor->scriptOrient.mode)
    {
        actor->codeOrient.mode = actor->scriptOrient.mode;
        // Desired yaw is not copied: it becomes equal to the script record's yaw.
        Actor_SetOrientYaw(&actor->codeOrient, actor->scriptOrient.pitch, actor->scriptOrient.yaw);
    }
    else
    {
        actor->scriptOrient = actor->codeOrient;
    }
    // On both branches the script record ends up inactive, so the code's record steers from here
    // on and holds the script's last mode if there was one.
    actor->scriptOrient.mode = 0;
}

bool Actor_PathAllowsFacingEnemy(const Actor *actor, const Vec3 &direction)
{
    const ActorPath &path = actor->path;
    if (!Path_IsLongerThan(&path, 128.0f))
        return true;
    // Maps the cosine from -1..1 to 0..1. An enemy straight ahead (1) needs a lookahead of 24
    // units and a path younger than 5000 ms; one straight behind (0) needs 72 units and under 1500
    // ms.
    const float x = (path.lookaheaddir.x * direction.x + path.lookaheaddir.y * direction.y + 1.0f) * 0.5f;
    if (path.lookaheaddist < 72.0f - 48.0f * x)
        return false;
    return (float)SinceBuilt(actor) < 1500.0f + 3500.0f * x;
}

// On true, likelyEnemyPitch and likelyEnemyYaw hold the answer. It tries the cached node first and
// scans the enemies only when that no longer serves.
bool Actor_GetAnglesToLikelyEnemyPath(Actor *actor)
{
    Sentient *self = actor->sentient;
    if (!self || self->ignoreall)
        return false;
    const int enemyTeam = Actor_GetEnemyTeam(self->team);
    if (!enemyTeam)
        return false;
    const int now = G_LevelTime();
    const Vec3 origin = actor->ent->currentOrigin;

    auto refresh = [&](const PathNode *node) {
        const Vec3 d = Vec3Sub(node->origin, origin);
        // Standing on the node gives no usable heading, so the body's own angles are stored.
        if (d.x * d.x + d.y * d.y < 1.0f)
        {
            actor->likelyEnemyPitch = actor->ent->currentAngles.x;
            actor->likelyEnemyYaw = actor->ent->currentAngles.y;
            return;
        }
        Vec3 angles;
        Vec3ToAngles(d, angles);
        actor->likelyEnemyPitch = angles.x;
        actor->likelyEnemyYaw = angles.y;
    };

    if (actor->likelyEnemyNode)
    {
        // Between checks the stored angles are returned as they are, even if the actor has moved
        // since.
        if (now < actor->likelyEnemyNextCheck)
            return true;
        if (now < actor->likelyEnemyValidUntil)
        {
            PathNode *nearest = Sentient_NearestNode(self);
            if (nearest &&
                Path_NodesVisible(Path_NodeIndex(nearest), Path_NodeIndex(actor->likelyEnemyNode)))
            {
                // The expiry time is not extended here, so however often the node is confirmed, it
                // is searched for anew once 3000 ms have passed since it was chosen.
                refresh(actor->likelyEnemyNode);
                actor->likelyEnemyNextCheck = now + kLikelyCheckMsec;
                return true;
            }
        }
    }
    actor->likelyEnemyNode = nullptr;

    Sentient *best = nullptr;
    float bestDistSq = 0.0f;
    for (int i = 0; i < ACTOR_SENTIENT_INFOS; ++i)
    {
        Sentient *other = &g_sentients[i];
        if (!other->inUse || !other->ent || other->team != enemyTeam || other->ignoreme)
            continue;
        // Enemies this actor has no knowledge of are passed over, so it does not turn toward
        // someone it could not know about.
        if (!actor->sentientInfo[i].lastKnownTime)
            continue;
        float distSq = Vec3DistanceSq(other->ent->currentOrigin, origin);
        // The distance is squared, so half the distance is a factor of a quarter: a player at 600
        // units ties with another enemy at 300.
        if (other->ent->client)
            distSq *= 0.25f;   // a player counts at half the distance
        if (!best || distSq < bestDistSq)
        {
            best = other;
            bestDistSq = distSq;
        }
    }
    if (!best)
    {
        // With no node cached, this function does not test the next check time itself;
        // FaceLikelyEnemyPath does, and so holds off the next scan.
        actor->likelyEnemyNextCheck = actor->likelyEnemyValidUntil = now + kLikelyCheckMsec;
        return false;
    }
    PathNode *node = Path_FindLikelyEnemyNode(nullptr, self, best);
    if (!node)
    {
        // A failed node search waits 3000 ms, six times longer than finding no known enemy.
        actor->likelyEnemyNextCheck = actor->likelyEnemyValidUntil = now + kLikelyValidMsec;
        return false;
    }
    actor->likelyEnemyNode = node;
    refresh(node);
    actor->likelyEnemyValidUntil = now + kLikelyValidMsec;
    actor->likelyEnemyNextCheck = now + kLikelyCheckMsec;
    return true;
}
