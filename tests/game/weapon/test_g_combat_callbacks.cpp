// Walks that hurt the player while they go on (a blast over the entities in
// its box, a move's touches of a hurting trigger, a grenade a script set
// off, a rocket's impact), whose level-script damage callback deletes an
// entity the walk still holds (one listed further on, the grenade, its
// thrower or the rocket's owner) and may spawn another into the freed slot:
// the walk goes on with neither the freed record (whose number reads 0, the
// player's) nor the newcomer, in its damage, touches, notifies and frees.
#include "tests/game/weapon/g_missile_fixture.h"

#include <string>

#include "game/weapon/g_combat_standins.h"
#include "game/weapon/g_missile_local.h"

using namespace gmissiletest;

namespace
{
// The damage callback, once per arming: with "watch" has the player wait
// for a projectile's impact (and name it in "impact") and for a flash (and
// name its attacker's number, or "undefined", in "flashedby"), deletes entity
// "victim" (the inflictor when it is -1), spawns a script model that takes damage at
// (nx, ny, 0) when "spawn" is 1 and names its number in "newcomer".
const char kDamageCallback[] =
    "CodeCallback_PlayerDamage(inflictor, attacker, damage, flags, mod, weapon, point, dir, hitloc, model, offset)\n"
    "{\n"
    "\tsetdvar(\"hits\", getdvar(\"hits\") + \"p\");\n"
    "\tif (getdvarint(\"armed\") == 0)\n\t\treturn;\n"
    "\tsetdvar(\"armed\", 0);\n"
    "\tif (getdvarint(\"watch\"))\n\t{\n\t\tself thread watchimpact();\n\t\tself thread watchflash();\n\t}\n"
    "\tvictim = inflictor;\n"
    "\t/#\n\tif (getdvarint(\"victim\") >= 0)\n\t\tvictim = getentbynum(getdvarint(\"victim\"));\n\t#/\n"
    "\tvictim delete();\n"
    "\tif (getdvarint(\"spawn\") == 0)\n\t\treturn;\n"
    "\tn = spawn(\"script_model\", (getdvarfloat(\"nx\"), getdvarfloat(\"ny\"), 0));\n"
    "\tn setcandamage(true);\n"
    "\tn.health = 1000;\n"
    "\tsetdvar(\"newcomer\", n getentitynumber());\n"
    "}\n"
    "watchimpact()\n{\n\tself waittill(\"projectile_impact\");\n\tsetdvar(\"impact\", \"told\");\n}\n"
    "watchflash()\n{\n\tself waittill(\"flashbang\", strength, facing, attacker);\n"
    "\twho = \"undefined\";\n\tif (isdefined(attacker))\n\t\twho = attacker getentitynumber();\n"
    "\tsetdvar(\"flashedby\", who);\n}\n";

class DamageCallbackTest : public MissileTest
{
protected:
    void BeforeInit() override
    {
        MissileTest::BeforeInit();
        std::string setup;
        for (const char *label : gloadtest::kCallbackLabels)
        {
            if (strcmp(label, "CodeCallback_PlayerDamage"))
                setup += gloadtest::Marker(label, label);
        }
        levelFiles.Write({{"maps/_callbacksetup.gsc", setup + kDamageCallback}});
    }
    void SetUp() override
    {
        MissileTest::SetUp();
        G_ResetCombatStandins();
        for (const char *name : {"hits", "newcomer", "impact", "flashedby"})
            Dvar_RegisterString(name, "", DVAR_EXTERNAL, "test");
        for (const char *name : {"armed", "victim", "spawn", "watch"})
            Dvar_RegisterInt(name, 0, -1, 4096, DVAR_EXTERNAL, "test");
        for (const char *name : {"nx", "ny"})
            Dvar_RegisterFloat(name, 0.0f, -4096.0f, 4096.0f, DVAR_EXTERNAL, "test");
    }
    // The callback armed to delete the entity (-1: the inflictor) and, with
    // spawn, to put a newcomer at (nx, ny).
    static void Arm(int victim, bool spawn, float x = 0.0f, float y = 0.0f)
    {
        Dvar_SetIntByName("armed", 1);
        Dvar_SetIntByName("victim", victim);
        Dvar_SetIntByName("spawn", spawn ? 1 : 0);
        Dvar_SetFloatByName("nx", x);
        Dvar_SetFloatByName("ny", y);
        Dvar_SetStringByName("newcomer", "");
    }
    // The player standing at (x, y).
    void Stand(float x, float y)
    {
        player->currentOrigin = {x, y, 0};
        player->client->ps.origin[0] = x;
        player->client->ps.origin[1] = y;
        player->client->ps.origin[2] = 0;
        SV_LinkEntity(player);
    }
    // The newcomer's number, -1 when none was spawned.
    static int Newcomer()
    {
        const std::string text = Dvar_GetString("newcomer");
        return text.empty() ? -1 : atoi(text.c_str());
    }
};

// Each test's two cases: the entity the callback deletes leaves its slot
// free, or a newcomer the callback spawns takes it.
struct SlotCase
{
    bool spawn;
    const char *what;
};
const SlotCase kSlotCases[] = {{false, "deleted, the slot left free"}, {true, "deleted, a newcomer in its slot"}};

// A blast that reaches the player and two boxes; the callback, run for the
// player's share, deletes a box and may spawn a newcomer in its place.
TEST_F(DamageCallbackTest, ABlastSparesANewcomerInTheSlotOfAnEntityTheCallbackDeleted)
{
    for (const SlotCase &c : kSlotCases)
    {
        Stand(0, -500);
        GameEntity *spared = Target({60, -500, 0});
        GameEntity *victim = Target({-60, -500, 0});
        const int victimNum = victim->s.number;
        Arm(victimNum, c.spawn, -60, -500);
        const Vec3 blast = {0, -500, 40};
        G_RadiusDamage(&blast.x, nullptr, nullptr, 200.0f, 50.0f, 256.0f, -1.0f, nullptr, nullptr, MOD_GRENADE_SPLASH,
                       0);
        EXPECT_EQ("p", std::string(Dvar_GetString("hits"))) << c.what;
        EXPECT_LT(spared->health, 1000) << c.what << ": the box the callback left alone is hurt";
        if (c.spawn)
        {
            ASSERT_EQ(victimNum, Newcomer()) << "the newcomer takes the deleted box's slot";
            EXPECT_TRUE(victim->inUse);
            EXPECT_EQ(1000, victim->health) << c.what << ": the blast went off before it was there";
            G_FreeEntity(victim);
        }
        else
            EXPECT_FALSE(victim->inUse) << c.what;
        G_FreeEntity(spared);
        Dvar_SetStringByName("hits", "");
    }
}
}   // namespace

namespace
{
const int kTriggerHurtOn = 7;

// The move ran into a hurting trigger and then into a box; the trigger's
// damage runs the callback, which deletes the box (and may spawn a newcomer
// in its slot) before the walk of the move's touches reaches it.
TEST_F(DamageCallbackTest, AMovesTouchesPassOverAnEntityTheCallbackDeleted)
{
    for (const SlotCase &c : kSlotCases)
    {
        Stand(0, -500);
        GameEntity *hurt = G_Spawn();
        hurt->handler = kTriggerHurtOn;
        hurt->dmg = 5;
        GameEntity *box = Target({30, -500, 0});
        box->handler = kTriggerHurtOn;
        const int boxNum = box->s.number;
        Arm(boxNum, c.spawn, 1000, 1000);
        gframetest::g_scriptLog.clear();
        const int list[] = {hurt->s.number, boxNum};
        G_ClientImpacts(player, 2, list);
        EXPECT_EQ("p", std::string(Dvar_GetString("hits"))) << c.what << ": the trigger's damage ran the callback";
        // Only the trigger is touched: neither the freed record (whose number
        // reads 0, the player's) nor the newcomer.
        const std::string hurtNum = std::to_string(hurt->s.number);
        EXPECT_EQ(gframetest::g_scriptLog,
                  (std::vector<std::string>{"notify " + hurtNum + " touch 0", "notify 0 touch " + hurtNum}))
            << c.what;
        if (c.spawn)
        {
            ASSERT_EQ(boxNum, Newcomer()) << "the newcomer takes the deleted box's slot";
            EXPECT_EQ(1000, box->health) << c.what << ": the move never reached it";
            G_FreeEntity(box);
        }
        G_FreeEntity(hurt);
        Dvar_SetStringByName("hits", "");
    }
}
}   // namespace

namespace
{
// A script sets a grenade off outside its think (as "detonate" does): the
// blast reaches the player, whose damage callback deletes the grenade and
// may spawn a newcomer into its slot. The explosion's end ("death" and the
// free of the grenade) is not the newcomer's.
TEST_F(DamageCallbackTest, AGrenadeDeletedByTheCallbackOfItsBlastLeavesTheNewcomerInItsSlot)
{
    for (const SlotCase &c : kSlotCases)
    {
        Stand(0, -500);
        GameEntity *grenade = G_FireGrenade(Thrower(), {40, -500, 2}, {0, 0, 0}, FRAG, 0, false, 3000);
        const int grenadeNum = grenade->s.number;
        Arm(-1, c.spawn, 1000, 1000);
        gframetest::g_scriptLog.clear();
        G_ExplodeMissile(grenade);
        EXPECT_EQ("p", std::string(Dvar_GetString("hits"))) << c.what;
        EXPECT_EQ(1u, WithEvent(EV_GRENADE_EXPLODE).size()) << c.what << ": the explosion went off";
        if (c.spawn)
        {
            ASSERT_EQ(grenadeNum, Newcomer()) << "the newcomer takes the grenade's slot";
            EXPECT_TRUE(grenade->inUse) << c.what;
            EXPECT_EQ(1000, grenade->health) << c.what;
            G_FreeEntity(grenade);
        }
        else
            EXPECT_FALSE(grenade->inUse) << c.what;
        for (GameEntity *fx : WithEvent(EV_GRENADE_EXPLODE))
            G_FreeEntity(fx);
        Dvar_SetStringByName("hits", "");
    }
}
}   // namespace

namespace
{
// The player's damage callback deletes the grenade's thrower (and may spawn
// a newcomer into his slot) while the blast goes on to a body it kills: the
// body's killer is no record of the freed thrower, nor the newcomer.
TEST_F(DamageCallbackTest, ABlastWhoseThrowerTheCallbackDeletedNamesTheWorldAsItsLaterVictimsKiller)
{
    for (const SlotCase &c : kSlotCases)
    {
        Stand(0, -500);
        GameEntity *thrower = Thrower();
        const int throwerNum = thrower->s.number;
        GameEntity *body = Target({60, -500, 0}, 1);
        Sentient sentient = {};
        sentient.ent = body;
        body->sentient = &sentient;
        GameEntity *grenade = G_FireGrenade(thrower, {0, -500, 2}, {0, 0, 0}, FRAG, 0, false, 3000);
        Arm(throwerNum, c.spawn, 1000, 1000);
        G_ExplodeMissile(grenade);
        body->sentient = nullptr;
        EXPECT_EQ("p", std::string(Dvar_GetString("hits"))) << c.what;
        EXPECT_LE(body->health, 0) << c.what << ": the blast killed the body after the player's share";
        EXPECT_EQ(&g_entities[ENTITYNUM_WORLD], sentient.attacker) << c.what;
        if (c.spawn)
        {
            ASSERT_EQ(throwerNum, Newcomer()) << "the newcomer takes the thrower's slot";
            G_FreeEntity(thrower);
        }
        G_FreeEntity(body);
        for (GameEntity *fx : WithEvent(EV_GRENADE_EXPLODE))
            G_FreeEntity(fx);
        Dvar_SetStringByName("hits", "");
    }
}
}   // namespace

namespace
{
// A rocket hits the wall beside the player: its blast's share for the player
// runs the callback, which deletes the rocket's owner. The launcher's owner
// is told of the impact no more, and the player (whose number a freed
// record reads) is never told of it in his stead.
TEST_F(DamageCallbackTest, ARocketWhoseOwnerTheBlastsCallbackDeletedTellsNoOneOfItsImpact)
{
    Stand(470, LANE_WALL + 60);
    GameEntity *thrower = Thrower();
    Arm(thrower->s.number, false);
    Dvar_SetIntByName("watch", 1);
    Vec3 dir = {1, 0, 0};
    GameEntity *rocket = G_FireRocket(thrower, ROCKET, {100, LANE_WALL, 50}, dir, {0, 0, 0}, nullptr, nullptr);
    Fly(rocket, 20);
    Scr_RunWaitingThreads(SCRIPTINSTANCE_SERVER);
    EXPECT_TRUE(HasEvent(rocket, EV_ROCKET_EXPLODE));
    EXPECT_EQ("p", std::string(Dvar_GetString("hits"))) << "the blast reached the player";
    EXPECT_FALSE(thrower->inUse);
    EXPECT_EQ("", std::string(Dvar_GetString("impact"))) << "the player was told of the impact";
}
}   // namespace

namespace
{
// A flashbang that also hurts, set off by a script: its blast's callback
// deletes the thrower before the flash tells those near it who threw it.
// The player hears of no thrower, and not of himself in the freed record's
// stead.
TEST_F(DamageCallbackTest, AFlashWhoseThrowerTheBlastsCallbackDeletedNamesNoThrower)
{
    WeaponDef &flash = Weapon(SMOKE);
    flash.internalName = "flash_grenade";
    flash.offhandClass = OFFHAND_CLASS_NONE;
    flash.projExplosionType = PROJ_EXPLODE_FLASHBANG;
    flash.explosionInnerDamage = 50;
    flash.explosionOuterDamage = 10;
    flash.explosionRadius = 256;
    flash.explosionRadiusMin = 64;
    Stand(0, -500);
    GameEntity *thrower = Thrower();
    GameEntity *grenade = G_FireGrenade(thrower, {40, -500, 2}, {0, 0, 0}, SMOKE, 0, false, 3000);
    Arm(thrower->s.number, false);
    Dvar_SetIntByName("watch", 1);
    G_ExplodeMissile(grenade);
    Scr_RunWaitingThreads(SCRIPTINSTANCE_SERVER);
    EXPECT_EQ("p", std::string(Dvar_GetString("hits"))) << "the blast reached the player";
    EXPECT_FALSE(thrower->inUse);
    EXPECT_EQ("undefined", std::string(Dvar_GetString("flashedby")));
}
}   // namespace
