// Scripted animation playback: an entity plays one animation from a start
// position and orientation, and each frame its origin and angles follow the
// animation's root motion; what the entity stood at when it started is
// blended out a little each frame.
#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "animation/animation.h"
#include "collision/collision.h"
#include "core/core.h"
#include "game/g_anim_cmds.h"
#include "game/g_local.h"
#include "game/g_entity_pool.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "game/g_taglink.h"
#include "game/g_trace.h"
#include "script/script.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kPlaceMask = 0x820011;
// The bounds start at height 0, so the position where a trace stops is the origin of something
// standing on the ground.
const Vec3 kPlaceMins = {-15, -15, 0};
const Vec3 kPlaceMaxs = {15, 15, 72};
// The longest piece of the origin offset that one call of BlendOutOffset uses up: an offset of 10
// units takes about 40 calls.
const float kOriginBlendStep = 0.25f;

// The entity keeps its playback state as an untyped pointer; null means that no scripted animation
// is held.
AnimScriptedState *StateOf(const GameEntity *ent)
{
    return static_cast<AnimScriptedState *>(ent->scriptedAnim);
}

// A length by the fast inverse square root with one Newton step, as the
// clients' copy of this blend computes it.
float FastLength(const Vec3 &v)
{
    // The bits are halved and subtracted from the constant to guess one over the length, the
    // Newton step refines it, and multiplying by the squared length gives the length. For length 2
    // that is 4 times about 0.5. Replacing it by an exact root would make the server's blend drift
    // from the clients'.
    const float lengthSq = Vec3LengthSq(v);
    float y = lengthSq;
    uint32_t bits;
    memcpy(&bits, &y, sizeof(bits));
    bits = 0x5f3759df - (bits >> 1);
    memcpy(&y, &bits, sizeof(y));
    y = y * (1.5f - 0.5f * lengthSq * y * y);
    return lengthSq * y;
}

// Takes off the nearest whole turn, giving -180 up to but not including 180. For 270 it computes
// 0.75 minus 1, so -90; 180 itself becomes -180.
float Wrap180(float angle)
{
    return (angle / 360.0f - floorf(angle / 360.0f + 0.5f)) * 360.0f;
}

// Sweeps a standing body between two heights. False means it began in solid or met nothing, and
// then neither output is written, so callers must have their own fallback.
bool TraceDown(const Vec3 &from, const Vec3 &to, int passEnt, Vec3 *hit, Vec3 *normal)
{
    TraceResult trace;
    G_TraceCapsule(&trace, from, kPlaceMins, kPlaceMaxs, to, passEnt, kPlaceMask);
    if (trace.startsolid || trace.fraction >= 1.0f)
        return false;
    *hit = Vec3Lerp(from, to, trace.fraction);
    if (normal)
        *normal = trace.normal;
    return true;
}

// Stand-in for the AI's ground slope: the pitch and roll that fit the hit normal along the yaw.
void GroundSlope(const Vec3 &normal, float yaw, float *pitch, float *roll)
{
    *pitch = AngleNormalize180(PitchForYawOnNormal(normal, yaw));
    *roll = AngleNormalize180(PitchForYawOnNormal(normal, yaw + 90.0f));
}

// Where the animation puts the entity now: the start placement moved by the root motion played so
// far. Without a model object the motion stays at none and the result is the start placement.
void CalcPose(const GameEntity *ent, const AnimScriptedState *state, Vec3 *origin, Vec3 *angles)
{
    Vec3 trans = {0, 0, 0};
    float rot[2] = {0.0f, 1.0f};
    if (const DObj *obj = Com_GetServerDObj(ent->s.number))
        XAnimCalcAbsDelta(obj, state->anim, &trans, rot);
    const float z = rot[0], w = rot[1];
    // The pair is the z and w of a rotation about the up axis and need not have unit length, so it
    // is divided out. With z and w both 1, norm is 2 and the yaw is atan2(1, 0), a quarter turn. A
    // zero pair gives no turn in place of a division by zero.
    const float norm = z * z + w * w;
    const float yaw = norm > 0.0f ? atan2f(2.0f * z * w / norm, 1.0f - 2.0f * z * z / norm) : 0.0f;
    const Vec3 &forward = state->axis[0];
    const Vec3 &left = state->axis[1];
    const Vec3 &up = state->axis[2];
    *origin = Vec3Mad(Vec3Mad(Vec3Mad(state->origin, trans.x, forward), trans.y, left), trans.z, up);
    Axis3 axis;
    const float c = cosf(yaw), s = sinf(yaw);
    // The turn is about the start placement's own up axis, not the world's, so a playback started
    // on a tilt keeps that tilt.
    axis[0] = Vec3Add(Vec3Scale(forward, c), Vec3Scale(left, s));
    axis[1] = Vec3Add(Vec3Scale(forward, -s), Vec3Scale(left, c));
    axis[2] = up;
    AxisToAngles(axis, *angles);
}

void BlendOutOffset(Vec3 *offset, Vec3 *position)
{
    if (!offset->x && !offset->y && !offset->z)
        return;
    // An offset longer than the step gives up one step of its length, direction kept; a shorter
    // one is used up whole and becomes exactly zero, which ends the blend at the test above.
    const float length = FastLength(*offset);
    if (length > kOriginBlendStep)
    {
        const Vec3 step = Vec3Scale(*offset, kOriginBlendStep / length);
        *position = Vec3Add(*position, step);
        *offset = Vec3Sub(*offset, step);
        return;
    }
    *position = Vec3Add(*position, *offset);
    *offset = {0, 0, 0};
}

void BlendOutAngleOffset(Vec3 *offset, Vec3 *angles, float step)
{
    // Each angle runs out by itself. An offset of 10 with a step of 3 goes to 7, 4, 1 and then 0,
    // the last part being added as it is.
    for (int i = 0; i < 3; ++i)
    {
        if ((*offset)[i] > step)
        {
            (*offset)[i] -= step;
            (*angles)[i] = AngleNormalize360((*angles)[i] + step);
        }
        else if ((*offset)[i] < -step)
        {
            (*offset)[i] += step;
            (*angles)[i] = AngleNormalize360((*angles)[i] - step);
        }
        else
        {
            (*angles)[i] += (*offset)[i];
            (*offset)[i] = 0.0f;
        }
    }
}

void Place(GameEntity *ent, const Vec3 &origin, const Vec3 &angles)
{
    TagLinkInfo *link = ent->tagInfo;
    // Without a link the pose is already in world space.
    if (!link)
    {
        ent->currentOrigin = origin;
        ent->currentAngles = angles;
        return;
    }
    // A linked entity's pose goes through the inverse that LinkPlaybackToParent kept and then
    // through the parent tag's present placement. While the parent has not moved the two cancel
    // out; once it has, the pose is carried along by the difference.
    Axis3 pose;
    AnglesToAxis(angles, pose);
    Matrix43 parent;
    G_GetTagLinkMatrix(ent, &parent);
    // The pose in the link's placement, then in the parent tag's world frame.
    Axis3 inLink;
    MatrixMultiply(pose, link->animAxis, inLink);
    const Vec3 linkOrigin = Vec3Add(MatrixTransformVector(origin, link->animAxis), link->animOrigin);
    // The rotation rows alone, for the orientation; the position needs the full matrix with its
    // origin row.
    Axis3 parentAxis = {{parent.row[0], parent.row[1], parent.row[2]}};
    Axis3 world;
    MatrixMultiply(inLink, parentAxis, world);
    ent->currentOrigin = MatrixTransformVector43(linkOrigin, parent);
    AxisToAngles(world, ent->currentAngles);
    // Has to follow the writes above, since the link offset is worked out from the entity's new
    // placement.
    G_CalcTagLinkOffset(ent, false);
}

void StoreMoverScriptedAnim(GameEntity *ent, int anim, int time)
{
    // Only script movers give these fields a meaning; for another entity type the write would land
    // in data that it uses differently.
    if (ent->s.eType != ET_SCRIPTMOVER)
        return;
    ent->s.lerp.u.scriptMover.animScriptedAnim = anim;
    ent->s.lerp.u.scriptMover.animScriptedAnimTime = time;
}

// Shared argument reading of animscripted and animrelative.
struct ScriptedArgs
{
    GameEntity *ent;
    XAnimTree *tree;
    uint16_t notifyName;
    Vec3 origin;
    Vec3 angles;
    unsigned anim;
    unsigned root;
    bool deathplant;
};

// Reads notify name, origin, angles and anim, then optionally the mode and the root. On failure
// the struct is only partly filled and must not be used.
bool ReadScriptedArgs(scr_entref_t entref, unsigned maxCount, const char *countError, ScriptedArgs *args)
{
    args->ent = GScr_EntityForRef(entref);
    if (!args->ent)
        return false;
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 4)
    {
        Scr_Error(kInst, countError, false);
        return false;
    }
    if (count > maxCount)
    {
        Scr_Error(kInst, "too many parameters", false);
        return false;
    }
    // Checked before anything starts, because the root motion and the goal weight both need the
    // model object.
    if (!Com_GetServerDObj(args->ent->s.number))
    {
        Scr_ObjectError(kInst, "No model exists.");
        return false;
    }
    args->tree = GScr_GetEntAnimTree(args->ent);
    if (!args->tree)
        return false;
    // A missing mode means the same as "normal"; any other word than the two known ones is an
    // error.
    args->deathplant = false;
    if (count > 4)
    {
        const char *mode = Scr_GetString(kInst, 4);
        if (!strcmp(mode, "deathplant"))
            args->deathplant = true;
        else if (strcmp(mode, "normal"))
        {
            Scr_ParamErrorf(4, kInst, "Illegal mode %s for animScripted. Valid modes are normal and deathplant", mode);
            return false;
        }
    }
    // Only the node index is kept. Without the argument the root is node 0, so starting the
    // playback clears the tree from there.
    args->root = count > 5 ? Scr_GetAnim(5, args->tree) & 0xFFFF : 0;
    args->anim = Scr_GetAnim(3, args->tree) & 0xFFFF;
    float v[3];
    Scr_GetVector(kInst, 2, v);
    args->angles = {v[0], v[1], v[2]};
    Scr_GetVector(kInst, 1, v);
    args->origin = {v[0], v[1], v[2]};
    args->notifyName = Scr_GetConstString(kInst, 0);
    return true;
}

void LinkPlaybackToParent(GameEntity *ent)
{
    TagLinkInfo *link = ent->tagInfo;
    if (!link)
        return;
    // The inverse of the parent tag's placement: the playback moves with the parent from here on.
    Matrix43 parent;
    G_GetTagLinkMatrix(ent, &parent);
    // For a rotation the transpose is the inverse, so rows and columns are swapped.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            link->animAxis[r][c] = parent.row[c][r];
    // The origin part of the inverse: the negated parent origin turned into the parent's frame. An
    // unrotated parent at x 100 stores -100; when it has moved to 110, Place shifts the pose by
    // 10.
    const Vec3 negOrigin = Vec3Negate(parent.row[3]);
    link->animOrigin = MatrixTransformVector(negOrigin, link->animAxis);
}

// Root motion of an animation argument at its start and, on request, at its end, without any
// entity. The yaw is in radians, and t1 and yaw0 may be null.
void AnimParamDelta(unsigned animArg, Vec3 *t0, Vec3 *t1, float *yaw0)
{
    // There is no entity whose tree could be matched, so the slot in the upper half of the value
    // finds the tree.
    const uint32_t value = Scr_GetAnim(animArg, nullptr);
    const char *treeName;
    const XAnim *anims = Scr_GetScriptAnimTree((int)(value >> 16), &treeName);
    const unsigned anim = value & 0xFFFF;
    float rot[2] = {0.0f, 1.0f};
    *t0 = {0, 0, 0};
    if (t1)
        *t1 = {0, 0, 0};
    // The translations have been zeroed by now, so a caller that goes on after the error still
    // works with defined values.
    if (!anims || (int)anim >= anims->size)
    {
        Scr_ParamError(animArg, kInst, "bad anim tree");
        return;
    }
    XAnimCalcDelta(anim, anims, t0, rot, 0.0f);
    // Has to be done before the end is computed, because that call writes over the same rotation.
    if (yaw0)
    {
        const float norm = rot[0] * rot[0] + rot[1] * rot[1];
        *yaw0 = norm > 0.0f ? atan2f(2.0f * rot[0] * rot[1] / norm, 1.0f - 2.0f * rot[0] * rot[0] / norm) : 0.0f;
    }
    if (t1)
        XAnimCalcDelta(anim, anims, t1, rot, 1.0f);
}

Vec3 VectorParam(unsigned index)
{
    float v[3];
    Scr_GetVector(kInst, index, v);
    return {v[0], v[1], v[2]};
}
}   // namespace

void G_FreeAnimScripted(GameEntity *ent)
{
    // Can be called with nothing held. The pointer is cleared, so StateOf then reports no
    // playback; the size must be the one used in G_StartAnimScripted's allocation.
    if (ent->scriptedAnim)
        MT_Free(ent->scriptedAnim, sizeof(AnimScriptedState), kInst);
    ent->scriptedAnim = nullptr;
}

void G_StartAnimScripted(GameEntity *ent, const Vec3 &origin, const Vec3 &angles, unsigned anim, unsigned root,
                         uint16_t notifyName, bool deathplant)
{
    // An entity must carry this flag to be played on; refusing here leaves a running playback as
    // it was.
    if (!(ent->flags & FL_ANIMSCRIPTED_ALLOWED))
    {
        const char *classname = ent->classname ? Scr_StringFromId(ent->classname, kInst) : "";
        Scr_Errorf(kInst, false, "entity (classname: '%s') does not currently support animscripted", classname);
        return;
    }
    XAnimTree *tree = GScr_GetEntAnimTree(ent);
    if (!tree)
        return;
    AnimScriptedState *state = StateOf(ent);
    // A playback that replaces another reuses the same block, and only a fresh one is zeroed. A
    // new field therefore has to be set below as well, or it keeps the previous playback's value.
    if (!state)
    {
        state = static_cast<AnimScriptedState *>(MT_AllocBlock(sizeof(AnimScriptedState), kInst));
        memset(state, 0, sizeof(*state));
        ent->scriptedAnim = state;
    }
    // Makes the first move call skip its test for the end.
    state->started = 0;
    state->anim = (uint16_t)anim;
    state->root = (uint16_t)root;
    // Mode 1 is what G_RunAnimScriptedMove checks for to keep the body on the ground.
    state->mode = deathplant ? 1 : 0;
    state->startTime = level.time;
    StoreMoverScriptedAnim(ent, (int)anim, level.time);

    const XAnim *anims = tree->anims;
    if (!deathplant)
    {
        state->origin = origin;
        AnglesToAxis(angles, state->axis);
        state->tiltBlend = 0.0f;
        state->groundPitch = state->groundRoll = 0.0f;
    }
    else
    {
        // The start is dropped onto the ground, searched from 36 units above to 18 below. If there
        // is none, or the trace begins in solid, the given origin is kept.
        Vec3 hit;
        state->origin = TraceDown(Vec3Make(origin.x, origin.y, origin.z + 36.0f),
                                  Vec3Make(origin.x, origin.y, origin.z - 18.0f), ent->s.number, &hit, nullptr)
                            ? hit
                            : origin;
        // The pitch is left out, so the slope can be added later from the ground where the body
        // ends.
        AnglesToAxis(Vec3Make(0.0f, angles.y, angles.z), state->axis);
        state->groundOffset = 0.0f;
        Vec3 delta;
        float rot[2];
        // The whole root motion, which tells where the body will come to rest; the slope that
        // counts is the one there and not at the start.
        XAnimCalcDelta(anim, anims, &delta, rot, 1.0f);
        const Vec3 end = Vec3Mad(Vec3Mad(Vec3Mad(state->origin, delta.x, state->axis[0]), delta.y, state->axis[1]),
                                 delta.z, state->axis[2]);
        // The search grows with the distance travelled, since the ground may rise or fall along
        // the way: a motion of 50 units looks 178 up and 178 down.
        const float reach = 128.0f + Vec3Length(delta);
        Vec3 normal;
        if (TraceDown(Vec3Make(end.x, end.y, end.z + reach), Vec3Make(end.x, end.y, end.z - reach), ent->s.number, &hit,
                      &normal))
            GroundSlope(normal, angles.y, &state->groundPitch, &state->groundRoll);
        else
            state->groundPitch = state->groundRoll = 0.0f;
        // Picks how the tilt comes in. A single animation under one second gets -1 and tilts along
        // with its own time; anything else starts at 0 and ramps up by a fixed amount per move.
        state->tiltBlend = XAnimIsPrimitive(anims, anim) && XAnimGetLength(anims, anim) < 1.0f ? -1.0f : 0.0f;
    }

    // Stand-in: actors' look-at nodes are not kept yet, so every entity clears below its root.
    G_StoreAnimCommand(root, ANIMCMD_CLEAR_CHILDREN, ent, tree, 0, 0.0f, 0.2f, 1.0f, 0);
    // Everything under the root fades out over the same 0.2 that the new animation fades in. This
    // must come before the new goal weight is set, or the chosen animation would be cleared too
    // when it lies under that root.
    XAnimClearTreeGoalWeights(root, tree, 0.2f);

    G_DumpAnimCommand("animscripted(internal)", ent, tree, anim, -1, 1.0f, 0.2f, 1.0f);
    // A looping animation that is already playing carries on from its present time; any other
    // starts over.
    const bool restart = !XAnimIsLooped(anims, anim);
    if (DObj *obj = Com_GetServerDObj(ent->s.number))
        XAnimSetGoalWeight(obj, anim, 1.0f, 0.2f, 1.0f, notifyName, 2, restart);
    G_StoreAnimCommand(anim, ANIMCMD_SET, ent, tree, 0, 1.0f, 0.2f, 1.0f,
                       ANIMCMD_FLAG_FULL | (restart ? ANIMCMD_FLAG_RESTART : 0));
    G_FlagAnimsChanged(ent);

    Vec3 poseOrigin, poseAngles;
    // The pose is taken after the animation has been set, so the offsets below are measured
    // against the placement that the playback itself gives.
    CalcPose(ent, state, &poseOrigin, &poseAngles);
    state->originOffset = Vec3Sub(ent->currentOrigin, poseOrigin);
    // Wrapped so that the blend goes the short way round: standing at 350 with a pose of 10 gives
    // a difference of 340, kept as -20.
    for (int i = 0; i < 3; ++i)
        state->angleOffset[i] = Wrap180(ent->currentAngles[i] - poseAngles[i]);
}

void G_RunAnimScriptedMove(GameEntity *ent)
{
    AnimScriptedState *state = StateOf(ent);
    if (!state)
        return;
    XAnimTree *tree = G_GetEntAnimTree(ent);
    // With the tree gone or no animation left there is nothing to follow, so the state is
    // released.
    if (!tree || !state->anim)
    {
        G_FreeAnimScripted(ent);
        return;
    }
    Vec3 origin, angles;
    CalcPose(ent, state, &origin, &angles);
    if (state->mode == 1)
    {
        // The probe is centred on the height found last time, so the ground can wander more than
        // 18 units from the animation over several frames. With a pose at height 100 and an offset
        // of -30 it searches from 88 down to 52. A miss keeps the old offset and leaves the pose
        // alone.
        const float z = origin.z + state->groundOffset;
        Vec3 hit;
        if (TraceDown(Vec3Make(origin.x, origin.y, z + 18.0f), Vec3Make(origin.x, origin.y, z - 18.0f), ent->s.number,
                      &hit, nullptr))
        {
            state->groundOffset = hit.z - origin.z;
            origin = hit;
        }
        float factor;
        // The negative marker is never advanced, so for the whole playback the tilt grows with the
        // animation's time.
        if (state->tiltBlend < 0.0f)
        {
            factor = XAnimGetTime(tree, state->anim);
        }
        else
        {
            // Reaches the full tilt after 20 moves and stays there.
            state->tiltBlend = fminf(state->tiltBlend + 0.05f, 1.0f);
            factor = state->tiltBlend;
        }
        angles.x += state->groundPitch * factor;
        angles.z += state->groundRoll * factor;
    }
    BlendOutOffset(&state->originOffset, &origin);
    // The turning limit comes from the entity's own lerp rate: a rate of 360 allows 18 degrees per
    // move.
    BlendOutAngleOffset(&state->angleOffset, &angles, ent->anglelerprate * 0.05f);
    Place(ent, origin, angles);

    // The first move only places the entity. The end is looked for from the second one on, so a
    // playback lasts at least two moves.
    if (!state->started)
    {
        state->started = 1;
        return;
    }
    if (!XAnimIsFinished(tree, state->anim))
        return;
    // A finished animation is set again at full weight, with no notify and no restart, so the
    // entity holds its last pose instead of fading out of it.
    G_StoreAnimCommand(state->anim, ANIMCMD_SET, ent, tree, 0, 1.0f, 0.2f, 1.0f, ANIMCMD_FLAG_FULL);
    if (DObj *obj = Com_GetServerDObj(ent->s.number))
        XAnimSetGoalWeight(obj, state->anim, 1.0f, 0.2f, 1.0f, 0, 0, false);
    state->anim = 0;
    G_FreeAnimScripted(ent);
    // For a mover the scripted fields are emptied first, and then the place where the animation
    // left it becomes its regular origin and angles.
    if (ent->s.eType == ET_SCRIPTMOVER)
    {
        StoreMoverScriptedAnim(ent, 0, 0);
        G_SetOrigin(ent, &ent->currentOrigin.x);
        G_SetAngle(ent, &ent->currentAngles.x);
    }
}

void G_StopAnimScripted(GameEntity *ent)
{
    // Done even when nothing is playing, so a mover's fields are zero after each call.
    StoreMoverScriptedAnim(ent, 0, 0);
    AnimScriptedState *state = StateOf(ent);
    // In contrast to a natural end, the animation is faded to weight 0 over 0.2. Origin and angles
    // stay where the last move put them.
    if (state && state->anim)
    {
        XAnimTree *tree = G_GetEntAnimTree(ent);
        G_DumpAnimCommand("stopanimscripted", ent, tree, state->anim, -1, 0.0f, 0.2f, 1.0f);
        G_StoreAnimCommand(state->anim, ANIMCMD_SET, ent, tree, 0, 0.0f, 0.2f, 1.0f, 0);
        if (DObj *obj = Com_GetServerDObj(ent->s.number))
            XAnimSetGoalWeight(obj, state->anim, 0.0f, 0.2f, 1.0f, 0, 0, false);
    }
    G_FreeAnimScripted(ent);
}

namespace
{
// An actor that is dead cannot play one; the error names it.
bool RefuseDeadActor(const GameEntity *ent)
{
    // Entities without an actor are never refused.
    if (!ent->actor || Actor_IsAlive(ent->actor))
        return false;
    static const char *const teamNames[] = {"free", "axis", "allies", "neutral", "dead"};
    // An actor without a sentient record, or with a team outside the table, is named "free" in the
    // message.
    const int team = ent->sentient ? ent->sentient->team : 0;
    const char *targetname = ent->targetname ? Scr_StringFromId(ent->targetname, kInst) : "<undefined>";
    Scr_Errorf(kInst, false,
               "tried to play a scripted animation on a dead AI; entity %i team %s origin %g %g %g targetname %s "
               "classname %s\n",
               ent->s.number, (team >= 0 && team <= 4) ? teamNames[team] : "free", ent->currentOrigin.x,
               ent->currentOrigin.y, ent->currentOrigin.z, targetname,
               ent->classname ? Scr_StringFromId(ent->classname, kInst) : "");
    return true;
}

// An actor is handed to its animscripted state, and the scripted
// animation's start runs as the "scripted" script's "init" thread with the
// method's own arguments.
void HandOffToActor(GameEntity *ent, const ScriptedArgs &args)
{
    Actor_BeginAnimScripted(ent->actor);
    // The animations are read before the first push, which clears the
    // method's arguments.
    const unsigned count = Scr_GetNumParam(kInst);
    const uint32_t anim = Scr_GetAnim(3, args.tree);
    const uint32_t root = count > 5 ? Scr_GetAnim(5, args.tree) : 0;
    // A playback still held from before is set again at full weight without its notify name, so it
    // keeps showing until the new one takes over.
    if (AnimScriptedState *state = StateOf(ent))
    {
        if (state->anim)
        {
            XAnimTree *tree = G_GetEntAnimTree(ent);
            G_DumpAnimCommand("animscripted", ent, tree, state->anim, -1, 1.0f, 0.2f, 1.0f);
            G_StoreAnimCommand(state->anim, ANIMCMD_SET, ent, tree, 0, 1.0f, 0.2f, 1.0f, ANIMCMD_FLAG_FULL);
            if (DObj *obj = Com_GetServerDObj(ent->s.number))
                XAnimSetGoalWeight(obj, state->anim, 1.0f, 0.2f, 1.0f, 0, 0, false);
            G_FlagAnimsChanged(ent);
        }
    }
    // Values are pushed last parameter first, so the root goes in first and the notify name last.
    // Missing options are pushed as undefined to keep the count at the six given to the thread
    // call.
    if (count > 5)
        Scr_AddAnimation(root);
    else
        Scr_AddUndefined(kInst);
    if (count > 4)
        Scr_AddString(kInst, args.deathplant ? "deathplant" : "normal");
    else
        Scr_AddUndefined(kInst);
    Scr_AddAnimation(anim);
    Scr_AddVector(kInst, args.angles.x, args.angles.y, args.angles.z);
    Scr_AddVector(kInst, args.origin.x, args.origin.y, args.origin.z);
    Scr_AddConstString(kInst, args.notifyName);
    // The caller has no use for the thread's handle, so it is released at once.
    Scr_FreeThread(Scr_ExecEntityThread(kInst, ent->s.number, g_scr_data.scriptedInit, 6, 0), kInst);
}
} // namespace

void ScrCmd_AnimScripted(scr_entref_t entref)
{
    ScriptedArgs args;
    if (!ReadScriptedArgs(entref, 7, "Incorrect number of parameters for animscripted command", &args))
        return;
    if (RefuseDeadActor(args.ent))
        return;
    // An actor does not start here: its own script does so through ActorCmd_StartScriptedAnim.
    // Other entities start directly.
    if (args.ent->actor)
        HandOffToActor(args.ent, args);
    else
        G_StartAnimScripted(args.ent, args.origin, args.angles, args.anim, args.root, args.notifyName,
                            args.deathplant);
    LinkPlaybackToParent(args.ent);
}

// The actor's own start of a scripted animation (the "scripted" script's
// init calls it): the animation is placed at once, with no state pushed.
void ActorCmd_StartScriptedAnim(scr_entref_t entref)
{
    // Checked first, so that entities which are not actors are turned away before their arguments
    // are read.
    if (!GScr_ActorForRef(entref))
        return;
    ScriptedArgs args;
    if (!ReadScriptedArgs(entref, 7, "Incorrect number of parameters for animscripted command", &args))
        return;
    if (RefuseDeadActor(args.ent))
        return;
    G_StartAnimScripted(args.ent, args.origin, args.angles, args.anim, args.root, args.notifyName, args.deathplant);
}

void ScrCmd_AnimRelative(scr_entref_t entref)
{
    ScriptedArgs args;
    if (!ReadScriptedArgs(entref, 6, "Incorrect number of parameters for ScrCmd_animrelative command", &args))
        return;
    if (RefuseDeadActor(args.ent))
        return;
    G_StartAnimScripted(args.ent, args.origin, args.angles, args.anim, args.root, args.notifyName, args.deathplant);
    // The start has been made directly even for an actor, with no handoff to its script, so only
    // the animation mode is left to set.
    if (Actor *actor = args.ent->actor)
    {
        Actor_SetPointRelativeAnimMode(actor);
        // The script's mode as well: the think refreshes the running animation
        // script every frame, and without it the actor's own mode comes back.
        actor->forcedAnimMode = actor->animMode;
    }
}

void ScrCmd_StopAnimScripted(scr_entref_t entref)
{
    if (GameEntity *ent = GScr_EntityForRef(entref))
    {
        // The actor leaves its animscripted state first; the playback is then stopped in the same
        // way for all entities.
        if (ent->actor)
            Actor_EndAnimScripted(ent->actor);
        G_StopAnimScripted(ent);
    }
}

void GScr_GetStartOrigin()
{
    const Vec3 origin = VectorParam(0);
    const Vec3 angles = VectorParam(1);
    Vec3 t0;
    // The animation's own offset at time 0, turned by the angles and added to the origin, is where
    // an entity should stand to begin without a jump. Origin (100, 0, 0), no rotation and an
    // offset of (5, 0, 0) give (105, 0, 0).
    AnimParamDelta(2, &t0, nullptr, nullptr);
    Axis3 axis;
    AnglesToAxis(angles, axis);
    const Vec3 out = Vec3Add(origin, MatrixTransformVector(t0, axis));
    Scr_AddVector(kInst, out.x, out.y, out.z);
}

void GScr_GetStartAngles()
{
    // Not needed for the angles; it is read so that the arguments have the same order as in
    // GScr_GetStartOrigin.
    const Vec3 origin = VectorParam(0);
    (void)origin;
    const Vec3 angles = VectorParam(1);
    Vec3 t0;
    float yaw = 0.0f;
    AnimParamDelta(2, &t0, nullptr, &yaw);
    Axis3 axis;
    AnglesToAxis(angles, axis);
    // The same turn as in CalcPose, about the axis set's own up, so the answer matches the angles
    // a playback has at time 0.
    const float c = cosf(yaw), s = sinf(yaw);
    Axis3 turned;
    turned[0] = Vec3Add(Vec3Scale(axis[0], c), Vec3Scale(axis[1], s));
    turned[1] = Vec3Add(Vec3Scale(axis[0], -s), Vec3Scale(axis[1], c));
    turned[2] = axis[2];
    Vec3 out;
    AxisToAngles(turned, out);
    Scr_AddVector(kInst, out.x, out.y, out.z);
}

void GScr_GetCycleOriginOffset()
{
    const Vec3 angles = VectorParam(0);
    Vec3 t0, t1;
    // Takes angles and an animation but no origin, because the result is a displacement and not a
    // place.
    AnimParamDelta(1, &t0, &t1, nullptr);
    Axis3 axis;
    AnglesToAxis(angles, axis);
    // Subtracting the start leaves the distance covered by one run. Motion from (5, 0, 0) to (65,
    // 0, 0) under a yaw of 90 gives about (0, 60, 0).
    const Vec3 out = MatrixTransformVector(Vec3Sub(t1, t0), axis);
    Scr_AddVector(kInst, out.x, out.y, out.z);
}
