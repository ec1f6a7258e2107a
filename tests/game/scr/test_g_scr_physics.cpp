// The physics, rope, radius-damage and model built-ins through level
// scripts: the push events and their data words, ropes up to the last slot
// and their commands, the map's ropes by name, radius damage as a function
// and as a method, grenades set off, and bone and preset queries.
#include "tests/game/scr/g_scr_entity_test_support.h"   // first: it brings the system headers

#include <gtest/gtest.h>

#include <float.h>

#include "collision/collision.h"
#include "game/weapon/g_combat_standins.h"
#include "game/g_dvars.h"
#include "game/g_init_seams.h"
#include "game/weapon/g_missile.h"
#include "gameshared/weapon/bg_weapons.h"
#include "physics/physics.h"
#include "server/sv_scr_game_commands.h"
#include "tests/support/test_sv_ring.h"

namespace
{
// The test helpers first, then the game's own builtins.
ScrBuiltinFunc Functions(const char **name, int *developer)
{
    // A helper hides a game builtin of the same name, since the game's table is asked only when
    // the helpers have no match.
    if (ScrBuiltinFunc helper = gscrenttest::Functions(name, developer))
        return helper;
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetFunction(name, developer));
}

// Fixture for running script bodies against the game's builtins. A test calls Script, which
// rebuilds the level state and runs the body, then reads the entities, events and server commands
// that run left behind. The next Script call wipes them, so results have to be checked before it.
class ScrPhysicsTest : public gscrenttest::EntityMethodTest
{
protected:
    void SetUp() override
    {
        EntityMethodTest::SetUp();
        // The rope count is global and outlives a Script call, so it is reset per test here rather
        // than per run. A test that needs fresh slots within itself has to reset it again.
        CM_ResetMapConstraintRefs();
        G_RegisterDvars();
        G_ResetCombatStandins();
        // Cleared once per test. Script sets only some of the level's fields, so others, such as
        // ignorePlayerRadiusDamage, carry over from one run to the next.
        memset(&level, 0, sizeof(level));
    }
    void TearDown() override
    {
        CM_ResetMapConstraintRefs();
        EntityMethodTest::TearDown();
        Com_FreeBsp();
        // The collision map is cleared after the BSP is freed, so no later test sees the box world
        // that LoadWorld put there.
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    }
    // The body loaded through the game's function table: its log, each error
    // cut to "ERR <message>", without the last line's end.
    std::string Script(const std::string &body, const std::function<void()> &build = [] {})
    {
        // A test may call Script many times, so a level still up from the last run is ended before
        // the new body is loaded.
        ForgetLevel();
        if (levelUp)
            EndLevel();
        scrvm::g_log.clear();
        functionLookup = Functions;
        // The body is wrapped in a function f, so it has to be a list of statements. A syntax
        // error gives "compile failed" and the tables below stay as the last run left them.
        if (!Load("f()\n{\n" + body + "\n}\n", {"f"}, true))
            return "compile failed";
        // The entity class needs its script array before entities are handed to a script. It is
        // allocated only when the load left none.
        ScrClassRecord &rec = scr_varPub[scrvm::g_inst].classes[SCR_CLASS_ENTITY];
        if (!rec.entArrayId)
            rec.entArrayId = (uint16_t)Scr_AllocArray(scrvm::g_inst);
        // Zeroing at the start rather than at the end lets a test inspect entities and clients
        // after Script returns. It also means entities set up before the call are lost, so they
        // belong in the build callback.
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(g_clients));
        // The memset wiped the numbers too, and each entity's number has to match its slot.
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        if (world)
            LoadWorld();
        SV_ClearWorld();
        testsvring::Listen();
        SV_ResetConfigstrings();
        G_ClearModelTable();
        // The clock starts at 0 for each run. A test that wants a later start sets level.time in
        // build, which runs after this line.
        level.time = 0;
        level.num_entities = 64;
        level.firstFreeEnt = nullptr;
        level.initializing = true;
        EntHandle_Init();
        // Build runs once the entities, model table and configstrings are empty and before the
        // script starts, so what it places is there when f runs. The initializing flag is still
        // set, so models can be registered here.
        build();
        level.initializing = false;
        EntityMethodTest::Run("f");
        std::string log = scrvm::Summarize(scrvm::g_log);
        if (!log.empty() && log.back() == '\n')
            log.pop_back();
        return log;
    }

    // An open box of a level for traces, on the hunk the run starts with.
    void LoadWorld()
    {
        // Any earlier BSP is released and the collision map zeroed first, because this is called
        // once per run, not once per test.
        Com_FreeBsp();
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        // The bytes are kept in a member, so the buffer handed to Com_AdoptBsp outlives this
        // function.
        bsp = mapwriter::BuildDirectory(22, mapwriter::WorldLumps(cmtest::SizedWorld(-2048, -512, 2048, 512), 22));
        Com_AdoptBsp("maps/test.d3dbsp", bsp.data(), (uint32_t)bsp.size(), false);
        int checksum;
        CM_LoadMap("test", &checksum);
        CM_LinkWorld();
        CM_SetTraceThreadSlot(0);
    }
    // Off by default, as most tests here need no traces. A test sets it before its first Script
    // call, and each run then loads the box again.
    bool world = false;
    std::vector<uint8_t> bsp;

    // The event carriers made, in slot order.
    static std::vector<GameEntity *> Events()
    {
        std::vector<GameEntity *> out;
        for (GameEntity &ent : g_entities)
            if (ent.inUse && ent.s.eType >= ET_EVENTS)
                out.push_back(&ent);
        return out;
    }
    // Reads one of the event's raw data words as a float. The copy goes through memcpy because
    // reading the word through a float pointer would break the aliasing rules.
    static float Word(const GameEntity *ent, int word)
    {
        float f;
        memcpy(&f, &ent->s.lerp.u.anonymous.data[word], sizeof(f));
        return f;
    }
    // The texts of the server commands sent since the last Script call, oldest first, as each run
    // starts listening afresh.
    static std::vector<std::string> Commands()
    {
        std::vector<std::string> out;
        for (int i = 0; i < testsvring::Count(); ++i)
            out.push_back(testsvring::Get(i)->text);
        return out;
    }
};

TEST_F(ScrPhysicsTest, PushesAreEventEntitiesCarryingRadiiAndMagnitude)
{
    // For the two explosions the numbers are outer radius, inner radius and magnitude. The jolt
    // takes a vector in place of the magnitude.
    EXPECT_EQ("", Script("physicsexplosionsphere((10.6, 20, 30), 200, 50, 3.5);\n"
                         "physicsexplosioncylinder((1, 2, 3), 0, 0, 7);\n"
                         "physicsjolt((4, 5, 6), 64, 8, (0, 0, 0));\n"
                         "physicsjolt((4, 5, 6), 64, 8, (0.5, -1, 2));"));
    const std::vector<GameEntity *> events = Events();
    ASSERT_EQ(4u, events.size());
    EXPECT_EQ(ET_EVENTS + EV_PHYS_EXPLOSION_SPHERE, events[0]->s.eType);
    // The outer radius travels as the event's parameter, the inner radius as data word 0, and the
    // magnitude starts at word 1.
    EXPECT_EQ(200, events[0]->s.eventParm);
    EXPECT_EQ(50.0f, Word(events[0], 0));
    EXPECT_EQ(3.5f, Word(events[0], 1));
    // The x of 10.6 arrives as 10: the fraction is dropped, not rounded up to 11.
    EXPECT_TRUE(gdobjtest::Near({10, 20, 30}, events[0]->currentOrigin));
    EXPECT_EQ(ET_EVENTS + EV_PHYS_EXPLOSION_CYLINDER, events[1]->s.eType) << "radii of 0 are accepted";
    EXPECT_EQ(0, events[1]->s.eventParm);
    EXPECT_EQ(7.0f, Word(events[1], 1));
    // A jolt of nothing still goes out as the smallest push.
    EXPECT_EQ(ET_EVENTS + EV_PHYS_EXPLOSION_JOLT, events[2]->s.eType);
    EXPECT_EQ(64, events[2]->s.eventParm);
    EXPECT_EQ(8.0f, Word(events[2], 0));
    EXPECT_EQ(FLT_MIN, Word(events[2], 1));
    EXPECT_EQ(0.0f, Word(events[2], 2));
    EXPECT_EQ(0.0f, Word(events[2], 3));
    EXPECT_EQ(0.5f, Word(events[3], 1));
    EXPECT_EQ(-1.0f, Word(events[3], 2));
    EXPECT_EQ(2.0f, Word(events[3], 3));
}

TEST_F(ScrPhysicsTest, PushesRefuseBadRadiiAndCounts)
{
    struct Case
    {
        const char *call;
        const char *error;
    };
    // The last case shows the order of the checks: with outer -5 and inner 0, both "negative" and
    // "outside" would fit, and the answer is "outside". An inner radius of -1 within an outer 10
    // passes that check and is then refused as negative.
    const Case cases[] = {
        {"physicsexplosionsphere((0, 0, 0), 10, 5);", "Incorrect number of parameters"},
        {"physicsexplosioncylinder((0, 0, 0), 10, -1, 1);", "Radius is negative"},
        {"physicsjolt((0, 0, 0), 10, 11, (1, 0, 0));", "Inner radius is outside the outer radius"},
        {"physicsexplosionsphere((0, 0, 0), -5, 0, 1);", "Inner radius is outside the outer radius"},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(std::string("ERR ") + c.error, Script(c.call)) << c.call;
        // A refused call must fail before it makes its event entity, or clients would still get
        // the push.
        EXPECT_TRUE(Events().empty()) << c.call;
    }
}

TEST_F(ScrPhysicsTest, RopesTakeTheSlotsUpTo75AndThenMinusOne)
{
    EXPECT_EQ("0", Script("log(createrope((1, 2, 3), (4, 5.25, -6), 50.9));"));
    // The fields are the slot, the length, both end points, then entity, tag and a last number. A
    // rope on no entity sends 1023 0 0. The length 50.9 is cut to 50, and 5.25 prints as 5.2 with
    // one decimal.
    EXPECT_EQ(std::vector<std::string>{"# 76 0 50 1.0 2.0 3.0 4.0 5.2 -6.0 1023 0 0"}, Commands());
    // The level's ropes stay counted from run to run.
    EXPECT_EQ("73", Script("last = -2;\nfor (i = 1; i < 74; i++)\n    last = createrope((0, 0, 0), (0, 0, -10), 20);\n"
                           "log(last);"));
    // The last slot, then none.
    EXPECT_EQ("74 -1", Script("a = createrope((0, 0, 0), (0, 0, -10), 20);\nb = createrope((0, 0, 0), (0, 0, -1), 2);\n"
                              "log(a, b);"));
    EXPECT_EQ(std::vector<std::string>{"# 76 74 20 0.0 0.0 0.0 0.0 0.0 -10.0 1023 0 0"}, Commands())
        << "the refused rope sends nothing";
    // The rope in slot 74 was made without an entity, so its slot holds -1.
    EXPECT_EQ(-1, CM_GetScriptRopeSlot(74));
}

TEST_F(ScrPhysicsTest, ARopeOnAnEntityNamesItAndItsLowerCasedTag)
{
    ScrStringId tag = 0;
    // The tag is given in mixed case and looked up below in lower case. The second entity and its
    // "x" are accepted but do not show up in the command.
    EXPECT_EQ("0", Script("log(createrope((1, 2, 3), (4, 5, 6), 12, getent(5), \"TAG_Hand\", 3, getent(6), \"x\"));",
                          [&] {
                              Plain(5);
                              Plain(6);
                          }));
    // The id is known only after the run has interned the tag, so the expected command is built
    // from it here.
    tag = Scr_FindString("tag_hand", scrvm::g_inst);
    ASSERT_NE(0, tag);
    ASSERT_EQ(1, testsvring::Count());
    EXPECT_EQ(std::string("# 76 0 12 1.0 2.0 3.0 4.0 5.0 6.0 5 ") + std::to_string(tag) + " 3", Commands()[0]);
    EXPECT_EQ(5, CM_GetScriptRopeSlot(0)) << "the server keeps the entity the rope hangs on";
    // A length past any whole number of units goes out capped.
    EXPECT_EQ("1", Script("log(createrope((0, 0, 0), (0, 0, -1), 1000000.0 * 1000000.0 * 1000000.0));"));
    // The length of 1e18 would not fit an int and is sent as 1000000000. The slot is 1 because the
    // rope of the first run is still counted.
    EXPECT_EQ(std::vector<std::string>{"# 76 1 1000000000 0.0 0.0 0.0 0.0 0.0 -1.0 1023 0 0"}, Commands());
    EXPECT_EQ("ERR Incorrect number of parameters", Script("createrope((1, 2, 3), (4, 5, 6));"));
    EXPECT_EQ("ERR length is negative", Script("createrope((1, 2, 3), (4, 5, 6), -1);"));
    // Covers the negative length only, since the command list starts again with each run.
    EXPECT_EQ(0, testsvring::Count());
}

TEST_F(ScrPhysicsTest, BreakAndDeleteOnlyTakeRopesThatWereMade)
{
    struct Case
    {
        const char *call;
        const char *result;
        const char *command;   // null: none
    };
    // Two ropes exist in each case, so 0 and 1 are the valid indexes and 2 is the first one
    // refused. The time 0.25 goes out with one decimal, as 0.2.
    const Case cases[] = {
        {"breakrope(1, 0.25);", "", "# 79 1 0.2"},
        {"deleterope(0);", "", "# 80 0"},
        {"breakrope(2, 0.5);", "ERR Bad rope index", nullptr},   // at the count
        {"deleterope(74);", "ERR Bad rope index", nullptr},      // a slot no rope took
        {"breakrope(-1, 0.5);", "ERR Bad rope index", nullptr},
        {"deleterope(-1);", "ERR Bad rope index", nullptr},
        {"breakrope(0);", "ERR Incorrect number of parameters.", nullptr},
        {"deleterope(0, 1);", "ERR Incorrect number of parameters.", nullptr},
    };
    for (const Case &c : cases)
    {
        // Without this the ropes of earlier cases would still count: the second case would make
        // slots 2 and 3, and index 2 would no longer be refused.
        CM_ResetMapConstraintRefs();
        const std::string made = "createrope((0, 0, 0), (0, 0, -1), 10);\ncreaterope((0, 0, 0), (0, 0, -1), 10);\n";
        EXPECT_EQ(c.result, Script(made + c.call)) << c.call;
        const std::vector<std::string> commands = Commands();
        // The two ropes made first send one command each, so a call that works adds a third and a
        // refused one leaves two.
        ASSERT_EQ(c.command ? 3u : 2u, commands.size()) << c.call;
        if (c.command)
        {
            EXPECT_EQ(c.command, commands[2]);
        }
    }
}

TEST_F(ScrPhysicsTest, GetRopeCountsOnlyTheMapsRopes)
{
    // The fields point at the collision code's own count and list. Both values are saved here and
    // put back at the end, because the replacement list lives on this function's stack.
    const CM_DynEntFields fields = CM_GetDynEntFields();
    const int countBefore = *fields.constraintCount;
    MapConstraint *const listBefore = *fields.constraints;
    MapConstraint list[5] = {};
    // The map's constraints are rope, hinge, rope, point, rope, so "third" at list index 4 is rope
    // 2. "hinge" exists but is no rope and gives -1 like an unknown name. "Second" finds "second",
    // so case does not matter.
    EXPECT_EQ("0 -1 2 1 -1\nERR Incorrect number of parameters.",
              Script("log(getrope(\"first\"), getrope(\"hinge\"), getrope(\"third\"), getrope(\"Second\"), "
                     "getrope(\"none\"));\ngetrope();",
                     [&] {
                         const char *names[5] = {"first", "hinge", "second", "post", "third"};
                         const int kinds[5] = {MAP_CONSTRAINT_ROPE, MAP_CONSTRAINT_HINGE, MAP_CONSTRAINT_ROPE,
                                               MAP_CONSTRAINT_POINT, MAP_CONSTRAINT_ROPE};
                         for (int i = 0; i < 5; ++i)
                         {
                             list[i].targetname = Scr_InternLowercaseString(names[i]);
                             list[i].kind = kinds[i];
                         }
                         *fields.constraintCount = 5;
                         *fields.constraints = list;
                     }));
    *fields.constraintCount = countBefore;
    *fields.constraints = listBefore;
}

// The open middle of the test level, where the blasts go off.
const Vec3 kBlast = {-1500, 300, 100};
// The same place as kBlast, written as script text. The two have to be changed together, or the
// targets no longer surround the blast.
const char *const kAt = "(-1500, 300, 100)";

Vec3 Off(float x, float y, float z)
{
    return {kBlast.x + x, kBlast.y + y, kBlast.z + z};
}

// The call with each '@' standing for the blast's place.
std::string At(const std::string &call)
{
    std::string out;
    for (char ch : call)
        out += ch == '@' ? std::string(kAt) : std::string(1, ch);
    return out;
}

// Makes entity n a box of 8 units a side around origin. Linking comes last because it files the
// entity in the world by the bounds and origin set above it.
void Place(int n, const Vec3 &origin)
{
    GameEntity &ent = g_entities[n];
    ent.inUse = 1;
    ent.contents = 0x2000000;
    ent.mins = {-4, -4, -4};
    ent.maxs = {4, 4, 4};
    G_SetOrigin(&ent, &origin.x);
    SV_LinkEntity(&ent);
}

// Entities that take damage 10 either side of the blast; the world in use as
// the attacker of last resort.
void BuildTargets()
{
    g_entities[ENTITYNUM_WORLD].inUse = 1;
    // Entity 10 stands on the +x side and entity 11 on the -x side, each with 100 health.
    for (int n : {10, 11})
    {
        Place(n, Off(n == 10 ? 10.0f : -10.0f, 0, 0));
        g_entities[n].takedamage = 1;
        g_entities[n].health = 100;
    }
}

TEST_F(ScrPhysicsTest, RadiusDamageAsAMethodSparesItsOwnEntity)
{
    world = true;
    struct Case
    {
        const char *call;
        int health10, health11;
    };
    // The two damage figures are equal in each call, so distance does not change the loss and the
    // health is exact: 100 - 50 = 50. In the second case entity 10 is named as the attacker and is
    // still hurt. In the last, a radius of 5 falls short of the boxes, whose near faces are 10 - 4
    // = 6 units away.
    const Case cases[] = {
        {"getent(10) radiusdamage(@, 100, 50, 50);", 100, 50},
        {"getent(11) radiusdamage(@, 100, 30, 30, getent(10), \"MOD_GRENADE_SPLASH\");", 70, 100},
        {"radiusdamage(@, 100, 50, 50);", 50, 50},
        {"radiusdamage(@, 5, 50, 50);", 100, 100},   // out of range
    };
    for (const Case &c : cases)
    {
        // BuildTargets runs again for each case, so damage does not add up from one to the next.
        EXPECT_EQ("", Script(At(c.call), BuildTargets)) << c.call;
        EXPECT_EQ(c.health10, g_entities[10].health) << c.call << " damage calls " << g_frameSeamCalls.damageCount;
        EXPECT_EQ(c.health11, g_entities[11].health) << c.call;
    }
}

TEST_F(ScrPhysicsTest, PlayersAreSparedOnlyWhileTheLevelSaysSoAndOnlyForTheCall)
{
    world = true;
    // The two plain targets plus a player in slot 1, 10 units from the blast along y. They are
    // rebuilt for each run, as Script clears the entities and clients.
    auto build = [this] {
        BuildTargets();
        GameEntity &p = Player(1, "P");
        Place(1, Off(0, 10, 0));
        p.s.eType = ET_PLAYER;
        p.takedamage = 1;
        p.health = 100;
    };
    // The order matters: level is not cleared between runs, so the second pass also shows that 0
    // takes back the 1 set by the first.
    for (int ignore : {1, 0})
    {
        const std::string body =
            "setplayerignoreradiusdamage(" + std::to_string(ignore) + ");\nradiusdamage(" + kAt + ", 100, 50, 50);";
        EXPECT_EQ("", Script(body, build));
        // The level keeps the script's setting, while the copy used by the damage code holds only
        // during the call.
        EXPECT_EQ(ignore, level.ignorePlayerRadiusDamage);
        EXPECT_EQ(0, g_combatStandins.ignorePlayerRadiusDamage) << "cleared once the call is over";
        EXPECT_EQ(50, g_entities[10].health);
        // The player's hit is read from its damage feedback: 0 when ignored, 50 when not. Entity
        // 10 loses 50 either way, so the blast did go off.
        EXPECT_EQ(ignore ? 0 : 50, g_clients[1].damageBlood) << ignore;
    }
}

TEST_F(ScrPhysicsTest, TimedRadiusDamageTakesSixArguments)
{
    EXPECT_EQ("ERR Incorrect usage for timedradiusdamage()", Script("timedradiusdamage((0, 0, 0), 64, 10, 0.5, 3);"));
}

// A burn as long as the script may ask for stays live for its length and
// waits its interval between hits, however late in the level it starts: the
// end and the next hit are level times past the int range's reach.
TEST_F(ScrPhysicsTest, TimedRadiusDamageLateInTheLevelKeepsItsLengthAndInterval)
{
    // Setting the dvar by name needs it to exist, and another part of the run may have registered
    // it already.
    if (!Dvar_FindVar("sv_running"))
        Dvar_RegisterBool("sv_running", false, 0, "test");
    Dvar_SetBoolByName("sv_running", true);
    struct Case
    {
        int startTime;
        const char *interval;
        const char *duration;
    };
    // Times are in seconds and become milliseconds. In the second case the end is 600000 +
    // 2147483000 = 2148083000, past the largest int, 2147483647. In the fourth the next hit lands
    // there too. A sum that wrapped would be negative, and the burn would look finished at once.
    const Case cases[] = {
        {600000, "0.5", "2000000"},       // 23 days, begun ten minutes in
        {600000, "0.5", "2147483"},       // the longest the call accepts
        {2147000000, "0.5", "10"},        // begun 24.8 days in
        {600000, "2147483", "2147483"},   // one hit, then the longest wait
        {2147000000, "2000000", "2147483"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.startTime << " " << c.interval << " " << c.duration);
        // Burns from an earlier case would still be in the table, and the code below expects this
        // one alone at index 0.
        G_ClearTimedRadiusDamage();
        const std::string call =
            std::string("timedradiusdamage((0, 0, 0), 64, 10, ") + c.interval + ", " + c.duration + ", 0);";
        // The start time is set in build because Script puts the clock back to 0 before that.
        EXPECT_EQ("", Script(call, [&] { level.time = c.startTime; }));
        ASSERT_EQ(1, g_timedRadiusDamageCount);
        const TimedRadiusDamage &record = g_timedRadiusDamage[0];
        EXPECT_GT(record.endTime, level.time) << "live from the start";
        // Set up after the run, as Script zeroes the entities. It stands 10 units from the centre,
        // inside the radius of 64, and a next-hit time of 0 makes it due now.
        GameEntity &target = g_entities[20];
        target.inUse = 1;
        target.currentOrigin = {10, 0, 0};
        target.nextTimedRadiusDamageTime = 0;
        G_ApplyTimedRadiusDamage(&target);
        EXPECT_GT(target.nextTimedRadiusDamageTime, level.time) << "the next hit waits";
        level.time += 50;
        EXPECT_GT(record.endTime, level.time) << "still live a frame later";
    }
    // The burn table and the dvar are global, so both are put back for whatever runs next in the
    // process.
    G_ClearTimedRadiusDamage();
    Dvar_SetBoolByName("sv_running", false);
}

// Static storage, because registration is given pointers to these and the weapons are used long
// after AddWeapon returns.
WeaponDef g_weaponDefs[3];

// Fills one definition and returns the weapon index the game gave it. The slot is only the place
// in g_weaponDefs and need not equal that index.
int AddWeapon(int slot, const char *name, int type)
{
    WeaponDef &def = g_weaponDefs[slot];
    // Starts from a zeroed definition, then sets the names to real strings, empty where the weapon
    // has nothing to name.
    def = WeaponDef{};
    def.internalName = name;
    def.displayName = name;
    def.ammoName = name;
    def.clipName = name;
    def.sharedAmmoCapName = "";
    def.altWeapon = "";
    def.standMountedWeapdef = "";
    def.crouchMountedWeapdef = "";
    def.proneMountedWeapdef = "";
    def.weaponType = type;
    return BG_RegisterWeapon(&def, nullptr);
}

TEST_F(ScrPhysicsTest, OnlyGrenadesAndMinesDetonate)
{
    struct Case
    {
        const char *weapon;   // of missile 12
        const char *call;
        const char *result;
        int owner;   // -1: not set off; else the owner it goes off with
    };
    // With no argument the missile keeps its owner, entity 3; a player argument takes over;
    // undefined stands for the world. Entity 10 is refused as the caller because it is no missile,
    // and as the argument because it is no player.
    const Case cases[] = {
        {"rocket", "getent(12) detonate();", "ERR entity is not a grenade", -1},
        {"grenade", "getent(12) detonate();", "", 3},
        {"mine", "getent(12) detonate(getent(1));", "", 1},
        {"grenade", "getent(12) detonate(undefined);", "", ENTITYNUM_WORLD},
        {"grenade", "getent(12) detonate(getent(10));", "ERR Entity is not a player", -1},
        {"grenade", "getent(10) detonate();", "ERR entity is not a grenade", -1},
    };
    // Each case runs in a process of its own: the weapon table starts empty.
    const int rocket = AddWeapon(0, "rocket", WEAPTYPE_PROJECTILE);
    const int grenade = AddWeapon(1, "grenade", WEAPTYPE_GRENADE);
    const int mine = AddWeapon(2, "mine", WEAPTYPE_MINE);
    for (const Case &c : cases)
    {
        // The missile is made anew for each case, since a detonation frees it and Script clears
        // the entities anyway.
        const std::string result = Script(c.call, [&] {
            BuildTargets();
            Player(1, "P");
            Plain(3);
            GameEntity &missile = Plain(12);
            missile.s.eType = ET_MISSILE;
            missile.s.weapon = !strcmp(c.weapon, "rocket") ? rocket : !strcmp(c.weapon, "mine") ? mine : grenade;
            EntHandle_SetEnt(&missile.ownerNum, &g_entities[3]);
        });
        EXPECT_EQ(c.result, result) << c.weapon << " " << c.call;
        // A grenade set off is gone at once; one refused still flies.
        EXPECT_EQ(c.owner < 0, g_entities[12].inUse && g_entities[12].s.eType == ET_MISSILE) << c.call;
    }
}

TEST_F(ScrPhysicsTest, ConeTracesReachAnEntityInTheOpen)
{
    world = true;
    EXPECT_EQ("1 1", Script(At("log(getent(10) damageconetrace(@), getent(10) sightconetrace(@, getent(11)));"),
                            BuildTargets));
    // No radius limits the test: only what lies between.
    EXPECT_EQ("1", Script("log(getent(10) damageconetrace((1400, 300, 100)));", BuildTargets));
}

TEST_F(ScrPhysicsTest, ModelsTellTheirBonesAndPresets)
{
    struct Case
    {
        const char *call;
        const char *result;
    };
    // Valid part indexes run from 0 to the count less one: 40 is the first refused for the rig's
    // 40 parts, and the message gives the range as 0 - 39.
    const Case cases[] = {
        {"log(getnumparts(\"rig\"), getnumparts(\"crate\"));", "40 2"},
        {"log(getpartname(\"rig\", 0), getpartname(\"rig\", 39), getpartname(\"crate\", 1));", "b0 b39 tag_lid"},
        {"getpartname(\"rig\", 40);", "ERR index out of range (0 - 39)"},
        {"getpartname(\"crate\", -1);", "ERR index out of range (0 - 1)"},
        {"getpartname(\"rig\");", "ERR Incorrect usage for getpartname()"},
        {"getnumparts();", "ERR Incorrect use of getnumparts()"},
        {"log(modelhasphyspreset(\"crate\"), modelhasphyspreset(\"rig\"));", "1 0"},
    };
    // Static, because the model keeps a pointer to it after the build callback has returned.
    static PhysPreset preset = {};
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.result, Script(c.call, [] {
            // Models are registered in build because each run empties the model table. Only the
            // crate gets a preset, which is why the rig answers 0.
            const XModel *rig = G_GetModel(G_ModelIndex("rig"));
            ASSERT_NE(nullptr, rig);
            G_GetModel(G_ModelIndex("crate"))->physPreset = &preset;
        })) << c.call;
    }
}
}   // namespace
