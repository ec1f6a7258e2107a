// Terrain following of ground vehicles: each wheel is traced down to the
// ground through the world geometry gathered around the vehicle, wheels over
// a drop fall under gravity, and the body takes the plane of its wheels,
// pitched and rolled smoothly, with no wheel hanging further below it than
// the suspension reaches.
#include "vehicles/veh_ground_local.h"

#include <float.h>
#include <math.h>

#include "animation/animation.h"
#include "core/core.h"
#include "game/game.h"
#include "server/server.h"

namespace
{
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

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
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
    Vec3 mins = {FLT_MAX, FLT_MAX, FLT_MAX}, maxs = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int w = 0; w < wheelCount; ++w)
    {
        wheelAt[w] = FromModel(origin, axis, offsets[w]);
        starts[w] = Vec3{wheelAt[w].x, wheelAt[w].y, wheelAt[w].z + VEH_WHEEL_TRACE_ABOVE};
        ends[w] = Vec3{wheelAt[w].x, wheelAt[w].y, wheelAt[w].z - VEH_WHEEL_TRACE_BELOW};
        // The segment is upright and its start never below its end (equal
        // only where both round to one value), so its own least and most
        // are the end's and the start's height.
        mins.x = FloatMin(mins.x, wheelAt[w].x);
        mins.y = FloatMin(mins.y, wheelAt[w].y);
        mins.z = FloatMin(mins.z, ends[w].z);
        maxs.x = FloatMax(maxs.x, wheelAt[w].x);
        maxs.y = FloatMax(maxs.y, wheelAt[w].y);
        maxs.z = FloatMax(maxs.z, starts[w].z);
    }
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
        target.x = Atan2Level(-tiltedForward.z, level) * COM_RAD2DEG;
        target.z = Atan2Level(tiltedLeft.z, up.z) * COM_RAD2DEG;
    }
    const float limit = VEH_BODY_TILT_LIMIT;
    pose->angles.x = Clamp(DiffTrackAngle(target.x, pose->prevAngles.x, 6.0f, VEH_PATH_STEP_TIME), -limit, limit);
    pose->angles.z = Clamp(DiffTrackAngle(target.z, pose->prevAngles.z, 6.0f, VEH_PATH_STEP_TIME), -limit, limit);

    if (((veh->flags & VEH_FLAG_FOLLOW_PATH) || !(veh->flags & VEH_FLAG_DRIVER)) && up.z != 0.0f)
    {
        pose->origin.z = (d - up.x * pose->origin.x - up.y * pose->origin.y) / up.z;
    }
    for (int i = 0; i < 3; ++i)
        pose->angularVelocity[i] = AngleNormalize180(pose->angles[i] - pose->prevAngles[i]) / VEH_PATH_STEP_TIME;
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
