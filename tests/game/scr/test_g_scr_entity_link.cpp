// The entity methods that link entities and players to other entities, the
// player's ground reference and move-speed scale, through level scripts.
#include "tests/game/scr/g_scr_entity_test_support.h"

#include <string>

#include "game/g_taglink.h"
#include "gameshared/pmove/bg_pmove.h"

namespace
{
using gscrenttest::EntityMethodTest;

// The tests link children to a parent by script and then read the link record in tagInfo and, for
// players, the view limits in the client. Scripts use the names t for the turret, e for the plain
// entity and p for the player.
class EntityLinkTest : public EntityMethodTest
{
protected:
    // Entity 5: a turret with its display object; 6: a plain entity at (10, 0, 0).
    std::string Rig(const std::string &body, const std::function<void()> &more = nullptr)
    {
        // The constant strings are made first because a test's own builder may use scr_const. That
        // builder runs last, so it can change the finished entities 5 and 6.
        return Level("t = getent(5);\ne = getent(6);\n" + body,
                     [&]
                     {
                         Scr_CreateConstStrings();
                         Modelled(5, "turret");
                         Plain(6, {10, 0, 0});
                         if (more)
                             more();
                     });
    }
    // The same with the player 0 as p.
    std::string PlayerRig(const std::string &body, const std::function<void()> &more = nullptr)
    {
        // Wraps Rig, so the script gets t and e before p, and the player exists before more
        // touches the client.
        return Rig("p = getent(0);\n" + body,
                   [&]
                   {
                       Player(0, "P");
                       if (more)
                           more();
                   });
    }
    static GameEntity &Ent(int n) { return g_entities[n]; }
    static GameClient &Client() { return g_clients[0]; }
    // Gives an empty text both for an entity that is not linked and for one linked without a tag,
    // so tests that must tell them apart look at tagInfo too.
    static std::string TagName(const GameEntity &ent)
    {
        return ent.tagInfo && ent.tagInfo->name ? Scr_StringFromId(ent.tagInfo->name, gdobjtest::kInst) : "";
    }
};

TEST_F(EntityLinkTest, LinkToNeedsLinkToEnabledAndEnablingTwiceFails)
{
    // The first linkto is refused because bit 0x800 of flags is not set yet. enablelinkto sets it
    // once, and the last linkto then succeeds in the same script.
    EXPECT_EQ("ERR entity (classname: '', type: 'General') does not currently support linkTo\n"
              "ERR entity already has linkTo enabled\n"
              "linked\n",
              Rig("e linkto(t);\ne enablelinkto();\ne enablelinkto();\ne linkto(t);\nlog(\"linked\");"));
    EXPECT_EQ(&Ent(5), Ent(6).tagInfo->parent);
    EXPECT_EQ(0x800, Ent(6).flags & 0x800);

    // Temporary entities name themselves so; movers and physics objects cannot enable it.
    EXPECT_EQ("ERR entity (classname: 'tempEntity', type: 'TEMP_ENTITY') does not currently support linkTo\n"
              "ERR entity (classname: '', type: 'Scriptmover') does not currently support enableLinkTo\n"
              "ERR entity (classname: '', type: 'General') does not currently support enableLinkTo\n",
              Rig("e linkto(t);\ngetent(7) enablelinkto();\ngetent(8) enablelinkto();",
                  []
                  {
                      // The classname alone makes the message say TEMP_ENTITY. Entity 7 is refused
                      // for its type; entity 8 for physicsObject, while its type is still reported
                      // as General.
                      Scr_ReplaceString(gdobjtest::kInst, scr_const.tempEntity, &Ent(6).classname);
                      Plain(7).s.eType = ET_SCRIPTMOVER;
                      Plain(8).physicsObject = 1;
                  }));
    EXPECT_EQ(0, Ent(7).flags & 0x800);
    EXPECT_EQ(0, Ent(8).flags & 0x800);
}

// linkto(parent, "") is linkto(parent): the origin, keeping where the child is.
TEST_F(EntityLinkTest, AnEmptyTagLinksToTheParentsOrigin)
{
    for (const char *call : {"e linkto(t);", "e linkto(t, \"\");"})
    {
        EXPECT_EQ("", Rig(std::string("e enablelinkto();\n") + call,
                          [] {
                              Ent(5).currentAngles = {0, 90, 0};
                          }))
            << call;
        ASSERT_NE(nullptr, Ent(6).tagInfo) << call;
        EXPECT_EQ(0, Ent(6).tagInfo->name) << call;
        // Index -1 together with name 0 stands for the parent's origin instead of one of its
        // bones.
        EXPECT_EQ(-1, Ent(6).tagInfo->index) << call;
        // (10, 0, 0) in the frame of a parent turned a quarter to the left.
        EXPECT_NEAR(0.0f, Ent(6).tagInfo->origin.x, 1e-4f) << call;
        EXPECT_NEAR(-10.0f, Ent(6).tagInfo->origin.y, 1e-4f) << call;
    }
}

TEST_F(EntityLinkTest, LinkToWithOffsetsPlacesTheChildAtTheTag)
{
    // When offsets are given they are stored as they are, and the child's present place at (10, 0,
    // 0) does not enter into them; hence the exact comparisons.
    EXPECT_EQ("", Rig("e enablelinkto();\ne linkto(t, \"TAG_PIVOT\", (1, 2, 3));"));
    ASSERT_NE(nullptr, Ent(6).tagInfo);
    EXPECT_EQ("tag_pivot", TagName(Ent(6)));
    EXPECT_EQ(1.0f, Ent(6).tagInfo->origin.x);
    EXPECT_EQ(2.0f, Ent(6).tagInfo->origin.y);
    EXPECT_EQ(3.0f, Ent(6).tagInfo->origin.z);
    EXPECT_FLOAT_EQ(1.0f, Ent(6).tagInfo->axis[0].x) << "no angles: no turn";

    // A yaw of 90 turns the child's forward axis from (1, 0, 0) to (0, 1, 0), so its y is 1.
    EXPECT_EQ("", Rig("e enablelinkto();\ne linkto(t, \"tag_barrel\", (0, 0, 0), (0, 90, 0));"));
    ASSERT_NE(nullptr, Ent(6).tagInfo);
    EXPECT_NEAR(1.0f, Ent(6).tagInfo->axis[0].y, 1e-5f);
}

TEST_F(EntityLinkTest, LinkFailuresSayWhyAndLeaveTheChildUnlinked)
{
    struct Case
    {
        const char *call;
        const char *log;
        bool childLinked;   // e's first link to t
    };
    // The rows differ in when the call fails. A missing model or tag is found after e has given up
    // its first link, so e ends unlinked. A bad argument is refused before that, and in the cycle
    // row the child is t, so e keeps its link.
    const Case cases[] = {
        {"e linkto(getent(7), \"tag_pivot\");", "ERR failed to link entity since parent has no model\n", false},
        {"e linkto(getent(8), \"tag_pivot\");", "ERR failed to link entity since parent model 'gun' is invalid\n",
         false},
        {"e linkto(t, \"tag_nope\");",
         "ERR failed to link entity since tag 'tag_nope' does not exist in parent model 'turret'\n", false},
        {"getent(9) linkto(t);\nt linkto(getent(9));", "ERR failed to link entity\n", true},   // a cycle
        {"e linkto(7);", "ERR not an entity\n", true},
        {"e linkto();", "ERR parameter 1 does not exist\n", true},
    };
    for (const Case &c : cases)
    {
        // The setup links e to t and enables t, which the cycle row needs: entity 9 is linked to t
        // and t then asks to be linked to 9. Logging "linked" first shows that the setup itself
        // raised no error.
        EXPECT_EQ(std::string("linked\n") + c.log,
                  Rig(std::string("e enablelinkto();\ne linkto(t);\nt enablelinkto();\nlog(\"linked\");\n") + c.call,
                      []
                      {
                          Plain(7);
                          // Entity 8 has a model index but no display object, which is reported as
                          // an invalid model.
                          Plain(8).model = (uint16_t)G_ModelIndex("gun");
                          // Setting 0x800 directly has the effect of enablelinkto.
                          Modelled(9, "crate").flags |= 0x800;
                      }))
            << c.call;
        EXPECT_EQ(c.childLinked, Ent(6).tagInfo != nullptr) << c.call;
        EXPECT_EQ(nullptr, Ent(5).tagInfo) << c.call;
    }
}

// Arcs are clamped to 0..180 and become pitch -top..bottom, yaw -right..left.
TEST_F(EntityLinkTest, PlayerLinkToClampsTheArcs)
{
    // After the view fraction the arcs come as right, left, top, bottom. 250 is cut to 180 and -10
    // raised to 0, which gives pitch -30 to 45 and yaw -180 to 0.
    EXPECT_EQ("", PlayerRig("p playerlinkto(t, undefined, 0.5, 250, -10, 30, 45);"));
    ASSERT_NE(nullptr, Ent(0).tagInfo);
    EXPECT_EQ(0, Ent(0).tagInfo->name);
    EXPECT_FLOAT_EQ(0.5f, Client().linkViewFraction);
    EXPECT_FLOAT_EQ(-30.0f, Client().linkArcs[0]);
    EXPECT_FLOAT_EQ(45.0f, Client().linkArcs[1]);
    EXPECT_FLOAT_EQ(-180.0f, Client().linkArcs[2]);
    EXPECT_FLOAT_EQ(0.0f, Client().linkArcs[3]);
    // Yaw: centre 0 + 0 - 90 = 270, range 90; pitch: centre 45 - 37.5, range 37.5.
    EXPECT_FLOAT_EQ(7.5f, Client().ps.viewAngleClampBase[0]);
    EXPECT_FLOAT_EQ(37.5f, Client().ps.viewAngleClampRange[0]);
    EXPECT_FLOAT_EQ(270.0f, Client().ps.viewAngleClampBase[1]);
    EXPECT_FLOAT_EQ(90.0f, Client().ps.viewAngleClampRange[1]);
    EXPECT_EQ(0, Client().ps.linkFlags);
    EXPECT_EQ(PM_NORMAL_LINKED, Client().ps.pm_type);

    // Arcs that are left out become 180 to each side, and the view fraction becomes 0.
    EXPECT_EQ("", PlayerRig("p playerlinkto(t);"));
    const float defaults[4] = {-180.0f, 180.0f, -180.0f, 180.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(defaults[i], Client().linkArcs[i]) << i;
    EXPECT_FLOAT_EQ(0.0f, Client().linkViewFraction);
}

TEST_F(EntityLinkTest, PlayerLinkVariantsSetTheirFlags)
{
    // The builder sets the state that a new link has to undo: the parent hidden from clients, free
    // look on and both linkState entries at 1.
    EXPECT_EQ("", PlayerRig("p playerlinktodelta(t, \"TAG_PIVOT\", 0.25, 10, 10, 10, 10, 1);",
                            []
                            {
                                Ent(5).svFlags = SVF_NOCLIENT;
                                Client().ps.pm_flags = PMF_LINKED_FREE_LOOK;
                                Client().linkState[0] = 1;
                                Client().linkState[1] = 1;
                            }));
    EXPECT_EQ("tag_pivot", TagName(Ent(0)));
    EXPECT_EQ(0x3, Client().ps.linkFlags);
    EXPECT_EQ(0, Ent(5).svFlags & SVF_NOCLIENT) << "clients receive the parent";
    EXPECT_EQ(0, Client().ps.pm_flags & PMF_LINKED_FREE_LOOK);
    EXPECT_EQ(0, Client().linkState[0]);
    EXPECT_EQ(0, Client().linkState[1]);
    // The view follows the tag: the pivot is turned a quarter to the left.
    EXPECT_NEAR(90.0f, Client().ps.linkAngles[1], 1e-3f);
    EXPECT_NEAR(90.0f, Client().ps.viewAngleClampBase[1], 1e-3f);

    // linkFlags starts at 0x3 here, as a delta link would leave it; a plain link must take the
    // flags back and does not follow the tag's turn.
    EXPECT_EQ("", PlayerRig("p playerlinkto(t, \"tag_pivot\");", [] { Client().ps.linkFlags = 0x3; }));
    EXPECT_EQ(0, Client().ps.linkFlags);
    EXPECT_EQ(0.0f, Client().ps.linkAngles[1]);

    // The absolute variant takes the whole view fraction and switches free look on, where the
    // delta variant switches it off. The 12 shows that old link angles are dropped.
    EXPECT_EQ("", PlayerRig("p playerlinktoabsolute(t, \"tag_barrel\");", [] { Client().ps.linkAngles[1] = 12.0f; }));
    EXPECT_EQ("tag_barrel", TagName(Ent(0)));
    EXPECT_FLOAT_EQ(1.0f, Client().linkViewFraction);
    EXPECT_EQ(1, Client().linkState[1]);
    EXPECT_EQ(PMF_LINKED_FREE_LOOK, Client().ps.pm_flags & PMF_LINKED_FREE_LOOK);
    EXPECT_EQ(0x1, Client().ps.linkFlags & 0x1);
    EXPECT_EQ(0.0f, Client().ps.linkAngles[1]);

    // unlink puts the player back where it stands.
    EXPECT_EQ("", PlayerRig("p playerlinktoabsolute(t);\np unlink();"));
    EXPECT_EQ(nullptr, Ent(0).tagInfo);
    EXPECT_EQ(nullptr, Ent(5).tagChildren);
    EXPECT_FLOAT_EQ(0.0f, Client().linkViewFraction);
    EXPECT_EQ(0, Client().linkState[1]);
    EXPECT_EQ(0, Client().ps.pm_flags & PMF_LINKED_FREE_LOOK);
    EXPECT_EQ(PM_NORMAL, Client().ps.pm_type);
}

TEST_F(EntityLinkTest, PlayerLinkErrors)
{
    struct Case
    {
        const char *call;
        const char *log;
    };
    // The log is compared as a whole, so the wording counts: playerlinktoabsolute says "Not an
    // entity" with a capital, and says it for a missing argument too, where playerlinkto reports
    // the missing parameter.
    const Case cases[] = {
        {"e playerlinkto(t);", "ERR not a player entity\n"},
        {"e playerlinktodelta(t);", "ERR not a player entity\n"},
        {"e playerlinktoabsolute(t);", "ERR Not a player entity\n"},
        {"p playerlinktoabsolute();", "ERR Not an entity\n"},
        {"p playerlinktoabsolute(5);", "ERR Not an entity\n"},
        {"p playerlinkto();", "ERR parameter 1 does not exist\n"},
        {"p playerlinkto(\"t\");", "ERR not an entity\n"},
        {"p playerlinkto(t, \"tag_nope\");", "ERR failed to link entity\n"},
        {"p playerlinktodelta(t, \"tag_nope\");", "ERR failed to link entity\n"},
        {"p playerlinktoabsolute(t, \"tag_nope\");", "ERR Failed to link entity\n"},
        {"e playersetgroundreferenceent(t);", "ERR not a player entity\n"},
        {"e setmovespeedscale(0.5);", "ERR not a player entity\n"},
        {"p playersetgroundreferenceent();", "ERR parameter 1 does not exist\n"},
        {"p playersetgroundreferenceent(3);", "ERR not an entity\n"},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.log, PlayerRig(c.call)) << c.call;
        EXPECT_EQ(nullptr, Ent(0).tagInfo) << c.call;
    }
}

TEST_F(EntityLinkTest, GroundReferenceAndMoveSpeedScale)
{
    EXPECT_EQ("", PlayerRig("p playersetgroundreferenceent(t);\np setmovespeedscale(0.25);"));
    EXPECT_EQ(5, Client().groundRefEnt);
    EXPECT_FLOAT_EQ(0.25f, Client().moveSpeedScale);
    // An undefined argument takes the reference away, while leaving the argument out is an error,
    // as the table above shows.
    EXPECT_EQ("", PlayerRig("p playersetgroundreferenceent(t);\np playersetgroundreferenceent(undefined);"));
    EXPECT_EQ(ENTITYNUM_NONE, Client().groundRefEnt);
}
}   // namespace
