// Aim assist over a client game of the test's own: the aim-target list, the
// screen targets and regions, and the view deltas that gamepad and mouse
// input come out with.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_fs.h"

#include "core/core.h"
#include "gameshared/bg_aim_assist_local.h"
#include "gameshared/gameshared.h"
#include "tests/support/weapon_table.h"

namespace
{
// The client game's side: entities by number, tags, traces that a wall
// blocks, smoke, the player state and a 4:3 screen of 1280 x 960 pixels.
struct FakeClientGame
{
    std::map<int, AimEntity> ents;
    std::map<int, Vec3> tags;
    std::set<int> walledOff;   // entities behind a wall
    std::set<int> smoked;      // entities behind smoke
    std::set<int> modelMet;    // brush models that a blocked sight still meets
    PlayerState ps = {};
    bool gamepad = false;
    int traces = 0;
    // The sight questions as the row was asked them.
    struct Asked
    {
        Vec3 start;
        int passEntIndex;
        AimSightQuery query;
    };
    std::vector<Asked> asked;
    int sightCalls = 0;
    int playerStateCalls = 0;
    bool noPlayerState = false;
};
FakeClientGame *g_cg;

const AimEntity *GetEntity(int, int entIndex)
{
    auto it = g_cg->ents.find(entIndex);
    return it == g_cg->ents.end() ? nullptr : &it->second;
}
bool GetTagPos(int, int entIndex, const char *tag, Vec3 *out)
{
    auto it = g_cg->tags.find(entIndex);
    if (strcmp(tag, "j_spine4") != 0 || it == g_cg->tags.end())
        return false;
    *out = it->second;
    return true;
}
// A trace toward a walled-off entity stops half way at the world, unless a
// brush model's own model is met; smoke leaves a ten-thousandth of sight
// toward a smoked one.
float SightOf(int entIndex, bool brushModel, const Vec3 &end)
{
    ++g_cg->traces;
    for (int n : g_cg->walledOff)
    {
        if (Vec3DistanceSq(end, g_cg->ents[n].origin) < 100.0f * 100.0f &&
            !AimSight_TraceReaches(0.5f, 1022, entIndex) && !(brushModel && g_cg->modelMet.count(entIndex)))
            return 0.0f;
    }
    for (int n : g_cg->smoked)
    {
        if (Vec3DistanceSq(end, g_cg->ents[n].origin) < 100.0f * 100.0f)
            return 0.0001f;
    }
    return 1.0f;
}
// Each question is kept as it was asked, with the viewer of its call.
void Sight(int, const Vec3 &start, int passEntIndex, const AimSightQuery *queries, int count, float *fractions)
{
    ++g_cg->sightCalls;
    EXPECT_GE(count, 1);
    EXPECT_LE(count, (int)AIM_SIGHT_BATCH_MAX);
    for (int i = 0; i < count; ++i)
    {
        g_cg->asked.push_back({start, passEntIndex, queries[i]});
        fractions[i] = SightOf(queries[i].entIndex, queries[i].brushModel != 0, queries[i].end);
    }
}
const PlayerState *GetPlayerState(int)
{
    ++g_cg->playerStateCalls;
    return g_cg->noPlayerState ? nullptr : &g_cg->ps;
}
void ScreenPlacement(int, float *scaleX, float *scaleY, float *realWidth, float *realHeight)
{
    *scaleX = 2.0f;
    *scaleY = 2.0f;
    *realWidth = 1280.0f;
    *realHeight = 960.0f;
}
bool GamepadInUse(int)
{
    return g_cg->gamepad;
}
const AimAssistClient kRow = {GetEntity, GetTagPos, Sight, GetPlayerState, ScreenPlacement, GamepadInUse, "j_spine4"};

const float kTanY = tanf(32.5f * COM_DEG2RAD) * 0.75f;
const Vec3 kOrigin = {0, 0, 0};   // the viewer of a frame
const float kTanX = kTanY * 4.0f / 3.0f;

class AimAssistTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_cg = &cg;
        AimAssist_SetClient(&kRow);
        weapontest::ResetTestWeaponTable();
        WeaponDef &rifle = weapontest::testWeaponDefs[1];
        rifle.aimAssistRange = 3000.0f;
        rifle.aimAssistRangeAds = 3000.0f;
        rifle.clipIndex = 1;
        rifle.ammoIndex = 1;
        cg.ps.weapon = 1;
        cg.ps.ammoclip[1] = 10;
        cg.ps.ammo[1] = 30;
        cg.ps.pm_type = PM_NORMAL;
        AimAssist_RegisterDvars();
        AimTarget_Init(0);
        AimAssist_Reset(0);
        // A straight response curve, so that tests see the turn rates alone.
        for (int i = 0; i < AIM_INPUT_GRAPH_COUNT; ++i)
        {
            GraphFloat *graph = AimAssist_GetInputGraph(i);
            *graph = GraphFloat{};
            graph->knotCount = 2;
            graph->knots[1][0] = 1.0f;
            graph->knots[1][1] = 1.0f;
            graph->scale = 1.0f;
        }
        Set("aim_accel_turnrate_enabled", "0");
        Set("aim_scale_view_axis", "0");
        Set("aim_lockon_enabled", "0");
    }

    void TearDown() override
    {
        AimAssist_SetWideScreenPass(true);
        AimAssist_SetClient(nullptr);
        g_cg = nullptr;
    }

    static void Set(const char *name, const char *value)
    {
        ASSERT_NE(nullptr, Dvar_SetFromStringByName(name, value, DVAR_SOURCE_INTERNAL)) << name;
    }

    // A box of 32 units on a side, marked as an aim target.
    AimEntity &Add(int entIndex, Vec3 origin, int kind = AIM_ENT_OTHER)
    {
        AimEntity &e = cg.ents[entIndex];
        e = AimEntity{};
        e.entIndex = entIndex;
        e.kind = kind;
        e.eFlags = 0x800;
        e.origin = origin;
        e.prevOrigin = origin;
        AnglesToAxis(Vec3{0, 0, 0}, e.axis);
        e.mins = {-16, -16, -16};
        e.maxs = {16, 16, 16};
        return e;
    }

    // One client-game frame from the origin looking along +x.
    void Frame(Vec3 angles = {0, 0, 0})
    {
        Vec3 forward, right, up;
        AngleVectors(angles, &forward, &right, &up);
        for (const auto &pair : cg.ents)
            AimTarget_ProcessEntity(0, pair.first, Vec3{0, 0, 0}, forward);
        AimTarget_UpdateClientList(0);
        AimAssist_UpdateScreenTargets(0, Vec3{0, 0, 0}, angles, kTanX, kTanY);
    }

    AimOutput Gamepad(float pitchAxis, float yawAxis, int buttons = 0, float dt = 0.05f)
    {
        AimInput in = {};
        in.deltaTime = dt;
        in.pitchAxis = pitchAxis;
        in.yawAxis = yawAxis;
        in.buttons = buttons;
        in.ps = &cg.ps;
        AimOutput out = {};
        AimAssist_UpdateGamepadInput(&in, &out);
        return out;
    }

    static AimAssistState &State() { return *AimAssist_GetState(0); }

    static std::vector<int> Targets()
    {
        const AimTarget *list = nullptr;
        int count = AimTarget_GetList(0, &list);
        std::vector<int> ents;
        for (int i = 0; i < count; ++i)
            ents.push_back(list[i].entIndex);
        return ents;
    }

    void SeededFramesMatchThePlainForm();

    FakeClientGame cg;
};

TEST_F(AimAssistTest, SixtyFourTargetsKeepTheNearestAndANearerOneReplacesTheFarthest)
{
    for (int i = 0; i < 64; ++i)
        Add(i, Vec3{100.0f + 10.0f * (float)i, 0, 0});
    Frame();
    std::vector<int> list = Targets();
    ASSERT_EQ(64u, list.size());
    EXPECT_EQ(0, list.front());
    EXPECT_EQ(63, list.back());

    Add(100, Vec3{50, 0, 0});     // nearer than all
    Add(101, Vec3{2000, 0, 0});   // farther than all
    Frame();
    list = Targets();
    ASSERT_EQ(64u, list.size());
    EXPECT_EQ(100, list.front());
    EXPECT_EQ(62, list.back());   // 63 dropped out
    for (int ent : list)
        EXPECT_NE(101, ent);
    // Distances ascend.
    const AimTarget *targets = nullptr;
    AimTarget_GetList(0, &targets);
    for (int i = 1; i < 64; ++i)
        EXPECT_LE(targets[i - 1].worldDistSqr, targets[i].worldDistSqr);
}

// Targets at equal distances keep their order of arrival, in a list short
// of 64, in a full one and in one that more targets arrive at than it holds
// (the nearest 64 of the stable order stay). Their boxes, all centred on the
// view axis, are as near the screen centre as each other, so the screen list
// keeps the aim-target list's order.
TEST_F(AimAssistTest, EqualDistancesKeepTheOrderOfArrivalInBothLists)
{
    for (int count : {7, 64, 90})
    {
        SCOPED_TRACE(count);
        cg.ents.clear();
        std::vector<std::pair<float, int>> expected;
        for (int i = 0; i < count; ++i)
        {
            const float dist = 100.0f + 10.0f * (float)((i * 7) % 5);
            Add(i, Vec3{dist, 0, 0});
            expected.push_back({dist, i});
        }
        Frame();
        std::stable_sort(expected.begin(), expected.end(),
                         [](const std::pair<float, int> &l, const std::pair<float, int> &r) { return l.first < r.first; });
        expected.resize(std::min(count, 64));
        const std::vector<int> list = Targets();
        ASSERT_EQ(expected.size(), list.size());
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(expected[i].second, list[i]) << i;
        ASSERT_EQ((int)list.size(), State().screenTargetCount);
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i], State().screenTargets[i].entIndex) << i;
    }
}

// The lists keep the last frame's order only while it is still the stable
// one: a target that was farther away and is now as near as one after it in
// the list goes back to its place of arrival, before it, in both lists.
TEST_F(AimAssistTest, AnOrderKeptFromTheLastFrameGivesWayToEqualKeys)
{
    Add(1, Vec3{500, 0, 0});
    Add(2, Vec3{400, 0, 0});
    Frame();
    EXPECT_EQ((std::vector<int>{2, 1}), Targets());
    Add(1, Vec3{400, 0, 0});
    Frame();
    EXPECT_EQ((std::vector<int>{1, 2}), Targets());
    ASSERT_EQ(2, State().screenTargetCount);
    EXPECT_EQ(1, State().screenTargets[0].entIndex);
    EXPECT_EQ(2, State().screenTargets[1].entIndex);
    // The screen list on its own: both targets as near the screen centre,
    // the one ahead in the aim-target list comes first.
    Add(1, Vec3{400, 30, 0});
    Add(2, Vec3{500, 0, 0});
    Frame();
    ASSERT_EQ(2, State().screenTargetCount);
    EXPECT_EQ(2, State().screenTargets[0].entIndex);
    Add(1, Vec3{400, 0, 0});
    Frame();
    EXPECT_EQ((std::vector<int>{1, 2}), Targets());
    EXPECT_EQ(1, State().screenTargets[0].entIndex);
    EXPECT_EQ(2, State().screenTargets[1].entIndex);
}

// Which entities become targets: the facing cone narrows beyond 300 units;
// players of the local team, friendly actors and unmarked entities never
// count; a wall or thick smoke hides a target, the target itself does not.
TEST_F(AimAssistTest, OnlyValidFacingVisibleEntitiesBecomeTargets)
{
    auto at = [](float dist, float cosine) {
        float s = sqrtf(1.0f - cosine * cosine);
        return Vec3{dist * cosine, dist * s, 0};
    };
    Add(1, at(200, 0.81f));
    Add(2, at(200, 0.79f));
    Add(3, at(1000, 0.992f));
    Add(4, at(1000, 0.985f));
    Add(5, Vec3{1000, 0, 0});                  // straight ahead, far
    Add(6, Vec3{-200, 0, 0});                  // behind
    Add(7, Vec3{300, 0, 0}).eFlags = 0;        // not marked
    AimEntity &friendActor = Add(8, Vec3{250, 0, 0}, AIM_ENT_ACTOR);
    friendActor.hostile = false;
    AimEntity &enemyActor = Add(9, Vec3{260, 0, 0}, AIM_ENT_ACTOR);
    enemyActor.hostile = true;
    cg.tags[9] = Vec3{260, 0, 50};
    AimEntity &self = Add(0, Vec3{-50, 0, 0}, AIM_ENT_PLAYER);   // the local player, behind the view
    self.validClientInfo = true;
    self.team = 2;
    AimEntity &ally = Add(10, Vec3{270, 0, 0}, AIM_ENT_PLAYER);
    ally.validClientInfo = true;
    ally.team = 2;
    cg.tags[10] = Vec3{270, 0, 50};
    AimEntity &enemy = Add(11, Vec3{280, 0, 0}, AIM_ENT_PLAYER);
    enemy.validClientInfo = true;
    enemy.team = 1;
    cg.tags[11] = Vec3{280, 0, 50};
    Add(12, Vec3{600, 0, 0});
    cg.walledOff.insert(12);
    Add(13, Vec3{700, 0, 0});
    cg.smoked.insert(13);
    AimEntity &noTag = Add(14, Vec3{290, 0, 0}, AIM_ENT_ACTOR);   // an actor without the aim tag
    noTag.hostile = true;
    // Walled off, but the blocked ray meets the entity's own model: that
    // counts for a brush model only.
    Add(15, Vec3{820, 0, 0}, AIM_ENT_BRUSHMODEL);
    Add(16, Vec3{890, 0, 0}, AIM_ENT_VEHICLE);
    for (int n : {15, 16})
    {
        cg.walledOff.insert(n);
        cg.modelMet.insert(n);
    }
    Frame();
    std::vector<int> list = Targets();
    std::set<int> got(list.begin(), list.end());
    EXPECT_EQ((std::set<int>{1, 3, 5, 9, 11, 15}), got);

    // A sentient's bounds: the sentient radius about it, up to its aim tag.
    const AimTarget *targets = nullptr;
    int count = AimTarget_GetList(0, &targets);
    for (int i = 0; i < count; ++i)
    {
        if (targets[i].entIndex != 9)
            continue;
        EXPECT_EQ(-10.0f, targets[i].mins[0]);
        EXPECT_EQ(0.0f, targets[i].mins[2]);
        EXPECT_EQ(10.0f, targets[i].maxs[1]);
        EXPECT_EQ(50.0f, targets[i].maxs[2]);
    }
    // Not for a player who is in the air flying (no-clip) or while the flag
    // 0x2 of otherFlags is set.
    cg.ps.pm_type = PM_NOCLIP;
    Frame();
    EXPECT_TRUE(Targets().empty());
    cg.ps.pm_type = PM_LASTSTAND;
    cg.ps.otherFlags = 0x2;
    Frame();
    EXPECT_TRUE(Targets().empty());
}

// An entity whose record carries its aim tag aims there without a tag
// look-up (and a tag the row does not have then does not matter); one
// without it asks the row. The local player's state is asked once for the
// entities of a frame, and afresh in the next.
TEST_F(AimAssistTest, TheRecordsAimTagStandsForTheTagAndThePlayerStateIsAskedOnceAFrame)
{
    AimEntity &carried = Add(1, Vec3{400, 0, 0}, AIM_ENT_ACTOR);
    carried.hostile = true;
    carried.aimTagKnown = true;
    carried.aimTag = Vec3{400, 0, 40};
    AimEntity &asked = Add(2, Vec3{500, 0, 0}, AIM_ENT_ACTOR);
    asked.hostile = true;
    cg.tags[2] = Vec3{500, 0, 55};
    Add(3, Vec3{600, 0, 0});
    Frame();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Targets());
    EXPECT_EQ(1, cg.playerStateCalls);
    const AimTarget *targets = nullptr;
    ASSERT_EQ(3, AimTarget_GetList(0, &targets));
    EXPECT_EQ(40.0f, targets[0].maxs[2]);
    EXPECT_EQ(55.0f, targets[1].maxs[2]);
    const AimAssistState &state = State();
    ASSERT_EQ(3, state.screenTargetCount);
    for (int i = 0; i < 3; ++i)
    {
        const AimScreenTarget &t = state.screenTargets[i];
        if (t.entIndex == 1 || t.entIndex == 2)
        {
            EXPECT_EQ(t.entIndex == 1 ? 40.0f : 55.0f, t.aimPos[2]);
        }
    }

    // The next frame asks again: without a player state there are no targets.
    cg.noPlayerState = true;
    Frame();
    EXPECT_EQ(2, cg.playerStateCalls);
    EXPECT_TRUE(Targets().empty());
    cg.noPlayerState = false;
    Frame();
    EXPECT_EQ(3, cg.playerStateCalls);
    EXPECT_EQ(3u, Targets().size());
}

// Along the edges of the facing cone (cosine 0.8 within 300 units, 0.99
// beyond) an entity counts exactly when the normalised test says so: the
// direction normalised, then its dot product with the unit view forward.
TEST_F(AimAssistTest, TheFacingConesEdgesFollowTheNormalisedTest)
{
    const Vec3 angles = {3.0f, 40.0f, 0.0f};
    Vec3 forward, right, up;
    AngleVectors(angles, &forward, &right, &up);
    const float offsets[] = {-3e-4f, -1.0001e-4f, -1e-4f, -0.9999e-4f, -5e-5f, -1e-6f, 0.0f,
                             1e-6f,  5e-5f,       0.9999e-4f, 1e-4f,  1.0001e-4f, 3e-4f};
    struct Limit
    {
        float dist, cosine;
    };
    const Limit limits[] = {{200.0f, 0.8f}, {299.0f, 0.8f}, {1000.0f, 0.99f}, {301.0f, 0.99f}};
    std::set<int> expected;
    int n = 0;
    for (const Limit &limit : limits)
    {
        for (float offset : offsets)
        {
            const float c = limit.cosine + offset, sn = sqrtf(1.0f - c * c);
            const float turn = 0.7f * (float)n;
            const Vec3 side = Vec3Add(Vec3Scale(right, cosf(turn)), Vec3Scale(up, sinf(turn)));
            const Vec3 origin = Vec3Scale(Vec3Add(Vec3Scale(forward, c), Vec3Scale(side, sn)), limit.dist);
            Add(++n, origin);
            // The test as written out: from the entity toward the viewer.
            const Vec3 toViewer = Vec3Sub(Vec3{0, 0, 0}, origin);
            const float distSqr = Vec3LengthSq(toViewer);
            const float inv = 1.0f / sqrtf(distSqr);
            const Vec3 d = {toViewer.x * inv, toViewer.y * inv, toViewer.z * inv};
            Vec3 unit;
            Vec3NormalizeTo(forward, unit);
            const float dot = Vec3Dot(unit, d);
            if (distSqr <= 90000.0f ? dot < -0.8f : dot < -0.99f)
                expected.insert(n);
        }
    }
    Frame(angles);
    const std::vector<int> list = Targets();
    EXPECT_EQ(expected, std::set<int>(list.begin(), list.end()));
    // Both sides of each edge are there.
    EXPECT_GT(expected.size(), 10u);
    EXPECT_LT(expected.size(), (size_t)n - 10);
}

TEST_F(AimAssistTest, RegionsAreVirtualScreenUnitsInProjectedCoordinates)
{
    Gamepad(0, 0);
    const AimRegions &r = State().regions;
    EXPECT_FLOAT_EQ(0.140625f, r.slowdownHalfWidth);   // 90 of 640
    EXPECT_FLOAT_EQ(0.1875f, r.slowdownHalfHeight);    // 90 of 480
    EXPECT_FLOAT_EQ(0.140625f, r.lockOnHalfWidth);
    EXPECT_FLOAT_EQ(0.5f, r.autoMeleeHalfHeight);      // 240 of 480
    // The extended slowdown pair while the slowdown has a target.
    Set("aim_slowdown_region_extended_width", "180");
    State().slowdownFound = true;
    AimAssist_UpdateRegions(&State());
    EXPECT_FLOAT_EQ(0.28125f, r.slowdownHalfWidth);
}

// Of two targets inside the slowdown region the one nearer the screen centre
// wins, though the other is nearer in the world.
TEST_F(AimAssistTest, SlowdownTakesTheTargetNearestTheScreenCentre)
{
    Add(1, Vec3{200, 20, 0});    // near, off centre
    Add(2, Vec3{1000, 0, 0});    // far, dead centre
    Frame();
    ASSERT_EQ(2, State().screenTargetCount);
    EXPECT_EQ(2, State().screenTargets[0].entIndex);
    EXPECT_EQ(1, State().screenTargets[1].entIndex);
    EXPECT_FLOAT_EQ(0.0f, State().screenTargets[0].crosshairDistSqr);
    Gamepad(0, 1);
    EXPECT_TRUE(State().slowdownFound);
    EXPECT_EQ(2, State().slowdownEnt);
    // Out of the weapon's assist range the far one no longer counts.
    weapontest::testWeaponDefs[1].aimAssistRange = 500.0f;
    weapontest::testWeaponDefs[1].aimAssistRangeAds = 500.0f;
    Gamepad(0, 1);
    EXPECT_EQ(1, State().slowdownEnt);
}

// A screen box as the scalar projection gives it: the entity's origin and
// axes along each view axis, each corner origin + x * axis0 + y * axis1 +
// z * axis2 in that order, projected as AimAssist_Project does; corners
// behind the near plane (one unit out) are left out.
struct ScalarBox
{
    float mins[2] = {1e30f, 1e30f}, maxs[2] = {-1e30f, -1e30f};
    int inFront = 0;
};
ScalarBox ProjectScalar(const AimAssistState &s, const AimEntity &e, const float *mins, const float *maxs)
{
    Vec3 rel = Vec3Sub(e.origin, s.viewOrigin);
    float o[3], a[3][3];
    for (int j = 0; j < 3; ++j)
    {
        o[j] = Vec3Dot(rel, s.viewAxis[j]);
        for (int k = 0; k < 3; ++k)
            a[k][j] = Vec3Dot(e.axis[k], s.viewAxis[j]);
    }
    ScalarBox box;
    for (int c = 0; c < 8; ++c)
    {
        const float x = (c & 1) ? maxs[0] : mins[0], y = (c & 2) ? maxs[1] : mins[1];
        const float z = (c & 4) ? maxs[2] : mins[2];
        float v[3];
        for (int j = 0; j < 3; ++j)
            v[j] = o[j] + x * a[0][j] + y * a[1][j] + z * a[2][j];
        if (!(v[0] > 1.0f))
            continue;
        const float inv = 1.0f / v[0];
        const float px = -v[1] * inv / s.tanHalfFovX, py = v[2] * inv / s.tanHalfFovY;
        box.inFront |= 1 << c;
        box.mins[0] = px < box.mins[0] ? px : box.mins[0];
        box.maxs[0] = px > box.maxs[0] ? px : box.maxs[0];
        box.mins[1] = py < box.mins[1] ? py : box.mins[1];
        box.maxs[1] = py > box.maxs[1] ? py : box.maxs[1];
    }
    return box;
}

uint32_t Bits(float f)
{
    uint32_t u;
    memcpy(&u, &f, sizeof(u));
    return u;
}

// Turned boxes seen from a turned view: each screen box is the scalar
// projection of its corners to the bit, clamped to the screen; a box partly
// behind the near plane keeps the corners in front, one wholly beside the
// screen is left out; the aim point is an actor's aim tag, else the middle of
// the target's bounds along the entity's axes (a player's reach from its feet
// to its tag), and the list runs from the screen centre out.
TEST_F(AimAssistTest, ScreenBoxesAreTheScalarProjectionOfTheirCornersToTheBit)
{
    const Vec3 angles = {7.3f, 21.9f, 1.7f};
    Vec3 forward, right, up;
    AngleVectors(angles, &forward, &right, &up);
    struct Case
    {
        float dist, across, rise;   // along the view forward, right and up
        Vec3 turn;                  // the entity's angles
        Vec3 mins, maxs;
    };
    const Case cases[] = {
        {400, 0, 0, {0, 33, 0}, {-16, -16, -16}, {16, 16, 16}},
        {250, 37, -12, {12, -70, 5}, {-30, -8, 0}, {25, 9, 72}},
        {900, -90, 41, {-4, 160, 80}, {-3, -3, -3}, {60, 3, 9}},
        {12, 0, 0, {0, 45, 0}, {-16, -16, -16}, {16, 16, 16}},      // straddles the near plane
        {180, 125, 0, {0, 10, 0}, {-20, -20, -20}, {20, 20, 20}},   // across the screen's right edge
        {200, 140, 0, {0, 0, 0}, {-4, -4, -4}, {4, 4, 4}},          // wholly beside the screen
        {600, -2.5f, 1.25f, {33, 44, 55}, {-0.5f, -1, -2}, {1, 2, 0.5f}},
    };
    int n = 0;
    for (const Case &c : cases)
    {
        const Vec3 origin = Vec3Add(Vec3Add(Vec3Scale(forward, c.dist), Vec3Scale(right, c.across)),
                                    Vec3Scale(up, c.rise));
        AimEntity &e = Add(++n, origin);
        AnglesToAxis(c.turn, e.axis);
        e.mins = c.mins;
        e.maxs = c.maxs;
    }
    // A turned enemy player and an enemy actor, their aim tags above their feet.
    AimEntity &player = Add(++n, Vec3Add(Vec3Scale(forward, 350), Vec3Scale(right, -30)), AIM_ENT_PLAYER);
    AnglesToAxis(Vec3{5, 70, -8}, player.axis);
    player.validClientInfo = true;
    player.team = 1;
    cg.tags[n] = Vec3Add(player.origin, Vec3{1.5f, -2, 57});
    AimEntity &actor = Add(++n, Vec3Add(Vec3Scale(forward, 500), Vec3Scale(up, -20)), AIM_ENT_ACTOR);
    AnglesToAxis(Vec3{0, -35, 0}, actor.axis);
    actor.hostile = true;
    cg.tags[n] = Vec3Add(actor.origin, Vec3{-3, 1, 61});
    Frame(angles);
    const AimAssistState &s = State();
    // In the aim-target list's order, which breaks ties of the screen order.
    const AimTarget *targets = nullptr;
    ASSERT_EQ(n, AimTarget_GetList(0, &targets));
    std::vector<std::pair<float, int>> expected;
    for (int t = 0; t < n; ++t)
    {
        const AimEntity &e = cg.ents[targets[t].entIndex];
        SCOPED_TRACE(e.entIndex);
        const float *mins = targets[t].mins, *maxs = targets[t].maxs;
        const ScalarBox box = ProjectScalar(s, e, mins, maxs);
        const AimScreenTarget *got = nullptr;
        for (int i = 0; i < s.screenTargetCount; ++i)
            got = s.screenTargets[i].entIndex == e.entIndex ? &s.screenTargets[i] : got;
        const bool onScreen = box.inFront && box.mins[0] < box.maxs[0] && box.mins[1] < box.maxs[1] &&
                              !(box.maxs[0] < -1.0f || box.mins[0] > 1.0f || box.maxs[1] < -1.0f || box.mins[1] > 1.0f);
        ASSERT_EQ(onScreen, got != nullptr);
        if (!got)
            continue;
        const float clip[4] = {box.mins[0] < -1.0f ? -1.0f : box.mins[0], box.mins[1] < -1.0f ? -1.0f : box.mins[1],
                               box.maxs[0] > 1.0f ? 1.0f : box.maxs[0], box.maxs[1] > 1.0f ? 1.0f : box.maxs[1]};
        EXPECT_EQ(Bits(clip[0]), Bits(got->clipMins[0]));
        EXPECT_EQ(Bits(clip[1]), Bits(got->clipMins[1]));
        EXPECT_EQ(Bits(clip[2]), Bits(got->clipMaxs[0]));
        EXPECT_EQ(Bits(clip[3]), Bits(got->clipMaxs[1]));
        Vec3 aim = e.origin;
        const Vec3 middle = {(mins[0] + maxs[0]) * 0.5f, (mins[1] + maxs[1]) * 0.5f, (mins[2] + maxs[2]) * 0.5f};
        for (int axis = 0; axis < 3; ++axis)
            aim = Vec3Mad(aim, middle[axis], e.axis[axis]);
        if (e.kind == AIM_ENT_ACTOR)
            aim = cg.tags[e.entIndex];
        EXPECT_EQ(Bits(aim.x), Bits(got->aimPos[0]));
        EXPECT_EQ(Bits(aim.y), Bits(got->aimPos[1]));
        EXPECT_EQ(Bits(aim.z), Bits(got->aimPos[2]));
        EXPECT_EQ(Bits(Vec3LengthSq(e.origin)), Bits(got->distSqr));
        const float cx = (clip[0] + clip[2]) * 0.5f, cy = (clip[1] + clip[3]) * 0.5f;
        EXPECT_EQ(Bits(cx * cx + cy * cy), Bits(got->crosshairDistSqr));
        expected.push_back({cx * cx + cy * cy, e.entIndex});
    }
    EXPECT_EQ((size_t)n - 1, expected.size());   // all but the box beside the screen
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::pair<float, int> &l, const std::pair<float, int> &r) { return l.first < r.first; });
    ASSERT_EQ((int)expected.size(), s.screenTargetCount);
    for (int i = 0; i < s.screenTargetCount; ++i)
        EXPECT_EQ(expected[(size_t)i].second, s.screenTargets[i].entIndex) << i;
}

// A corner exactly one unit out, on the near plane, is behind it: the box is
// that of the four far corners (33 units out), well inside the screen, not
// one stretched to its edges.
TEST_F(AimAssistTest, ACornerOnTheNearPlaneIsBehindIt)
{
    AimEntity &e = Add(1, Vec3{17, 0, 0});
    e.mins = {-16, -4, -3};
    e.maxs = {16, 4, 3};
    Frame();
    const AimAssistState &s = State();
    const ScalarBox box = ProjectScalar(s, e, &e.mins.x, &e.maxs.x);
    ASSERT_EQ(0xaa, box.inFront);
    ASSERT_EQ(1, s.screenTargetCount);
    EXPECT_EQ(Bits(box.mins[0]), Bits(s.screenTargets[0].clipMins[0]));
    EXPECT_EQ(Bits(box.mins[1]), Bits(s.screenTargets[0].clipMins[1]));
    EXPECT_EQ(Bits(box.maxs[0]), Bits(s.screenTargets[0].clipMaxs[0]));
    EXPECT_EQ(Bits(box.maxs[1]), Bits(s.screenTargets[0].clipMaxs[1]));
    EXPECT_LT(s.screenTargets[0].clipMaxs[0], 0.5f);
}

// Targets whose boxes reach behind the near plane, in any lanes of a group
// of four or eight: sixteen boxes nearest first, those whose bit is set in
// the pattern large enough to straddle the plane, the others small and
// wholly in front. Each screen box is the scalar projection of the corners
// in front, in both forms of the screen pass.
TEST_F(AimAssistTest, BoxesBehindTheNearPlaneInAnyLanesMatchTheScalarBoxes)
{
    const unsigned patterns[] = {0x0000, 0xffff, 0x00f0, 0x0f0f, 0xff00, 0x0001, 0x8000, 0x5a5a, 0x0080};
    for (const bool wide : {false, true})
    {
        SCOPED_TRACE(wide ? "eight lanes" : "four lanes");
        if (!AimAssist_SetWideScreenPass(wide))
            continue;
        for (const unsigned pattern : patterns)
        {
            SCOPED_TRACE(pattern);
            cg.ents.clear();
            for (int n = 1; n <= 16; ++n)
            {
                const bool straddles = (pattern >> (n - 1)) & 1;
                AimEntity &e = Add(n, Vec3{20.0f + (float)n, (float)(n % 5) - 2.0f, (float)(n % 3) - 1.0f});
                const float r = straddles ? 40.0f : 3.0f;
                e.mins = {-r, -r, -r};
                e.maxs = {r, r, r};
            }
            Frame();
            const AimAssistState &st = State();
            const AimTarget *targets = nullptr;
            ASSERT_EQ(16, AimTarget_GetList(0, &targets));
            int expected = 0;
            for (int t = 0; t < 16; ++t)
            {
                const AimEntity &e = cg.ents[targets[t].entIndex];
                SCOPED_TRACE(e.entIndex);
                const ScalarBox box = ProjectScalar(st, e, targets[t].mins, targets[t].maxs);
                // The near half of a large box lies behind the plane.
                ASSERT_EQ((pattern >> (e.entIndex - 1)) & 1 ? 0xaa : 0xff, box.inFront);
                const AimScreenTarget *got = nullptr;
                for (int i = 0; i < st.screenTargetCount; ++i)
                    got = st.screenTargets[i].entIndex == e.entIndex ? &st.screenTargets[i] : got;
                ASSERT_NE(nullptr, got);
                ++expected;
                EXPECT_EQ(Bits(box.mins[0] < -1.0f ? -1.0f : box.mins[0]), Bits(got->clipMins[0]));
                EXPECT_EQ(Bits(box.mins[1] < -1.0f ? -1.0f : box.mins[1]), Bits(got->clipMins[1]));
                EXPECT_EQ(Bits(box.maxs[0] > 1.0f ? 1.0f : box.maxs[0]), Bits(got->clipMaxs[0]));
                EXPECT_EQ(Bits(box.maxs[1] > 1.0f ? 1.0f : box.maxs[1]), Bits(got->clipMaxs[1]));
            }
            EXPECT_EQ(expected, st.screenTargetCount);
        }
    }
}

// Seeded frames of many kinds of entity (sentients with and without their
// tag in the record, marked and unmarked ones, walled-off and smoked ones,
// turned boxes, equal distances and more entities than the list holds) give
// the aim-target list and the screen list that the plain form gives: each
// entity tested as written out, a stable sorted insertion that drops the
// farthest of a full list, and each target projected corner by corner.
void AimAssistTest::SeededFramesMatchThePlainForm()
{
    uint32_t seed = 2027;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto uniform = [&next](float lo, float hi) { return lo + (hi - lo) * (float)(next() & 0xffff) / 65535.0f; };
    // How often the frames reach the cases that matter: a list that drops
    // entries, equal distances in a list, and targets on screen.
    int overfull = 0, ties = 0, onScreen = 0;
    for (int frame = 0; frame < 24; ++frame)
    {
        SCOPED_TRACE(frame);
        cg.ents.clear();
        cg.tags.clear();
        cg.walledOff.clear();
        cg.smoked.clear();
        const Vec3 angles = {uniform(-20, 20), uniform(-180, 180), uniform(-5, 5)};
        Vec3 forward, right, up;
        AngleVectors(angles, &forward, &right, &up);
        AimEntity &self = Add(0, Vec3{-40, 0, 0}, AIM_ENT_PLAYER);
        self.validClientInfo = true;
        self.team = 2;
        const int count = 1 + (int)(next() % 110);
        for (int n = 1; n <= count; ++n)
        {
            // Distances on a coarse grid, so that some are equal.
            const float dist = frame & 1 ? 40.0f * (float)(1 + next() % 40) : uniform(5, 2500);
            // Straight ahead on the grid now and then, so that some origins are the same.
            const float spread = frame & 1 && next() % 2 ? 0.0f : dist < 300 ? 0.55f : 0.09f;
            const Vec3 origin = Vec3Add(Vec3Add(Vec3Scale(forward, dist), Vec3Scale(right, dist * uniform(-spread, spread))),
                                        Vec3Scale(up, dist * uniform(-spread, spread)));
            const int kinds[] = {AIM_ENT_OTHER, AIM_ENT_PLAYER, AIM_ENT_ACTOR, AIM_ENT_BRUSHMODEL, AIM_ENT_VEHICLE};
            AimEntity &e = Add(n, origin, kinds[next() % 5]);
            e.eFlags = next() % 6 ? 0x800 : 0;
            e.hostile = next() % 5 != 0;
            e.validClientInfo = next() % 6 != 0;
            e.team = 1 + (int)(next() % 3);
            AnglesToAxis(Vec3{uniform(-90, 90), uniform(-180, 180), uniform(-90, 90)}, e.axis);
            e.mins = {uniform(-40, 0), uniform(-40, 0), uniform(-40, 0)};
            e.maxs = {uniform(0, 40), uniform(0, 40), uniform(0, 70)};
            e.prevOrigin = Vec3Add(origin, Vec3{uniform(-9, 9), uniform(-9, 9), uniform(-2, 2)});
            e.prevSnapTime = 1000;
            e.snapTime = 1000 + (int)(next() % 3) * 25;
            const Vec3 tag = Vec3Add(origin, Vec3{uniform(-3, 3), uniform(-3, 3), uniform(30, 65)});
            if (next() % 2)
            {
                e.aimTagKnown = true;
                e.aimTag = tag;
            }
            else if (next() % 8)
            {
                cg.tags[n] = tag;
            }
            if (next() % 40 == 0)
                cg.walledOff.insert(n);
            else if (next() % 40 == 0)
                cg.smoked.insert(n);
        }
        // Each set three times: as made; with the records of two entities
        // swapped, which changes the lists' orders and keeps their lengths;
        // and unchanged, which keeps both.
        for (int pass = 0; pass < 3; ++pass)
        {
            SCOPED_TRACE(pass);
            if (pass == 1)
            {
                const int a = 1 + (int)(next() % (uint32_t)count), b = 1 + (int)(next() % (uint32_t)count);
                std::swap(cg.ents[a], cg.ents[b]);
                std::swap(cg.ents[a].entIndex, cg.ents[b].entIndex);
                const bool tagA = cg.tags.count(a) != 0, tagB = cg.tags.count(b) != 0;
                const Vec3 atA = cg.tags[a], atB = cg.tags[b];
                cg.tags.erase(a);
                cg.tags.erase(b);
                if (tagA)
                    cg.tags[b] = atA;
                if (tagB)
                    cg.tags[a] = atB;
                for (std::set<int> *blockers : {&cg.walledOff, &cg.smoked})
                {
                    const bool inA = blockers->erase(a) != 0, inB = blockers->erase(b) != 0;
                    if (inA)
                        blockers->insert(b);
                    if (inB)
                        blockers->insert(a);
                }
            }
            cg.asked.clear();
            cg.sightCalls = 0;
            Frame(angles);

            // The plain form of the aim-target list, and the sight questions
            // it asks: one for each entity with an aim point past the facing
            // test, in their order, from the viewer past the local player.
            std::vector<AimSightQuery> questions;
            std::vector<AimTarget> plain;
            std::vector<Vec3> aimPoints;
            Vec3 unitForward;
            Vec3NormalizeTo(forward, unitForward);
            for (const auto &pair : cg.ents)
            {
                const AimEntity &e = pair.second;
                const bool sentient = e.kind == AIM_ENT_PLAYER || e.kind == AIM_ENT_ACTOR;
                if (e.kind == AIM_ENT_PLAYER ? !e.validClientInfo || e.team == self.team
                                             : e.kind == AIM_ENT_ACTOR ? !e.hostile : !(e.eFlags & 0x800))
                    continue;
                const Vec3 toViewer = Vec3Sub(Vec3{0, 0, 0}, e.origin);
                const float distSqr = Vec3LengthSq(toViewer);
                Vec3 d;
                Vec3NormalizeTo(toViewer, d);
                const float dot = Vec3Dot(unitForward, d);
                if (!(distSqr <= 90000.0f ? dot < -0.8f : dot < -0.99f))
                    continue;
                Vec3 aim = e.origin;
                if (sentient)
                {
                    if (!e.aimTagKnown && !cg.tags.count(pair.first))
                        continue;
                    aim = e.aimTagKnown ? e.aimTag : cg.tags[pair.first];
                }
                else
                {
                    const Vec3 middle = Vec3Scale(Vec3Add(e.mins, e.maxs), 0.5f);
                    for (int axis = 0; axis < 3; ++axis)
                        aim = Vec3Mad(aim, middle[axis], e.axis[axis]);
                }
                questions.push_back({pair.first, e.kind == AIM_ENT_BRUSHMODEL, aim});
                // The test's row walls off and smokes the space about each such entity.
                bool hidden = false;
                for (const std::set<int> *blockers : {&cg.walledOff, &cg.smoked})
                {
                    for (int n : *blockers)
                        hidden = hidden || Vec3DistanceSq(aim, cg.ents[n].origin) < 100.0f * 100.0f;
                }
                if (hidden)
                    continue;
                AimTarget t = {};
                t.entIndex = pair.first;
                t.worldDistSqr = distSqr;
                for (int k = 0; k < 3; ++k)
                {
                    t.mins[k] = sentient ? (k == 2 ? 0.0f : -10.0f) : e.mins[k];
                    t.maxs[k] = sentient ? (k == 2 ? aim.z - e.origin.z : 10.0f) : e.maxs[k];
                }
                const int dt = e.snapTime - e.prevSnapTime;
                for (int k = 0; dt > 0 && k < 3; ++k)
                    t.velocity[k] = (e.origin[k] - e.prevOrigin[k]) * (1000.0f / (float)dt);
                if (e.kind == AIM_ENT_PLAYER || !sentient)
                {
                    const Vec3 middle = {(t.mins[0] + t.maxs[0]) * 0.5f, (t.mins[1] + t.maxs[1]) * 0.5f,
                                         (t.mins[2] + t.maxs[2]) * 0.5f};
                    aim = e.origin;
                    for (int axis = 0; axis < 3; ++axis)
                        aim = Vec3Mad(aim, middle[axis], e.axis[axis]);
                }
                // After every entry not farther away; a full list drops its last.
                size_t at = 0;
                while (at < plain.size() && plain[at].worldDistSqr <= distSqr)
                    ++at;
                if (at >= 64)
                    continue;
                ties += at > 0 && plain[at - 1].worldDistSqr == distSqr;
                plain.insert(plain.begin() + (ptrdiff_t)at, t);
                aimPoints.insert(aimPoints.begin() + (ptrdiff_t)at, aim);
                if (plain.size() > 64)
                {
                    plain.pop_back();
                    aimPoints.pop_back();
                    ++overfull;
                }
            }
            ASSERT_EQ(questions.size(), cg.asked.size());
            for (size_t i = 0; i < questions.size(); ++i)
            {
                SCOPED_TRACE(i);
                EXPECT_EQ(0, memcmp(&questions[i], &cg.asked[i].query, sizeof(AimSightQuery)));
                EXPECT_EQ(cg.ps.clientNum, cg.asked[i].passEntIndex);
                EXPECT_EQ(0, memcmp(&cg.asked[i].start, &kOrigin, sizeof(Vec3)));
            }
            // All the questions of a frame in one call, but for a batch's limit.
            EXPECT_EQ(((int)questions.size() + AIM_SIGHT_BATCH_MAX - 1) / AIM_SIGHT_BATCH_MAX, cg.sightCalls);
            const AimTarget *targets = nullptr;
            const int got = AimTarget_GetList(0, &targets);
            ASSERT_EQ(plain.size(), (size_t)got);
            for (int i = 0; i < got; ++i)
            {
                SCOPED_TRACE(i);
                EXPECT_EQ(plain[(size_t)i].entIndex, targets[i].entIndex);
                EXPECT_EQ(0, memcmp(&plain[(size_t)i], &targets[i], sizeof(AimTarget)));
            }

            // The plain form of the screen list, from the aim targets in their order.
            const AimAssistState &s = State();
            std::vector<AimScreenTarget> screen;
            for (size_t i = 0; i < plain.size(); ++i)
            {
                const AimTarget &t = plain[i];
                const ScalarBox box = ProjectScalar(s, cg.ents[t.entIndex], t.mins, t.maxs);
                if (!box.inFront || !(box.mins[0] < box.maxs[0]) || !(box.mins[1] < box.maxs[1]) || box.maxs[0] < -1.0f ||
                    box.mins[0] > 1.0f || box.maxs[1] < -1.0f || box.mins[1] > 1.0f)
                    continue;
                AimScreenTarget st = {};
                st.entIndex = t.entIndex;
                st.clipMins[0] = box.mins[0] < -1.0f ? -1.0f : box.mins[0];
                st.clipMins[1] = box.mins[1] < -1.0f ? -1.0f : box.mins[1];
                st.clipMaxs[0] = box.maxs[0] > 1.0f ? 1.0f : box.maxs[0];
                st.clipMaxs[1] = box.maxs[1] > 1.0f ? 1.0f : box.maxs[1];
                for (int k = 0; k < 3; ++k)
                {
                    st.aimPos[k] = aimPoints[i][k];
                    st.velocity[k] = t.velocity[k];
                }
                st.distSqr = t.worldDistSqr;
                const float cx = (st.clipMins[0] + st.clipMaxs[0]) * 0.5f, cy = (st.clipMins[1] + st.clipMaxs[1]) * 0.5f;
                st.crosshairDistSqr = cx * cx + cy * cy;
                size_t at = 0;
                while (at < screen.size() && screen[at].crosshairDistSqr <= st.crosshairDistSqr)
                    ++at;
                screen.insert(screen.begin() + (ptrdiff_t)at, st);
            }
            onScreen += (int)screen.size();
            ASSERT_EQ(screen.size(), (size_t)s.screenTargetCount);
            for (size_t i = 0; i < screen.size(); ++i)
            {
                SCOPED_TRACE(i);
                EXPECT_EQ(screen[i].entIndex, s.screenTargets[i].entIndex);
                EXPECT_EQ(0, memcmp(&screen[i], &s.screenTargets[i], sizeof(AimScreenTarget)));
            }

        }
    }
    EXPECT_GT(overfull, 0);
    EXPECT_GT(ties, 0);
    EXPECT_GT(onScreen, 100) << overfull << " dropped, " << ties << " ties";
}

// The screen pass in both its forms, four targets at a time and eight (where
// the processor has the wide registers), over the same frames.
TEST_F(AimAssistTest, SeededFramesMatchThePlainFormToTheBit)
{
    for (const bool wide : {false, true})
    {
        SCOPED_TRACE(wide ? "eight lanes" : "four lanes");
        if (AimAssist_SetWideScreenPass(wide))
            SeededFramesMatchThePlainForm();
        else
            EXPECT_TRUE(wide) << "the four-lane form is always at hand";
    }
}

// The sight questions of one viewer go to the row in one call; a new viewer
// (another origin, or another entity to pass) has those before it answered
// first; and a new row drops the entities still waiting, whose slots and
// keys are then free again for the rest of the frame.
TEST_F(AimAssistTest, SightIsAskedOnceAViewerAndANewRowDropsTheWaiting)
{
    Add(1, Vec3{400, 0, 0});
    Add(2, Vec3{500, 0, 0});
    Add(3, Vec3{600, 0, 0});
    const Vec3 a = {0, 0, 0}, b = {0, 0, 8}, forward = {1, 0, 0};
    cg.ps.clientNum = 5;
    AimTarget_ProcessEntity(0, 1, a, forward);
    AimTarget_ProcessEntity(0, 2, a, forward);
    EXPECT_EQ(0, cg.sightCalls);
    cg.ps.clientNum = 6;
    AimTarget_ProcessEntity(0, 3, a, forward);
    EXPECT_EQ(1, cg.sightCalls);
    AimTarget_ProcessEntity(0, 1, b, forward);
    EXPECT_EQ(2, cg.sightCalls);
    AimTarget_UpdateClientList(0);
    EXPECT_EQ(3, cg.sightCalls);
    ASSERT_EQ(4u, cg.asked.size());
    const int ents[] = {1, 2, 3, 1}, passes[] = {5, 5, 6, 6};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ents[i], cg.asked[i].query.entIndex);
        EXPECT_EQ(i < 3 ? 0.0f : 8.0f, cg.asked[i].start.z);
        EXPECT_EQ(passes[i], cg.asked[i].passEntIndex);
    }
    EXPECT_EQ((std::vector<int>{1, 1, 2, 3}), Targets());

    // A frame whose entities arrive farthest first, so that the published
    // list's first place is its last slot.
    for (int n : {3, 2, 1})
        AimTarget_ProcessEntity(0, n, a, forward);
    AimTarget_UpdateClientList(0);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Targets());
    // Two near ones wait when the row is given again; the frame goes on
    // with a farther one alone.
    Add(4, Vec3{100, 0, 0});
    Add(5, Vec3{110, 0, 0});
    Add(6, Vec3{700, 0, 0});
    AimTarget_ProcessEntity(0, 4, a, forward);
    AimTarget_ProcessEntity(0, 5, a, forward);
    const size_t asked = cg.asked.size();
    AimAssist_SetClient(&kRow);
    AimTarget_ProcessEntity(0, 6, a, forward);
    AimTarget_UpdateClientList(0);
    ASSERT_EQ(asked + 1, cg.asked.size());
    EXPECT_EQ(6, cg.asked.back().query.entIndex);
    EXPECT_EQ((std::vector<int>{6}), Targets());
}

// Yaw at full stick for 50 ms: 260 degrees a second from the hip, 0.4 of it
// over a target. An empty weapon gets no slowdown, unless on a turret or in a
// vehicle; an offhand keeps the pitch at its full rate.
TEST_F(AimAssistTest, SlowdownNeedsAmmunitionExceptOnATurretOrInAVehicle)
{
    Add(1, Vec3{500, 0, 0});
    Frame();
    struct Case
    {
        const char *name;
        int clip, reserve, eFlags;
        float yaw;
    };
    const Case cases[] = {
        {"loaded", 10, 30, 0, 0.05f * 260.0f * 0.4f},
        {"reserve only", 0, 30, 0, 0.05f * 260.0f * 0.4f},
        {"empty", 0, 0, 0, 0.05f * 260.0f},
        {"empty on a turret", 0, 0, EF_TURRET_ACTIVE, 0.05f * 260.0f * 0.4f},
        {"empty in a vehicle", 0, 0, EF_VEHICLE_ACTIVE, 0.05f * 260.0f * 0.4f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        cg.ps.ammoclip[1] = c.clip;
        cg.ps.ammo[1] = c.reserve;
        cg.ps.eFlags = c.eFlags;
        AimOutput out = Gamepad(0, 1);
        EXPECT_FLOAT_EQ(c.yaw, out.yaw);
        EXPECT_EQ(0.0f, out.pitch);
    }
    cg.ps.ammoclip[1] = 10;
    cg.ps.eFlags = 0;
    AimOutput out = Gamepad(-1, -1);
    EXPECT_FLOAT_EQ(-0.05f * 90.0f * 0.4f, out.pitch);
    EXPECT_FLOAT_EQ(-0.05f * 260.0f * 0.4f, out.yaw);
    cg.ps.weapFlags = 0x2;   // an offhand in hand: its index answers the weapon
    cg.ps.offHandIndex = 1;
    out = Gamepad(-1, -1);
    EXPECT_FLOAT_EQ(-0.05f * 90.0f, out.pitch);
}

// The turn rates follow "input_viewSensitivity" from one command to the
// next, and count it as 1 while it is not registered.
TEST_F(AimAssistTest, TheViewSensitivityScalesTheTurnRatesAsItChanges)
{
    Set("aim_slowdown_enabled", "0");
    if (!Dvar_FindVar("input_viewSensitivity"))
    {
        EXPECT_FLOAT_EQ(0.05f * 260.0f, Gamepad(0, 1).yaw);
        Dvar_RegisterFloat("input_viewSensitivity", 1.0f, 0.01f, 30.0f, 0, "View sensitivity");
    }
    const struct
    {
        const char *value;
        float scale;
    } cases[] = {{"2", 2.0f}, {"0.5", 0.5f}, {"1", 1.0f}};
    for (const auto &c : cases)
    {
        Set("input_viewSensitivity", c.value);
        EXPECT_FLOAT_EQ(0.05f * 260.0f * c.scale, Gamepad(0, 1).yaw) << c.value;
    }
}

// A look-up that failed is tried again once the dvar table changes, even when
// a restart brings it back to the same number of records.
TEST_F(AimAssistTest, AMissedViewSensitivityIsFoundAfterARestartOfTheSameSize)
{
    // A restart registers the shared dvars again, so later tests find them.
    auto restart = [](const char *extra, float value) {
        Dvar_Shutdown();
        Dvar_Init();
        BG_RegisterDvars();
        AimAssist_RegisterDvars();
        if (extra)
            Dvar_RegisterFloat(extra, value, 0.01f, 30.0f, 0, "Registered after the restart");
        for (const char *name : {"aim_slowdown_enabled", "aim_accel_turnrate_enabled", "aim_scale_view_axis",
                                 "aim_lockon_enabled"})
            Set(name, "0");
    };
    restart("test_aim_placeholder", 1.0f);
    const int count = Dvar_GetCount();
    EXPECT_FLOAT_EQ(0.05f * 260.0f, Gamepad(0, 1).yaw);

    restart("input_viewSensitivity", 2.0f);
    ASSERT_EQ(count, Dvar_GetCount());
    EXPECT_FLOAT_EQ(0.05f * 260.0f * 2.0f, Gamepad(0, 1).yaw);
    restart(nullptr, 0.0f);
}

TEST_F(AimAssistTest, AccelerationRisesStepByStepAndDropsAtOnceOnRelease)
{
    Set("aim_accel_turnrate_enabled", "1");
    Set("aim_slowdown_enabled", "0");
    struct Step
    {
        float yawAxis;
        float yaw;   // degrees this 50 ms frame: 1200 deg/s^2 at most up, at once down
    };
    const Step steps[] = {{1, 3}, {1, 6}, {1, 9}, {0.1f, 0.05f * 2.6f}, {0, 0}, {1, 3}};
    // (0.1 through the straight graph is 0.1 x 0.1 of the full rate.)
    for (const Step &s : steps)
        EXPECT_FLOAT_EQ(s.yaw, Gamepad(0, s.yawAxis).yaw) << s.yawAxis;
    EXPECT_FLOAT_EQ(60.0f, State().yawDelta);
}

TEST_F(AimAssistTest, TheInputGraphAndAxisScalingShapeTheStick)
{
    Set("aim_slowdown_enabled", "0");
    // Graph 3 halves everything.
    AimAssist_GetInputGraph(3)->scale = 0.5f;
    EXPECT_FLOAT_EQ(0.05f * 260.0f * 0.5f, Gamepad(0, 1).yaw);
    Set("aim_input_graph_enabled", "0");
    EXPECT_FLOAT_EQ(0.05f * 260.0f, Gamepad(0, 1).yaw);
    // The minor axis loses the difference of the two.
    Set("aim_scale_view_axis", "1");
    AimOutput out = Gamepad(0.25f, 1.0f);
    EXPECT_FLOAT_EQ(0.05f * 260.0f, out.yaw);
    EXPECT_FLOAT_EQ(0.05f * 90.0f * 0.25f * 0.25f, out.pitch);
}

// Lock-on follows a target that crosses the screen, at its angular speed
// times the strength, once the stick is deflected.
TEST_F(AimAssistTest, LockOnFollowsAMovingTarget)
{
    Set("aim_lockon_enabled", "1");
    Set("aim_slowdown_enabled", "0");
    Set("aim_input_graph_enabled", "0");
    AimEntity &e = Add(1, Vec3{500, 0, 0});
    e.prevOrigin = Vec3{500, -5, 0};   // 5 units left in 50 ms: 100 units a second
    e.prevSnapTime = 1000;
    e.snapTime = 1050;
    Frame();
    const float expected = 100.0f / (3.14159265f * 500.0f) * 180.0f * 0.6f * 0.05f;
    AimOutput out = Gamepad(0, 0.5f);
    EXPECT_FLOAT_EQ(0.05f * 260.0f * 0.5f + expected, out.yaw);
    EXPECT_EQ(1, State().lockOnEnt);
    // Below the deflection nothing locks.
    out = Gamepad(0, 0.01f);
    EXPECT_FLOAT_EQ(0.05f * 260.0f * 0.01f, out.yaw);
    EXPECT_EQ(AIM_ENTITY_NONE, State().lockOnEnt);
    // Rising targets pull the pitch up (negative).
    e.prevOrigin = Vec3{500, 0, -5};
    Frame();
    out = Gamepad(0, 0.5f);
    EXPECT_FLOAT_EQ(-expected, out.pitch);
}

// A melee swing turns the view toward a target in range at the lerp rate,
// and the melee button fills the charge fields for a target beyond the
// player's own melee range.
TEST_F(AimAssistTest, AutoMeleeTurnsTowardTheTargetAndTheChargeNamesIt)
{
    Set("aim_slowdown_enabled", "0");
    Add(1, Vec3{100, 10, 0});   // yaw 5.71 degrees, 100.5 units
    Frame();
    cg.ps.weaponstate = WEAPON_MELEE_INIT;
    AimOutput out = Gamepad(0, 0);
    EXPECT_FLOAT_EQ(2.0f, out.yaw);   // 40 degrees a second for 50 ms
    EXPECT_EQ(1, State().autoMeleeEnt);
    EXPECT_EQ(0, out.meleeChargeDist);   // no melee button
    // A lost target ends the pull.
    cg.ents.clear();
    Frame();
    out = Gamepad(0, 0);
    EXPECT_EQ(0.0f, out.yaw);
    EXPECT_EQ(AIM_ENTITY_NONE, State().autoMeleeEnt);

    cg.ps.weaponstate = WEAPON_READY;
    Add(1, Vec3{100, 10, 0});
    Frame();
    out = Gamepad(0, 0, 0x4);
    EXPECT_NEAR(5.7106f, out.meleeChargeYaw, 0.001f);
    EXPECT_EQ(100, out.meleeChargeDist);
    // Within the player's own melee range (64) a plain melee needs no charge.
    Add(1, Vec3{50, 5, 0});
    Frame();
    out = Gamepad(0, 0, 0x4);
    EXPECT_EQ(0, out.meleeChargeDist);
    // The mouse gets the same only while the gamepad is idle.
    AimInput in = {};
    in.deltaTime = 0.05f;
    in.buttons = 0x4;
    in.ps = &cg.ps;
    Add(1, Vec3{100, 10, 0});
    Frame();
    AimOutput mouse = {};
    AimAssist_UpdateMouseInput(&in, &mouse);
    EXPECT_EQ(100, mouse.meleeChargeDist);
    cg.gamepad = true;
    mouse = AimOutput{};
    AimAssist_UpdateMouseInput(&in, &mouse);
    EXPECT_EQ(0, mouse.meleeChargeDist);
}

TEST_F(AimAssistTest, AMissingTagIsADropErrorAndClearEntityForgetsATarget)
{
    Vec3 pos = {};
    EXPECT_EQ("\x15" "AimTarget_GetTagPos: Cannot find tag [tag_eye] on entity\n",
              fstest::DropErrorOf([&] { AimTarget_GetTagPos(0, 3, "tag_eye", &pos); }));
    cg.tags[3] = Vec3{1, 2, 3};
    EXPECT_EQ("<no error>", fstest::DropErrorOf([&] { AimAssist_GetTagPos(0, 3, "j_spine4", &pos); }));
    EXPECT_EQ(2.0f, pos.y);

    State().slowdownEnt = 7;
    State().lockOnEnt = 7;
    State().autoMeleeEnt = 8;
    AimAssist_ClearEntity(0, 7);
    EXPECT_EQ(AIM_ENTITY_NONE, State().slowdownEnt);
    EXPECT_EQ(AIM_ENTITY_NONE, State().lockOnEnt);
    EXPECT_EQ(8, State().autoMeleeEnt);
}
// The view's axes and the field-of-view factor follow the view and "cg_fov"
// from frame to frame, to the bit.
TEST_F(AimAssistTest, TheViewsAxesAndTheFieldOfViewFollowEveryFrame)
{
    if (!Dvar_FindVar("cg_fov"))
        Dvar_RegisterFloat("cg_fov", 65.0f, 1.0f, 160.0f, 0, "Field of view");
    const Vec3 views[] = {{0, 0, 0}, {10, 90, 0}, {10, 90, 0}, {-20, 45, 5}, {0, 0, 0}};
    const char *fovs[] = {"65", "80", "80", "65", "50"};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        Set("cg_fov", fovs[i]);
        AimAssist_UpdateScreenTargets(0, Vec3{0, 0, 0}, views[i], kTanX, kTanY);
        Axis3 axis;
        AnglesToAxis(views[i], axis);
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(Bits(axis[r][c]), Bits(State().viewAxis[r][c])) << r << ", " << c;
        }
        const float fov = Dvar_FindVar("cg_fov")->current.value;
        EXPECT_EQ(Bits(tanf(fov * 0.5f * COM_DEG2RAD) * 0.75f / kTanY), Bits(State().fovScaleInv));
    }
}

// The places of a stable sort for every list length, with many equal keys
// (ties inside a group of four and across groups) and with distinct ones.
TEST(AimSortedTest, RanksArePlacesOfAStableSortForEveryLength)
{
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int distinct : {3, 1 << 20})
    {
        for (int count = 1; count <= AIM_SORTED_MAX; ++count)
        {
            SCOPED_TRACE(testing::Message() << distinct << " values, " << count << " keys");
            alignas(16) float keys[AIM_SORTED_MAX];
            AimSorted_ClearKeys(keys);
            std::vector<int> order;
            for (int i = 0; i < count; ++i)
            {
                keys[i] = (float)(next() % (uint32_t)distinct) * 0.25f;
                order.push_back(i);
            }
            std::stable_sort(order.begin(), order.end(), [&](int l, int r) { return keys[l] < keys[r]; });
            uint8_t ranks[AIM_SORTED_MAX];
            memset(ranks, 0xee, sizeof(ranks));
            AimSorted_Ranks(keys, count, ranks);
            for (int place = 0; place < count; ++place)
                ASSERT_EQ(place, ranks[order[(size_t)place]]) << "key " << order[(size_t)place];
            for (int i = count; i < AIM_SORTED_MAX; ++i)
                ASSERT_EQ(0xee, ranks[i]) << "written past the count at " << i;
        }
    }
}
}   // namespace
