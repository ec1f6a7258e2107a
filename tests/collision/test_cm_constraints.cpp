// Rope bookkeeping between the map's constraint records, the script rope
// slots and freed game entities: what the clients are told.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "collision/cm_local.h"
#include "server/sv_local.h"
#include "tests/support/test_sv_ring.h"

namespace
{
// Its address serves as a joint pointer that is not null. The tests need just that difference, so
// the int itself is neither read nor written.
int jointMark;

MapConstraint Constraint(int kind, bool joint, int attach1, int id1, int attach2, int id2)
{
    MapConstraint c;
    memset(&c, 0, sizeof(c));
    c.kind = kind;
    c.ends[0].attachKind = attach1;
    c.ends[0].id = id1;
    c.ends[1].attachKind = attach2;
    c.ends[1].id = id2;
    c.joint = joint ? &jointMark : nullptr;
    // The zero from the memset would read as a real rope index, so "no rope" has to be set as -1.
    c.ropeIndex = -1;
    return c;
}

// With the defaults the second end hangs from the world, so Rope(true, ENTITY, 5) ties entity 5 at
// the first end alone.
MapConstraint Rope(bool joint, int attach1, int id1, int attach2 = MAP_CONSTRAINT_ATTACH_WORLD, int id2 = -1)
{
    return Constraint(MAP_CONSTRAINT_ROPE, joint, attach1, id1, attach2, id2);
}

const int WORLD = MAP_CONSTRAINT_ATTACH_WORLD;
const int DYNENT = MAP_CONSTRAINT_ATTACH_DYNENT;
const int ENTITY = MAP_CONSTRAINT_ATTACH_SCRIPT_ENTITY;

class ConstraintRefsTest : public ::testing::Test
{
protected:
    void SetUp() override { testsvring::Listen(); }
    void TearDown() override
    {
        // The records are vectors local to the test body and are gone when TearDown runs. Count
        // and pointer must be dropped before CM_ClearMapConstraintRefs, which writes to the joint
        // of the records it finds and would otherwise touch freed memory.
        cm_clipMap.mapConstraintCount = 0;
        cm_clipMap.mapConstraints = nullptr;
        CM_ClearMapConstraintRefs();
        testsvring::Unlisten();
    }
    // Lends the vector's storage to the clip map without copying it. The vector must stay alive
    // and must not grow while the map is in use, and it is not const because clearing the refs
    // writes to the records.
    void Use(std::vector<MapConstraint> &records)
    {
        cm_clipMap.mapConstraintCount = (int)records.size();
        cm_clipMap.mapConstraints = records.empty() ? nullptr : records.data();
    }
    // Collects the texts queued since the last Listen and checks each message's addressee and
    // reliability on the way.
    static std::vector<std::string> Sent()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < testsvring::Count(); ++i)
        {
            const testsvring::Queued *c = testsvring::Get(i);
            EXPECT_EQ(c->client, nullptr);   // every client
            EXPECT_EQ(c->reliable, 1);
            texts.push_back(c->text);
        }
        return texts;
    }
};

TEST_F(ConstraintRefsTest, RemovedEntityTellsTheClientsOnce)
{
    // The text ends in the number of the removed entity: 5 here, 174 in the reset test.
    const std::vector<std::string> once = {"# 78 5"}, none = {};
    struct Case
    {
        const char *what;
        std::vector<MapConstraint> records;
        std::vector<int> scriptSlots;     // entities of script ropes, in slot order
        std::vector<std::string> sent;
        // Counted from the first script slot, not from the start of the table.
        std::vector<int> slotsAfter;
    };
    // Map ropes are searched before script slots. Where the slots are {7, 5, 5}, the map rope has
    // no joint, so the search goes on to the slots, clears the first 5 to -1 and stops there,
    // leaving the second 5.
    const Case cases[] = {
        {"rope hangs from the entity at its first end", {Rope(true, ENTITY, 5)}, {}, once, {}},
        {"rope hangs from the entity at its second end", {Rope(true, WORLD, -1, ENTITY, 5)}, {}, once, {}},
        {"rope without a joint", {Rope(false, ENTITY, 5)}, {}, none, {}},
        {"a distance joint is no rope", {Constraint(MAP_CONSTRAINT_DISTANCE, true, ENTITY, 5, WORLD, -1)}, {}, none, {}},
        {"a dynamic entity's id is no entity number", {Rope(true, DYNENT, 5, DYNENT, 5)}, {}, none, {}},
        {"rope hangs from another entity", {Rope(true, ENTITY, 6, ENTITY, 4)}, {}, none, {}},
        {"the first rope stops the search",
         {Rope(true, ENTITY, 5), Rope(true, WORLD, -1, ENTITY, 5)}, {5}, once, {5}},
        {"a script rope's slot is cleared", {Rope(false, ENTITY, 5)}, {7, 5, 5}, once, {7, -1, 5}},
        {"a script rope of another entity", {}, {7, -1}, none, {7, -1}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<MapConstraint> records = c.records;
        Use(records);
        // Has to follow Use, because the reset counts the ropes among the records to place the
        // first script slot.
        CM_ResetMapConstraintRefs();
        int first = 0, end = 0;
        // With one map rope first is 1, so the slots {7, 5, 5} land at 1, 2 and 3.
        CM_GetScriptRopeSlotRange(&first, &end);
        for (int entity : c.scriptSlots)
            ASSERT_GE(CM_AddScriptRopeSlot(entity), 0);
        // Starts with an empty queue again, or the messages of earlier cases would be counted with
        // this one's.
        testsvring::Listen();
        CM_NotifyConstraintEntityRemoved(5);
        EXPECT_EQ(Sent(), c.sent);
        for (size_t i = 0; i < c.slotsAfter.size(); ++i)
            EXPECT_EQ(CM_GetScriptRopeSlot(first + (int)i), c.slotsAfter[i]) << "slot " << i;
    }
}

// Script ropes take the slots after the map's ropes, up to the table's end.
TEST_F(ConstraintRefsTest, ResetCountsTheMapRopes)
{
    // Two of the five records are ropes, one with a joint and one without. Both count, so the
    // first script slot is 2.
    std::vector<MapConstraint> records = {
        Constraint(MAP_CONSTRAINT_POINT, true, DYNENT, 0, WORLD, -1), Rope(true, ENTITY, 3),
        Constraint(MAP_CONSTRAINT_HINGE, false, DYNENT, 1, DYNENT, 2), Rope(false, WORLD, -1),
        Constraint(MAP_CONSTRAINT_DISTANCE, true, DYNENT, 1, WORLD, -1)};
    Use(records);
    CM_ResetMapConstraintRefs();
    ASSERT_EQ(CM_AddScriptRopeSlot(9), 2);
    CM_ResetMapConstraintRefs();   // a saved game read: the slots forget
    int first = -1, end = -1;
    CM_GetScriptRopeSlotRange(&first, &end);
    // The range is half-open: first equal to end means that there are no script ropes.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(end, 2);
    for (int slot = 0; slot < CM_SCRIPT_ROPE_SLOTS; ++slot)
        ASSERT_EQ(CM_GetScriptRopeSlot(slot), -1) << slot;
    // Entity numbers follow the slot numbers, so a removal can be traced to one slot: entity 174
    // sits in slot 74.
    for (int slot = 2; slot < CM_SCRIPT_ROPE_SLOTS; ++slot)
        ASSERT_EQ(CM_AddScriptRopeSlot(100 + slot), slot);
    EXPECT_EQ(CM_AddScriptRopeSlot(1), -1);
    CM_GetScriptRopeSlotRange(&first, &end);
    EXPECT_EQ(end, CM_SCRIPT_ROPE_SLOTS);
    CM_NotifyConstraintEntityRemoved(100 + 74);
    EXPECT_EQ(Sent(), std::vector<std::string>{"# 78 174"});
    EXPECT_EQ(CM_GetScriptRopeSlot(74), -1);

    // More map ropes than slots: no script rope fits, and a removal reads no slot.
    std::vector<MapConstraint> many(80, Rope(false, ENTITY, 4));
    Use(many);
    CM_ResetMapConstraintRefs();
    CM_GetScriptRopeSlotRange(&first, &end);
    // The start is the plain rope count even beyond the table, and end equals it, so a loop from
    // first to end runs zero times.
    EXPECT_EQ(first, 80);
    EXPECT_EQ(end, 80);
    EXPECT_EQ(CM_AddScriptRopeSlot(4), -1);
    // Drops the message about entity 174, which Sent would otherwise return again.
    testsvring::Listen();
    CM_NotifyConstraintEntityRemoved(4);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ConstraintRefsTest, ClearDropsEveryJointAndTheScriptRopes)
{
    std::vector<MapConstraint> records = {Rope(true, ENTITY, 5),
                                          Constraint(MAP_CONSTRAINT_HINGE, true, DYNENT, 1, WORLD, -1)};
    // Differs from the builder's -1, so a clear that also reset ropeIndex would show.
    records[0].ropeIndex = 0;
    Use(records);
    CM_ResetMapConstraintRefs();
    ASSERT_EQ(CM_AddScriptRopeSlot(6), 1);
    CM_ClearMapConstraintRefs();
    for (const MapConstraint &c : records)
        EXPECT_EQ(c.joint, nullptr);
    EXPECT_EQ(records[0].ropeIndex, 0);   // ropes are the physics side's
    int first = -1, end = -1;
    CM_GetScriptRopeSlotRange(&first, &end);
    // Clearing does not recount: a rope record is still in use, yet the range starts at 0, where a
    // reset would give 1.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 0);
    // Neither the jointless rope nor the slot outside the range speaks now.
    CM_NotifyConstraintEntityRemoved(5);
    CM_NotifyConstraintEntityRemoved(6);
    EXPECT_TRUE(Sent().empty());
}
} // namespace
