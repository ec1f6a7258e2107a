// Actor methods of orientation and the head look-at: the script's orient
// override, the look animations, target and limits, and the angle queries.
#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "script/script.h"

namespace
{
// Turns script requests about facing and head movement into the actor's scriptOrient and lookAt
// records, and answers angle queries from its motion and path. An orient request writes a mode,
// and for the fixed modes a yaw; it can also turn the entity at once. Head look-at has a required
// order: the three animations must be set before a target is accepted, and stopping drops the
// target but keeps the animations.
const int kInst = SCRIPTINSTANCE_SERVER;
const float kRadToDeg = 57.295779513082323f;
// The lowest look speed a script can ask for; requests must be above it to count, and
// ActorCmd_SetLookAt raises a lower stored speed to it.
const float kMinLookSpeed = 20.0f;

const char kOrientModeError[] =
    "orientMode must be 'face angle', 'face current', 'face direction', 'face enemy', 'face enemy or motion', "
    "'face goal', 'face motion', 'face point', or 'face default'\n"
    "'face direction' and 'face point' take a second argument that is a vector giving the way to face\n"
    "'face angle' takes a second argument that is a yaw angle\n";

Vec3 VectorArg(unsigned index)
{
    Vec3 v;
    Scr_GetVector(kInst, index, &v.x);
    return v;
}

unsigned AnimArg(const Actor *actor, unsigned index)
{
    // Only the low 16 bits are kept as the animation's number: 0x30005 becomes 5.
    return Scr_GetAnim(index, Actor_GetAnimTree(actor->ent)) & 0xffffu;
}

// Degrees in 0..360 of a horizontal vector; 0 for a zero vector.
float Yaw360(float x, float y)
{
    if (x == 0.0f && y == 0.0f)
        return 0.0f;
    // atan2f gives -180 to 180 degrees once scaled, so (0, -1) comes out as -90 and is returned as
    // 270.
    return AI_Normalize360(atan2f(y, x) * kRadToDeg);
}

// The modes that only name what to face.
struct NamedOrient
{
    const char *name;
    int mode;
};
const NamedOrient kPlainModes[] = {
    {"face enemy", AI_ORIENT_ENEMY},
    {"face enemy or motion", AI_ORIENT_ENEMY_OR_MOTION},
    {"face goal", AI_ORIENT_GOAL},
    {"face motion", AI_ORIENT_MOTION},
};

// Writes the script record for the mode name; false after raising the error
// (or when the mode asks for nothing to change).
bool SetScriptOrient(Actor *actor, const char *name)
{
    ActorOrient &record = actor->scriptOrient;
    for (const NamedOrient &row : kPlainModes)
    {
        // The match is exact and case-sensitive, so "face enemy" does not catch "face enemy or
        // motion", whatever the order of the rows.
        if (!strcmp(name, row.name))
        {
            record.mode = row.mode;
            return true;
        }
    }
    if (!strcmp(name, "face angle"))
    {
        const float yaw = Scr_GetFloat(kInst, 1);
        record.mode = AI_ORIENT_FIXED;
        Actor_SetOrientYaw(&record, 0.0f, yaw);
        return true;
    }
    if (!strcmp(name, "face current"))
    {
        record.mode = AI_ORIENT_FIXED;
        // Fixes the yaw the actor is already turning toward, which need not be the yaw its entity
        // has at this moment.
        Actor_SetOrientDesiredYaw(&record, actor->desiredangle);
        return true;
    }
    if (!strcmp(name, "face direction"))
    {
        const Vec3 direction = VectorArg(1);
        // Height plays no part in facing, so (0, 0, 50) is refused just like a zero vector. The
        // record is still unchanged at this point.
        if (direction.x == 0.0f && direction.y == 0.0f)
        {
            Scr_ParamError(1, kInst, "cannot face (0, 0, *)");
            return false;
        }
        record.mode = AI_ORIENT_FIXED;
        Actor_FaceDirection(direction, &record);
        return true;
    }
    if (!strcmp(name, "face point"))
    {
        const Vec3 point = VectorArg(1);
        const Vec3 &origin = actor->ent->currentOrigin;
        // Only the horizontal offset counts, and it is compared squared: a point straight
        // overhead, or less than one unit away, is ignored without an error.
        const float dx = point.x - origin.x, dy = point.y - origin.y;
        // A point on the actor gives no way to face: nothing changes.
        if (dx * dx + dy * dy < 1.0f)
            return false;
        record.mode = AI_ORIENT_FIXED;
        Actor_FacePoint(actor, point, &record);
        return true;
    }
    if (!strcmp(name, "face default"))
    {
        Actor_SetDefaultOrient(actor);
        return true;
    }
    Scr_ParamError(0, kInst, kOrientModeError);
    return false;
}
}   // namespace

void ActorCmd_OrientMode(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // A refused or ignored mode must stop here, or the turn below would act on a yaw left from an
    // earlier request.
    if (!SetScriptOrient(actor, Scr_GetString(kInst, 0)))
        return;
    // The turn flag is always the third argument, so a mode without an argument of its own, such
    // as "face current", needs a filler in second place.
    if (Scr_GetNumParam(kInst) > 2 && Scr_GetInt(kInst, 2) > 0)
    {
        // The yaw goes into the code's orient record and the entity as well, so the actor faces it
        // at once instead of turning there over time.
        const float yaw = AI_Normalize360(actor->scriptOrient.desiredYaw);
        actor->codeOrient.desiredYaw = yaw;
        Actor_SetEntityYaw(actor, yaw);
    }
}

void ActorCmd_GetMotionAngle(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const Vec3 &velocity = actor->physics.velocity;
    float yaw;
    // The squared test asks for more than one unit per second of horizontal speed. Slower than
    // that, the direction says little, and the path's look-ahead direction is used if there is a
    // path; with neither, the answer is 0.
    if (velocity.x * velocity.x + velocity.y * velocity.y > 1.0f)
        yaw = Yaw360(velocity.x, velocity.y);
    else if (actor->path.pointCount > 0)
        yaw = Yaw360(actor->path.lookaheaddir.x, actor->path.lookaheaddir.y);
    else
    {
        Scr_AddFloat(kInst, 0.0f);
        return;
    }
    // The result is relative to the entity's yaw and signed: motion at 10 with the entity at 350
    // gives -340, which normalizes to 20.
    Scr_AddFloat(kInst, AI_Normalize180(yaw - actor->ent->currentAngles.y));
}

void ActorCmd_GetAnglesToLikelyEnemyPath(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    // When no likely path is found nothing is pushed, so the script can tell this from an answer
    // of zero angles.
    if (!actor || !Actor_GetAnglesToLikelyEnemyPath(actor))
        return;
    Scr_AddVector(kInst, actor->likelyEnemyPitch, actor->likelyEnemyYaw, 0.0f);
}

void ActorCmd_SetLookAtAnimNodes(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const unsigned centre = AnimArg(actor, 0);
    const unsigned negative = AnimArg(actor, 1);
    const unsigned positive = AnimArg(actor, 2);
    Actor_SetLookAtAnimNodes(actor, (int)centre, (int)negative, (int)positive);
}

void ActorCmd_SetLookAt(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    ActorLookAt &look = actor->lookAt;
    // A zero centre animation means the animations were never set, so ActorCmd_SetLookAtAnimNodes
    // has to come first.
    if (!look.animCentre)
    {
        Scr_Error(kInst, "LookAt Called without setLookAtAnimNodes being called first.", false);
        return;
    }
    look.target = VectorArg(0);
    if (Scr_GetNumParam(kInst) > 1)
    {
        const float speed = Scr_GetFloat(kInst, 1);
        // A speed of 20 or less is ignored, not raised: with 90 stored, asking for 10 keeps 90.
        // With 0 stored, the floor below makes it 20.
        if (speed > kMinLookSpeed)
            look.maxSpeed = speed;
    }
    look.hasTarget = 1;
    if (look.maxSpeed < kMinLookSpeed)
        look.maxSpeed = kMinLookSpeed;
}

void ActorCmd_SetLookAtYawLimits(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const float yawRange = Scr_GetFloat(kInst, 0);
    const float yawLimit = Scr_GetFloat(kInst, 1);
    const float blendTime = Scr_GetFloat(kInst, 2);
    // Limits that are not numbers pass every clamp and turn the head by
    // them; the blend ends at a level time of whole milliseconds.
    if (!isfinite(yawRange))
        GScr_ParamError(0, "yaw range %g is not a finite number", (double)yawRange);
    if (!isfinite(yawLimit))
        GScr_ParamError(1, "yaw limit %g is not a finite number", (double)yawLimit);
    // The factor of 1000 turns seconds into milliseconds, and it is the scaled value that has to
    // fit an integer.
    GScr_IntRangeFloat(2, blendTime, 1000.0f, "blend time");
    Actor_SetLookAtYawLimits(actor, yawRange, yawLimit, blendTime);
}

void ActorCmd_StopLookAt(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // Only the flag is dropped. The animations stay set, so a later ActorCmd_SetLookAt works
    // without setting them again.
    actor->lookAt.hasTarget = 0;
    if (Scr_GetNumParam(kInst) > 0)
    {
        const float speed = Scr_GetFloat(kInst, 0);
        // An optional new speed obeys the same limit as in ActorCmd_SetLookAt; at 20 or below the
        // stored speed stays.
        if (speed > kMinLookSpeed)
            actor->lookAt.maxSpeed = speed;
    }
}
