// Impact sounds and effects: the sound table and its fallbacks, the
// materials of a pair, the silence window, the priority check, the per-pass
// caps, the approach speed, and bodies dropped through the world step.
#include <gtest/gtest.h>

#include <float.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "clientgame/clientgame.h"
#include "core/core.h"
#include "effects/effects.h"
#include "physics/phys/phys_world_local.h"
#include "sound/sound.h"
#include "tests/support/test_dvars.h"

namespace
{
using testdvars::ExpectSetting;
using testdvars::SettingCase;
const Axis3 kIdentity = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

enum Surface
{
    CONCRETE = 5,
    FLESH = 7,
    METAL = 13,
    WATER = 20,
    WOOD = 21,
    ASPHALT = 22,
};

// Stand-in effect handles, one per surface type.
char effectStore[CG_IMPACT_SURFACE_TYPES];

const EffectDef *EffectOf(int surfaceType)
{
    return (const EffectDef *)&effectStore[surfaceType];
}

// The floor: a static box of the engine's on the world body, its top at
// height 0, answered by a query object.
struct FloorQuery : broad_phase_terrain_query_callback
{
    VT_Transform transform = {};
    VT_Proxy proxy = {};

    void Make()
    {
        for (int i = 0; i < 3; ++i)
            transform[i][i] = 1.0f;
        transform[3][2] = -8.0f;
        const float half[3] = {5000.0f, 5000.0f, 8.0f}, zero[3] = {};
        proxy = VT_Proxy{};
        proxy.flags = 4;
        proxy.body = VT_GetWorldBody();
        proxy.bodyTransform = VT_GetWorldBody()->transform;
        proxy.worldTransform = proxy.localTransform = transform;
        proxy.owner = 0x101;
        proxy.shape = Phys_CreateBoxGeom(half, zero, proxy.owner, 0, 0);
        proxy.groupBits = VT_GROUP_WORLD;
        Phys_UpdateProxyBounds(&proxy);
    }

    void query(const float *mins, const float *maxs, uint32_t groupBits, VT_QueryResult *result) override
    {
        int slot = result->slot;
        *result = VT_QueryResult{};
        result->slot = slot;
        if (!(proxy.groupBits & groupBits))
            return;
        for (int i = 0; i < 3; ++i)
            if (proxy.mins[i] > maxs[i] || mins[i] > proxy.maxs[i])
                return;
        proxy.host.queryNext[slot] = nullptr;
        result->singles = &proxy;
        result->singleCount = 1;
        result->groupBits = proxy.groupBits;
    }
};

// A manifold of up to four points with its warm-start records behind it.
struct alignas(16) ManifoldBlock
{
    VT_Manifold header;
    float room[4 * 2 * 4 + 4 * 6];
};

std::string SoundName(int index)
{
    const char *name = SND_AliasListName(CG_GetImpactRecord()->sounds[index].list);
    return name ? name : "";
}

class PhysImpactsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        Phys_Init();
        VT_ClearContactPairs();
        SND_ClearPhysAliases();
        CG_ResetImpactSeam();
        FX_ResetImpactRecord();
        for (int i = 0; i < CG_IMPACT_SURFACE_TYPES; ++i)
            CG_GetImpactView()->impactEffects[i] = EffectOf(i);
        CG_GetImpactView()->time = 1234;
    }

    void TearDown() override
    {
        VT_ClearContactPairs();
        for (PhysObj *obj : made)
            Phys_ObjDestroy(obj->kind, obj);
        const Dvar *settings[] = {phys_impact_intensity_limit,
                                  phys_impact_silence_window,
                                  phys_impact_distance_cutoff,
                                  phys_impact_render,
                                  phys_impact_fx,
                                  phys_reeval_frequency,
                                  phys_impact_max_pfx_per_frame,
                                  phys_impact_max_sfx_per_frame,
                                  phys_msecstep};
        for (const Dvar *dvar : settings)
            Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
        SND_ClearPhysAliases();
        Phys_InitImpactSounds();
    }

    void Aliases(const std::vector<const char *> &names)
    {
        SND_ClearPhysAliases();
        for (const char *name : names)
            ASSERT_TRUE(SND_AddPhysAlias(name));
        Phys_InitImpactSounds();
    }

    // A 16-unit box object of a surface type at rest, near the player and
    // out of its silence window; for flesh a ragdoll bone's capsule.
    PhysObj *Object(int surfaceType, const Vec3 &origin = {0.0f, 0.0f, 8.0f})
    {
        const float half[3] = {8.0f, 8.0f, 8.0f}, centre[3] = {};
        PhysPreset preset = {};
        preset.mass = 1.0f;
        preset.friction = 1.0f;
        bool bone = surfaceType == FLESH;
        phys_gjk_geom *geom = bone ? Phys_CreateAxialCapsuleGeom(centre, 2, 4.0f, 4.0f, 0)
                                   : Phys_CreateBoxGeom(half, centre, 0, surfaceType, 0);
        PhysObj *obj = Phys_ObjCreate(bone ? PHYS_OBJ_KIND_RAGDOLL : PHYS_OBJ_KIND_GENERAL, Vec3{}, &preset, origin,
                                      kIdentity, geom, -1);
        EXPECT_NE(nullptr, obj);
        if (!obj)
            return nullptr;
        made.push_back(obj);
        obj->impactFlags = PHYS_IMPACT_NEAR_PLAYER;
        return obj;
    }

    static void SetVelocity(PhysObj *obj, float vx, float vy, float vz)
    {
        obj->body->linearVelocity[0] = vx;
        obj->body->linearVelocity[1] = vy;
        obj->body->linearVelocity[2] = vz;
    }

    // A touching pair of the two bodies with one manifold: the normal from
    // A to B and the points given in B's frame.
    VT_ContactPair *Touch(VT_Body *a, VT_Body *b, const Vec3 &normal, const std::vector<Vec3> &pointsOnB,
                          VT_Proxy *partner = nullptr)
    {
        VT_ContactPair *pair = VT_GetContactPair(a, b);
        EXPECT_NE(nullptr, pair);
        if (!pair || pointsOnB.size() > 4)
            return pair;
        blocks.emplace_back(new ManifoldBlock());
        VT_Manifold *m = &blocks.back()->header;
        m->normal[0] = normal.x;
        m->normal[1] = normal.y;
        m->normal[2] = normal.z;
        m->pointCount = (int)pointsOnB.size();
        m->partnerProxy = partner;
        m->pair = pair;
        float(*points)[4] = (float(*)[4])VT_ManifoldPointsB(m);
        for (size_t i = 0; i < pointsOnB.size(); ++i)
        {
            points[i][0] = pointsOnB[i].x;
            points[i][1] = pointsOnB[i].y;
            points[i][2] = pointsOnB[i].z;
        }
        m->next = pair->currentManifolds;
        pair->currentManifolds = m;
        return pair;
    }

    // The object falling onto a world piece of the surface type at speed.
    VT_ContactPair *OnWorld(PhysObj *obj, int surfaceType, float speed = 60.0f)
    {
        SetVelocity(obj, 0.0f, 0.0f, -speed);
        return Touch(obj->body, VT_GetWorldBody(), {0.0f, 0.0f, -1.0f}, {{0.0f, 0.0f, 0.0f}}, WorldPiece(surfaceType));
    }

    // A piece of static world geometry of a surface type, as the collision
    // world's query hands it to the library.
    VT_Proxy *WorldPiece(int surfaceType)
    {
        pieces.emplace_back(new VT_Proxy());
        pieces.back()->body = VT_GetWorldBody();
        pieces.back()->surfaceType = surfaceType;
        return pieces.back().get();
    }

    // A falling onto B, both objects.
    VT_ContactPair *OnObject(PhysObj *a, PhysObj *b, float speed = 60.0f)
    {
        SetVelocity(a, 0.0f, 0.0f, -speed);
        return Touch(a->body, b->body, {0.0f, 0.0f, -1.0f}, {{0.0f, 0.0f, 8.0f}});
    }

    static int Sounds() { return CG_GetImpactRecord()->soundCount; }
    static int Effects() { return FX_GetImpactRecord()->count; }

    std::vector<PhysObj *> made;
    std::vector<std::unique_ptr<ManifoldBlock>> blocks;
    std::vector<std::unique_ptr<VT_Proxy>> pieces;
};

TEST_F(PhysImpactsTest, SettingsHaveTheirDefaultsRangesAndTexts)
{
    const SettingCase cases[] = {
        {"phys_impact_intensity_limit", DVAR_TYPE_FLOAT, 50.0f, 0.0f, FLT_MAX,
         "Lower limit for the intensity of the impact sounds that the engine triggers."},
        {"phys_impact_silence_window", DVAR_TYPE_FLOAT, 0.3f, 0.0f, 10.0f,
         "The length of the silence window. When a body triggers an impact sound it will not trigger new sounds "
         "for the duration of this silence window."},
        {"phys_impact_distance_cutoff", DVAR_TYPE_FLOAT, 3000.0f, 0.0f, FLT_MAX,
         "Disable effects that are further than distance_cutoff value. Uses the distance /in inches/ to the "
         "closes active player."},
        {"phys_impact_render", DVAR_TYPE_BOOL, 0, 0, 0, "Render a star at the impact origin."},
        {"phys_impact_fx", DVAR_TYPE_BOOL, 1, 0, 0, "Enable/Disable the physics impact effects."},
        {"phys_reeval_frequency", DVAR_TYPE_FLOAT, 5.0f, 0.0f, FLT_MAX,
         "Controls how often the engine reevalutes the piority of the physics object. If the object has low "
         "priority /its too far or smth/ we dont play effect."},
        {"phys_impact_max_pfx_per_frame", DVAR_TYPE_INT, 10, 0, 50,
         "Maximum number of particle effects spawned on physics object impact. The value is per frame."},
        {"phys_impact_max_sfx_per_frame", DVAR_TYPE_INT, 10, 0, 50,
         "Maximum number of sound effects spawned on physics objects impact. The value is per frame."},
    };
    int count = Dvar_GetCount();
    Phys_RegisterImpactDvars();
    EXPECT_EQ(count, Dvar_GetCount());
    for (const SettingCase &c : cases)
        ExpectSetting(c);
    // New objects start just past both windows.
    PhysObj *obj = Object(METAL);
    ASSERT_NE(nullptr, obj);
    Dvar_SetFloat(phys_impact_silence_window, 2.0f, DVAR_SOURCE_INTERNAL);
    Dvar_SetFloat(phys_reeval_frequency, 7.0f, DVAR_SOURCE_INTERNAL);
    PhysObj *later = Object(METAL);
    ASSERT_NE(nullptr, later);
    EXPECT_FLOAT_EQ(0.31f, obj->impactTimer);
    EXPECT_FLOAT_EQ(5.01f, obj->priorityTimer);
    EXPECT_FLOAT_EQ(2.01f, later->impactTimer);
    EXPECT_FLOAT_EQ(7.01f, later->priorityTimer);
}

TEST_F(PhysImpactsTest, ClassesPairIndicesAndPreferences)
{
    const int classOf[31] = {1, 0, 0, 1, 1, 0, 0, 7, 6, 3, 1, 0, 0, 2, 1, 1,
                             1, 0, 1, 1, 4, 5, 0, 3, 0, 1, 1, 1, 2, 1, 1};
    for (int s = 0; s < 31; ++s)
        EXPECT_EQ(classOf[s], Phys_ImpactClassOfSurface(s)) << "surface " << s;
    EXPECT_EQ(PHYS_IMPACT_METAL, Phys_ImpactClassOfSurface(31));
    EXPECT_EQ(PHYS_IMPACT_METAL, Phys_ImpactClassOfSurface(-1));
    EXPECT_EQ(19, Phys_ImpactPairIndex(PHYS_IMPACT_WATER, PHYS_IMPACT_WOOD));
    EXPECT_EQ(19, Phys_ImpactPairIndex(PHYS_IMPACT_WOOD, PHYS_IMPACT_WATER));
    EXPECT_EQ(5, Phys_ImpactPairIndex(PHYS_IMPACT_METAL, PHYS_IMPACT_METAL));
    EXPECT_EQ(35, Phys_ImpactPairIndex(PHYS_IMPACT_FLESH, PHYS_IMPACT_FLESH));
    EXPECT_EQ(0, Phys_ImpactEffectPreference(WATER));
    EXPECT_EQ(10000, Phys_ImpactEffectPreference(0));
    EXPECT_EQ(300, Phys_ImpactEffectPreference(30));
    EXPECT_EQ(7000, Phys_ImpactEffectPreference(METAL));
}

TEST_F(PhysImpactsTest, SoundTableTriesBothOrdersThenTheDefaults)
{
    struct Case
    {
        std::vector<const char *> aliases;
        const char *waterWood;   // what the pair (water, wood) gets
        const char *hardHard;    // a pair without lists of its own
    };
    const Case cases[] = {
        {{"impact_water_wood", "impact_wood_water", "impact_default"}, "impact_water_wood", "impact_default"},
        {{"impact_wood_water", "impact_default", "bodyfall_asphalt_large"}, "impact_wood_water", "impact_default"},
        {{"bodyfall_asphalt_large"}, "bodyfall_asphalt_large", "bodyfall_asphalt_large"},
        {{}, nullptr, nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.aliases.size());
        Aliases(c.aliases);
        EXPECT_STREQ(c.waterWood, SND_AliasListName(physImpactSounds[19]));
        EXPECT_STREQ(c.hardHard, SND_AliasListName(physImpactSounds[0]));
    }

    // With nothing there: both defaults, then each pair i <= j, i's name first.
    Aliases({});
    ASSERT_EQ(2 + 2 * 36, SND_GetPhysAliasLookupCount());
    EXPECT_STREQ("impact_default", SND_GetPhysAliasLookup(0));
    EXPECT_STREQ("bodyfall_asphalt_large", SND_GetPhysAliasLookup(1));
    EXPECT_STREQ("impact_hard_hard", SND_GetPhysAliasLookup(2));
    EXPECT_STREQ("impact_hard_soft", SND_GetPhysAliasLookup(4));
    EXPECT_STREQ("impact_soft_hard", SND_GetPhysAliasLookup(5));
    std::vector<std::string> lookups;
    for (int i = 0; i < SND_GetPhysAliasLookupCount(); ++i)
        lookups.push_back(SND_GetPhysAliasLookup(i));
    auto waterWood = std::find(lookups.begin(), lookups.end(), "impact_water_wood");
    ASSERT_NE(lookups.end(), waterWood);
    EXPECT_EQ("impact_wood_water", *(waterWood + 1));
    for (int i = 0; i < PHYS_IMPACT_SOUND_PAIRS; ++i)
        EXPECT_EQ(nullptr, physImpactSounds[i]) << i;

    // Every Phys_Init rebuilds the table from the lists there now.
    SND_AddPhysAlias("impact_metal_metal");
    Phys_Init();
    EXPECT_STREQ("impact_metal_metal", SND_AliasListName(physImpactSounds[5]));
}

struct MaterialCase
{
    const char *name;
    int a;   // A's shape
    int b;   // B's shape, or the world piece
    bool onWorld;
    const char *sound;   // null: none
    int effect;          // the surface whose effect plays; -1: none
};

TEST_F(PhysImpactsTest, MaterialsChooseTheSoundAndTheEffect)
{
    const MaterialCase cases[] = {
        {"metal on metal", METAL, METAL, false, "impact_metal_metal", METAL},
        {"crate on water", WOOD, WATER, true, "impact_water_wood", WATER},
        {"metal on water", METAL, WATER, true, "impact_default", WATER},
        {"flesh on a crate", FLESH, WOOD, false, nullptr, -1},
        {"flesh on the floor", FLESH, CONCRETE, true, "impact_hard_flesh", FLESH},
        {"crate on the floor", WOOD, CONCRETE, true, "impact_hard_wood", WOOD},
        {"equal preferences take A", FLESH, 29, true, "impact_soft_flesh", FLESH},
        // A type past the table counts as metal and has no effect.
        {"unknown world type", 0, 31, true, "impact_soft_metal", -1},
    };
    for (const MaterialCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        Aliases({"impact_metal_metal", "impact_wood_water", "impact_water_wood", "impact_flesh_hard",
                 "impact_hard_flesh", "impact_wood_hard", "impact_hard_wood", "impact_soft_flesh", "impact_soft_metal",
                 "impact_default"});
        CG_ResetImpactSeam();
        FX_ResetImpactRecord();
        for (int i = 0; i < CG_IMPACT_SURFACE_TYPES; ++i)
            CG_GetImpactView()->impactEffects[i] = EffectOf(i);
        CG_GetImpactView()->time = 777;
        PhysObj *a = Object(c.a, {0.0f, 0.0f, 24.0f});
        PhysObj *b = c.onWorld ? nullptr : Object(c.b, {0.0f, 0.0f, 8.0f});
        ASSERT_NE(nullptr, a);
        VT_ContactPair *pair = c.onWorld ? OnWorld(a, c.b) : OnObject(a, b);
        ASSERT_NE(nullptr, pair);

        Phys_PlayImpacts();
        if (c.sound)
        {
            ASSERT_EQ(1, Sounds());
            EXPECT_EQ(c.sound, SoundName(0));
            const CgSoundCall &call = CG_GetImpactRecord()->sounds[0];
            EXPECT_EQ(0, call.localClientNum);
            EXPECT_EQ(1022, call.entityNum);
        }
        else
        {
            EXPECT_EQ(0, Sounds());
        }
        if (c.effect >= 0)
        {
            ASSERT_EQ(1, Effects());
            const FxEffectCall &fx = FX_GetImpactRecord()->calls[0];
            EXPECT_EQ(EffectOf(c.effect), fx.effect);
            EXPECT_EQ(777, fx.time);
            // Forward along the contact normal, the other two square to it.
            EXPECT_FLOAT_EQ(-1.0f, fx.axis[0].z);
            EXPECT_NEAR(0.0f, Vec3Dot(fx.axis[0], fx.axis[1]), 1e-6f);
            EXPECT_NEAR(0.0f, Vec3Dot(fx.axis[0], fx.axis[2]), 1e-6f);
            EXPECT_NEAR(0.0f, Vec3Dot(fx.axis[1], fx.axis[2]), 1e-6f);
            EXPECT_NEAR(1.0f, Vec3Length(fx.axis[1]), 1e-6f);
        }
        else
        {
            EXPECT_EQ(0, Effects());
        }
        // A sounding pair silences A and an object B; flesh on an object
        // silences A alone.
        EXPECT_EQ(0.0f, a->impactTimer);
        if (b)
        {
            EXPECT_FLOAT_EQ(c.a == FLESH ? 0.31f : 0.0f, b->impactTimer);
        }
        VT_ClearContactPairs();
    }
}

TEST_F(PhysImpactsTest, ContactPointComesFromBodyBAndRenderDrawsACross)
{
    Aliases({"impact_metal_metal"});
    Dvar_SetBool(phys_impact_render, true);
    PhysObj *a = Object(METAL, {100.0f, 0.0f, 24.0f});
    PhysObj *b = Object(METAL, {100.0f, 0.0f, 8.0f});
    ASSERT_TRUE(a && b);
    OnObject(a, b);   // the point (0, 0, 8) on B: the top of B's box
    Phys_PlayImpacts();
    ASSERT_EQ(1, Sounds());
    const Vec3 &origin = CG_GetImpactRecord()->sounds[0].origin;
    EXPECT_FLOAT_EQ(100.0f, origin.x);
    EXPECT_FLOAT_EQ(16.0f, origin.z);
    ASSERT_EQ(1, CG_GetImpactRecord()->crossCount);
    EXPECT_FLOAT_EQ(16.0f, CG_GetImpactRecord()->crosses[0].point.z);
    EXPECT_EQ(5, CG_GetImpactRecord()->crosses[0].frames);
    ASSERT_EQ(1, Effects());
    EXPECT_FLOAT_EQ(16.0f, FX_GetImpactRecord()->calls[0].origin.z);

    Dvar_SetBool(phys_impact_fx, false);
    a->impactTimer = 1.0f;
    Phys_PlayImpacts();
    EXPECT_EQ(1, Sounds());
    EXPECT_EQ(1, Effects());
    EXPECT_EQ(1, CG_GetImpactRecord()->crossCount);
}

TEST_F(PhysImpactsTest, SilenceWindowAndNearFlagGateBodyAOnly)
{
    Aliases({"impact_metal_metal"});
    struct Case
    {
        float timerA;
        int flagsA;
        float timerB;
        int flagsB;
        bool plays;
    };
    const Case cases[] = {
        {0.2f, 1, 1.0f, 1, false},    // played 0.2 s ago
        {0.3f, 1, 1.0f, 1, false},    // the window itself is still silent
        {0.31f, 1, 1.0f, 1, true},    // just past it
        {0.31f, 0, 1.0f, 1, false},   // far from the player
        {0.31f, 1, 0.0f, 0, true},    // B is not asked
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.timerA << " " << c.flagsA << " " << c.timerB << " " << c.flagsB);
        CG_ResetImpactSeam();
        PhysObj *a = Object(METAL, {0.0f, 0.0f, 24.0f});
        PhysObj *b = Object(METAL, {0.0f, 0.0f, 8.0f});
        ASSERT_TRUE(a && b);
        a->impactTimer = c.timerA;
        a->impactFlags = c.flagsA;
        b->impactTimer = c.timerB;
        b->impactFlags = c.flagsB;
        OnObject(a, b);
        Phys_PlayImpacts();
        EXPECT_EQ(c.plays ? 1 : 0, Sounds());
        EXPECT_EQ(c.plays ? 0.0f : c.timerA, a->impactTimer);
        VT_ClearContactPairs();
    }
}

TEST_F(PhysImpactsTest, FarObjectStopsAtItsNextPriorityCheck)
{
    Aliases({"impact_hard_metal"});
    CG_GetImpactView()->localPlayerPosition = {0.0f, 0.0f, 0.0f};
    PhysObj *a = Object(METAL, {1000.0f, 0.0f, 24.0f});
    ASSERT_NE(nullptr, a);
    a->impactFlags = 0;
    // New objects are placed at their first pre-step.
    Phys_ObjPreStep(a, 0.1f);
    EXPECT_EQ(PHYS_IMPACT_NEAR_PLAYER, a->impactFlags & PHYS_IMPACT_NEAR_PLAYER);
    EXPECT_EQ(0.0f, a->priorityTimer);

    // Taken 3500 units away: it keeps sounding until the next check.
    a->body->transform[3][0] = 3500.0f;
    for (int i = 0; i < 49; ++i)
        Phys_ObjPreStep(a, 0.1f);
    ASSERT_EQ(PHYS_IMPACT_NEAR_PLAYER, a->impactFlags & PHYS_IMPACT_NEAR_PLAYER);
    OnWorld(a, CONCRETE);
    Phys_PlayImpacts();
    EXPECT_EQ(1, Sounds());

    int steps = 0;
    while ((a->impactFlags & PHYS_IMPACT_NEAR_PLAYER) && steps < 10)
    {
        Phys_ObjPreStep(a, 0.1f);
        ++steps;
    }
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, 3);   // 5 s after the last check
    EXPECT_EQ(0, a->impactFlags & PHYS_IMPACT_NEAR_PLAYER);
    a->impactTimer = 1.0f;
    SetVelocity(a, 0.0f, 0.0f, -60.0f);
    Phys_PlayImpacts();
    EXPECT_EQ(1, Sounds());

    // Brought back within 3000, it plays again after the next check.
    a->body->transform[3][0] = 2999.0f;
    a->priorityTimer = 5.01f;
    Phys_ObjUpdatePriority(a);
    EXPECT_EQ(0.0f, a->priorityTimer);
    SetVelocity(a, 0.0f, 0.0f, -60.0f);
    Phys_PlayImpacts();
    EXPECT_EQ(2, Sounds());
}

TEST_F(PhysImpactsTest, CapsHoldPerPass)
{
    Aliases({"impact_hard_metal"});
    struct Case
    {
        int maxSounds, maxEffects, pairs;
        int sounds, effects;
    };
    const Case cases[] = {
        {10, 10, 12, 10, 10},
        {0, 10, 3, 0, 3},   // no sounds, effects still play
        {10, 0, 3, 3, 0},
        {50, 50, 12, 12, 12},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.maxSounds << " " << c.maxEffects << " " << c.pairs);
        Dvar_SetInt(phys_impact_max_sfx_per_frame, c.maxSounds, DVAR_SOURCE_INTERNAL);
        Dvar_SetInt(phys_impact_max_pfx_per_frame, c.maxEffects, DVAR_SOURCE_INTERNAL);
        CG_ResetImpactSeam();
        FX_ResetImpactRecord();
        for (int i = 0; i < CG_IMPACT_SURFACE_TYPES; ++i)
            CG_GetImpactView()->impactEffects[i] = EffectOf(i);
        std::vector<PhysObj *> objs;
        for (int i = 0; i < c.pairs; ++i)
        {
            PhysObj *obj = Object(METAL, {40.0f * (float)i, 0.0f, 8.0f});
            ASSERT_NE(nullptr, obj);
            OnWorld(obj, CONCRETE);
            objs.push_back(obj);
        }
        Phys_PlayImpacts();
        EXPECT_EQ(c.sounds, Sounds());
        EXPECT_EQ(c.effects, Effects());
        // Every pair above the limit silences its body, capped or not.
        for (PhysObj *obj : objs)
            EXPECT_EQ(0.0f, obj->impactTimer);

        // The next pass has its own counters.
        for (PhysObj *obj : objs)
            obj->impactTimer = 1.0f;
        Phys_PlayImpacts();
        EXPECT_EQ(2 * c.sounds, Sounds());
        EXPECT_EQ(2 * c.effects, Effects());
        VT_ClearContactPairs();
    }
}

TEST_F(PhysImpactsTest, SurfaceWithoutAnEffectDoesNotCountAgainstTheCap)
{
    Aliases({"impact_hard_metal"});
    Dvar_SetInt(phys_impact_max_pfx_per_frame, 1, DVAR_SOURCE_INTERNAL);
    CG_GetImpactView()->impactEffects[WATER] = nullptr;
    // Water (no effect) on either side of the concrete pair, whichever way
    // the pairs are visited.
    PhysObj *first = Object(METAL, {0.0f, 0.0f, 8.0f});
    PhysObj *second = Object(METAL, {40.0f, 0.0f, 8.0f});
    PhysObj *third = Object(METAL, {80.0f, 0.0f, 8.0f});
    ASSERT_TRUE(first && second && third);
    OnWorld(first, WATER);
    OnWorld(second, CONCRETE);
    OnWorld(third, WATER);
    Phys_PlayImpacts();
    EXPECT_EQ(1, Sounds());   // metal on water has no list
    ASSERT_EQ(1, Effects());
    EXPECT_EQ(EffectOf(METAL), FX_GetImpactRecord()->calls[0].effect);
}

TEST_F(PhysImpactsTest, ApproachSpeedUsesTheAngularVelocityAtTheContact)
{
    Aliases({"impact_hard_metal"});
    struct Case
    {
        const char *name;
        Vec3 v, w;
        std::vector<Vec3> points;   // on the world (world coordinates)
        bool plays;
        float x;   // the contact that sounds
    };
    // A's centre at (0, 0, 8); its bottom corners at z 0.
    const Case cases[] = {
        {"at the limit", {0.0f, 0.0f, -50.0f}, {}, {{0.0f, 0.0f, 0.0f}}, false, 0.0f},
        {"above the limit", {0.0f, 0.0f, -50.5f}, {}, {{0.0f, 0.0f, 0.0f}}, true, 0.0f},
        {"all separating", {0.0f, 0.0f, 80.0f}, {}, {{8.0f, 0.0f, 0.0f}, {-8.0f, 0.0f, 0.0f}}, false, 0.0f},
        {"spin alone", {}, {0.0f, 7.5f, 0.0f}, {{8.0f, 0.0f, 0.0f}}, true, 8.0f},
        {"spin away", {}, {0.0f, -7.5f, 0.0f}, {{8.0f, 0.0f, 0.0f}}, false, 0.0f},
        // The rolling body's right edge comes down, its left goes up.
        {"strongest of two", {}, {0.0f, 7.5f, 0.0f}, {{-8.0f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f}}, true, 8.0f},
        {"first of equals", {0.0f, 0.0f, -60.0f}, {}, {{-8.0f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f}}, true, -8.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        CG_ResetImpactSeam();
        PhysObj *a = Object(METAL, {0.0f, 0.0f, 8.0f});
        ASSERT_NE(nullptr, a);
        for (int i = 0; i < 3; ++i)
        {
            a->body->linearVelocity[i] = c.v[i];
            a->body->angularVelocity[i] = c.w[i];
        }
        Touch(a->body, VT_GetWorldBody(), {0.0f, 0.0f, -1.0f}, c.points, WorldPiece(CONCRETE));
        Phys_PlayImpacts();
        ASSERT_EQ(c.plays ? 1 : 0, Sounds());
        if (c.plays)
        {
            EXPECT_FLOAT_EQ(c.x, CG_GetImpactRecord()->sounds[0].origin.x);
        }
        VT_ClearContactPairs();
    }
}

TEST_F(PhysImpactsTest, CrateDroppedOnWaterSoundsThroughTheWorldStep)
{
    Aliases({"impact_wood_water", "impact_water_wood"});
    FloorQuery floor;
    floor.Make();
    floor.proxy.surfaceType = WATER;
    VT_SetQueryObject(&floor);
    CG_GetImpactView()->localPlayerPosition = {0.0f, 0.0f, 100.0f};

    // A 16-unit crate 20 units above the floor, a metal one far away.
    PhysObj *crate = Object(WOOD, {0.0f, 0.0f, 28.0f});
    PhysObj *distant = Object(METAL, {4000.0f, 0.0f, 28.0f});
    ASSERT_TRUE(crate && distant);
    crate->impactFlags = 0;
    distant->impactFlags = 0;
    float lowest = 1e9f;
    for (int t = 16; t <= 4000; t += 16)
    {
        Phys_RunToTime(t);
        lowest = fminf(lowest, crate->body->transform[3][2]);
    }
    VT_SetQueryObject(nullptr);

    EXPECT_LT(lowest, 12.0f);   // it reached the floor
    EXPECT_GT(lowest, 4.0f);    // and did not fall through it
    // One landing, then rest (and sleep): no more sounds.
    ASSERT_EQ(1, Sounds());
    EXPECT_EQ("impact_water_wood", SoundName(0));
    EXPECT_NEAR(0.0f, CG_GetImpactRecord()->sounds[0].origin.z, 1.0f);
    EXPECT_EQ(1022, CG_GetImpactRecord()->sounds[0].entityNum);
    ASSERT_EQ(1, Effects());
    EXPECT_EQ(EffectOf(WATER), FX_GetImpactRecord()->calls[0].effect);
    EXPECT_NEAR(0.0f, CG_GetImpactRecord()->sounds[0].origin.x, 8.0f);
    // The far crate landed too, and stayed silent.
    EXPECT_LT(distant->body->transform[3][2], 12.0f);
}
}   // namespace
