// Collision maps matched to vehicles by model name, the entity information
// and debug circles vehicles draw, and the vehicle entity the methods take.
#include <math.h>

#include <string>
#include <vector>

#include "client/client.h"
#include "clientgame/clientgame.h"
#include "collision/cm_local.h"
#include "tests/game/g_frame_fixture.h"
#include "tests/support/test_console.h"
#include "vehicles/vehicles.h"

using namespace gframetest;

namespace
{
// Checks how script vehicles take the brush model of a collision map entity, which entities the
// vehicle methods accept, and what the debug drawing puts in the line and string pools. The
// fixture names two vehicle models, swaps in a small clip model table and empties the pools. Tests
// spawn entities through its helpers, call the vehicle code, then read the entity, the console
// text or the pools. The records, clip map and pools are global, so teardown resets them for the
// next test.
enum
{
    JEEP_MODEL = 40,
    TANK_MODEL = 41,
    COLLMAP_MODEL = 42,
};

class VehicleWorldTest : public GameFrameTest
{
protected:
    void BeforeInit() override { Scr_CreateConstStrings(); }
    void SetUp() override
    {
        GameFrameTest::SetUp();
        VEH_ClearVehicles();
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
        CG_ResetStandInLocalView();
        SV_SetConfigstring(CS_MODELS + JEEP_MODEL, "vehicle_jeep");
        SV_SetConfigstring(CS_MODELS + TANK_MODEL, "vehicle_tank");
        // Three inline models: the world, a body 40 by 20 by 16, and a third.
        savedModels = cm_clipMap.cmodels;
        savedCount = cm_clipMap.numSubModels;
        // Zeroed first, so that models 0 and 2 stay without bounds or brush contents and only
        // model 1 is filled in.
        memset(models, 0, sizeof(models));
        models[1].mins = {-20, -10, 0};
        models[1].maxs = {20, 10, 16};
        models[1].leaf.brushContents = 1;
        // The clip map now points into this fixture object, so TearDown has to put the old pointer
        // back before the object goes.
        cm_clipMap.cmodels = models;
        cm_clipMap.numSubModels = 3;
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        // Entities a test left behind still point into g_vehicles, so the links are cut before the
        // records are cleared.
        for (GameEntity &ent : g_entities)
            ent.vehicle = nullptr;
        VEH_ClearVehicles();
        cm_clipMap.cmodels = savedModels;
        cm_clipMap.numSubModels = savedCount;
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
        CG_ResetStandInLocalView();
        GameFrameTest::TearDown();
    }

    // A vehicle entity on record slot, of the model given, broadcast so that
    // it links without a world's clusters.
    static GameEntity *Vehicle_(int slot, int model, int spawnflags = 0)
    {
        GameEntity *ent = G_Spawn();
        Scr_SetStringFromText("script_vehicle", &ent->classname);
        ent->model = (uint16_t)model;
        ent->spawnflags = spawnflags;
        ent->svFlags = SVF_BROADCAST;
        // Bit 1 of the spawnflags makes the vehicle usable. That shows again after a collmap is
        // applied: 0xa00000 with the bit, 0x800000 without.
        ent->contents = (spawnflags & 1) ? VEH_CONTENTS_USABLE : VEH_CONTENTS;
        ent->mins = {-8, -8, 0};
        ent->maxs = {8, 8, 32};
        ent->vehicle = &g_vehicles[slot];
        // Entity and record must name each other: the entity points to its record, and a record
        // whose entNum is VEH_ENTNUM_NONE counts as unused.
        g_vehicles[slot].entNum = ent->s.number;
        // Linked last, once the bounds and contents it is linked with are set.
        SV_LinkEntity(ent);
        return ent;
    }
    static GameEntity *Collmap(const char *modelName, int brushModel)
    {
        GameEntity *ent = G_Spawn();
        Scr_SetStringFromText("script_vehicle_collmap", &ent->classname);
        // All collmaps share this one configstring, so a second call also renames the model of the
        // first. Keep to one collmap at a time.
        SV_SetConfigstring(CS_MODELS + COLLMAP_MODEL, modelName);
        ent->model = COLLMAP_MODEL;
        ent->s.index = brushModel;
        return ent;
    }
    static std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        const ClDebugStringPool &pool = *CL_GetServerDebugStringPool();
        for (int i = 0; i < pool.count; ++i)
            texts.push_back(pool.strings[i].text);
        return texts;
    }
    static const ClDebugLinePool &Lines() { return *CL_GetServerDebugLinePool(); }

    ClipModel models[3];
    ClipModel *savedModels = nullptr;
    int savedCount = 0;
};

TEST_F(VehicleWorldTest, AVehicleTakesTheBrushModelOfTheCollmapOfItsModelName)
{
    // A match ignores case and a leading folder, whether it ends in a slash or a backslash. Rows
    // that aren't applied keep the contents the helper gave, 0x12080.
    struct Case
    {
        const char *collmapModel;
        int brushModel;
        int spawnflags;
        bool applied;
        int contents;
    } cases[] = {
        {"xmodel/Vehicle_Jeep", 1, 0, true, 0x800000},
        {"xmodel\\vehicle_jeep", 1, 1, true, 0xa00000},
        {"VEHICLE_JEEP", 1, 0, true, 0x800000},
        {"vehicle_tank", 1, 0, false, 0x12080},         // another model's
        {"xmodelvehicle_jeep", 1, 0, false, 0x12080},   // no folder separator
        {"vehicle_jeep", 0, 0, false, 0x12080},         // no brush model: warned
        {"vehicle_jeep", 9, 0, false, 0x12080},         // past the map's models: warned
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.collmapModel) + " *" + std::to_string(c.brushModel));
        testconsole::g_console.clear();
        GameEntity *collmap = Collmap(c.collmapModel, c.brushModel);
        GameEntity *jeep = Vehicle_(0, JEEP_MODEL, c.spawnflags);
        VEH_ApplyCollmap(jeep);
        EXPECT_EQ(c.contents, jeep->contents);
        EXPECT_EQ(c.applied ? 1 : 0, jeep->s.index);
        EXPECT_EQ(c.applied ? 1 : 0, jeep->bmodel);
        // 20 is the upper x bound of inline model 1, 8 that of the box the helper set.
        EXPECT_EQ(c.applied ? 20.0f : 8.0f, jeep->maxs.x);
        const bool warned = testconsole::g_console.find("WARNING: Cannot use empty vehicle collmap for [vehicle_jeep]\n") !=
                            std::string::npos;
        // A warning is due only when the names match but the brush model can't be used, here 0 and
        // 9. The tank and the name without a separator have brush model 1 and are passed over
        // silently.
        EXPECT_EQ(!c.applied && c.brushModel != 1, warned) << testconsole::g_console;
        G_FreeEntity(collmap);
        // The link is cut before the entity is freed and the records are cleared after it, so each
        // row starts again with slot 0.
        jeep->vehicle = nullptr;
        G_FreeEntity(jeep);
        VEH_ClearVehicles();
    }
}

TEST_F(VehicleWorldTest, TheGameStartAppliesCollmapsToEveryUsedRecordOnly)
{
    Collmap("vehicle_jeep", 1);
    GameEntity *jeep = Vehicle_(3, JEEP_MODEL);
    GameEntity *tank = Vehicle_(7, TANK_MODEL);
    GameEntity *released = Vehicle_(9, JEEP_MODEL);
    // The entity still points to record 9 and has the jeep's model, so the missing entity number
    // alone must keep the collmap off it.
    g_vehicles[9].entNum = VEH_ENTNUM_NONE;
    VEH_ApplyCollmaps();
    EXPECT_EQ(VEH_CONTENTS_COLLMAP, jeep->contents);
    EXPECT_EQ(VEH_CONTENTS, tank->contents);
    EXPECT_EQ(VEH_CONTENTS, released->contents);
}

TEST_F(VehicleWorldTest, TheVehicleMethodsTakeOnlyScriptVehiclesWithARecord)
{
    GameEntity *jeep = Vehicle_(0, JEEP_MODEL);
    EXPECT_EQ(jeep, VEH_GetVehicleEntity(jeep->s.number));
    GameEntity *plain = G_Spawn();
    Scr_SetStringFromText("script_model", &plain->classname);
    GameEntity *bare = G_Spawn();
    Scr_SetStringFromText("script_vehicle", &bare->classname);
    // The first entity has the wrong class, the second the right class but no record. 5000 lies
    // past the entities, so it must be turned down before it is used as an index, with the same
    // text as a wrong class.
    struct Case
    {
        int number;
        std::string message;
    } cases[] = {
        {plain->s.number, "entity " + std::to_string(plain->s.number) + " is not a script_vehicle\n"},
        {bare->s.number, "entity " + std::to_string(bare->s.number) + " doesn't have a script_vehicle\n"},
        {5000, "entity 5000 is not a script_vehicle\n"},
    };
    for (const Case &c : cases)
    {
        const testerrors::Raised raised = testerrors::RaiseOf([&] { EXPECT_EQ(nullptr, VEH_GetVehicleEntity(c.number)); });
        EXPECT_NE(std::string::npos, raised.message.find(c.message)) << raised.message;
    }
}

TEST_F(VehicleWorldTest, EntityInformationShowsTheGoalMotionAndSpeedsInMilesPerHour)
{
    GameEntity *jeep = Vehicle_(0, JEEP_MODEL);
    Vehicle *veh = jeep->vehicle;
    veh->origin = jeep->currentOrigin = {0, 0, 0};
    jeep->absmin = {-10, -10, 0};
    jeep->absmax = {10, 10, 40};
    // One mile per hour is 17.6 units a second, so 176 shows as 10.0 and 352 as 20.0. The
    // accelerations are divided the same way: 17.6, 35.2 and 52.8 show as 1.0, 2.0 and 3.0. The
    // yaw values are shown as they are.
    veh->speed = 176.0f;
    veh->goalSpeed = 352.0f;
    veh->accel = {0, 17.6f, 0};
    veh->accelRate = 35.2f;
    veh->decelRate = 52.8f;
    // A 3-4-5 triangle from the origin: the distance is the root of 900 + 1600, which is 50.
    veh->goalPos = {30, 40, 0};
    veh->angularVelocity.y = 12.5f;
    veh->yawSpeed = 90.0f;
    veh->yawAccel = 25.0f;
    veh->yawDecel = 15.0f;
    veh->angles.y = 45.0f;
    veh->goalYawSet = 1;
    veh->goalYaw = 180.0f;
    const float view[3] = {0, 0, 100};
    Dvar_SetFloat(gdvar.g_entinfo_scale, 2.0f, DVAR_SOURCE_INTERNAL);
    Dvar_SetFloat(gdvar.g_entinfo_maxdist, 2048.0f, DVAR_SOURCE_INTERNAL);

    Dvar_SetInt(gdvar.g_entinfo, 1, DVAR_SOURCE_INTERNAL);
    VEH_EntInfo(jeep, view);
    const std::vector<std::string> expected = {
        "speed cur: 10.0, goal: 20.0",
        "accel: 1.0 maxAccel 2.0 maxDecel 3.0",
        "<30.0 40.0 0.0> distToGoal: 50.0",
        "yaw speed: 12.5, goal: 90.0",
        "yaw accel: 25.0, decel: 15.0",
        "goalyaw 180.0, current 45.0",
    };
    EXPECT_EQ(expected, Texts());
    const ClDebugStringPool &strings = *CL_GetServerDebugStringPool();
    // The text grows with distance to keep its size on screen: dvar scale 2 times the 100 units
    // from the view to the entity's origin, times the factor, gives about 0.62.
    const float scale = 2.0f * 100.0f * 0.003103525f;
    EXPECT_FLOAT_EQ(scale, strings.strings[0].scale);
    // The first text sits halfway up the absolute box, which runs from 0 to 40.
    EXPECT_FLOAT_EQ(20.0f, strings.strings[0].origin.z);
    // Each further text goes 12 times the scale lower, about 7.45 here, so the second is near
    // 12.55.
    EXPECT_FLOAT_EQ(20.0f - 12.0f * scale, strings.strings[1].origin.z);
    // Kept from mode 1, which draws both kinds, so that mode 4 can be held to the same number of
    // lines.
    const int motionLines = Lines().count;
    EXPECT_GT(motionLines, 3);   // cross, circle, velocity, accel

    // Text alone; nothing past the largest distance; lines alone from 4 on.
    struct Case
    {
        int mode;
        float maxDistance;
        // The view is 100 away, so a limit of 99 hides everything in mode 1, while mode 4 still
        // draws its lines with the distance at 0.
        bool lines, texts;
    } cases[] = {{3, 2048, false, true}, {1, 99, false, false}, {4, 0, true, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.mode);
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
        Dvar_SetInt(gdvar.g_entinfo, c.mode, DVAR_SOURCE_INTERNAL);
        Dvar_SetFloat(gdvar.g_entinfo_maxdist, c.maxDistance, DVAR_SOURCE_INTERNAL);
        VEH_EntInfo(jeep, view);
        EXPECT_EQ(c.lines ? motionLines : 0, Lines().count);
        EXPECT_EQ(c.texts ? expected.size() : 0u, Texts().size());
    }
    // The test calls the function directly; this makes sure the handler table leads to the same
    // one.
    EXPECT_EQ(VEH_EntInfo, entityHandlers[VEH_HANDLER_THINK].entinfo);
}

TEST_F(VehicleWorldTest, VehicleDebugDrawsTheUseReachRoundTheEntity)
{
    GameEntity *jeep = Vehicle_(0, JEEP_MODEL);
    jeep->currentOrigin = {100, 0, 0};
    jeep->vehicle->origin = {100, 0, 0};
    jeep->vehicle->maxs = {40, 40, 80};
    // With the dvar still off nothing may be drawn, so the lines counted later come from the
    // second call.
    VEH_DrawDebug(jeep);
    EXPECT_EQ(0, Lines().count);
    Dvar_SetBoolByName("g_vehicleDebug", true);
    VEH_DrawDebug(jeep);
    // Switched off before the ASSERT, which leaves the test on failure and would let the dvar stay
    // on for later tests.
    Dvar_SetBoolByName("g_vehicleDebug", false);
    ASSERT_GT(Lines().count, 0);
    // The box's upright circle reaches 40 from its middle; the use reach lies flat at 128.
    bool reach = false, upright = false;
    for (int i = 0; i < Lines().count; ++i)
    {
        const Vec3 &p = Lines().lines[i].start;
        const float flat = hypotf(p.x - 100.0f, p.y);
        // Measured in the ground plane from the entity at x 100: a start point at (228, 0, 0) is
        // 128 away and flat, so it counts.
        reach |= fabsf(flat - 128.0f) < 0.5f && fabsf(p.z) < 0.01f;
        // The box is 80 high, so its middle is at z 40; a start point at (100, 0, 80) is 40 from
        // it and counts.
        upright |= fabsf(Vec3Distance(p, Vec3{100, 0, 40}) - 40.0f) < 0.5f;
    }
    EXPECT_TRUE(reach);
    EXPECT_TRUE(upright);
}
}   // namespace
