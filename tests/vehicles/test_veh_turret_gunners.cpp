// The gunner seats: aim within the weapon's arcs (a rider's view at once,
// a target at the gunner's rate), heat that silences an overheated gun,
// the two flashes together or in turn with their events, and the refusals
// of a gun that cannot fire.
#include "tests/vehicles/veh_turret_fixture.h"

#include "game/weapon/g_weapon_fire.h"
#include "game/weapon/g_weapons.h"

#include <math.h>

using namespace vehturret;

namespace
{
class VehicleGunnerTest : public GunVehicleTest
{
protected:
    // One think of the gunner's aim or fire.
    static void Aim(GameEntity *ent)
    {
        NewFrame();
        VEH_AimGunners(ent);
    }
    static bool Fire(GameEntity *ent)
    {
        NewFrame();
        VEH_GunnersFire(ent);
        return ent->vehicle->gunner[0].fireCooldown > 0 &&
               ent->vehicle->gunner[0].fireCooldown == BG_GetWeaponDef(Info().gunnerWeaponIndex[0])->fireTime;
    }
    static const LerpEntityStateVehicleGunnerAngles &Gun(GameEntity *ent)
    {
        return ent->s.lerp.u.vehicle.gunnerAngles[0];
    }
};

TEST_F(VehicleGunnerTest, ARidersViewIsTakenAtOnceWithinTheWeaponsArcs)
{
    GameEntity *ent = Spawn();
    GameEntity *rider = Seat(ent, 1);
    PlayerState &ps = rider->client->ps;
    const struct
    {
        float viewPitch, viewYaw, pitch, yaw;
    } cases[] = {
        {5, 10, 5, 10},       // inside the arcs
        {-50, -80, -30, -60}, // above and right of them: top arc 30, right arc 60
        {40, 75, 20, 60},     // below and left: bottom arc 20, left arc 60
        {0, 200, 0, -60},     // behind, over the right shoulder
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.viewPitch) + " " + std::to_string(c.viewYaw));
        ps.viewangles[0] = c.viewPitch;
        ps.viewangles[1] = c.viewYaw;
        Aim(ent);
        EXPECT_NEAR(c.pitch, Gun(ent).pitch, 0.01f);
        EXPECT_NEAR(c.yaw, Gun(ent).yaw, 0.01f);
    }
    // The body's turn is the frame: the same view seen from a body turned 30 left.
    ent->vehicle->angles.y = 30;
    ps.viewangles[0] = 0;
    ps.viewangles[1] = 40;
    Aim(ent);
    EXPECT_NEAR(10.0f, Gun(ent).yaw, 0.01f);
    // While he changes seats the gun goes back to its rest.
    ps.eFlags |= 0x10000;
    Aim(ent);
    EXPECT_NEAR(0.0f, Gun(ent).yaw, 0.01f);
}

TEST_F(VehicleGunnerTest, ATargetIsFollowedAtTheGunnersRateAndClampedToTheArc)
{
    GameEntity *ent = Spawn();
    VehicleGunnerTarget &target = ent->vehicle->gunnerTarget[0];
    target.hasTarget = 1;
    target.entNum = VEH_ENTNUM_NONE;
    target.position = Vec3Add(Tag(ent, "tag_gunner_barrel1"), Vec3{0, 1000, 0});   // 90 left
    std::vector<std::string> steps;
    for (int i = 0; i < 23; ++i)
    {
        Aim(ent);
        steps.push_back(std::to_string(ent->vehicle->gunner[0].aimState) + " " + Notifies());
    }
    // 60 degrees a second, 3 a think, stopped by the left arc of 60 in the 20th.
    EXPECT_NEAR(60.0f, Gun(ent).yaw, 0.01f);
    EXPECT_EQ("2 ", steps[18]);
    EXPECT_EQ("1 ", steps[19]);
    EXPECT_EQ("0 turret_rotate_stopped 0", steps[20]);
    EXPECT_EQ("0 ", steps[21]);

    // An entity target (with its offset) outranks the rider's view.
    GameEntity *rider = Seat(ent, 1);
    rider->client->ps.viewangles[1] = -30;
    GameEntity &other = g_entities[TARGET];
    other.inUse = 1;
    other.currentOrigin = Vec3Add(Tag(ent, "tag_gunner_barrel1"), Vec3{1000, 0, -100});
    target.entNum = TARGET;
    target.offset = {0, 0, 100};
    Aim(ent);
    EXPECT_NEAR(57.0f, Gun(ent).yaw, 0.01f);
    // The vehicle dead, the state winds down.
    ent->health = 0;
    Aim(ent);
    EXPECT_NEAR(57.0f, Gun(ent).yaw, 0.01f);
    EXPECT_EQ(VEH_AIM_STOPPED, ent->vehicle->gunner[0].aimState);
}

TEST_F(VehicleGunnerTest, AnOverheatedGunIsSilentUntilItCoolsToTheEndValue)
{
    WeaponDef &mg = weapontest::testWeaponDefs[MG];
    mg.overheatWeapon = 1;
    mg.overheatRate = 50;
    mg.cooldownRate = 25;
    mg.overheatEndVal = 20;
    GameEntity *ent = Spawn();
    GameEntity *rider = Seat(ent, 1);
    rider->client->buttons = 1;
    const VehicleGunner &gunner = ent->vehicle->gunner[0];
    std::vector<int> shots;
    int overheatedAt = 0;
    for (int think = 1; think <= 110; ++think)
    {
        if (Fire(ent))
            shots.push_back(think);
        if (gunner.overheated && !overheatedAt)
        {
            overheatedAt = think;
            EXPECT_EQ(100.0f, gunner.heat);
        }
    }
    // 2.5 a think reaches 100 in the 40th think (2 s); every other think fires until then.
    EXPECT_EQ(40, overheatedAt);
    ASSERT_GE(shots.size(), 21u);
    EXPECT_EQ(1, shots[0]);
    EXPECT_EQ(39, shots[19]);
    // Cooling 1.25 a think from 100 to 20 takes 64 thinks of silence.
    EXPECT_NEAR(104, shots[20], 1);
    EXPECT_TRUE(G_HasUsedWeapon(RIDER, MG));

    // Let go, it cools; with the perk it heats at 0.7 of the rate.
    rider->client->buttons = 0;
    for (int think = 0; think < 100; ++think)
        Fire(ent);
    EXPECT_EQ(0.0f, gunner.heat);
    EXPECT_EQ(0, gunner.overheated);
    rider->client->ps.perks |= 1u << 23;
    rider->client->buttons = 1;
    int thinks = 0;
    while (!gunner.overheated && thinks < 100)
    {
        Fire(ent);
        ++thinks;
    }
    EXPECT_EQ(58, thinks) << "35 a second, 1.75 a think";
}

// A gunner's movement treats the seat's gun as his weapon, and his view of
// its heat is the seat's.
TEST_F(VehicleGunnerTest, AGunnersWeaponAndItsHeatAreTheSeats)
{
    WeaponDef &mg = weapontest::testWeaponDefs[MG];
    mg.overheatWeapon = 1;
    mg.heatIndex = 2;
    GameEntity *ent = Spawn();
    ent->contents = VEH_CONTENTS_USABLE;   // a vehicle players ride
    GameEntity *rider = Seat(ent, 1);
    ent->vehicle->occupant[1] = VEH_ENTNUM_NONE;   // taken again the way a player takes it
    rider->client->ps.clientNum = RIDER;
    VEH_LinkPlayer(ent, rider, 1);
    PlayerState &ps = rider->client->ps;
    ASSERT_EQ(1, ps.vehiclePos);
    ps.weapon = 0;
    EXPECT_EQ(MG, G_GetPlayerActiveWeapon(&ps, 0));
    ent->vehicle->gunner[0].heat = 42.0f;
    ent->vehicle->gunner[0].overheated = 1;
    NewFrame();
    G_UpdateWeaponHeat(rider);
    EXPECT_EQ(42.0f, ps.heatpercent[2]);
    EXPECT_EQ(1, ps.overheat[2]);
    mg.overheatWeapon = 0;
    mg.heatIndex = 0;
}

TEST_F(VehicleGunnerTest, TwoFlashesFireTogetherOrOneAShotInTurn)
{
    // The event numbers the clients know.
    EXPECT_EQ(163, EV_FIRE_GUNNER_1);
    EXPECT_EQ(166, EV_FIRE_GUNNER_4);
    EXPECT_EQ(167, EV_FIRE_GUNNER_1A);
    EXPECT_EQ(170, EV_FIRE_GUNNER_4A);
    EXPECT_EQ(19, EV_RELOAD_START);
    EXPECT_EQ(20, EV_RELOAD_END);
    GameEntity *ent = Spawn();
    VehicleGunner &gunner = ent->vehicle->gunner[0];
    EXPECT_EQ(VEH_GUNNER_SECOND_FLASH, gunner.flags) << "the model has tag_flash_gunner1a";
    GameEntity *rider = Seat(ent, 1);
    rider->client->buttons = 1;
    NewEvents(ent);
    std::vector<std::vector<int>> events;
    for (int think = 0; think < 4; ++think)
    {
        Fire(ent);
        events.push_back(NewEvents(ent));
    }
    EXPECT_EQ((std::vector<std::vector<int>>{{167, 163}, {}, {167, 163}, {}}), events);

    gunner.flags |= VEH_GUNNER_ALTERNATE;
    events.clear();
    for (int think = 0; think < 6; ++think)
    {
        Fire(ent);
        events.push_back(NewEvents(ent));
    }
    EXPECT_EQ((std::vector<std::vector<int>>{{167}, {}, {163}, {}, {167}, {}}), events);
    EXPECT_EQ(RIDER, ent->s.eventParms[(ent->s.eventSequence - 1) & 3]) << "the shooter";

    // Firing disabled: nothing.
    gunner.flags |= VEH_GUNNER_NO_FIRE;
    gunner.fireCooldown = 0;
    VEH_FireGunner(nullptr, ent, 0);
    EXPECT_TRUE(NewEvents(ent).empty());
}

TEST_F(VehicleGunnerTest, AGunThatCannotFireIsRefusedWithItsMessage)
{
    GameEntity *ent = Spawn();
    I_strncpyz(Info().gunnerWeapon[0], "nosuchgun", sizeof(Info().gunnerWeapon[0]));
    Info().gunnerWeaponIndex[0] = 0;
    testerrors::Raised raised = testerrors::RaiseOf([&] { VEH_FireGunner(nullptr, ent, 0); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + "Invalid gunner weapon specified for [guntank] gunner [0][nosuchgun]\n",
              raised.message);

    Info().gunnerWeaponIndex[0] = GRENADE;
    raised = testerrors::RaiseOf([&] { VEH_FireGunner(nullptr, ent, 0); });
    EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + "Vehicle gunners only support bullet weapons and projectile weapons\n",
              raised.message);

    Info().gunnerWeaponIndex[0] = MG;
    ent->vehicle->bones.gunnerFlash[0] = -1;
    EXPECT_EQ("Missing tag_flash_gunner1 for [guntank]\n",
              ScrTest_Catch(kInst, [&] { VEH_FireGunner(nullptr, ent, 0); }));
    EXPECT_TRUE(NewEvents(ent).empty());

    ent->health = 0;
    raised = testerrors::RaiseOf([&] { VEH_FireGunner(nullptr, ent, 0); });
    EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + "Vehicle must have health to control the turret", raised.message);
}

TEST_F(VehicleGunnerTest, ARocketGunLaunchesFromTheFlashWithTheVehiclesVelocity)
{
    GameEntity *ent = Spawn();
    Info().gunnerWeaponIndex[0] = ROCKET;
    ent->vehicle->velocity = {100, 0, 0};
    NewEvents(ent);
    VEH_FireGunner(nullptr, ent, 0);
    EXPECT_EQ((std::vector<int>{167}), NewEvents(ent));
    EXPECT_EQ(ent->s.number, ent->s.eventParms[(ent->s.eventSequence - 1) & 3]) << "no rider: the vehicle shoots";
    EXPECT_EQ(500, ent->vehicle->gunner[0].fireCooldown);
    const GameEntity *rocket = nullptr;
    for (const GameEntity &e : g_entities)
        if (e.inUse && e.s.eType == ET_MISSILE)
            rocket = &e;
    ASSERT_NE(nullptr, rocket);
    EXPECT_EQ(ent->s.number, rocket->parent.number - 1) << "the vehicle fired it";
}
}   // namespace

namespace
{
TEST_F(VehicleGunnerTest, TheDriversFlameGunAimsAboveHisViewAndFiresOnHisSecondButton)
{
    Info().driverControlledGunPos = 0;
    Info().gunnerWeaponIndex[0] = FLAME;
    GameEntity *ent = Spawn();
    GameEntity *driver = Seat(ent, 0);
    PlayerState &ps = driver->client->ps;
    ps.origin[2] = 100;
    VEH_UpdateDriverTurret(ent);
    const VehicleGunnerTarget &target = ent->vehicle->gunnerTarget[0];
    EXPECT_EQ(1, target.hasTarget);
    EXPECT_NEAR(5000.0f * cosf(6.0f * COM_DEG2RAD), target.position.x, 0.1f);
    EXPECT_NEAR(100.0f + 5000.0f * sinf(6.0f * COM_DEG2RAD), target.position.z, 0.1f);

    // The attack button is the main turret's; the gun is the second button's.
    driver->client->buttons = 1;
    EXPECT_FALSE(Fire(ent));
    driver->client->buttons = 0x4000;
    ent->vehicle->gunner[0].flags = 0;   // one flash
    NewEvents(ent);
    EXPECT_TRUE(Fire(ent));
    EXPECT_EQ((std::vector<int>{EV_FIRE_GUNNER_1}), NewEvents(ent));
    EXPECT_EQ(0x40, ps.eFlags & 0x40) << "the player fires a gas weapon";
    EXPECT_EQ(0x40, ent->flags & 0x40) << "and so does the vehicle";
}
}   // namespace
