// The mover methods' plans: the phases of a move and of a turn, the time
// checks, the angle normalisation at the end of a turn, the spawns' fields and
// the errors of a method on the wrong entity.
#include "tests/game/mover/g_mover_fixture.h"

#include "physics/physics.h"

#include <math.h>

using gmovertest::kBase;
using gmovertest::MoverTest;

namespace
{
// Script targets are absolute while the tests reason in distances: with kBase.x at -1500, a moveto
// to x -1350 is a move of 150.
float OffsetX(const GameEntity &ent)
{
    return ent.currentOrigin.x - kBase.x;
}

// The speed comes from the distance and the times: the two ramps of 0.5 s count half, so 150 / (2
// - 0.25 - 0.25) = 100. The ramps then cover 25 units each and the constant second covers 100.
TEST_F(MoverTest, MoveToRunsItsAccelerateConstantAndDecelerateThirds)
{
    GameEntity *ent = nullptr;
    EXPECT_EQ("", Body("getent(10) moveto((-1350, 300, 100), 2, 0.5, 0.5);", [&] { ent = &Origin(10); }));
    EXPECT_EQ(100.0f, ent->kind.mover.pos.moverSpeed);
    Frames(10);
    EXPECT_NEAR(25.0f, OffsetX(*ent), 0.01f) << "accelerating for 0.5 s";
    // Ten frames of 50 ms end exactly on the phase's boundary, and that step already switches to
    // the next phase.
    EXPECT_EQ(TR_LINEAR_STOP, ent->s.lerp.pos.trType);
    Frames(20);
    EXPECT_NEAR(125.0f, OffsetX(*ent), 0.01f) << "1 s at 100 units a second";
    EXPECT_EQ(TR_DECELERATE, ent->s.lerp.pos.trType);
    EXPECT_TRUE(gmovertest::g_notifies.empty());
    // This makes 39 frames, 1.95 s, one short of the end at 12000.
    Frames(9);
    EXPECT_TRUE(gmovertest::g_notifies.empty()) << "not before 2 s";
    Frame();
    EXPECT_NEAR(150.0f, OffsetX(*ent), 0.01f);
    EXPECT_EQ(std::vector<std::string>{"12000 10 movedone"}, gmovertest::g_notifies);
    EXPECT_EQ(TR_STATIONARY, ent->s.lerp.pos.trType);
    Frames(5);
    EXPECT_EQ(1u, gmovertest::g_notifies.size()) << "one notify per plan";
}

// The light is built by hand, without a spawn function. Its move and its turn are separate plans
// on position and angles, so each runs to its own end, at 10500 and 11000, and sends its own
// notify.
TEST_F(MoverTest, ALightTakesTheMoverMethodsAndTheirNotifies)
{
    GameEntity *light = nullptr;
    EXPECT_EQ("", Body("getent(10) movez(-20, 0.5); getent(10) rotateyaw(45, 1);", [&] {
        light = &g_entities[10];
        light->inUse = 1;
        light->classname = scr_const.light;
        light->s.eType = ET_PRIMARY_LIGHT;
        light->handler = 28;
        G_SetOrigin(light, &kBase.x);
    }));
    Frames(20);
    EXPECT_NEAR(-20.0f, light->currentOrigin.z - kBase.z, 0.01f);
    EXPECT_NEAR(45.0f, light->currentAngles.y, 0.01f);
    EXPECT_EQ((std::vector<std::string>{"10500 10 movedone", "11000 10 rotatedone"}), gmovertest::g_notifies);
}

TEST_F(MoverTest, MoveTimesAreChecked)
{
    // An empty log means that the call is accepted; otherwise it is the whole error the script
    // gets.
    struct Case
    {
        const char *call;
        const char *log;
    };
    // The limit lies in milliseconds: 3000000 s are 3000000000 ms, above the int maximum of
    // 2147483647. The sign is checked first for the moves and turns, whereas movegravity reports a
    // large negative time as out of range.
    const Case cases[] = {
        {"moveto((-1400, 300, 100), 1, 0.6, 0.4)", ""},
        {"moveto((-1400, 300, 100), 0.7, 0.3, 0.4)", ""},   // 0.3 + 0.4 is just above 0.7 in floats
        {"moveto((-1400, 300, 100), 1, 0.6, 0.5)", "ERR accel time plus decel time is greater than total time\n"},
        {"movex(10, 0)", "ERR total time must be positive\n"},
        {"movey(10, -1)", "ERR total time must be positive\n"},
        {"movez(10, 1, -0.5)", "ERR accel time must be nonnegative\n"},
        {"movez(10, 1, 0, -0.5)", "ERR decel time must be nonnegative\n"},
        // Negative however large: the sign is what is wrong.
        {"movex(10, -3000000.0)", "ERR total time must be positive\n"},
        {"movez(10, 1, -3000000.0)", "ERR accel time must be nonnegative\n"},
        {"movez(10, 1, 0, -3000000.0)", "ERR decel time must be nonnegative\n"},
        {"rotateyaw(10, 0)", "ERR total time must be positive\n"},
        {"rotatevelocity((0, 10, 0), 1, 0.7, 0.7)", "ERR accel time plus decel time is greater than total time\n"},
        // Times whose milliseconds an int does not hold.
        {"moveto((-1400, 300, 100), 3000000.0)", "ERR total time 3e+06 is out of range\n"},
        {"movez(10, 1, 3000000.0)", "ERR accel time 3e+06 is out of range\n"},
        {"movez(10, 1, 0, 3000000.0)", "ERR decel time 3e+06 is out of range\n"},
        {"rotateyaw(10, 1000000000000000000000000000000.0)", "ERR total time 1e+30 is out of range\n"},
        {"vibrate((1, 0, 0), 2, 3000000.0, 1)", "ERR period 3e+06 is out of range\n"},
        {"vibrate((1, 0, 0), 2, 0.5, 3000000.0)", "ERR time 3e+06 is out of range\n"},
        {"movegravity((0, 0, 10), 3000000.0)", "ERR time 3e+06 is out of range\n"},
        {"movegravity((0, 0, 10), -3000000.0)", "ERR time -3e+06 is out of range\n"},
    };
    for (const Case &c : cases)
    {
        GameEntity *ent = nullptr;
        EXPECT_EQ(c.log, Body(std::string("getent(10) ") + c.call + ";", [&] { ent = &Origin(10); })) << c.call;
        // An accepted call has started a move, so only the refused ones are checked for resting
        // trajectories.
        if (!*c.log)
            continue;
        EXPECT_EQ(TR_STATIONARY, ent->s.lerp.pos.trType) << c.call << ": a refused call plans nothing";
        EXPECT_EQ(TR_STATIONARY, ent->s.lerp.apos.trType) << c.call;
    }
}

// The ramps fill the whole second, so the peak speed is 100 / (1 - 0.3 - 0.2) = 200. Accelerating
// for 0.6 s covers 60 units and decelerating for 0.4 s the other 40.
TEST_F(MoverTest, AccelAndDecelFillingTheTotalLeaveNoConstantPhase)
{
    GameEntity *ent = nullptr;
    EXPECT_EQ("", Body("getent(10) moveto((-1400, 300, 100), 1, 0.6, 0.4);", [&] { ent = &Origin(10); }));
    EXPECT_NEAR(200.0f, ent->kind.mover.pos.moverSpeed, 0.001f);
    Frames(12);
    EXPECT_NEAR(60.0f, OffsetX(*ent), 0.01f);
    EXPECT_EQ(TR_DECELERATE, ent->s.lerp.pos.trType) << "straight from accelerating to decelerating";
    Frames(8);
    EXPECT_NEAR(100.0f, OffsetX(*ent), 0.01f);
    EXPECT_EQ(std::vector<std::string>{"11000 10 movedone"}, gmovertest::g_notifies);
}

// Half a second into the first move the mover stands at 50. The clock then goes on by one frame
// without a mover step, so the new plan must work out the point for the present time, 55, instead
// of using the position of the last step.
TEST_F(MoverTest, ANewMoveStartsWhereTheMoverIs)
{
    GameEntity *ent = nullptr;
    EXPECT_EQ("", Level("f()\n{\ngetent(10) movex(100, 1);\n}\ng()\n{\ngetent(10) moveto((-1500, 340, 100), 1);\n}\n", {"f", "g"},
                        [&] { ent = &Origin(10); }));
    Frames(10);
    // The script runs in the next frame before the movers take their step.
    level.time += GAME_FRAME_MSEC;
    // Call runs the second function in the same level, so the first move is still under way when
    // it is replaced at 10550. The new one ends a second later, at 11550.
    EXPECT_EQ("", Call("g"));
    EXPECT_NEAR(55.0f, ent->s.lerp.pos.trBase[0] - kBase.x, 0.01f) << "from the current point, not the old target";
    Frames(20);
    EXPECT_NEAR(0.0f, OffsetX(*ent), 0.01f);
    EXPECT_NEAR(40.0f, ent->currentOrigin.y - kBase.y, 0.01f);
    EXPECT_EQ(std::vector<std::string>{"11550 10 movedone"}, gmovertest::g_notifies) << "the replaced plan never ends";
}

// Each row: start angles, the call, the angles once "rotatedone" came, and
// the turn the plan makes on the changed axis.
TEST_F(MoverTest, TurnsTakeTheirWayAndEndNormalised)
{
    // The turn is kept apart from the end angles because normalising hides it: a turn of 380 ends
    // at 20.
    struct Case
    {
        Vec3 start;
        const char *call;
        Vec3 end;
        int axis;
        float turn;
    };
    // rotateto goes the shorter way, so 350 to 10 is a turn of +20, and an exact half turn goes by
    // -180. The single-axis calls turn by the full amount asked. At the end yaw is brought into 0
    // to 360, while pitch and roll go into -180 to 180, where 180 itself becomes -180.
    const Case cases[] = {
        {{0, 350, 0}, "rotateto((0, 10, 0), 1)", {0, 10, 0}, 1, 20},
        {{0, 10, 0}, "rotateto((0, 350, 0), 1)", {0, 350, 0}, 1, -20},
        {{0, 0, 0}, "rotateto((0, 180, 0), 1)", {0, 180, 0}, 1, -180},
        {{0, 0, 0}, "rotateyaw(380, 1)", {0, 20, 0}, 1, 380},
        {{0, 0, 0}, "rotatepitch(270, 1)", {-90, 0, 0}, 0, 270},
        {{0, 0, 0}, "rotateyaw(-90, 1)", {0, 270, 0}, 1, -90},
        {{0, 0, 0}, "rotateroll(180, 1)", {0, 0, -180}, 2, 180},
        {{0, 0, 0}, "rotateyaw(360, 1)", {0, 0, 0}, 1, 360},
    };
    for (const Case &c : cases)
    {
        GameEntity *ent = nullptr;
        EXPECT_EQ("", Body(std::string("getent(10) ") + c.call + ";", [&] {
                      // The start angles go in before Origin runs the spawn function, so the
                      // entity is spawned with them.
                      g_entities[10].currentAngles = c.start;
                      ent = &Origin(10);
                  })) << c.call;
        const Trajectory &apos = ent->s.lerp.apos;
        // The trajectory holds a rate in degrees a second and a duration in milliseconds, and
        // their product is the turn. Without ramps one phase makes the whole turn.
        EXPECT_NEAR(c.turn, apos.trDelta[c.axis] * (float)apos.trDuration * 0.001f, 0.01f) << c.call;
        gmovertest::g_notifies.clear();
        Frames(20);
        EXPECT_EQ(std::vector<std::string>{std::to_string(level.time) + " 10 rotatedone"}, gmovertest::g_notifies)
            << c.call;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.end[i], ent->currentAngles[i], 0.01f) << c.call << " angle " << i;
        // Building a new level does not touch the clock, so it is put back by hand for the next
        // row.
        level.time = 10000;
    }
}

// The velocity is the rate of the constant phase, not an average. The ramps turn 90 * 0.5 / 2 =
// 22.5 degrees each and the constant second 90, so the phases end at 22.5, 112.5 and 135, short of
// the 180 that two full seconds would give.
TEST_F(MoverTest, RotateVelocityTurnsAtItsRateThroughItsPhases)
{
    GameEntity *ent = nullptr;
    EXPECT_EQ("", Body("getent(10) rotatevelocity((0, 90, 0), 2, 0.5, 0.5);", [&] { ent = &Origin(10); }));
    const MoverTrajectoryState &plan = ent->kind.mover.angle;
    EXPECT_NEAR(22.5f, plan.moverPos1.y, 0.01f);
    EXPECT_NEAR(112.5f, plan.moverPos2.y, 0.01f);
    EXPECT_NEAR(135.0f, plan.moverPos3.y, 0.01f);
    Frames(30);
    EXPECT_NEAR(112.5f, ent->currentAngles.y, 0.01f);
    Frames(10);
    EXPECT_NEAR(135.0f, ent->currentAngles.y, 0.01f);
    EXPECT_EQ(std::vector<std::string>{"12000 10 rotatedone"}, gmovertest::g_notifies);
}

// The fall drives the position and the vibration the angles, so both run at once on one entity and
// end separately.
TEST_F(MoverTest, GravityAndVibrateEndWhereTheyShould)
{
    GameEntity *ent = nullptr;
    EXPECT_EQ("", Body("e = getent(10); e movegravity((100, 0, 400), 1); e vibrate((1, 0, 0), 2, 0.5, 1);",
                       [&] { ent = &Origin(10); }));
    EXPECT_EQ(TR_SINE, ent->s.lerp.apos.trType);
    EXPECT_NEAR(2.0f, ent->s.lerp.apos.trDelta[0], 0.001f) << "along forward: pitch";
    EXPECT_EQ(0.0f, ent->s.lerp.apos.trDelta[1]);
    Frames(20);
    // 1 s of gravity: 100 along x, 400 - 400 up.
    EXPECT_NEAR(100.0f, OffsetX(*ent), 0.01f);
    EXPECT_NEAR(0.0f, ent->currentOrigin.z - kBase.z, 0.01f);
    EXPECT_EQ(std::vector<std::string>{"11000 10 movedone"}, gmovertest::g_notifies);
    // Ten more frames reach 11500, which is the start at 10000 plus the time of 1 s and the period
    // of 0.5 s.
    Frames(10);
    EXPECT_EQ(2u, gmovertest::g_notifies.size());
    EXPECT_EQ("11500 10 rotatedone", gmovertest::g_notifies.back()) << "the time, then one period";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0.0f, ent->currentAngles[i]) << "back at the angles it started from";
}

TEST_F(MoverTest, MethodsRefuseOtherEntitiesAndBadCalls)
{
    GameEntity *trigger = nullptr;
    // Runs once for each level, after the script's constant strings exist, so the class name
    // belongs to the current script instance.
    auto build = [&] {
        Origin(10);
        trigger = &g_entities[20];
        trigger->inUse = 1;
        trigger->classname = scr_const.trigger_radius;
    };
    const std::string wrong = "ERR entity 20 is not a script_brushmodel, script_model, script_origin, or light\n";
    for (const char *call : {"moveto((0, 0, 0), 1)", "rotateyaw(10, 1)", "solid()", "physicslaunch()",
                             "vibrate((1, 0, 0), 1, 1, 1)"})
        EXPECT_EQ(wrong, Body(std::string("getent(20) ") + call + ";", build)) << call;
    EXPECT_EQ("", Body("getent(20) setcandamage(1);", build)) << "any entity";
    EXPECT_EQ(1, trigger->takedamage);
    EXPECT_EQ("ERR illegal call to setcandamage()\n", Body("getent(20) setcandamage(1, 2);", build));
    EXPECT_EQ("ERR illegal call to vibrate()\n", Body("getent(10) vibrate((1, 0, 0), 1, 1);", build));
    EXPECT_EQ("", Body("getent(20) devaddyaw();", build)) << "the developer rows check nothing";
    // Each factor adds five powers of ten. The product passes the float maximum of about 3.4e38 on
    // reaching 1e40 and becomes inf, while the zero parts stay zero.
    const std::string huge = "v = (100000, 0, 0) * 100000 * 100000 * 100000 * 100000 * 100000 * 100000 * 100000 * "
                             "100000 * 100000; ";
    EXPECT_EQ("ERR invalid velocity parameter in movegravity command: inf 0.000000 0.000000\n",
              Body(huge + "getent(10) movegravity(v, 1);", build));
    EXPECT_EQ(TR_STATIONARY, g_entities[10].s.lerp.pos.trType);
}

TEST_F(MoverTest, SpawnsSetTheirClassFields)
{
    // An empty script is loaded first because the spawns below need the class names that Level
    // creates.
    Body("", [] {});
    GameEntity &origin = Origin(10);
    EXPECT_EQ(ET_SCRIPTMOVER, origin.s.eType);
    EXPECT_EQ(MOVER_HANDLER_BRUSHMODEL, origin.handler);
    EXPECT_EQ(SVF_NOCLIENT, origin.svFlags);
    EXPECT_EQ(0, origin.contents);
    EXPECT_EQ(0x800, origin.flags);
    EXPECT_EQ(0x10, origin.s.lerp.eFlags);
    EXPECT_EQ(ENTITYNUM_NONE, origin.s.lerp.u.scriptMover.attachedEntNum);

    // Mover calls the spawn function itself, so the spawn flags have to be in place before it.
    g_entities[11].spawnflags = 1;
    GameEntity &model = Mover(11, scr_const.script_model, kBase, SP_script_model);
    EXPECT_EQ(MOVER_HANDLER_MODEL, model.handler);
    EXPECT_EQ(SVF_COLLMODELS, model.svFlags);
    EXPECT_EQ(0x2080, model.contents);
    EXPECT_EQ(0x2b00, model.flags);
    EXPECT_EQ(1, model.linked);

    GameEntity &door = Door(12, kBase);
    EXPECT_EQ(MOVER_HANDLER_BRUSHMODEL, door.handler);
    EXPECT_EQ(1, door.contents);
    EXPECT_EQ(1, door.bmodel);
    // The slab's near face is at y 60 about the model's own origin, so the bounds do not include
    // the entity's position.
    EXPECT_EQ(59.0f, door.mins.y) << "the model's bounds, widened by the loader";
    EXPECT_EQ(1, door.linked);
}

TEST_F(MoverTest, AnInvalidBrushModelIsKilled)
{
    Body("", [] {});
    // The world has inline models 1 to 3 only, so 99 is invalid. Door still returns the slot,
    // which can be read after the entity has been freed.
    GameEntity &door = Door(12, {1, 2, 3}, 99);
    EXPECT_EQ(0, door.inUse);
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find(
                  "Killing script_brushmodel at (1.000000 2.000000 3.000000) because the brush model is invalid.\n"))
        << testconsole::g_console;
}

// notsolid clears the contents and sets the lowest bit of eFlags, turning 0x10 into 0x11. solid
// undoes both, but gives no contents to a script_origin, which had none to begin with.
TEST_F(MoverTest, SolidAndNotSolid)
{
    GameEntity *door = nullptr;
    GameEntity *origin = nullptr;
    auto build = [&] {
        door = &Door(12, kBase);
        origin = &Origin(10);
    };
    EXPECT_EQ("", Body("getent(12) notsolid(); getent(10) solid();", build));
    EXPECT_EQ(0, door->contents);
    EXPECT_EQ(0x11, door->s.lerp.eFlags);
    EXPECT_EQ(0, origin->contents) << "a script_origin stays as it is";
    EXPECT_EQ("", Body("getent(12) notsolid(); getent(12) solid();", build));
    EXPECT_EQ(1, door->contents);
    EXPECT_EQ(0x10, door->s.lerp.eFlags);
}

// Model 2 has no brushes, so the launch prints a warning and the script goes on without an error.
// The console is cleared before the run with model 1, since that one checks that the text is
// absent.
TEST_F(MoverTest, PhysicsLaunchOfABrushModelWithoutBrushesOnlyWarns)
{
    GameEntity *door = nullptr;
    EXPECT_EQ("", Body("getent(12) physicslaunch((1, 2, 3), (0, 0, 10));", [&] { door = &Door(12, kBase, 2); }));
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("WARNING: Brushmodel without brushes '' (-1500.0 300.0 100.0)\n"))
        << testconsole::g_console;
    testconsole::g_console.clear();
    EXPECT_EQ("", Body("getent(12) physicslaunch();", [&] { door = &Door(12, kBase, 1); }));
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("without brushes")) << testconsole::g_console;
}

// A brush model thrown by a script becomes a body of its own brushes' box on
// the next mover step and follows it from then on.
TEST_F(MoverTest, AThrownBrushModelBecomesABodyOnTheNextStep)
{
    Phys_Init();
    GameEntity *door = nullptr;
    EXPECT_EQ("", Body("getent(12) physicslaunch();", [&] { door = &Door(12, kBase, 1); }));
    EXPECT_EQ(TR_PHYSICS, door->s.lerp.pos.trType);
    // The launch only sets the trajectory; the body's id stays 0 until the mover takes its step.
    EXPECT_EQ(0, door->physObjId);
    const int before = Phys_ObjCount(PHYS_OBJ_KIND_GENERAL);
    Frame();
    EXPECT_NE(0, door->physObjId);
    EXPECT_NE(-1, door->physObjId);
    EXPECT_EQ(before + 1, Phys_ObjCount(PHYS_OBJ_KIND_GENERAL));
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("Failed to create physics object"))
        << testconsole::g_console;
    // TearDown wipes the entities and with them the body's id, so the body is destroyed while the
    // id is still known.
    G_EntDestroyPhysicsObject(door);
    EXPECT_EQ(before, Phys_ObjCount(PHYS_OBJ_KIND_GENERAL));
}

// Phases given less than a millisecond would divide by a zero duration.
TEST_F(MoverTest, PhasesShorterThanAMillisecondStayFinite)
{
    GameEntity *ent = nullptr;
    // Decelerating for 0.9995 s of a 1 s move leaves half a millisecond for the constant phase,
    // and the vibration has a period of zero.
    EXPECT_EQ("", Body("e = getent(10); e movex(50, 1, 0, 0.9995); e vibrate((1, 0, 0), 5, 0, 0.2);",
                       [&] { ent = &Origin(10); }));
    // 25 frames are 1.25 s, past the end of both plans. Checking each frame catches a bad value
    // that a later step would overwrite.
    for (int frame = 0; frame < 25; ++frame)
    {
        Frame();
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(isfinite(ent->currentOrigin[i])) << "frame " << frame;
            ASSERT_TRUE(isfinite(ent->currentAngles[i])) << "frame " << frame;
        }
    }
    EXPECT_NEAR(50.0f, OffsetX(*ent), 0.01f);
    EXPECT_EQ(2u, gmovertest::g_notifies.size());
}
}   // namespace

namespace
{
// A move or a turn as long as a script may ask for still takes its time: the
// phase's end, its start plus its duration for the trajectories here and in
// the clients, would pass the int range's end and wrap to a time long gone,
// finishing the plan in the next frame.
TEST_F(MoverTest, MovesAndTurnsAsLongAsAScriptMayAskStillTakeTheirTime)
{
    // 2147483 is the largest whole number of seconds whose milliseconds fit an int. Added to the
    // start at 10000, 2147483000 passes the maximum of 2147483647. The last row also has a period
    // of that length, which comes on top of the time.
    const char *calls[] = {
        "moveto((-1350, 300, 100), 2147483)",      "moveto((-1350, 300, 100), 2147483, 0, 1000000)",
        "movegravity((0, 0, 10), 2147483)",        "rotateyaw(90, 2147483)",
        "rotatevelocity((0, 10, 0), 2147483)",     "vibrate((1, 0, 0), 2, 0.5, 2147483)",
        "vibrate((1, 0, 0), 2, 2147483, 2147483)",
    };
    for (const char *call : calls)
    {
        SCOPED_TRACE(call);
        GameEntity *ent = nullptr;
        gmovertest::g_notifies.clear();
        EXPECT_EQ("", Body(std::string("getent(10) ") + call + ";", [&] { ent = &Origin(10); }));
        const Vec3 origin = ent->currentOrigin, angles = ent->currentAngles;
        Frames(3);
        EXPECT_TRUE(gmovertest::g_notifies.empty()) << "not done three frames in";
        // A move leaves the angles at rest and a turn leaves the position at rest, so one running
        // trajectory is enough.
        EXPECT_TRUE(ent->s.lerp.pos.trType != TR_STATIONARY || ent->s.lerp.apos.trType != TR_STATIONARY);
        // Three frames of a fall or of 10 degrees a second, at most.
        EXPECT_LT(Vec3Distance(origin, ent->currentOrigin), 10.0f) << "hardly on its way";
        // Three frames are 0.15 s, so 10 degrees a second give 1.5 degrees. The difference is
        // normalised so that angles on either side of 0 still compare as close.
        EXPECT_LT(fabsf(AngleNormalize180(ent->currentAngles.y - angles.y)), 2.0f);
    }
}
}   // namespace
