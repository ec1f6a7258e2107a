// Buoyancy and water entry: lift sampled over an object's shape against the
// renderer's water or the collision map's water brushes, water drag, the push
// of the moving surface, ripples and splashes; the lift and drive of vehicles
// afloat; the splash of kinematic bodies. Everything goes into the bodies'
// force and torque accumulators for the step that follows.
#include "physics/phys/phys_obj_local.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "clientgame/clientgame.h"
#include "collision/collision.h"
#include "core/core.h"
#include "renderer/renderer.h"
#include "vehicles/vehicles.h"

PhysVehicleWaterFn phys_vehicleWater = NitrousVeh_GetWater;

namespace
{
constexpr float kSpacingNearPlayer = 20.0f;
constexpr float kSpacingFar = 400.0f;
constexpr float kSpacingBrushes = 20.0f;
constexpr float kSpacingVehicle = 20.0f;
// A bottom this far above the water is out of it.
constexpr float kClearance = 5.0f;
constexpr float kVehicleClearance = 20.0f;
constexpr int kFadeMsec = 10000;
constexpr int kRestAfterFadeMsec = 5000;
constexpr float kHoverDamping = 10.0f;
constexpr float kPushDynamic = 20.0f;
constexpr float kPushBrushes = 10.0f;
constexpr float kTiltPushScale = 1000.0f;
constexpr float kTiltPushMax = 100.0f;
constexpr float kEntrySpeed = 100.0f;
constexpr float kKinematicEntrySpeed = 200.0f;
constexpr float kKinematicBubblesSpeed = 300.0f;
// Far past any real object; keeps the sample counts and their product in
// range for shapes of absurd size.
constexpr int kMaxSamplesPerAxis = 256;

int SettingInt(const Dvar *dvar, int fallback)
{
    return dvar ? dvar->current.integer : fallback;
}

float SettingFloat(const Dvar *dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

bool SettingBool(const Dvar *dvar)
{
    return dvar && dvar->current.enabled;
}

float BodyMass(const VT_Body *body)
{
    return body->invMass > 0.0f ? 1.0f / body->invMass : 0.0f;
}

float BodySpeed(const VT_Body *body)
{
    const float *v = body->linearVelocity;
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// variance * r / 32768 as the integer product shifted right by 15.
int64_t RandomShare(int variance)
{
    return ((int64_t)variance * Com_RandomInt()) >> 15;
}

int ClampTime(int64_t msec)
{
    if (msec > INT32_MAX)
        return INT32_MAX;
    if (msec < INT32_MIN)
        return INT32_MIN;
    return (int)msec;
}

bool InWaterContents(const Vec3 &point)
{
    return (CM_PointContents(point, 0) & PHYS_CONTENTS_WATER) != 0;
}

Vec3 ObjectPosition(const PhysObj *obj)
{
    return Vec3{obj->geomWorld[3][0], obj->geomWorld[3][1], obj->geomWorld[3][2]};
}

Vec3 ToWorld(const VT_Transform m, const float *p)
{
    Vec3 out;
    for (int c = 0; c < 3; ++c)
        out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
    return out;
}

// Calls fn with every sample of the grid over the box from mins of the
// given size, count[axis] + 1 samples an axis from end to end, in world
// space through the geometry's transform.
template <typename Fn>
void ForEachSample(const float *mins, const float *size, const int *count, const VT_Transform geomWorld, Fn fn)
{
    for (int kx = 0; kx <= count[0]; ++kx)
    {
        for (int ky = 0; ky <= count[1]; ++ky)
        {
            for (int kz = 0; kz <= count[2]; ++kz)
            {
                const int k[3] = {kx, ky, kz};
                float local[3];
                for (int axis = 0; axis < 3; ++axis)
                    local[axis] = mins[axis] + size[axis] * ((float)k[axis] / (float)count[axis]);
                fn(ToWorld(geomWorld, local));
            }
        }
    }
}

// The common start: the geometry placed at the body, and the shape that
// meets the water (the first member of a list). Its bottom centre is the x
// and y of its world bounds' centre at their lowest height.
phys_gjk_geom *PlaceShape(PhysObj *obj, Vec3 *bottomCentre)
{
    if (!obj->geom)
        return nullptr;
    Phys_ObjCurrentTransform(obj, obj->geomWorld);
    Matrix44 world;
    memcpy(&world, obj->geomWorld, sizeof(world));
    obj->geom->update_world_bounds(world);
    phys_gjk_geom *shape = obj->geom;
    if (shape->get_type() == PHYS_GEOM_LIST)
        shape = static_cast<gjk_geom_list_t *>(shape)->first;
    if (!shape)
        return nullptr;
    *bottomCentre = Vec3{(shape->world_mins[0] + shape->world_maxs[0]) * 0.5f,
                         (shape->world_mins[1] + shape->world_maxs[1]) * 0.5f, shape->world_mins[2]};
    return shape;
}

// The height of the water at a point over the shape: the renderer's surface,
// or the top of water brushes within the shape's height when that is higher
// (the renderer knows no surface for them).
float WaterHeightAt(const Vec3 &point, const phys_gjk_geom *shape)
{
    float height = R_GetWaterHeight(point);
    Vec3 top = {point.x, point.y, shape->world_maxs[2]};
    Vec3 bottom = {point.x, point.y, shape->world_mins[2] - kClearance};
    if (top.z <= height)
        return height;
    TraceResult trace;
    CM_ClearTraceResult(&trace);
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    CM_BoxTrace(&trace, top, bottom, zero, zero, 0, PHYS_CONTENTS_WATER);
    // Starting in the water, the trace stops at once: the shape's top.
    float brushTop = height;
    if (trace.fraction < 1.0f)
        brushTop = top.z + (bottom.z - top.z) * trace.fraction;
    return brushTop > height ? brushTop : height;
}

void PlayAtWater(const EffectDef *effect, const PhysObj *obj, const phys_gjk_geom *shape)
{
    Vec3 at = ObjectPosition(obj);
    at.z = WaterHeightAt(at, shape);
    CG_PlayEffectAtPoint(effect, at);
}

void CountWaterState(PhysObj *obj, bool inWater)
{
    if (inWater)
        obj->waterState = obj->waterState < PHYS_WATER_STATE_MAX ? obj->waterState + 1 : PHYS_WATER_STATE_MAX;
    else
        obj->waterState = obj->waterState > 0 ? obj->waterState - 1 : 0;
}

// F + V * r / 32768 milliseconds.
int64_t RippleDelay()
{
    return SettingInt(phys_buoyancyRippleFrequency, 3000) + RandomShare(SettingInt(phys_buoyancyRippleVariance, 2000));
}

bool IsCapsule(const phys_gjk_geom *shape)
{
    return shape->get_type() == PHYS_GEOM_DOUBLE_SPHERE;
}

// Samples along an axis of the given size: (s - h) / h truncated, plus one
// when not negative; an axis of no size gets -1, and then there are none.
int SampleCount(float size, float spacing)
{
    float steps = (size - spacing) / spacing;
    if (!(steps > -2.0f))
        return -1;
    if (steps >= (float)kMaxSamplesPerAxis)
        return kMaxSamplesPerAxis;
    int n = (int)steps;
    return n >= 0 ? n + 1 : n;
}

void AddScaled(float *to, const float *v, float scale)
{
    for (int i = 0; i < 3; ++i)
        to[i] += v[i] * scale;
}

// Water drag on both accumulators; the vertical motion is dragged twice.
void AddWaterDrag(VT_Body *body, float dt, float mass)
{
    float linear = SettingFloat(phys_waterDragLinear, -1.0f) * dt * mass;
    AddScaled(body->force, body->linearVelocity, linear);
    body->force[2] += body->linearVelocity[2] * linear;
    float momentum[3];
    Phys_BodyWorldInertiaTimes(body, body->angularVelocity, momentum);
    AddScaled(body->torque, momentum, SettingFloat(phys_waterDragAngular, -2.0f) * dt);
}

// The surface carries the object along; where it slopes against its own
// motion it also pushes the object down the slope.
void AddSurfacePush(VT_Body *body, float dt, float mass, float scale)
{
    const Vec3 at = {body->transform[3][0], body->transform[3][1], body->transform[3][2]};
    WaterSurfaceSample sample;
    R_GetWaterSurfaceSample(at, &sample);
    const Vec3 &m = sample.motion;
    const Vec3 &n = sample.normal;
    const float carry[3] = {m.x, m.y, m.z};
    AddScaled(body->force, carry, scale * dt * mass);
    if (!(m.x * n.x < 0.0f && m.y * n.y < 0.0f))
        return;
    float horizontal = sqrtf(n.x * n.x + n.y * n.y);
    float length = (1.0f - n.z) * kTiltPushScale;
    if (length > kTiltPushMax)
        length = kTiltPushMax;
    const float push[3] = {n.x / horizontal * length, n.y / horizontal * length, 0.0f};
    AddScaled(body->force, push, dt * mass);
}

enum WaterSource
{
    WATER_DYNAMIC,
    WATER_BRUSHES,
};

// The first floating frame: when the lift will start to fade, and the first
// ripple.
void StartFloating(PhysObj *obj, const phys_gjk_geom *shape, int now)
{
    if (obj->floatStartTime != -1)
        return;
    int variance = SettingInt(phys_floatTimeVariance, 30000);
    obj->floatStartTime = ClampTime((int64_t)now - variance + RandomShare(variance));
    int64_t delay = RippleDelay();
    if (IsCapsule(shape))
        delay *= 5 + ((5 * Com_RandomInt()) >> 15);
    obj->nextRippleTime = ClampTime((int64_t)now + delay);
}

// The lift sampled over a grid of the shape's local bounds, the drag and the
// surface push when anything was sampled, and whether the body may rest.
// True while not sinking.
bool FloatSamples(phys_gjk_geom *shape, float dt, PhysObj *obj, WaterSource source)
{
    VT_Body *body = obj->body;
    const int now = physTime;
    const float mass = BodyMass(body);
    StartFloating(obj, shape, now);

    float spacing = kSpacingBrushes;
    if (source == WATER_DYNAMIC)
        spacing = (obj->impactFlags & 1) ? kSpacingNearPlayer : kSpacingFar;
    float size[3];
    int count[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        size[axis] = shape->local_maxs[axis] - shape->local_mins[axis];
        count[axis] = SampleCount(size[axis], spacing);
    }
    bool sampled = count[0] >= 1 && count[1] >= 1 && count[2] >= 1;
    if (source == WATER_DYNAMIC && sampled && SettingBool(phys_buoyancyFastComputation))
        count[0] = count[1] = count[2] = 1;

    const int64_t maxFloat = SettingInt(phys_maxFloatTime, 180000);
    const int64_t fadeStart = (int64_t)obj->floatStartTime + maxFloat;
    float fade = 1.0f;
    bool sinking = false;
    if (fadeStart < now)
    {
        int64_t v = now - fadeStart;
        if (v >= kFadeMsec)
        {
            v = kFadeMsec;
            sinking = true;
        }
        fade = 1.0f - (float)v * 0.0001f;
    }

    if (sampled)
    {
        const int samples = (count[0] + 1) * (count[1] + 1) * (count[2] + 1);
        const float lift = (float)obj->floatForce / (float)samples * fade;
        const float force[3] = {0.0f, 0.0f, lift * mass * dt};

        // Water heights under the four bottom corners; each sample takes the
        // corner of its quadrant.
        const float *wmins = shape->world_mins, *wmaxs = shape->world_maxs;
        const float centre[2] = {(wmins[0] + wmaxs[0]) * 0.5f, (wmins[1] + wmaxs[1]) * 0.5f};
        float cornerHeight[2][2];
        for (int i = 0; i < 2; ++i)
        {
            for (int j = 0; j < 2; ++j)
                cornerHeight[i][j] = R_GetWaterHeight(Vec3{i ? wmaxs[0] : wmins[0], j ? wmaxs[1] : wmins[1], wmins[2]});
        }

        ForEachSample(shape->local_mins, size, count, obj->geomWorld, [&](const Vec3 &p) {
            const float q = cornerHeight[p.x < centre[0] ? 0 : 1][p.y < centre[1] ? 0 : 1];
            float scale = 1.0f;
            bool submerged = p.z < q || (source == WATER_BRUSHES && InWaterContents(p));
            if (!submerged)
            {
                float above = (q + kClearance - p.z) * 0.2f;
                scale = 0.5f + 0.5f * (above > 0.0f ? above : 0.0f);
            }
            const float scaled[3] = {force[0] * scale, force[1] * scale, force[2] * scale};
            const float at[3] = {p.x, p.y, p.z};
            VT_ApplyForceAtPoint(body, scaled, at, 1.0f);
        });
        AddWaterDrag(body, dt, mass);
        AddSurfacePush(body, dt, mass, source == WATER_DYNAMIC ? kPushDynamic : kPushBrushes);
    }

    // A floating body never rests, until a while after its lift starts to go.
    if (fadeStart + kRestAfterFadeMsec > now)
        body->flags |= VT_BODY_KEEP_AWAKE;
    else
        body->flags &= ~(uint32_t)VT_BODY_KEEP_AWAKE;
    return !sinking;
}
}   // namespace

void PhysMat44_InverseRotateVector(float *out, const VT_Transform m, const float *v)
{
    const float x = v[0], y = v[1], z = v[2];
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * x + m[r][1] * y + m[r][2] * z;
}

bool Phys_FloatInWaterBrushes(phys_gjk_geom *shape, float dt, PhysObj *obj)
{
    return FloatSamples(shape, dt, obj, WATER_BRUSHES);
}

bool Phys_FloatInDynamicWater(float dt, phys_gjk_geom *shape, PhysObj *obj)
{
    VT_Body *body = obj->body;
    const float mass = BodyMass(body);
    // Out of sight a floating object is not sampled: it hovers, heavily damped.
    if (obj->waterState >= 1 &&
        R_BoxOutsideView(Vec3{shape->world_mins[0], shape->world_mins[1], shape->world_mins[2]},
                         Vec3{shape->world_maxs[0], shape->world_maxs[1], shape->world_maxs[2]}))
    {
        body->gravityReference[0] = body->gravityReference[1] = body->gravityReference[2] = 0.0f;
        AddScaled(body->force, body->linearVelocity, -kHoverDamping * mass * dt);
        float momentum[3];
        Phys_BodyWorldInertiaTimes(body, body->angularVelocity, momentum);
        AddScaled(body->torque, momentum, -kHoverDamping * dt);
        return true;
    }
    body->gravityReference[0] = body->gravityReference[1] = 0.0f;
    body->gravityReference[2] = SettingFloat(phys_gravity, -800.0f);

    const Vec3 bottom = {(shape->world_mins[0] + shape->world_maxs[0]) * 0.5f,
                         (shape->world_mins[1] + shape->world_maxs[1]) * 0.5f, shape->world_mins[2]};
    const float water = R_GetWaterHeight(bottom);
    if (bottom.z - kClearance >= water)
    {
        // Above the renderer's water: water brushes hold it up, and then it
        // floats like any other.
        if (InWaterContents(bottom))
            return Phys_FloatInWaterBrushes(shape, dt, obj);
        return false;
    }
    return FloatSamples(shape, dt, obj, WATER_DYNAMIC);
}

void Phys_ObjBuoyancy(PhysObj *obj, VT_Body *body, float dt)
{
    if (!obj || !body)
        return;
    Vec3 bottom;
    phys_gjk_geom *shape = PlaceShape(obj, &bottom);
    if (!shape)
        return;
    const bool floating = Phys_FloatInDynamicWater(dt, shape, obj);
    const int previous = obj->waterState;
    CountWaterState(obj, floating);
    if (obj->waterState < 1)
        return;

    const int now = physTime;
    const CgWaterEffects *effects = CG_GetWaterEffects();
    if (previous > 0)
    {
        if (obj->nextRippleTime < now)
        {
            PlayAtWater(effects->objectRipple, obj, shape);
            int64_t delay = RippleDelay();
            if (IsCapsule(shape))
                delay *= 10;
            obj->nextRippleTime = ClampTime((int64_t)now + delay);
        }
        return;
    }
    if (!(BodySpeed(body) > kEntrySpeed))
        return;
    // The splash grows with the object's size.
    static const int kSizeThresholds[3] = {0, 60, 90};
    const int sum =
        (int)((shape->local_maxs[0] - shape->local_mins[0]) + (shape->local_maxs[1] - shape->local_mins[1]) +
              (shape->local_maxs[2] - shape->local_mins[2]));
    for (int i = 2; i >= 0; --i)
    {
        if (sum > kSizeThresholds[i])
        {
            PlayAtWater(effects->objectRipple, obj, shape);
            R_AddWaterPlop(ObjectPosition(obj), (float)(i + 1) * r_waterPlopUnit, r_waterPlopUnit * 0.5f);
            return;
        }
    }
}

void Phys_VehicleBuoyancy(VT_Body *body, float dt, const float *boxMins, const float *boxMaxs)
{
    PhysObj *obj = body ? (PhysObj *)body->hostObject : nullptr;
    if (!obj)
        return;
    Vec3 bottom;
    phys_gjk_geom *shape = PlaceShape(obj, &bottom);
    if (!shape)
        return;
    if (R_GetWaterHeight(bottom) <= bottom.z - kVehicleClearance && !InWaterContents(bottom))
    {
        CountWaterState(obj, false);
        return;
    }

    const float mass = BodyMass(body);
    float size[3];
    int count[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        size[axis] = boxMaxs[axis] - boxMins[axis];
        count[axis] = SampleCount(size[axis], kSpacingVehicle);
    }
    int counted = 0;
    if (count[0] >= 1 && count[1] >= 1 && count[2] >= 1)
    {
        const int samples = (count[0] + 1) * (count[1] + 1) * (count[2] + 1);
        const float lift = (float)obj->floatForce / (float)samples * mass * dt;
        ForEachSample(boxMins, size, count, obj->geomWorld, [&](const Vec3 &p) {
            const float q = R_GetWaterHeight(p);
            float scale = 1.0f;
            if (p.z < q || InWaterContents(p))
                ++counted;
            else
            {
                float above = (q + kVehicleClearance - p.z) * 0.05f;
                scale = 0.5f + 0.5f * (above > 0.0f ? above : 0.0f);
            }
            const float force[3] = {0.0f, 0.0f, lift * scale};
            const float at[3] = {p.x, p.y, p.z};
            VT_ApplyForceAtPoint(body, force, at, 1.0f);
        });
    }
    if (!counted)
    {
        CountWaterState(obj, false);
        return;
    }
    AddWaterDrag(body, dt, mass);
    CountWaterState(obj, true);

    // Afloat, the throttle drives the body forward and the steering turns it
    // by a couple about its up axis; both fall off towards the top speed.
    PhysVehicleWater water;
    if (!obj->vehicle || !phys_vehicleWater(obj->vehicle, &water) || !water.def)
        return;
    const PhysVehicleWater *vehicle = &water;
    const PhysVehicleWaterDef *def = water.def;
    float k = 0.0f;
    if (def->maxSpeed > 0.0f)
    {
        float ratio = fabsf(vehicle->speed) / def->maxSpeed;
        k = 1.0f - (ratio < 1.0f ? ratio : 1.0f);
    }
    const float *forward = body->transform[0];
    const float *left = body->transform[1];
    const float *origin = body->transform[3];
    AddScaled(body->force, forward, vehicle->throttle * def->waterPropulsion * k);
    const float turn = def->waterTurning * vehicle->throttle * k * 0.5f * vehicle->steering;
    const float arm = (def->frontDistance - def->rearDistance) * 0.5f;
    float front[3], back[3], push[3], pull[3];
    for (int i = 0; i < 3; ++i)
    {
        front[i] = origin[i] + left[i] * arm;
        back[i] = origin[i] - left[i] * arm;
        push[i] = -forward[i] * turn;
        pull[i] = forward[i] * turn;
    }
    VT_ApplyForceAtPoint(body, push, front, 1.0f);
    VT_ApplyForceAtPoint(body, pull, back, 1.0f);
}

void Phys_KinematicWaterEntry(VT_Body *body)
{
    PhysObj *obj = body ? (PhysObj *)body->hostObject : nullptr;
    if (!obj)
        return;
    Vec3 bottom;
    phys_gjk_geom *shape = PlaceShape(obj, &bottom);
    if (!shape)
        return;
    const bool inWater = R_GetWaterHeight(bottom) > bottom.z - kClearance || InWaterContents(bottom);
    const int previous = obj->waterState;
    CountWaterState(obj, inWater);
    if (previous != 0 || !inWater)
        return;
    const float speed = BodySpeed(body);
    if (!(speed > kKinematicEntrySpeed))
        return;
    const CgWaterEffects *effects = CG_GetWaterEffects();
    if (speed > kKinematicBubblesSpeed)
    {
        PlayAtWater(effects->playerBubbles, obj, shape);
        R_AddWaterPlop(ObjectPosition(obj), 3.0f * r_waterPlopUnit, 2.5f * r_waterPlopUnit);
    }
    else
    {
        PlayAtWater(effects->waterHitMedium, obj, shape);
    }
}
