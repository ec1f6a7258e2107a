// The game-state archive: a fighting level saved, loaded and saved again
// gives the same bytes, with every pointer back on its record; the field
// types' range errors; the save tables against the records' pointer and
// handle fields.
#include "tests/game/save/g_archive_fixture.h"

#include "animation/animation.h"
#include "core/com_dobj.h"
#include "game/g_frame.h"
#include "game/weapon/g_missile.h"
#include "physics/physics.h"
#include "server/server.h"
#include "tests/support/test_console.h"
#include "vehicles/vehicles.h"

#include <set>
#include <string>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace archivetest
{
namespace
{
TEST_F(ArchiveTest, AFightingLevelSavedLoadedAndSavedAgainIsTheSameBytes)
{
    BuildLevel();
    const std::vector<uint8_t> first = Save();
    // Two empty or nearly empty saves would also be equal, so the first one must have a real size
    // before the comparison means anything.
    ASSERT_GT(first.size(), 20000u);

    const testerrors::Raised raised = LoadImage(first);
    // A code of -1 means that no error was raised. The test stops here otherwise, since a save of
    // a half-loaded level would say nothing.
    ASSERT_EQ(-1, raised.code) << raised.message;
    const std::vector<uint8_t> second = Save();
    size_t differsAt = 0;
    // Finds the first byte that differs, or the end of the shorter save, for the failure message
    // below.
    while (differsAt < first.size() && differsAt < second.size() && first[differsAt] == second[differsAt])
        ++differsAt;
    std::string segments;
    // Walks the segments of the save. Each starts with a four-byte length that counts itself, so a
    // segment at 0 with length 100 puts the next one at 100. The loop condition keeps the length
    // read inside the buffer.
    for (size_t at = 0; at + 4 <= first.size();)
    {
        int32_t length;
        memcpy(&length, first.data() + at, 4);
        segments += " " + std::to_string(at);
        // A length of zero or less would hold the walk in place or send it backwards, so it ends
        // the list.
        if (length <= 0)
            break;
        at += (size_t)length;
    }
    EXPECT_TRUE(first == second) << "the second save differs from the first at byte " << differsAt << " of "
                                 << first.size() << " and " << second.size() << "; segments at" << segments;

    // The records point at each other again.
    const Actor *axis = &g_actors[0];
    // The load fills the same global arrays that the save was made from, so a restored pointer
    // must equal the address of its record.
    EXPECT_EQ(&g_entities[AXIS_ENT], axis->ent);
    EXPECT_EQ(&g_sentients[0], axis->sentient);
    EXPECT_EQ(axis, g_entities[AXIS_ENT].actor);
    EXPECT_EQ(&g_sentients[1], axis->suppressors[0].sentient);
    EXPECT_EQ(Path_NodeAt(4), axis->sentientInfo[1].lastKnownNode);
    EXPECT_EQ(Path_NodeAt(2), axis->codeGoal.node);
    EXPECT_EQ(axis, g_actors[1].blockedBy);
    // Names are compared by their text and not by their string id, as the save carries the text
    // and the id is looked up anew.
    EXPECT_STREQ("Keller", Scr_StringFromId(axis->name, SCRIPTINSTANCE_SERVER));
    EXPECT_STREQ("redsquad", Scr_StringFromId(g_entities[AXIS_ENT].targetname, SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(&g_entities[ALLY_ENT], EntHandle_GetEnt(&g_sentients[0].enemy));
    EXPECT_EQ(4, axis->path.pointCount);
    EXPECT_EQ(2, axis->path.points[2].node);
    // The last of the four points carries no node, and its -1 must come back as it is and not as a
    // node number.
    EXPECT_EQ(-1, axis->path.points[3].node);
    // Claims, bad places and the other pools.
    EXPECT_EQ(1, Path_NodeAt(1)->owner.number);
    EXPECT_EQ(2, Path_NodeAt(3)->owner.number);
    EXPECT_EQ(2, Badplace_LiveCount());
    EXPECT_EQ(&g_entities[VOLUME_ENT], Badplace_Get(1)->parms.brush.volume);
    EXPECT_EQ(&g_turrets[LAST_TURRET], g_entities[TURRET_ENT].turret) << "the 96th turret";
    EXPECT_EQ(&g_entities[AXIS_ENT], EntHandle_GetEnt(&g_turrets[LAST_TURRET].targetEnt));
    EXPECT_EQ(&g_serverDestructibles.records[3], g_entities[DESTRUCTIBLE_ENT].destructible);
    EXPECT_EQ(40, g_serverDestructibles.records[3].pieceHealth[0]);
    EXPECT_EQ(CORPSE_ENT, Actor_GetCorpseInfo(0)->entnum);
    EXPECT_EQ(ALLY_ENT, g_missileAttractors[2].entityNum);
    ASSERT_NE(nullptr, g_entities[CHILD_ENT].tagInfo);
    EXPECT_EQ(&g_entities[ALLY_ENT], g_entities[CHILD_ENT].tagInfo->parent);
    EXPECT_EQ(12.0f, g_hudelems[3].elem.x);
    EXPECT_EQ(250, Actor_GetThreatBias(1, 0));
    // The jeep, its path position's node names, its target and its driver.
    const Vehicle &veh = g_vehicles[VEHICLE_SLOT];
    EXPECT_EQ(&veh, g_entities[VEHICLE_ENT].vehicle);
    EXPECT_EQ(VEHICLE_ENT, veh.entNum);
    EXPECT_EQ(1, VEH_CountVehicles());
    EXPECT_EQ(0, veh.infoIndex);
    EXPECT_EQ(0.25f, veh.pathPos.frac);
    EXPECT_STREQ("jeep_start", Scr_StringFromId(veh.pathPos.switchNode.targetname, SCRIPTINSTANCE_SERVER));
    EXPECT_STREQ("gate", Scr_StringFromId(veh.pathPos.switchNode.script_noteworthy, SCRIPTINSTANCE_SERVER));
    EXPECT_STREQ("jeep_end", Scr_StringFromId(veh.pathPos.savedNode.targetname, SCRIPTINSTANCE_SERVER));
    EXPECT_STREQ("Kubelwagen", Scr_StringFromId(veh.targetNames[0], SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(0, veh.targetNames[1]);
    EXPECT_EQ(&g_entities[AXIS_ENT], EntHandle_GetEnt(&veh.targetEnt));
    EXPECT_EQ(ALLY_ENT, veh.occupant[0]);
    EXPECT_EQ(1, veh.waitNode);
    EXPECT_EQ(7, veh.bones.wheel[0]);
    EXPECT_EQ(nullptr, veh.physVehicle);
    EXPECT_EQ(-1, veh.collision.cachedBrush[5]);
    EXPECT_EQ(5, veh_infoTable.infos[0].soundAlias[2]);
    // An empty free list and a head that is free both give null here, so a head still in use is
    // what makes the check fail.
    EXPECT_EQ(nullptr, level.firstFreeEnt == nullptr ? nullptr : (level.firstFreeEnt->inUse ? level.firstFreeEnt : nullptr))
        << "the free list holds only free slots";
}

// Tag links whose parents lead back to where they started: every list of
// children ends and names its own parent, yet the parent chain has no end,
// and the next link to one of them (which walks up the chain to refuse a
// loop it would make) would never finish.
TEST_F(ArchiveTest, TagLinksWhoseParentsLoopRefuseTheSave)
{
    BuildLevel();
    // The ally, the helmet's parent, follows the helmet in turn.
    TagLinkInfo *link = static_cast<TagLinkInfo *>(MT_AllocBlock((int)sizeof(TagLinkInfo), SCRIPTINSTANCE_SERVER));
    // Clearing the block leaves its next link null, so the list of children made below ends after
    // one entry.
    memset(link, 0, sizeof(*link));
    // BuildLevel has already linked the helmet to the ally. This link closes a ring of two, helmet
    // to ally to helmet.
    link->parent = &g_entities[CHILD_ENT];
    link->index = -1;
    g_entities[ALLY_ENT].tagInfo = link;
    // The children's side is kept in step with the new parent, so a check of the child lists alone
    // finds nothing and the walk up the parents has to notice the ring.
    g_entities[CHILD_ENT].tagChildren = &g_entities[ALLY_ENT];
    const std::vector<uint8_t> image = Save();
    // The save itself goes through. The refusal belongs to the load.
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(LoadIsRefusedFor(image, "a tag link whose parents loop")) << testconsole::g_console;
}

TEST_F(ArchiveTest, EnabledLinksComeBackFirstInTheirSavedOrder)
{
    BuildGraph();
    PathNode *node = Path_NodeAt(2);   // links to 1, 3 and 0
    ASSERT_EQ(3, node->totalLinkCount);
    const uint16_t first = node->links[0].target;
    // With links to 1, 3 and 0 in that order, the swap gives 0, 3, 1. Two enabled links then make
    // 0 and 3 the pair that the save must bring back to the front.
    std::swap(node->links[0], node->links[2]);
    node->enabledLinkCount = 2;
    const uint16_t kept[2] = {node->links[0].target, node->links[1].target};
    const std::vector<uint8_t> image = Save();
    // The load now meets the links in their first order. Restoring just the count would enable 1
    // and 3, so the load has to find the saved targets and move them forward.
    std::swap(node->links[0], node->links[2]);   // as the level start leaves them
    ASSERT_EQ(first, node->links[0].target);
    ASSERT_EQ(-1, LoadImage(image).code);
    EXPECT_EQ(2, node->enabledLinkCount);
    EXPECT_EQ(kept[0], node->links[0].target);
    EXPECT_EQ(kept[1], node->links[1].target);
}

// ---- field types --------------------------------------------------------

struct RangeCase
{
    int type;
    // The raw number as the save would hold it, before ReadField turns it into a pointer.
    int32_t stored;
    // Looked for as a part of the raised message, so text around it does not matter.
    const char *message;
};

TEST_F(ArchiveTest, EveryStoredIndexOutsideItsPoolIsTheReadFieldError)
{
    // Stored numbers are an index plus one, so the last entity, 1023, is stored as 1024 and 1025
    // is the first value refused. For an animation script -1 is a legal value, the actor's own
    // entry, which is why its lower case starts at -2.
    const RangeCase cases[] = {
        {SF_ENTITY, 1025, "ReadField: entity out of range (1025)"},
        {SF_ENTITY, -1, "ReadField: entity out of range (-1)"},
        {SF_ENTHANDLE, 1025, "ReadField: entity out of range (1025)"},
        {SF_CLIENT, 5, "ReadField: client out of range (5)"},
        {SF_CLIENT, -4, "ReadField: client out of range (-4)"},
        {SF_ACTOR, 33, "ReadField: actor out of range (33)"},
        {SF_SENTIENT, 37, "ReadField: sentient out of range (37)"},
        {SF_SENTIENTHANDLE, 37, "ReadField: sentient out of range (37)"},
        {SF_VEHICLE, 65, "ReadField: vehicle out of range (65)"},
        {SF_TURRET, 97, "ReadField: turret out of range (97)"},
        {SF_DESTRUCTIBLE, 513, "ReadField: destructible out of range (513)"},
        {SF_ANIMSCRIPT, 299, "ReadField: animscript out of range (299)"},
        {SF_ANIMSCRIPT, -2, "ReadField: animscript out of range (-2)"},
        {SF_PATHNODE, 6, "Path_LoadNode: node out of range (6)"},
        {SF_PATHNODE, -3, "Path_LoadNode: node out of range (-3)"},
        {99, 0, "ReadField: unknown field type"},
    };
    // The path node rows are measured against the loaded graph, so one of known size has to exist
    // before the loop.
    BuildGraph();
    for (const RangeCase &c : cases)
    {
        // Eight bytes have room for a pointer of either size, as ReadField puts its result where
        // the number stood.
        alignas(4) uint8_t record[8] = {};
        memcpy(record, &c.stored, 4);
        const SaveField field{0, c.type};
        // The stream holds no bytes, so the error has to come from the stored number and not from
        // data read after it.
        static MemoryFile file;
        MemFile_InitForReading(&file, record, 0, false, MEMFILE_PLAIN);
        const testerrors::Raised raised = testerrors::RaiseOf([&] { ReadField(&field, record, &file); });
        EXPECT_EQ(ERR_DROP, raised.code) << c.message;
        EXPECT_NE(std::string::npos, raised.message.find(c.message)) << raised.message;
    }
}

TEST_F(ArchiveTest, APointerOutsideItsPoolIsTheWriteField1Error)
{
    // Statics of their own, so their addresses lie outside the pools whatever those hold.
    static GameEntity stray;
    static Sentient straySentient;
    // The rows cover different ways to be wrong: a record outside the pool, a record of another
    // type, an address four bytes into an actor, which lies within the pool but starts no record,
    // and the turret one past the last, index 96. An unknown type fails even with a null pointer.
    struct Case
    {
        int type;
        const void *pointer;
        const char *message;
    } cases[] = {
        {SF_ENTITY, &stray, "WriteField1: entity out of range"},
        {SF_CLIENT, &g_entities[2], "WriteField1: client out of range"},
        {SF_ACTOR, reinterpret_cast<const uint8_t *>(&g_actors[1]) + 4, "WriteField1: actor out of range"},
        {SF_SENTIENT, &straySentient, "WriteField1: sentient out of range"},
        {SF_VEHICLE, &stray, "WriteField1: vehicle out of range"},
        {SF_TURRET, &g_turrets[TURRET_RECORD_COUNT], "WriteField1: turret out of range (96)"},
        {SF_DESTRUCTIBLE, &stray, "WriteField1: Destructible out of range"},
        {77, nullptr, "WriteField1: unknown field type"},
    };
    for (const Case &c : cases)
    {
        alignas(4) uint8_t record[8] = {};
        alignas(4) uint8_t image[8] = {};
        // Copies the pointer itself and not what it points to, so the record looks like one whose
        // first field is that pointer.
        memcpy(record, &c.pointer, sizeof(c.pointer));
        const SaveField field{0, c.type};
        const testerrors::Raised raised = testerrors::RaiseOf([&] { WriteField1(&field, record, image); });
        EXPECT_EQ(ERR_DROP, raised.code) << c.message;
        EXPECT_NE(std::string::npos, raised.message.find(c.message)) << raised.message;
    }
}

TEST_F(ArchiveTest, PointersStoreTheirIndexPlusOneAndComeBack)
{
    struct Case
    {
        int type;
        void *pointer;
        // The shift by one leaves 0 free to mean null. Without it, entity 0 and no entity would be
        // stored alike. The rows take high slots, where an error of one at the end of a pool would
        // show.
        int32_t stored;
    } cases[] = {
        {SF_ENTITY, &g_entities[1023], 1024},
        {SF_CLIENT, &g_clients[3], 4},
        {SF_ACTOR, &g_actors[31], 32},
        {SF_SENTIENT, &g_sentients[35], 36},
        {SF_TURRET, &g_turrets[LAST_TURRET], 96},
        {SF_DESTRUCTIBLE, &g_serverDestructibles.records[511], 512},
        {SF_ENTITY, nullptr, 0},
    };
    for (const Case &c : cases)
    {
        alignas(4) uint8_t record[8] = {};
        alignas(4) uint8_t image[8] = {};
        memcpy(record, &c.pointer, sizeof(c.pointer));
        const SaveField field{0, c.type};
        WriteField1(&field, record, image);
        int32_t stored;
        memcpy(&stored, image, 4);
        EXPECT_EQ(c.stored, stored) << c.type;
        // Turns the number back into a pointer in place. The stream may be null because these
        // types keep nothing after the record's image.
        ReadField(&field, image, nullptr);
        void *back;
        memcpy(&back, image, sizeof(back));
        EXPECT_EQ(c.pointer, back) << c.type;
    }
}

TEST_F(ArchiveTest, AnActorsOwnAnimationScriptStoresMinusOneAndComesBackToItsOwnEntry)
{
    Actor *actor = &g_actors[0];
    // This pointer leads into the actor's own record and not into a shared script table, so it has
    // no table index to store.
    actor->animScriptEntry = &actor->customAnimScript;
    actor->grenadeAnimScript = &g_scr_data.dogAnimScripts.named[2];
    uint8_t *bytes = reinterpret_cast<uint8_t *>(actor);
    static uint8_t image[sizeof(Actor)];
    // WriteField1 reads from the live record and writes into the image, so the copy is what
    // receives the stored numbers and the actor keeps its pointers.
    memcpy(image, bytes, sizeof(image));
    const SaveField own{(int32_t)offsetof(Actor, animScriptEntry), SF_ANIMSCRIPT};
    const SaveField dog{(int32_t)offsetof(Actor, grenadeAnimScript), SF_ANIMSCRIPT};
    WriteField1(&own, bytes, image);
    WriteField1(&dog, bytes, image);
    int32_t stored[2];
    memcpy(&stored[0], image + own.offset, 4);
    memcpy(&stored[1], image + dog.offset, 4);
    EXPECT_EQ(-1, stored[0]);
    // The dog scripts are numbered from 149 on, the entry's index among them is 2, and the last 1
    // is the shift that keeps 0 for null, which gives 152.
    EXPECT_EQ(149 + 2 + 1, stored[1]);
    // The numbers are read into a different actor on purpose. A -1 must resolve to the entry of
    // the record being read, while the dog script must resolve to the same shared entry as before.
    Actor *other = &g_actors[1];
    uint8_t *otherBytes = reinterpret_cast<uint8_t *>(other);
    memcpy(otherBytes + own.offset, &stored[0], 4);
    memcpy(otherBytes + dog.offset, &stored[1], 4);
    ReadField(&own, otherBytes, nullptr);
    ReadField(&dog, otherBytes, nullptr);
    EXPECT_EQ(&other->customAnimScript, other->animScriptEntry);
    EXPECT_EQ(&g_scr_data.dogAnimScripts.named[2], other->grenadeAnimScript);
}

// The nodes a cover search left to hand out ("nextcovernode") lie past the
// actor's saved image. Whatever the slot holds when the save is loaded (a
// later search of the same actor, or nothing in a fresh session), the loaded
// actor offers no node that the saved one would not have offered.
TEST_F(ArchiveTest, ALoadedActorOffersNoCoverNodeThatItsSaveDidNotHold)
{
    struct Case
    {
        const char *what;
        // Changes the live actor between the save and the load, to stand for what its slot may
        // hold by then.
        void (*afterSave)(Actor *);
    } cases[] = {
        {"a search after the save",
         [](Actor *a)
         {
             // These nodes differ from the saved ones at both saved places, and there is one more
             // of them, so either a stale count or a stale entry shows up below.
             a->coverList[0] = Path_NodeAt(4);
             a->coverList[1] = Path_NodeAt(3);
             a->coverList[2] = Path_NodeAt(0);
             a->coverListCount = 3;
         }},
        {"a slot that starts clear", [](Actor *a) { memset(a->coverList, 0, sizeof(a->coverList)); }},
    };
    for (const Case &c : cases)
    {
        BuildLevel();
        Actor *axis = &g_actors[0];
        PathNode *const saved[2] = {Path_NodeAt(1), Path_NodeAt(2)};
        axis->coverList[0] = saved[0];
        axis->coverList[1] = saved[1];
        axis->coverListCount = 2;
        const std::vector<uint8_t> image = Save();
        c.afterSave(axis);
        ASSERT_EQ(-1, LoadImage(image).code) << c.what;
        // A load that empties the list passes too, as the loop below then has nothing to check. A
        // count of 2 passes only with both saved nodes in place: left over from the later search,
        // entry 1 would be node 3 instead of node 2.
        ASSERT_LE(axis->coverListCount, 2) << c.what;
        // Handed out from the end, as the cover search does.
        for (int i = axis->coverListCount - 1; i >= 0; --i)
            EXPECT_EQ(saved[i], axis->coverList[i]) << c.what << ": entry " << i;
    }
}

// A grenade an actor holds for a throw-back names its holder in its kind
// state: the save stores the holder's number + 1, never its address, and a
// stored number outside the pool is refused. Another kind's first word (a
// mover's deceleration time) is its own data and is kept as it is.
TEST_F(ArchiveTest, AHeldGrenadeStoresItsHoldersNumberAndOtherKindsKeepTheirData)
{
    enum
    {
        GRENADE_ENT = 75,
        MOVER_ENT = 76,
        // A pattern written into the field predictTime of the grenade, so that its record can be
        // found in the saved bytes without knowing the layout of the save.
        MARK = 0x5A5A1234,
    };
    struct Case
    {
        const char *what;
        int holder;        // entity number, -1 none
        int32_t damaged;   // written over the stored holder, 0 none
        int32_t stored;    // what the save holds
        // True when the load must raise the range error instead of finishing.
        bool refused;
    } cases[] = {
        {"held by the axis soldier", AXIS_ENT, 0, AXIS_ENT + 1, false},
        {"held by nobody", -1, 0, 0, false},
        {"a holder past the pool", AXIS_ENT, MAX_GENTITIES + 1, AXIS_ENT + 1, true},
    };
    // The distance from the holder to the mark within the record. The image keeps the record's
    // layout, so going back this far from the mark gives the stored holder.
    const size_t holderToMark = offsetof(MissileState, predictTime) - offsetof(MissileState, heldBy);
    for (const Case &c : cases)
    {
        BuildLevel();
        for (int num : {(int)GRENADE_ENT, (int)MOVER_ENT})
            memset(static_cast<void *>(&g_entities[num]), 0, sizeof(GameEntity));   // no record of a test before
        GameEntity *grenade = Use(GRENADE_ENT, "grenade");
        grenade->s.eType = ET_MISSILE;
        G_MissileState(grenade)->heldBy = c.holder >= 0 ? &g_entities[c.holder] : nullptr;
        G_MissileState(grenade)->predictTime = MARK;
        GameEntity *mover = Use(MOVER_ENT, "script_brushmodel");
        mover->s.eType = ET_SCRIPTMOVER;
        // The bits of 2.5 are 0x40200000, far outside the entity pool. If the save or the load
        // took this word for a holder, it would raise an error or change the value.
        mover->kind.mover.pos.moverDecelTime = 2.5f;
        std::vector<uint8_t> image = Save();
        const int32_t mark = MARK;
        size_t at = 0;
        // The search goes byte by byte, since nothing here promises that the record starts at a
        // multiple of four.
        while (at + 4 <= image.size() && memcmp(image.data() + at, &mark, 4))
            ++at;
        // If the mark is not found, the test must stop here, because the reads and the write below
        // count back from its place.
        ASSERT_LT(at + 4, image.size()) << c.what;
        int32_t stored;
        memcpy(&stored, image.data() + at - holderToMark, 4);
        EXPECT_EQ(c.stored, stored) << c.what;
        // The holder is stored as its number plus one, so MAX_GENTITIES is still the last entity
        // and one more is the first value out of range. The damage is done to the image after the
        // intact value has been checked.
        if (c.damaged)
            memcpy(image.data() + at - holderToMark, &c.damaged, 4);
        const testerrors::Raised raised = LoadImage(image);
        if (c.refused)
        {
            EXPECT_EQ(ERR_DROP, raised.code) << c.what;
            EXPECT_NE(std::string::npos, raised.message.find("ReadField: entity out of range")) << raised.message;
            // A refused load leaves no grenade to look at. The next round builds the level again
            // and clears both slots first.
            continue;
        }
        ASSERT_EQ(-1, raised.code) << c.what << ": " << raised.message;
        EXPECT_EQ(c.holder >= 0 ? &g_entities[c.holder] : nullptr, G_MissileState(&g_entities[GRENADE_ENT])->heldBy)
            << c.what;
        EXPECT_EQ(2.5f, g_entities[MOVER_ENT].kind.mover.pos.moverDecelTime) << c.what;
    }
}

TEST_F(ArchiveTest, AModelOfAnEmptySlotMapsToZeroAndOthersToTheirCurrentIndex)
{
    // After the reset each slot maps to itself, which the check of slot 7 relies on, as that slot
    // is never set.
    G_ResetModelMap();
    G_SetModelMapEntry(5, 0);
    G_SetModelMapEntry(6, 9);
    EXPECT_EQ(0, G_MapSavedModel(5));
    EXPECT_EQ(9, G_MapSavedModel(6));
    EXPECT_EQ(7, G_MapSavedModel(7));
    // 512 lies past the end of the map and must raise an error instead of reading beyond it.
    const testerrors::Raised raised = testerrors::RaiseOf([] { G_MapSavedModel(512); });
    EXPECT_EQ(ERR_DROP, raised.code);
    // The map is shared by the whole program, so entries left in it would change the models of
    // later loads.
    G_ResetModelMap();
}

// The record reader skips empty fields and runs of them; it must leave every
// record as reading each row of its table would, with the model map of a
// save whose slot 0 names a model as well as the identity.
TEST_F(ArchiveTest, TheRecordReaderGivesWhatReadingEveryRowGives)
{
    static GameEntity stored;
    memset(&stored, 0, sizeof(stored));
    // Leaves a run of empty model fields before entry 17 and another up to entry 30, so the reader
    // has to stop its skipping at the right place twice.
    stored.attachModelNames[17] = 4;
    stored.attachModelNames[30] = 5;
    // In an image a string field just has to be other than zero to say that a text follows. The id
    // itself is assigned on reading.
    stored.attachTagNames[30] = 1;   // a string follows the image
    stored.model = 6;
    stored.chainEnt = reinterpret_cast<GameEntity *>((uintptr_t)3);   // entity 2
    std::vector<uint8_t> image(sizeof(GameEntity));
    memcpy(image.data(), &stored, sizeof(stored));
    for (const char c : std::string("tag_weapon"))
        image.push_back((uint8_t)c);
    image.push_back(0);
    // The segment is the four length bytes, the record's image and then the tag's text with its
    // closing zero. The length counts all of them, its own four bytes included.
    std::vector<uint8_t> segment(4 + image.size());
    const int32_t length = (int32_t)segment.size();
    memcpy(segment.data(), &length, 4);
    memcpy(segment.data() + 4, image.data(), image.size());

    // With 0 an empty model field stays 0 and may be skipped. With 7 the same field must become 7,
    // so a reader that skips it gives a wrong record.
    for (const int slotZero : {0, 7})
    {
        SCOPED_TRACE(slotZero);
        G_ResetModelMap();
        G_SetModelMapEntry(0, slotZero);
        G_SetModelMapEntry(4, 9);
        static GameEntity fast, plain;
        // Each reader gets its own stream over the same bytes, so that their end positions can be
        // compared as well as their records.
        MemoryFile a{}, b{};
        MemFile_InitForReading(&a, segment.data(), (int)segment.size(), false, MEMFILE_PLAIN);
        MemFile_InitForReading(&b, segment.data(), (int)segment.size(), false, MEMFILE_PLAIN);
        G_ReadRecord(g_entitySaveFields, &fast, (int)sizeof(GameEntity), &a);
        // The plain way: the whole image first, then each row of the table in order. The order
        // matters, since a string row takes the next text from the stream.
        MemFile_ReadData(&b, (int)sizeof(GameEntity), &plain);
        for (const SaveField *field = g_entitySaveFields; field->type != SF_END; ++field)
            ReadField(field, reinterpret_cast<uint8_t *>(&plain), &b);
        EXPECT_EQ(0, memcmp(&fast, &plain, sizeof(GameEntity)));
        // Equal records are not enough. A reader that left the tag's text unread would start the
        // next record at the wrong byte.
        EXPECT_EQ(a.pos, b.pos);
        EXPECT_EQ(9, fast.attachModelNames[17]);
        EXPECT_EQ(slotZero, fast.attachModelNames[0]);
        EXPECT_STREQ("tag_weapon", Scr_StringFromId(fast.attachTagNames[30], SCRIPTINSTANCE_SERVER));
        EXPECT_EQ(&g_entities[2], fast.chainEnt);
        // Both readers took a reference of their own to the tag's string, so it is released once
        // for each.
        Scr_ReleaseString(fast.attachTagNames[30], SCRIPTINSTANCE_SERVER);
        Scr_ReleaseString(plain.attachTagNames[30], SCRIPTINSTANCE_SERVER);
    }
    G_ResetModelMap();
}

TEST_F(ArchiveTest, AnAnimationTreeOutsideTheScriptTreesStoresZeroAndLoadsWithout)
{
    // A tree from script memory, as every entity's tree is, over animations
    // that are no script's tree.
    static XAnim foreign{};
    GameEntity *ent = Use(70, "script_model");
    ent->animTree = Com_AllocAnimTree(&foreign);
    const std::vector<uint8_t> image = Save();
    const testerrors::Raised raised = LoadImage(image);
    ASSERT_EQ(-1, raised.code) << raised.message;
    // The entity itself comes back. Losing the tree must not cost the record that named it.
    EXPECT_TRUE(g_entities[70].inUse);
    EXPECT_EQ(nullptr, g_entities[70].animTree);
}

// An actor and a corpse whose model slot names a model the load cannot find
// are switched to the default actor model, each with the warning; a model
// entity of another type keeps its slot.
TEST_F(ArchiveTest, AnActorWhoseModelIsMissingAfterTheLoadGetsTheDefaultActorModel)
{
    BuildLevel();
    SV_ResetConfigstrings();   // the store a map spawn makes
    level.initializing = 1;    // registering models outside a builtin
    // The name gets a slot although no such model exists, which gives the save a model name that
    // the load will fail to find.
    const int missing = G_ModelIndex("nosuchsoldier");
    level.initializing = 0;
    g_entities[AXIS_ENT].model = (uint16_t)missing;
    g_entities[CORPSE_ENT].model = (uint16_t)missing;
    // The entity that is neither actor nor corpse. It has the same missing model, so it shows that
    // the switch goes by entity type.
    g_entities[DESTRUCTIBLE_ENT].model = (uint16_t)missing;
    const std::vector<uint8_t> image = Save();
    ASSERT_FALSE(image.empty());
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    level.initializing = 1;   // a load runs during the level start
    const testerrors::Raised raised = LoadImage(image);
    level.initializing = 0;
    Sys_SetConsoleCapture(nullptr);
    ASSERT_EQ(-1, raised.code) << raised.message;
    const std::string warning =
        "WARNING: actor model 'nosuchsoldier' couldn't be found! switching to default actor model.\n";
    size_t count = 0;
    // Each search starts one past the last hit, so a warning is counted once and the loop moves
    // on.
    for (size_t at = testconsole::g_console.find(warning); at != std::string::npos;
         at = testconsole::g_console.find(warning, at + 1))
        ++count;
    // One warning for the actor and one for the corpse. A third would mean that the destructible
    // was switched too.
    EXPECT_EQ(2u, count) << testconsole::g_console;
    char name[256];
    for (int num : {(int)AXIS_ENT, (int)CORPSE_ENT})
    {
        // The load may renumber the models, so the slot is turned back into a name before it is
        // compared.
        SV_GetConfigstring(CS_MODELS + g_entities[num].model, name, (int)sizeof(name));
        EXPECT_STREQ("defaultactor", name) << num;
    }
    SV_GetConfigstring(CS_MODELS + g_entities[DESTRUCTIBLE_ENT].model, name, (int)sizeof(name));
    EXPECT_STREQ("nosuchsoldier", name);
}

// A save from a level that kept more bodies holds them in slots past this
// level's "ai_corpseCount": the first frame after the load frees those, so
// that the limit holds again and no body stays out of the list's reach.
TEST_F(ArchiveTest, BodiesPastTheCorpseLimitGoAtTheFirstFrameAfterALoad)
{
    const Dvar *limit = Dvar_FindVar("ai_corpseCount");
    if (!limit)
        limit = Dvar_RegisterInt("ai_corpseCount", 5, 0, AI_MAX_CORPSES, 0, "test");
    // The limit is set in the dvar, in the corpse list and in the level alike, so that no older
    // value from another test decides how many bodies stay.
    Dvar_SetInt(limit, 5, DVAR_SOURCE_INTERNAL);
    Actor_SetCorpseLimit(5);
    level.corpseCount = 5;
    BuildLevel();   // a body in slot 0
    // A limit of 5 covers slots 0 to 4, so slot 7 lies beyond it.
    const int farSlot = 7;
    const int farBody = 31;
    GameEntity *body = Use(farBody, "actor_corpse");
    body->s.eType = ET_ACTOR_CORPSE;
    Actor_GetCorpseInfo(farSlot)->entnum = farBody;
    const std::vector<uint8_t> image = Save();
    ASSERT_EQ(-1, LoadImage(image).code);
    // The load keeps the extra body. Freeing it is left to the call below, so this check separates
    // the two steps.
    ASSERT_EQ(farBody, Actor_GetCorpseInfo(farSlot)->entnum);

    G_FreeCorpsesForSkinning();
    EXPECT_EQ(5, Actor_GetCorpseLimit());
    EXPECT_EQ(-1, Actor_GetCorpseInfo(farSlot)->entnum);
    EXPECT_FALSE(g_entities[farBody].inUse);
    // The body in slot 0 is within the limit and must outlive the trim.
    EXPECT_EQ(CORPSE_ENT, Actor_GetCorpseInfo(0)->entnum);
    EXPECT_TRUE(g_entities[CORPSE_ENT].inUse);
}

// The corpse list frees the entities its slots name (past the limit, when a
// new body needs room, after the load's trim): a slot naming an entity that
// is no body, or a body another slot holds, would free what the list does
// not own, so the save is refused.
TEST_F(ArchiveTest, CorpseSlotsThatNameNoBodyOfTheirOwnRefuseTheSave)
{
    const struct
    {
        const char *what;
        // The entity that slot 7 will name: a living actor, an unused entity, and the body that
        // BuildLevel has already put in slot 0.
        int entnum;
    } cases[] = {
        {"a corpse slot that names no body", AXIS_ENT},
        {"a corpse slot that names no body", 70},   // no entity there
        {"a body held by two corpse slots", CORPSE_ENT},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.entnum);
        BuildLevel();
        Actor_GetCorpseInfo(7)->entnum = c.entnum;
        const std::vector<uint8_t> image = Save();
        // The slot is emptied again once the image is made. The last check of the round can then
        // tell that the refused load did not write the bad number into it.
        Actor_GetCorpseInfo(7)->entnum = -1;
        ASSERT_FALSE(image.empty());
        EXPECT_TRUE(LoadIsRefusedFor(image, c.what)) << testconsole::g_console;
        EXPECT_EQ(-1, Actor_GetCorpseInfo(7)->entnum);
        ClearPools();
    }
}

// The level goes on from its saved time: the server takes it, wherever its
// clock stood before the load, and so does the physics clock, whose first
// step would otherwise cover the whole time from its own reset.
TEST_F(ArchiveTest, TheServerGoesOnFromTheSavedLevelTime)
{
    BuildLevel();
    level.time = 22850;
    const std::vector<uint8_t> image = Save();
    // One clock stands behind the saved time and one ahead of it, so a load that could only move
    // the clock forward would fail the second round.
    for (int before : {850, 40000})
    {
        SCOPED_TRACE(before);
        SV_SetServerTime(before);
        physTime = before;
        // Together with the line above, this leaves a gap between the two physics times that a
        // load must close.
        physPrevTime = 0;
        physFraction = 0.25f;
        ASSERT_EQ(-1, LoadImage(image).code);
        EXPECT_EQ(22850, SV_GetServerTime());
        EXPECT_EQ(22850, level.time);
        EXPECT_EQ(22850, physTime);
        // Both physics times equal the saved time, so the gap between them is 22850 - 22850 = 0
        // and the first step after the load does not cover the time before it.
        EXPECT_EQ(22850, physPrevTime);
        EXPECT_EQ(1.0f, physFraction);
    }
    // These clocks are globals that outlast the test, so they go back to zero for the next one.
    SV_SetServerTime(0);
    physTime = physPrevTime = 0;
}

// ---- the tables -----------------------------------------------------------

struct Listed
{
    const char *record;
    const SaveField *table;
    std::vector<SaveField> fields;    // every pointer and handle field a saved image holds
};

// Needs no level and so no fixture: it compares the constant save tables with field offsets. A
// pointer field missing from its table would be saved as a bare address, which means nothing after
// a load.
TEST(ArchiveTableTest, EveryPointerAndHandleFieldOfTheSavedRecordsIsInItsTable)
{
    auto row = [](size_t offset, int type) { return SaveField{(int32_t)offset, type}; };
    std::vector<SaveField> entity = {
        row(offsetof(GameEntity, ownerNum), SF_ENTHANDLE),      row(offsetof(GameEntity, client), SF_CLIENT),
        row(offsetof(GameEntity, actor), SF_ACTOR),             row(offsetof(GameEntity, sentient), SF_SENTIENT),
        row(offsetof(GameEntity, vehicle), SF_VEHICLE),         row(offsetof(GameEntity, turret), SF_TURRET),
        row(offsetof(GameEntity, destructible), SF_DESTRUCTIBLE), row(offsetof(GameEntity, creator), SF_ENTHANDLE),
        row(offsetof(GameEntity, chainEnt), SF_ENTITY),         row(offsetof(GameEntity, activator), SF_ENTITY),
        row(offsetof(GameEntity, missileTarget), SF_ENTHANDLE), row(offsetof(GameEntity, tagInfo), SF_TAGINFO),
        row(offsetof(GameEntity, tagChildren), SF_ENTITY),      row(offsetof(GameEntity, scriptedAnim), SF_BLOCK100),
        row(offsetof(GameEntity, animTree), SF_ANIMTREE),
    };
    std::vector<SaveField> actor = {
        row(offsetof(Actor, ent), SF_ENTITY),
        row(offsetof(Actor, sentient), SF_SENTIENT),
        row(offsetof(Actor, likelyEnemyNode), SF_PATHNODE),
        row(offsetof(Actor, animScriptEntry), SF_ANIMSCRIPT),
        row(offsetof(Actor, blockedBy), SF_ACTOR),
        row(offsetof(Actor, blockedByEntity), SF_ENTITY),
        row(offsetof(Actor, codeGoal.node), SF_PATHNODE),
        row(offsetof(Actor, codeGoal.volume), SF_ENTITY),
        row(offsetof(Actor, scriptGoal.node), SF_PATHNODE),
        row(offsetof(Actor, scriptGoal.volume), SF_ENTITY),
        row(offsetof(Actor, goalEntity), SF_ENTHANDLE),
        row(offsetof(Actor, fixedNodeSafeVolume), SF_ENTHANDLE),
        row(offsetof(Actor, chainnode), SF_PATHNODE),
        row(offsetof(Actor, grenadeAnimScript), SF_ANIMSCRIPT),
        row(offsetof(Actor, favoriteenemy), SF_SENTIENTHANDLE),
        row(offsetof(Actor, lastEnemySightNode), SF_PATHNODE),
        row(offsetof(Actor, grenade), SF_ENTHANDLE),
        row(offsetof(Actor, turret), SF_ENTITY),
        row(offsetof(Actor, pushEnt), SF_ENTHANDLE),
        row(offsetof(Actor, throwbackgrenadekilledoriginalowner), SF_ENTHANDLE),
        row(offsetof(Actor, animScriptThread), SF_OBJECT),
    };
    // An array of pointers needs a row for each element, one pointer size apart.
    for (int i = 0; i < ACTOR_COVER_CANDIDATES; ++i)
        actor.push_back(row(offsetof(Actor, coverCandidates) + i * sizeof(PathNode *), SF_PATHNODE));
    // Here the pointer sits inside a larger struct, so the rows start at its place in element 0
    // and go up by the size of the struct.
    for (int i = 0; i < ACTOR_SENTIENT_INFOS; ++i)
        actor.push_back(row(offsetof(Actor, sentientInfo[0].lastKnownNode) + i * sizeof(ActorSentientInfo), SF_PATHNODE));
    for (int i = 0; i < ACTOR_SUPPRESSORS; ++i)
        actor.push_back(row(offsetof(Actor, suppressors[0].sentient) + i * sizeof(ActorSuppressor), SF_SENTIENT));
    const Listed records[] = {
        {"GameEntity", g_entitySaveFields, entity},
        {"TagLinkInfo", g_tagInfoSaveFields,
         {row(offsetof(TagLinkInfo, parent), SF_ENTITY), row(offsetof(TagLinkInfo, next), SF_ENTITY)}},
        {"GameClient", g_clientSaveFields,
         {row(offsetof(GameClient, leanHitbox), SF_ENTITY), row(offsetof(GameClient, useHoldEnt), SF_ENTHANDLE),
          row(offsetof(GameClient, lookAtEnt), SF_ENTHANDLE)}},
        {"Actor", g_actorSaveFields, actor},
        {"Sentient", g_sentientSaveFields,
         {row(offsetof(Sentient, ent), SF_ENTITY), row(offsetof(Sentient, attacker), SF_ENTITY),
          row(offsetof(Sentient, syncedmeleetarget), SF_ENTHANDLE), row(offsetof(Sentient, enemy), SF_ENTHANDLE),
          row(offsetof(Sentient, entityTarget), SF_ENTHANDLE), row(offsetof(Sentient, node), SF_PATHNODE),
          row(offsetof(Sentient, prevnode), SF_PATHNODE), row(offsetof(Sentient, trackedNode), SF_PATHNODE),
          row(offsetof(Sentient, nearestNode), SF_PATHNODE), row(offsetof(Sentient, friendlyChainNode), SF_PATHNODE)}},
        {"TurretInfo", g_turretSaveFields,
         {row(offsetof(TurretInfo, targetEnt), SF_ENTHANDLE), row(offsetof(TurretInfo, currentTarget), SF_ENTHANDLE),
          row(offsetof(TurretInfo, userTarget), SF_SENTIENTHANDLE)}},
        {"BadPlace brush", g_badPlaceBrushSaveFields, {row(offsetof(BadPlaceBrush, volume), SF_ENTITY)}},
        {"Vehicle", g_vehicleSaveFields,
         {row(offsetof(Vehicle, targetEnt), SF_ENTHANDLE), row(offsetof(Vehicle, targetNames[0]), SF_STRING),
          row(offsetof(Vehicle, targetNames[1]), SF_STRING),
          row(offsetof(Vehicle, pathPos.switchNode.targetname), SF_STRING),
          row(offsetof(Vehicle, pathPos.switchNode.target), SF_STRING),
          row(offsetof(Vehicle, pathPos.switchNode.script_linkname), SF_STRING),
          row(offsetof(Vehicle, pathPos.switchNode.script_noteworthy), SF_STRING),
          row(offsetof(Vehicle, pathPos.savedNode.targetname), SF_STRING),
          row(offsetof(Vehicle, pathPos.savedNode.target), SF_STRING),
          row(offsetof(Vehicle, pathPos.savedNode.script_linkname), SF_STRING),
          row(offsetof(Vehicle, pathPos.savedNode.script_noteworthy), SF_STRING)}},
    };
    for (const Listed &r : records)
    {
        std::set<std::pair<int, int>> table;
        std::set<int> offsets;
        for (const SaveField *f = r.table; f->type != SF_END; ++f)
        {
            // Reading turns a number into a pointer in place. A second row for the same offset
            // would take that pointer for a number, so an offset may appear just once.
            EXPECT_TRUE(offsets.insert(f->offset).second) << r.record << " lists offset " << f->offset << " twice";
            table.insert({f->offset, f->type});
        }
        // Checks one direction: each listed field must be in the table with the same type, while
        // the table may hold rows that are not listed, such as plain strings.
        for (const SaveField &f : r.fields)
            EXPECT_TRUE(table.count({f.offset, f.type})) << r.record << " field at " << f.offset << " type " << f.type;
    }
    // Pins the size of the entity table at 31 + 31 + 24 = 86 rows. A row added or dropped without
    // being listed above is noticed here.
    EXPECT_EQ(31 + 31 + 24, SaveFields_Count(g_entitySaveFields)) << "31 models, 31 tags and 24 other fields";
}
}   // namespace
}   // namespace archivetest
