// The main turret: on target within a degree, the aim state as the turret
// turns and stops, the span clamp, the sight of a target entity, the
// driver's reload events, "turret_fire" and aim ray, and the bone
// controllers that pose the guns.
#include "tests/vehicles/veh_turret_fixture.h"

#include <math.h>

using namespace vehturret;

namespace
{
class VehicleTurretTest : public GunVehicleTest
{
protected:
    // A point 1000 units from the barrel, off by the angles (pitch down, yaw left).
    static Vec3 Off(GameEntity *ent, float pitch, float yaw)
    {
        Vec3 dir;
        AngleVectors(Vec3{pitch, yaw, 0}, &dir, nullptr, nullptr);
        return Vec3Mad(Tag(ent, "tag_barrel"), 1000.0f, dir);
    }
    static void AimAt(GameEntity *ent, const Vec3 &point)
    {
        Vehicle *veh = ent->vehicle;
        veh->turretHasTarget = 1;
        veh->turretTargetEnt = VEH_ENTNUM_NONE;
        veh->turretTargetPos = point;
    }
    static void Step(GameEntity *ent)
    {
        NewFrame();
        VEH_AimTurret(ent);
    }
};

TEST_F(VehicleTurretTest, WithinADegreeIsOnTargetAndBelowTwoIsNoLongerTurning)
{
    GameEntity *ent = Spawn();
    Info().turretRotRate = 0;   // the turret holds still: the errors stay what the cases give
    ent->vehicle->turret.aimState = VEH_AIM_ROTATING;
    struct
    {
        float pitch, yaw;
        const char *notifies;
        int aimState;
    } cases[] = {
        {0.5f, 0.8f, "turret_no_vis, turret_on_target", VEH_AIM_STOPPED},
        {0.0f, 1.5f, "turret_no_vis, turret_not_on_target", VEH_AIM_IDLE},
        {-0.9f, -0.9f, "turret_no_vis, turret_on_target", VEH_AIM_IDLE},
        {2.5f, 0.0f, "turret_no_vis, turret_not_on_target", VEH_AIM_ROTATING},
        {0.0f, 0.0f, "turret_no_vis, turret_on_target", VEH_AIM_STOPPED},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.pitch) + " " + std::to_string(c.yaw));
        AimAt(ent, Off(ent, c.pitch, c.yaw));
        Step(ent);
        EXPECT_EQ(c.aimState, ent->vehicle->turret.aimState);
        std::string expected = c.notifies;
        if (c.pitch == 0.0f && c.yaw == 1.5f)
            expected += ", turret_rotate_stopped";   // the stop of the case before
        EXPECT_EQ(expected, Notifies());
    }
    // Without a target the state only winds down, silently.
    ent->vehicle->turretHasTarget = 0;
    Step(ent);
    EXPECT_EQ(VEH_AIM_IDLE, ent->vehicle->turret.aimState);
    EXPECT_EQ("", Notifies());
}
}   // namespace

namespace
{
bool Near(const Vec3 &a, const Vec3 &b, float eps = 0.01f)
{
    return fabsf(a.x - b.x) < eps && fabsf(a.y - b.y) < eps && fabsf(a.z - b.z) < eps;
}

TEST_F(VehicleTurretTest, ASpanClampStopsTheTurretAtItsLimit)
{
    GameEntity *ent = Spawn();
    Info().turretHorizSpanLeft = 10;
    AimAt(ent, Off(ent, 0.0f, 40.0f));
    std::vector<std::string> steps;
    for (int i = 0; i < 12; ++i)
    {
        Step(ent);
        steps.push_back(std::to_string(ent->vehicle->turret.aimState) + " " + Notifies());
    }
    // 30 degrees a second is 1.5 a think: the limit is reached in the 7th.
    EXPECT_FLOAT_EQ(10.0f, ent->s.lerp.u.vehicle.gunYaw);
    const std::vector<std::string> expected = {
        "2 turret_no_vis, turret_not_on_target", "2 turret_no_vis, turret_not_on_target",
        "2 turret_no_vis, turret_not_on_target", "2 turret_no_vis, turret_not_on_target",
        "2 turret_no_vis, turret_not_on_target", "2 turret_no_vis, turret_not_on_target",
        "1 turret_no_vis, turret_not_on_target", "0 turret_no_vis, turret_not_on_target, turret_rotate_stopped",
        "0 turret_no_vis, turret_not_on_target", "0 turret_no_vis, turret_not_on_target",
        "0 turret_no_vis, turret_not_on_target", "0 turret_no_vis, turret_not_on_target",
    };
    EXPECT_EQ(expected, steps);

    // The body turning under it: the turret keeps its world direction.
    Info().turretHorizSpanLeft = 180;
    Info().turretRotRate = 0;
    ent->vehicle->prevAngles = {0, 0, 0};
    ent->vehicle->angles = {0, 4, 0};
    Step(ent);
    EXPECT_FLOAT_EQ(6.0f, ent->s.lerp.u.vehicle.gunYaw);
}

TEST_F(VehicleTurretTest, ATargetEntityInSightIsOnVisTargetAndBehindAWallNoVis)
{
    GameEntity *ent = Spawn();
    GameEntity &target = g_entities[TARGET];
    target.inUse = 1;
    const float barrelHeight = Tag(ent, "tag_barrel").z;
    Vehicle *veh = ent->vehicle;
    veh->turretHasTarget = 1;
    veh->turretTargetEnt = TARGET;
    veh->turretTargetOffset = {0, 0, barrelHeight};
    const struct
    {
        float x;
        const char *notifies;
        int blocked;
    } cases[] = {
        {kWallX - 100, "turret_on_target, turret_on_vistarget", 0},
        {kWallX + 200, "turret_no_vis, turret_on_target", 1},
        {kWallX - 50, "turret_on_target, turret_on_vistarget", 0},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.x);
        target.currentOrigin = {c.x, 0, 0};
        Step(ent);
        EXPECT_EQ(c.notifies, Notifies());
        EXPECT_EQ(c.blocked, veh->turretTargetBlocked);
    }
    // Aimed off, an entity target is neither on target nor seen; the last sight stays.
    target.currentOrigin = {kWallX - 100, 200, 0};
    Info().turretRotRate = 0;
    Step(ent);
    EXPECT_EQ("turret_no_vis, turret_not_on_target", Notifies());
    // A dead vehicle aims no more.
    ent->health = 0;
    veh->turret.aimState = VEH_AIM_ROTATING;
    Step(ent);
    EXPECT_EQ(VEH_AIM_STOPPED, veh->turret.aimState);
    EXPECT_EQ("", Notifies());
}

TEST_F(VehicleTurretTest, TheDriverReloadsAsksToFireAndAimsAlongHisView)
{
    WeaponDef &mg = weapontest::testWeaponDefs[MG];
    mg.reloadTime = 300;
    mg.proneOfsF = 40;
    mg.duckedOfsF = 20;
    Info().driverControlledGunPos = 0;
    GameEntity *ent = Spawn();
    ASSERT_EQ(MG, ent->s.weapon);
    ASSERT_EQ(MG, VEH_GetWeapon(ent));
    EXPECT_EQ(0, VEH_GetWeapon(&g_entities[TARGET]));
    Vehicle *veh = ent->vehicle;
    NewEvents(ent);

    // The cooldown runs down 50 ms a think: the reload starts below 300 and ends at 0.
    veh->turret.fireCooldown = 400;
    std::vector<std::vector<int>> events;
    for (int i = 0; i < 8; ++i)
    {
        VEH_UpdateDriverTurret(ent);
        events.push_back(NewEvents(ent));
    }
    EXPECT_EQ((std::vector<std::vector<int>>{{}, {}, {19}, {}, {}, {}, {}, {20}}), events);
    EXPECT_EQ(0, veh->turret.fireCooldown);
    EXPECT_EQ(0, veh->turretHasTarget) << "no driver: no aim";

    GameEntity *driver = Seat(ent, 0);
    PlayerState &ps = driver->client->ps;
    ps.origin[2] = 100;
    ps.fWeaponPosFrac = 0.5f;   // 30 units of view offset: the ray starts 270 out
    driver->client->buttons = 1;
    const struct
    {
        int pmFlags, cooldown;
        float yaw;
        const char *notifies;
        Vec3 aim;
    } cases[] = {
        {0, 0, 0, "turret_fire", {kWallX, 0, 100}},   // the trace stops just short of the wall
        {0x400, 0, 0, "", {kWallX, 0, 100}},
        {0, 50, 90, "", {0, 270 + 10240, 100}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.yaw);
        ps.pm_flags = c.pmFlags;
        ps.viewangles[1] = c.yaw;
        veh->turret.fireCooldown = c.cooldown;
        VEH_UpdateDriverTurret(ent);
        EXPECT_EQ(c.notifies, Notifies().substr(0, strlen(c.notifies)));
        EXPECT_EQ(1, veh->turretHasTarget);
        EXPECT_TRUE(Near(c.aim, veh->turretTargetPos, 0.5f))
            << veh->turretTargetPos.x << " " << veh->turretTargetPos.y << " " << veh->turretTargetPos.z;
        // The driver's gun aims where he does.
        EXPECT_EQ(1, veh->gunnerTarget[0].hasTarget);
        EXPECT_EQ(VEH_ENTNUM_NONE, veh->gunnerTarget[0].entNum);
        EXPECT_TRUE(Near(c.aim, veh->gunnerTarget[0].position, 0.5f));
        EXPECT_EQ(0, veh->turret.flags);
    }

    // The barrel pushed into the wall: the line to the flash is blocked.
    ent->currentOrigin = {kWallX - 50, 0, 0};
    NewFrame();
    VEH_UpdateDriverTurret(ent);
    EXPECT_EQ(VEH_TURRET_BARREL_BLOCKED, veh->turret.flags);

    // A driven vehicle must have its flash and barrel.
    veh->bones.barrel = -1;
    testerrors::Raised raised = testerrors::RaiseOf([&] { VEH_UpdateDriverTurret(ent); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + "Player vehicle has no tag_barrel\n", raised.message);
    veh->bones.flash[0] = -1;
    raised = testerrors::RaiseOf([&] { VEH_UpdateDriverTurret(ent); });
    EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + "Player vehicle has no tag_flash\n", raised.message);
    // One without a turret weapon has no driver's gun: driving it is no error.
    const int weapon = ent->s.weapon;
    ent->s.weapon = 0;
    raised = testerrors::RaiseOf([&] { VEH_UpdateDriverTurret(ent); });
    EXPECT_EQ(-1, raised.code) << raised.message;
    ent->s.weapon = weapon;
    veh->occupant[0] = VEH_ENTNUM_NONE;
}

TEST_F(VehicleTurretTest, TheControllersTurnTheTurretBarrelAndGunnerBones)
{
    GameEntity *ent = Spawn();
    EXPECT_TRUE(Near({120, 0, 72}, Tag(ent, "tag_flash")));
    LerpEntityStateVehicle &guns = ent->s.lerp.u.vehicle;
    guns.gunYaw = 90;
    guns.gunnerAngles[0].yaw = 90;
    NewFrame();
    EXPECT_TRUE(Near({0, 120, 72}, Tag(ent, "tag_flash")));
    EXPECT_TRUE(Near({10, 8, 62}, Tag(ent, "tag_flash_gunner1")));
    guns.gunYaw = 0;
    guns.gunPitch = 90;   // straight down
    guns.gunnerAngles[0] = {0, 0};
    NewFrame();
    EXPECT_TRUE(Near({30, 0, -18}, Tag(ent, "tag_flash")));

    // The gunner's view comes from the gun's flash.
    Vec3 origin, forward;
    ASSERT_TRUE(VEH_GetGunnerBone(ent, 1, &origin, &forward));
    EXPECT_TRUE(Near({34, -16, 62}, origin));
    EXPECT_TRUE(Near({1, 0, 0}, forward));
    EXPECT_FALSE(VEH_GetGunnerBone(ent, 2, &origin, &forward));
    EXPECT_FALSE(VEH_GetGunnerBone(&g_entities[TARGET], 1, &origin, &forward));
}
}   // namespace

namespace
{
// A record from a damaged saved game: target numbers that name no entity
// aim at the positions, and a gunner past the four seats does nothing.
TEST_F(VehicleTurretTest, TargetNumbersThatNameNoEntityAimAtThePosition)
{
    GameEntity *ent = Spawn();
    Vehicle *veh = ent->vehicle;
    AimAt(ent, Off(ent, 0, 0));
    for (int bad : {5000, -7})
    {
        veh->turretTargetEnt = bad;
        veh->gunnerTarget[0] = {1, bad, Vec3{1000, 0, 0}, Vec3{0, 0, 0}};
        Step(ent);
        EXPECT_EQ("turret_no_vis, turret_on_target", Notifies()) << bad;
        VEH_AimGunners(ent);
        EXPECT_NE(0.0f, ent->s.lerp.u.vehicle.gunnerAngles[0].pitch) << "aimed down at the position";
    }
    for (int gunner : {-1, 4, 100})
    {
        VEH_AimGunner(ent, gunner);
        VEH_GunnerFireThink(ent, gunner);
        VEH_FireGunner(nullptr, ent, gunner);
    }
    EXPECT_EQ("", Notifies());
}
}   // namespace
