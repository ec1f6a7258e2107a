// The server's copy of the props: damage and radius damage wear it down and
// switch it off (it stops blocking server traces), the game start restores
// every copy.
#include "tests/dynent/dynent_test_support.h"

#include "game/game.h"
#include "server/server.h"

using namespace dynenttest;

namespace
{
// A crate (16 units each side of its origin in x and y, 32 high).
std::string CrateAt(const std::string &origin, const Keys &extra = {})
{
    // The model and origin keys come first and the caller's extra keys follow in the order given.
    Keys keys = {{"model", "crate"}, {"origin", origin}};
    keys.insert(keys.end(), extra.begin(), extra.end());
    return Entity("dyn_model", keys);
}

// Puts a crate on the x axis. Its sides lie 16 units either way, so x = 80 gives bounds from 64 to
// 96; the distances in the radius tests are measured to the nearer side, not to the origin.
std::string Crate(float x, const Keys &extra = {})
{
    return CrateAt(std::to_string(x) + " 0 0", extra);
}

// Sets a setting for one test and puts it back after.
struct DvarOverride
{
    const Dvar *dvar;
    DvarValue saved;
    DvarOverride(const char *name, float value)
    {
        // A setting that is not registered yet is registered here as a float from 0 to 1 with
        // default 1, so the override also works before the game code has asked for it.
        dvar = Dvar_FindVar(name);
        if (!dvar)
            dvar = Dvar_RegisterFloat(name, 1.0f, 0.0f, 1.0f, 0, "Scale applied to radius for radius damage");
        // The whole value is kept, not one number, because the destructor reads back the member
        // that fits the setting's type.
        saved = dvar->current;
        // Callers pass a float whatever the type is, so an integer setting needs the cast: 2 for
        // dynEnt_explodeMaxEnts arrives as the integer 2.
        if (dvar->type == DVAR_TYPE_INT)
            Dvar_SetInt(dvar, (int)value, DVAR_SOURCE_INTERNAL);
        else
            Dvar_SetFloat(dvar, value, DVAR_SOURCE_INTERNAL);
    }
    // Runs at the end of the enclosing block, also when a failed ASSERT returns early, so the
    // changed value does not reach the next block or test.
    ~DvarOverride()
    {
        if (dvar->type == DVAR_TYPE_INT)
            Dvar_SetInt(dvar, saved.integer, DVAR_SOURCE_INTERNAL);
        else
            Dvar_SetFloat(dvar, saved.value, DVAR_SOURCE_INTERNAL);
    }
};

class DynEntServerTest : public DynEntTest
{
protected:
    // Loads the map, then starts the server's copies, which leaves them active, linked and at full
    // health. A failed ASSERT here returns from this helper alone; the calling test still goes on.
    void LoadCrates(const std::string &entities)
    {
        AddModel("crate");
        cmtest::Raised raised = Load(entities);
        ASSERT_EQ(raised.code, -1) << raised.message;
        SV_ClearWorld();
        DynEntSv_InitEntities();
    }
    static DynEntServer &Server(uint16_t index) { return Lists().servers[DYNENT_LIST_MODEL][index]; }
    static int Health(uint16_t index) { return Server(index).health; }
    // Damage taken so far: the definition keeps the starting health while the server's copy counts
    // down. DynEntSv_InitEntities sets the two equal again, so after it this is 0.
    static int Lost(uint16_t index) { return Lists().defs[DYNENT_LIST_MODEL][index].health - Health(index); }
    // A bullet's (locational point) server trace straight down onto crate index.
    static bool Blocks(uint16_t index)
    {
        const Vec3 &o = Lists().defs[DYNENT_LIST_MODEL][index].origin;
        // The ray runs from 100 above the origin to 100 below it, through the crate's whole
        // height. The shift of 0.1 stays well inside the 16 unit half width.
        Vec3 from = {o.x + 0.1f, o.y + 0.1f, o.z + 100}, to = {o.x + 0.1f, o.y + 0.1f, o.z - 100};
        Vec3 zero = {0, 0, 0};
        TraceIgnoreParams ignore;
        SV_InitTraceIgnore(&ignore, ENTITYNUM_NONE);
        TraceResult result;
        // Zero mins and maxs make this a point trace and the 1 after the mask makes it locational;
        // without both, model props are passed through.
        SV_Trace(&result, from, zero, zero, to, &ignore, -1, 1, nullptr, 0, nullptr, 0);
        // The id is compared too, so hitting some other crate does not count as this one blocking.
        return result.hitType == CM_TRACE_HIT_DYNENT_MODEL && result.hitId == index;
    }
};

TEST_F(DynEntServerTest, DamageSwitchesTheCopyOffByTypeAndFlags)
{
    struct Hit
    {
        // One call of DynEntSv_Damage and whether the crate must still stop a bullet afterwards.
        // The hits of a case add up on the same crate: 100 - 60 - 39 leaves 1, and the last hit of
        // 1 ends it.
        int damage;
        bool explosive;
        bool blocksAfter;
    };
    struct Case
    {
        const char *what;
        Keys keys;
        std::vector<Hit> hits;
    } cases[] = {
        {"clutter goes at its first hit", {{"health", "100"}}, {{1, false, false}}},
        {"destruct goes when its health is used up",
         {{"type", "destruct"}, {"health", "100"}},
         {{60, false, true}, {39, false, true}, {1, false, false}}},
        {"flag 4 ignores all damage",
         {{"type", "destruct"}, {"health", "10"}, {"spawnflags", "4"}},
         {{100, false, true}, {100, true, true}}},
        {"flag 8 ignores explosive damage only", {{"spawnflags", "8"}}, {{100, true, true}, {1, false, false}}},
    };
    std::string map;
    // Crates stand at x = 1000, 1200, 1400 and 1600, far enough apart that a vertical trace meets
    // one of them. The case number is also used as the crate's index in the model list.
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        map += Crate(1000.0f + 200.0f * (float)i, cases[i].keys);
    LoadCrates(map);
    for (uint16_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        ASSERT_TRUE(Blocks(i));
        for (const Hit &hit : cases[i].hits)
        {
            DynEntSv_Damage(DYNENT_LIST_MODEL, i, hit.damage, hit.explosive);
            EXPECT_EQ(Blocks(i), hit.blocksAfter) << "after " << hit.damage;
            // The active flag and the trace must agree after each hit: a copy that is switched off
            // but still linked, or the reverse, fails here.
            EXPECT_EQ((Server(i).flags & DYNENT_SV_ACTIVE) != 0, hit.blocksAfter);
        }
    }
    // Outside the lists: nothing.
    DynEntSv_Damage(DYNENT_LIST_MODEL, 4, 1000, false);
    // Index 4 in the call above is one past the four crates, and 2 is neither the model nor the
    // brush list. Nothing is compared afterwards, so the check is that both calls return.
    DynEntSv_Damage(2, 0, 1000, false);
}

TEST_F(DynEntServerTest, RadiusDamageFallsOffWithDistanceAndStopsAtTheRadius)
{
    // Bounds 64, 128, 256 and 300 units from the blast along +x, one at 64
    // along -x, and two at 64 with the no-damage and no-explosion flags.
    const Keys destruct = {{"type", "destruct"}, {"health", "1000"}};
    // With 1000 health no blast here uses a crate up, so Lost gives the exact damage instead of a
    // switched-off copy.
    Keys noDamage = destruct, noExplosions = destruct;
    noDamage.push_back({"spawnflags", "4"});
    noExplosions.push_back({"spawnflags", "8"});
    LoadCrates(Crate(80, destruct) + Crate(144, destruct) + Crate(272, destruct) + Crate(316, destruct) +
               Crate(-80, destruct) + CrateAt("0 80 0", noDamage) + CrateAt("0 -80 0", noExplosions));
    const Vec3 blast = {0, 0, 0};   // level with the crates' origins: the one at -80 lies straight behind
    const Vec3 forward = {1, 0, 0};
    struct Case
    {
        const char *what;
        float coneDot;
        const Vec3 *coneDir;
        // Damage falls in a straight line from 100 at the blast to 0 at radius 256, measured to
        // the bounds: 64 units give 100 * (1 - 64 / 256) = 75 and 128 units give 50. The last two
        // crates lose nothing because of their flags.
        int lost[7];
    } cases[] = {
        {"no cone", 0.5f, nullptr, {75, 50, 0, 0, 75, 0, 0}},
        {"cone dot -1 ignores the cone", -1.0f, &forward, {75, 50, 0, 0, 75, 0, 0}},
        {"a cone keeps what lies outside it", 0.5f, &forward, {75, 50, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Refills every crate's health, so each case starts from zero loss.
        DynEntSv_InitEntities();
        DynEntSv_RadiusDamage(blast, 256, c.coneDot, c.coneDir, 100, 0);
        for (uint16_t i = 0; i < 7; ++i)
        {
            EXPECT_EQ(Lost(i), c.lost[i]) << "crate " << i;
            EXPECT_TRUE(Blocks(i)) << "destruct crates with health left stay";
        }
    }
    {
        // The setting multiplies the radius, so 0 leaves no reach at all. The braces end the
        // override before the next one starts.
        DvarOverride noRadius("dynEnt_damageRadiusScale", 0);
        DynEntSv_InitEntities();
        DynEntSv_RadiusDamage(blast, 256, -1, nullptr, 100, 0);
        for (uint16_t i = 0; i < 7; ++i)
            EXPECT_EQ(Lost(i), 0) << "radius scale 0, crate " << i;
    }
    {
        // Radius 256 * 0.5 = 128: the crate at 64 units is now halfway out and loses 50, and the
        // one at 128 lies on the edge.
        DvarOverride halfRadius("dynEnt_damageRadiusScale", 0.5f);
        DynEntSv_InitEntities();
        DynEntSv_RadiusDamage(blast, 256, -1, nullptr, 100, 0);
        EXPECT_EQ(Lost(0), 50) << "64 of a radius of 128";
        EXPECT_EQ(Lost(1), 0);
    }
}

TEST_F(DynEntServerTest, RadiusDamageSwitchesOffClutterAndSpentDestructibles)
{
    LoadCrates(Crate(80) + Crate(-80, {{"type", "destruct"}, {"health", "50"}}) +
               Crate(0, {{"type", "destruct"}, {"health", "128"}}) + Crate(272));
    // From y = 200 the crate at the origin is 184 units away and takes 28.125, which counts as 28,
    // so 100 of its 128 health remain. The two at x = 80 and -80 are about 195 away and take some
    // 23.
    DynEntSv_RadiusDamage(Vec3{0, 200, 16}, 256, -1, nullptr, 100, 0);
    EXPECT_FALSE(Blocks(0)) << "clutter goes at once, however small the damage";
    EXPECT_GT(Health(1), 0);
    EXPECT_TRUE(Blocks(1));
    // Equal inner and outer damage gives a flat 100 over the whole radius. That brings the middle
    // crate to exactly 0, and would switch off the clutter at 272 if an edge distance of 256
    // counted as inside.
    DynEntSv_RadiusDamage(Vec3{0, 0, 16}, 256, -1, nullptr, 100, 100);
    EXPECT_FALSE(Blocks(1)) << "the destruct crate's health is used up";
    EXPECT_EQ(Health(2), 0);
    EXPECT_FALSE(Blocks(2)) << "health 0 is used up";
    EXPECT_TRUE(Blocks(3)) << "clutter whose bounds lie at the radius is not reached";
}

TEST_F(DynEntServerTest, OnlyTheNearestCandidatesOfACrowdedBlastAreDamaged)
{
    // Listed far to near, so the list order is not the distance order.
    const Keys destruct = {{"type", "destruct"}, {"health", "1000"}};
    LoadCrates(Crate(200, destruct) + Crate(-40, destruct) + Crate(150, destruct) + Crate(60, destruct) +
               Crate(-100, destruct));
    // The nearest sides are 184, 24, 134, 44 and 84 units away, so the two places go to crates 1
    // and 3. The blast is flat, so a crate loses 100 or nothing.
    DvarOverride maxEnts("dynEnt_explodeMaxEnts", 2);
    DynEntSv_RadiusDamage(Vec3{0, 0, 16}, 256, -1, nullptr, 100, 100);
    const int lost[] = {0, 100, 0, 100, 0};
    for (uint16_t i = 0; i < 5; ++i)
        EXPECT_EQ(Lost(i), lost[i]) << "crate " << i;
}

TEST_F(DynEntServerTest, GameStartRestoresEveryCopy)
{
    AddModel("crate");
    cmtest::Raised raised = Load(Crate(300) + Crate(-300, {{"type", "destruct"}, {"health", "40"}}) +
                                 Entity("dyn_brushmodel", {{"model", "*1"}, {"origin", "-1000 0 0"}}));
    ASSERT_EQ(raised.code, -1) << raised.message;
    SV_ClearWorld();
    DynEntSv_InitEntities();
    // The lists point at the live records, and brush below is a reference into them, so both show
    // later changes without being fetched again.
    DynEntLists l = Lists();
    Vec3 bmins, bmaxs;
    CM_ModelBounds(1, &bmins.x, &bmaxs.x);
    DynEntColl &brush = l.colls[DYNENT_TREE_SERVER_BRUSH][0];
    // Sector 0 means not linked; the same field must read 0 once the prop is switched off.
    EXPECT_TRUE(brush.sector != 0);
    EXPECT_FLOAT_EQ(brush.absMins.x, -1000 + bmins.x);
    EXPECT_FLOAT_EQ(brush.absMaxs.z, bmaxs.z);
    // The second round proves that copies restored once can be damaged and restored again.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        DynEntSv_Damage(DYNENT_LIST_MODEL, 0, 5, false);
        // Exactly the 40 health of the destruct crate; the other two props have no type and go at
        // their first hit.
        DynEntSv_Damage(DYNENT_LIST_MODEL, 1, 40, false);
        DynEntSv_Damage(DYNENT_LIST_BRUSH, 0, 1, false);
        ASSERT_FALSE(Blocks(0));
        ASSERT_FALSE(Blocks(1));
        EXPECT_EQ(brush.sector, 0);
        DynEntSv_InitEntities();
        for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
            for (uint16_t i = 0; i < (list == DYNENT_LIST_MODEL ? 2 : 1); ++i)
            {
                EXPECT_EQ(l.servers[list][i].flags, DYNENT_SV_ACTIVE | DYNENT_SV_LINKED) << list << " " << i;
                EXPECT_EQ(l.servers[list][i].health, l.defs[list][i].health);
            }
        EXPECT_TRUE(Blocks(0));
        EXPECT_TRUE(Blocks(1));
        EXPECT_TRUE(brush.sector != 0);
    }
}
}   // namespace
