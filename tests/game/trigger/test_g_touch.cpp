// Touching: what a move ran into, and the touch pass against triggers and
// items with its query contents, its box and the item reach of players.
#include "tests/game/trigger/g_touch_world_fixture.h"

#include "ai/ai.h"
#include "game/g_sentient.h"

using namespace gtouchtest;

namespace
{
// Runs G_ClientImpacts and G_TouchTriggers over entities placed by hand and reads the outcome from
// two lists the fixture fills: g_notifies, with a line for each direction of a touch, and
// g_actorTouches, with a record for each run of the actor handler's touch. Handler 2 therefore
// marks a side whose touch a test wants to see. Both lists grow until cleared, so tests that check
// several contacts empty them in between. Boxes and contents edited after placement are linked
// again before the next query.
enum
{
    HANDLER_ACTOR = 2,          // touch: the actor handler, recorded by the fixture
    HANDLER_TRIGGER_USE = 27,   // no touch routine
};

class TouchTest : public TouchWorldTest
{
};

TEST_F(TouchTest, AMoveTouchesEachEntityItRanIntoOnceBothWays)
{
    GameEntity *a = Thing(40, HANDLER_ACTOR, 1, At(100, 0, 0));
    Thing(41, 0, 1, At(200, 0, 0));
    // The repeated 40 adds no second touch and 5000 adds none at all. Entity 41 has handler 0 and
    // still gets both notifies, but only 40 leaves an actor record.
    const int list[] = {40, 41, 40, 5000};
    G_ClientImpacts(player, 4, list);
    EXPECT_EQ(g_notifies, (std::vector<std::string>{"40 touch 0", "0 touch 40", "41 touch 0", "0 touch 41"}));
    ASSERT_EQ(g_actorTouches.size(), 1u);
    EXPECT_EQ(g_actorTouches[0].self, a->s.number);
    EXPECT_EQ(g_actorTouches[0].other, 0);
    EXPECT_EQ(g_actorTouches[0].touched, 1);
}

TEST_F(TouchTest, APlayerReachesAnItemFromAShortWayAboveToFarBelow)
{
    GameEntity *item = Thing(40, HANDLER_ACTOR, 0x40000000, At(0, 0, 100));
    item->s.eType = ET_ITEM;
    struct Case
    {
        Vec3 offset;   // of the player from the item
        bool touches;
    };
    // Reach is tested on each axis from origin to origin: 36 on x and y, 18 with the player above
    // the item, 88 with the player below. {30, 30, -50} touches although it is about 42 away on
    // the level, so the limit is a square, not a circle.
    const Case cases[] = {{{36, 0, 0}, true},      {{37, 0, 0}, false},  {{0, -36, 0}, true},
                          {{0, -36.5f, 0}, false}, {{0, 0, 18}, true},   {{0, 0, 19}, false},
                          {{0, 0, -88}, true},     {{0, 0, -89}, false}, {{30, 30, -50}, true}};
    for (const Case &c : cases)
    {
        g_notifies.clear();
        g_actorTouches.clear();
        Place(player, At(c.offset.x, c.offset.y, 100 + c.offset.z));
        G_TouchTriggers(player);
        const std::vector<std::string> touched = {"40 touch 0", "0 touch 40"};
        EXPECT_EQ(g_notifies, c.touches ? touched : std::vector<std::string>{})
            << c.offset.x << " " << c.offset.y << " " << c.offset.z;
        EXPECT_EQ(g_actorTouches.size(), c.touches ? 1u : 0u);
    }
    // Only players take items.
    Sentient sentient = {};
    sentient.team = 1;
    GameEntity *other = Thing(41, 0, 0, At(0, 0, 100));
    other->sentient = &sentient;
    // A team 1 toucher queries for 0x40000, so the item gets that bit; with its old contents an
    // empty list would say nothing about who may take items.
    item->contents = 0x40000;
    SV_LinkEntity(item);
    g_notifies.clear();
    G_TouchTriggers(other);
    EXPECT_TRUE(g_notifies.empty());
    other->sentient = nullptr;
}

TEST_F(TouchTest, TheQueryContentsFollowTheToucherAndItsTeam)
{
    // These boxes share one place with the toucher inside them, so contents alone decide which one
    // answers.
    const int axis = Thing(40, HANDLER_ACTOR, 0x40000, At(0, 200, 0), 30)->s.number;
    const int allies = Thing(41, HANDLER_ACTOR, 0x80000, At(0, 200, 0), 30)->s.number;
    const int neutral = Thing(42, HANDLER_ACTOR, 0x100000, At(0, 200, 0), 30)->s.number;
    const int other = Thing(43, HANDLER_ACTOR, 0x400000, At(0, 200, 0), 30)->s.number;
    const int vehicles = Thing(44, HANDLER_ACTOR, 0x8, At(0, 200, 0), 30)->s.number;
    Thing(45, HANDLER_ACTOR, 0x1, At(0, 200, 0), 30);   // solid only: never
    Sentient sentient = {};
    // Its own touch runs only for actors.
    GameEntity *toucher = Thing(46, HANDLER_ACTOR, 0, At(0, 200, 0));
    struct Case
    {
        int team;      // -1 no sentient, -2 a vehicle
        int touched;   // -1 none
    };
    const Case cases[] = {{1, axis}, {2, allies}, {3, neutral}, {-1, other}, {-2, vehicles}, {4, -1}, {0, -1}};
    for (const Case &c : cases)
    {
        g_actorTouches.clear();
        sentient.team = c.team;
        // Negative teams detach the sentient; -2 also turns the entity into a vehicle, which then
        // finds only the 0x8 box.
        toucher->sentient = c.team >= 0 ? &sentient : nullptr;
        toucher->s.eType = c.team == -2 ? ET_VEHICLE : ET_GENERAL;
        G_TouchTriggers(toucher);
        if (c.touched < 0)
        {
            EXPECT_TRUE(g_actorTouches.empty()) << c.team;
            continue;
        }
        ASSERT_EQ(g_actorTouches.size(), 1u) << c.team;
        EXPECT_EQ(g_actorTouches[0].self, c.touched) << c.team;
        EXPECT_EQ(g_actorTouches[0].other, toucher->s.number);
    }
    toucher->sentient = nullptr;
}

TEST_F(TouchTest, NeitherSideTouchingOrNoContactMeansNoTouch)
{
    GameEntity *quiet = Thing(40, HANDLER_TRIGGER_USE, 0x400000, At(0, 200, 0), 30);
    GameEntity *toucher = Thing(41, 0, 0, At(0, 200, 0));
    G_TouchTriggers(toucher);
    EXPECT_TRUE(g_notifies.empty()) << "no touch routine on either side";

    quiet->handler = HANDLER_ACTOR;
    Place(quiet, At(0, 270, 0));   // its box ends at y 300, the toucher's starts at 292
    G_TouchTriggers(toucher);
    EXPECT_EQ(g_notifies.size(), 0u) << "in the query's margin but not in contact";
    // At offset 230 the trigger spans y 200 to 260 and overlaps the toucher's 192 to 208, which
    // gives one notify each way.
    Place(quiet, At(0, 230, 0));
    G_TouchTriggers(toucher);
    EXPECT_EQ(g_notifies.size(), 2u);
}

TEST_F(TouchTest, AnActorTouchesBackAndAFlatToucherReachesAsHighAsItIsWide)
{
    // A cylinder trigger 40 to 60 units up.
    GameEntity *trigger = Thing(40, 0, 0x400000, At(0, 0, 40), 10, 0x20);
    trigger->mins = {-20, -20, 0};
    trigger->maxs = {20, 20, 20};
    SV_LinkEntity(trigger);
    GameEntity *flat = Thing(41, HANDLER_ACTOR, 0, At(0, 0, 0));
    flat->mins = {-50, -50, 0};
    flat->maxs = {50, 50, 2};
    // The toucher's own touch needs this pointer besides the handler; the trigger has handler 0
    // and records nothing.
    flat->actor = &g_actors[0];
    SV_LinkEntity(flat);
    G_TouchTriggers(flat);
    ASSERT_EQ(g_actorTouches.size(), 1u) << "the actor's own touch";
    EXPECT_EQ(g_actorTouches[0].self, flat->s.number);
    EXPECT_EQ(g_actorTouches[0].other, trigger->s.number);

    // Narrow, it stays below the trigger.
    g_actorTouches.clear();
    // Now 4 wide and 2 tall, its reach ends far below the trigger's underside at 40, while the 100
    // wide box reached it.
    flat->mins = {-2, -2, 0};
    flat->maxs = {2, 2, 2};
    SV_LinkEntity(flat);
    G_TouchTriggers(flat);
    EXPECT_TRUE(g_actorTouches.empty());
    flat->actor = nullptr;
}
}   // namespace
