// The entity methods that tell where an entity, its tags and its eyes are,
// a player's stance, touching and being watched, through level scripts.
#include "tests/game/scr/g_scr_entity_test_support.h"

#include <string>

#include "gameshared/pmove/bg_pmove.h"
#include "server/sv_client_local.h"
#include "tests/support/actor_test_support.h"

namespace
{
using gscrenttest::EntityMethodTest;

// The position tests' fixture. A test sets up its entities in a callback, runs a script through
// Level and compares the text the script logged. Level leaves the game state in place, so entities
// and clients can still be read afterwards.
class EntityPositionTest : public EntityMethodTest
{
protected:
    // Client slots and actor records are global and would carry one test's players and actors into
    // the next, so they are cleared before the base class takes down its own state.
    void TearDown() override
    {
        SV_ClearClientSlots();
        actortest::ClearActors();
        EntityMethodTest::TearDown();
    }
};

// Entities 5 and 6 share origin and bounds, and only 5 is a brush model. The centre is the origin
// plus the middle of mins and maxs: 10 + 5, 20 + 10 and 0 + 5. So getorigin differs between the
// two, while getcentroid gives (15, 30, 5) for both.
TEST_F(EntityPositionTest, ABrushModelsOriginIsItsBoundsCentre)
{
    EXPECT_EQ("(15, 30, 5)\n(15, 30, 5)\n(10, 20, 0)\n(15, 30, 5)\n",
              Level("d = getent(5); s = getent(6);\n"
                    "log(d getorigin()); log(d getcentroid()); log(s getorigin()); log(s getcentroid());",
                    []
                    {
                        for (int n : {5, 6})
                        {
                            GameEntity &ent = Plain(n, {10, 20, 0});
                            ent.mins = {0, 0, 0};
                            ent.maxs = {10, 20, 10};
                        }
                        g_entities[5].bmodel = 1;
                    }));
}

// "tag_pivot" is 20 up and turned a quarter; "tag_barrel" 10 along its
// forward axis.
TEST_F(EntityPositionTest, TagOriginsAndAngles)
{
    // With the turret at x 100 the pivot is at (100, 0, 20). Its quarter turn points forward along
    // y, so the barrel lands at (100, 10, 20). The second log prints the yaw, and 1 for pitch and
    // roll both being 0. "TAG_PIVOT" shows that the case of a tag name does not matter.
    EXPECT_EQ("(100, 0, 20)\n90 1\n(100, 10, 20)\n", Level("e = getent(5);\n"
                                                           "log(e gettagorigin(\"tag_pivot\"));\n"
                                                           "a = e gettagangles(\"TAG_PIVOT\");\n"
                                                           "log(a[1], a[0] == 0 && a[2] == 0);\n"
                                                           "log(e gettagorigin(\"tag_barrel\"));",
                                                           [] {
                                                               Modelled(5, "turret", {100, 0, 0});
                                                           }));
}

// The placement asked for is kept for the rest of the level time: a move in
// the same frame is seen only in the next.
TEST_F(EntityPositionTest, TagPlacementsAreKeptForAFrame)
{
    // The script follows one shared record. After the move the kept (0, 0, 20) comes back. The
    // crate's lid, 10 above an origin at 20, gives 30 and takes the record over, so the next
    // request for the pivot is worked out anew and sees x 50 within the same frame.
    EXPECT_EQ("(0, 0, 20)\n(0, 0, 20)\n(0, 0, 30)\n(50, 0, 20)\n(50, 0, 20)\n",
              Level("e = getent(5);\n"
                    "log(e gettagorigin(\"tag_pivot\"));\n"
                    "moveent(5, (50, 0, 0));\n"
                    "log(e gettagorigin(\"tag_pivot\"));\n"
                    "log(getent(6) gettagorigin(\"tag_lid\"));\n"   // another entity's tag replaces the record
                    "log(e gettagorigin(\"tag_pivot\"));\n"
                    "nextframe();\n"
                    "log(e gettagorigin(\"tag_pivot\"));",
                    []
                    {
                        Modelled(5, "turret");
                        Modelled(6, "crate", {0, 0, 20});
                    }));
    // In the run above the lid had already pushed out the old placement. Here only the new frame
    // can do so, which proves that the record expires with the level time.
    EXPECT_EQ("(0, 0, 20)\n(50, 0, 20)\n", Level("e = getent(5);\n"
                                                 "log(e gettagorigin(\"tag_pivot\"));\n"
                                                 "moveent(5, (50, 0, 0));\n"
                                                 "nextframe();\n"
                                                 "log(e gettagorigin(\"tag_pivot\"));",
                                                 [] { Modelled(5, "turret"); }));
}

// Each cache holds its tag name with one reference, handed on to the next
// tag it keeps, and gives it back when the level's caches are freed.
TEST_F(EntityPositionTest, TheCachesHoldOneReferenceToTheirTags)
{
    // Counts from before the script runs. Others may hold references to these names too, so the
    // test compares with this start and not with a fixed number.
    unsigned pivotRefs = 0, eyeRefs = 0;
    EXPECT_EQ("", Level("e = getent(5);\n"
                        "for (i = 0; i < 3; i++)\n{\n\te gettagorigin(\"tag_pivot\");\n\tnextframe();\n}\n"
                        "e getshootatpos();\ne getshootatpos();",
                        [&]
                        {
                            GameEntity &turret = Modelled(5, "turret");
                            G_ModelIndex("head");
                            // The turret has no "tag_eye" of its own, so the head is attached to
                            // give getshootatpos a tag to look up and keep.
                            G_EntAttach(&turret, "head", 0, false);
                            pivotRefs =
                                Scr_GetStringRefCount(Scr_FindString("tag_pivot", gdobjtest::kInst), gdobjtest::kInst);
                            eyeRefs =
                                Scr_GetStringRefCount(Scr_FindString("tag_eye", gdobjtest::kInst), gdobjtest::kInst);
                        }));
    const ScrStringId pivot = Scr_FindString("tag_pivot", gdobjtest::kInst);
    const ScrStringId eye = Scr_FindString("tag_eye", gdobjtest::kInst);
    // The pivot was looked up in three different frames, yet its count is up by one. A cache that
    // took a reference at each refill without giving up the old one would show three.
    EXPECT_EQ(pivotRefs + 1, Scr_GetStringRefCount(pivot, gdobjtest::kInst));
    EXPECT_EQ(eyeRefs + 1, Scr_GetStringRefCount(eye, gdobjtest::kInst));
    GScr_FreeEntityTagCaches();
    EXPECT_EQ(pivotRefs, Scr_GetStringRefCount(pivot, gdobjtest::kInst));
    EXPECT_EQ(eyeRefs, Scr_GetStringRefCount(eye, gdobjtest::kInst));
}

// Two ways to fail, each tried through both methods: an entity without a model, where the message
// gives classname and origin, and a model without the tag. "Nope" is reported as 'nope', so the
// name is in lower case by the time the error is written.
TEST_F(EntityPositionTest, TagErrors)
{
    struct Case
    {
        const char *call;
        const char *log;
    };
    const Case cases[] = {
        {"getent(6) gettagorigin(\"tag_lid\")",
         "ERR entity has no model defined (classname 'script_origin') (1 2 3)\n"},
        {"getent(6) gettagangles(\"tag_lid\")",
         "ERR entity has no model defined (classname 'script_origin') (1 2 3)\n"},
        {"getent(5) gettagorigin(\"tag_eye\")",
         "ERR tag 'tag_eye' does not exist in model 'turret' (or any attached submodels)\n"},
        {"getent(5) gettagangles(\"Nope\")",
         "ERR tag 'nope' does not exist in model 'turret' (or any attached submodels)\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.log,
                  Level(std::string(c.call) + ";",
                        []
                        {
                            Modelled(5, "turret");
                            Plain(6, {1, 2, 3}).classname = Scr_InternString("script_origin", gdobjtest::kInst, 0);
                        }))
            << c.call;
}

// The head at x 10 has its "tag_eye" at (4, 0, 8) from its origin, which gives (14, 0, 8). Without
// that tag the centre of the bounds serves, (5, 5, 5) for the turret, and unset bounds leave the
// origin itself, (7, 0, 0).
TEST_F(EntityPositionTest, ShootAtPositions)
{
    EXPECT_EQ("(14, 0, 8)\n(5, 5, 5)\n(7, 0, 0)\n(10, 0, 56)\n",
              Level("log(getent(5) getshootatpos()); log(getent(6) getshootatpos()); log(getent(7) getshootatpos());\n"
                    "log(getent(0) getshootatpos());",
                    [this]
                    {
                        // A head with "tag_eye"; a turret without it, and no model at all: their centres.
                        Modelled(5, "head", {10, 0, 0});
                        GameEntity &turret = Modelled(6, "turret", {0, 0, 0});
                        turret.maxs = {10, 10, 10};
                        Plain(7, {7, 0, 0});
                        // A sentient's eye as others see it: the actor's (64 up without a
                        // model) lies beyond its unset bounds, so 56 above its origin.
                        GameEntity &actor = Plain(0, {10, 0, 0});
                        actor.sentient = &sentients[0];
                        actortest::MakeActor(0, &actor, &sentients[0]);
                    }));
}

TEST_F(EntityPositionTest, EyesOfPlayersAndActors)
{
    Vec3 view;
    // Without "tag_eye" the eye stands 64 above the origin; the approximate
    // one at 0.9 of that eye's height.
    EXPECT_EQ("(4, 5, 76)\n(4, 5, 69.6)\n(7, 8, 9)\n",
              Level("p = getent(0); a = getent(1);\n"
                    "log(a geteye()); log(a geteyeapprox()); log(a getaivelocity());",
                    [&]
                    {
                        GameEntity &actor = Plain(1, {4, 5, 12});
                        actor.sentient = &sentients[1];
                        actor.maxs = {15, 15, 60};
                        // The world bounds are written by hand to agree with the origin and a half
                        // width of 15: 4 - 15 = -11, 12 + 60 = 72. From z 12 the eye stands at 12
                        // + 64 = 76 and the approximate one at 12 + 0.9 x 64 = 69.6.
                        actor.absmin = {-11, -10, 12};
                        actor.absmax = {19, 20, 72};
                        Actor *record = actortest::MakeActor(1, &actor, &sentients[1]);
                        record->physics.velocity = {7, 8, 9};
                    }));
    // For a player geteye must equal what G_GetPlayerViewOrigin works out, while geteyeapprox is
    // the origin raised by the current view height, 40. The velocity is the player state's.
    const std::string log = Level("p = getent(0);\n"
                                  "log(p geteye()); log(p geteyeapprox()); log(p getaivelocity());",
                                  [&]
                                  {
                                      GameEntity &p = SentientPlayer(0);
                                      p.currentOrigin = {100, 0, 0};
                                      PlayerState &ps = p.client->ps;
                                      ps.origin[0] = 100;
                                      ps.viewHeightCurrent = 40;
                                      ps.velocity[1] = 3;
                                      G_GetPlayerViewOrigin(&ps, &view.x);
                                  });
    char eye[64];
    snprintf(eye, sizeof(eye), "(%g, %g, %g)\n", view.x, view.y, view.z);
    EXPECT_EQ(std::string(eye) + "(100, 0, 40)\n(0, 3, 0)\n", log);
}

// All three methods refuse a plain entity and put its classname in the message. geteye and
// geteyeapprox share one text, which says getEye for both.
TEST_F(EntityPositionTest, EyesNeedASentient)
{
    struct Case
    {
        const char *method;
        const char *log;
    };
    const Case cases[] = {
        {"geteye", "ERR getEye must be called on an AI or player, not on a 'script_model'\n"},
        {"geteyeapprox", "ERR getEye must be called on an AI or player, not on a 'script_model'\n"},
        {"getaivelocity", "ERR entity type 'script_model' is not a sentient\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.log, Level(std::string("getent(5) ") + c.method + "();",
                               [] { Plain(5).classname = Scr_InternString("script_model", gdobjtest::kInst, 0); }))
            << c.method;
}

TEST_F(EntityPositionTest, StancesAreForcedWithTheirEvents)
{
    struct Case
    {
        const char *stance;
        int flagsBefore;
        int flagsAfter;
        int viewHeight;
        int event;
    };
    // The rows start from another stance, so the old flag has to go as the new one comes: crouch
    // turns PMF_PRONE into PMF_DUCKED. The extra 0x100 in the first row must survive the change.
    const Case cases[] = {
        {"stand", PMF_PRONE | 0x100, 0x100, 60, EV_STANCE_FORCE_STAND},
        {"crouch", PMF_PRONE, PMF_DUCKED, 40, EV_STANCE_FORCE_CROUCH},
        {"prone", PMF_DUCKED, PMF_PRONE, 11, EV_STANCE_FORCE_PRONE},
    };
    for (const Case &c : cases)
    {
        const std::string log =
            Level(std::string("p = getent(0);\np setstance(\"") + c.stance + "\");\nlog(p getstance());",
                  [&]
                  {
                      Player(0, "A");
                      g_clients[0].ps.pm_flags = c.flagsBefore;
                      // A height that none of the rows expects, so that the check below can't pass
                      // on a leftover value.
                      g_clients[0].ps.viewHeightTarget = 1;
                  });
        EXPECT_EQ(std::string(c.stance) + "\n", log);
        const PlayerState &ps = g_clients[0].ps;
        EXPECT_EQ(c.flagsAfter, ps.pm_flags) << c.stance;
        EXPECT_EQ(c.viewHeight, ps.viewHeightTarget) << c.stance;
        // The events form a ring and eventSequence numbers the next one, so the latest is at
        // eventSequence - 1. The mask wraps the index and needs a slot count that is a power of
        // two; after one event the index is 0.
        EXPECT_EQ(c.event, ps.events[(ps.eventSequence - 1) & (PLAYER_STATE_EVENT_SLOTS - 1)]) << c.stance;
    }
    // Unknown names change nothing.
    EXPECT_EQ("crouch\n", Level("p = getent(0); p setstance(\"Prone\"); p setstance(\"sit\"); log(p getstance());",
                                [this]
                                {
                                    Player(0, "A");
                                    g_clients[0].ps.pm_flags = PMF_DUCKED;
                                }));
    // "Prone" with a capital is as unknown as "sit": stance names, unlike tag names, must match in
    // case. Neither call may touch the flags or queue an event.
    EXPECT_EQ(PMF_DUCKED, g_clients[0].ps.pm_flags);
    EXPECT_EQ(0, g_clients[0].ps.eventSequence);
}

// Going prone takes the view yaw; a player already prone keeps its direction.
TEST_F(EntityPositionTest, ProneTwiceKeepsTheFirstDirection)
{
    // The view yaw is 30 at the first setstance and 90 at the second. A second prone that started
    // over would leave 90 as the direction.
    EXPECT_EQ("", Level("p = getent(0); p setstance(\"prone\"); setview(0, 0, 90); p setstance(\"prone\");",
                        [this]
                        {
                            Player(0, "A");
                            g_clients[0].ps.viewangles[1] = 30;
                        }));
    EXPECT_EQ(30.0f, g_clients[0].ps.proneDirection);
    EXPECT_EQ(PMF_PRONE, g_clients[0].ps.pm_flags);
}

TEST_F(EntityPositionTest, StanceIsOnlyForPlayers)
{
    EXPECT_EQ("ERR GetStance is only defined for players.\n", Level("getent(5) getstance();", [] { Plain(5); }));
    EXPECT_EQ("ERR SetStance is only defined for players.\n",
              Level("getent(5) setstance(\"prone\");", [] { Plain(5); }));
}

// A cylinder trigger 64 wide and 100 tall at the origin; a player box that
// is 32 wide and 72 tall.
TEST_F(EntityPositionTest, TouchingWorksFromEitherSide)
{
    struct Case
    {
        Vec3 player;
        Vec3 mins, maxs;
        const char *log;
    };
    // The cylinder reaches 64 from its axis and 100 up. At x 40 the box's near side is at 24,
    // inside; at 90 it is at 74, outside. The flat box is 64 wide, so its 130 to 134 becomes 100
    // to 164 and meets the top at 100; the one 16 wide gets to 124 to 140 and stays clear.
    const Case cases[] = {
        {{40, 0, 0}, {-16, -16, 0}, {16, 16, 72}, "1\n1\n"},
        {{90, 0, 0}, {-16, -16, 0}, {16, 16, 72}, "0\n0\n"},
        {{0, 0, 110}, {-16, -16, 0}, {16, 16, 72}, "0\n0\n"},
        // A flat box grows up and down until it is as tall as it is wide.
        {{0, 0, 130}, {-32, -32, 0}, {32, 32, 4}, "1\n1\n"},
        {{0, 0, 130}, {-8, -8, 0}, {8, 8, 4}, "0\n0\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.log, Level("t = getent(5); p = getent(0);\nlog(t istouching(p)); log(p istouching(t));",
                               [&]
                               {
                                   GameEntity &trigger = Plain(5);
                                   trigger.svFlags = 0x20;
                                   trigger.mins = {-64, -64, 0};
                                   trigger.maxs = {64, 64, 100};
                                   GameEntity &p = Player(0, "A");
                                   p.currentOrigin = c.player;
                                   p.mins = c.mins;
                                   p.maxs = c.maxs;
                               }))
            << c.player.x << " " << c.player.z;
    // A cylinder and a brush model are refused as a pair too, not only two of the same kind. The
    // flag alone, with no bounds set, makes entity 5 count as a cylinder.
    EXPECT_EQ("ERR istouching cannot be called on 2 brush/cylinder entities\n",
              Level("getent(5) istouching(getent(6));",
                    []
                    {
                        Plain(5).svFlags = 0x20;
                        Plain(6).bmodel = 1;
                    }));
    EXPECT_EQ("ERR not an entity\n", Level("getent(5) istouching(1);", [] { Plain(5).svFlags = 0x20; }));
}

// A player watches what is within 200 units whatever its view, and what is
// within 1000 units and 45 degrees of its view direction.
TEST_F(EntityPositionTest, BeingWatched)
{
    struct Case
    {
        Vec3 target;
        float pitch, yaw;
        int state;
        int watched;
    };
    // The yaw rows stand 5 degrees either side of the limit. Negative pitch looks up: with the
    // target straight above, -80 leaves 10 degrees to it and 80 leaves 170. The pair 999 and 1000
    // shows that the far limit itself is already outside.
    const Case cases[] = {
        {{150, 0, 0}, 0, 180, SV_CS_ACTIVE, 1},                                            // near, looking away
        {{500, 0, 0}, 0, 40, SV_CS_ACTIVE, 1},                                             // inside the cone
        {{500, 0, 0}, 0, 50, SV_CS_ACTIVE, 0},                                             // outside it
        {{0, 0, 500}, -80, 0, SV_CS_ACTIVE, 1},                                            // looking up at it
        {{0, 0, 500}, 80, 0, SV_CS_ACTIVE, 0},                                             // looking down
        {{999, 0, 0}, 0, 0, SV_CS_ACTIVE, 1},     {{1000, 0, 0}, 0, 0, SV_CS_ACTIVE, 0},   // too far
        {{150, 0, 0}, 0, 0, SV_CS_CONNECTED, 1},                                           // connected is enough
        {{150, 0, 0}, 0, 0, SV_CS_CONNECTING, 0},
    };
    // Slot 2 holds the watcher, so the client count has to be at least 3 to take it in.
    Dvar_RegisterInt("sv_maxclients", 4, 1, 4, 0, "test");
    for (const Case &c : cases)
    {
        // Emptied for each row, so that slot 2 is the only one that can be watching.
        SV_ClearClientSlots();
        EXPECT_EQ(std::to_string(c.watched) + "\n", Level("log(getent(5) isbeingwatched());",
                                                          [&]
                                                          {
                                                              Plain(5, c.target);
                                                              // The slot is what counts, not the game entity.
                                                              SV_ClientSlot(2)->state = c.state;
                                                              g_clients[2].ps.viewangles[0] = c.pitch;
                                                              g_clients[2].ps.viewangles[1] = c.yaw;
                                                          }))
            << c.target.x << " " << c.target.z << " " << c.pitch << " " << c.yaw << " " << c.state;
    }
}
}   // namespace
