// The gamestate section of the map ropes' script-entity ends: what the
// server writes from its entities' targetnames, what our dumper reads of it,
// what the client takes of it (and of damaged or cut copies) into the rope
// records and the ropes it then makes.
#include "tests/dynent/dynent_test_support.h"
#include "tests/rope/rope_test_support.h"

#include <chrono>

#include "collision/cm_local.h"
#include "game/game.h"
#include "net/net.h"
#include "tests/support/dynstate_damage.h"
#include "tools/dynstatewriter/dynstatewriter.h"

using namespace dynenttest;
using namespace ropetest;

namespace
{
std::string Null(const std::string &name, const std::string &origin)
{
    return Entity("info_null", {{"targetname", name}, {"origin", origin}});
}

std::string ScriptModel(const std::string &name, const std::string &origin)
{
    return Entity("script_model", {{"targetname", name}, {"origin", origin}});
}

std::string RopeEntity(const std::string &target, const std::string &target2)
{
    return Entity("rope", {{"origin", "0 0 80"}, {"target", target}, {"target2", target2}, {"distance", "60"}});
}

// Three ropes: world to lamp, lamp to bell, ghost to world; and a joint to
// the lamp, which is no rope and sends nothing.
std::string ThreeRopes()
{
    return Null("hook", "-40 0 80") + Null("floor", "40 0 20") + ScriptModel("lamp", "0 0 100") +
           ScriptModel("bell", "30 0 100") + ScriptModel("ghost", "-30 0 100") + RopeEntity("hook", "lamp") +
           RopeEntity("lamp", "bell") + RopeEntity("ghost", "floor") +
           Entity("dyn_pointconstraint", {{"origin", "0 0 90"}, {"target", "lamp"}});
}

// The layout of ThreeRopes's ropes for our writer and dumper.
std::vector<dsw::RopeEnds> ThreeRopeLayout(std::vector<int32_t> numbers)
{
    std::vector<dsw::RopeEnds> ropes;
    EXPECT_TRUE(dsw::ParseRopeEnds("ws ss sw", &ropes));
    size_t next = 0;
    for (dsw::RopeEnds &r : ropes)
        for (int end = 0; end < 2; ++end)
            if (r.scriptEntity[end] && next < numbers.size())
                r.entity[end] = numbers[next++];
    return ropes;
}

class MapConstraintSectionTest : public DynEntTest
{
protected:
    void SetUp() override
    {
        DynEntTest::SetUp();
        Phys_Init();
        AddModel("crate");   // the sample world's prop
        ResetRopeWorld();
        G_ResetMapConsEntities();
        CG_ResetPhysEntities();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        Dvar_SetInt(Dvar_FindVar("developer"), 0, DVAR_SOURCE_INTERNAL);
        Rope_FreeAll();
        G_ResetMapConsEntities();
        DynEntTest::TearDown();
    }
    void LoadMap(const std::string &entities)
    {
        cmtest::Raised raised = Load(entities);
        ASSERT_EQ(raised.code, -1) << raised.message;
        DynEntCl_InitEntities();
    }
    // The server's entities: a count and names by number.
    static void Entities(int count, const std::vector<std::pair<int, const char *>> &names)
    {
        G_SetLevelEntityCount(count);
        for (const auto &n : names)
            G_SetEntityTargetname(n.first, Scr_InternLowercaseString(n.second));
    }
    // What the server writes into a message of the size, the markers around
    // it when asked.
    static std::vector<uint8_t> WriteSection(int size = 1024, bool markers = false, Msg *out = nullptr)
    {
        std::vector<uint8_t> buffer((size_t)size);
        Msg msg;
        MSG_Init(&msg, buffer.data(), size);
        if (markers)
            MSG_WriteByte(&msg, 7);
        CM_WriteMapConstraintEntities(&msg);
        if (markers)
            MSG_WriteByte(&msg, 11);
        if (out)
            *out = msg;
        buffer.resize((size_t)msg.curSize);
        return buffer;
    }
    static void ReadSection(const std::vector<uint8_t> &bytes) { dynstatedamage::ReadMapConstraintSection(bytes); }
    static MapConstraint &Constraint(int i) { return cm_clipMap.mapConstraints[i]; }
    // The ids of every rope's script-entity ends, in section order.
    static std::vector<int> EndIds()
    {
        std::vector<int> ids;
        for (int i = 0; i < cm_clipMap.mapConstraintCount; ++i)
            for (const MapConstraintEnd &end : Constraint(i).ends)
                if (Constraint(i).kind == MAP_CONSTRAINT_ROPE && end.attachKind == MAP_CONSTRAINT_ATTACH_SCRIPT_ENTITY)
                    ids.push_back(end.id);
        return ids;
    }
    static size_t Warnings()
    {
        size_t count = 0;
        for (size_t at = testconsole::g_console.find("WARNING: map constraint"); at != std::string::npos;
             at = testconsole::g_console.find("WARNING: map constraint", at + 1))
            ++count;
        return count;
    }
};

TEST_F(MapConstraintSectionTest, MapsWithoutScriptRopeEndsSendAnEmptySection)
{
    Entities(8, {{2, "lamp"}});
    for (const std::string &map :
         {std::string(), Null("a", "-40 0 80") + Null("b", "40 0 80") + ScriptModel("lamp", "0 0 100") +
                             RopeEntity("a", "b") +
                             Entity("dyn_pointconstraint", {{"origin", "0 0 90"}, {"target", "lamp"}})})
    {
        SCOPED_TRACE(map);
        LoadMap(map);
        EXPECT_EQ(WriteSection(1024, true), (std::vector<uint8_t>{7, 11}));
        // The client reads nothing and still makes the map's ropes.
        ReadSection({});
        EXPECT_EQ(Warnings(), 0u) << testconsole::g_console;
        EXPECT_EQ(Rope_Get(0)->live, map.empty() ? 0 : 1);
    }
}

TEST_F(MapConstraintSectionTest, TheServerSendsTheLowestEntityOfEachNameAndDumperDecodesIt)
{
    LoadMap(ThreeRopes());
    // Two lamps: the lower number goes. The ghost is only past the entity count.
    Entities(10, {{7, "lamp"}, {3, "lamp"}, {5, "bell"}, {0, "hook"}, {12, "ghost"}});
    std::vector<uint8_t> section = WriteSection(1024, true);
    ASSERT_GE(section.size(), 2u);
    EXPECT_EQ(section.front(), 7);
    EXPECT_EQ(section.back(), 11);
    std::vector<uint8_t> body(section.begin() + 1, section.end() - 1);
    ASSERT_EQ(body.size(), 16u) << "one value for the world-to-lamp rope, two for lamp-to-bell, one for the ghost";

    std::vector<dsw::RopeEnds> ropes = ThreeRopeLayout({});
    std::string error;
    size_t used = 0;
    ASSERT_TRUE(dsw::ReadMapConstraintEntities(body, &ropes, &error, &used)) << error;
    EXPECT_EQ(used, body.size());
    EXPECT_EQ(dsw::DumpMapConstraintEntities(ropes), " rope 0 end 2 entity 3\n"
                                                     " rope 1 end 1 entity 3\n"
                                                     " rope 1 end 2 entity 5\n"
                                                     " rope 2 end 1 entity -1\n"
                                                     "end\n");
    EXPECT_EQ(dsw::WriteMapConstraintEntities(ropes), body);

    // The client takes the numbers and hangs the ropes from those entities.
    ReadSection(body);
    EXPECT_EQ(EndIds(), (std::vector<int>{3, 3, 5, -1}));
    EXPECT_EQ(Warnings(), 0u) << testconsole::g_console;
    struct Anchor
    {
        int rope, last, kind, id;
    } anchors[] = {{0, 0, ROPE_ANCHOR_WORLD, 0},
                   {0, 1, ROPE_ANCHOR_ENTITY, 3},
                   {1, 0, ROPE_ANCHOR_ENTITY, 3},
                   {1, 1, ROPE_ANCHOR_ENTITY, 5},
                   {2, 0, -1, 0},
                   {2, 1, ROPE_ANCHOR_WORLD, 0}};
    for (const Anchor &a : anchors)
    {
        SCOPED_TRACE(std::to_string(a.rope) + (a.last ? " last" : " first"));
        const Rope *rope = Rope_Get(a.rope);
        ASSERT_TRUE(rope->live);
        const RopeConstraint *anchor = AnchorAt(rope, a.last ? rope->pointCount - 1 : 0);
        if (a.kind < 0)
        {
            EXPECT_EQ(anchor, nullptr) << "an end the server found no entity for hangs free";
            continue;
        }
        ASSERT_NE(anchor, nullptr);
        EXPECT_EQ(anchor->kind, a.kind);
        if (a.kind == ROPE_ANCHOR_ENTITY)
        {
            EXPECT_EQ(anchor->id, a.id);
        }
    }
}

TEST_F(MapConstraintSectionTest, TheServerStopsWhereTheMessageIsFull)
{
    LoadMap(ThreeRopes());
    Entities(10, {{3, "lamp"}, {5, "bell"}});
    // Room for two values and a half: the third does not fit and the message says so.
    Msg msg;
    std::vector<uint8_t> section = WriteSection(10, false, &msg);
    EXPECT_TRUE(msg.overflowed);
    std::vector<dsw::RopeEnds> ropes = ThreeRopeLayout({});
    std::string error;
    EXPECT_FALSE(dsw::ReadMapConstraintEntities(section, &ropes, &error)) << "8 bytes of 16";
    EXPECT_EQ(error, "section stops at entity of rope 1 end 2");
    EXPECT_EQ(ropes[1].entity[1], -1) << "an end past the data stays unattached, as the client takes it";
    std::vector<uint8_t> whole = dsw::WriteMapConstraintEntities(ThreeRopeLayout({3, 3, 5, -1}));
    EXPECT_EQ(section, std::vector<uint8_t>(whole.begin(), whole.begin() + 8));
}

TEST_F(MapConstraintSectionTest, TheClientTakesOnlyEntitiesItKnows)
{
    LoadMap(ThreeRopes());
    struct Case
    {
        int32_t sent;
        int taken;
    } cases[] = {{-1, -1},   {0, 0},   {1021, 1021},    {1023, 1023},    {1024, -1},
                 {2047, -1}, {-2, -1}, {INT32_MIN, -1}, {INT32_MAX, -1}, {0x10000 + 3, -1}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.sent);
        testconsole::g_console.clear();
        // The value in each of the four ends, the lamp-to-bell rope's second one from our writer.
        ReadSection(dsw::WriteMapConstraintEntities(ThreeRopeLayout({c.sent, c.sent, c.sent, c.sent})));
        EXPECT_EQ(EndIds(), std::vector<int>(4, c.taken));
        EXPECT_EQ(Warnings(), c.sent != -1 && c.taken == -1 ? 4u : 0u) << testconsole::g_console;
        const RopeConstraint *anchor = AnchorAt(Rope_Get(1), 0);
        EXPECT_EQ(anchor != nullptr, c.taken != -1);
    }
    // Only a developer hears of it.
    Dvar_SetInt(Dvar_FindVar("developer"), 0, DVAR_SOURCE_INTERNAL);
    testconsole::g_console.clear();
    ReadSection(dsw::WriteMapConstraintEntities(ThreeRopeLayout({5000, 1, 2, 3})));
    EXPECT_EQ(EndIds(), (std::vector<int>{-1, 1, 2, 3}));
    EXPECT_EQ(Warnings(), 0u);
}

TEST_F(MapConstraintSectionTest, AShortSectionLeavesTheRemainingEndsUnattached)
{
    LoadMap(ThreeRopes());
    const std::vector<uint8_t> full = dsw::WriteMapConstraintEntities(ThreeRopeLayout({3, 4, 5, 6}));
    struct Case
    {
        size_t length;
        std::vector<int> ids;
    } cases[] = {{0, {-1, -1, -1, -1}}, {3, {-1, -1, -1, -1}}, {4, {3, -1, -1, -1}},
                 {11, {3, 4, -1, -1}},  {15, {3, 4, 5, -1}},   {16, {3, 4, 5, 6}}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.length);
        testconsole::g_console.clear();
        // Every end first hangs from something, so that a kept old number shows.
        ReadSection(full);
        ReadSection(std::vector<uint8_t>(full.begin(), full.begin() + (long)c.length));
        EXPECT_EQ(EndIds(), c.ids);
        EXPECT_EQ(testconsole::g_console.find("the section ends early") != std::string::npos, c.length < 16)
            << testconsole::g_console;
    }
}

// Seeded damage to the server's section: the client never fails, and every
// end it keeps is -1 or an entity it knows.
TEST_F(MapConstraintSectionTest, DamagedSectionsGiveKnownEntitiesOrNone)
{
    LoadMap(ThreeRopes());
    Entities(10, {{3, "lamp"}, {5, "bell"}, {9, "ghost"}});
    const std::vector<uint8_t> good = dynstatedamage::EngineMapConstraintSection();
    ASSERT_EQ(good.size(), 16u);
    Dvar_SetInt(Dvar_FindVar("developer"), 0, DVAR_SOURCE_INTERNAL);
    int attached = 0, refused = 0;
    auto began = std::chrono::steady_clock::now();
    for (uint32_t seed = 1; seed <= 300; ++seed)
    {
        testrandom::Random rng(seed);
        std::vector<uint8_t> bytes = dynstatedamage::Mutate(good, rng, nullptr);
        cmtest::Raised raised = cmtest::RaiseOf([&] { ReadSection(bytes); });
        ASSERT_EQ(raised.code, -1) << "seed " << seed << ": " << raised.message;
        ASSERT_EQ(dynstatedamage::CheckRopeEnds(), "") << "seed " << seed;
        for (int id : EndIds())
            (id == -1 ? refused : attached) += 1;
        for (int r = 0; r < 3; ++r)
            ASSERT_TRUE(Rope_Get(r)->live) << "seed " << seed;
    }
    EXPECT_GT(attached, 0);
    EXPECT_GT(refused, 0);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), 60.0);
}
}   // namespace
