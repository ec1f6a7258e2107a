// The physics vehicle in the game and on the client: the think's record and
// pose, the physics frame, freeing, damage impulses, and the client's
// reconciliation with the server's state and its smoothed render pose.
#include "tests/vehicles/veh_nitrous_fixture.h"

#include "tools/mapwriter/mapwriter.h"

namespace
{
using nitroustest::EnsureBool;
using nitroustest::EnsureInt;
using nitroustest::NitrousTest;
using nitroustest::TANK_INFO;
using nitroustest::WHEELED_INFO;

// The search runs in entity order and the first match wins, so a carrier left over from an earlier
// call would be found before or instead of a new one. Null means that no entity in use carries the
// event, which the tests below use as proof that nothing was raised.
GameEntity *EventCarrier(int event)
{
    for (int i = 0; i < MAX_GENTITIES; ++i)
        if (g_entities[i].inUse && g_entities[i].s.eType == ET_EVENTS + event)
            return &g_entities[i];
    return nullptr;
}

// This puts the vehicle's origin, as Phys_ObjGetTransform reports it, at the given point and keeps
// the body's rotation. The turn rate is zeroed so that a pose read afterwards sees no leftover
// spin.
void PlaceBody(NitrousVehicle *veh, const Vec3 &origin, const Vec3 &velocity)
{
    VT_Body *body = veh->body->body;
    Axis3 axis;
    Vec3 at;
    Phys_ObjGetTransform(veh->body, axis, at);
    for (int i = 0; i < 3; ++i)
    {
        // The body's own position need not be the reported origin, so the difference is added
        // instead of the origin being assigned. If the reported z is 100 and 100.2 is wanted, the
        // body moves up by 0.2 whatever its own z is.
        body->transform[3][i] += origin[i] - at[i];
        body->linearVelocity[i] = velocity[i];
        body->angularVelocity[i] = 0.0f;
    }
}

TEST_F(NitrousTest, TheThinkMakesTheRecordAndReadsThePoseIntoTheNetworkState)
{
    GameEntity &ent = VehicleEntity(600, "nitrous_car", WHEELED_INFO, {10, 20, 100});
    VEH_CreatePhysicsVehicle(&ent);
    NitrousVehicle *veh = (NitrousVehicle *)ent.vehicle->physVehicle;
    ASSERT_NE(nullptr, veh);
    EXPECT_EQ(600, veh->ownerId);
    EXPECT_EQ(&ent, veh->owner);
    EXPECT_EQ(&Params(WHEELED_INFO), veh->params);
    EXPECT_EQ(10.0f, veh->spawnOrigin.x);
    EXPECT_FALSE(VEH_ReadPhysicsPose(&ent)) << "no body before the first physics step";
    // The record has no body yet, so this step makes it. PlaceBody below reads veh->body and would
    // fail without it.
    NitrousVeh_Step(veh, 0.05f);
    ASSERT_NE(nullptr, veh->body);

    veh->throttle = 0.5f;
    veh->steer = -0.25f;
    // The values tell cutting towards zero from rounding down: -3.6 must become -3 and not -4, and
    // -7.5 must become -7 and not -8.
    PlaceBody(veh, {10.7f, -3.6f, 100.2f}, {50.9f, -7.5f, 0.0f});
    EnsureBool("sv_clientSideVehicles", true);
    ASSERT_TRUE(VEH_ReadPhysicsPose(&ent));
    // Both controls travel as a share of 90 degrees: 0.5 x 90 = 45 for the throttle and -0.25 x 90
    // = -22.5 for the steering. The client's reconciliation divides by 90 again.
    EXPECT_FLOAT_EQ(45.0f, ent.s.lerp.u.vehicle.bodyPitch);
    EXPECT_FLOAT_EQ(-22.5f, ent.s.lerp.u.vehicle.steerYaw);
    EXPECT_EQ(10.0f, ent.s.lerp.pos.trBase[0]);
    EXPECT_EQ(-3.0f, ent.s.lerp.pos.trBase[1]) << "cut towards zero";
    EXPECT_EQ(100.0f, ent.s.lerp.pos.trBase[2]);
    EXPECT_EQ(50.0f, ent.s.lerp.pos.trDelta[0]);
    EXPECT_EQ(-7.0f, ent.s.lerp.pos.trDelta[1]);
    EXPECT_EQ(10.0f, ent.currentOrigin.x);
    EXPECT_NEAR(10.7f, ent.vehicle->origin.x, 1e-3f) << "the vehicle keeps the whole position";
    EXPECT_EQ(0.0f, ent.s.lerp.apos.trDelta[2]) << "no turn below 0.001";
    EXPECT_EQ(physTime, ent.s.lerp.pos.trTime);

    // Without the setting the steering goes out as the wheels' angle.
    EnsureBool("sv_clientSideVehicles", false);
    ASSERT_TRUE(VEH_ReadPhysicsPose(&ent));
    // The 0.6 is the largest steering angle in radians, so a quarter of it the other way is -0.15
    // rad, about -8.59 degrees. With the setting on, the same steering went out as -22.5.
    EXPECT_NEAR(-0.25f * 0.6f * 57.29578f, ent.s.lerp.u.vehicle.steerYaw, 1e-4f);
    EXPECT_EQ(10.0f, ent.s.lerp.pos.trBase[0]);

    // Freeing the vehicle destroys the body with the record.
    const int bodies = Phys_ObjCount(PHYS_OBJ_KIND_GENERAL);
    VEH_FreePhysicsVehicle(ent.vehicle);
    EXPECT_EQ(nullptr, ent.vehicle->physVehicle);
    EXPECT_EQ(bodies - 1, Phys_ObjCount(PHYS_OBJ_KIND_GENERAL));
    EXPECT_EQ(0, NitrousVeh_ActiveCount());
}

TEST_F(NitrousTest, ATanksSteeringGoesOutAsNoWheelAngle)
{
    NitrousVehicle *tank = Record(610, "nitrous_six", TANK_INFO);
    ASSERT_NE(nullptr, tank);
    // Full steering on a wheeled vehicle would go out as something far from zero, for example 0.6
    // rad or about 34.4 degrees as a wheel angle, so an exact zero shows that the tank takes
    // another path.
    tank->steer = 1.0f;
    ASSERT_TRUE(VEH_ReadPhysicsPose(&g_entities[610]));
    EXPECT_EQ(0.0f, g_entities[610].s.lerp.u.vehicle.steerYaw);
}

TEST_F(NitrousTest, ThePhysicsStepRunsEveryControllerWithItsStepCapped)
{
    // The last argument leaves both records without a body, so the first physics frame has to make
    // the bodies itself.
    NitrousVehicle *a = Record(620, "nitrous_car", WHEELED_INFO, false);
    NitrousVehicle *b = Record(621, "nitrous_car", WHEELED_INFO, false);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    UserCmd left = {};
    // The steering is the negated stick over 128, so -128 gives exactly 1.0, while 127 the other
    // way would give only -127/128.
    left.rightmove = -128;
    NitrousVeh_ServerSetUserCmd(0, 620, &left);
    // No controller is called directly here: the flags, bodies and upright constraints checked
    // below can only come from the physics frame reaching both records.
    Phys_Step(0.05f);
    for (NitrousVehicle *veh : {a, b})
    {
        EXPECT_TRUE(veh->flags & NITROUS_FLAG_STEPPED);
        ASSERT_NE(nullptr, veh->body);
        EXPECT_NE(nullptr, veh->upright);
    }
    // Making the body cleared the command before it: the empty one was used.
    EXPECT_EQ(0, a->hasCmd);
    EXPECT_EQ(0.0f, a->steer);
    // The bodies exist now, so a command given here survives until the next step and is the one
    // that step uses.
    NitrousVeh_ServerSetUserCmd(0, 620, &left);
    NitrousVeh_StepAll(0.5f);
    EXPECT_EQ(1.0f, a->steer);
    // 0.1 s x 5 rad/s = 0.5 rad. Without the cap, 0.5 s would allow 2.5 rad and the angle would
    // run on to the 0.6 limit, so 0.5 proves the cap and not the limit.
    EXPECT_NEAR(0.5f, a->steerAngle, 1e-5f) << "a step of at most 0.1 s at 5 rad/s";
    EXPECT_EQ(0.0f, b->steer);
}

TEST_F(NitrousTest, ExplosiveDamagePushesTheBodyThroughAnEventAtTheHitPoint)
{
    NitrousVehicle *veh = Record(630, "nitrous_car", WHEELED_INFO);
    ASSERT_NE(nullptr, veh);
    level.num_entities = 640;   // carriers are spawned past the vehicle
    // The expected push is 0.6 x damage, held at 180: damage 100 gives 60, 300 just reaches 180,
    // and 500 would give 300 but is held. Means 3 to 6 and 15 push; 1, 2 and 7 raise no event even
    // at damage 100.
    struct Case
    {
        int means;
        int damage;
        bool pushes;
        float amount;
    } cases[] = {
        {3, 100, true, 60.0f}, {4, 500, true, 180.0f}, {5, 300, true, 180.0f}, {6, 10, true, 6.0f},
        {15, 200, true, 120.0f}, {1, 100, false, 0.0f}, {7, 100, false, 0.0f}, {2, 100, false, 0.0f},
    };
    for (const Case &c : cases)
    {
        // Carriers of the case before must go first. Otherwise a case that should not push would
        // find the last push's event, and a pushing case could read old values.
        for (GameEntity &ent : g_entities)
            if (ent.inUse && ent.s.eType == ET_EVENTS + EV_PHYS_LAUNCH)
                ent.inUse = 0;
        // The direction has length 5 on purpose. It has to be normalised to {0, 0.6, 0.8}, so
        // damage 100 gives a vector of {0, 36, 48} and not one five times as long.
        VEH_PhysicsDamageImpulse(&g_entities[630], c.means, Vec3{0, 3, 4}, Vec3{40, 50, 60}, c.damage);
        GameEntity *event = EventCarrier(EV_PHYS_LAUNCH);
        ASSERT_EQ(c.pushes, event != nullptr) << c.means;
        if (!event)
            continue;
        EXPECT_EQ(630, event->s.otherEntityNum);
        EXPECT_EQ(40.0f, event->s.lerp.pos.trBase[0]) << "the event stands at the hit point";
        EXPECT_EQ(60.0f, event->s.lerp.pos.trBase[2]);
        EXPECT_NEAR(0.0f, event->s.lerp.pos.trDelta[0], 1e-4f);
        // The tolerance grows with the push, 0.12 for 60 and 0.36 for 180, because any error in
        // the normalised direction is scaled by the amount.
        EXPECT_NEAR(c.amount * 0.6f, event->s.lerp.pos.trDelta[1], c.amount * 2e-3f) << c.means;
        EXPECT_NEAR(c.amount * 0.8f, event->s.lerp.pos.trDelta[2], c.amount * 2e-3f) << c.means;
    }
    // No owner (a client record) or no body: nothing.
    veh->owner = nullptr;
    for (GameEntity &ent : g_entities)
        if (ent.inUse && ent.s.eType == ET_EVENTS + EV_PHYS_LAUNCH)
            ent.inUse = 0;
    // The same means and damage pushed in the first case above, so the missing owner is what keeps
    // the event away here.
    NitrousVeh_DamageImpulse(veh, 3, Vec3{0, 0, 1}, Vec3{0, 0, 0}, 100);
    EXPECT_EQ(nullptr, EventCarrier(EV_PHYS_LAUNCH));

    // The client applies the event's vector x "dynEnt_bulletForce" at the point.
    if (!Dvar_FindVar("dynEnt_bulletForce"))
        Dvar_RegisterFloat("dynEnt_bulletForce", 800.0f, 0.0f, 1000000.0f, 0, "test setting");
    VT_Body *body = veh->body->body;
    // The force is cleared so that the value read below comes from this one impulse and not from
    // what earlier calls left on the body.
    for (int i = 0; i < 3; ++i)
        body->force[i] = 0.0f;
    // The hit is placed at the body's own centre, where it has no lever arm.
    const Vec3 centre = {body->transform[3][0], body->transform[3][1], body->transform[3][2]};
    NitrousVeh_ClientBulletImpulse(veh, centre, Vec3{0, 0, 10});
    // With the setting at 800 this is 10 x 800 x 0.001 = 8. The value is read back from the
    // setting because it may have been registered earlier with another one.
    EXPECT_NEAR(10.0f * Dvar_FindVar("dynEnt_bulletForce")->current.value * 0.001f, body->force[2], 1e-3f);
}

// The wheels trace the ground under a server vehicle: the floor, and a
// solid entity under the front left wheel, but not the vehicle's own hull
// that encloses every wheel.
TEST_F(NitrousTest, ServerWheelsStandOnSolidEntitiesButNotOnTheirOwnHull)
{
    mapwriter::WorldLayout layout;
    layout.materials = {{"floor", 5u << 20, 0x1}};
    layout.brushes.push_back(mapwriter::BoxBrush(-512, -512, -16, 512, 512, 0, 0));
    Load(mapwriter::BuildWorld(layout));
    NitrousVehicle *veh = Record(630, "nitrous_car", WHEELED_INFO);
    ASSERT_NE(nullptr, veh);
    ASSERT_NE(nullptr, veh->wheel[0]);
    // Lower the body until the middle of the wheels' rays lies on the floor.
    float start[3], end[3];
    VT_WheelGetRay(veh->wheel[0], veh->body->body->transform, start, end);
    Axis3 axis;
    Vec3 at;
    Phys_ObjGetTransform(veh->body, axis, at);
    // This brings the middle of the ray to z = 0, the floor's top. A ray from 130 to 100 has its
    // middle at 115, so the vehicle goes down by 115 and the ray starts 15 above the floor and
    // ends 15 below it.
    at.z -= (start[2] + end[2]) * 0.5f;
    PlaceBody(veh, at, Vec3{0, 0, 0});
    GameEntity &self = g_entities[630];
    self.inUse = 1;
    self.contents = 0x1;
    // The hull reaches beyond every wheel in each direction. If the wheel traces hit it, the
    // contacts would not lie on the floor or on the step.
    self.mins = Vec3{-120, -80, -60};
    self.maxs = Vec3{120, 80, 60};
    self.currentOrigin = at;
    // The bounds, contents and origin have to be set before linking, since the link places the
    // entity in the world by them.
    SV_LinkEntity(&self);
    GameEntity &step = g_entities[631];
    step.inUse = 1;
    step.contents = 0x1;
    // The ray is read again because the body has moved since the first call, and the step has to
    // stand under the wheel's present place.
    VT_WheelGetRay(veh->wheel[0], veh->body->body->transform, start, end);
    step.mins = Vec3{-8, -8, -4};
    step.maxs = Vec3{8, 8, 4};
    // The box spans z from -4 to 4 and is 16 wide, so its top is 4 above the floor and it lies
    // under the front left wheel alone.
    step.currentOrigin = Vec3{start[0], start[1], 0.0f};
    SV_LinkEntity(&step);
    // The wheels are traced without a physics step, so the body stays exactly where it was placed.
    NitrousVeh_TraceAllWheels();
    for (int slot = 0; slot < 4; ++slot)
    {
        VT_WheelConstraint *wheel = veh->wheel[slot];
        ASSERT_NE(nullptr, wheel);
        EXPECT_TRUE(wheel->flags & NITROUS_WHEEL_ON_GROUND) << slot;
        // Slot 0 touches the top of the step at 4, the other three touch the floor at 0.
        EXPECT_NEAR(slot == 0 ? 4.0f : 0.0f, wheel->contactPoint[2], 0.25f) << slot;
    }
}

// Fixture for records on the client's side, which have no owner entity and are corrected by
// network states instead. Tests take a record from ClientRecord, describe the server's view with
// State and hand both to NitrousVeh_ClientReconcile.
class NitrousClientTest : public NitrousTest
{
protected:
    // The body is made here at once and not on the first step, so a test can reconcile straight
    // away. The result is null when the pool has no record left, and callers must check it.
    NitrousVehicle *ClientRecord(int n)
    {
        GameEntity &ent = Modelled(n, "nitrous_car", {0, 0, 100});
        NitrousVehicle *veh = NitrousVeh_Acquire(n);
        if (!veh)
            return nullptr;
        const NitrousClientEntity cent = {n, ent.currentOrigin, ent.currentAngles, Com_GetServerDObj(n)};
        NitrousVeh_InitClient(veh, &cent, 0, &Params(WHEELED_INFO));
        NitrousVeh_CreateBody(veh);
        return veh;
    }
    // The server's state of the vehicle at its place, at the physics time.
    static EntityState State(const Vec3 &origin, const Vec3 &velocity = {0, 0, 0}, const Vec3 &angular = {0, 0, 0})
    {
        EntityState state = {};
        for (int i = 0; i < 3; ++i)
        {
            state.lerp.pos.trBase[i] = origin[i];
            state.lerp.pos.trDelta[i] = velocity[i];
            state.lerp.apos.trDelta[i] = angular[i];
        }
        // The state carries the present physics time because one that is too old is ignored; a
        // test for that case moves the time back afterwards.
        state.lerp.pos.trTime = physTime;
        return state;
    }
    // This is the same origin that State takes, so feeding the result back gives a state with no
    // position error and therefore no snap.
    static Vec3 EntityOrigin(const NitrousVehicle *veh)
    {
        Axis3 axis;
        Vec3 origin;
        Phys_ObjGetTransform(veh->body, axis, origin);
        return origin;
    }
};

TEST_F(NitrousClientTest, ThrottleAndSteeringAreDecodedFromTheSnapshot)
{
    NitrousVehicle *veh = ClientRecord(640);
    ASSERT_NE(nullptr, veh);
    EXPECT_EQ(nullptr, veh->owner);
    EXPECT_EQ(4, WheelCount(veh));
    // Both values are divided by 90 and held within -1 to 1: 45 gives 0.5, and 400 would give 4.4
    // but is held at 1. Tiny pitches such as 0.5 and -0.8 degrees count as no throttle at all.
    struct Case
    {
        float bodyPitch;
        float steerYaw;
        float throttle;
        float steer;
    } cases[] = {
        {45.0f, -45.0f, 0.5f, -0.5f}, {-90.0f, 90.0f, -1.0f, 1.0f}, {0.5f, 400.0f, 0.0f, 1.0f},
        {-0.8f, -400.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases)
    {
        EntityState state = State(EntityOrigin(veh));
        state.lerp.u.vehicle.bodyPitch = c.bodyPitch;
        state.lerp.u.vehicle.steerYaw = c.steerYaw;
        // A pending command is planted so that its removal shows: the server's controls replace
        // it, and it must not be applied on top of them.
        veh->hasCmd = 1;
        NitrousVeh_ClientReconcile(veh, &state);
        EXPECT_NEAR(c.throttle, veh->throttle, 1e-6f) << c.bodyPitch;
        EXPECT_NEAR(c.steer, veh->steer, 1e-6f) << c.steerYaw;
        EXPECT_EQ(0, veh->hasCmd);
    }
}

TEST_F(NitrousClientTest, VelocitiesAreReplacedFromThreeUnitsAndATenthApart)
{
    NitrousVehicle *veh = ClientRecord(650);
    ASSERT_NE(nullptr, veh);
    VT_Body *body = veh->body->body;
    // The limits belong to the replacing side: 2.9 is kept and 3.1 replaced, and a difference of
    // exactly 3 or 0.1 replaces too. The last case also uses a negative value and other axes, so
    // size counts and not sign or axis.
    struct Case
    {
        Vec3 velocity;
        Vec3 angular;
        bool linearReplaced;
        bool angularReplaced;
    } cases[] = {
        {{2.9f, 0, 0}, {0, 0, 0.09f}, false, false},
        {{3.1f, 0, 0}, {0, 0, 0.11f}, true, true},
        {{0, 0, -3.0f}, {0.1f, 0, 0}, true, true},
    };
    for (const Case &c : cases)
    {
        // From rest, the difference equals the state's own velocity, and anything other than zero
        // afterwards shows that it was taken over.
        for (int i = 0; i < 3; ++i)
            body->linearVelocity[i] = body->angularVelocity[i] = 0.0f;
        const Vec3 at = EntityOrigin(veh);
        EntityState state = State(at, c.velocity, c.angular);
        NitrousVeh_ClientReconcile(veh, &state);
        EXPECT_EQ(c.linearReplaced, body->linearVelocity[0] != 0.0f || body->linearVelocity[2] != 0.0f)
            << c.velocity.x;
        EXPECT_EQ(c.angularReplaced, body->angularVelocity[0] != 0.0f || body->angularVelocity[2] != 0.0f)
            << c.angular.z;
        EXPECT_NEAR(at.x, EntityOrigin(veh).x, 1e-3f) << "close enough: no snap";
    }
    // Too fast, or too old, and the state is not used at all.
    EntityState fast = State(EntityOrigin(veh), {400, 0, 0});
    body->linearVelocity[0] = 0.0f;
    NitrousVeh_ClientReconcile(veh, &fast);
    EXPECT_EQ(0.0f, body->linearVelocity[0]);
    EntityState old = State(EntityOrigin(veh), {30, 0, 0});
    old.lerp.pos.trTime = physTime - 600;
    NitrousVeh_ClientReconcile(veh, &old);
    EXPECT_EQ(0.0f, body->linearVelocity[0]);
}

TEST_F(NitrousClientTest, ABodyTenUnitsOffSnapsAndTheJumpFadesOutOfTheRenderPose)
{
    NitrousVehicle *veh = ClientRecord(660);
    ASSERT_NE(nullptr, veh);
    Vec3 origin, angles;
    // This first call sets the record's render time to 1000, so the call at 1000 after the snap
    // counts no time passed and shows the jump still whole.
    NitrousVeh_GetRenderPose(veh, &origin, &angles, 1000);
    const Vec3 start = EntityOrigin(veh);

    // 9.9 away: kept.
    EntityState near = State(Vec3{start.x + 9.9f, start.y, start.z});
    NitrousVeh_ClientReconcile(veh, &near);
    EXPECT_NEAR(start.x, EntityOrigin(veh).x, 1e-3f);
    // 10 away and turned: snapped to the state.
    EntityState far = State(Vec3{start.x + 10.0f, start.y, start.z});
    far.lerp.apos.trBase[1] = 20.0f;
    NitrousVeh_ClientReconcile(veh, &far);
    const Vec3 snapped = EntityOrigin(veh);
    EXPECT_NEAR(start.x + 10.0f, snapped.x, 1e-3f);
    EXPECT_NEAR(start.z, snapped.z, 1e-3f);
    // The offsets are the old pose less the new one: -10 along x and 0 - 20 = -20 in yaw. Added to
    // the body's pose they give back the place where the vehicle was last drawn.
    EXPECT_NEAR(-10.0f, veh->renderOriginOffset.x, 1e-3f);
    EXPECT_NEAR(-20.0f, veh->renderAnglesOffset.y, 1e-3f);

    // The render pose starts where the body was and fades to the new place:
    // the position within 0.25 s, the angles within 0.5 s.
    NitrousVeh_GetRenderPose(veh, &origin, &angles, 1000);
    EXPECT_NEAR(start.x, origin.x, 1e-3f);
    EXPECT_NEAR(0.0f, angles.y, 1e-3f);
    NitrousVeh_GetRenderPose(veh, &origin, &angles, 1125);
    // 125 ms is half of 0.25 s, so 5 of the 10 units are left, and a quarter of 0.5 s, so 15 of
    // the 20 degrees are left.
    EXPECT_NEAR(start.x + 5.0f, origin.x, 1e-3f);
    EXPECT_NEAR(20.0f - 15.0f, angles.y, 1e-3f);
    NitrousVeh_GetRenderPose(veh, &origin, &angles, 1375);
    EXPECT_NEAR(snapped.x, origin.x, 1e-3f) << "a quarter of a second takes the whole position jump";
    // Each call takes its share of what is still left, not of the first jump: 250 ms of 500 halves
    // the remaining 15 to 7.5, which gives 12.5 degrees. A fade along a straight line would
    // already stand at 15.
    EXPECT_NEAR(20.0f - 15.0f * 0.5f, angles.y, 1e-3f);
    NitrousVeh_GetRenderPose(veh, &origin, &angles, 1875);
    EXPECT_NEAR(20.0f, angles.y, 1e-3f) << "half a second takes the whole angle jump";
    EXPECT_NEAR(0.0f, veh->renderAnglesOffset.y, 1e-3f);

    // The server's record is posed by its body alone.
    NitrousVehicle *server = Record(661, "nitrous_car", WHEELED_INFO);
    ASSERT_NE(nullptr, server);
    // An offset is planted that would move the pose by 50 if the server's record used it.
    server->renderOriginOffset = Vec3{50, 0, 0};
    NitrousVeh_GetRenderPose(server, &origin, &angles, 2000);
    EXPECT_NEAR(EntityOrigin(server).x, origin.x, 1e-3f);
}

TEST_F(NitrousClientTest, TheNetworkVelocityIsPrintedOnlyForDevelopers)
{
    NitrousVehicle *veh = ClientRecord(670);
    ASSERT_NE(nullptr, veh);
    EnsureInt("developer", 0);
    testconsole::g_console.clear();
    // A speed of 2 stays below the limit for replacing the velocity, so both calls see the same
    // case and only the setting differs. The printed square is 2 x 2 = 4.
    EntityState state = State(EntityOrigin(veh), {2, 0, 0});
    NitrousVeh_ClientReconcile(veh, &state);
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("Network velocity squared"));
    Dvar_SetIntByName("developer", 1);
    NitrousVeh_ClientReconcile(veh, &state);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Network velocity squared: 4\n"));
    // The setting is put back so that later tests do not run with developer output.
    Dvar_SetIntByName("developer", 0);
}
}   // namespace
