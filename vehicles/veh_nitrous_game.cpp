// The physics vehicle in the game: the think makes its record and reads the
// body's pose back into the vehicle and its network state, the vehicle free
// drops it, the physics step runs the controllers, traces the wheels and
// draws the debug view; damage pushes the body, breaks treads and wheels.
#include "vehicles/veh_nitrous_local.h"

#include <math.h>
#include <string.h>

#include "game/game.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// Connects game entities to their physics records. VEH_CreatePhysicsVehicle takes a counted record
// under two locks, VEH_ReadPhysicsPose copies the body's state back to the vehicle and its network
// fields, and VEH_FreePhysicsVehicle gives up the reference. Damage arrives from outside the step:
// explosions become an event, while broken treads and wheels shrink wheel radii.
// NitrousVeh_TraceAllWheels finds the ground under each wheel and combines the friction left by
// the controller with the surface's grip. The rest draws the debug view and answers queries about
// a record.
const int kWheelTraceMask = 0x211;
const float kImpulseDamageCap = 300.0f;
const float kImpulseScale = 0.6f;

// Warned once per entity number and level that no record was left for it.
uint32_t nitrous_warned[MAX_GENTITIES / 32];

float CutToWhole(float v)
{
    // Cuts towards zero, so -3.7 becomes -3; the value must fit an int.
    return (float)(int)v;
}

// The unit vector by the fast inverse square root with one Newton step.
Vec3 FastUnit(const Vec3 &v)
{
    const float length2 = v.x * v.x + v.y * v.y + v.z * v.z;
    // Written as a negated test so that NaN fails it too; a zero, NaN or infinite length yields
    // the zero vector, and thus no impulse.
    if (!(length2 > 0.0f) || !isfinite(length2))
        return Vec3{0.0f, 0.0f, 0.0f};
    union
    {
        float f;
        uint32_t i;
    } bits = {length2};
    // The shifted bits give a rough 1/sqrt and the step below refines it, leaving the length
    // within about 0.2 percent of 1.
    bits.i = 0x5f3759dfu - (bits.i >> 1);
    float y = bits.f;
    y = y * (1.5f - 0.5f * length2 * y * y);
    return Vec3{v.x * y, v.y * y, v.z * y};
}

bool ExplosiveMeans(int meansOfDeath)
{
    return (meansOfDeath >= 3 && meansOfDeath <= 6) || meansOfDeath == 15;
}

void ScaleWheel(NitrousVehicle *veh, int slot, float factor)
{
    VT_WheelConstraint *wheel = veh->wheel[slot];
    // Starts from the definition's radius, not the current one, so repeated damage does not
    // compound: halving twice still gives half.
    if (wheel)
        wheel->p[0] = NitrousVeh_Params(veh)->wheelRadius * factor;
}

Vec3 ToVec(const float *v)
{
    return Vec3{v[0], v[1], v[2]};
}
}   // namespace

// ---------------------------------------------------------------------------
// The think's side

void VEH_CreatePhysicsVehicle(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    const VehicleInfo *info = VEH_GetVehicleInfo(veh->infoIndex);
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_LINK);
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_CREATE);
    // Records are keyed by entity number. If a live one with that id exists, it is shared and its
    // count raised, which is why VEH_FreePhysicsVehicle has to drop a reference instead of simply
    // freeing.
    NitrousVehicle *record = NitrousVeh_Acquire(ent->s.number);
    if (record)
    {
        // Without vehicle info the null parameters select the built-in block.
        NitrousVeh_InitServer(record, ent, info ? &info->nitrous : nullptr);
        veh->physVehicle = record;
    }
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_LINK);
    const int n = ent->s.number;
    // One bit per entity number: 37 uses bit 5 of word 1. The range check keeps the index inside
    // the array, and the warning is printed after both locks are released.
    if (!record && n >= 0 && n < MAX_GENTITIES && !(nitrous_warned[n / 32] & (1u << (n % 32))))
    {
        nitrous_warned[n / 32] |= 1u << (n % 32);
        Com_PrintWarning(CON_CHANNEL_SERVER,
                         "WARNING: no physics vehicle record left for vehicle %i (at most %i): it runs without a body\n",
                         n, NITROUS_MAX_RECORDS);
    }
}

void VEH_ForgetPhysicsVehicleWarnings()
{
    memset(nitrous_warned, 0, sizeof(nitrous_warned));
}

bool VEH_ReadPhysicsPose(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    NitrousVehicle *record = (NitrousVehicle *)veh->physVehicle;
    if (!record || !record->body)
        return false;
    Vec3 origin, angular, velocity;
    Quat rotation;
    // The pose and velocities are copied to locals under the lock, so a physics step holding it
    // cannot change them halfway; the entity work below runs without it.
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_CREATE);
    Phys_ObjGetInterpolatedState(record->body, origin, rotation);
    const VT_Body *body = record->body->body;
    velocity = ToVec(body->linearVelocity);
    angular = ToVec(body->angularVelocity);
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
    Axis3 axis;
    UnitQuatToAxis(rotation, axis);
    AxisToAngles(axis, veh->angles);
    veh->origin = origin;
    veh->velocity = velocity;
    veh->angularVelocity = angular;
    veh->speed = record->forwardSpeed;
    LerpEntityStateVehicle &net = ent->s.lerp.u.vehicle;
    ent->s.lerp.pos.trTime = physTime;
    if (Dvar_GetBool("sv_clientSideVehicles"))
    {
        // In this mode the two fields carry the driver's input rather than angles of the model: a
        // throttle of -1 to 1 becomes -90 to 90, so half throttle is sent as 45.
        net.bodyPitch = 90.0f * record->throttle;
        net.steerYaw = 90.0f * record->steer;
        Trajectory &pos = ent->s.lerp.pos;
        Trajectory &apos = ent->s.lerp.apos;
        for (int i = 0; i < 3; ++i)
        {
            // Position and velocity are cut to whole units while the angles keep their fractions.
            // currentOrigin is then taken from the cut base, so the server links the entity at the
            // same spot it sends.
            pos.trBase[i] = CutToWhole(origin[i]);
            pos.trDelta[i] = CutToWhole(velocity[i]);
            apos.trBase[i] = veh->angles[i];
        }
        ent->currentOrigin = ToVec(pos.trBase);
        ent->currentAngles = veh->angles;
        // Below about 0.03 radians/s the turn rate is sent as zero, so the small residual motion
        // of a resting body does not show up as rotation.
        const bool turning = angular.x * angular.x + angular.y * angular.y + angular.z * angular.z >= 0.001f;
        for (int i = 0; i < 3; ++i)
            apos.trDelta[i] = turning ? angular[i] : 0.0f;
        SV_LinkEntity(ent);
        return true;
    }
    const VehicleInfo *info = VEH_GetVehicleInfo(veh->infoIndex);
    // Here the field is the real steering angle in degrees, for four-wheeled vehicles alone: a
    // steer of 0.5 with a maximum of 0.6 radians gives about 17.
    net.steerYaw = info && info->type == VEH_WHEELS4
                       ? record->steer * NitrousVeh_Params(record)->steerAngleMax * 57.29578f
                       : 0.0f;
    VEH_SetEntityState(ent, veh->origin, veh->angles, veh->velocity);
    return true;
}

void VEH_FreePhysicsVehicle(Vehicle *veh)
{
    NitrousVehicle *record = (NitrousVehicle *)veh->physVehicle;
    // Cleared before anything else, so a second call finds no record and does not drop the count
    // twice.
    veh->physVehicle = nullptr;
    if (!record)
        return;
    // The locks in the order the creation takes them.
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_LINK);
    Sys_EnterCriticalSection(CRITSECT_PHYSICS_CREATE);
    // The last reference destroys the body before the record goes back to the free list, because
    // the record holds the pointers needed to do it.
    if (--record->refCount <= 0)
    {
        NitrousVeh_DestroyBody(record, 0);
        NitrousVeh_Free(record);
    }
    else if (record->owner && record->owner->vehicle == veh)
    {
        // The client side keeps the shared record; the server's entity is gone.
        record->owner = nullptr;
    }
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_CREATE);
    Sys_LeaveCriticalSection(CRITSECT_PHYSICS_LINK);
}

// ---------------------------------------------------------------------------
// Damage

void NitrousVeh_DamageImpulse(NitrousVehicle *veh, int meansOfDeath, const Vec3 &direction, const Vec3 &hitPoint,
                              int damage)
{
    // The owner is null on the client, so only a server record gets past this test.
    if (!veh || !veh->body || !veh->owner || !ExplosiveMeans(meansOfDeath))
        return;
    const Vec3 unit = FastUnit(direction);
    // Damage counts up to 300, so the impulse peaks at 180; a damage of 100 gives 60.
    const float amount = fminf((float)damage, kImpulseDamageCap) * kImpulseScale;
    const Vec3 impulse = {unit.x * amount, unit.y * amount, unit.z * amount};
    // The event stands at the hit point and carries the impulse itself, so
    // snapshot culling sees it where the vehicle is.
    const float at[3] = {hitPoint.x, hitPoint.y, hitPoint.z};
    // The body is not pushed here: the impulse travels in the event's trDelta, with the vehicle
    // named by otherEntityNum. If no event is made, the impulse is lost.
    GameEntity *event = G_TempEntity(at, EV_PHYS_LAUNCH);
    if (!event)
        return;
    event->s.otherEntityNum = veh->entityNumber;
    event->s.lerp.pos.trDelta[0] = impulse.x;
    event->s.lerp.pos.trDelta[1] = impulse.y;
    event->s.lerp.pos.trDelta[2] = impulse.z;
}

void VEH_PhysicsDamageImpulse(GameEntity *ent, int meansOfDeath, const Vec3 &direction, const Vec3 &hitPoint,
                              int damage)
{
    if (ent && ent->vehicle)
        NitrousVeh_DamageImpulse((NitrousVehicle *)ent->vehicle->physVehicle, meansOfDeath, direction, hitPoint,
                                 damage);
}

void NitrousVeh_ClientBulletImpulse(NitrousVehicle *veh, const Vec3 &hitPoint, const Vec3 &impulse)
{
    if (!veh || !veh->body)
        return;
    const Dvar *force = Dvar_FindVar("dynEnt_bulletForce");
    const float scale = force ? force->current.value : 800.0f;
    // Each component is limited before scaling, and a NaN or infinite one becomes 0, so bad input
    // cannot enter the body's velocity. 800 is the scale when the dvar is not registered.
    const Vec3 push = {NitrousVeh_Sane(impulse.x, 1.0e4f) * scale, NitrousVeh_Sane(impulse.y, 1.0e4f) * scale,
                       NitrousVeh_Sane(impulse.z, 1.0e4f) * scale};
    const Vec3 at = {NitrousVeh_Sane(hitPoint.x, 1.0e6f), NitrousVeh_Sane(hitPoint.y, 1.0e6f),
                     NitrousVeh_Sane(hitPoint.z, 1.0e6f)};
    Phys_ObjApplyImpulse(push, at, veh->body);
}

void NitrousVeh_TreadDestroyed(NitrousVehicle *veh, const char *pieceName)
{
    if (!veh || !pieceName)
        return;
    // The wheel slots of each side, even numbers on the left and odd on the right. Empty slots are
    // skipped by ScaleWheel.
    static const int kLeft[3] = {0, 4, 2};
    static const int kRight[3] = {1, 5, 3};
    const int *side = nullptr;
    if (!strcmp(pieceName, "left_tread_destroyed"))
        side = kLeft;
    else if (!strcmp(pieceName, "right_tread_destroyed"))
        side = kRight;
    if (!side)
        return;
    for (int i = 0; i < 3; ++i)
        ScaleWheel(veh, side[i], 0.5f);
    // One lost tread stops the whole vehicle: NitrousVeh_UpdateDrive multiplies the target speed
    // by this, for both sides.
    veh->speedScale = 0.0f;
}

void NitrousVeh_SetWheelDamage(NitrousVehicle *veh, int state, uint16_t jointName)
{
    if (!veh || !jointName)
        return;
    static const char *const kJoints[4] = {"left_wheel_01_jnt", "right_wheel_01_jnt", "left_wheel_02_jnt",
                                           "right_wheel_02_jnt"};
    const char *name = Scr_StringFromId(jointName, SCRIPTINSTANCE_SERVER);
    if (!name)
        return;
    int slot = -1;
    for (int i = 0; i < NITROUS_WHEEL_COUNT && slot < 0; ++i)
    {
        // The first four slots answer to either a joint name or their slot tag, slots 4 and 5 to
        // the tag alone. The search ends at the first match, and an unknown name changes nothing.
        if ((i < 4 && !strcmp(name, kJoints[i])) || !strcmp(name, nitrous_wheelSlots[i].tag))
            slot = i;
    }
    if (slot < 0)
        return;
    veh->wheelDamage[slot] = state;
    // With a radius of 20, state 2 gives 13, and states above 2 or -1 give 2. Every other state
    // restores the full radius.
    float factor = 1.0f;
    if (state == 2)
        factor = 0.65f;
    else if (state > 2 || state == -1)
        factor = 0.1f;
    ScaleWheel(veh, slot, factor);
}

// ---------------------------------------------------------------------------
// The physics step's side

void NitrousVeh_TraceAllWheels()
{
    // Without a collision map there is no ground to find.
    if (!CM_IsCollisionMapInUse())
        return;
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    for (NitrousVehicle *veh = NitrousVeh_ActiveHead(); veh; veh = veh->next)
    {
        // Without a simulated body there is nothing to carry; a skipped vehicle's wheels keep the
        // contacts they had.
        if (!veh->body || !veh->body->body || (veh->body->body->flags & VT_BODY_KINEMATIC))
            continue;
        const VT_Body *body = veh->body->body;
        int touching = 0;
        for (VT_WheelConstraint *wheel : veh->wheel)
        {
            if (!wheel)
                continue;
            float start[3], end[3];
            VT_WheelGetRay(wheel, body->transform, start, end);
            // The trace only shortens the fraction it is given: it starts clear.
            TraceResult trace;
            CM_ClearTraceResult(&trace);
            // A server vehicle's wheels also stand on solid entities (a
            // bridge, another vehicle) but never on the vehicle's own hull.
            if (veh->owner)
                G_TraceCapsule(&trace, ToVec(start), zero, zero, ToVec(end), veh->entityNumber, kWheelTraceMask);
            else
                CM_BoxTrace(&trace, ToVec(start), ToVec(end), zero, zero, 0, kWheelTraceMask);
            // A fraction of 1 hit nothing, and 0 began at or inside a surface and gives no
            // distance along the ray. Both count as off the ground, and the old contact must go,
            // or the wheel would go on standing on it.
            if (trace.fraction == 1.0f || trace.fraction == 0.0f)
            {
                VT_WheelClearContact(wheel);
                continue;
            }
            ++touching;
            float point[3], normal[3] = {trace.normal.x, trace.normal.y, trace.normal.z};
            // The fraction runs along the ray: 0.25 on a ray 40 units long puts the contact 10
            // units from its start.
            for (int i = 0; i < 3; ++i)
                point[i] = start[i] + (end[i] - start[i]) * trace.fraction;
            // The contact is made against the world body even when the trace hit an entity.
            VT_WheelSetContact(wheel, VT_GetWorldBody(), point, normal);
            // Five bits of the surface flags form an index from 0 to 31 for the grip lookup. The
            // frictions are the ones NitrousVeh_UpdateTireFriction last stored, so surface changes
            // take effect at the next trace.
            const float grip = Phys_SurfaceGripFactor((trace.surfaceFlags >> 20) & 0x1f);
            wheel->p[1] = veh->tireFrictionFwd * grip;
            wheel->p[2] = veh->tireFrictionSide * grip;
        }
        // Afloat with most wheels up, the drive keeps a tenth of its torque.
        const NitrousParams *p = NitrousVeh_Params(veh);
        // Unlike wheelsOnGround, touching counts all six slots. A first buoyancy coordinate of 0
        // means the definition has no water box, the same test as in NitrousVeh_GetWater.
        if (touching < 3 && veh->body->waterState > 0 && p->buoyancyBoxMin[0] != 0.0f)
        {
            for (VT_WheelConstraint *wheel : veh->wheel)
            {
                if (!wheel || wheel->mode != 0)
                    continue;
                float speed, torque;
                VT_WheelGetDrive(wheel, &speed, &torque);
                VT_WheelSetDrive(wheel, speed, torque * 0.1f);
            }
        }
    }
}

void NitrousVeh_DebugCross(const float *colour, const Vec3 &at, float size, int duration)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        Vec3 a = at, b = at;
        a[axis] -= size;
        b[axis] += size;
        Phys_AddDebugLine(colour, a, b, 0, duration);
    }
}

void NitrousVeh_DebugDraw(NitrousVehicle *veh)
{
    if (!veh->body || !veh->body->body)
        return;
    // Drawn when either the record's own flag or the dvar asks for it; the dvar pointer is tested
    // because it may be null.
    if (!(veh->flags & NITROUS_FLAG_DEBUG) && !(phys_drawNitrousVehicle && phys_drawNitrousVehicle->current.enabled))
        return;
    static const float kGreen[4] = {0, 1, 0, 1}, kBlue[4] = {0, 0, 1, 1}, kRed[4] = {1, 0, 0, 1};
    static const float kWhite[4] = {1, 1, 1, 1}, kCyan[4] = {0, 1, 1, 1};
    const int duration = 2;
    const NitrousParams *p = NitrousVeh_Params(veh);
    VT_Transform frame;
    // The boxes are given in the geometry's frame, so its offset is applied on top of the body's
    // transform.
    PhysMat44_Multiply(veh->body->body->transform, veh->body->geomOffset, frame);
    Phys_DrawBox(frame, p->bboxMax, kGreen, p->bboxMin);
    if (p->buoyancyBoxMin[0] != 0.0f)
        Phys_DrawBox(frame, p->buoyancyBoxMax, kBlue, p->buoyancyBoxMin);
    const VT_Body *body = veh->body->body;
    const Vec3 chassis = ToVec(body->transform[3]);
    for (const VT_WheelConstraint *wheel : veh->wheel)
    {
        if (!wheel)
            continue;
        float start[3], end[3];
        VT_WheelGetRay(wheel, body->transform, start, end);
        float mount[3];
        for (int i = 0; i < 3; ++i)
            mount[i] = (start[i] + end[i]) * 0.5f;
        NitrousVeh_DebugCross(kRed, ToVec(mount), 2.0f, duration);
        NitrousVeh_DebugCross(kRed, ToVec(end), 2.0f, duration);
        float travel[3];
        // Moves from the middle of the ray towards its end by extension over wheel radius: 5 with
        // a radius of 20 is a quarter of the way. A radius of 0 is replaced by 1 to avoid dividing
        // by it.
        for (int i = 0; i < 3; ++i)
            travel[i] = mount[i] + (end[i] - mount[i]) * (wheel->extension / (wheel->p[0] > 0.0f ? wheel->p[0] : 1.0f));
        NitrousVeh_DebugCross(kBlue, ToVec(travel), 2.0f, duration);
        // Green means off the ground, yellow on the ground, and red that the library state flag is
        // set, which outranks ground contact.
        float state[4] = {0, 1, 0, 0.18f};
        if (wheel->flags & NITROUS_WHEEL_LIBRARY_STATE)
            state[0] = 1, state[1] = 0;
        else if (wheel->flags & NITROUS_WHEEL_ON_GROUND)
            state[0] = 1;
        NitrousVeh_DebugCross(state, ToVec(travel), 4.0f, duration);
        G_DebugCircle(ToVec(travel), ToVec(body->transform[1]), wheel->p[0], kWhite, 0, duration);
        // Red when the ray's end is less than 5 units below the body's origin, or above it.
        G_DebugLineWithDuration(ToVec(mount), ToVec(end), end[2] > chassis.z - 5.0f ? kRed : kCyan, 0, duration);
    }
}

void NitrousVeh_DebugDrawAll()
{
    for (NitrousVehicle *veh = NitrousVeh_ActiveHead(); veh; veh = veh->next)
        NitrousVeh_DebugDraw(veh);
}

bool NitrousVeh_GetWater(const void *record, PhysVehicleWater *out)
{
    const NitrousVehicle *veh = (const NitrousVehicle *)record;
    if (!veh)
        return false;
    const NitrousParams *p = NitrousVeh_Params(veh);
    // No water box means no buoyancy; on false the output is left unwritten, so the caller must
    // not read it.
    if (p->buoyancyBoxMin[0] == 0.0f)
        return false;
    // The water keys stay with the definition: this model drives nothing afloat.
    out->def = nullptr;
    out->speed = veh->forwardSpeed;
    out->throttle = veh->throttle;
    out->steering = veh->steer;
    memcpy(out->buoyancyMins, p->buoyancyBoxMin, sizeof(out->buoyancyMins));
    memcpy(out->buoyancyMaxs, p->buoyancyBoxMax, sizeof(out->buoyancyMaxs));
    return true;
}

float NitrousVeh_Sane(float value, float bound)
{
    // An infinite value becomes 0, not the bound, while a finite one is clamped: -20000 with a
    // bound of 10000 gives -10000.
    if (!isfinite(value))
        return 0.0f;
    return value < -bound ? -bound : (value > bound ? bound : value);
}

// "launchvehicle" acts on physics vehicles.
bool VEH_HasPhysicsState(const Vehicle *vehicle)
{
    return vehicle && vehicle->physVehicle;
}

int VEH_PhysicsWheelsOnGround(const Vehicle *vehicle)
{
    if (!VEH_HasPhysicsState(vehicle))
        return -1;
    // Covers wheel slots 0 to 3, as counted in NitrousVeh_UpdateSuspension; 0 means a physics
    // vehicle with none of them down, distinct from -1.
    return ((const NitrousVehicle *)vehicle->physVehicle)->wheelsOnGround;
}
