// Turrets: the record, spawning from the weapon and the spawn keys, the pool
// of 96, the drop pitch over a floor, the aim's tracking and convergence,
// the firing state, the automatic turret's targets, player use and shots.
// The gun model is written by the model writer: "tag_aim" 40 up, "tag_butt"
// 20 behind it, "tag_flash" 30 ahead of it, "tag_weapon" 40 up and
// "tag_player" (the eye of a player on the gun) behind it.
#include "tests/game/g_turret_test_support.h"

#include <float.h>
#include <math.h>

#include <string>
#include <utility>
#include <vector>

#include "client/client.h"
#include "core/com_math.h"
#include "game/g_sentient.h"
#include "game/spawn/g_spawn.h"
#include "game/weapon/g_turret.h"
#include "game/weapon/g_weapon_fire.h"
#include "tests/support/test_random.h"
#include "tests/support/weapon_table.h"
#include "tools/mapwriter/mapwriter.h"

using namespace gdobjtest;

namespace
{
enum
{
    MG = 1,
    RIFLE = 2,
    SCRIPTED_MG = 3,
    SINGLE_SHOT = 4,
    TURRET_ENT = 100,
};

class TurretTest : public DObjEntityTest
{
protected:
    void SetUp() override
    {
        DObjEntityTest::SetUp();
        turrettest::StartTurrets(&savedTable);
        memset(g_sentients, 0, sizeof(g_sentients));
        memset(&g_scr_data.humanAnimScripts, 0, sizeof(g_scr_data.humanAnimScripts));
        level.time = 1000;
        level.previousTime = 950;
        WeaponDef &mg = Weapon(MG, "mg_test", WEAPCLASS_TURRET);
        mg.rightArc = 60;
        mg.leftArc = 50;
        mg.topArc = 20;
        mg.bottomArc = 30;
        mg.yawConvergenceTime = 1.5f;
        mg.pitchConvergenceTime = 0.25f;
        mg.suppressionTime = 3;
        mg.maxRange = 1000;
        mg.accuracy = 0.5f;
        mg.aiSpread = 2;
        mg.playerSpread = 1;
        mg.minHorTurnSpeed = mg.minVertTurnSpeed = 0;
        mg.maxHorTurnSpeed = mg.maxVertTurnSpeed = 100;
        mg.fireTime = 100;
        mg.weaponType = WEAPTYPE_BULLET;
        Weapon(RIFLE, "rifle_test", WEAPCLASS_RIFLE);
        Weapon(SCRIPTED_MG, "mg_scripted", WEAPCLASS_TURRET).script = "saw_stand";
        WeaponDef &single = Weapon(SINGLE_SHOT, "mg_single", WEAPCLASS_TURRET);
        single = mg;
        single.internalName = "mg_single";
        single.fireType = WEAPON_FIRETYPE_SINGLESHOT;
        AddModel("mg_gun",
                 {modeltest::Root("tag_origin"), modeltest::Child("tag_aim", 0, {0, 0, 40}),
                  modeltest::Child("tag_butt", 1, {-20, 0, 0}), modeltest::Child("tag_flash", 1, {30, 0, 0}),
                  modeltest::Child("tag_weapon", 0, {0, 0, 40}), modeltest::Child("tag_player", 0, {-30, 0, 60})});
    }
    void TearDown() override
    {
        memset(g_turrets, 0, sizeof(g_turrets));
        memset(g_sentients, 0, sizeof(g_sentients));
        bg_weaponTable = savedTable;
        // A deployed gun's entity went back to the pool's free list.
        level.firstFreeEnt = level.lastFreeEnt = nullptr;
        DObjEntityTest::TearDown();
    }
    static WeaponDef &Weapon(int index, const char *name, int weaponClass)
    {
        WeaponDef &def = weapontest::testWeaponDefs[index];
        def.internalName = name;
        def.weaponClass = weaponClass;
        return def;
    }
    // The block being spawned holds these keys.
    static void SpawnKeys(const std::vector<std::pair<std::string, std::string>> &keys)
    {
        SpawnVars &vars = level.spawnVars;
        memset(&vars, 0, sizeof(vars));
        vars.spawnVarsValid = 1;
        for (const auto &kv : keys)
        {
            for (int side = 0; side < 2; ++side)
            {
                const std::string &text = side ? kv.second : kv.first;
                char *at = vars.spawnVarChars + vars.numSpawnVarChars;
                memcpy(at, text.c_str(), text.size() + 1);
                vars.numSpawnVarChars += (int)text.size() + 1;
                vars.spawnVars[vars.numSpawnVars][side] = at;
            }
            ++vars.numSpawnVars;
        }
    }
    // A turret of the weapon at the point, spawned from the keys.
    static GameEntity &Turret(int n, const char *weapon = "mg_test",
                              const std::vector<std::pair<std::string, std::string>> &keys = {},
                              const Vec3 &origin = {0, 0, 0}, const Vec3 &angles = {0, 0, 0})
    {
        SpawnKeys(keys);
        GameEntity &ent = g_entities[n];
        ent.inUse = 1;
        ent.currentOrigin = origin;
        ent.currentAngles = angles;
        ent.model = (uint16_t)G_ModelIndex("mg_gun");
        G_SpawnTurret(&ent, weapon);
        level.spawnVars.spawnVarsValid = 0;
        return ent;
    }
    // A sentient of the team standing at the point (its eye is its origin).
    static Sentient *Target(int n, int team, const Vec3 &at)
    {
        GameEntity &ent = g_entities[n];
        ent.inUse = 1;
        ent.currentOrigin = at;
        ent.mins = {-15, -15, 0};
        ent.maxs = {15, 15, 70};
        Sentient *s = &g_sentients[n - 200];
        s->inUse = 1;
        s->team = team;
        s->ent = &ent;
        ent.sentient = s;
        SV_LinkEntity(&ent);
        return s;
    }
    // Player 0 standing on the ground at the point, his state cleared.
    static GameEntity *Player(const Vec3 &origin)
    {
        GameEntity *player = &g_entities[0];
        player->inUse = 1;
        player->client = &g_clients[0];
        player->health = 100;
        player->currentOrigin = origin;
        player->mins = {-15, -15, 0};
        player->maxs = {15, 15, 70};
        player->clipmask = 0x2810011;
        g_clients[0].ps = PlayerState{};
        g_clients[0].ps.groundEntityNum = 1022;
        return player;
    }
    static void Think(GameEntity &ent)
    {
        level.previousTime = level.time;
        level.time += 50;
        ent.nextthink = level.time + 50;
        G_TurretThink(&ent);
    }
    WeaponTable savedTable;
};

TEST_F(TurretTest, TheRecordHasItsLayout)
{
    EXPECT_EQ(196u, sizeof(TurretInfo));
    GameEntity &ent = Turret(TURRET_ENT);
    ASSERT_NE(nullptr, ent.turret);
    const TurretInfo &t = *ent.turret;
    EXPECT_EQ(1, t.inUse);
    EXPECT_EQ(ET_MG42, ent.s.eType);
    EXPECT_EQ(0x200004, ent.contents);
    EXPECT_EQ(0x1003u, t.flags);
    EXPECT_EQ(3, t.team);
    EXPECT_EQ(-1, t.targetSearchIndex);
    EXPECT_EQ(-1, t.userStance);
    EXPECT_EQ(-90.0f, t.dropPitch);
    EXPECT_EQ(100, ent.health);
    EXPECT_EQ(22, ent.handler);
    EXPECT_EQ(level.time + 50, ent.nextthink);
    EXPECT_TRUE(Near({-32, -32, 0}, ent.mins) && Near({32, 32, 56}, ent.maxs));
    EXPECT_EQ(MG, ent.s.weapon);
    // From the weapon without keys.
    EXPECT_EQ(-60.0f, t.arcMin[1]);
    EXPECT_EQ(50.0f, t.arcMax[1]);
    EXPECT_EQ(-20.0f, t.arcMin[0]);
    EXPECT_EQ(30.0f, t.arcMax[0]);
    EXPECT_EQ(1500, t.convergenceTime[1]);
    EXPECT_EQ(250, t.convergenceTime[0]);
    EXPECT_EQ(3000, t.suppressionTime);
    EXPECT_EQ(1000000.0f, t.maxRangeSquared);
    EXPECT_NEAR(cosf(110.0f * COM_DEG2RAD), t.forwardCosine, 1e-5f);
}

TEST_F(TurretTest, SpawnKeysWinOverTheWeapon)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> keys;
        float yawMin, yawMax, pitchMin, forwardCosine, maxRangeSquared;
        int yawConvergence;
        float accuracy;
    } cases[] = {
        {{{"rightarc", "45"}, {"leftarc", "30"}}, -45, 30, -20, 0, 1000000, 1500, 0.5f},
        {{{"rightarc", "200"}, {"leftarc", "200"}}, -200, 200, -20, -1, 1000000, 1500, 0.5f},
        {{{"toparc", "-5"}, {"maxrange", "0"}}, -60, 50, 0, cosf(110.0f * COM_DEG2RAD), FLT_MAX, 1500, 0.5f},
        {{{"convergencetime", "4"}, {"yawconvergencetime", "2.0004"}}, -60, 50, -20, -0.34202f, 1000000, 2000, 0.5f},
        {{{"convergencetime", "4"}, {"accuracy", "7"}}, -60, 50, -20, -0.34202f, 1000000, 4000, 1.0f},
        // Texts that are no number read as 0; a time too long keeps the longest.
        {{{"rightarc", "nan"}, {"maxrange", "inf"}, {"yawconvergencetime", "1e30"}},
         0,
         50,
         -20,
         0,
         FLT_MAX,
         2147483647,
         0.5f},
    };
    int n = TURRET_ENT;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.keys.front().first + " " + c.keys.front().second);
        const TurretInfo &t = *Turret(n++, "mg_test", c.keys).turret;
        EXPECT_EQ(c.yawMin, t.arcMin[1]);
        EXPECT_EQ(c.yawMin, t.initialYawMin);
        EXPECT_EQ(c.yawMax, t.arcMax[1]);
        EXPECT_EQ(c.pitchMin, t.arcMin[0]);
        EXPECT_NEAR(c.forwardCosine, t.forwardCosine, 1e-4f);
        EXPECT_EQ(c.maxRangeSquared, t.maxRangeSquared);
        EXPECT_EQ(c.yawConvergence, t.convergenceTime[1]);
        EXPECT_EQ(c.accuracy, t.accuracy);
    }
}

TEST_F(TurretTest, SpawningFailsWithTheSystemsMessages)
{
    for (int n = 0; n < TURRET_RECORD_COUNT; ++n)
        Turret(300 + n);
    EXPECT_FALSE(G_CanSpawnTurret());
    testerrors::Raised raised = testerrors::RaiseOf([&] { Turret(TURRET_ENT); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "G_SpawnTurret: max number of turrets (96) exceeded", raised.message);
    G_FreeTurret(&g_entities[300]);
    EXPECT_TRUE(G_CanSpawnTurret());

    // A weapon name that would leave the weapons folder is never looked up.
    raised = testerrors::RaiseOf([&] { Turret(TURRET_ENT, "../../mg_test"); });
    EXPECT_EQ(ERR_LITERAL_MARKER "bad weaponinfo '../../mg_test' specified for turret", raised.message);
    G_FreeTurret(&g_entities[TURRET_ENT]);
    raised = testerrors::RaiseOf([&] { Turret(TURRET_ENT, "mg_scripted"); });
    EXPECT_EQ(ERR_LITERAL_MARKER
              "cannot spawn turret 'mg_scripted' which has a script, unless one instance placed in map",
              raised.message);

    // The map's turrets are checked while scripts load.
    raised = testerrors::RaiseOf([&] { G_TurretWeaponForMap("rifle_test", "misc_turret", true); });
    EXPECT_EQ(ERR_LITERAL_MARKER "weapClass in weapon info 'rifle_test' for misc_turret must be 'turret'",
              raised.message);
    EXPECT_EQ(MG, G_TurretWeaponForMap("mg_test", "misc_mg42", true));
    EXPECT_EQ(0, G_TurretWeaponForMap("c:mg_test", "misc_mg42", false));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("ERROR: could not find weapon info 'c:mg_test'"));
}

TEST_F(TurretTest, TheFirstThinkMeasuresTheDropPitchOverTheFloor)
{
    // A floor 8 units under the butt's height: the butt (20 behind the pivot
    // at 40) comes down onto it as the muzzle rises.
    mapwriter::WorldLayout layout;
    layout.materials = {{"floor", 0, 1}};
    layout.brushes.push_back(mapwriter::BoxBrush(-200, -200, 16, 200, 200, 32, 0));
    Load(mapwriter::BuildWorld(layout));
    GameEntity &ent = Turret(TURRET_ENT);
    G_TurretFirstThink(&ent);
    EXPECT_EQ(23, ent.handler);
    // sin(p) * 20 >= 8: the first step past 23.6 degrees, -24.
    EXPECT_EQ(-24.0f, ent.turret->dropPitch);

    // Without the bones the pitch stays unmeasured.
    AddModel("plain_gun", {modeltest::Root("tag_origin"), modeltest::Child("tag_flash", 0, {30, 0, 40})});
    GameEntity &plain = g_entities[TURRET_ENT + 1];
    plain.inUse = 1;
    plain.model = (uint16_t)G_ModelIndex("plain_gun");
    G_SpawnTurret(&plain, "mg_test");
    G_TurretFirstThink(&plain);
    EXPECT_EQ(-90.0f, plain.turret->dropPitch);
}

TEST_F(TurretTest, TrackingMovesWithinTheRates)
{
    GameEntity &ent = Turret(TURRET_ENT);
    TurretInfo &t = *ent.turret;
    float *gun = Turret_GunAngles(&ent);
    ent.nextthink = level.time + 50;
    // 10 degrees off, turn speed at most 100 per second: 5 a think.
    t.acquireTime = level.time - 10000;
    const float wanted[2] = {0, 10};
    EXPECT_FALSE(Turret_TrackAngles(&ent, wanted, true));
    EXPECT_NEAR(5.0f, gun[1], 1e-4f);
    EXPECT_TRUE(Turret_TrackAngles(&ent, wanted, true));
    EXPECT_NEAR(10.0f, gun[1], 1e-4f);
    // 150 ms of convergence left: a third of the gap this think.
    gun[1] = 0;
    t.acquireTime = level.time - t.convergenceTime[1] + 150;
    const float near[2] = {0, 3};
    Turret_TrackAngles(&ent, near, true);
    EXPECT_NEAR(1.0f, gun[1], 1e-4f);
}

TEST_F(TurretTest, TheAutomaticTurretConvergesOnItsTargetAndKeepsIt)
{
    GameEntity &ent = Turret(TURRET_ENT, "mg_test", {{"yawconvergencetime", "2"}});
    TurretInfo &t = *ent.turret;
    t.team = SENTIENT_TEAM_AXIS;
    t.flags = TURRET_AUTO | TURRET_USABLE;   // "auto_nonai"
    ent.handler = 23;
    Target(201, SENTIENT_TEAM_ALLIES, {400, 0, 40});
    std::vector<int> states;
    std::vector<float> offsets;
    for (int think = 0; think < 46; ++think)
    {
        Think(ent);
        if (states.empty() || states.back() != t.state)
            states.push_back(t.state);
        if (t.flags & TURRET_HAS_TARGET)
            offsets.push_back(fabsf(t.targetPos.y));
    }
    EXPECT_EQ(&g_entities[201], EntHandle_GetEnt(&t.currentTarget));
    EXPECT_EQ((std::vector<int>{0, 2, 1}), states);
    ASSERT_GE(offsets.size(), 40u);
    EXPECT_NEAR(63.0f, offsets.front(), 0.5f) << "the aim starts beside the target";
    EXPECT_NEAR(33.0f, offsets[38], 1.5f) << "and walks in to 33 units";
    EXPECT_NEAR(0.0f, offsets.back(), 0.5f) << "then lies on it";

    // A nearer enemy does not take over within 4 s of the first.
    Target(202, SENTIENT_TEAM_ALLIES, {200, 20, 40});
    for (int think = 0; think < 10; ++think)
        Think(ent);
    EXPECT_EQ(&g_entities[201], EntHandle_GetEnt(&t.currentTarget));
    for (int think = 0; think < 50; ++think)
        Think(ent);
    EXPECT_EQ(&g_entities[202], EntHandle_GetEnt(&t.currentTarget)) << "after 4 s the nearer one";
}

TEST_F(TurretTest, TheDefaultTeamConsidersOnlyTeamFreeSentients)
{
    GameEntity &ent = Turret(TURRET_ENT);
    Target(201, SENTIENT_TEAM_AXIS, {300, 0, 40});
    Target(202, SENTIENT_TEAM_ALLIES, {300, 10, 40});
    for (int think = 0; think < 4; ++think)
        EXPECT_EQ(nullptr, Turret_FindTarget(&ent));
    Target(203, SENTIENT_TEAM_FREE, {300, -10, 40});
    Sentient *found = nullptr;
    for (int think = 0; think < 4 && !found; ++think)
        found = Turret_FindTarget(&ent);
    EXPECT_EQ(&g_sentients[3], found);
}

// An actor's gun told to shoot a seen sentient that stands outside its arcs
// has nothing to turn to: it holds its angles and keeps the gunner.
TEST_F(TurretTest, AGunnersScriptTargetBeyondTheArcsLeavesTheGunStill)
{
    GameEntity &ent = Turret(TURRET_ENT);
    Sentient *gunner = Target(201, SENTIENT_TEAM_AXIS, {-20, 0, 0});
    Sentient *behind = Target(202, SENTIENT_TEAM_ALLIES, {-300, 0, 40});
    Actor &actor = g_actors[0];
    actor.ent = gunner->ent;
    actor.sentient = gunner;
    gunner->ent->actor = &actor;
    Actor_GetSentientInfo(&actor, behind)->visible = 1;
    EntHandle_SetEnt(&ent.turret->targetEnt, behind->ent);
    ent.turret->flags |= TURRET_USER_SETTLE_INIT;
    float *gun = Turret_GunAngles(&ent);
    gun[0] = 3.0f;
    gun[1] = 4.0f;
    EXPECT_TRUE(Turret_AIUserThink(&ent, &actor));
    EXPECT_EQ(3.0f, gun[0]);
    EXPECT_EQ(4.0f, gun[1]);
    gunner->ent->actor = nullptr;
    memset(&actor.sentientInfo, 0, sizeof(actor.sentientInfo));
    actor.ent = nullptr;
    actor.sentient = nullptr;
}

TEST_F(TurretTest, ShotsFollowTheFireSwitchAndTheTrigger)
{
    GameEntity &ent = Turret(TURRET_ENT, "mg_single");
    GameEntity *player = Player({-40, 0, 0});
    GameClient &client = g_clients[0];
    ASSERT_TRUE(G_IsTurretUsable(&ent, player));
    G_TurretUse(&ent, player, player);
    EXPECT_EQ(1, client.ps.viewlocked);
    EXPECT_EQ(TURRET_ENT, client.ps.viewlocked_entNum);
    EXPECT_EQ(EF_TURRET_ACTIVE, client.ps.eFlags & EF_TURRET_ACTIVE);
    EXPECT_FALSE(G_IsTurretUsable(&ent, player)) << "taken";

    // The gun pitch sent is held to 15 degrees.
    client.ps.viewangles[0] = 25;
    client.ps.viewangles[1] = 10;
    G_UpdatePlayerTurret(&ent);
    EXPECT_EQ(15.0f, Turret_GunAngles(&ent)[0]);
    EXPECT_EQ(10.0f, Turret_GunAngles(&ent)[1]);

    // A single-shot gun fires once per press.
    client.buttons = 1;
    int shots = 0;
    for (int frame = 0; frame < 10; ++frame)
    {
        const int before = ent.s.eventSequence;
        G_UpdatePlayerTurret(&ent);
        shots += ent.s.eventSequence != before;
    }
    EXPECT_EQ(1, shots);
    client.buttons = 0;
    G_UpdatePlayerTurret(&ent);
    client.buttons = 1;
    int before = ent.s.eventSequence;
    G_UpdatePlayerTurret(&ent);
    EXPECT_NE(before, ent.s.eventSequence) << "a new press fires again";

    // Each shot of an overheating gun heats it by a frame's rate; the water
    // cooler perk scales the rate by "perk_overheatReduction" (0.7).
    WeaponDef &single = weapontest::testWeaponDefs[SINGLE_SHOT];
    single.overheatWeapon = 1;
    single.overheatRate = 100;
    ent.turret->heat = 0;
    G_TurretShoot(&ent, player);
    EXPECT_NEAR(5.0f, ent.turret->heat, 1e-4f);
    client.ps.perks |= 1u << 23;
    G_TurretShoot(&ent, player);
    EXPECT_NEAR(8.5f, ent.turret->heat, 1e-4f);
    // Every frame that the gun's firing flag stays up heats it by a frame's
    // rate as well, up to 100 and the overheat.
    ent.s.lerp.eFlags |= EF_FIRING;
    G_UpdateWeaponHeat(player);
    EXPECT_NEAR(13.5f, ent.turret->heat, 1e-4f);
    EXPECT_EQ(0, ent.turret->overheated);
    ent.turret->heat = 97.0f;
    G_UpdateWeaponHeat(player);
    EXPECT_EQ(100.0f, ent.turret->heat);
    EXPECT_EQ(1, ent.turret->overheated);
    ent.s.lerp.eFlags &= ~EF_FIRING;
    ent.turret->heat = 0;
    ent.turret->overheated = 0;

    // Fire disabled: the shot is ignored.
    ent.turret->flags |= TURRET_FIRING_DISABLED;
    before = ent.s.eventSequence;
    ent.turret->fireSoundTime = 0;
    G_TurretShoot(&ent, player);
    EXPECT_EQ(before, ent.s.eventSequence);
    EXPECT_EQ(0, ent.turret->fireSoundTime);

    G_ClientStopUsingTurret(&ent);
    EXPECT_EQ(0, client.ps.viewlocked);
    EXPECT_EQ(ENTITYNUM_NONE, client.ps.viewlocked_entNum);
    EXPECT_EQ(0, client.ps.eFlags & EF_TURRET_ACTIVE);
    EXPECT_EQ(0, ent.active);
}
// Seeded damaged spawn keys: every turret spawns with finite limits, or is
// refused with a drop error; thinks over it never fault.
TEST_F(TurretTest, DamagedSpawnKeysSpawnOrAreRefused)
{
    static const char *const kKeys[] = {"rightarc",
                                        "leftarc",
                                        "toparc",
                                        "bottomarc",
                                        "yawconvergencetime",
                                        "convergencetime",
                                        "pitchconvergencetime",
                                        "suppressionTime",
                                        "maxrange",
                                        "accuracy",
                                        "aiSpread",
                                        "playerSpread",
                                        "weaponinfo"};
    static const char *const kValues[] = {"",     "-",     "nan",   "-nan",        "inf",   "-inf",
                                          "1e39", "-1e39", "1e-45", "99999999999", "0x40",  "12abc",
                                          "  7",  "-0",    "360",   "-720",        "3.4e38"};
    static const char *const kWeapons[] = {"mg_test", "mg_single", "rifle_test", "", "..\\mg", "c:mg", "none"};
    Target(201, SENTIENT_TEAM_FREE, {300, 0, 40});
    int spawned = 0, refused = 0;
    for (int round = 0; round < 300; ++round)
    {
        testrandom::Random rng = testrandom::Stream(0x5eed0105u, "turret keys", round);
        std::vector<std::pair<std::string, std::string>> keys;
        const int count = (int)rng.Below(8);
        for (int k = 0; k < count; ++k)
        {
            std::string value = kValues[rng.Below(sizeof(kValues) / sizeof(kValues[0]))];
            if (rng.Below(4) == 0)
                value = std::to_string((int)rng.Next()) + "." + std::to_string(rng.Below(1000));
            keys.push_back({kKeys[rng.Below(sizeof(kKeys) / sizeof(kKeys[0]))], value});
        }
        const char *weapon = kWeapons[rng.Below(sizeof(kWeapons) / sizeof(kWeapons[0]))];
        memset(g_turrets, 0, sizeof(g_turrets));
        GameEntity &ent = g_entities[TURRET_ENT];
        ent.turret = nullptr;
        testerrors::Raised raised = testerrors::RaiseOf([&] { Turret(TURRET_ENT, weapon, keys); });
        if (raised.code != -1)
        {
            ++refused;
            EXPECT_EQ(ERR_DROP, raised.code) << raised.message;
            continue;
        }
        if (!ent.turret)
            continue;
        ++spawned;
        const TurretInfo &t = *ent.turret;
        for (float limit : {t.arcMin[0], t.arcMin[1], t.arcMax[0], t.arcMax[1], t.forwardCosine, t.accuracy})
            EXPECT_TRUE(isfinite(limit));
        EXPECT_LE(t.arcMin[1], 0.0f);
        EXPECT_GE(t.arcMax[1], 0.0f);
        EXPECT_GE(t.convergenceTime[1], 0);
        ent.turret->flags = TURRET_AUTO;
        for (int think = 0; think < 3; ++think)
            Think(ent);
    }
    EXPECT_GT(spawned, 50);
    EXPECT_GT(refused, 10);
}
// Deploying from a mount point 30 ahead of the player, facing +x, over a
// floor at 0: the gun's place, height and stance.
TEST_F(TurretTest, DeployingPlacesTheGunAtTheEdgeInFront)
{
    WeaponDef &bar = Weapon(5, "bar_test", WEAPCLASS_MG);
    bar.mountableWeapon = 1;
    bar.standMountedWeapdef = "mg_test";
    bar.crouchMountedWeapdef = "mg_single";
    bar.proneMountedWeapdef = "mg_test";
    // Traces stop 0.125 short of what they hit, the thin probes are 0.1
    // wide: the near face at 30 is met at 29.775, and a ledge measures 0.45
    // thicker than its brush.
    const float kFace = 29.775f;
    struct Case
    {
        const char *what;
        float ledgeTop;    // 0: no ledge
        float thickness;   // of the ledge, as the thin probes measure it
        float mountZ;
        Vec3 expected;
        int stance;
    } cases[] = {
        {"nothing in front: 12 ahead", 0, 0, 0.5f, {42, 0, 0}, 2},
        {"a ledge 4 thick: 3.43 beyond its face", 20, 4, 20.5f, {kFace + 8.0f * 3.0f / 7.0f, 0, 20}, 1},
        {"33.5 above: lowered 0.5", 33.5f, 10, 34, {kFace + 8.0f, 0, 33}, 0},
        {"45 above: lowered 7", 45, 10, 45.5f, {kFace + 8.0f, 0, 38}, 0},
    };
    GameEntity *player = &g_entities[0];
    GameClient &client = g_clients[0];
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        mapwriter::WorldLayout layout;
        layout.materials = {{"floor", 0, 1}};
        layout.brushes.push_back(mapwriter::BoxBrush(-500, -500, -16, 500, 500, 0, 0));
        if (c.ledgeTop > 0)
            layout.brushes.push_back(mapwriter::BoxBrush(30, -50, 0, 30 + c.thickness - 0.45f, 50, c.ledgeTop, 0));
        Load(mapwriter::BuildWorld(layout));
        memset(g_turrets, 0, sizeof(g_turrets));
        level.num_entities = 600;
        level.firstFreeEnt = level.lastFreeEnt = nullptr;
        Player({0, 0, 0});
        client.ps.weapon = 5;
        client.ps.mountPos[0] = 30;
        client.ps.mountPos[2] = c.mountZ;
        client.ps.mountYaw = 0;
        G_DeployMountableWeapon(player);
        const int turretNum = client.ps.viewlocked_entNum;
        ASSERT_EQ(600, turretNum);
        GameEntity &gun = g_entities[turretNum];
        EXPECT_EQ(scr_const.deployed_turret, gun.classname);
        EXPECT_NEAR(c.expected.x, gun.currentOrigin.x, 0.05f);
        EXPECT_NEAR(c.expected.z, gun.currentOrigin.z, 0.2f);
        EXPECT_EQ(c.stance, gun.turret->stance);
        EXPECT_EQ(c.stance == 1 ? SINGLE_SHOT : MG, gun.s.weapon);
        EXPECT_EQ(1, gun.active);
        G_FreeTurret(&gun);
        gun.inUse = 0;
        player->active = 0;
    }
}
// A deployed gun at the origin facing +x with arcs 60 right and 50 left, its
// player 20 behind it: where he could not stand at the left end (no floor
// below y -15) his view limit shrinks by thirds; the gun's arcs stay.
TEST_F(TurretTest, ADeployedGunFitsThePlayersViewToTheFloorBehindIt)
{
    mapwriter::WorldLayout layout;
    layout.materials = {{"floor", 0, 1}};
    layout.brushes.push_back(mapwriter::BoxBrush(-500, -15, -16, 500, 500, 0, 0));
    Load(mapwriter::BuildWorld(layout));
    GameEntity &gun = Turret(TURRET_ENT);
    gun.classname = scr_const.deployed_turret;
    GameEntity *player = Player({-20, 0, 0});
    G_TurretUse(&gun, player, player);
    const PlayerState &ps = g_clients[0].ps;
    const float left = 50.0f / 3.0f;
    EXPECT_NEAR((left + 60.0f) / 2.0f, ps.viewAngleClampRange[1], 1e-3f);
    EXPECT_NEAR(355.0f + (left - 60.0f) / 2.0f, ps.viewAngleClampBase[1], 1e-3f);
    EXPECT_EQ(-60.0f, gun.turret->arcMin[1]);
    EXPECT_EQ(50.0f, gun.turret->arcMax[1]);
    gun.classname = 0;   // not freed with the turret below
    G_ClientStopUsingTurret(&gun);
}

// "cg_debugMounting" 1 draws the deploy's probes for a second; the fitting
// of a deployed gun's view limits draws only at 2: a red box where a probe
// found no ground, a green one where it did.
TEST_F(TurretTest, DebugMountingDrawsTheProbesOfItsLevel)
{
    mapwriter::WorldLayout layout;
    layout.materials = {{"floor", 0, 1}};
    layout.brushes.push_back(mapwriter::BoxBrush(-500, -15, -16, 500, 500, 0, 0));
    Load(mapwriter::BuildWorld(layout));
    WeaponDef &bar = Weapon(5, "bar_test", WEAPCLASS_MG);
    bar.mountableWeapon = 1;
    bar.standMountedWeapdef = bar.crouchMountedWeapdef = bar.proneMountedWeapdef = "mg_test";
    const ClDebugLinePool &pool = *CL_GetServerDebugLinePool();
    const float kRed[4] = {1, 0, 0, 1}, kGreen[4] = {0, 1, 0, 1};
    auto count = [&](const float *colour) {
        int n = 0;
        for (int i = 0; i < pool.count; ++i)
            n += memcmp(pool.lines[i].colour, colour, sizeof(float) * 4) == 0;
        return n;
    };
    struct Case
    {
        int level;
        bool deployDrawn, fitDrawn;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    GameEntity *player = &g_entities[0];
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.level);
        Dvar_SetIntByName("cg_debugMounting", c.level);
        CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        memset(g_turrets, 0, sizeof(g_turrets));
        level.num_entities = 600;
        level.firstFreeEnt = level.lastFreeEnt = nullptr;
        Player({0, 0, 0});
        g_clients[0].ps.weapon = 5;
        g_clients[0].ps.mountPos[0] = 30;
        g_clients[0].ps.mountPos[2] = 0.5f;
        G_DeployMountableWeapon(player);
        ASSERT_EQ(600, g_clients[0].ps.viewlocked_entNum);
        GameEntity &gun = g_entities[600];
        EXPECT_EQ(c.deployDrawn, pool.count > 0) << pool.count;
        for (int i = 0; i < pool.count; ++i)
            EXPECT_EQ(1000 / 50, pool.lines[i].duration);
        G_ClientStopUsingTurret(&gun);   // frees the deployed gun

        // A deployed gun 20 ahead of him whose left end lacks a floor.
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        GameEntity &fitted = Turret(TURRET_ENT);
        fitted.currentOrigin = {20, 0, 0};
        fitted.classname = scr_const.deployed_turret;
        Player({0, 0, 0});
        G_TurretUse(&fitted, player, player);
        EXPECT_EQ(c.fitDrawn, count(kRed) > 0) << pool.count;
        EXPECT_EQ(c.fitDrawn, count(kGreen) > 0) << pool.count;
        fitted.classname = 0;   // not freed with the turret below
        G_ClientStopUsingTurret(&fitted);
        G_FreeTurret(&fitted);
        player->active = 0;
    }
    Dvar_SetIntByName("cg_debugMounting", 0);
    CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
}
}   // namespace

// Last: its system headers define names the tests above use.
#include "tests/support/test_cycle_counts.h"

namespace
{
// A level script that spawns guns, lets them find and follow targets and
// deletes them again may leave nothing behind: the heap, the script's
// strings and objects, and the turret pool.
TEST_F(TurretTest, AGunSpawnedThatTracksAndIsDeletedLeavesNothingBehind)
{
    Target(201, SENTIENT_TEAM_ALLIES, {400, 0, 40});
    const struct
    {
        const char *name;
        bool automatic;
        bool scriptTarget;
    } cycles[] = {
        {"spawned and deleted", false, false},
        {"an automatic gun that found its target", true, false},
        {"a gun given a target by the script", false, true},
    };
    auto turretsInUse = []
    {
        int n = 0;
        for (const TurretInfo &t : g_turrets)
            n += t.inUse ? 1 : 0;
        return n;
    };
    for (const auto &c : cycles)
    {
        SCOPED_TRACE(c.name);
        const std::string growth = testcycle::GrowthOver(
            [&]() -> std::string
            {
                GameEntity &ent = Turret(TURRET_ENT, "mg_test", {{"targetname", "gun"}});
                if (!ent.turret)
                    return "not spawned";
                TurretInfo &t = *ent.turret;
                if (c.automatic)
                {
                    t.team = SENTIENT_TEAM_AXIS;
                    t.flags = TURRET_AUTO | TURRET_USABLE;
                }
                if (c.scriptTarget)
                    EntHandle_SetEnt(&t.targetEnt, &g_entities[201]);
                ent.handler = 23;
                for (int think = 0; think < 5; ++think)
                    Think(ent);
                if (c.automatic && !EntHandle_GetEnt(&t.currentTarget))
                    return "no target found";
                G_FreeEntity(&ent);
                Scr_FreeEntityList(SCRIPTINSTANCE_SERVER);
                return turretsInUse() ? "a turret record stayed" : "";
            });
        EXPECT_EQ("", growth);
    }
}
}   // namespace
