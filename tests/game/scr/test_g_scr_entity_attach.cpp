// The entity methods that attach models, hide bones, set models, choose who
// sees an entity and toggle its state flags, through level scripts.
#include "tests/game/scr/g_scr_entity_test_support.h"

#include <string>

namespace
{
using gscrenttest::EntityMethodTest;

// Each test runs a level script and then reads what it left behind. The returned text holds the
// script's log lines and errors, while g_entities, g_clients and the server display objects still
// show the level's final state. A refused call adds an "ERR" line and the script goes on with its
// next statement, so one run can check both the refusal and what stayed in place.
class EntityAttachTest : public EntityMethodTest
{
protected:
    // Entity 5: a turret with its display object; "gun" and "crate" registered.
    std::string Turret(const std::string &body, const std::function<void(GameEntity &)> &more = nullptr)
    {
        // The body can use e because the getent line is put in front of it. A model that is not
        // registered here or by more, such as "barrel", stays unregistered, which the precache
        // errors rely on.
        return Level("e = getent(5);\n" + body,
                     [&]
                     {
                         GameEntity &ent = Modelled(5, "turret");
                         G_ModelIndex("gun");
                         G_ModelIndex("crate");
                         // An empty std::function tests as false, and calling one would throw. It
                         // runs last, so it can change the finished turret and use the registered
                         // models.
                         if (more)
                             more(ent);
                     });
    }
    // Shows entity 5 as the latest run left it. A new run builds the entity again, so attachments
    // from an earlier run in the same test are gone.
    static GameEntity &Ent() { return g_entities[5]; }
};

TEST_F(EntityAttachTest, DetachingMovesTheLaterSlotsDownWithTheirCollisionBits)
{
    // Slot 0 goes, so the crate moves from slot 1 to 0 and the second gun from 2 to 1, each with
    // its tag and collision bit. The slot is found by model and tag together, so the gun on
    // tag_barrel stays. TAG_PIVOT is logged in lower case and is found again by the lower-case
    // name.
    EXPECT_EQ("0\n"
              "3\ngun tag_pivot 1\ncrate tag_barrel 0\ngun tag_barrel 1\n"
              "2\ncrate tag_barrel 0\ngun tag_barrel 1\n",
              Turret("log(e getattachsize());\n"
                     "e attach(\"gun\", \"TAG_PIVOT\", true);\n"
                     "e attach(\"crate\", \"tag_barrel\");\n"
                     "e attach(\"gun\", \"tag_barrel\", 1);\n"
                     "log(e getattachsize());\n"
                     "for (i = 0; i < e getattachsize(); i++)\n"
                     "\tlog(e getattachmodelname(i), e getattachtagname(i), e getattachignorecollision(i));\n"
                     "e detach(\"gun\", \"tag_pivot\");\n"
                     "log(e getattachsize());\n"
                     "for (i = 0; i < e getattachsize(); i++)\n"
                     "\tlog(e getattachmodelname(i), e getattachtagname(i), e getattachignorecollision(i));\n"));
    // Slots 0 and 2 ignored collision before the detach, binary 101. Dropping bit 0 and moving the
    // rest down by one leaves 010; an unshifted mask would give the crate, now in slot 0, the
    // gun's bit.
    EXPECT_EQ(0x2, Ent().attachIgnoreCollision);
    // The slot freed at the end must read 0, or the last attachment would be listed there a second
    // time.
    EXPECT_EQ(0, Ent().attachModelNames[2]);
    // The display object was rebuilt with the two that are left.
    EXPECT_EQ(3, Com_GetServerDObj(5)->numModels);
}

TEST_F(EntityAttachTest, SlotReadersRefuseSlotsOutsideTheOccupiedOnes)
{
    // One attached model occupies slot 0 alone. The refused numbers lie below the list, just past
    // its last slot 30, and on the first free slot, which is inside the array but holds nothing.
    for (const char *method : {"getattachmodelname", "getattachtagname", "getattachignorecollision"})
        for (const char *slot : {"-1", "31", "1"})
            EXPECT_EQ("ERR bad index\n", Turret(std::string("e attach(\"gun\");\ne ") + method + "(" + slot + ");"))
                << method << " " << slot;
}

// The same pair attached twice is an error that leaves the first in place.
TEST_F(EntityAttachTest, AttachingAnAttachedPairAgainFailsAndKeepsIt)
{
    // One model may sit on two tags, since a pair is the same only when model and tag both agree.
    // Tags compare without case, so TAG_FLASH meets tag_flash.
    EXPECT_EQ("ERR model 'gun' already attached to tag 'tag_flash'\n2\ngun tag_flash\n",
              Turret("e attach(\"gun\", \"tag_barrel\");\ne attach(\"gun\", \"tag_flash\");\n"
                     "e attach(\"gun\", \"TAG_FLASH\", 1);\n"
                     "log(e getattachsize());\nlog(e getattachmodelname(1), e getattachtagname(1));"));
    // The refused call asked to ignore collision; its 1 must not reach the slot of the pair that
    // is already there.
    EXPECT_EQ(0, Ent().attachIgnoreCollision);
    EXPECT_EQ("ERR model 'gun' already attached to tag ''\n1\n",
              Turret("e attach(\"gun\");\ne attach(\"gun\", \"\");\nlog(e getattachsize());"));
}

TEST_F(EntityAttachTest, AFullListAndUnknownModelsFail)
{
    // The crate is registered, so this failure is a different one from the precache error checked
    // below: all 31 slots are taken before the script starts.
    EXPECT_EQ("31\nERR failed to attach model 'crate' to tag 'tag_lid'\n",
              Turret("log(e getattachsize());\ne attach(\"crate\", \"tag_lid\");",
                     [](GameEntity &ent)
                     {
                         // The slots are written directly because the script could not fill them
                         // with one model and no tag: its second attach would be refused as a
                         // repeated pair.
                         for (int i = 0; i < MAX_ATTACHED_MODELS; ++i)
                             ent.attachModelNames[i] = (uint16_t)G_ModelIndex("gun");
                     }));
    EXPECT_EQ("ERR model 'barrel' not precached\n", Turret("e attach(\"barrel\");"));
    EXPECT_EQ(0, Ent().attachModelNames[0]);
}

TEST_F(EntityAttachTest, AFailedDetachListsTheAttachmentsWithTags)
{
    // The console text is searched below, so it is emptied first; the list that is found then
    // comes from this detach.
    testconsole::g_console.clear();
    // Both halves of the request exist, the crate without a tag and tag_pivot under a gun, but no
    // slot holds the two together.
    EXPECT_EQ("ERR failed to detach model 'crate' from tag 'tag_pivot'\n",
              Turret("e attach(\"gun\", \"tag_pivot\");\ne attach(\"crate\");\ne attach(\"gun\", \"tag_barrel\");\n"
                     "e detach(\"crate\", \"tag_pivot\");"));
    // The crate is left out of the printed list because it has no tag, although it still fills
    // slot 1. Searching instead of comparing allows other console text around the list.
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Current attachments:\n"
                                                             "model: 'gun', tag: 'tag_pivot'\n"
                                                             "model: 'gun', tag: 'tag_barrel'\n"))
        << testconsole::g_console;
    EXPECT_NE(0, Ent().attachModelNames[2]) << "a failed detach removes nothing";
    EXPECT_EQ("ERR failed to detach model 'never' from tag ''\n", Turret("e detach(\"never\");"));
}

TEST_F(EntityAttachTest, DetachAllEmptiesEverySlot)
{
    // Both attachments ignore collision, so the mask is 0x3 before the call and the 0 below shows
    // that it was cleared.
    EXPECT_EQ("0\n", Turret("e attach(\"gun\", \"tag_pivot\", 1);\ne attach(\"crate\", \"tag_barrel\", 1);\n"
                            "e detachall();\nlog(e getattachsize());"));
    EXPECT_EQ(0, Ent().attachIgnoreCollision);
    EXPECT_EQ(0, Ent().attachTagNames[0]);
    EXPECT_EQ(1, Com_GetServerDObj(5)->numModels);
}

// Bone b is bit 0x80000000 >> (b % 32) of word b / 32.
TEST_F(EntityAttachTest, HiddenPartBits)
{
    struct Case
    {
        const char *call;
        int word;
        uint32_t bit;
    };
    // For b39 the word is 39 / 32 = 1 and the shift 39 % 32 = 7. In the last row the gun's
    // tag_flash is its bone 1, which is bone 40 + 1 = 41 of the whole object: word 1, shift 9.
    const Case cases[] = {
        {"hidepart(\"b0\")", 0, 0x80000000u},
        {"hidepart(\"B5\")", 0, 0x80000000u >> 5},
        {"hidepart(\"b31\")", 0, 0x1u},
        {"hidepart(\"b32\")", 1, 0x80000000u},
        {"hidepart(\"b39\")", 1, 0x80000000u >> 7},
        {"hidepart(\"tag_flash\", \"gun\")", 1, 0x80000000u >> 9},   // the gun's bones follow the rig's 40
    };
    for (const Case &c : cases)
    {
        // The gun is attached in all cases. Its bones come after the rig's, so the numbers of b0
        // to b39 do not change.
        EXPECT_EQ("", Level(std::string("e = getent(5);\ne ") + c.call + ";",
                            []
                            {
                                Modelled(5, "rig");
                                G_ModelIndex("gun");
                                G_EntAttach(&g_entities[5], "gun", 0, false);
                            }))
            << c.call;
        // The object is fetched after the run that builds it, and ASSERT leaves the test on null
        // before its words are read.
        const DObj *obj = Com_GetServerDObj(5);
        ASSERT_NE(nullptr, obj);
        // All words are compared, so a bit in the wrong word or a second hidden bone fails too.
        for (int w = 0; w < DOBJ_PART_WORDS; ++w)
            EXPECT_EQ(w == c.word ? c.bit : 0u, obj->hidePartBits[w]) << c.call << " word " << w;
    }
}

TEST_F(EntityAttachTest, ShowPartClearsOneBitAndShowAllPartsEvery)
{
    // b1 and b33 have the same shift, 1, in words 0 and 1, and b2 is the neighbour of b1. Showing
    // b2 must leave the other two hidden.
    EXPECT_EQ("", Level("e = getent(5);\ne hidepart(\"b1\");\ne hidepart(\"b2\");\ne hidepart(\"b33\");\n"
                        "e showpart(\"b2\");",
                        [] { Modelled(5, "rig"); }));
    const DObj *obj = Com_GetServerDObj(5);
    EXPECT_EQ(0x80000000u >> 1, obj->hidePartBits[0]);
    EXPECT_EQ(0x80000000u >> 1, obj->hidePartBits[1]);
    EXPECT_EQ("", Level("e = getent(5);\ne hidepart(\"b1\");\ne hidepart(\"b33\");\ne showallparts();",
                        [] { Modelled(5, "rig"); }));
    // The second run builds entity 5 again, so the pointer from the first run must not be used for
    // it.
    obj = Com_GetServerDObj(5);
    EXPECT_EQ(0u, obj->hidePartBits[0] | obj->hidePartBits[1] | obj->hidePartBits[2] | obj->hidePartBits[3]);
}

TEST_F(EntityAttachTest, PartErrors)
{
    struct Case
    {
        const char *call;
        const char *log;
    };
    const Case cases[] = {
        {"getent(6) hidepart(\"b0\");", "ERR entity has no model\n"},
        {"e hidepart(\"nope\");", "ERR cannot find part 'nope' in entity model\n"},
        {"e showpart(\"nope\");", "ERR cannot find part 'nope' in entity model\n"},
        // The turret's own bone is not the gun's.
        {"e hidepart(\"tag_pivot\", \"gun\");", "ERR cannot find part 'tag_pivot' in entity model 'gun'\n"},
    };
    // Entity 6 exists for the first row, where the missing model is reported before any part name
    // matters.
    for (const Case &c : cases)
        EXPECT_EQ(c.log, Turret(std::string("e attach(\"gun\");\n") + c.call, [](GameEntity &) { Plain(6); }))
            << c.call;
    // Read after the loop, this is the object of the last row: falling back from the gun to the
    // turret's own tag_pivot would have hidden a bone in it.
    EXPECT_EQ(0u, Com_GetServerDObj(5)->hidePartBits[0]);
}

TEST_F(EntityAttachTest, VisibilityToPlayers)
{
    struct Case
    {
        const char *body;
        uint32_t mask0, mask1;
    };
    // A set bit hides the entity from that client, client 0 being bit 0 of the first word. Making
    // it visible to client 1 therefore sets all bits but 0x2. The second argument of
    // setinvisibletoplayer hides on any nonzero value, shows on 0, and counts as hide when left
    // out.
    const Case cases[] = {
        {"e setvisibletoplayer(p1);", ~0x2u, ~0u},
        {"e setinvisibletoplayer(p1);", 0x2u, 0u},
        {"e setinvisibletoplayer(p1, 1); e setinvisibletoplayer(p0, 7);", 0x3u, 0u},
        {"e setinvisibletoplayer(p0); e setinvisibletoplayer(p0, 0);", 0u, 0u},
        {"e setvisibletoplayer(p0); e setvisibletoall();", 0u, 0u},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ("", Level(std::string("e = getent(5); p0 = getent(0); p1 = getent(1);\n") + c.body,
                            [this]
                            {
                                Plain(5);
                                Player(0, "A");
                                Player(1, "B");
                            }))
            << c.body;
        EXPECT_EQ(c.mask0, g_entities[5].clientMask[0]) << c.body;
        EXPECT_EQ(c.mask1, g_entities[5].clientMask[1]) << c.body;
    }
}

// A client number is read only from a player: any other entity is refused.
TEST_F(EntityAttachTest, VisibilityRefusesEntitiesThatAreNoPlayers)
{
    // Taken as a client number, 40 would be bit 8 of the second word, so both words are checked.
    // The 0x4 set beforehand shows that the refused call did not rewrite the mask.
    for (const char *call : {"setvisibletoplayer(getent(40))", "setinvisibletoplayer(getent(40))"})
    {
        EXPECT_EQ("ERR entity 40 is not a player\n", Level(std::string("getent(5) ") + call + ";",
                                                           []
                                                           {
                                                               Plain(5).clientMask[0] = 0x4;
                                                               Plain(40);
                                                           }))
            << call;
        EXPECT_EQ(0x4u, g_entities[5].clientMask[0]) << call;
        EXPECT_EQ(0u, g_entities[5].clientMask[1]) << call;
    }
    // An entity numbered 5 exists, but a plain number is not accepted in its place.
    EXPECT_EQ("ERR not an entity\n", Level("getent(5) setvisibletoplayer(5);", [] { Plain(5); }));
}

TEST_F(EntityAttachTest, ShadowHints)
{
    struct Case
    {
        const char *hints;
        int bits;
    };
    // The hints share one field in bits 13 to 15, so a new hint has to replace the old one. Going
    // from receiver (0xA000) to always (0x8000) by setting bits alone would stay at 0xA000.
    const Case cases[] = {
        {"\"never\"", 0x2000},          {"\"low_priority\"", 0x4000}, {"\"high_priority\"", 0x6000},
        {"\"always\"", 0x8000},         {"\"receiver\"", 0xA000},     {"\"receiver\", \"always\"", 0x8000},
        {"\"never\", \"normal\"", 0x0},
    };
    for (const Case &c : cases)
    {
        std::string body = "e = getent(5);\n";
        const std::string list = c.hints;
        size_t start = 0;
        // Cuts the list at each comma and keeps the quotes, so a piece can go into the script as
        // it is. For the last piece end is the list's size, and start = end + 2 then ends the
        // loop.
        while (start < list.size())
        {
            size_t end = list.find(", ", start);
            if (end == std::string::npos)
                end = list.size();
            body += "e setshadowhint(" + list.substr(start, end - start) + ");\n";
            start = end + 2;
        }
        // 0x10001 has a bit on either side of the hint field; both must survive.
        EXPECT_EQ("", Level(body, [] { Plain(5).s.lerp.eFlags = 0x10001; })) << c.hints;
        EXPECT_EQ(0x10001 | c.bits, g_entities[5].s.lerp.eFlags) << c.hints;
    }
    EXPECT_EQ("ERR unknown shadow hint 'Always' (normal, never, low_priority, high_priority, always or receiver)\n",
              Level("getent(5) setshadowhint(\"Always\");", [] { Plain(5).s.lerp.eFlags = 0x6000; }));
    EXPECT_EQ(0x6000, g_entities[5].s.lerp.eFlags);
}

// Drawing goes to both records of a player; the earthquake and
// interpolation bits to its player state alone.
TEST_F(EntityAttachTest, StateFlagsOfPlayersAndOtherEntities)
{
    // The player's 0x2 is off again after two dontinterpolate calls, while one call leaves it on
    // entity 5: the call flips the bit. 0x200000 means the earthquake is off, so haseq gives 1
    // while it is clear.
    EXPECT_EQ("1\n0\n1\n", Level("p = getent(0); e = getent(5);\n"
                                 "p hide(); e hide(); p dontinterpolate(); p dontinterpolate(); e dontinterpolate();\n"
                                 "log(p haseq()); p eqoff(); log(p haseq()); log(e haseq());\n"
                                 "e startignoringspotlight(); p startignoringspotlight(); p stopignoringspotlight();",
                                 [this]
                                 {
                                     Player(0, "A");
                                     Plain(5);
                                 }));
    const GameEntity &p = g_entities[0];
    const GameEntity &e = g_entities[5];
    EXPECT_EQ(0x20, p.s.lerp.eFlags);
    EXPECT_EQ(0x20 | 0x200000, p.client->ps.eFlags);
    EXPECT_EQ(0x20 | 0x2 | 0x80, e.s.lerp.eFlags);
    // The second run starts with the bits set to see them removed. Entity 5 starts at 0x22 and
    // keeps 0x2, since show takes away 0x20 alone.
    EXPECT_EQ("", Level("p = getent(0); e = getent(5); p show(); e show(); p eqon();",
                        [this]
                        {
                            Player(0, "A").s.lerp.eFlags = 0x20;
                            g_clients[0].ps.eFlags = 0x200020;
                            Plain(5).s.lerp.eFlags = 0x22;
                        }));
    EXPECT_EQ(0, g_entities[0].s.lerp.eFlags);
    EXPECT_EQ(0, g_clients[0].ps.eFlags);
    EXPECT_EQ(0x2, g_entities[5].s.lerp.eFlags);
}

TEST_F(EntityAttachTest, NetUpdateOwnsOneServerFlag)
{
    // The argument works in reverse: 0 sets 0x80 and a nonzero value clears it. The 0x1 belongs to
    // others and must stay.
    EXPECT_EQ("", Level("getent(5) netupdate(0);", [] { Plain(5).svFlags = 0x1; }));
    EXPECT_EQ(0x81, g_entities[5].svFlags);
    EXPECT_EQ("", Level("getent(5) netupdate(2);", [] { Plain(5).svFlags = 0x81; }));
    EXPECT_EQ(0x1, g_entities[5].svFlags);
}

TEST_F(EntityAttachTest, SetModelRebuildsTheDisplayObject)
{
    EXPECT_EQ("", Level("getent(5) setmodel(\"crate\");",
                        []
                        {
                            Plain(5).svFlags = SVF_BROADCAST;
                            G_ModelIndex("crate");
                        }));
    EXPECT_EQ(G_ModelIndex("crate"), g_entities[5].model);
    ASSERT_NE(nullptr, Com_GetServerDObj(5));
    EXPECT_STREQ("crate", DObjGetModel(Com_GetServerDObj(5), 0)->name);
    // The entity starts with a model and a display object, so the two checks below show that both
    // are given up.
    EXPECT_EQ("", Level("getent(5) setmodel(\"\");", [] { Modelled(5, "crate").svFlags = SVF_BROADCAST; }));
    EXPECT_EQ(0, g_entities[5].model);
    EXPECT_EQ(nullptr, Com_GetServerDObj(5));
    EXPECT_EQ("ERR model 'gun' not precached\n", Level("getent(5) setmodel(\"gun\");", [] { Plain(5); }));
}

// A model without a file is kept by its index; actors and players warn.
TEST_F(EntityAttachTest, SetModelWarnsOfMissingActorAndPlayerModels)
{
    struct Case
    {
        const char *who;
        const char *warning;
    };
    const Case cases[] = {
        {"actor", "WARNING: actor model 'lost' couldn't be found! switching to default actor model.\n"},
        {"player", "WARNING: player model 'lost' couldn't be found! switching to default actor model.\n"},
        {"other", nullptr},
    };
    for (const Case &c : cases)
    {
        // Without this the "other" case would find the warning printed by the case before it.
        testconsole::g_console.clear();
        // As a std::string the name is compared by its characters; comparing c.who itself with a
        // literal would compare pointers.
        const std::string who = c.who;
        EXPECT_EQ("", Level("getent(2) setmodel(\"lost\");",
                            [this, who]
                            {
                                // Both branches give a reference, so ent is the entity in the
                                // table and not a copy.
                                GameEntity &ent = who == "player" ? Player(2, "C") : Plain(2);
                                ent.svFlags = SVF_BROADCAST;
                                if (who == "actor")
                                    ent.actor = &g_actors[0];
                                G_ModelIndex("lost");
                            }))
            << c.who;
        EXPECT_NE(0, g_entities[2].model) << c.who;
        if (c.warning)
            EXPECT_NE(std::string::npos, testconsole::g_console.find(c.warning)) << testconsole::g_console;
        else
            EXPECT_EQ(std::string::npos, testconsole::g_console.find("couldn't be found")) << testconsole::g_console;
    }
}

// A box of contents 1 across the trace from (-100, 0, 32) to (100, 0, 32)
// over a floor: setcontents gives the old mask, and after its relink the box
// blocks the trace only while its new mask does.
TEST_F(EntityAttachTest, SetContentsGivesThePreviousMaskAndRelinks)
{
    struct Case
    {
        const char *contents;
        const char *log;
        float fraction;
    };
    // The trace looks for contents 1. It is 200 units long and meets the box's near face at x = -8
    // after 92 of them: 92 / 200 = 0.46. Mask 9 still contains 1; masks 8 and 0 do not, so the
    // trace runs to its end.
    const Case cases[] = {{"0", "1\n", 1.0f}, {"9", "1\n", 0.46f}, {"8", "1\n", 1.0f}};
    // The map is adopted from these bytes and is still used by the trace after the builder has
    // returned, so they must outlive it. Being static, the vector can also be used in the lambda
    // without a capture.
    static std::vector<uint8_t> bsp;
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.log,
                  Level(std::string("log(getent(5) setcontents(") + c.contents + "));",
                        []
                        {
                            mapwriter::WorldDesc desc;
                            desc.materials = {{"floor", 0x100, 0x1}};
                            mapwriter::BrushDesc floor;
                            floor.material = 0;
                            const float mins[3] = {-1024, -1024, -16}, maxs[3] = {1024, 1024, 0};
                            memcpy(floor.mins, mins, sizeof(mins));
                            memcpy(floor.maxs, maxs, sizeof(maxs));
                            desc.brushes = {floor};
                            bsp = mapwriter::BuildDirectory(22, mapwriter::WorldLumps(mapwriter::BuildWorld(desc), 22));
                            memset(&cm_clipMap, 0, sizeof(cm_clipMap));
                            Com_AdoptBsp("maps/test.d3dbsp", bsp.data(), (uint32_t)bsp.size(), false);
                            int checksum = 0;
                            CM_LoadMap("test", &checksum);
                            CM_LinkWorld();
                            SV_ClearWorld();
                            // The box covers heights 24 to 40 and the floor ends at 0, so at
                            // height 32 the box alone can stop the trace. It is linked last, with
                            // its bounds and contents already set.
                            GameEntity &box = Plain(5, {0, 0, 32});
                            box.mins = {-8, -8, -8};
                            box.maxs = {8, 8, 8};
                            box.contents = 1;
                            SV_LinkEntity(&box);
                        }))
            << c.contents;
        TraceIgnoreParams ignore;
        SV_InitTraceIgnore(&ignore, ENTITYNUM_NONE);
        TraceResult trace;
        CM_ClearTraceResult(&trace);
        // The trace has no size of its own and no entity is ignored, so the fraction is that of
        // the box's face itself.
        SV_Trace(&trace, {-100, 0, 32}, {0, 0, 0}, {0, 0, 0}, {100, 0, 32}, &ignore, 1, 0, nullptr, 0);
        EXPECT_NEAR(c.fraction, trace.fraction, 0.01f) << c.contents;
        EXPECT_EQ(1, g_entities[5].linked) << c.contents;
        // The map is released here and not in the builder, because the trace needs it. The next
        // case then loads its own.
        Com_FreeBsp();
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    }
}

}   // namespace
