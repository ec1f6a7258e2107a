// Vehicle seats and riders: which seats exist, the use key's reach from the
// entry points, the link into a seat and its refusals (dropped, or reported
// to a script method), the rider's state, the exits through the entry points
// (or over the top), the use hints and the mantle sides.
#include "tests/game/g_dobj_test_support.h"

#include <math.h>

#include <string>

#include "game/g_entity_pool.h"
#include "game/item/g_items.h"
#include "tests/support/weapon_table.h"
#include "tests/vehicles/veh_seats_fixture.h"
#include "vehicles/vehicles.h"

namespace
{
// A van at the origin: body box -56..56 by -34..34, the driver's seat (no
// barrel) turned 30 degrees, two gunners, three passengers; entry points
// "tag_passenger" (inside the body), "tag_enter_gunner1" 70 to the left and
// "tag_enter_back" 90 behind.
const char kVan[] = "bone tag_origin hitbox -56 -34 0 56 34 60\n"
                    "bone tag_body parent tag_origin at 0 0 24\n"
                    "bone tag_wheel_front_left parent tag_origin at 40 30 14\n"
                    "bone tag_wheel_front_right parent tag_origin at 40 -30 14\n"
                    "bone tag_wheel_back_left parent tag_origin at -40 30 14\n"
                    "bone tag_wheel_back_right parent tag_origin at -40 -30 14\n"
                    "bone tag_player parent tag_body at 10 14 20 angles 0 30 0\n"
                    "bone tag_gunner1 parent tag_body at -30 10 26\n"
                    "bone tag_gunner2 parent tag_body at -30 -10 26\n"
                    "bone tag_gunner_barrel1 parent tag_body at -30 10 40 angles 0 90 0\n"
                    "bone tag_passenger parent tag_body at 0 -14 20\n"
                    "bone tag_passenger2 parent tag_body at -20 -14 20\n"
                    "bone tag_passenger3 parent tag_body at -20 14 20\n"
                    "bone tag_enter_gunner1 parent tag_origin at 0 70 0\n"
                    "bone tag_enter_back parent tag_origin at -90 0 0\n"
                    "lod 0 0 test_van_lod0\n"
                    "surface barrel_metal\n"
                    "vert -56 -34 10\nvert 56 -34 10\nvert -56 34 10\nvert 56 34 10\n"
                    "vert -56 -34 40\nvert 56 -34 40\nvert -56 34 40\nvert 56 34 40\n"
                    "tri 0 4 6\ntri 0 6 2\ntri 1 3 7\ntri 1 7 5\ntri 0 1 5\ntri 0 5 4\n"
                    "tri 2 6 7\ntri 2 7 3\ntri 0 2 3\ntri 0 3 1\ntri 4 5 7\ntri 4 7 6\n";

// The van's body without any wheel tags.
const char kPod[] = "bone tag_origin hitbox -56 -34 0 56 34 60\n"
                    "bone tag_body parent tag_origin at 0 0 24\n"
                    "lod 0 0 test_pod_lod0\n"
                    "surface barrel_metal\n"
                    "vert -56 -34 10\nvert 56 -34 10\nvert -56 34 10\n"
                    "tri 0 1 2\n";

enum
{
    PLAYER = 0,
    SECOND_PLAYER = 1,
    VAN = 100,
    BLOCKER = 200,
};

const Vec3 kEntry1{0, 70, 0};

class VehicleSeatTest : public gdobjtest::DObjEntityTest
{
protected:
    void SetUp() override
    {
        DObjEntityTest::SetUp();
        Load(cmtest::SizedWorld(-1024, -1024, 1024, 1024));
        Scr_CreateConstStrings();
        Scr_ResetVm(gdobjtest::kInst);   // the notifies of links and unlinks push their parameters
        EntHandle_Init();
        VEH_ClearVehicles();
        veh_infoTable.count = 0;
        vehseats::AddInfo("defaultvehicle", VEH_HELICOPTER, 1, 1, 0);
        vehseats::AddInfo("van", VEH_WHEELS4, 1, 6, 2);
        // The same body flown: its definition has a fourth passenger whose tag the model lacks.
        vehseats::AddInfo("van_heli", VEH_HELICOPTER, 1, 7, 2);
        std::string error;
        ASSERT_TRUE(vehseats::AddSourceModel("test_van", kVan, &error)) << error;
        ASSERT_TRUE(vehseats::AddSourceModel("test_pod", kPod, &error)) << error;
        player = Player(PLAYER, {0, 149, 0});
    }
    void TearDown() override
    {
        for (GameEntity &ent : g_entities)
        {
            if (ent.client || ent.vehicle)
            {
                EntHandle_SetEnt(&ent.ownerNum, nullptr);
                G_EntUnlink(&ent);
            }
        }
        VEH_ClearVehicles();
        veh_infoTable.count = 0;
        DObjEntityTest::TearDown();
    }
    static GameEntity *Player(int n, const Vec3 &at)
    {
        GameEntity &ent = g_entities[n];
        ent.inUse = 1;
        ent.client = &g_clients[n];
        ent.client->ps.clientNum = n;
        ent.health = 100;
        ent.mins = {-15, -15, 0};
        ent.maxs = {15, 15, 70};
        ent.clipmask = 0x2810011;
        ent.contents = 0x2000000;
        ent.svFlags = 0x18;
        Place(&ent, at);
        return &ent;
    }
    static void Place(GameEntity *ent, const Vec3 &at)
    {
        ent->currentOrigin = at;
        for (int i = 0; i < 3; ++i)
            ent->client->ps.origin[i] = at[i];
        SV_LinkEntity(ent);
    }
    // A usable van of the definition, after its first think.
    GameEntity *Van(const char *type = "van", int n = VAN)
    {
        GameEntity &ent = Modelled(n, "test_van");
        ent.spawnflags = VEH_SPAWNFLAG_USABLE;
        ent.classname = scr_const.script_vehicle;
        ent.health = 1000;
        G_SpawnVehicle(&ent, type, false);
        EXPECT_NE(nullptr, ent.vehicle);
        VEH_InitThink(&ent);
        return &ent;
    }
    // A solid box that blocks a player's way through the point.
    static void Block(int n, const Vec3 &at)
    {
        GameEntity &ent = g_entities[n];
        ent.inUse = 1;
        ent.currentOrigin = at;
        ent.s.lerp.pos.trBase[0] = at.x;
        ent.s.lerp.pos.trBase[1] = at.y;
        ent.s.lerp.pos.trBase[2] = at.z;
        ent.mins = {-8, -8, -8};
        ent.maxs = {8, 8, 8};
        ent.contents = 1;
        ent.svFlags = 0x18;
        SV_LinkEntity(&ent);
    }
    static testerrors::Raised Link(GameEntity *vehicle, GameEntity *who, int seat)
    {
        return testerrors::RaiseOf([&] { VEH_LinkPlayer(vehicle, who, seat); });
    }
    static int Hint(const char *text) { return G_GetHintStringIndex(text); }

    GameEntity *player = nullptr;
};

TEST_F(VehicleSeatTest, SixSeatsWithTwoGunnersGivePassengersFiveToSeven)
{
    const VehicleInfo *van = VEH_GetVehicleInfo(1);
    const bool exists[VEH_SEAT_COUNT] = {true, true, true, false, false, true, true, true, false};
    for (int seat = -1; seat <= VEH_SEAT_COUNT; ++seat)
        EXPECT_EQ(seat >= 0 && seat < VEH_SEAT_COUNT && exists[seat], VEH_SeatExists(van, seat)) << seat;
    VehicleInfo carrier = *van;
    carrier.isDrivable = 0;
    EXPECT_FALSE(VEH_SeatExists(&carrier, 0));
    EXPECT_TRUE(VEH_SeatExists(&carrier, 8)) << "without a driver the sixth seat is a passenger's";

    // A fourth passenger finds nothing, even where scripts seat anywhere.
    GameEntity *vehicle = Van();
    for (int seat : {0, 1, 2, 5, 6})
        vehicle->vehicle->occupant[seat] = 300 + seat;
    EXPECT_EQ(7, VEH_FindFreeSeat(vehicle, player, true, nullptr));
    vehicle->vehicle->occupant[7] = 307;
    EXPECT_EQ(-1, VEH_FindFreeSeat(vehicle, player, true, nullptr));
    EXPECT_EQ(-1, VEH_GetOccupantSeat(vehicle, player));
    EXPECT_EQ(6, VEH_GetOccupantSeat(vehicle, &g_entities[306]));
    EXPECT_EQ(300, VEH_GetDriverEntNum(vehicle));
    EXPECT_EQ(&g_entities[305], VEH_GetSeat(vehicle, 5));
    EXPECT_TRUE(G_IsVehicleSeatOccupied(vehicle, 7));
    const testerrors::Raised raised = testerrors::RaiseOf([&] { G_IsVehicleSeatOccupied(vehicle, 8); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + "G_IsVehicleSeatOccupied() called on invalid seat position\n",
              raised.message);
}

// A helicopter's first think sizes its box round its farthest wheel on
// every axis; one whose model has no wheel tags keeps the box it had.
TEST_F(VehicleSeatTest, AHelicopterWithoutWheelTagsKeepsItsBox)
{
    const float h = sqrtf(40 * 40 + 30 * 30 + 14 * 14) + 1.0f;
    struct Case
    {
        const char *model;
        Vec3 mins;
        Vec3 maxs;
    } cases[] = {
        {"test_van", {-h, -h, -h}, {h, h, h}},
        {"test_pod", {-7, -8, -9}, {7, 8, 9}},
    };
    int n = VAN;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.model);
        GameEntity &ent = Modelled(n++, c.model);
        ent.classname = scr_const.script_vehicle;
        ent.health = 1000;
        G_SpawnVehicle(&ent, "van_heli", false);
        ASSERT_NE(nullptr, ent.vehicle);
        ent.vehicle->mins = Vec3{-7, -8, -9};
        ent.vehicle->maxs = Vec3{7, 8, 9};
        VEH_InitThink(&ent);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(c.mins[i], ent.vehicle->mins[i], 1e-4f) << i;
            EXPECT_NEAR(c.maxs[i], ent.vehicle->maxs[i], 1e-4f) << i;
        }
    }
}

// The use key seats within 80 units of an entry point (horizontally, the
// first free seat only); a script's use seats anywhere; nobody standing
// above the vehicle's box gets a seat.
TEST_F(VehicleSeatTest, TheUseKeySeatsFromSeventyNineUnitsButNotEightyOne)
{
    GameEntity *vehicle = Van();
    struct Case
    {
        Vec3 at;
        bool anySeat;
        int seat;
        int entry;
    } cases[] = {
        {{0, 70 + 79, 0}, false, 0, 1},
        {{0, 70 + 81, 0}, false, -1, -1},
        {{0, 70 + 81, 0}, true, 0, -1},
        {{0, 70 + 79, 90}, false, 0, 1},   // height does not count towards the reach
        {{-90 - 79, 0, 0}, false, 0, 2},
        {{0, 70, vehicle->vehicle->maxs.z + 1}, true, -1, -1},
    };
    for (const Case &c : cases)
    {
        Place(player, c.at);
        int entry = -1;
        EXPECT_EQ(c.seat, VEH_FindFreeSeat(vehicle, player, c.anySeat, &entry)) << c.at.x << " " << c.at.y;
        EXPECT_EQ(c.entry, entry) << c.at.x << " " << c.at.y;
    }

    // The driver's seat taken, the use key seats the first gunner, or nowhere
    // when no entry point is near; later free seats are not tried.
    vehicle->vehicle->occupant[0] = 300;
    Place(player, {0, 70 + 79, 0});
    EXPECT_EQ(1, VEH_FindFreeSeat(vehicle, player, false, nullptr));
    Place(player, {0, 70 + 81, 0});
    EXPECT_EQ(-1, VEH_FindFreeSeat(vehicle, player, false, nullptr));

    // Through the use routine: the script's use ("useby") seats from afar.
    vehicle->vehicle->occupant[0] = VEH_ENTNUM_NONE;
    VEH_Use(vehicle, player, player);
    EXPECT_EQ(-1, VEH_GetOccupantSeat(vehicle, player)) << "out of reach: nothing happens";
    vehicle->inUseByScript = 1;
    VEH_Use(vehicle, player, player);
    vehicle->inUseByScript = 0;
    EXPECT_EQ(0, VEH_GetOccupantSeat(vehicle, player));
    // Used again by the rider: he leaves.
    VEH_Use(vehicle, player, player);
    EXPECT_EQ(-1, VEH_GetOccupantSeat(vehicle, player));
    EXPECT_EQ(0, player->client->ps.eFlags & VEH_EF_RIDING);
    // A vehicle that may be mantled is not used.
    vehicle->vehicle->flags |= VEH_FLAG_MANTLE;
    vehicle->inUseByScript = 1;
    VEH_Use(vehicle, player, player);
    EXPECT_EQ(-1, VEH_GetOccupantSeat(vehicle, player));
}

// What a seated player carries: his seat and vehicle in the player and entity
// states, the owners both ways, the vehicle's riding flags; the driver's seat
// of a model without "tag_barrel" faces the way the seat tag does.
TEST_F(VehicleSeatTest, ALinkWritesTheRidersStateAndAnUnlinkTakesItBack)
{
    GameEntity *vehicle = Van();
    const testerrors::Raised raised = Link(vehicle, player, 0);
    ASSERT_EQ(-1, raised.code) << raised.message;
    const PlayerState &ps = player->client->ps;
    EXPECT_EQ(VAN, ps.viewlocked_entNum);
    EXPECT_EQ(0, ps.vehiclePos);
    EXPECT_EQ(VEH_WHEELS4, ps.vehicleType);
    EXPECT_EQ(VEH_LINKFLAG_SEATED, ps.linkFlags & VEH_LINKFLAG_SEATED);
    EXPECT_EQ(0x84000, ps.eFlags & 0x84000);
    EXPECT_EQ(0, player->s.lerp.u.player.vehicleSeat);
    EXPECT_EQ(VEH_WHEELS4, player->s.lerp.u.player.vehicleType);
    EXPECT_EQ(VAN, player->s.otherEntityNum);
    EXPECT_EQ(vehicle, EntHandle_GetEnt(&player->ownerNum));
    EXPECT_EQ(player, EntHandle_GetEnt(&vehicle->ownerNum));
    EXPECT_EQ(VEH_FLAG_DRIVER, vehicle->vehicle->flags & VEH_FLAG_DRIVER);
    EXPECT_EQ(VEH_ENT_EF_RIDDEN, vehicle->s.lerp.eFlags & VEH_ENT_EF_RIDDEN);
    EXPECT_EQ(PLAYER, vehicle->vehicle->occupant[0]);
    EXPECT_EQ(vehicle, VEH_GetPlayerVehicle(player));
    EXPECT_TRUE(VEH_IsPlayerInsideVehicle(player));
    EXPECT_EQ(0, VEH_GetPlayerSeat(vehicle, player));
    ASSERT_NE(nullptr, player->tagInfo);
    EXPECT_EQ(vehicle, player->tagInfo->parent);
    EXPECT_TRUE(gdobjtest::Near(Vec3{10, 14, 45}, player->currentOrigin)) << player->currentOrigin.z;
    EXPECT_NEAR(30.0f, ps.viewangles[1], 0.01f);
    EXPECT_NEAR(0.0f, ps.viewangles[2], 1e-3f);
    EXPECT_FLOAT_EQ(180.0f, ps.viewAngleClampRange[0]);
    EXPECT_FLOAT_EQ(180.0f, ps.viewAngleClampRange[1]);
    // Scripted air movement or a path: damage reaches the rider.
    vehicle->vehicle->flags |= VEH_FLAG_FOLLOW_PATH;
    EXPECT_FALSE(G_IsPlayerInVehicle(player));
    vehicle->vehicle->flags &= ~VEH_FLAG_FOLLOW_PATH;

    // A passenger joins; the driver leaves and the passenger owns the vehicle.
    GameEntity *other = Player(SECOND_PLAYER, {0, 149, 0});
    ASSERT_EQ(-1, Link(vehicle, other, 5).code);
    EXPECT_EQ(player, EntHandle_GetEnt(&vehicle->ownerNum));
    G_PlayerLeaveVehicle(player);
    EXPECT_EQ(0, ps.eFlags & 0x94000);
    EXPECT_EQ(VEH_ENTNUM_NONE, ps.viewlocked_entNum);
    EXPECT_EQ(0, ps.linkFlags & VEH_LINKFLAG_SEATED);
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&player->ownerNum));
    EXPECT_EQ(nullptr, player->tagInfo);
    EXPECT_EQ(nullptr, VEH_GetPlayerVehicle(player));
    EXPECT_EQ(VEH_ENTNUM_NONE, vehicle->vehicle->occupant[0]);
    EXPECT_EQ(0, vehicle->vehicle->flags & VEH_FLAG_DRIVER);
    EXPECT_EQ(other, EntHandle_GetEnt(&vehicle->ownerNum));
    EXPECT_EQ(VEH_ENT_EF_RIDDEN, vehicle->s.lerp.eFlags & VEH_ENT_EF_RIDDEN);
    VEH_UnlinkPlayer(other, &other->client->ps);
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&vehicle->ownerNum));
    EXPECT_EQ(0, vehicle->s.lerp.eFlags & VEH_ENT_EF_RIDDEN);
}

// The link's refusals: a dead player gets a message only; the others end the
// level, and the checked form that "usevehicle" calls reports them instead,
// changing nothing.
TEST_F(VehicleSeatTest, TheLinksRefusalsAreDropErrorsOrReportedToTheScriptMethod)
{
    GameEntity *vehicle = Van("van_heli");
    GameEntity *other = Player(SECOND_PLAYER, {0, 149, 0});
    ASSERT_EQ(-1, Link(vehicle, other, 1).code);

    player->health = 0;
    testconsole::g_console.clear();
    EXPECT_EQ(-1, Link(vehicle, player, 0).code);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Attempted to link a dead player to a vehicle!\n"));
    EXPECT_EQ(VEH_ENTNUM_NONE, vehicle->vehicle->occupant[0]);
    player->health = 100;

    const std::string marker = ERR_LITERAL_MARKER;
    struct Case
    {
        int seat;
        VehicleSeatEntry why;
        std::string message;
    } cases[] = {
        {-1, VEH_SEAT_ENTRY_NO_SEAT, "VEH_LinkPlayer: No valid seat to attach player too\n"},
        {9, VEH_SEAT_ENTRY_NO_SEAT, "VEH_LinkPlayer: No valid seat to attach player too\n"},
        {8, VEH_SEAT_ENTRY_NO_BONE, "VEH_LinkPlayer: Trying to use vehicle without a bone [tag_passenger4] \n"},
        {1, VEH_SEAT_ENTRY_TAKEN, "VEH_LinkPlayer: Trying to get in seat [tag_gunner1] that is already occupied\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.seat);
        const char *text = nullptr;
        EXPECT_EQ(c.why, VEH_CheckSeatEntry(vehicle, player, c.seat, &text));
        EXPECT_EQ(c.message, text ? text : "");
        const testerrors::Raised raised = Link(vehicle, player, c.seat);
        EXPECT_EQ(ERR_DROP, raised.code);
        EXPECT_EQ(marker + c.message, raised.message);
        text = nullptr;
        EXPECT_FALSE(VEH_UseVehicleSeat(vehicle, player, c.seat, &text));
        EXPECT_EQ(c.message, text ? text : "");
        EXPECT_EQ(0, player->client->ps.eFlags & VEH_EF_RIDING);
        EXPECT_EQ(nullptr, player->tagInfo);
    }

    // A rider asked into another seat by a script leaves his own first.
    EXPECT_TRUE(VEH_UseVehicleSeat(vehicle, player, 5, nullptr));
    EXPECT_EQ(5, VEH_GetOccupantSeat(vehicle, player));
    const char *text = nullptr;
    EXPECT_FALSE(VEH_UseVehicleSeat(vehicle, player, 1, &text)) << "the gunner's seat is still taken";
    EXPECT_EQ(5, VEH_GetOccupantSeat(vehicle, player));
    EXPECT_TRUE(VEH_UseVehicleSeat(vehicle, player, 0, nullptr));
    EXPECT_EQ(0, VEH_GetOccupantSeat(vehicle, player));
    EXPECT_EQ(VEH_ENTNUM_NONE, vehicle->vehicle->occupant[5]);

    // Linked again without leaving, or with an owner: refused.
    EXPECT_EQ(marker + "VEH_LinkPlayer: Player is already using a vehicle\n", Link(vehicle, player, 6).message);
    EXPECT_EQ(-1, Link(vehicle, player, 0).code) << "the seat he holds: nothing to do";
    GameEntity *third = Player(2, {0, 149, 0});
    EntHandle_SetEnt(&third->ownerNum, vehicle);
    EXPECT_EQ(marker + "VEH_LinkPlayer: Player already has an owner\n", Link(vehicle, third, 6).message);
}

// Leaving goes through the first entry point with room: one inside the body
// is pushed 100 units out of its side; all three blocked, the player stands
// on top of the vehicle.
TEST_F(VehicleSeatTest, ExitsGoThroughTheEntryPointsOrOverTheTop)
{
    GameEntity *vehicle = Van();
    const float top = vehicle->vehicle->maxs.z;
    struct Case
    {
        int blocked;   // entry points blocked, from the first
        Vec3 exit;
    } cases[] = {
        {0, {0, -114, 45}},
        {1, {0, 70, 1}},
        {2, {-90, 0, 1}},
        {3, {0, 0, top + 1}},
    };
    const Vec3 blocks[3] = {{0, -114, 74}, {0, 70, 30}, {-90, 0, 30}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.blocked);
        for (int b = 0; b < c.blocked; ++b)
            Block(BLOCKER + b, blocks[b]);
        Place(player, {0, 149, 0});
        ASSERT_EQ(-1, Link(vehicle, player, 5).code);
        const testerrors::Raised raised = testerrors::RaiseOf([&] { G_PlayerLeaveVehicle(player); });
        ASSERT_EQ(-1, raised.code) << raised.message;
        EXPECT_TRUE(gdobjtest::Near(c.exit, player->currentOrigin, 0.25f))   // the floor lies at 0
            << player->currentOrigin.x << " " << player->currentOrigin.y << " " << player->currentOrigin.z;
    }

    // The model box: a point inside on both horizontal axes leaves through the nearest side.
    Vec3 out;
    EXPECT_FALSE(VEH_PushOutOfModelBox({50, 0, 20}, vehicle, &out));
    EXPECT_TRUE(gdobjtest::Near(Vec3{56, 0, 20}, out)) << out.x << " " << out.y;
    EXPECT_TRUE(VEH_PushOutOfModelBox({0, 100, 20}, vehicle, &out));
    EXPECT_TRUE(gdobjtest::Near(Vec3{0, 34, 20}, out)) << out.x << " " << out.y;
}

// Leaving a plane needs no seat; anyone else without one is a drop error,
// as is leaving without riding or without an owner.
TEST_F(VehicleSeatTest, APlanesRiderLeavesWithoutASeat)
{
    GameEntity *vehicle = Van();
    PlayerState &ps = player->client->ps;
    const std::string marker = ERR_LITERAL_MARKER;
    EXPECT_EQ(marker + "VEH_UnlinkPlayer: Player is not using a vehicle or turret attached to vehicle\n",
              testerrors::RaiseOf([&] { VEH_UnlinkPlayer(player, &ps); }).message);
    ps.eFlags |= VEH_EF_RIDING;
    EXPECT_EQ(marker + "VEH_UnlinkPlayer: Player doesn't has an owner.\n",
              testerrors::RaiseOf([&] { VEH_UnlinkPlayer(player, &ps); }).message);
    EntHandle_SetEnt(&player->ownerNum, vehicle);
    EXPECT_EQ(marker + "VEH_UnlinkPlayer: Player is not in a vehicle seat\n",
              testerrors::RaiseOf([&] { VEH_UnlinkPlayer(player, &ps); }).message);
    veh_infoTable.infos[vehicle->vehicle->infoIndex].type = VEH_PLANE;
    const testerrors::Raised raised = testerrors::RaiseOf([&] { VEH_UnlinkPlayer(player, &ps); });
    EXPECT_EQ(-1, raised.code) << raised.message;
    EXPECT_EQ(0, ps.eFlags & VEH_EF_RIDING);
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&player->ownerNum));
}

// The hint follows the seat the use key would give; none under water, none
// for a rider or a player with an owner; a vehicle that may be mantled
// offers the mantle from any side but above.
TEST_F(VehicleSeatTest, TheUseHintNamesTheSeatTheUseKeyWouldGive)
{
    GameEntity *vehicle = Van();
    Place(player, {0, 70 + 79, 0});
    const char *side = nullptr;
    EXPECT_EQ(Hint("PLATFORM_USEVEHICLE"), VEH_GetUseHint(vehicle, player, &side));
    EXPECT_STREQ("left", side);
    vehicle->vehicle->occupant[0] = 300;
    EXPECT_EQ(Hint("PLATFORM_USEVEHICLEGUNNER"), VEH_GetUseHint(vehicle, player, nullptr));
    vehicle->vehicle->occupant[1] = vehicle->vehicle->occupant[2] = 301;
    EXPECT_EQ(Hint("PLATFORM_RIDEVEHICLE"), VEH_GetUseHint(vehicle, player, nullptr));
    player->client->ps.waterLevel = 3;
    EXPECT_EQ(-1, VEH_GetUseHint(vehicle, player, nullptr));
    player->client->ps.waterLevel = 2;
    EXPECT_EQ(Hint("PLATFORM_RIDEVEHICLE"), VEH_GetUseHint(vehicle, player, nullptr));
    Place(player, {0, 70 + 81, 0});
    EXPECT_EQ(-1, VEH_GetUseHint(vehicle, player, nullptr));

    vehicle->vehicle->flags |= VEH_FLAG_MANTLE;
    EXPECT_EQ(Hint("PLATFORM_MANTLEVEHICLE"), VEH_GetUseHint(vehicle, player, nullptr));
    Place(player, {0, 0, 500});
    EXPECT_EQ(-1, VEH_GetUseHint(vehicle, player, &side)) << "right above: no side";
    EXPECT_STREQ("invalid", side);
    vehicle->vehicle->flags &= ~VEH_FLAG_MANTLE;

    Place(player, {0, 70 + 79, 0});
    vehicle->contents &= ~0x200000;
    EXPECT_EQ(-1, VEH_GetUseHint(vehicle, player, nullptr)) << "not usable";
    vehicle->contents |= 0x200000;
    EntHandle_SetEnt(&player->ownerNum, vehicle);
    EXPECT_EQ(-1, VEH_GetUseHint(vehicle, player, nullptr)) << "with an owner";
}

// The side comes from the cosines of half the file's mantle angles (front
// 60, back 90, left and right 120 degrees), tested in that order.
TEST_F(VehicleSeatTest, MantleSidesComeFromTheCosines)
{
    GameEntity *vehicle = Van();
    const float deg = 3.14159265f / 180.0f;
    struct Case
    {
        float angle;   // of the player about the vehicle, from its front, counter-clockwise
        int side;
    } cases[] = {
        {0, 0},   {29, 0},    {31, 2},    {89, 2},   {-31, 3},  {-89, 3}, {134, 2},
        {136, 1}, {180, 1},   {-136, 1},  {-134, 3}, {-120, 3},
    };
    for (const Case &c : cases)
    {
        Place(player, {100 * cosf(c.angle * deg), 100 * sinf(c.angle * deg), 0});
        EXPECT_EQ(c.side, VEH_GetMantleSide(vehicle, player)) << c.angle;
    }
    Place(player, {0, 0, 100});
    EXPECT_EQ(4, VEH_GetMantleSide(vehicle, player));
    // The vehicle's own heading turns the sides with it.
    vehicle->currentAngles.y = 90;
    Place(player, {0, 100, 0});
    EXPECT_EQ(0, VEH_GetMantleSide(vehicle, player));
}

// The seat change that player movement finishes (action 2 while the
// animation stage is below 8) lands in the seat of the player state; a later
// action 2 takes the rider out; other actions do nothing.
TEST_F(VehicleSeatTest, TheVehicleActionFinishesASeatChangeOrLeaves)
{
    GameEntity *vehicle = Van();
    ASSERT_EQ(-1, Link(vehicle, player, 0).code);
    PlayerState &ps = player->client->ps;
    ps.eFlags |= VEH_EF_CHANGING_SEAT;
    ps.vehiclePos = 6;
    ps.vehicleAnimStage = 3;
    ps.vehicleAnimBoneIndex = 7;
    VEH_HandlePlayerVehicleAction(&ps, player, 1);
    EXPECT_EQ(0, VEH_GetOccupantSeat(vehicle, player));
    VEH_HandlePlayerVehicleAction(&ps, player, 2);
    EXPECT_EQ(6, VEH_GetOccupantSeat(vehicle, player));
    EXPECT_EQ(VEH_ENTNUM_NONE, vehicle->vehicle->occupant[0]) << "the old seat is given up";
    EXPECT_EQ(0, ps.eFlags & VEH_EF_CHANGING_SEAT);
    EXPECT_EQ(0, ps.vehicleAnimStage);
    EXPECT_EQ(0, ps.vehicleAnimBoneIndex);
    ps.vehicleAnimStage = 8;
    VEH_HandlePlayerVehicleAction(&ps, player, 2);
    EXPECT_EQ(-1, VEH_GetOccupantSeat(vehicle, player));
    EXPECT_EQ(0, ps.eFlags & VEH_EF_RIDING);
}

// What the game reads of a vehicle: the seats' weapons, the look-at texts of
// "setvehiclelookattext", the team and the flags; a seat's occupant set by a script.
TEST_F(VehicleSeatTest, TheGameReadsTheSeatsWeaponsLookAtTextsAndTeam)
{
    GameEntity *vehicle = Van();
    EXPECT_EQ(77, VEH_SetSeatOccupantEntNum(vehicle, 5, 77));
    EXPECT_EQ(77, vehicle->vehicle->occupant[5]);
    EXPECT_EQ(0, VEH_GetSeatWeapon(vehicle, 5)) << "passengers have none";
    EXPECT_EQ(0, VEH_GetSeatWeapon(vehicle, 3)) << "no such seat";
    EXPECT_EQ(0, VEH_GetDefFlags(&g_entities[50]));
    vehicle->vehicle->flags = VEH_FLAG_MANTLE;
    EXPECT_EQ(VEH_FLAG_MANTLE, VEH_GetDefFlags(vehicle));
    EXPECT_EQ(nullptr, VEH_GetLookAtString(vehicle, 0));
    vehicle->vehicle->targetNames[1] = scr_const.script_vehicle;
    EXPECT_STREQ("script_vehicle", VEH_GetLookAtString(vehicle, 1));
    EXPECT_EQ(nullptr, VEH_GetLookAtString(vehicle, 2));
    vehicle->vehicle->targetNames[1] = 0;
    vehicle->vehicle->team = 2;
    EXPECT_EQ(2, VEH_GetTeam(vehicle));
}
// A gunner looks about within his weapon's arcs, his view level with the
// seat; a driver whose turret clamps his view keeps within its spans about
// the vehicle's heading; the seats' weapons name their own use hints.
TEST_F(VehicleSeatTest, SeatWeaponsGiveTheViewArcsAndTheUseHints)
{
    const WeaponTable saved = bg_weaponTable;
    weapontest::ResetTestWeaponTable();
    WeaponDef &gun = weapontest::testWeaponDefs[3];
    gun.leftArc = 60;
    gun.rightArc = 20;
    gun.topArc = 30;
    gun.bottomArc = 10;
    gun.useHintString = "GUNNER_HINT";
    gun.useHintStringIndex = 7;
    VehicleInfo &info = veh_infoTable.infos[1];
    info.gunnerWeaponIndex[0] = 3;
    info.turretClampPlayerView = 1;
    info.turretVertSpanUp = 15;
    info.turretVertSpanDown = 5;
    info.turretHorizSpanLeft = 40;
    info.turretHorizSpanRight = 20;
    GameEntity *vehicle = Van();
    // The gunner's barrel pitched 20 degrees by the gun's controller (the
    // skeleton is posed once a frame, so before anything reads it).
    vehicle->s.lerp.u.vehicle.gunnerAngles[0].pitch = 20.0f;
    EXPECT_EQ(3, VEH_GetSeatWeapon(vehicle, 1));
    EXPECT_EQ(0, VEH_GetSeatWeapon(vehicle, 2));

    Place(player, {0, 70 + 79, 0});
    vehicle->vehicle->occupant[0] = 300;
    EXPECT_EQ(7, VEH_GetUseHint(vehicle, player, nullptr)) << "the gunner weapon's own hint";
    vehicle->vehicle->occupant[0] = VEH_ENTNUM_NONE;

    ASSERT_EQ(-1, Link(vehicle, player, 1).code);
    const PlayerState &ps = player->client->ps;
    EXPECT_FLOAT_EQ(10.0f, ps.viewAngleClampBase[0]);   // (top - bottom) / 2
    EXPECT_FLOAT_EQ(20.0f, ps.viewAngleClampBase[1]);   // (left - right) / 2
    EXPECT_FLOAT_EQ(20.0f, ps.viewAngleClampRange[0]);
    EXPECT_FLOAT_EQ(40.0f, ps.viewAngleClampRange[1]);
    EXPECT_NEAR(0.0f, ps.viewangles[0], 0.01f);
    EXPECT_NEAR(0.0f, ps.viewangles[1], 0.01f);
    // Leaving, the gunner looks along his barrel.
    G_PlayerLeaveVehicle(player);
    EXPECT_NEAR(0.0f, AngleDelta(20.0f, ps.viewangles[0]), 0.01f) << ps.viewangles[0] << " " << ps.viewangles[1];

    vehicle->vehicle->angles.y = 30.0f;
    ASSERT_EQ(-1, Link(vehicle, player, 0).code);
    EXPECT_FLOAT_EQ(10.0f, ps.viewAngleClampRange[0]);   // pitch -15 to 5 about the heading
    EXPECT_FLOAT_EQ(30.0f, ps.viewAngleClampRange[1]);   // yaw -20 to 40
    EXPECT_FLOAT_EQ(355.0f, ps.viewAngleClampBase[0]);
    EXPECT_FLOAT_EQ(40.0f, ps.viewAngleClampBase[1]);
    bg_weaponTable = saved;
}

}   // namespace
