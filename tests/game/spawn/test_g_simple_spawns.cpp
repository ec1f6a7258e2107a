// Spawn routines of the simplest map classes and the placement of players:
// volumes with good and bad brush models, primary lights and the keys and
// flags that keep them, sound blends, named points, and prone view limits.
#include <string.h>

#include "renderer/renderer.h"
#include "tests/game/g_frame_fixture.h"
#include "tests/game/g_pool_test_support.h"

namespace
{
// ---------------------------------------------------------------------------
// Volumes, over a loaded world with inline models 0 (the world) to 2.

using InfoVolumeTest = gpooltest::PoolTest;

// SP_info_volume reads its brush model number from s.index, so the test sets that field by hand;
// in an entity string a model of "*1" puts the 1 there.
TEST_F(InfoVolumeTest, AVolumeTakesItsBrushModelAndLinksWithoutContents)
{
    for (int model : {1, 2})
    {
        SCOPED_TRACE(model);
        GameEntity *ent = G_Spawn();
        ent->s.index = model;
        ent->currentOrigin = {0, 0, 0};
        SP_info_volume(ent);
        ASSERT_TRUE(ent->inUse);
        float mins[3], maxs[3];
        // The expected box is asked of the collision map, so the test holds whatever size the
        // fixture's models have. One component of each corner is compared.
        CM_ModelBounds((unsigned)model, mins, maxs);
        EXPECT_FLOAT_EQ(mins[0], ent->mins.x);
        EXPECT_FLOAT_EQ(maxs[2], ent->maxs.z);
        EXPECT_EQ(1, ent->bmodel);
        EXPECT_EQ(0, ent->contents);
        EXPECT_EQ(SVF_NOCLIENT, ent->svFlags);
        // Only bit 0x1 is looked at here, while svFlags above is compared whole and would fail on
        // any further flag.
        EXPECT_EQ(0x1, ent->s.lerp.eFlags & 0x1);
        EXPECT_EQ(1, ent->linked);
        EXPECT_EQ(std::string(), testconsole::g_console);
    }
}

TEST_F(InfoVolumeTest, AVolumeWithoutAValidBrushModelIsKilled)
{
    // 0 is the world itself; 3 and beyond are past the map's models.
    for (int model : {0, 3, 40000, -1})
    {
        SCOPED_TRACE(model);
        // The captured text grows over the passes. Without this the message of the first model
        // would satisfy the search for the later ones.
        testconsole::g_console.clear();
        GameEntity *ent = G_Spawn();
        ent->s.index = model;
        ent->currentOrigin = {1.5f, -2, 3};
        SP_info_volume(ent);
        // The pointer is still readable after the kill because an entity is a slot of the pool;
        // freeing it only ends its use.
        EXPECT_FALSE(ent->inUse);
        EXPECT_NE(std::string::npos,
                  testconsole::g_console.find(
                      "Killing info_volume at (1.500000 -2.000000 3.000000) because the brush model is invalid.\n"))
            << testconsole::g_console;
    }
}

// ---------------------------------------------------------------------------
// Lights, sound blends, points and players, in a started level.

class SimpleSpawnTest : public gframetest::GameFrameTest
{
protected:
    void SetUp() override
    {
        GameFrameTest::SetUp();
        memset(&level.spawnVars, 0, sizeof(level.spawnVars));
        // The checks in ALightTakesTheMapsPrimaryLight show how entry 1 reads: colour, exponent 7,
        // direction +x, origin, radius 250, then the outer and inner cosines. Entry 0 is the black
        // light. With two entries the valid numbers are 0 and 1.
        const CompiledPrimaryLight lights[2] = {
            {{0, 0, 0}, 0, {0, 0, -1}, {0, 0, 0}, 0, 1, 1},
            {{1.0f, 2.0f, 0.5f}, 7, {1, 0, 0}, {100, 200, 300}, 250, 0.5f, 0.75f},
        };
        R_SetStandInPrimaryLights(lights, 2);
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        // The light list is shared by the whole test program, so it goes back to empty before the
        // level is torn down.
        R_SetStandInPrimaryLights(nullptr, 0);
        GameFrameTest::TearDown();
    }
    // The block being spawned holds these pairs.
    static void SpawnVarsOf(std::initializer_list<std::pair<const char *, const char *>> pairs)
    {
        // SP_light looks its keys up in level.spawnVars, so a test fills that block directly
        // instead of parsing an entity string. The pairs must fit the block's own limits, 64 pairs
        // and 2048 bytes.
        SpawnVars &vars = level.spawnVars;
        // Clearing also sets both counters to 0; the loop uses them as its write positions, and
        // pairs of the previous block would otherwise remain.
        memset(&vars, 0, sizeof(vars));
        for (const auto &pair : pairs)
        {
            char *key = vars.spawnVarChars + vars.numSpawnVarChars;
            strcpy(key, pair.first);
            // The extra 1 steps over the terminating zero. For the pair "pl#" "1" the key lies at
            // 0 to 3, the value starts at 4, and the next key would start at 6.
            vars.numSpawnVarChars += (int)strlen(pair.first) + 1;
            char *value = vars.spawnVarChars + vars.numSpawnVarChars;
            strcpy(value, pair.second);
            vars.numSpawnVarChars += (int)strlen(pair.second) + 1;
            vars.spawnVars[vars.numSpawnVars][0] = key;
            vars.spawnVars[vars.numSpawnVars][1] = value;
            ++vars.numSpawnVars;
        }
        vars.spawnVarsValid = 1;
    }
};

TEST_F(SimpleSpawnTest, ALightNeedsItsNumberAndTheFlagAndClientLightsOn)
{
    // In this order: the dvar "g_client_side_lights" is registered by the
    // first case that gives it a value.
    const struct
    {
        const char *name;
        const char *key;   // null: the block has no light number
        int spawnflags;
        int clientSideLights;   // -1 not registered, else its value
        bool kept;
    } cases[] = {
        {"no pl#", nullptr, 0x10, -1, false},
        {"no flag 0x10", "pl#", 0x01, -1, false},
        {"no client-side lights dvar", "pl#", 0x10, -1, true},
        {"key in another case", "PL#", 0x10, -1, true},
        {"client-side lights off", "pl#", 0x10, 0, false},
        {"client-side lights on", "pl#", 0x11, 1, true},
    };
    // A dvar that is not registered lets the light through; one registered with the value 0 frees
    // it. The last case's 0x11 shows that 0x10 is tested as a bit, not as the whole value.
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.clientSideLights >= 0)
        {
            // Both of the last two cases come through here with the same default of false, so the
            // wanted value is set explicitly afterwards.
            const Dvar *lights = Dvar_RegisterBool("g_client_side_lights", false, 0, "Client-side lights");
            Dvar_SetBool(lights, c.clientSideLights != 0);
        }
        if (c.key)
            SpawnVarsOf({{"classname", "light"}, {c.key, "1"}});
        else
            SpawnVarsOf({{"classname", "light"}});
        GameEntity *ent = G_Spawn();
        ent->spawnflags = c.spawnflags;
        SP_light(ent);
        EXPECT_EQ(c.kept, ent->inUse != 0);
        // SP_light has already freed the lights it refuses, so only a kept one is given back here.
        if (ent->inUse)
            G_FreeEntity(ent);
    }
}

TEST_F(SimpleSpawnTest, ALightTakesTheMapsPrimaryLight)
{
    SpawnVarsOf({{"pl#", "1"}});
    GameEntity *ent = G_Spawn();
    ent->spawnflags = 0x10;
    SP_light(ent);
    ASSERT_TRUE(ent->inUse);
    EXPECT_EQ(1, ent->s.index);
    const LerpEntityStatePrimaryLight &light = ent->s.lerp.u.primaryLight;
    // (1, 2, 0.5) over its brightest component 2.
    EXPECT_EQ(128, light.colorAndExp[0]);
    EXPECT_EQ(255, light.colorAndExp[1]);
    // Scaled by 255, 0.5 / 2 is 63.75 and 1 / 2 is 127.5. Rounding to nearest gives 64 and 128,
    // where cutting off would give 63 and 127.
    EXPECT_EQ(64, light.colorAndExp[2]);
    EXPECT_EQ(7, light.colorAndExp[3]) << "the exponent";
    // The divisor is kept as the intensity, so a byte of 255 with intensity 2 still means the
    // original component of 2.
    EXPECT_FLOAT_EQ(2.0f, light.intensity);
    EXPECT_FLOAT_EQ(250.0f, light.radius);
    EXPECT_FLOAT_EQ(0.5f, light.cosHalfFovOuter);
    EXPECT_FLOAT_EQ(0.75f, light.cosHalfFovInner);
    // Shining along +x: the entity faces back along -x.
    EXPECT_FLOAT_EQ(180.0f, ent->currentAngles.y);
    EXPECT_FLOAT_EQ(0.0f, ent->currentAngles.x);
    EXPECT_EQ(TR_STATIONARY, ent->s.lerp.apos.trType);
    // The current angles and the base of the angle trajectory must agree, and the origin is held
    // to the same rule below.
    EXPECT_FLOAT_EQ(180.0f, ent->s.lerp.apos.trBase[1]);
    EXPECT_FLOAT_EQ(100.0f, ent->currentOrigin.x);
    EXPECT_FLOAT_EQ(300.0f, ent->s.lerp.pos.trBase[2]);
    EXPECT_FLOAT_EQ(-250.0f, ent->mins.y);
    EXPECT_FLOAT_EQ(250.0f, ent->maxs.z);
    // absmin is in world space: origin 100 less radius 250 is -150. The check is an upper bound,
    // so a link that widens the box a little still passes.
    EXPECT_LE(ent->absmin.x, 100.0f - 250.0f) << "linked";
    EXPECT_EQ(0x800, ent->flags & 0x800);
    EXPECT_EQ(ET_PRIMARY_LIGHT, ent->s.eType);
    EXPECT_EQ(28, ent->handler);
}

TEST_F(SimpleSpawnTest, ABlackLightKeepsAZeroColour)
{
    SpawnVarsOf({{"pl#", "0"}});
    GameEntity *ent = G_Spawn();
    ent->spawnflags = 0x10;
    SP_light(ent);
    ASSERT_TRUE(ent->inUse);
    const LerpEntityStatePrimaryLight &light = ent->s.lerp.u.primaryLight;
    // The brightest component is 0 here, so the colour cannot be scaled by it and must stay 0
    // instead of becoming a division by zero.
    EXPECT_EQ(0.0f, light.intensity);
    // The three bytes joined by OR are 0 only if each of them is 0. The exponent byte is left out.
    EXPECT_EQ(0, light.colorAndExp[0] | light.colorAndExp[1] | light.colorAndExp[2]);
}

TEST_F(SimpleSpawnTest, ALightNumberTheMapDoesNotHaveKillsTheLight)
{
    // With two lights in the map, "2" is the first number past the end, "-1" lies below the range
    // and "99999" far beyond it.
    for (const char *number : {"2", "-1", "99999"})
    {
        SCOPED_TRACE(number);
        testconsole::g_console.clear();
        SpawnVarsOf({{"pl#", number}});
        GameEntity *ent = G_Spawn();
        ent->spawnflags = 0x10;
        ent->currentOrigin = {4, 5, 6};
        SP_light(ent);
        EXPECT_FALSE(ent->inUse);
        // A light without its key is freed too, but silently, so the freed slot alone would not
        // show that the number was the reason.
        EXPECT_NE(std::string::npos, testconsole::g_console.find("Killing light at (4.000000 5.000000 6.000000)"))
            << testconsole::g_console;
    }
}

TEST_F(SimpleSpawnTest, SoundBlendsAndNamedPoints)
{
    GameEntity *blend = G_Spawn();
    // The fields start with values the routine must replace. Left at zero, most of the checks
    // below would pass even if it wrote nothing.
    blend->s.lerp.u.soundBlend.lerp = 0.4f;
    blend->s.lerp.u.soundBlend.volumeScale = 0.2f;
    blend->contents = 1;
    blend->s.lerp.pos.trType = TR_LINEAR;
    blend->s.lerp.apos.trType = TR_LINEAR;
    blend->s.eventParms[0] = blend->s.eventParms[1] = blend->s.eventParms[2] = 9;
    SP_sound_blend(blend);
    EXPECT_EQ(0.0f, blend->s.lerp.u.soundBlend.lerp);
    EXPECT_EQ(1.0f, blend->s.lerp.u.soundBlend.volumeScale);
    EXPECT_EQ(0, blend->contents);
    EXPECT_EQ(ET_SOUND_BLEND, blend->s.eType);
    EXPECT_EQ(TR_STATIONARY, blend->s.lerp.pos.trType);
    EXPECT_EQ(TR_STATIONARY, blend->s.lerp.apos.trType);
    EXPECT_EQ(0, blend->s.eventParms[0]);
    EXPECT_EQ(0, blend->s.eventParms[1]);
    // Only the first two event parameters are cleared; the third keeps its 9.
    EXPECT_EQ(9, blend->s.eventParms[2]);

    GameEntity *point = G_Spawn();
    point->currentOrigin = {7, 8, 9};
    point->s.lerp.pos.trType = TR_LINEAR;
    // A leftover movement would carry the point away from its origin, so the delta has to be
    // zeroed along with the change to TR_STATIONARY.
    point->s.lerp.pos.trDelta[0] = 3;
    SP_info_notnull(point);
    EXPECT_EQ(TR_STATIONARY, point->s.lerp.pos.trType);
    EXPECT_FLOAT_EQ(7.0f, point->s.lerp.pos.trBase[0]);
    EXPECT_FLOAT_EQ(9.0f, point->s.lerp.pos.trBase[2]);
    EXPECT_FLOAT_EQ(0.0f, point->s.lerp.pos.trDelta[0]);
    EXPECT_FLOAT_EQ(8.0f, point->currentOrigin.y);
}

class PlayerPlacementTest : public SimpleSpawnTest
{
protected:
    void SetUp() override
    {
        SimpleSpawnTest::SetUp();
        // Slot 0 lies among the players' slots, the ones below MAX_GAME_CLIENTS.
        player = &g_entities[0];
        G_InitGentity(player);
        ps = &player->client->ps;
    }
    void TearDown() override
    {
        // A test may have pointed tagInfo at a local variable that is gone by now, so the base
        // class must not find it while it frees the level.
        player->tagInfo = nullptr;
        SimpleSpawnTest::TearDown();
    }
    // The command angle a client sends for a view angle in degrees.
    static int CommandAngle(float degrees) { return (int)(degrees * 65536.0f / 360.0f + 0.5f) & 0xffff; }
    GameEntity *player = nullptr;
    PlayerState *ps = nullptr;
};

TEST_F(PlayerPlacementTest, APlacedPlayerStandsOneUnitUpWithALevelBody)
{
    const float origin[3] = {10, 20, 30};
    const float angles[3] = {30, 45, 0};
    // A toggle can only be recognized against the earlier value, so the bit is saved before the
    // call.
    const int teleport = ps->eFlags & 0x2;
    // 40 degrees is 40 x 65536 / 360 = 7281.8, sent as 7282, or 40.001 degrees. This rounding is
    // why the deltas are compared to within 0.01.
    player->client->cmd.angles[1] = CommandAngle(40);
    G_SetPlayerPlacement(player, origin, angles);
    EXPECT_FLOAT_EQ(31.0f, ps->origin[2]);
    EXPECT_FLOAT_EQ(31.0f, player->currentOrigin.z);
    EXPECT_FLOAT_EQ(10.0f, player->s.lerp.pos.trBase[0]);
    EXPECT_NE(teleport, ps->eFlags & 0x2) << "the teleport bit toggles";
    EXPECT_FLOAT_EQ(30.0f, ps->viewangles[0]);
    EXPECT_FLOAT_EQ(45.0f, ps->viewangles[1]);
    EXPECT_FLOAT_EQ(0.0f, player->currentAngles.x) << "the body does not pitch";
    EXPECT_FLOAT_EQ(45.0f, player->currentAngles.y);
    // The delta is the view less the command angle: 45 - 40 = 5 for yaw. The pitch command is 0,
    // so its delta is the full 30.
    EXPECT_NEAR(5.0f, ps->delta_angles[1], 0.01f);
    EXPECT_NEAR(30.0f, ps->delta_angles[0], 0.01f);
    EXPECT_NEAR(31.0f, (player->absmin.z + player->absmax.z) / 2, 1e-3f) << "bounds taken at the new origin";

    int parentMarker = 0;
    // The int is no real link. The pointer serves only as a mark that is not null.
    player->tagInfo = reinterpret_cast<TagLinkInfo *>(&parentMarker);
    G_SetPlayerPlacement(player, origin, angles);
    EXPECT_FLOAT_EQ(30.0f, player->currentAngles.x) << "a player linked to a parent keeps the pitch";
}

TEST_F(PlayerPlacementTest, AProneViewIsHeldWithinTheProneLimits)
{
    // The yaw cases are built around this cap: 70 is held at 60, 50 passes, and -70 is held at
    // -60, which the view reports as 300.
    Dvar_SetFloat(Dvar_FindVar("bg_prone_yawcap"), 60.0f, DVAR_SOURCE_INTERNAL);
    const struct
    {
        const char *name;
        int eFlags;
        float angles[3];
        float view[3];
    } cases[] = {
        {"70 degrees left", 0, {0, 70, 0}, {0, 60, 0}}, {"70 degrees right", 0, {0, -70, 0}, {0, 300, 0}},
        {"within the cap", 0, {0, 50, 0}, {0, 50, 0}},  {"pitched 60 down", 0, {60, 0, 0}, {45, 0, 0}},
        {"pitched 60 up", 0, {-60, 0, 0}, {-45, 0, 0}}, {"on a turret", 0x300, {60, 70, 0}, {60, 70, 0}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every pass sets the prone bit and the prone reference angles afresh. With both
        // references at 0, the limits are 60 degrees to either side and 45 up or down. The turret
        // flags 0x300 of the last case switch the limits off.
        ps->pm_flags = 0x1;
        ps->eFlags = c.eFlags;
        ps->proneDirection = 0;
        ps->proneTorsoPitch = 0;
        for (int i = 0; i < 3; ++i)
        {
            // For -70 the conversion cuts -12742.6 to -12742 and the mask makes it 52794, or
            // 290.006 degrees, still within the 0.01 allowed below.
            player->client->cmd.angles[i] = CommandAngle(c.angles[i]);
            ps->delta_angles[i] = 0;
        }
        G_SetClientViewAngles(player, c.angles);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(c.view[i], ps->viewangles[i], 1e-3f) << i;
            // The delta takes the view from where the client points to where it is held.
            const float expected = AngleNormalize180(c.view[i] - c.angles[i]);
            // Held from 70 to 60 the delta is -10. On the other side 300 - (-70) = 370, which
            // normalizes to 10.
            EXPECT_NEAR(expected, ps->delta_angles[i], 0.01f) << i;
        }
    }
}
}   // namespace
