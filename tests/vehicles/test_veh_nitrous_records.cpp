// Physics vehicle records and their parameters: the pool's free and active
// lists, shared owners, the pool's limit, the built-in block, wheel slots by
// traction and the body and wheels built from a model.
#include "tests/vehicles/veh_nitrous_fixture.h"

#include <stddef.h>

#include <vector>

namespace
{
using nitroustest::NitrousTest;
using nitroustest::TANK_INFO;
using nitroustest::WHEELED_INFO;

// The pool hands out the most recently freed record before it cuts a new one, and each record
// handed out becomes the head of the active list. The test follows both lists through an acquire,
// a free and another acquire.
TEST_F(NitrousTest, FreedRecordsAreReusedFirstAndLiveOnesHeadTheActiveList)
{
    NitrousVehicle *a = NitrousVeh_Acquire(-1);
    NitrousVehicle *b = NitrousVeh_Acquire(-1);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b) << "owner id -1 never shares";
    EXPECT_EQ(b, NitrousVeh_ActiveHead());
    EXPECT_EQ(a, b->next);
    EXPECT_EQ(b, a->prev);
    EXPECT_EQ(2, NitrousVeh_ActiveCount());
    // The record's address must be a multiple of 16.
    EXPECT_EQ(0u, (uintptr_t)a % 16);

    // The field is made dirty before the free, so the zero checked after the reuse shows a real
    // reset and not a value that was never touched.
    a->throttle = 0.7f;
    // This counts the records cut from the pool so far. It must stay the same over a free and an
    // acquire, since the freed record serves the new request.
    const int carved = NitrousVeh_CarvedCount();
    NitrousVeh_Free(a);
    EXPECT_EQ(1, NitrousVeh_ActiveCount());
    EXPECT_EQ(nullptr, b->next);
    NitrousVehicle *c = NitrousVeh_Acquire(-1);
    EXPECT_EQ(a, c) << "the freed record comes back first";
    EXPECT_EQ(carved, NitrousVeh_CarvedCount());
    EXPECT_EQ(c, NitrousVeh_ActiveHead());
    // Reset: no body, no upright, no offsets, counted once.
    EXPECT_EQ(0.0f, c->throttle);
    // The whole flag word is compared, so no other flag may survive from the record's former use.
    EXPECT_EQ(NITROUS_FLAG_NO_BODY, c->flags);
    EXPECT_EQ(nullptr, c->upright);
    EXPECT_EQ(0, c->renderTime);
    EXPECT_EQ(0.0f, c->renderOriginOffset.x);
    EXPECT_EQ(1, c->refCount);
    EXPECT_EQ(-1, c->ownerId);
}

// A second acquire with the same owner id returns the live record and raises its count instead of
// taking another one. Each holder therefore has to release it once.
TEST_F(NitrousTest, AnOwnerIdSharesItsRecordByCount)
{
    NitrousVehicle *first = NitrousVeh_Acquire(12);
    NitrousVehicle *again = NitrousVeh_Acquire(12);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, again);
    EXPECT_EQ(2, first->refCount);
    EXPECT_EQ(12, first->ownerId);
    EXPECT_EQ(1, NitrousVeh_ActiveCount());
    NitrousVehicle *other = NitrousVeh_Acquire(13);
    EXPECT_NE(first, other);

    // The vehicle free drops one reference; the last frees the record.
    Vehicle veh = {};
    veh.physVehicle = first;
    VEH_FreePhysicsVehicle(&veh);
    // The vehicle's pointer is cleared even though the record lives on for its other holder.
    EXPECT_EQ(nullptr, veh.physVehicle);
    EXPECT_EQ(1, first->refCount);
    EXPECT_EQ(2, NitrousVeh_ActiveCount());
    // The pointer is set again to play the second holder. This call takes the count from 1 to 0,
    // and the record leaves the active list while the one for owner 13 stays.
    veh.physVehicle = first;
    VEH_FreePhysicsVehicle(&veh);
    EXPECT_EQ(1, NitrousVeh_ActiveCount());
    EXPECT_EQ(other, NitrousVeh_ActiveHead());
}

TEST_F(NitrousTest, ATwentyFirstPhysicsVehicleRunsWithoutARecordWithAWarning)
{
    // The records are kept so that the pool stays full through the test and one of them can be
    // given back at the end.
    std::vector<NitrousVehicle *> held;
    for (int i = 0; i < NITROUS_MAX_RECORDS; ++i)
    {
        NitrousVehicle *veh = NitrousVeh_Acquire(-1);
        ASSERT_NE(nullptr, veh) << i;
        held.push_back(veh);
    }
    EXPECT_LE(NitrousVeh_CarvedCount(), NITROUS_MAX_RECORDS);
    EXPECT_EQ(nullptr, NitrousVeh_Acquire(-1));
    // An owner id helps only when a live record already has it. Nothing holds 700, so this needs a
    // new record and fails like the call before.
    EXPECT_EQ(nullptr, NitrousVeh_Acquire(700));

    GameEntity &ent = VehicleEntity(700, "nitrous_car", WHEELED_INFO);
    testconsole::g_console.clear();
    VEH_CreatePhysicsVehicle(&ent);
    EXPECT_EQ(nullptr, ent.vehicle->physVehicle);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("no physics vehicle record left for vehicle 700"));
    // The think's pose read falls back to the motion models' state.
    EXPECT_FALSE(VEH_ReadPhysicsPose(&ent));
    EXPECT_FALSE(VEH_HasPhysicsState(ent.vehicle));
    testconsole::g_console.clear();
    // A later try fails in the same way but without a second message, so a vehicle that tries
    // again does not fill the console.
    VEH_CreatePhysicsVehicle(&ent);
    EXPECT_EQ("", testconsole::g_console) << "warned once";
    // The next level (or a loaded game) empties the vehicle pool and warns again.
    VEH_ClearVehicles();
    // The entity's vehicle went with the pool, so it is made again; ent still refers to entity
    // 700.
    VehicleEntity(700, "nitrous_car", WHEELED_INFO);
    VEH_CreatePhysicsVehicle(&ent);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("no physics vehicle record left for vehicle 700"))
        << "warned again on the next level";

    // One free record is enough for the next try to succeed, and it is the very record just given
    // back.
    NitrousVeh_Free(held.back());
    VEH_CreatePhysicsVehicle(&ent);
    EXPECT_EQ(held.back(), ent.vehicle->physVehicle);
    EXPECT_TRUE(VEH_HasPhysicsState(ent.vehicle));
}

// The block's 60 words in their order, with the built-in defaults.
TEST_F(NitrousTest, TheBuiltInBlockHoldsTheSixtyWordsInOrder)
{
    // The table's order is part of the check: entry i must lie at byte i x 4, so maxSpeed is at 0,
    // accel at 4 and tireDampHand, entry 23, at 92. A member moved or inserted among these breaks
    // the test.
    struct Word
    {
        size_t offset;
        float value;
    } words[] = {
        {offsetof(NitrousParams, maxSpeed), 1100},       {offsetof(NitrousParams, accel), 300},
        {offsetof(NitrousParams, reverseScale), 0.8f},   {offsetof(NitrousParams, steerAngleMax), 0.6f},
        {offsetof(NitrousParams, steerSpeed), 5},        {offsetof(NitrousParams, wheelRadius), 15},
        {offsetof(NitrousParams, suspSpringK), 20},      {offsetof(NitrousParams, suspDampK), 1},
        {offsetof(NitrousParams, suspAdj), 10},          {offsetof(NitrousParams, suspHardLimit), 23},
        {offsetof(NitrousParams, tireFricFwd), 2.5f},    {offsetof(NitrousParams, tireFricSide), 2.3f},
        {offsetof(NitrousParams, tireFricBrake), 2.3f},  {offsetof(NitrousParams, tireFricHandBrake), 0},
        {offsetof(NitrousParams, bodyMass), 1},          {offsetof(NitrousParams, rollStability), 10},
        {offsetof(NitrousParams, rollResistance), 100},  {offsetof(NitrousParams, uprightStrength), 50},
        {offsetof(NitrousParams, tiltFakey), 0.25f},     {offsetof(NitrousParams, peelOutMaxSpeed), 150},
        {offsetof(NitrousParams, inertiaScaleX), 1},     {offsetof(NitrousParams, tireDampCoast), 10},
        {offsetof(NitrousParams, tireDampBrake), 100},   {offsetof(NitrousParams, tireDampHand), 10000},
    };
    const NitrousParams &p = veh_defaultPhysicsParams;
    const uint8_t *base = (const uint8_t *)&p;
    for (int i = 0; i < (int)(sizeof(words) / sizeof(words[0])); ++i)
    {
        EXPECT_EQ((size_t)i * 4, words[i].offset) << "word " << i;
        // The value is read through the raw offset and not through the member, which ties the
        // default to its place in the block.
        EXPECT_EQ(words[i].value, *(const float *)(base + words[i].offset)) << "word " << i;
    }
    EXPECT_EQ(24u * 4, offsetof(NitrousParams, tractionType));
    EXPECT_EQ(VEH_TRACTION_ALL, p.tractionType);
    // Words 25 to 46 start as zero, among them the bounds that begin at word 41. The loop stops
    // before 47, where the mass centre offset has a z of 20.
    for (int w = 25; w < 47; ++w)
        EXPECT_EQ(0u, *(const uint32_t *)(base + w * 4)) << "word " << w;
    EXPECT_EQ(41u * 4, offsetof(NitrousParams, bboxMin));
    EXPECT_EQ(47u * 4, offsetof(NitrousParams, massCenterOffset));
    EXPECT_EQ(0.0f, p.massCenterOffset[0]);
    EXPECT_EQ(0.0f, p.massCenterOffset[1]);
    EXPECT_EQ(20.0f, p.massCenterOffset[2]);
    EXPECT_EQ(50u * 4, offsetof(NitrousParams, buoyancyBoxMin));
    EXPECT_EQ(56u * 4, offsetof(NitrousParams, waterSpeedMax));
    // Words 50 to 59 cover the buoyancy box and the water values. A box of zeros counts as no box,
    // which the buoyancy test at the end relies on.
    for (int w = 50; w < 60; ++w)
        EXPECT_EQ(0u, *(const uint32_t *)(base + w * 4)) << "word " << w;
    // 60 words of 4 bytes make 240, so no padding or extra member may slip in.
    EXPECT_EQ(240u, sizeof(NitrousParams));
    // A record made without a definition takes the built-in block.
    NitrousVehicle *veh = NitrousVeh_Acquire(-1);
    ASSERT_NE(nullptr, veh);
    // The record points at the shared block itself and holds no copy of it.
    EXPECT_EQ(&veh_defaultPhysicsParams, veh->params);
}

TEST_F(NitrousTest, WheelSlotsTakeTheirRolesByTractionAndTanksSteerEveryWheel)
{
    const uint32_t S = NITROUS_WHEEL_STEERS, D = NITROUS_WHEEL_DRIVEN, H = NITROUS_WHEEL_HAND_BRAKE,
                   B = NITROUS_WHEEL_BRAKED;
    // Slots 0, 1, 4 and 5 steer, 2 and 3 take the hand brake, and all six take the brake. Traction
    // decides the drive alone: front drives 0 and 1, back drives 2 and 3, all drives every slot. A
    // tank adds steering to 2 and 3 and changes nothing else.
    struct Case
    {
        int traction;
        bool tank;
        uint32_t flags[NITROUS_WHEEL_COUNT];
    } cases[] = {
        {VEH_TRACTION_FRONT, false, {S | D | B, S | D | B, H | B, H | B, S | B, S | B}},
        {VEH_TRACTION_BACK, false, {S | B, S | B, H | D | B, H | D | B, S | B, S | B}},
        {VEH_TRACTION_ALL, false, {S | D | B, S | D | B, H | D | B, H | D | B, S | D | B, S | D | B}},
        {VEH_TRACTION_ALL, true, {S | D | B, S | D | B, S | H | D | B, S | H | D | B, S | D | B, S | D | B}},
        {VEH_TRACTION_BACK, true, {S | B, S | B, S | H | D | B, S | H | D | B, S | B, S | B}},
    };
    for (const Case &c : cases)
        for (int slot = 0; slot < NITROUS_WHEEL_COUNT; ++slot)
            EXPECT_EQ(c.flags[slot], NitrousVeh_WheelRoleFlags(slot, c.traction, c.tank))
                << "traction " << c.traction << " tank " << c.tank << " slot " << slot;
    EXPECT_STREQ("tag_wheel_front_left", nitrous_wheelSlots[0].tag);
    EXPECT_STREQ("tag_wheel_middle_right", nitrous_wheelSlots[5].tag);
}

TEST_F(NitrousTest, AFourBoneModelGetsSlotsZeroToThreeAndOneWithoutBonesNoWheels)
{
    NitrousVehicle *car = Record(300, "nitrous_car", WHEELED_INFO);
    ASSERT_NE(nullptr, car);
    ASSERT_NE(nullptr, car->body);
    // Masking both flags checks two things at once: the created flag is set and the no-body flag
    // is gone.
    EXPECT_EQ(NITROUS_FLAG_BODY_CREATED, car->flags & (NITROUS_FLAG_BODY_CREATED | NITROUS_FLAG_NO_BODY));
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_NE(nullptr, car->wheel[slot]) << slot;
    // The model has no middle wheel bones, so the last two slots stay empty. Code that walks the
    // slots has to expect null entries.
    EXPECT_EQ(nullptr, car->wheel[4]);
    EXPECT_EQ(nullptr, car->wheel[5]);
    EXPECT_EQ(car, car->body->vehicle) << "the body leads back to its record";
    // Making the body leaves an empty command pending, so the first input step after it starts
    // from neutral controls.
    EXPECT_EQ(1, car->hasCmd);
    EXPECT_EQ(60.0f, car->wheelPose[0].m[3][0]);
    EXPECT_EQ(-30.0f, car->wheelPose[3].m[3][1]);
    EXPECT_EQ(0.0f, car->wheelPose[4].m[3][0]);

    // Mounts: the bone plus the mass-centre offset, raised by radius less
    // the suspension mount (15 - 10).
    const float *com = car->body->geomOffset[3];
    const VT_WheelConstraint *front = car->wheel[0];
    EXPECT_NEAR(60.0f + com[0], front->anchor[0], 1e-4f);
    EXPECT_NEAR(10.0f + com[2] + 5.0f, front->anchor[2], 1e-4f);
    EXPECT_EQ(-1.0f, front->suspensionAxis[2]);
    EXPECT_EQ(1.0f, front->axle[1]);
    EXPECT_EQ(15.0f, front->p[0]);
    EXPECT_EQ(2.5f, front->p[1]);
    EXPECT_EQ(2.3f, front->p[2]);
    EXPECT_EQ(23.0f, front->p[5]);
    EXPECT_EQ(10.0f, front->p[6]);
    EXPECT_EQ(10.0f, front->p[7]);
    // Spring share 2 x (1 - |x| / B) with B the 100 between front and back bones.
    const float w = 2.0f * (1.0f - fabsf(front->anchor[0]) / 100.0f);
    EXPECT_NEAR(20.0f * w, front->p[3], 1e-3f);
    EXPECT_NEAR(1.0f * w, front->p[4], 1e-4f);
    EXPECT_NEAR(100.0f, car->wheelbase, 1e-3f);
    EXPECT_NEAR(60.0f + com[0], car->frontAxleX, 1e-3f);
    // The front axle's point is the middle between the left and right wheels, so y is 0 on a model
    // with even sides.
    EXPECT_NEAR(0.0f, car->frontAxleY, 1e-4f);
    EXPECT_EQ(300.0f, car->engineForce);
    EXPECT_EQ(10000.0f, car->handBrakeDamping);
    EXPECT_EQ(100.0f, car->brakeDamping);
    EXPECT_EQ(10.0f, car->coastDamping);
    EXPECT_EQ(10.0f, car->body->body->maxSpeed) << "a wheeled vehicle turns at most 10 rad/s";

    // Missing wheel bones do not stop the body from being made; the vehicle is then a plain box
    // without wheels.
    NitrousVehicle *box = Record(301, "nitrous_box", WHEELED_INFO);
    ASSERT_NE(nullptr, box);
    ASSERT_NE(nullptr, box->body);
    EXPECT_EQ(0, WheelCount(box));

    NitrousVehicle *tank = Record(302, "nitrous_six", TANK_INFO);
    ASSERT_NE(nullptr, tank);
    EXPECT_EQ(NITROUS_FLAG_TANK, tank->flags & NITROUS_FLAG_TANK);
    EXPECT_EQ(6, WheelCount(tank));
    // The limit is kept in radians: 90 degrees a second is about 1.571, far below the 10 of a
    // wheeled vehicle.
    EXPECT_NEAR(90.0f * 0.017453292f, tank->body->body->maxSpeed, 1e-5f) << "a tank turns at its rotRate";
}

// The chassis' geometry is marked as a vehicle's: a model's bounds box, and
// a physics collision map of two boxes (a compound) on the list and both parts.
TEST_F(NitrousTest, TheBodysGeometryAndEveryPartOfACompoundAreMarkedAsAVehicles)
{
    NitrousVehicle *car = Record(305, "nitrous_car", WHEELED_INFO);
    ASSERT_NE(nullptr, car);
    ASSERT_NE(nullptr, car->body);
    ASSERT_EQ(PHYS_GEOM_AABB, car->body->geom->get_type());
    EXPECT_EQ(1, car->body->geom->is_vehicle);

    // This record is made without a body because the collision map has to be swapped in before the
    // geometry is built from it.
    NitrousVehicle *compound = Record(306, "nitrous_car", WHEELED_INFO, false);
    ASSERT_NE(nullptr, compound);
    ASSERT_NE(nullptr, compound->model);
    PhysCollmapGeom boxes[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        boxes[i].type = PHYS_COLLMAP_BOX;
        boxes[i].origin = {i ? 30.0f : -30.0f, 0.0f, 20.0f};
        boxes[i].halfLengths = {20.0f, 25.0f, 10.0f};
    }
    PhysCollmap map = {};
    map.count = 2;
    map.geoms = boxes;
    PhysCollmap *const saved = compound->model->physCollmap;
    compound->model->physCollmap = &map;
    NitrousVeh_CreateBody(compound);
    // The model's own map goes back before any check that could leave the test early. The map used
    // here lives on the stack, and the model must not keep a pointer to it.
    compound->model->physCollmap = saved;
    ASSERT_NE(nullptr, compound->body);
    const phys_gjk_geom *geom = compound->body->geom;
    ASSERT_EQ(PHYS_GEOM_LIST, geom->get_type());
    EXPECT_EQ(1, geom->is_vehicle);
    int parts = 0;
    // Marking the list alone is not enough, so each part is checked too, and the count shows that
    // both boxes made it into the compound.
    for (const phys_gjk_geom *m = static_cast<const gjk_geom_list_t *>(geom)->first; m; m = m->next, ++parts)
        EXPECT_EQ(1, m->is_vehicle) << "part " << parts;
    EXPECT_EQ(2, parts);
}

TEST_F(NitrousTest, ADefinitionReloadRebuildsEveryRecordWithoutNewWheels)
{
    NitrousVehicle *car = Record(310, "nitrous_car", WHEELED_INFO);
    ASSERT_NE(nullptr, car);
    VT_WheelConstraint *wheels[NITROUS_WHEEL_COUNT];
    // The pointers are copied to show that the reload changes the existing wheels in place. New
    // ones would show in this comparison or in the count of live constraints.
    memcpy(wheels, car->wheel, sizeof(wheels));
    const int live = VT_GetWheelConstraintCount();
    car->steerAngle = 0.3f;
    // The record points at this block, but its wheels and engine force hold values worked out
    // earlier. The edit reaches them through the reload.
    Params(WHEELED_INFO).wheelRadius = 20.0f;
    Params(WHEELED_INFO).accel = 400.0f;
    NitrousVeh_ReloadAll();
    EXPECT_EQ(live, VT_GetWheelConstraintCount());
    EXPECT_EQ(0, memcmp(wheels, car->wheel, sizeof(wheels)));
    EXPECT_EQ(20.0f, car->wheel[0]->p[0]);
    EXPECT_EQ(400.0f, car->engineForce);
    // The reload also sets the steering back to straight, so the 0.3 from before does not carry
    // over.
    EXPECT_EQ(0.0f, car->steerAngle);
}

TEST_F(NitrousTest, DestroyingTheBodyKeepsItsTransformAndForgetsItsWheels)
{
    NitrousVehicle *car = Record(320, "nitrous_car", WHEELED_INFO);
    ASSERT_NE(nullptr, car);
    const int bodies = Phys_ObjCount(PHYS_OBJ_KIND_GENERAL);
    // The position has to be read now, because the body is gone after the call and only the
    // record's saved transform still holds it.
    const float x = car->body->body->transform[3][0];
    NitrousVeh_DestroyBody(car, 0);
    EXPECT_EQ(nullptr, car->body);
    EXPECT_EQ(bodies - 1, Phys_ObjCount(PHYS_OBJ_KIND_GENERAL));
    // The wheel pointers must be cleared with the body, or the record would still lead to
    // constraints of a body that no longer exists.
    EXPECT_EQ(0, WheelCount(car));
    EXPECT_EQ(nullptr, car->upright);
    EXPECT_TRUE(car->flags & NITROUS_FLAG_NO_BODY);
    EXPECT_EQ(x, car->savedTransform[3][0]);
    NitrousVeh_DestroyBody(car, 0);   // nothing left: nothing happens

    // The next step builds it again.
    NitrousVeh_Step(car, 0.05f);
    ASSERT_NE(nullptr, car->body);
    EXPECT_EQ(4, WheelCount(car));
    EXPECT_TRUE(car->flags & NITROUS_FLAG_STEPPED);
    // The flag keeps the physics from putting the body to sleep.
    EXPECT_TRUE(car->body->body->flags & VT_BODY_KEEP_AWAKE);
}
}   // namespace

namespace
{
TEST_F(NitrousTest, ABuoyancyBoxMakesTheBodyFloatOnItAndNoneSinksIt)
{
    // This record is made while the block has no box. The order matters, because both records
    // share the block and the car's checks must come before the box is filled in.
    NitrousVehicle *car = Record(330, "nitrous_car", WHEELED_INFO);
    ASSERT_NE(nullptr, car);
    PhysVehicleWater water;
    EXPECT_FALSE(NitrousVeh_GetWater(car, &water)) << "no box: floats by its shape like any object";
    // 0.9 x 800 = 720, less than the body's weight under a gravity of 800.
    EXPECT_EQ(720, car->body->floatForce) << "0.9 of gravity: it sinks";

    NitrousParams &p = Params(WHEELED_INFO);
    const float mins[3] = {-50, -30, 0}, maxs[3] = {70, 30, 20};
    // The box is written into the shared block before the second record is made, since the float
    // force is chosen when the body is built.
    memcpy(p.buoyancyBoxMin, mins, sizeof(mins));
    memcpy(p.buoyancyBoxMax, maxs, sizeof(maxs));
    NitrousVehicle *boat = Record(331, "nitrous_car", WHEELED_INFO);
    ASSERT_NE(nullptr, boat);
    // 1.1 x 800 = 880, more than the weight, so the body rises until it floats on its box.
    EXPECT_EQ(880, boat->body->floatForce) << "1.1 of gravity: it floats";
    boat->throttle = 0.5f;
    ASSERT_TRUE(NitrousVeh_GetWater(boat, &water));
    EXPECT_EQ(nullptr, water.def) << "the water keys drive nothing";
    EXPECT_EQ(0.5f, water.throttle);
    EXPECT_EQ(-50.0f, water.buoyancyMins[0]);
    EXPECT_EQ(20.0f, water.buoyancyMaxs[2]);
    // The pointer comes from the body and not from the test's own variable, so this also checks
    // the link from the body back to its record.
    EXPECT_TRUE(phys_vehicleWater(boat->body->vehicle, &water)) << "the physics reads the record tied to its body";
}
}   // namespace
