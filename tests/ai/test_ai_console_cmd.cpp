// The "ai" console command on a running level with three soldiers: which
// actors each target selects, the listing, the selection and field errors,
// printing and setting fields of the three tables, and the species and
// grenade weapon, which take only what their script setters take.
#include "tests/game/g_frame_fixture.h"

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "gameshared/weapon/bg_weapons.h"

namespace
{
using gframetest::GameFrameTest;

// The console capture keeps the text without its colour codes.
const char kUsageFirst[] = "USAGE: ai (!)target field (value), or ai (!) target [list/delete]";

// Fixture that puts three actors and one plain entity on the level. Run feeds a command line to
// the handler and returns what it printed, and Listed reduces that to entity numbers. The list
// comparisons include order, so they rely on bob, anon and carl being listed in the order SetUp
// spawns them.
class AiConsoleCmdTest : public GameFrameTest
{
protected:
    void SetUp() override
    {
        GameFrameTest::SetUp();
        bob = Spawn("actor_axis_soldier", "bob", SENTIENT_TEAM_AXIS);
        // The null name leaves this actor without a targetname, so tests reach it by number and
        // can check how a missing name is matched and printed.
        anon = Spawn("actor_allies_soldier", nullptr, SENTIENT_TEAM_ALLIES);
        carl = Spawn("actor_allies_soldier", "carl", SENTIENT_TEAM_ALLIES);
        // A failed spawn gives null here. The fatal assertion leaves SetUp and gtest skips the
        // test body, so tests may use the pointers unchecked.
        ASSERT_TRUE(bob && anon && carl);
        plain = G_Spawn();   // an entity without an actor
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        // The capture is removed before the base tear-down, so nothing printed there reaches the
        // test's buffer.
        Sys_SetConsoleCapture(nullptr);
        GameFrameTest::TearDown();
    }
    // Spawns an actor, or returns null when Actor_Spawn refuses. The names and origin are filled
    // in before that call. The team comes after it, because ent->sentient is used only once the
    // spawn has succeeded.
    static GameEntity *Spawn(const char *classname, const char *targetname, int team)
    {
        GameEntity *ent = G_Spawn();
        ent->classname = Scr_InternString(classname, SCRIPTINSTANCE_SERVER, 0);
        if (targetname)
            ent->targetname = Scr_InternString(targetname, SCRIPTINSTANCE_SERVER, 0);
        // The x coordinate follows the entity number, so each actor stands somewhere else: entity
        // 12 is at x = 120.
        ent->currentOrigin = {10.0f * ent->s.number, 20, 300};
        if (!Actor_Spawn(ent))
            return nullptr;
        ent->sentient->team = team;
        return ent;
    }
    // The console lines the command printed.
    static std::vector<std::string> Run(const std::string &command)
    {
        // Clearing first means the returned lines belong to this command alone, even when a test
        // runs many.
        testconsole::g_console.clear();
        // The handler takes no arguments and reads the tokenized command, so the string must be
        // tokenized before the call and ended after it to keep the pair balanced.
        Cmd_TokenizeServerString(command.c_str());
        AI_ConsoleCommand();
        Cmd_EndTokenizedServerString();
        return testconsole::Lines(testconsole::g_console);
    }
    // The entity numbers of the listing lines.
    static std::vector<int> Listed(const std::string &command)
    {
        std::vector<int> numbers;
        for (const std::string &line : Run(command))
        {
            int number = -1;
            // sscanf gives 1 only for a line that starts with "ent " and a number. Usage and error
            // lines are skipped, so a command that prints only those yields an empty list, just
            // like an empty selection.
            if (sscanf(line.c_str(), "ent %d (", &number) == 1)
                numbers.push_back(number);
        }
        return numbers;
    }
    static std::string N(const GameEntity *ent) { return std::to_string(ent->s.number); }

    GameEntity *bob = nullptr, *anon = nullptr, *carl = nullptr, *plain = nullptr;
};

TEST_F(AiConsoleCmdTest, TargetsSelectByNumberTeamNameAndClassnameAndInvert)
{
    const int b = bob->s.number, a = anon->s.number, c = carl->s.number;
    // The plain entity is in no row, not even an inverted one: "!" picks the remaining actors, not
    // the remaining entities. A name that matches nobody is no error, so "nobody" selects none and
    // "!nobody" all three.
    const struct
    {
        std::string target;
        std::vector<int> listed;
    } cases[] = {
        {"all", {b, a, c}},
        {"!all", {}},
        {"axis", {b}},
        {"!axis", {a, c}},
        {"allies", {a, c}},
        {"neutral", {}},
        {"!neutral", {b, a, c}},
        {N(bob), {b}},
        {"!" + N(bob), {a, c}},
        {"bob", {b}},
        {"BOB", {}},         // names are exact
        {"!carl", {b, a}},   // the actor without a targetname differs too
        {"nobody", {}},
        {"!nobody", {b, a, c}},
        {"actor_allies_soldier", {a, c}},
        {"ACTOR_axis_soldier", {}},   // the prefix picks the classname; the name itself is exact
        {"!actor_allies_soldier", {b}},
    };
    for (const auto &row : cases)
        EXPECT_EQ(row.listed, Listed("ai " + row.target + " list")) << row.target;
}

TEST_F(AiConsoleCmdTest, AListingLineHasTeamClassnameTargetnameOriginAndHealth)
{
    // A set health keeps the expected line independent of what the spawn gives.
    bob->health = 87;
    char expected[256];
    // The team is padded to 7 characters and the classname to 24. "actor_axis_soldier" has 18, so
    // six spaces of padding and one separator come before "targetname".
    snprintf(expected, sizeof(expected), "ent %i (axis   ) %-24s targetname bob origin (%g %g %g) health 87",
             bob->s.number, "actor_axis_soldier", (double)bob->currentOrigin.x, (double)bob->currentOrigin.y,
             (double)bob->currentOrigin.z);
    EXPECT_EQ(std::vector<std::string>{expected}, Run("ai bob list"));
    const std::vector<std::string> lines = Run("ai " + N(anon) + " LIST");
    ASSERT_EQ(1u, lines.size());
    // Without a targetname its whole part is left out. The 20-character classname gets four spaces
    // of padding and one separator, then the origin follows directly.
    const std::string noName = "ent " + N(anon) + " (allies ) actor_allies_soldier     origin (";
    EXPECT_EQ(noName, lines[0].substr(0, noName.size()));
}

TEST_F(AiConsoleCmdTest, SelectionAndFieldErrorsFollowTheUsage)
{
    // Number targets fail in two ways: 2000 and -1 are outside the entity range, while 1000 is
    // inside it but has no actor. 99999999999 does not fit an int and is reported as 2147483647.
    // An empty error means that only the usage is expected.
    const struct
    {
        std::string command, error;
    } cases[] = {
        {"ai 2000 goalradius", "Error: 2000 is not a valid entity number"},
        {"ai -1 goalradius", "Error: -1 is not a valid entity number"},
        {"ai 99999999999 goalradius", "Error: 2147483647 is not a valid entity number"},
        {"ai " + N(plain) + " goalradius", "Error: entity number " + N(plain) + " is not an actor"},
        {"ai 1000 goalradius", "Error: entity number 1000 is not an actor"},
        {"ai all nosuchfield 1", "Error: nosuchfield is not an actor or entity field"},
        {"ai all", ""},
        {"ai", ""},
    };
    for (const auto &c : cases)
    {
        const std::vector<std::string> lines = Run(c.command);
        // lines[0] and lines.back() below must not be used on an empty vector, so this check has
        // to stop the test.
        ASSERT_FALSE(lines.empty()) << c.command;
        EXPECT_EQ(kUsageFirst, lines[0]) << c.command;
        // A message comes after the usage, as the last line. With none expected, the last line
        // must be the final field row, which shows that nothing followed it.
        EXPECT_EQ(c.error.empty() ? "  takedamage          : byte" : c.error, lines.back()) << c.command;
    }
    // The usage lists each table's rows that the console can name by type.
    const std::vector<std::string> usage = Run("ai");
    // The rows are compared whole, so the padding of the name to 20 characters counts too.
    for (const char *row :
         {"  type                : int", "  chainfallback       : short", "  groundtype          : string",
          "  favoriteenemy       : sentient", "  chainnode           : pathnode", "  enemy               : entnum",
          "  model               : string"})
        EXPECT_NE(usage.end(), std::find(usage.begin(), usage.end(), row)) << row;
}

TEST_F(AiConsoleCmdTest, FieldsPrintByTypeFromTheirTable)
{
    Actor *actor = bob->actor;
    // 256.5 and the 0.5 below are exact in binary, so the printed text has no rounding noise.
    actor->scriptGoal.radius = 256.5f;
    // The field holds milliseconds and prints in seconds: 1500 becomes 1.5.
    actor->pacifistwait = 1500;
    actor->chainfallback = -3;
    actor->movemode = 3;
    actor->physics.groundtype = 0;
    actor->lookforward = {1, 0.5f, -2};
    // 200 is above 127, so it would print as a negative number if the byte were read as signed.
    bob->sentient->ignoreall = 200;
    EntHandle_SetEnt(&bob->sentient->enemy, carl);
    const std::string e = "ent " + N(bob) + ": ";
    const struct
    {
        const char *field;
        std::string line;
    } cases[] = {
        {"goalradius", e + "goalradius = 256.5"},
        {"PacifistWait", e + "pacifistwait = 1.5"},
        {"chainfallback", e + "chainfallback = -3"},
        {"lookforward", e + "lookforward = 1 0.5 -2"},
        {"movemode", e + "movemode = run"},
        {"groundtype", e + "groundtype = <undefined>"},
        {"name", e + "name = <undefined>"},
        {"chainnode", e + "chainnode = (null)"},
        {"grenade", e + "grenade = (null)"},
        {"ignoreall", e + "ignoreall = 200"},
        {"enemy", e + "enemy = " + N(carl) + " (targetname carl)"},
        {"health", e + "health = " + std::to_string(bob->health)},
        {"targetname", e + "targetname = bob"},
        {"classname", e + "classname = actor_axis_soldier"},
    };
    // Field names match in any case, but the line shows the table's own spelling: "PacifistWait"
    // prints as "pacifistwait".
    for (const auto &c : cases)
        EXPECT_EQ(std::vector<std::string>{c.line}, Run("ai bob " + std::string(c.field))) << c.field;
    EntHandle_SetEnt(&bob->sentient->enemy, anon);
    EXPECT_EQ(std::vector<std::string>{e + "enemy = " + N(anon) + " (targetname <undefined>)"}, Run("ai bob enemy"));
}

TEST_F(AiConsoleCmdTest, SetsWriteByTypeWithoutTheScriptClamps)
{
    Run("ai axis goalradius 2");
    // A goalradius of 2 is stored as 4, unlike the fovcosine below, which takes 7 as given.
    EXPECT_EQ(4.0f, bob->actor->scriptGoal.radius);
    Run("ai axis fovcosine 7");
    EXPECT_EQ(7.0f, bob->actor->fovcosine) << "no clamp from the console";
    Run("ai bob pacifistwait 1.5");
    EXPECT_EQ(1500, bob->actor->pacifistwait);
    Run("ai bob chainfallback 70000");
    // The value wraps to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ((int16_t)70000, bob->actor->chainfallback);
    Run("ai bob ignoreall 300");
    // The byte keeps the low 8 bits: 300 - 256 = 44.
    EXPECT_EQ(44, bob->sentient->ignoreall);
    Run("ai bob threatbias -25");
    EXPECT_EQ(-25, bob->sentient->threatbias);
    Run("ai bob health 55");
    EXPECT_EQ(55, bob->health);
    Run("ai bob goodshootpos 1 2 3");
    EXPECT_EQ(2.0f, bob->actor->goodshootpos.y);

    // The refusal is printed once per selected actor, and "allies" selects two: anon and carl.
    EXPECT_EQ((std::vector<std::string>{"Error: goalpos is read-only", "Error: goalpos is read-only"}),
              Run("ai allies goalpos 1 2 3"));
    EXPECT_EQ((std::vector<std::string>{"cannot set from console", "cannot set from console"}),
              Run("ai allies name fred"));
    EXPECT_EQ(std::vector<std::string>{"Error: classname is read-only"}, Run("ai bob classname x"));
    EXPECT_EQ(std::vector<std::string>{"Error: movemode is read-only"}, Run("ai bob movemode walk"));

    // Wrong value counts give the usage and change nothing.
    const Vec3 before = bob->actor->goodshootpos;
    // A vector field needs three values and a scalar one. The 9 differs from the x of 1 set
    // earlier, so a partial write would show.
    std::vector<std::string> lines = Run("ai bob goodshootpos 9");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(kUsageFirst, lines[0]);
    EXPECT_EQ(before.x, bob->actor->goodshootpos.x);
    lines = Run("ai bob fovcosine 1 2");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(kUsageFirst, lines[0]);
    EXPECT_EQ(7.0f, bob->actor->fovcosine);
}

// The console writes the species and the grenade weapon as numbers, but only
// the numbers the script setters could store.
TEST_F(AiConsoleCmdTest, SpeciesAndGrenadeWeaponTakeOnlyValidValues)
{
    Actor *actor = bob->actor;
    EXPECT_TRUE(Run("ai bob type 1").empty());
    EXPECT_EQ(ACTOR_SPECIES_DOG, actor->type);
    EXPECT_EQ(ACTOR_SPECIES_DOG, bob->s.lerp.u.actor.species) << "the network state follows";
    // The species is dog (1) at this point, so a bad value that fell back to 0 would show as a
    // change. "1x" would leave the same species, so there only the error line proves the refusal.
    for (const char *bad : {"2", "-1", "dog", "1x"})
    {
        const std::vector<std::string> lines = Run(std::string("ai bob type ") + bad);
        EXPECT_EQ(std::vector<std::string>{std::string("Error: type ") + bad + " is not a species: 0 human, 1 dog"},
                  lines);
        EXPECT_EQ(ACTOR_SPECIES_DOG, actor->type) << bad;
    }
    Run("ai bob type 0");
    EXPECT_EQ(ACTOR_SPECIES_HUMAN, actor->type);

    static WeaponDef frag;
    // The definition is static and outlives the test body, so it is reset here in case the test
    // runs again in the same process.
    frag = WeaponDef{};
    frag.internalName = frag.displayName = frag.ammoName = frag.clipName = "console_frag";
    frag.sharedAmmoCapName = frag.altWeapon = "";
    frag.standMountedWeapdef = frag.crouchMountedWeapdef = frag.proneMountedWeapdef = "";
    const int loaded = BG_RegisterWeapon(&frag, nullptr);
    // Index 0 is refused below as no loaded weapon, so the registered one must be above it. The
    // loaded + 1 row also needs that next index to be empty.
    ASSERT_GT(loaded, 0);
    actor->grenadeweapon = 0;
    for (const std::string &bad :
         {std::to_string(loaded + 1), std::string("0"), std::string("-4"), std::string("console_frag")})
    {
        EXPECT_EQ(std::vector<std::string>{"Error: grenadeweapon " + bad + " is not the index of a loaded weapon"},
                  Run("ai bob grenadeweapon " + bad));
        EXPECT_EQ(0, actor->grenadeweapon) << bad;
    }
    EXPECT_TRUE(Run("ai bob grenadeweapon " + std::to_string(loaded)).empty());
    EXPECT_EQ(loaded, actor->grenadeweapon);
    EXPECT_EQ(std::vector<std::string>{"ent " + N(bob) + ": grenadeweapon = " + std::to_string(loaded)},
              Run("ai bob grenadeweapon"));
}

// The level's delete script runs on each selected actor's entity (the test
// level's names itself in "ran"); without one nothing happens.
TEST_F(AiConsoleCmdTest, DeleteRunsTheLevelsDeleteScriptOnEachSelectedActor)
{
    // Without a delete script the command would do nothing, and the first half of the test could
    // not pass.
    ASSERT_NE(0u, g_scr_data.deleteMain);
    // "ran" is emptied first, so a later "delete" can only come from this command.
    Dvar_SetStringByName("ran", "");
    EXPECT_TRUE(Run("ai bob delete").empty());
    EXPECT_STREQ("delete", Dvar_GetString("ran"));
    const unsigned loaded = g_scr_data.deleteMain;
    g_scr_data.deleteMain = 0;
    Dvar_SetStringByName("ran", "");
    EXPECT_TRUE(Run("ai all delete").empty());
    // The script handle is put back before the remaining checks, so the level is whole again for
    // them and for the tear-down.
    g_scr_data.deleteMain = loaded;
    EXPECT_STREQ("", Dvar_GetString("ran"));
    // All three are still listed, bob too: the command leaves removal to the script, and the test
    // level's script only records its name.
    EXPECT_EQ((std::vector<int>{bob->s.number, anon->s.number, carl->s.number}), Listed("ai all list"));
}
}   // namespace
