// The vehicle methods from "setvehicleteam" to "disablegunnerfiring" through
// the interpreter on the gun vehicle: what each leaves in the record and the
// entity, its errors with their exact texts, the vehicle's weapon fire, the
// table without stand-ins, and seeded mutated arguments. (The file's name
// puts it before the suites of this program that run a script machine of
// their own: the gun vehicle's fixture cannot start the machine after them.)
#include "tests/vehicles/veh_methods_fixture_l.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <functional>

#include "gameshared/gameshared.h"
#include "tests/support/test_random.h"

namespace
{
using namespace vehmethods;
using vehturret::FIRST_SPAWNED;
using vehturret::TARGET;

// Non-finite arguments. Rows that pass one expect the text "is not a finite number" and the field
// left at its earlier value, and the mutation pool below passes them to whichever row it draws.
const float kNan = NAN;
const float kInf = INFINITY;

// One call and its proof. Run takes the members in the order before, call, log, check, so before
// may prepare the state the call needs and check sees what the call left.
struct MethodCase
{
    // The name a script would use, looked up by Call and also shown when the row's log differs.
    const char *method;
    std::vector<Arg> args;
    std::function<void()> before;   // may be null
    // The whole text that Call gives back: empty when the method answers nothing, "ERR " and the
    // message when it refuses, "int 1" or "entity 7" for a single value, and a line for each
    // element of an array, as in "0\n7".
    std::string log;
    std::function<void()> check;    // may be null
};

// The method fixture with a named vehicle and a second entity to aim or look at. The tests act on
// the vehicle through two names: vehicle is the entity and veh is its record.
class VehicleMethodsL : public VehicleMethodTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the next line already writes to the vehicle.
        VehicleMethodTest::SetUp();
        // The name that some errors print between brackets, as in "No tag tag_nope for [tank1]";
        // others print the vehicle type's name, guntank.
        vehicle->targetname = Scr_InternString("tank1", vehturret::kInst, 0);
        // The entity that the target and look-at rows pass as their argument. It is no occupant,
        // so getoccupantseat answers nothing for it.
        Modelled(TARGET, "defaultvehicle", {200, 0, 0});
    }
    // Runs the rows one after another on the same vehicle. Nothing is reset between them, so a row
    // may lean on what an earlier one left, and moving or removing a row can change the result of
    // those after it.
    void Run(const std::vector<MethodCase> &cases)
    {
        for (const MethodCase &c : cases)
        {
            // An empty std::function throws when called, so both optional steps are tested first.
            if (c.before)
                c.before();
            // EXPECT and not ASSERT: a row that differs is reported by name and the rest still
            // run, though later rows that build on its state may then fail too.
            EXPECT_EQ(c.log, Call(c.method, c.args)) << c.method;
            if (c.check)
                c.check();
        }
    }
    // The player as the vehicle's owner (its driver, seat 0).
    GameEntity *Own()
    {
        // Seating alone does not make the player the owner in this fixture, so the handle is set
        // as well.
        GameEntity *player = Seat(vehicle, VEH_SEAT_DRIVER);
        // The owner stays until a row or TearDown clears the handle. The sethealthpercent rows
        // need the one set for returnplayercontrol: with him 0.5 gives int(0.5 * 15) = 7, and once
        // he is cleared a call with 1 leaves the 9 of the row before.
        EntHandle_SetEnt(&vehicle->ownerNum, player);
        return player;
    }
    void TearDown() override
    {
        // Both handles may still be set by a test that ended early or never cleared them. They are
        // dropped before the base's TearDown, while vehicle and veh can still be used.
        EntHandle_SetEnt(&vehicle->ownerNum, nullptr);
        EntHandle_SetEnt(&veh->targetEnt, nullptr);
        VehicleMethodTest::TearDown();
    }
};

// One long table, grouped by method in the order of the rows' numbers. A refused call is mostly
// followed by a check that the old value survived, which works only because the row before it
// wrote a different one.
TEST_F(VehicleMethodsL, EachRowWritesTheRecordOrRefusesWithItsText)
{
    const Vec3 zero = {0, 0, 0};
    // These two change just the driver bit and leave the other flags alone. Nobody is seated by
    // them: they serve the rows that look at the flag and not at an occupant.
    auto driven = [this] { veh->flags |= VEH_FLAG_DRIVER; };
    auto undriven = [this] { veh->flags &= ~VEH_FLAG_DRIVER; };
    // An example of the carried state: "AXIS" sets team 1, then "blue" is refused and must still
    // show 1, and "none" brings it to 0. The mixed case of "Allies" and "AXIS" shows that the team
    // name is matched without regard to case.
    Run({
        // 34 setvehicleteam
        {"setvehicleteam", {S("Allies")}, nullptr, "", [this] { EXPECT_EQ(2, veh->team); }},
        {"setvehicleteam", {S("AXIS")}, nullptr, "", [this] { EXPECT_EQ(1, veh->team); }},
        {"setvehicleteam", {S("blue")}, nullptr,
         "ERR setVehicleTeam: invalid team used must be 'axis', 'allies', or 'none'", [this] { EXPECT_EQ(1, veh->team); }},
        {"setvehicleteam", {S("none")}, nullptr, "", [this] { EXPECT_EQ(0, veh->team); }},
        {"setvehicleteam", {S("none")}, nullptr, "", nullptr},
        // 35 setneargoalnotifydist
        {"setneargoalnotifydist", {I(64)}, nullptr, "", [this] { EXPECT_EQ(64.0f, veh->nearGoalDist); }},
        // 36 setvehgoalpos: the goal stays stored when the speeds refuse it.
        {"setvehgoalpos", {V(10, 20, 30)}, [this] { veh->goalSpeed = 0; }, "ERR Speed and acceleration must not be zero before setting goal pos",
         [this] {
             // The 30 comes from the refused call itself.
             EXPECT_EQ(30.0f, veh->goalPos.z);
             // The flag marks a vehicle that flies by script, so a refused goal must not set it,
             // even though the position was written.
             EXPECT_EQ(0, veh->flags & VEH_FLAG_SCRIPTED_AIR);
         }},
        {"setvehgoalpos", {V(10, 20, 40), I(1)},
         [this] {
             // All three rates are made nonzero to get past the refusal of the row before.
             veh->goalSpeed = veh->accelRate = veh->decelRate = 100;
             // Set beforehand so that the check can see a new goal cancel the slowing towards the
             // old one.
             veh->slowingToGoal = 1;
         },
         "",
         [this] {
             EXPECT_EQ(40.0f, veh->goalPos.z);
             // Taken from the second argument, the 1 after the position.
             EXPECT_EQ(1, veh->stopAtGoal);
             EXPECT_EQ(1, veh->speedMode);
             EXPECT_EQ(VEH_AIR_TO_GOAL, veh->airState);
             EXPECT_EQ(0, veh->slowingToGoal);
             EXPECT_NE(0, veh->flags & VEH_FLAG_SCRIPTED_AIR);
         }},
        // 37 setplanegoalpos
        {"setplanegoalpos", {V(500, 0, 0)}, nullptr, "ERR entity 100 is not a plane, only a plane flies to a plane goal.", nullptr},
        {"setplanegoalpos", {V(500, 0, 0)},
         [this] {
             // The type belongs to the vehicle's info and not to a single row, so it stays a plane
             // for the rows below until the second barrel roll row turns it back into a tank.
             Info().type = VEH_PLANE;
             // The type is tested before the speed: with a plane at rest the first refusal is
             // passed and the second is reached.
             veh->speed = 0;
         },
         "ERR entity 100 is at rest ( speed of 0 ), new speed is needed to make plane move.", nullptr},
        // A curve of no length (every point at the plane) is refused at the call.
        {"setplanegoalpos", {V(7, 8, 9)},
         [this] {
             // The single point given is (7, 8, 9) and the origin is moved onto it, so the curve
             // starts and ends in one place. The speed is nonzero, or the refusal for a plane at
             // rest would come first.
             Info().type = VEH_PLANE;
             veh->speed = 100;
             veh->origin = Vec3{7, 8, 9};
         },
         "ERR entity 100: a plane goal at the plane itself has no length to fly.", nullptr},
        {"setplanegoalpos", {}, nullptr, "ERR parameter 1 does not exist", nullptr},
        {"setplanegoalpos",
         {V(100, 0, 0), V(200, 0, 0), V(300, 0, 0), V(400, 0, 0), V(500, 0, 0), V(600, 0, 0), V(700, 0, 0),
          V(800, 0, 0), V(900, 0, 0), V(1000, 0, 50), I(100)},
         nullptr, "",
         [this] {
             // Up to ten vectors are points and the argument after them is the speed. The next row
             // has an eleventh vector in the place of the speed, hence its complaint about a
             // float.
             EXPECT_EQ(1000.0f, veh->goalPos.x) << "the tenth point is the goal";
             EXPECT_EQ(50.0f, veh->goalPos.z);
             // The speed argument is scaled by 17.6 on the way in: 100 * 17.6 = 1760. The
             // setvehmaxspeed row shows the same factor, 10 giving 176.
             EXPECT_FLOAT_EQ(1760.0f, veh->goalSpeed);
             EXPECT_EQ(VEH_AIR_CURVE, veh->airState);
         }},
        {"setplanegoalpos",
         {V(100, 0, 0), V(200, 0, 0), V(300, 0, 0), V(400, 0, 0), V(500, 0, 0), V(600, 0, 0), V(700, 0, 0),
          V(800, 0, 0), V(900, 0, 0), V(1000, 0, 0), V(1100, 0, 0)},
         nullptr, "ERR type vector is not a float", nullptr},
        {"setplanegoalpos", {V(1e38f, 1e38f, -1e38f), V(-1e38f, -1e38f, 1e38f), I(100)}, nullptr,
         "ERR entity 100: the plane's curve has no length to fly.",
         [this] { EXPECT_TRUE(RecordIsFinite(*veh)) << "a flight too long to measure"; }},
        // 38 setplanebarrelroll: the plane of the last case flies.
        {"setplanebarrelroll", {I(1), F(2)},
         [this] {
             // The two yaws give the direction of the turn: from 10 to 20 it grows by 10. With
             // equal yaws there would be no growth for the sign to oppose.
             veh->prevAngles.y = 10;
             veh->angles.y = 20;
         },
         "", [this] {
             EXPECT_EQ(1, veh->barrelRoll.active);
             // One roll is 360 degrees, and the sign is the opposite of the yaw's change, so a yaw
             // that grows by 10 gives -360.
             EXPECT_EQ(-360.0f, veh->barrelRoll.amount) << "against the yaw's growth";
             EXPECT_EQ(2.0f, veh->barrelRoll.duration);
         }},
        {"setplanebarrelroll", {I(1)}, [] { Info().type = VEH_TANK; }, "ERR Vehicle type has to be plane to set Roll. ", nullptr},
        // 39 to 42 the yaws
        {"setgoalyaw", {F(90)}, nullptr, "", [this] { EXPECT_EQ(90.0f, veh->goalYaw); EXPECT_EQ(1, veh->goalYawSet); }},
        {"setgoalyaw", {F(kNan)}, nullptr, "ERR parameter 1 is not a finite number", [this] { EXPECT_EQ(90.0f, veh->goalYaw); }},
        {"cleargoalyaw", {}, nullptr, "", [this] { EXPECT_EQ(0.0f, veh->goalYaw); EXPECT_EQ(0, veh->goalYawSet); }},
        {"settargetyaw", {I(-45)}, nullptr, "", [this] { EXPECT_EQ(-45.0f, veh->targetYaw); EXPECT_EQ(1, veh->targetYawSet); }},
        {"cleartargetyaw", {}, nullptr, "", [this] { EXPECT_EQ(0.0f, veh->targetYaw); EXPECT_EQ(0, veh->targetYawSet); }},
        // 43, 44 the look-at entity
        {"setlookatent", {E(TARGET)}, driven, "ERR Can't set target on player's vehicle", nullptr},
        {"setlookatent", {E(TARGET)}, [this, undriven] { undriven(); vehicle->health = 0; }, "ERR Vehicle must have health to control", nullptr},
        {"setlookatent", {U()}, [this] { vehicle->health = 100; }, "ERR not an entity", [this] { EXPECT_EQ(nullptr, EntHandle_GetEnt(&veh->targetEnt)); }},
        {"setlookatent", {E(TARGET)}, nullptr, "", [this] { EXPECT_EQ(&g_entities[TARGET], EntHandle_GetEnt(&veh->targetEnt)); }},
        {"clearlookatent", {}, nullptr, "", [this] { EXPECT_EQ(nullptr, EntHandle_GetEnt(&veh->targetEnt)); }},
        {"clearlookatent", {}, nullptr, "", nullptr},
        // 45 returnplayercontrol: only with an owner.
        {"returnplayercontrol", {}, [this] { veh->flags |= VEH_FLAG_SCRIPTED_AIR; }, "", [this] { EXPECT_NE(0, veh->flags & VEH_FLAG_SCRIPTED_AIR); }},
        {"returnplayercontrol", {}, [this] { Own(); }, "", [this] { EXPECT_EQ(0, veh->flags & VEH_FLAG_SCRIPTED_AIR); }},
        // 46 sethealthpercent
        {"sethealthpercent", {F(0.5f)}, nullptr, "", [this] { EXPECT_EQ(7, vehicle->s.time2); }},
        {"sethealthpercent", {F(-0.5f)}, nullptr, "", [this] { EXPECT_EQ(9, vehicle->s.time2) << "int(-7.5) & 0xf"; }},
        {"sethealthpercent", {}, nullptr, "ERR Insufficient arguments for setHealthPercent", nullptr},
        {"sethealthpercent", {F(1)}, [this] { EntHandle_SetEnt(&vehicle->ownerNum, nullptr); }, "", [this] { EXPECT_EQ(9, vehicle->s.time2); }},
        // 47 to 49 the turret's target
        {"setturrettargetvec", {V(1, 2, 3)}, [this] { veh->flags |= VEH_FLAG_TURRET_LOCKED; }, "", [this] { EXPECT_EQ(0, veh->turretHasTarget); }},
        {"setturrettargetvec", {V(1, 2, 3)}, [this] { veh->flags = VEH_FLAG_DRIVER; }, "ERR Can't set target position on player's vehicle", nullptr},
        {"setturrettargetvec", {V(1, 2, 3)}, [this] { veh->flags = 0; vehicle->health = 0; }, "ERR Vehicle must have health to control the turret", nullptr},
        {"setturrettargetvec", {V(1, 2, 3)},
         [this] {
             // The row before left the vehicle dead, and a dead one is refused before its target
             // is touched.
             vehicle->health = 100;
             // An old entity target and offset are planted here, so that the check proves that a
             // bare position replaces both and does not merely find them empty.
             veh->turretTargetEnt = TARGET;
             veh->turretTargetOffset = {5, 5, 5};
         },
         "",
         [this] {
             EXPECT_EQ(1, veh->turretHasTarget);
             EXPECT_EQ(VEH_ENTNUM_NONE, veh->turretTargetEnt);
             EXPECT_EQ(3.0f, veh->turretTargetPos.z);
             EXPECT_EQ(0.0f, veh->turretTargetOffset.x);
         }},
        {"setturrettargetent", {E(TARGET), V(0, 0, 16)}, nullptr, "",
         [this, zero] {
             // The reverse of the row above: the entity and its offset are stored and the old
             // position, whose z was 3, goes back to zero.
             EXPECT_EQ(TARGET, veh->turretTargetEnt);
             EXPECT_EQ(16.0f, veh->turretTargetOffset.z);
             EXPECT_EQ(zero.z, veh->turretTargetPos.z);
             // The call also marks the target entity itself, not just the vehicle's record.
             EXPECT_NE(0, g_entities[TARGET].flags & 0x800000);
         }},
        {"setturrettargetent", {U()}, nullptr, "", [this] { EXPECT_EQ(VEH_ENTNUM_NONE, veh->turretTargetEnt); EXPECT_EQ(0.0f, veh->turretTargetOffset.z); }},
        {"setturrettargetent", {E(TARGET)}, [this] { vehicle->health = -1; }, "ERR Vehicle must have health to control the turret", nullptr},
        {"clearturrettarget", {}, [this] { vehicle->health = 100; veh->flags = VEH_FLAG_DRIVER; veh->turretTargetEnt = TARGET; }, "",
         [this] {
             // The driver flag decides what is cleared. The entity is dropped in either case, but
             // hasTarget falls to 0 only in the next row, where the flag is gone.
             EXPECT_EQ(1, veh->turretHasTarget) << "a driver keeps his aim";
             EXPECT_EQ(VEH_ENTNUM_NONE, veh->turretTargetEnt);
         }},
        {"clearturrettarget", {}, undriven, "", [this] { EXPECT_EQ(0, veh->turretHasTarget); }},
        // 50 to 52 the gunners' targets
        {"setgunnertargetvec", {V(1, 2, 3), I(4)}, nullptr, "ERR Invalid gunner index set in SetGunnerTargetVec", nullptr},
        {"setgunnertargetvec", {V(1, 2, 3), I(2)}, nullptr, "",
         [this] {
             // Gunner indexes run from 0 to 3: 4 and -1 are refused in the rows around this one,
             // and 2 must land in slot 2.
             const VehicleGunnerTarget &t = veh->gunnerTarget[2];
             EXPECT_EQ(1, t.hasTarget);
             EXPECT_EQ(VEH_ENTNUM_NONE, t.entNum);
             EXPECT_EQ(2.0f, t.position.y);
         }},
        {"setgunnertargetent", {E(TARGET), V(0, 0, 8), I(-1)}, nullptr, "ERR Invalid gunner index set in SetGunnerTargetEnt", nullptr},
        {"setgunnertargetent", {E(TARGET), V(0, 0, 8), I(2)}, nullptr, "",
         [this] {
             const VehicleGunnerTarget &t = veh->gunnerTarget[2];
             EXPECT_EQ(TARGET, t.entNum);
             EXPECT_EQ(8.0f, t.offset.z);
             // The y of 2 stored by the position row must be gone, or an entity target would keep
             // a stale point beside it.
             EXPECT_EQ(0.0f, t.position.y);
         }},
        {"setgunnertargetent", {E(TARGET)}, nullptr, "", [this] { EXPECT_EQ(TARGET, veh->gunnerTarget[0].entNum); }},
        {"cleargunnertarget", {I(9)}, nullptr, "ERR Invalid gunner index set in ClearGunnerTarget", nullptr},
        {"cleargunnertarget", {I(2)}, nullptr, "",
         [this] {
             // Clearing slot 2 resets its flag, entity and offset together.
             EXPECT_EQ(0, veh->gunnerTarget[2].hasTarget);
             EXPECT_EQ(VEH_ENTNUM_NONE, veh->gunnerTarget[2].entNum);
             EXPECT_EQ(0.0f, veh->gunnerTarget[2].offset.z);
             // Slot 0 was filled by the call that gave no index, since the index defaults to 0. It
             // must outlive the clearing of slot 2; the next row clears it, again by the default.
             EXPECT_EQ(TARGET, veh->gunnerTarget[0].entNum);
         }},
        {"cleargunnertarget", {}, nullptr, "", [this] { EXPECT_EQ(VEH_ENTNUM_NONE, veh->gunnerTarget[0].entNum); }},
        // 53 to 57 the weapon (fireweapon's shots have their own test)
        {"setvehweapon", {S("gun_rocket")}, [this] { vehicle->s.weaponModel = 3; }, "",
         [this] {
             // The name is resolved to a weapon index. An unknown name is no error here: the next
             // row stores 0, and it is fireweapon that then refuses.
             EXPECT_EQ(vehturret::ROCKET, vehicle->s.weapon);
             // The 3 planted before the call shows that a change of weapon resets the model too.
             EXPECT_EQ(0, vehicle->s.weaponModel);
         }},
        {"setvehweapon", {S("no_such_gun")}, nullptr, "", [this] { EXPECT_EQ(0, vehicle->s.weapon); }},
        {"fireweapon", {}, nullptr, "ERR Invalid weapon specified for [tank1]", nullptr},
        {"fireweapon", {}, [this] { vehicle->s.weapon = vehturret::GRENADE; }, "ERR Vehicles only support bullet, bomb, gas and projectile weapons", nullptr},
        {"fireweapon", {}, [this] { vehicle->health = 0; }, "ERR Vehicle must have health to control the turret", nullptr},
        {"firegunnerweapon", {I(4)}, [this] { vehicle->health = 100; }, "ERR Invalid gunner index set in FireGunnerWeapon", nullptr},
        {"firegunnerweapon", {}, [this] { vehicle->health = 0; }, "ERR Vehicle must have health to control the turret", nullptr},
        {"firegunnerweapon", {}, [this] { vehicle->health = 100; }, "", [this] { EXPECT_EQ(100, veh->gunner[0].fireCooldown); }},
        {"firegunnerweapon", {I(1)}, nullptr, "ERR Invalid gunner weapon specified for [guntank] gunner [1][]", nullptr},
        {"stopfireweapon", {}, [this] { veh->flags |= VEH_FLAG_GAS_FIRING; vehicle->flags |= 0x40; }, "",
         [this] {
             // Gas fire is marked in two places, the record's flags and bit 0x40 of the entity's,
             // and stopping must clear both. Both are set by hand above, so no shot is needed.
             EXPECT_EQ(0, veh->flags & VEH_FLAG_GAS_FIRING);
             EXPECT_EQ(0, vehicle->flags & 0x40);
         }},
        {"isturretready", {}, nullptr, "ERR Must be called on a player controlled vehicle", nullptr},
        {"isturretready", {}, [this, driven] { driven(); veh->turret.fireCooldown = 1; }, "int 0", nullptr},
        {"isturretready", {}, [this] { veh->turret.fireCooldown = 0; }, "int 1", undriven},
        // 58, 59 the material speed and the speed cap
        {"vehforcematerialspeed", {I(1), F(12)}, nullptr, "",
         [this] {
             // The speed is kept as given, without the 17.6 of the other speed rows. Switching the
             // effect off clears the flag alone and leaves the 12 in the field.
             EXPECT_NE(0, veh->flags & VEH_FLAG_MATERIAL_SPEED);
             EXPECT_EQ(12.0f, veh->forcedMaterialSpeed);
         }},
        {"vehforcematerialspeed", {I(0)}, nullptr, "", [this] { EXPECT_EQ(0, veh->flags & VEH_FLAG_MATERIAL_SPEED); EXPECT_EQ(12.0f, veh->forcedMaterialSpeed); }},
        {"setvehmaxspeed", {S("not read"), F(10)}, nullptr, "", [this] { EXPECT_FLOAT_EQ(176.0f, veh->maxSpeedOverride); }},
        {"setvehmaxspeed", {F(10), F(kInf)}, nullptr, "ERR parameter 2 is not a finite number", [this] { EXPECT_FLOAT_EQ(176.0f, veh->maxSpeedOverride); }},
        // 60 to 65 the seats: the player drives, entity 7 is the gunner.
        {"getvehoccupants", {}, [this] { veh->occupant[0] = VEH_ENTNUM_NONE; }, "", nullptr},
        {"getvehoccupants", {},
         [this] {
             // Seats 0 and 1 are taken, so the log lists the player's number 0 and then 7. The
             // gunner is a bare entity marked in use and written straight into the seat, which is
             // enough for the rows that only read the seats.
             Seat(vehicle, VEH_SEAT_DRIVER);
             g_entities[7].inUse = 1;
             veh->occupant[1] = 7;
         },
         "0\n7", nullptr},
        {"getseatoccupant", {I(1)}, nullptr, "entity 7", nullptr},
        {"getseatoccupant", {I(2)}, nullptr, "", nullptr},
        {"getseatoccupant", {I(-3)}, nullptr, "", nullptr},
        {"getoccupantseat", {E(7)}, nullptr, "int 1", nullptr},
        {"getoccupantseat", {E(TARGET)}, nullptr, "", nullptr},
        {"seathasweapon", {I(1)}, nullptr, "int 1", nullptr},
        {"seathasweapon", {I(5)}, nullptr, "int 0", nullptr},
        {"getseatfiringorigin", {I(0)}, nullptr, "vector (120, 0, 72)", nullptr},
        {"getseatfiringorigin", {I(5)}, nullptr, "ERR Can't get firing origin for a seat that has no weapon.", nullptr},
        {"getseatfiringangles", {I(5)}, nullptr, "ERR Can't get firing angles for a seat that has no weapon.", nullptr},
        {"getseatfiringangles", {I(0)}, nullptr, "vector (-0, 0, 0)", nullptr},
        // 66, 67 the gunners' fire state
        {"isgunnerfiring", {I(0)}, [this] { veh->gunner[0].fireCooldown = 20; }, "int 1", nullptr},
        {"isgunnerfiring", {I(1)}, nullptr, "int 0", nullptr},
        {"isgunnerfiring", {I(4)}, nullptr, "ERR Invalid gunner index set in IsGunnerFiring", nullptr},
        {"disablegunnerfiring", {I(1), I(1)}, nullptr, "", [this] { EXPECT_EQ(VEH_GUNNER_NO_FIRE, veh->gunner[1].flags & VEH_GUNNER_NO_FIRE); }},
        {"disablegunnerfiring", {I(1), I(0)}, nullptr, "", [this] { EXPECT_EQ(0, veh->gunner[1].flags & VEH_GUNNER_NO_FIRE); }},
        {"disablegunnerfiring", {I(-1), I(0)}, nullptr, "ERR Invalid gunner index set in DisableGunnerFiring", nullptr},
    });
}

// A bullet turret fires one shot from tag_flash with event 28; a quad barrel
// fires its pairs in turn with events 45 and 46, a named tag alone with 28.
TEST_F(VehicleMethodsL, FireWeaponShotsEventsAndCooldown)
{
    Call("setvehweapon", {S("turret_mg")});
    // Takes the events raised so far, so that the next reading holds the shot's alone.
    NewEvents(vehicle);
    EXPECT_EQ("", Call("fireweapon"));
    EXPECT_EQ(std::vector<int>{28}, NewEvents(vehicle));
    // The cooldown without a perk, the measure for the 70 and the clamped value further down.
    EXPECT_EQ(100, veh->turret.fireCooldown);
    EXPECT_GT(veh->jolt.timeLeft, 0.0f) << "the barrel's recoil jolts a tank";

    // The switch comes after one shot on purpose. That shot already moved the turn on from the
    // first pair (45) to the second, so the quad barrel begins with 46.
    Info().quadBarrel = 1;
    std::vector<int> events;
    for (int shot = 0; shot < 3; ++shot)
    {
        // Nothing here waits for the cooldown of the shot before, and each call still fires: a
        // script's shot is not held back by it.
        EXPECT_EQ("", Call("fireweapon"));
        for (int e : NewEvents(vehicle))
            events.push_back(e);
    }
    EXPECT_EQ((std::vector<int>{46, 45, 46}), events) << "every shot flips the pairs, the single one before too";
    EXPECT_EQ("", Call("fireweapon", {S("tag_flash_2")}));
    EXPECT_EQ(std::vector<int>{28}, NewEvents(vehicle));
    // The events lie in a ring and the sequence number counts on without wrapping, so the newest
    // is at sequence - 1, masked to the number of slots. The mask works only while that number is
    // a power of two.
    EXPECT_EQ(veh->bones.flash[2], vehicle->s.eventParms[(vehicle->s.eventSequence - 1) & (ENTITY_STATE_EVENT_SLOTS - 1)])
        << "the named tag's bone is the event's parameter";
    // A tag the model lacks is an error naming the vehicle; it does not fall back to the default
    // flash.
    EXPECT_EQ("ERR No tag tag_nope for [tank1]", Call("fireweapon", {S("tag_nope")}));

    // An owner with the ordnance perk (bit 27) reloads faster.
    GameEntity *player = Own();
    // The assignment replaces all perk bits, so the shorter cooldown can come from this one alone.
    player->client->ps.perks = 1u << 27;
    EXPECT_EQ("", Call("fireweapon", {S("tag_flash")}));
    // 100 times the multiplier 0.7 is 70.
    EXPECT_EQ(70, veh->turret.fireCooldown);
    EXPECT_NE(0u, G_GetUsedWeaponSet(0)[0] | G_GetUsedWeaponSet(0)[1]) << "the owner's used weapons mark the gun";

    // A multiplier whose cooldown an int cannot hold gives the longest one, not none.
    Dvar_SetFloat(bgdvar.perk_vehicleReloadReduction, 1e8f, DVAR_SOURCE_INTERNAL);
    // The product is 100 * 1e8 = 1e10, beyond the 2147483647 an int can hold. Converting such a
    // float to int directly is undefined in C++, so the limit has to be applied before the
    // conversion.
    EXPECT_EQ("", Call("fireweapon", {S("tag_flash")}));
    // The dvar is global, so the usual 0.7 is put back for whatever fires next.
    Dvar_SetFloat(bgdvar.perk_vehicleReloadReduction, 0.7f, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(INT32_MAX, veh->turret.fireCooldown);
}

// The pair a quad barrel fires next lives beside the record, so it must not
// outlive the vehicle: the next level's vehicle in the same record, and a
// saved game restored over a level, and a vehicle spawned into a record freed
// during the level start with the first pair (event 45).
TEST_F(VehicleMethodsL, QuadBarrelStartsWithTheFirstPairOnTheNextLevelAndAfterALoad)
{
    // The fixture's vehicle is fresh here, so its first shot uses the first pair and leaves the
    // second one next. The three parts below each begin from that position.
    Call("setvehweapon", {S("turret_mg")});
    Info().quadBarrel = 1;
    NewEvents(vehicle);
    EXPECT_EQ("", Call("fireweapon"));
    EXPECT_EQ(std::vector<int>{45}, NewEvents(vehicle));

    // The level ends with the second pair next; the next level spawns into the record.
    VEH_ClearVehicles();
    // The entity would otherwise keep pointing at a record the pool has already taken back.
    vehicle->vehicle = nullptr;
    // The spawn must get the very same record, as a leftover turn could not show in a different
    // one. ASSERT ends the test there, because the checks that follow would pass without proving
    // anything.
    ASSERT_EQ(veh, Spawn()->vehicle);
    // The weapon is set again for the new vehicle, while quadBarrel is in the vehicle's info and
    // holds across the spawn.
    Call("setvehweapon", {S("turret_mg")});
    NewEvents(vehicle);
    EXPECT_EQ("", Call("fireweapon"));
    EXPECT_EQ(std::vector<int>{45}, NewEvents(vehicle)) << "a new level's vehicle";

    // A load empties the pool and puts the saved record back as it was.
    std::vector<uint8_t> saved(sizeof(Vehicle));
    // The copy is taken after a shot, when the second pair is next. The casts to void pointers
    // state that a plain copy of the bytes is meant.
    memcpy(saved.data(), static_cast<const void *>(veh), saved.size());
    VEH_ClearVehicles();
    // The bytes bring back the whole record but not the turn, which is kept outside it. A turn
    // left over from before the clearing would therefore show as event 46 in the next shot.
    memcpy(static_cast<void *>(veh), saved.data(), saved.size());
    EXPECT_EQ("", Call("fireweapon"));
    EXPECT_EQ(std::vector<int>{45}, NewEvents(vehicle)) << "a loaded game";

    // A vehicle freed during a level gives its record to the next one spawned.
    VEH_ReleaseRecord(vehicle);
    // This time the pool is not emptied: a single record is released and taken again, so the turn
    // has to be reset on this path as well.
    ASSERT_EQ(veh, Spawn()->vehicle);
    Call("setvehweapon", {S("turret_mg")});
    NewEvents(vehicle);
    EXPECT_EQ("", Call("fireweapon"));
    EXPECT_EQ(std::vector<int>{45}, NewEvents(vehicle)) << "a record used again in the level";
}

// A projectile gives back its missile; an owner's single shot aims at the
// turret's target position, at most the weapon's aim padding off the tag.
TEST_F(VehicleMethodsL, FireWeaponAimsAProjectileWithinThePadding)
{
    // The padding is the limit in degrees that the test measures. The speed gives the missile a
    // velocity whose direction can be read.
    weapontest::testWeaponDefs[vehturret::ROCKET].aimPadding = 5;
    weapontest::testWeaponDefs[vehturret::ROCKET].projectileSpeed = 1000;
    Call("setvehweapon", {S("gun_rocket")});
    // The aim at the target position applies to an owner's shot, so the player must own the
    // vehicle before it fires.
    Own();
    // As far up as forward from the flash, a direction of 45 degrees, well outside the padding of
    // 5.
    veh->turretTargetPos = Vec3Add(Tag(vehicle, "tag_flash"), Vec3{1000, 0, 1000});
    const std::string log = Call("fireweapon");
    // ASSERT, because the next line reads the entity number out of this text, just after the seven
    // characters of "entity ".
    ASSERT_EQ(0u, log.find("entity ")) << log;
    const GameEntity &missile = g_entities[atoi(log.c_str() + 7)];
    // The ratio of the upward to the forward velocity is the tangent of the pitch, whatever the
    // speed: about 0.087 for 5 degrees, where an unlimited aim would give 1.
    const float *delta = missile.s.lerp.pos.trDelta;
    EXPECT_NEAR(tanf(5.0f * 3.14159265f / 180.0f), delta[2] / delta[0], 1e-3f) << "5 degrees up, not 45";
    EXPECT_EQ(500, veh->turret.fireCooldown);

    // setvehweapon finds a weapon by this name; without it the call would store weapon 0 and the
    // shot would be refused.
    weapontest::testWeaponDefs[vehturret::FLAME].internalName = "gun_flame";
    Call("setvehweapon", {S("gun_flame")});
    // A gas weapon launches no entity, so the log is empty where the rocket's held its missile.
    EXPECT_EQ("", Call("fireweapon"));
    // The same two marks that stopfireweapon clears, here set by a real shot.
    EXPECT_NE(0, veh->flags & VEH_FLAG_GAS_FIRING);
    EXPECT_NE(0, vehicle->flags & 0x40);
}

// The rows whose arguments the mutation below draws from (the others have
// their own mutation test).
const int kFirstCheckedRow = 34;
// These four are excepted by name and not by row number, so the test still holds if the table is
// reordered.
const char *const kEngineSoundRows[] = {"startenginesound", "stopenginesound", "setenginevolume", "getenginevolume"};

// No row is a stand-in: on an entity that is no vehicle each real handler
// refuses with the entity check; the engine-sound rows do nothing.
TEST_F(VehicleMethodsL, NoRowIsAStandIn)
{
    // This runs over the whole table from row 0, not just the rows from 34 on.
    for (int row = 0; row < VEHICLE_METHOD_COUNT; ++row)
    {
        const char *name = vehicleMethodTable[row].name;
        bool sound = false;
        for (const char *s : kEngineSoundRows)
            sound = sound || !strcmp(s, name);
        // No arguments are passed, so the entity check must come before any reading of parameters;
        // a handler that read them first would answer "parameter 1 does not exist" instead.
        EXPECT_EQ(sound ? "" : "ERR entity 102 is not a script_vehicle", CallOn(PLAIN, name)) << "row " << row << " " << name;
    }
}

// Seeded mutated arguments (wrong types, NaN, infinite and huge values,
// indexes outside their ranges) on a vehicle in varied states: only script
// errors or answers, and the record's floats stay finite.
TEST_F(VehicleMethodsL, MutatedArgumentsGiveScriptErrorsOnly)
{
    // The values are not matched to any method: a vector may arrive where a team name belongs, or
    // an index of 9 where 3 is the highest. The valid names and entities are there so that some
    // calls get past the first checks.
    const std::vector<Arg> pool = {I(0), I(1), I(-1), I(4), I(9), I(INT_MAX), I(INT_MIN), F(0.5f), F(-3), F(kNan), F(kInf),
                                   F(1e38f), F(-1e38f), S("axis"), S(""), S("tag_flash"), S("turret_mg"), S("gun_rocket"),
                                   S("gun_flame"), S("zz"), V(1, 2, 3), V(kNan, 0, 0), V(1e38f, 1e38f, -1e38f),
                                   V(0, kInf, 0), V(0, 0, 0), E(VEHICLE), E(PLAIN), E(0), E(TARGET), U()};
    const int types[] = {VEH_TANK, VEH_PLANE, VEH_HELICOPTER, VEH_WHEELS4};
    for (uint32_t iteration = 0; iteration < 3000; ++iteration)
    {
        // The generator is made anew from a fixed seed, a label and the iteration's number, so a
        // rerun draws the same calls. The vehicle is not made anew, and what earlier iterations
        // left in its record carries over.
        testrandom::Random rng = testrandom::Stream(20270101, "vehicle method call", iteration);
        // Below(n) gives 0 to n - 1, so the row lies between 34 and the last one.
        const int row = kFirstCheckedRow + (int)rng.Below(VEHICLE_METHOD_COUNT - kFirstCheckedRow);
        const char *name = vehicleMethodTable[row].name;
        // strcmp is nonzero for every other name, which gives those methods 0 to 3 arguments;
        // setplanegoalpos, with its ten points and a speed, gets anything from none to
        // MAX_CALL_ARGS.
        const int count = (int)rng.Below(strcmp(name, "setplanegoalpos") ? 4 : MAX_CALL_ARGS + 1);
        std::vector<Arg> args;
        for (int a = 0; a < count; ++a)
            args.push_back(pool[rng.Below((uint32_t)pool.size())]);
        // Alive in three cases of four, so that most calls get past the health check and some
        // still meet it.
        vehicle->health = rng.Below(4) ? 100 : 0;
        // Any mix of the low eight flag bits, including combinations that normal play may never
        // produce.
        veh->flags = (int)rng.Below(0x100);
        Info().type = (int16_t)types[rng.Below(4)];
        Info().quadBarrel = (int)rng.Below(2);
        veh->speed = rng.Below(2) ? 300.0f : 0.0f;
        // With an owner in about half the iterations, and the handle cleared in the others so that
        // the last one's owner does not linger.
        EntHandle_SetEnt(&vehicle->ownerNum, rng.Below(2) ? Seat(vehicle, VEH_SEAT_DRIVER) : nullptr);
        const std::string log = Call(name, args);
        // An array answer has several lines, and each is judged by itself; an empty log has none
        // to judge.
        for (const std::string &line : Lines(log))
        {
            // The digit at the start stands for the bare numbers that getvehoccupants lists, the
            // one answer without a type word before it.
            const bool answer = line.compare(0, 4, "int ") == 0 || line.compare(0, 7, "vector ") == 0 ||
                                line.compare(0, 7, "entity ") == 0 || (line[0] >= '0' && line[0] <= '9');
            EXPECT_TRUE(answer || line.compare(0, 4, "ERR ") == 0) << name << ": " << line;
        }
        // ASSERT stops at the first bad record, since a NaN would stay in it and make later
        // iterations fail for a call that was not theirs. The message names the iteration, method
        // and argument count needed to find the call again.
        ASSERT_TRUE(RecordIsFinite(*veh)) << "iteration " << iteration << " " << name << " " << count << ": " << log;
        // The missiles fired go, so that the pool never runs out.
        for (int n = FIRST_SPAWNED; n < MAX_GENTITIES - 2; ++n)
            if (g_entities[n].inUse)
                G_FreeEntity(&g_entities[n]);
    }
}

// Two refusals with different texts: an entity of another class, and one of the right class that
// has no vehicle record.
TEST_F(VehicleMethodsL, AMethodOnAnEntityThatIsNoVehicleNamesIt)
{
    EXPECT_EQ("ERR entity 102 is not a script_vehicle", CallOn(PLAIN, "setvehicleteam", {S("axis")}));
    // Only the class name is changed and no record is attached, so the first check passes and the
    // second one answers.
    g_entities[PLAIN].classname = scr_const.script_vehicle;
    EXPECT_EQ("ERR entity 102 doesn't have a script_vehicle", CallOn(PLAIN, "getvehoccupants"));
}
}   // namespace
