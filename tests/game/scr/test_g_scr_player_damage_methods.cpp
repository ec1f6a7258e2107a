// The player status methods through level scripts: revival, invulnerability,
// the berserker and health-shield switches, perks, automatic pickup, the score
// multiplier, the rank and what a spectator may follow.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "gameshared/bg_misc.h"
#include "gameshared/pmove/bg_pmove.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"

namespace
{
// Adapts Scr_GetMethod to the handler type that the fixture's methodLookup stores, so method names
// in a test script resolve through the game's own method lookup. The cast changes the type alone.
ScrBuiltinFunc Methods(const char **name, int *developer)
{
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetMethod(name, developer));
}

// Fixture for scripts that act on one player. Script puts "p = getent(0);" before the body, so
// SetUp must place the player in slot 0. The tests then compare the logged text with an expected
// string, where an empty string means no output and no error, and read the results from client.
class PlayerStatusTest : public gscrtest::GScrTest
{
protected:
    void SetUp() override
    {
        GScrTest::SetUp();
        Scr_CreateConstStrings();
        methodLookup = Methods;
        player = &Player(0, "Ann");
        client = player->client;
    }
    // The body runs with p the player.
    std::string Script(const std::string &body) { return RunBody("p = getent(0);\n" + body); }

    GameEntity *player = nullptr;
    GameClient *client = nullptr;
};

TEST_F(PlayerStatusTest, EveryMethodNeedsAPlayer)
{
    // Entity 5 is in use but was not made a player through Player(), so the calls get an entity
    // that fails the player check.
    g_entities[5].inUse = 1;
    // The arguments are well formed, down to the eleven of finishplayerdamage, so the expected
    // message is about the entity and not about a parameter.
    for (const char *call : {"setrank(1)", "getscoremultiplier()", "hasperk(\"specialty_gpsjammer\")",
                             "finishplayerdamage(undefined, undefined, 5, 0, \"MOD_CRUSH\", \"none\", undefined, "
                             "undefined, \"none\", 0, 0)",
                             "reviveplayer()", "suicide()"})
        EXPECT_EQ("ERR entity 5 is not a player\n", Script(std::string("getent(5) ") + call + ";")) << call;
}

TEST_F(PlayerStatusTest, RankAndPrestigeAreComparedUnsigned)
{
    struct Case
    {
        const char *body;
        const char *log;
        int rank, prestige;
    };
    // One unsigned comparison covers both ends of the range: -1 read as unsigned is 4294967295,
    // far above 255, while the message still prints the signed value.
    const Case cases[] = {
        {"p setrank(255);", "", 255, 0},
        {"p setrank(-1);", "ERR '-1' is an illegal rank value.  Must be less than 256.\n", 0, 0},
        {"p setrank(256);", "ERR '256' is an illegal rank value.  Must be less than 256.\n", 0, 0},
        {"p setrank(7, 3);", "", 7, 3},
        // The rank is set before the prestige fails.
        {"p setrank(9, -2);", "ERR '-2' is an illegal prestige value.  Must be less than 256.\n", 9, 0},
    };
    for (const Case &c : cases)
    {
        // Both fields persist between script runs. Without the reset, the 255 stored by the first
        // row would still be there in the second, which expects 0.
        client->clientState.rank = 0;
        client->clientState.prestige = 0;
        EXPECT_EQ(c.log, Script(c.body)) << c.body;
        EXPECT_EQ(c.rank, client->clientState.rank) << c.body;
        EXPECT_EQ(c.prestige, client->clientState.prestige) << c.body;
    }
}

TEST_F(PlayerStatusTest, SpectatePermissionsForbidWhatIsSetFalse)
{
    struct Case
    {
        const char *team;
        int bit;
    };
    // A set bit means forbidden, so passing false sets the bit and passing true clears it.
    const Case cases[] = {{"axis", 0x2}, {"allies", 0x4}, {"none", 0x1}, {"freelook", 0x20}};
    for (const Case &c : cases)
    {
        // 0x40 belongs to none of the four teams and shows that other bits survive: for "axis" the
        // mask goes from 0x40 to 0x42 and back to 0x40.
        client->spectatePermissions = 0x40;
        EXPECT_EQ("", Script(std::string("p allowspectateteam(\"") + c.team + "\", false);")) << c.team;
        EXPECT_EQ(0x40 | c.bit, client->spectatePermissions) << c.team;
        EXPECT_EQ("", Script(std::string("p allowspectateteam(\"") + c.team + "\", true);")) << c.team;
        EXPECT_EQ(0x40, client->spectatePermissions) << c.team;
    }
    // Team names are compared with their letter case, so "Axis" is refused and the mask stays as
    // it was.
    EXPECT_EQ("ERR team must be \"axis\", \"allies\", \"none\", or \"freelook\"\n",
              Script("p allowspectateteam(\"Axis\", false);"));
    EXPECT_EQ(0x40, client->spectatePermissions);
}

TEST_F(PlayerStatusTest, PerksByName)
{
    // The name comes from the perk table by index. Index 3 is perk bit 1 << 3, or 0x8, which the
    // mask check below relies on.
    const char *name = BG_GetPerkName(3);
    ASSERT_NE(nullptr, name);
    const std::string perk = std::string("\"") + name + "\"";
    EXPECT_EQ("0\n1\n0\n", Script("log(p hasperk(" + perk + "));\np setperk(" + perk + ");\nlog(p hasperk(" + perk +
                                  "));\np unsetperk(" + perk + ");\nlog(p hasperk(" + perk + "));"));
    // Another perk's bit is already set: 0x10 | 0x8 gives 0x18, so setperk adds to the mask and
    // does not replace it.
    client->ps.perks = 0x10;
    EXPECT_EQ("", Script("p setperk(" + perk + ");"));
    EXPECT_EQ(0x18u, client->ps.perks);
    for (const char *method : {"hasperk", "setperk", "unsetperk"})
        EXPECT_EQ("ERR Unknown perk: specialty_none\n", Script(std::string("p ") + method + "(\"specialty_none\");"))
            << method;
    EXPECT_EQ(0x18u, client->ps.perks);
}

TEST_F(PlayerStatusTest, SwitchesAndTheScoreMultiplier)
{
    EXPECT_EQ("", Script("p enableinvulnerability(); p enableberserker(); p enablehealthshield(true);"
                         "p setautopickup(false); p setscoremultiplier(3);"));
    // 0x41 is 0x40 and 0x1 together. The second script below removes 0x1, while 0x40 stays until
    // disableberserker.
    EXPECT_EQ(0x41, client->ps.otherFlags);
    EXPECT_EQ(1, client->deathInvulnerabilityEnabled);
    // The field is the inverse of the script argument: setautopickup(false) stores 1.
    EXPECT_EQ(1, client->autoPickupDisabled);
    EXPECT_EQ(3, client->clientState.scoreMultiplier);
    EXPECT_EQ("3\n", Script("log(p getscoremultiplier());"));
    EXPECT_EQ("", Script("p disableinvulnerability(); p enablehealthshield(0); p setautopickup(1);"));
    EXPECT_EQ(0x40, client->ps.otherFlags);
    EXPECT_EQ(0, client->deathInvulnerabilityEnabled);
    EXPECT_EQ(0, client->autoPickupDisabled);
    EXPECT_EQ("", Script("p disableberserker();"));
    EXPECT_EQ(0, client->ps.otherFlags);
}

TEST_F(PlayerStatusTest, RevivalStartsStopsAndRestoresThePlayer)
{
    PlayerState &ps = client->ps;
    ps.pm_type = PM_LASTSTAND;
    EXPECT_EQ("", Script("p startrevive();"));
    // Starting a revive moves last stand to its linked form, and stopping moves it back. The flag
    // is kept twice, in the client and in its clientState, and both copies must change together.
    EXPECT_EQ(PM_LASTSTAND_LINKED, ps.pm_type);
    EXPECT_EQ(1, client->beingRevived);
    EXPECT_EQ(1, client->clientState.beingRevived);
    EXPECT_EQ("", Script("p stoprevive();"));
    EXPECT_EQ(PM_LASTSTAND, ps.pm_type);
    EXPECT_EQ(0, client->beingRevived);
    EXPECT_EQ(0, client->clientState.beingRevived);

    // The fields get values that differ from the expected ones, so each zero below shows that
    // reviveplayer wrote it. Health must rise from -999 to the client's maxHealth of 120, which
    // also goes to the entity's maxhealth and the health stat.
    client->maxHealth = 120;
    player->health = -999;
    client->lastStand = 1;
    client->beingRevived = 1;
    client->lastStandProtectedUntil = 500;
    client->clientState.lastStandStartTime = 400;
    client->clientState.beingRevived = 1;
    client->damageBlood = 30;
    client->damageFromWorld = 1;
    ps.damageTimer = ps.damageDuration = 700;
    EXPECT_EQ("", Script("p reviveplayer();"));
    EXPECT_EQ(120, player->health);
    EXPECT_EQ(120, player->maxhealth);
    EXPECT_EQ(120, ps.stats[PS_STAT_HEALTH]);
    EXPECT_EQ(0, client->lastStand);
    EXPECT_EQ(0, client->beingRevived);
    EXPECT_EQ(0, client->lastStandProtectedUntil);
    EXPECT_EQ(0, client->clientState.lastStandStartTime);
    EXPECT_EQ(0, client->clientState.beingRevived);
    EXPECT_EQ(0, client->damageBlood);
    EXPECT_EQ(0, client->damageFromWorld);
    EXPECT_EQ(0, ps.damageTimer);
    EXPECT_EQ(0, ps.damageDuration);
    // The revive leaves the movement type to the script.
    EXPECT_EQ(PM_LASTSTAND, ps.pm_type);
}
}   // namespace
