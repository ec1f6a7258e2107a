// The vehicle methods of paths, speeds, turning, flight, use and the compass
// through the real interpreter: their refusals in table order with the
// texts scripts see, the units they store, and what they leave in the record
// and the entity.
#include "tests/vehicles/veh_methods_fixture.h"

#include <string>

namespace
{
using namespace vehmethods;

// One script statement paired with the log it must give. The main table compares only the start of
// the log with it, while the seat test at the end compares the whole log, so an expected text
// there has to hold each line the script prints.
struct RefusalCase
{
    const char *call;       // the statement
    const char *expected;   // the log it gives
};

// One refusal per check, in method-table order.
const RefusalCase kRefusals[] = {
    {"ent(7) attachpath(ent(5));", "ERR Not a vehicle node\n"},
    {"ent(7) getattachpos(ent(6));", "ERR Not a vehicle node\n"},
    {"ent(6) startpath();", "ERR Can't start path on a vehicle that hasn't been attached\n"},
    {"ent(6) setwaitspeed(-1);", "ERR Cannot have a negative wait speed on a vehicle\n"},
    {"ent(5) setspeed(-5);", "ERR Cannot set negative speed on vehicle\n"},
    {"ent(5) setspeed(10, 0);", "ERR Acceleration/deceleration must be > 0\n"},
    {"ent(5) setspeed(10, 5, -1);", "ERR Acceleration/deceleration must be > 0\n"},
    {"ent(5) setspeedimmediate(-1);", "ERR Cannot set negative speed on vehicle\n"},
    {"ent(5) setspeed(nan());", "ERR parameter 1 is not a finite number\n"},
    {"ent(5) setacceleration(huge() * 10);", "ERR parameter 1 is not a finite number\n"},
    {"ent(5) resumespeed(-1);", "ERR Cannot set negative acceleration on vehicle\n"},
    {"ent(6) setyawspeed(10, 5, 5, 2);", "ERR Overshoot must be in 0 to 1 range\n"},
    {"ent(6) setyawspeed(10, 5, 5, -0.5);", "ERR Overshoot must be in 0 to 1 range\n"},
    {"ent(6) setyawspeed(-10, 5);", "ERR Cannot set negative yaw speed on vehicle\n"},
    {"ent(6) setyawspeed(10, -5);", "ERR Cannot set negative yaw acceleration on vehicle\n"},
    {"ent(5) setmaxpitchroll(10, 10);", "ERR Max Pitch Roll only valid for helicopters and planes.\n"},
    {"ent(6) setmaxpitchroll(-1, 5);", "ERR Cannot set negative max pitch\n"},
    {"ent(7) setmaxpitchroll(5, -1);", "ERR Cannot set negative max roll\n"},
    {"ent(5) joltbody((0, 0, 0), 1, 2, 0);", "ERR Speed fraction must be between [0,1]\n"},
    {"ent(5) joltbody((0, 0, 0), 1, 0.5, -1);", "ERR Deceleration can't be negative\n"},
    {"ent(5) joltbody((nan(), 0, 0), 1);", "ERR parameter 1 is not a finite number\n"},
    {"ent(6) getwheelsurface(\"front_left\");", "ERR Vehicle type [test_heli] has no wheels\n"},
    {"ent(5) getwheelsurface(\"wheel\");",
     "ERR Valid wheel names are: [front_left, front_right, back_left, back_right, middle_left, middle_right]\n"},
    {"ent(5) getwheelsurface(\"middle_left\");", "ERR Vehicle has no middle wheels\n"},
    {"ent(8) addvehicletocompass(\"boat\");", "ERR Unrecognized vehicle type given, \"boat\".\n"},
    {"node(0) getspeed();", "ERR not an entity\n"},
    {"ent(0) getspeed();", "ERR entity 0 is not a script_vehicle\n"},
    {"ent(9) getspeed();", "ERR entity 9 doesn't have a script_vehicle\n"},
};

// The cases run one after another on the same fixture. A refused call may still write to its
// record, as setspeed and setyawspeed do, so a new row must not count on values that an earlier
// row could have changed.
TEST_F(VehicleMethodTest, RefusalsGiveTheirScriptErrors)
{
    // An error does not stop the script, so the appended print can add to the log after the
    // refusal. Cutting the log to the length of the expected text leaves that tail out. A log that
    // is too short comes back whole from substr and fails the comparison.
    for (const RefusalCase &c : kRefusals)
        EXPECT_EQ(c.expected, RunScript(std::string(c.call) + "\nprint(\"after\");").substr(0, strlen(c.expected)))
            << c.call;
}

// The two refusals that depend on who uses the vehicle.
TEST_F(VehicleMethodTest, DrivenOrOwnedVehiclesRefuseFreeingAndUnusable)
{
    // The record gets the driver flag and the entity gets the usable spawnflag and an owner before
    // the script runs. The final 1 in the log shows that the refused makevehicleunusable left the
    // vehicle usable.
    jeep->flags |= VEH_FLAG_DRIVER;
    g_entities[kJeepEnt].spawnflags = VEH_SPAWNFLAG_USABLE;
    EntHandle_SetEnt(&g_entities[kJeepEnt].ownerNum, &g_entities[1]);
    EXPECT_EQ("ERR Can't free vehicle that a player is using\nERR Vehicle is already in use\n1\n",
              RunScript("e = ent(5);\ne freevehicle();\ne makevehicleunusable();\nprint(e isvehicleusable());"));
    // The record still names its entity, so the refusal came before anything was freed.
    EXPECT_EQ(kJeepEnt, jeep->entNum);
    // Drops the owner again so that the shared entity array does not carry it out of this test.
    EntHandle_SetEnt(&g_entities[kJeepEnt].ownerNum, nullptr);
}

// Script speeds are in miles per hour and stored speeds in units per second, at 17.6 units per
// mile per hour. Setting 10 stores 176, and a stored speed of 352 reads as 20. The getspeed method
// gives the stored number unconverted.
TEST_F(VehicleMethodTest, SetSpeedReadsMilesPerHourAndDefaultsTheDeceleration)
{
    // The deceleration starts at 1 so that the 44 expected later can only come from halving the
    // kept acceleration of 88. The current speed differs from the new goal, which tells the two
    // getters apart.
    jeep->accelRate = 88.0f;
    jeep->decelRate = 1.0f;
    jeep->speed = 352.0f;
    // One argument keeps the acceleration and halves it for the deceleration.
    EXPECT_EQ("10 352 20\n", RunScript("e = ent(5);\ne setspeed(10);\n"
                                    "print(e getgoalspeedmph(), e getspeed(), e getspeedmph());"));
    EXPECT_FLOAT_EQ(176.0f, jeep->goalSpeed);
    // Mode 1 marks a speed set by script; resumespeed changes it to 2 in the test of the stored
    // rates.
    EXPECT_EQ(1, jeep->speedMode);
    EXPECT_FLOAT_EQ(88.0f, jeep->accelRate);
    EXPECT_FLOAT_EQ(44.0f, jeep->decelRate);

    // With all three arguments nothing is defaulted: 20, 5 and 2 become 352, 88 and 35.2, each
    // times 17.6.
    RunScript("ent(5) setspeed(20, 5, 2);");
    EXPECT_FLOAT_EQ(352.0f, jeep->goalSpeed);
    EXPECT_FLOAT_EQ(88.0f, jeep->accelRate);
    EXPECT_FLOAT_EQ(35.2f, jeep->decelRate);

    // A refused rate leaves both rates at 1 mph per second, the goal kept.
    RunScript("ent(5) setspeed(30, -1);");
    // The goal is written before the rates are checked, so 30 is stored as 528 although the call
    // ends in an error.
    EXPECT_FLOAT_EQ(528.0f, jeep->goalSpeed);
    EXPECT_FLOAT_EQ(17.6f, jeep->accelRate);
    EXPECT_FLOAT_EQ(17.6f, jeep->decelRate);
    // A negative speed leaves the goal at 0.
    RunScript("ent(5) setspeed(-30);");
    EXPECT_EQ(0.0f, jeep->goalSpeed);
}

// The cap compares converted values: a goal of 5 gives 88 units per second, and an acceleration of
// 10 would give 176, so the helicopter keeps 88.
TEST_F(VehicleMethodTest, HelicopterAccelerationIsCappedToTheGoalSpeed)
{
    heli->speed = 0.0f;
    RunScript("ent(6) setspeed(5, 10);");
    EXPECT_FLOAT_EQ(88.0f, heli->accelRate) << "capped to the goal speed";
    // The default deceleration is half of the capped 88, not half of the requested 176, so the cap
    // has to be applied before the halving.
    EXPECT_FLOAT_EQ(44.0f, heli->decelRate);
    RunScript("ent(5) setspeed(5, 10);");
    EXPECT_FLOAT_EQ(176.0f, jeep->accelRate) << "only helicopters are capped";
}

// Unlike setspeed, this call writes the current speed and the velocity as well. The direction of
// the velocity depends on whether the vehicle was already moving, so both cases are set up by
// hand.
TEST_F(VehicleMethodTest, SetSpeedImmediateMovesAtTheGoalSpeedAtOnce)
{
    GameEntity &ent = g_entities[kHeliEnt];
    // At rest and without a goal: along the heading (yaw 90, pitch 0).
    ent.currentAngles = Vec3{0.0f, 90.0f, 0.0f};
    RunScript("ent(6) setspeedimmediate(10, 5);");
    EXPECT_FLOAT_EQ(176.0f, heli->speed);
    // The cosine of 90 degrees is not exactly zero in floating point, hence the tolerance on x
    // where y can be compared directly.
    EXPECT_NEAR(0.0f, heli->velocity.x, 1e-3f);
    EXPECT_FLOAT_EQ(176.0f, heli->velocity.y);
    // Moving: towards the goal position.
    ent.currentOrigin = Vec3{0.0f, 0.0f, 100.0f};
    heli->goalPos = Vec3{0.0f, 0.0f, 0.0f};
    // A speed other than zero is what selects the direction to the goal instead of the heading.
    heli->speed = 10.0f;
    // From (0, 0, 100) the goal lies at an offset of (300, 0, 400), which is 500 long. The unit
    // direction is (0.6, 0, 0.8), and 20 miles per hour is 352, so the velocity becomes 211.2
    // along x and 281.6 along z.
    heli->goalPos = Vec3{300.0f, 0.0f, 500.0f};
    RunScript("ent(6) setspeedimmediate(20, 5);");
    EXPECT_FLOAT_EQ(352.0f, heli->speed);
    EXPECT_FLOAT_EQ(352.0f * 0.6f, heli->velocity.x);
    EXPECT_FLOAT_EQ(352.0f * 0.8f, heli->velocity.z);
}

// Speeds and accelerations are multiplied by 17.6 when stored, air resistance included: 10 becomes
// 176. Turning ability and the three hover values are stored as passed. The empty log shows that
// no call was refused.
TEST_F(VehicleMethodTest, RatesAreStoredInTheirUnits)
{
    EXPECT_EQ("", RunScript("e = ent(6);\ne setwaitspeed(5);\ne setacceleration(2);\ne setdeceleration(3);\n"
                            "e setairresistance(10);\ne setturningability(0.25);\ne sethoverparams(50, 7, 9);"));
    EXPECT_FLOAT_EQ(88.0f, heli->waitSpeed);
    EXPECT_FLOAT_EQ(35.2f, heli->accelRate);
    EXPECT_FLOAT_EQ(52.8f, heli->decelRate);
    EXPECT_FLOAT_EQ(176.0f, heli->airResistance);
    EXPECT_FLOAT_EQ(0.25f, heli->turningAbility);
    EXPECT_EQ(50.0f, heli->hoverRadius);
    EXPECT_EQ(7.0f, heli->hoverSpeed);
    EXPECT_EQ(9.0f, heli->hoverAccel);
    // The optional hover values are kept when not passed.
    RunScript("ent(6) sethoverparams(20);");
    EXPECT_EQ(20.0f, heli->hoverRadius);
    EXPECT_EQ(7.0f, heli->hoverSpeed);

    // The mode is set to 1 first so that the change to 2 is visible. The argument is an
    // acceleration, and 4 is stored as 70.4.
    heli->speedMode = 1;
    RunScript("ent(6) resumespeed(4);");
    EXPECT_EQ(2, heli->speedMode);
    EXPECT_FLOAT_EQ(70.4f, heli->accelRate);
}

// Yaw values are stored without conversion, so 30 stays 30. The order of writes and checks matters
// to scripts: after an error the record can hold some of the refused arguments, and this test pins
// down which.
TEST_F(VehicleMethodTest, YawSpeedStoresBeforeItsChecks)
{
    RunScript("ent(6) setyawspeed(30, 10);");
    EXPECT_EQ(30.0f, heli->yawSpeed);
    EXPECT_EQ(10.0f, heli->yawAccel);
    EXPECT_EQ(10.0f, heli->yawDecel) << "the deceleration defaults to the acceleration";
    RunScript("ent(6) setyawspeed(40, 12, 6, 0.5);");
    EXPECT_EQ(6.0f, heli->yawDecel);
    EXPECT_EQ(0.5f, heli->yawOvershoot);
    // A negative speed is stored, then refused; an overshoot out of range is
    // refused before it is kept.
    RunScript("ent(6) setyawspeed(-20, 5);");
    EXPECT_EQ(-20.0f, heli->yawSpeed);
    RunScript("ent(6) setyawspeed(20, 5, 5, 3);");
    // The 0.5 is left over from the last accepted call, since the refused 3 never reached the
    // record.
    EXPECT_EQ(0.5f, heli->yawOvershoot);

    // The pitch and roll limits are also stored as passed, and a plane accepts them where the jeep
    // in the refusal table does not.
    RunScript("ent(7) setmaxpitchroll(15, 40);");
    EXPECT_EQ(15.0f, plane->maxPitch);
    EXPECT_EQ(40.0f, plane->maxRoll);
}

// Node 1 gives the position (100, 0, 50) with no rotation, and node 0 gives (0, 0, 50) with a yaw
// of 90. getattachpos returns an array with the origin first and the angles second.
TEST_F(VehicleMethodTest, AttachPathPutsTheVehicleAtTheNode)
{
    GameEntity &ent = g_entities[kHeliEnt];
    ent.currentOrigin = Vec3{500.0f, 500.0f, 500.0f};
    // Where it would go, without moving it.
    EXPECT_EQ("(100, 0, 50) (0, 0, 0)\n(500, 500, 500)\n",
              RunScript("p = ent(6) getattachpos(node(1));\nprint(p[0], p[1]);\nprint(ent(6).origin);"));
    // A node of -1 means the vehicle is on no path, so asking for the position did not attach it.
    EXPECT_EQ(-1, heli->pathPos.node);

    EXPECT_EQ("(0, 0, 50) (0, 90, 0)\n", RunScript("e = ent(6);\ne attachpath(node(0));\ne startpath();\n"
                                                   "print(e.origin, e.angles);"));
    // attachpath has to come before startpath, which refuses a vehicle without a path. The script
    // has read the entity's origin and angles; these lines check that the record's own copies
    // agree with them.
    EXPECT_EQ(0, heli->pathPos.node);
    EXPECT_EQ(50.0f, heli->origin.z);
    EXPECT_EQ(90.0f, heli->angles.y);
    EXPECT_TRUE(heli->flags & VEH_FLAG_FOLLOW_PATH);

    RunScript("e = ent(6);\ne setwaitnode(node(1));\ne setswitchnode(node(0), node(1));");
    EXPECT_EQ(1, heli->waitNode);
}

// The record keeps surfaces by slot, with the front wheels at 0 and 1 and the middle wheels at 4
// and 5, after the back ones. The tank is used because the jeep has no middle wheels. Surface 0
// reads as none and 31 as default.
TEST_F(VehicleMethodTest, WheelSurfacesAnswerByName)
{
    tank->wheelSurface[0] = 0;
    tank->wheelSurface[1] = SURF_TYPE_DIRT;
    tank->wheelSurface[4] = 31;
    tank->wheelSurface[5] = SURF_TYPE_TALL_GRASS;
    EXPECT_EQ("none dirt default tallgrass\n",
              RunScript("e = ent(8);\nprint(e getwheelsurface(\"front_left\"), e getwheelsurface(\"front_right\"), "
                        "e getwheelsurface(\"middle_left\"), e getwheelsurface(\"middle_right\"));"));
}

// Usability shows in two places, the answer to the script and the entity's contents, and both must
// change together. Without an owner makevehicleunusable is accepted, and getvehicleowner gives
// undefined.
TEST_F(VehicleMethodTest, UsableFlagsAndTheOwner)
{
    GameEntity &ent = g_entities[kJeepEnt];
    ent.contents = VEH_CONTENTS;
    ent.spawnflags = 0;
    EXPECT_EQ("0 1 0 undefined\n",
              RunScript("e = ent(5);\na = e isvehicleusable();\ne makevehicleusable();\nb = e isvehicleusable();\n"
                        "e makevehicleunusable();\nprint(a, b, e isvehicleusable(), typeof(e getvehicleowner()));"));
    EXPECT_EQ(VEH_CONTENTS, ent.contents);
    RunScript("ent(5) makevehicleusable();");
    EXPECT_EQ(VEH_CONTENTS_USABLE, ent.contents);
    EntHandle_SetEnt(&ent.ownerNum, &g_entities[kTankEnt]);
    EXPECT_EQ("1\n", RunScript("print(ent(5) getvehicleowner() == ent(8));"));
    EntHandle_SetEnt(&ent.ownerNum, nullptr);
}

// In these cases the type name is matched without regard to case, and the team matters for the
// tank: teams 0, 2 and 1 give icons 1, 2 and 3.
TEST_F(VehicleMethodTest, CompassIconsFollowTheTypeAndTeam)
{
    struct IconCase
    {
        // Pasted between the parentheses of the call, so a type name brings its own quotes.
        const char *args;
        int team;
        int icon;
    };
    const IconCase cases[] = {
        {"", 0, 1},           {"\"TANK\"", 0, 1},      {"\"tank\"", 2, 2},  {"\"tank\"", 1, 3},
        {"\"helicopter\"", 0, 4}, {"\"Plane\"", 0, 5}, {"\"automobile\"", 0, 6}, {"\"\"", 0, 1},
    };
    GameEntity &ent = g_entities[kTankEnt];
    for (const IconCase &c : cases)
    {
        // Neighbouring cases can expect the same icon, so both fields are cleared first; otherwise
        // a call that did nothing could pass on the value left by the case before.
        ent.s.un1 = 0;
        ent.s.lerp.u.vehicle.drawOnCompass = 0;
        tank->team = c.team;
        RunScript(std::string("ent(8) addvehicletocompass(") + c.args + ");");
        EXPECT_EQ(c.icon, ent.s.un1) << c.args;
        EXPECT_EQ(1, ent.s.lerp.u.vehicle.drawOnCompass) << c.args;
    }
    RunScript("ent(8) removevehiclefromcompass();");
    EXPECT_EQ(0, ent.s.un1);
    EXPECT_EQ(0, ent.s.lerp.u.vehicle.drawOnCompass);
}

TEST_F(VehicleMethodTest, LookAtTextHoldsItsOwnReference)
{
    // The texts are made at run time so that only the record holds them at
    // the end; setting the same text again keeps it alive across the swap.
    RunScript("e = ent(5);\nfor (i = 1; i <= 2; i++)\n{\n    e setvehiclelookattext(\"jeep \" + i);\n"
              "    e setvehiclelookattext(\"jeep \" + i);\n}");
    // Stops the test when no text was stored, because the checks below need a real string id.
    ASSERT_NE(0, jeep->targetNames[0]);
    EXPECT_STREQ("jeep 2", VEH_GetLookAtString(&g_entities[kJeepEnt], 0));
    // A count of one means the record took its own reference and let go of each text it replaced.
    // A higher count would be a leak, and a lower one a text freed while still in use.
    EXPECT_EQ(1u, Scr_GetStringRefCount(jeep->targetNames[0], kInst));
}

TEST_F(VehicleMethodTest, FreeVehicleLeavesACorpse)
{
    // The waiting thread must start before the vehicle is freed, or it would miss the death
    // notification. It is resumed in a later frame, so the log is still empty here and holds its
    // line only after Frames(1).
    EXPECT_EQ("", RunScript("e = ent(6);\ne thread waitdeath();\ne freevehicle();",
                            "waitdeath()\n{\n    self waittill(\"death\");\n    print(\"dead\");\n}\n"));
    Frames(1);
    EXPECT_NE(std::string::npos, g_log.find("dead\n")) << g_log;
    GameEntity &ent = g_entities[kHeliEnt];
    // The entity itself stays in its slot: it loses the link to the record and changes its type
    // and classname to those of a corpse.
    EXPECT_EQ(nullptr, ent.vehicle);
    EXPECT_EQ(ET_VEHICLE_CORPSE, ent.s.eType);
    EXPECT_EQ(scr_const.script_vehicle_corpse, ent.classname);
}
}   // namespace

namespace
{
using namespace vehmethods;

// A seat that cannot be taken is the script's error at the call, never the
// link's drop error; a player without a client is no rider at all.
TEST_F(VehicleMethodTest, UseVehicleRefusesSeatsWithAScriptError)
{
    // Static storage survives the test, so the client is cleared on entry, and the player's
    // pointer to it is reset at the end.
    static GameClient client;
    memset(static_cast<void *>(&client), 0, sizeof(client));
    GameEntity &player = g_entities[1];
    player.client = &client;
    player.health = 100;
    jeep->bones.seat[0] = 3;   // the driver's seat has a bone, and a rider
    jeep->occupant[0] = kTankEnt;
    // The seat number is checked first, then the bone, then the occupant. The last case names the
    // same occupied seat but gives no error, which shows that a player without a client is turned
    // away before the seat is looked at.
    const RefusalCase cases[] = {
        {"ent(5) usevehicle(ent(1), -1);", "ERR VEH_LinkPlayer: No valid seat to attach player too\n"},
        {"ent(5) usevehicle(ent(1), 9);", "ERR VEH_LinkPlayer: No valid seat to attach player too\n"},
        {"ent(6) usevehicle(ent(1), 0);", "ERR VEH_LinkPlayer: Trying to use vehicle without a bone [tag_player] \n"},
        {"ent(5) usevehicle(ent(1), 0);", "ERR VEH_LinkPlayer: Trying to get in seat [tag_player] that is already occupied\n"},
        {"ent(5) usevehicle(ent(2), 0);\nprint(\"no client\");", "no client\n"},
    };
    for (const RefusalCase &c : cases)
        EXPECT_EQ(c.expected, RunScript(c.call)) << c.call;
    // A refused call must leave both sides untouched: no flag set on the player, and the tank
    // still in the driver's seat.
    EXPECT_EQ(0, client.ps.eFlags);
    EXPECT_EQ(kTankEnt, jeep->occupant[0]);
    player.client = nullptr;
}
}   // namespace
