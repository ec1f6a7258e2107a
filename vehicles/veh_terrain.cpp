// Terrain following of ground vehicles: each wheel is traced down to the
// ground through the world geometry gathered around the vehicle, wheels over
// a drop fall under gravity, and the body takes the plane of its wheels,
// pitched and rolled smoothly, with no wheel hanging further below it than
// the suspension reaches.
#include "vehicles/veh_ground_local.h"
#include "vehicles/veh_lanes_local.h"

#include <emmintrin.h>
#include <float.h>
#include <math.h>

#include "animation/animation.h"
#include "core/core.h"
#include "game/game.h"
#include "server/server.h"

namespace
{
using namespace vehlanes;

const int kSurfaceShift = 20;
const int kSurfaceBits = 0x1f;

Vec3 Midpoint(const Vec3 &a, const Vec3 &b)
{
    return Vec3Scale(Vec3Add(a, b), 0.5f);
}

Vec3 FromModel(const Vec3 &origin, const Axis3 &axis, const Vec3 &offset)
{
    Vec3 p = Vec3Mad(origin, offset.x, axis[0]);
    p = Vec3Mad(p, offset.y, axis[1]);
    return Vec3Mad(p, offset.z, axis[2]);
}

int WheelCountOf(const VehicleInfo &info)
{
    return info.type == VEH_TANK ? 6 : 4;
}

// FloatMin and FloatMax in lanes.
[[gnu::always_inline]] inline __m128 MinLanes(__m128 a, __m128 b)
{
    return SelectLanes(_mm_or_ps(_mm_cmplt_ps(b, a), _mm_and_ps(_mm_cmpunord_ps(a, a), _mm_cmpord_ps(b, b))), b, a);
}

[[gnu::always_inline]] inline __m128 MaxLanes(__m128 a, __m128 b)
{
    return SelectLanes(_mm_or_ps(_mm_cmpgt_ps(b, a), _mm_and_ps(_mm_cmpunord_ps(a, a), _mm_cmpord_ps(b, b))), b, a);
}

// The plain fold of the four lanes, first to last, into a start that is a
// number: it keeps the first of the least (or greatest) numbers, as does a
// fold of the pairs (each keeping its first operand on a tie and dropping
// a NaN) taken into the start at the end.
[[gnu::always_inline]] inline float FoldMin(float start, __m128 v)
{
    const __m128 pairs = MinLanes(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 1)));
    return FloatMin(start, _mm_cvtss_f32(MinLanes(pairs, _mm_movehl_ps(pairs, pairs))));
}

[[gnu::always_inline]] inline float FoldMax(float start, __m128 v)
{
    const __m128 pairs = MaxLanes(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 1)));
    return FloatMax(start, _mm_cvtss_f32(MaxLanes(pairs, _mm_movehl_ps(pairs, pairs))));
}

// The same folds of lanes that hold no NaN: there MinLanes(a, b) is the
// processor's minimum of b and a (b where b is below a, else a), and
// MaxLanes its maximum.
[[gnu::always_inline]] inline float FoldMinNumbers(float start, __m128 v)
{
    const __m128 pairs = _mm_min_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 1)), v);
    return FloatMin(start, _mm_cvtss_f32(_mm_min_ps(_mm_movehl_ps(pairs, pairs), pairs)));
}

[[gnu::always_inline]] inline float FoldMaxNumbers(float start, __m128 v)
{
    const __m128 pairs = _mm_max_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 1)), v);
    return FloatMax(start, _mm_cvtss_f32(_mm_max_ps(_mm_movehl_ps(pairs, pairs), pairs)));
}

void DrawWheels(const Vec3 *contacts, const Vec3 *starts, const Vec3 *ends, int count)
{
    static const float kRed[4] = {1, 0, 0, 1};
    static const float kWhite[4] = {1, 1, 1, 1};
    static const int kRim[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    for (const auto &edge : kRim)
        G_DebugLine(contacts[edge[0]], contacts[edge[1]], kRed, 0);
    for (int w = 0; w < count; ++w)
    {
        G_DebugLine(starts[w], ends[w], kWhite, 0);
        G_DebugBox(contacts[w], Vec3{-2, -2, -2}, Vec3{2, 2, 2}, 0.0f, kRed, 0, 1);
    }
}
}   // namespace

void VEH_GetWheelOffset(Vec3 *out, const GameEntity *ent, int wheel)
{
    const Vehicle *veh = ent->vehicle;
    const int bone = veh->bones.wheel[wheel];
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    if (bone < 0 || !obj)
    {
        char model[VEH_MODEL_NAME_SIZE];
        SV_GetConfigstring(CS_MODELS + ent->model, model, sizeof(model));
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Script vehicle [%s] needs [%s]\n", model, veh_wheelTags[wheel]);
    }
    BoneMatrix base;
    DObjGetBasePoseMatrix(&base, obj, bone);
    *out = base.trans;
    // A driven vehicle's wheels stay inside its box. Before the box exists
    // (the first think sizes it) there is nothing to shorten to.
    const float limit = veh->maxs.x;
    if ((veh->flags & VEH_FLAG_DRIVER) && !(veh->flags & VEH_FLAG_FOLLOW_PATH) && limit > 2.0f)
    {
        const float length = Vec3Length(*out);
        if (length > limit)
            *out = Vec3Scale(*out, (limit - 2.0f) / length);
    }
}

void VEH_InitWheelHeights(const Vehicle *pose, GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    const int count = WheelCountOf(veh_infoTable.infos[veh->infoIndex]);
    Axis3 axis;
    AnglesToAxis(pose->angles, axis);
    for (int w = 0; w < count; ++w)
    {
        if (veh->bones.wheel[w] < 0)
            continue;
        Vec3 offset;
        VEH_GetWheelOffset(&offset, ent, w);
        veh->wheelHeight[w] = FromModel(pose->origin, axis, offset).z;
    }
}

// The conform's lane steps, inline in the conform (each a chain of short
// operations, where a call's passing through memory would count); the
// functions of the same names below are the tests' way in.
namespace
{
[[gnu::always_inline]] inline void PlaceWheels(const Vec3 &origin, const Axis3 &axis, const Vec3 *offsets,
                                               int wheelCount, Vec3 *wheelAt, Vec3 *starts, Vec3 *ends, Vec3 *mins,
                                               Vec3 *maxs)
{
    // The first four wheels in the lanes, FromModel's sums in its order.
    const __m128 ox = _mm_set_ps(offsets[3].x, offsets[2].x, offsets[1].x, offsets[0].x);
    const __m128 oy = _mm_set_ps(offsets[3].y, offsets[2].y, offsets[1].y, offsets[0].y);
    const __m128 oz = _mm_set_ps(offsets[3].z, offsets[2].z, offsets[1].z, offsets[0].z);
    __m128 at[3];
    for (int i = 0; i < 3; ++i)
    {
        __m128 p = _mm_add_ps(_mm_set1_ps(origin[i]), _mm_mul_ps(ox, _mm_set1_ps(axis[0][i])));
        p = _mm_add_ps(p, _mm_mul_ps(oy, _mm_set1_ps(axis[1][i])));
        at[i] = _mm_add_ps(p, _mm_mul_ps(oz, _mm_set1_ps(axis[2][i])));
    }
    const __m128 top = _mm_add_ps(at[2], _mm_set1_ps(VEH_WHEEL_TRACE_ABOVE));
    const __m128 bottom = _mm_sub_ps(at[2], _mm_set1_ps(VEH_WHEEL_TRACE_BELOW));
    // The segment is upright and its start never below its end (equal only
    // where both round to one value), so its own least and most are the
    // end's and the start's height.
    // The box comes before the gather and the traces; a NaN among the
    // points is the rare case that needs the folds' NaN rules.
    if (!_mm_movemask_ps(_mm_or_ps(_mm_cmpunord_ps(at[0], at[1]), _mm_cmpunord_ps(bottom, top))))
    {
        *mins = Vec3{FoldMinNumbers(FLT_MAX, at[0]), FoldMinNumbers(FLT_MAX, at[1]), FoldMinNumbers(FLT_MAX, bottom)};
        *maxs = Vec3{FoldMaxNumbers(-FLT_MAX, at[0]), FoldMaxNumbers(-FLT_MAX, at[1]), FoldMaxNumbers(-FLT_MAX, top)};
    }
    else
    {
        *mins = Vec3{FoldMin(FLT_MAX, at[0]), FoldMin(FLT_MAX, at[1]), FoldMin(FLT_MAX, bottom)};
        *maxs = Vec3{FoldMax(-FLT_MAX, at[0]), FoldMax(-FLT_MAX, at[1]), FoldMax(-FLT_MAX, top)};
    }
    float x[4], y[4], z[4], up[4], down[4];
    _mm_storeu_ps(x, at[0]);
    _mm_storeu_ps(y, at[1]);
    _mm_storeu_ps(z, at[2]);
    _mm_storeu_ps(up, top);
    _mm_storeu_ps(down, bottom);
    for (int w = 0; w < 4; ++w)
    {
        wheelAt[w] = Vec3{x[w], y[w], z[w]};
        starts[w] = Vec3{x[w], y[w], up[w]};
        ends[w] = Vec3{x[w], y[w], down[w]};
    }
    // A tank's middle wheels after them, one at a time.
    for (int w = 4; w < wheelCount; ++w)
        VEH_PlaceWheel(origin, axis, offsets[w], &wheelAt[w], &starts[w], &ends[w], mins, maxs);
}

[[gnu::always_inline]] inline void TrackTilt(float targetPitch, float targetRoll, const Vec3 &prevAngles, float *pitch,
                                             float *roll)
{
    const __m128 target = _mm_set_ps(0.0f, 0.0f, targetRoll, targetPitch);
    const __m128 current = _mm_set_ps(0.0f, 0.0f, prevAngles.z, prevAngles.x);
    const __m128 tracked = DiffTrackAngleLanes(target, current, _mm_set1_ps(6.0f), VEH_PATH_STEP_TIME);
    const __m128 limit = _mm_set1_ps(VEH_BODY_TILT_LIMIT), lowest = _mm_set1_ps(-VEH_BODY_TILT_LIMIT);
    const __m128 clamped =
        SelectLanes(_mm_cmplt_ps(tracked, lowest), lowest, SelectLanes(_mm_cmpgt_ps(tracked, limit), limit, tracked));
    _mm_store_ss(pitch, clamped);
    _mm_store_ss(roll, _mm_shuffle_ps(clamped, clamped, 1));
}

[[gnu::always_inline]] inline Vec3 AngularVelocity(const Vec3 &angles, const Vec3 &prevAngles)
{
    const __m128 turn = AngleNormalize180Lanes(_mm_sub_ps(Vec3ToLanes(angles), Vec3ToLanes(prevAngles)));
    return Vec3FromLanes(_mm_div_ps(turn, _mm_set1_ps(VEH_PATH_STEP_TIME)));
}

}   // namespace

void VEH_PlaceWheel(const Vec3 &origin, const Axis3 &axis, const Vec3 &offset, Vec3 *at, Vec3 *start, Vec3 *end,
                    Vec3 *mins, Vec3 *maxs)
{
    *at = FromModel(origin, axis, offset);
    *start = Vec3{at->x, at->y, at->z + VEH_WHEEL_TRACE_ABOVE};
    *end = Vec3{at->x, at->y, at->z - VEH_WHEEL_TRACE_BELOW};
    mins->x = FloatMin(mins->x, at->x);
    mins->y = FloatMin(mins->y, at->y);
    mins->z = FloatMin(mins->z, end->z);
    maxs->x = FloatMax(maxs->x, at->x);
    maxs->y = FloatMax(maxs->y, at->y);
    maxs->z = FloatMax(maxs->z, start->z);
}

void VEH_PlaceWheels(const Vec3 &origin, const Axis3 &axis, const Vec3 *offsets, int wheelCount, Vec3 *wheelAt,
                     Vec3 *starts, Vec3 *ends, Vec3 *mins, Vec3 *maxs)
{
    PlaceWheels(origin, axis, offsets, wheelCount, wheelAt, starts, ends, mins, maxs);
}

void VEH_TrackTilt(float targetPitch, float targetRoll, const Vec3 &prevAngles, float *pitch, float *roll)
{
    TrackTilt(targetPitch, targetRoll, prevAngles, pitch, roll);
}

Vec3 VEH_AngularVelocity(const Vec3 &angles, const Vec3 &prevAngles)
{
    return AngularVelocity(angles, prevAngles);
}

void VEH_TraceWheel(Vehicle *veh, int wheel, const Vec3 &start, const Vec3 &end, TraceResult *result)
{
    VehicleCollision &c = veh->collision;
    CM_ClearTraceResult(result);
    int hit = -1;
    CM_RayTraceBrushList(result, start, end, c.geomVisitor.entries, c.geomVisitor.count, &hit);
    // The brush this wheel stood on last time answers even when the gathered
    // list had no room for it; on a tie it keeps the wheel.
    const CollisionBrush *seed = c.cachedBrush[wheel] >= 1 ? CM_BrushForHitIndex(c.cachedBrush[wheel]) : nullptr;
    if (seed && (seed->contents & c.geomVisitor.contentsMask))
    {
        float fraction = 1.0f;
        Vec3 normal = {0, 0, 0};
        int surfaceFlags = 0;
        if (CM_SweepSphereThroughBrush(start, Vec3Sub(end, start), &fraction, 0.0f, seed, &normal, &surfaceFlags) &&
            fraction <= result->fraction)
        {
            result->fraction = fraction;
            result->normal = normal;
            result->surfaceFlags = surfaceFlags;
            result->hitType = CM_TRACE_HIT_ENTITY;
            result->hitId = CM_ENTITYNUM_WORLD;
            hit = c.cachedBrush[wheel];
        }
    }
    c.cachedBrush[wheel] = hit;
    if (hit < 0)
        return;
    const Vec3 point = Vec3Lerp(start, end, result->fraction);
    c.cachedSurfaceFlags[wheel] = result->surfaceFlags;
    c.cachedPlane[wheel][0] = result->normal.x;
    c.cachedPlane[wheel][1] = result->normal.y;
    c.cachedPlane[wheel][2] = result->normal.z;
    c.cachedPlane[wheel][3] = Vec3Dot(result->normal, point);
}

void VEH_ConformWheels(GameEntity *ent, Vehicle *pose, bool falling, const Vec3 *offsets, int wheelCount)
{
    Vehicle *veh = ent->vehicle;
    const VehicleInfo &info = veh_infoTable.infos[veh->infoIndex];
    Axis3 axis;
    AnglesToAxis(pose->angles, axis);
    const Vec3 origin = {pose->origin.x, pose->origin.y, pose->prevOrigin.z};

    Vec3 wheelAt[VEH_WHEEL_COUNT], starts[VEH_WHEEL_COUNT], ends[VEH_WHEEL_COUNT];
    Vec3 mins, maxs;
    PlaceWheels(origin, axis, offsets, wheelCount, wheelAt, starts, ends, &mins, &maxs);
    const int mask = (veh->flags & VEH_FLAG_DRIVER) ? VEH_TERRAIN_MASK_DRIVEN : VEH_TERRAIN_MASK;
    const float margin = VEH_TERRAIN_GATHER_MARGIN;
    veh->collision.geomVisitor.query_box(mins, maxs, mask, Vec3{margin, margin, margin});

    Vec3 contact[VEH_WHEEL_COUNT];
    TraceResult traces[VEH_WHEEL_COUNT];
    for (int w = 0; w < wheelCount; ++w)
    {
        TraceResult &tr = traces[w];
        VEH_TraceWheel(veh, w, starts[w], ends[w], &tr);
        const bool hit = tr.fraction < 1.0f;
        const float ground = hit ? starts[w].z + (ends[w].z - starts[w].z) * tr.fraction : ends[w].z;
        veh->wheelSurface[w] = hit ? (tr.surfaceFlags >> kSurfaceShift) & kSurfaceBits : 0;
        if (falling)
        {
            veh->wheelFallSpeed[w] -= VEH_WHEEL_GRAVITY_STEP;
            veh->wheelHeight[w] += veh->wheelFallSpeed[w] * VEH_PATH_STEP_TIME;
            if (veh->wheelHeight[w] < ground)
            {
                veh->wheelHeight[w] = ground;
                veh->wheelFallSpeed[w] = 0.0f;
            }
        }
        else
        {
            veh->wheelHeight[w] = ground;
            veh->wheelFallSpeed[w] = 0.0f;
        }
        contact[w] = Vec3{wheelAt[w].x, wheelAt[w].y, veh->wheelHeight[w]};
    }

    if (veh_groundHooks.wheelTraces)
        veh_groundHooks.wheelTraces(veh, mins, maxs, mask, starts, ends, traces, wheelCount);

    // The body's plane through the front-left wheel, lifted until no wheel
    // is further above it than the suspension travels.
    Vec3 forward = Vec3Sub(Midpoint(contact[0], contact[1]), Midpoint(contact[2], contact[3]));
    Vec3 left = Vec3Sub(Midpoint(contact[0], contact[2]), Midpoint(contact[1], contact[3]));
    Vec3Normalize(forward);
    Vec3Normalize(left);
    Vec3 up = Vec3Cross(forward, left);
    Vec3Normalize(up);
    float d = Vec3Dot(up, contact[0]);
    for (int w = 1; w < wheelCount; ++w)
    {
        const float above = Vec3Dot(up, contact[w]);
        if (above - d > info.suspensionTravel)
            d = above - info.suspensionTravel;
    }

    // Pitch and roll of that plane at the current heading: the axes that
    // keep the heading and stand on the plane, forward's rise giving the
    // pitch and left's rise against up's the roll (the angles those axes
    // turn back into, read straight off them). Wheels that meet in one
    // point give no plane and leave the tilt where it was.
    Vec3 target = pose->angles;
    Vec3 tiltedLeft = Vec3Cross(up, axis[0]);
    if (Vec3Normalize(tiltedLeft) != 0.0f)
    {
        Vec3 tiltedForward = Vec3Cross(tiltedLeft, up);
        Vec3Normalize(tiltedForward);
        const float level = sqrtf(tiltedForward.x * tiltedForward.x + tiltedForward.y * tiltedForward.y);
        const float rise[2] = {-tiltedForward.z, tiltedLeft.z}, run[2] = {level, up.z};
        float tilt[2];
        Atan2LevelPair(rise, run, tilt);
        target.x = tilt[0] * COM_RAD2DEG;
        target.z = tilt[1] * COM_RAD2DEG;
    }
    TrackTilt(target.x, target.z, pose->prevAngles, &pose->angles.x, &pose->angles.z);

    if (((veh->flags & VEH_FLAG_FOLLOW_PATH) || !(veh->flags & VEH_FLAG_DRIVER)) && up.z != 0.0f)
    {
        pose->origin.z = (d - up.x * pose->origin.x - up.y * pose->origin.y) / up.z;
    }
    pose->angularVelocity = AngularVelocity(pose->angles, pose->prevAngles);
    if (VEH_DebugDrawOn())
        DrawWheels(contact, starts, ends, wheelCount);
}

void VEH_ConformToTerrain(GameEntity *ent, Vehicle *pose, bool falling)
{
    const int count = WheelCountOf(veh_infoTable.infos[ent->vehicle->infoIndex]);
    Vec3 offsets[VEH_WHEEL_COUNT];
    for (int w = 0; w < count; ++w)
        VEH_GetWheelOffset(&offsets[w], ent, w);
    VEH_ConformWheels(ent, pose, falling, offsets, count);
}
