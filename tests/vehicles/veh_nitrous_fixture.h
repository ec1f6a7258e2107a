// Physics vehicles on models served from memory: a four-wheeled car, a
// six-wheeled one and a box without wheel bones, two definitions (a "4 wheel"
// and a tank) in the table, and the physics world set up.
#pragma once

#include <gtest/gtest.h>

#include <math.h>

#include "tests/game/g_dobj_test_support.h"
#include "vehicles/veh_nitrous_local.h"

namespace nitroustest
{
// Indices into veh_infoTable.infos. SetUp fills both entries and sets the table's count to 2, so a
// further definition needs a larger count there too.
enum
{
    WHEELED_INFO = 0,
    TANK_INFO = 1,
};

// Registers a setting the test needs when no subsystem of this program has.
inline void EnsureInt(const char *name, int value)
{
    if (!Dvar_FindVar(name))
        Dvar_RegisterInt(name, value, INT_MIN, INT_MAX, 0, "test setting");
    // Set even when the setting was already registered, since registration gives its value only to
    // a new one. A test thus starts from this value whatever ran before it.
    Dvar_SetIntByName(name, value);
}

inline void EnsureBool(const char *name, bool value)
{
    if (!Dvar_FindVar(name))
        Dvar_RegisterBool(name, value, 0, "test setting");
    Dvar_SetBoolByName(name, value);
}

// Wheels of "nitrous_car": front 60 ahead, back 40 behind, 30 to each side, 10 up.
class NitrousTest : public gdobjtest::DObjEntityTest
{
protected:
    void SetUp() override
    {
        DObjEntityTest::SetUp();
        StartPhysics();
        EnsureInt("g_speed", 190);
        EnsureInt("vehControlMode", 0);
        EnsureBool("sv_clientSideVehicles", false);
        VEH_ClearVehicles();
        using modeltest::Child;
        using modeltest::Root;
        gdobjtest::AddModel("nitrous_car",
                            {Root("tag_origin"), Child("tag_wheel_front_left", 0, {60, 30, 10}),
                             Child("tag_wheel_front_right", 0, {60, -30, 10}),
                             Child("tag_wheel_back_left", 0, {-40, 30, 10}),
                             Child("tag_wheel_back_right", 0, {-40, -30, 10})});
        gdobjtest::AddModel("nitrous_six",
                            {Root("tag_origin"), Child("tag_wheel_front_left", 0, {60, 30, 10}),
                             Child("tag_wheel_front_right", 0, {60, -30, 10}),
                             Child("tag_wheel_back_left", 0, {-40, 30, 10}),
                             Child("tag_wheel_back_right", 0, {-40, -30, 10}),
                             Child("tag_wheel_middle_left", 0, {10, 30, 10}),
                             Child("tag_wheel_middle_right", 0, {10, -30, 10})});
        gdobjtest::AddModel("nitrous_box", {Root("tag_origin"), Child("tag_lid", 0, {0, 0, 10})});
        // Taken before the count is overwritten below, so that TearDown can put it back.
        savedInfoCount = veh_infoTable.count;
        Info(WHEELED_INFO, "nitrous_car", VEH_WHEELS4);
        // "nitrous_tank" names a definition only; no model of that name is added. A test pairs
        // model and definition itself through Record, for example "nitrous_six" with TANK_INFO.
        Info(TANK_INFO, "nitrous_tank", VEH_TANK);
        veh_infoTable.count = 2;
    }
    void TearDown() override
    {
        // The head is read anew on each turn, so the loop relies on NitrousVeh_Free taking the
        // record off the active list. The body goes first, while the record still points to it.
        while (NitrousVehicle *veh = NitrousVeh_ActiveHead())
        {
            NitrousVeh_DestroyBody(veh, 0);
            NitrousVeh_Free(veh);
        }
        VEH_ClearVehicles();
        veh_infoTable.count = savedInfoCount;
        // The settings return to the values SetUp gives them, not to what they held before the
        // test.
        Dvar_SetIntByName("g_speed", 190);
        Dvar_SetIntByName("vehControlMode", 0);
        Dvar_SetBoolByName("sv_clientSideVehicles", false);
        DObjEntityTest::TearDown();
    }

    static void Info(int index, const char *name, int type)
    {
        VehicleInfo &info = veh_infoTable.infos[index];
        memset(&info, 0, sizeof(info));
        I_strncpyz(info.name, name, (int)sizeof(info.name));
        info.type = type;
        info.isNitrous = 1;
        info.rotRate = 90.0f;
        // Must come after the memset, which would wipe the parameters again.
        VEH_InitPhysicsParams(&info.nitrous);
    }
    // A reference into the table: a test can change a number here before Record passes the same
    // entry to NitrousVeh_InitServer.
    static NitrousParams &Params(int index) { return veh_infoTable.infos[index].nitrous; }

    // A vehicle entity of the model and definition, with its record set up
    // for the server (no body yet).
    static GameEntity &VehicleEntity(int n, const char *model, int infoIndex, const Vec3 &origin = {0, 0, 100})
    {
        GameEntity &ent = Modelled(n, model, origin);
        // Entity numbers that differ by a multiple of VEH_MAX_VEHICLES share one slot, and the
        // later call takes it over. Vehicles used together need numbers that don't collide.
        Vehicle *veh = &g_vehicles[n % VEH_MAX_VEHICLES];
        veh->entNum = n;
        veh->infoIndex = (int16_t)infoIndex;
        veh->physVehicle = nullptr;
        ent.vehicle = veh;
        return ent;
    }
    // Null when no record can be acquired; the entity then keeps its Vehicle with a null
    // physVehicle. With withBody false, Moving and Pitched must not be called, as both reach
    // through veh->body.
    static NitrousVehicle *Record(int n, const char *model, int infoIndex, bool withBody = true)
    {
        GameEntity &ent = VehicleEntity(n, model, infoIndex);
        NitrousVehicle *veh = NitrousVeh_Acquire(n);
        if (!veh)
            return nullptr;
        NitrousVeh_InitServer(veh, &ent, &Params(infoIndex));
        ent.vehicle->physVehicle = veh;
        if (withBody)
            NitrousVeh_CreateBody(veh);
        return veh;
    }
    // The body moving along its forward axis at a speed (units/s).
    static void Moving(NitrousVehicle *veh, float forwardSpeed)
    {
        VT_Body *body = veh->body->body;
        // Row 0 of the transform is the forward axis, so call Pitched before Moving. With a
        // forward z of 0.6, a speed of 100 gives the velocity (80, 0, 60); a negative speed drives
        // backwards.
        for (int i = 0; i < 3; ++i)
            body->linearVelocity[i] = body->transform[0][i] * forwardSpeed;
    }
    // The body pitched about its left axis so its forward axis climbs by z.
    static void Pitched(NitrousVehicle *veh, float forwardZ)
    {
        VT_Body *body = veh->body->body;
        // Keeps the axes at unit length: 0.6 gives c = 0.8, forward (0.8, 0, 0.6) and up (-0.6, 0,
        // 0.8). forwardZ must lie in -1 to 1, or the root is NaN. Any earlier yaw is lost, since
        // forward has no y part; row 3 is left alone.
        const float c = sqrtf(1.0f - forwardZ * forwardZ);
        const float forward[3] = {c, 0.0f, forwardZ}, left[3] = {0.0f, 1.0f, 0.0f}, up[3] = {-forwardZ, 0.0f, c};
        for (int i = 0; i < 3; ++i)
        {
            body->transform[0][i] = forward[i];
            body->transform[1][i] = left[i];
            body->transform[2][i] = up[i];
        }
    }
    // Puts the wheels in slots below the number on the ground and lifts the rest, leaving their
    // other flags as they are. On four wheels in slots 0 to 3, a 3 grounds slots 0 to 2 and clears
    // slot 3. An empty slot is skipped but still uses up its place in the number.
    static void SetGround(NitrousVehicle *veh, int cornerWheelsDown)
    {
        for (int slot = 0; slot < NITROUS_WHEEL_COUNT; ++slot)
        {
            VT_WheelConstraint *wheel = veh->wheel[slot];
            if (!wheel)
                continue;
            if (slot < cornerWheelsDown)
                wheel->flags |= NITROUS_WHEEL_ON_GROUND;
            else
                wheel->flags &= ~(uint32_t)NITROUS_WHEEL_ON_GROUND;
        }
    }
    static int WheelCount(const NitrousVehicle *veh)
    {
        int count = 0;
        // A slot without a wheel is null, so gaps between slots don't matter.
        for (const VT_WheelConstraint *wheel : veh->wheel)
            count += wheel ? 1 : 0;
        return count;
    }

    int16_t savedInfoCount = 0;
};
}   // namespace nitroustest
