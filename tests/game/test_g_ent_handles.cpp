// Entity and sentient handles over the shared link-record pool, and the
// release of a record's references through its reference table.
#include "tests/game/g_pool_test_support.h"

#include <memory>

using namespace gpooltest;

namespace
{
using EntHandleTest = PoolTest;

// Both handles share one entity, so its list holds two records when the repeated set happens.
// Releasing a record and taking a new one could leave the free count unchanged, so the record
// index and the list head are compared as well.
TEST_F(EntHandleTest, SettingAHandleToItsOwnEntityLeavesThePoolAlone)
{
    GameEntity *ent = G_Spawn();
    EntHandle handle = {}, second = {};
    EntHandle_SetEnt(&handle, ent);
    EntHandle_SetEnt(&second, ent);
    // A handle stores the entity number plus one, which leaves 0 to mean "none": entity 5 would be
    // stored as 6.
    EXPECT_EQ(ent->s.number + 1, handle.number);
    EXPECT_EQ(ent, EntHandle_GetEnt(&handle));
    const EntHandle before = handle;
    const int freeCount = EntHandle_FreeCount();
    const uint16_t head = g_entHandleListHeads[ent->s.number];
    EntHandle_SetEnt(&handle, ent);
    EXPECT_EQ(freeCount, EntHandle_FreeCount());
    EXPECT_EQ(before.infoIndex, handle.infoIndex);
    EXPECT_EQ(head, g_entHandleListHeads[ent->s.number]) << "the list was not touched";
    EntHandle_SetEnt(&second, nullptr);
    EntHandle_SetEnt(&handle, nullptr);
    EXPECT_EQ(0, handle.number);
    EXPECT_EQ(0, handle.infoIndex);
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&handle));
    // An empty pool has ENT_HANDLE_COUNT - 1 free records, not ENT_HANDLE_COUNT, because infoIndex
    // 0 is kept to mean "no record".
    EXPECT_EQ(ENT_HANDLE_COUNT - 1, EntHandle_FreeCount());
    EXPECT_EQ(0, g_entHandleListHeads[ent->s.number]);
}

// A move has to unlink the record from the old entity's list before linking under the new one. The
// second handle, stays, keeps A's list non-empty, so freeing A still has a list to walk and would
// clear the moved handle if its record were left there.
TEST_F(EntHandleTest, MovingAHandleLeavesTheOldEntityWithoutItsRecord)
{
    GameEntity *a = G_Spawn();
    GameEntity *b = G_Spawn();
    EntHandle handle = {}, stays = {};
    EntHandle_SetEnt(&stays, a);
    EntHandle_SetEnt(&handle, a);
    EntHandle_SetEnt(&handle, b);
    EXPECT_EQ(b->s.number + 1, handle.number);
    // Two handles are set, so two records are out of the ENT_HANDLE_COUNT - 1 usable ones; the
    // move itself must not cost a third.
    EXPECT_EQ(ENT_HANDLE_COUNT - 3, EntHandle_FreeCount());
    G_FreeEntity(a);
    EXPECT_EQ(0, stays.number);
    EXPECT_EQ(b->s.number + 1, handle.number) << "freeing A does not reach the moved handle";
    G_FreeEntity(b);
    EXPECT_EQ(0, handle.number);
    EXPECT_EQ(ENT_HANDLE_COUNT - 1, EntHandle_FreeCount());
}

// The handles under test live inside other entities, so freeing the target has to reach them
// through the target's list and not through the target's own fields.
TEST_F(EntHandleTest, FreeingAnEntityReleasesEveryHandleThatNamesIt)
{
    GameEntity *target = G_Spawn();
    GameEntity *holders[3] = {G_Spawn(), G_Spawn(), G_Spawn()};
    EntHandle_SetEnt(&holders[0]->ownerNum, target);
    EntHandle_SetEnt(&holders[1]->creator, target);
    EntHandle_SetEnt(&holders[2]->missileTarget, target);
    EntHandle unrelated = {};
    EntHandle_SetEnt(&unrelated, holders[0]);
    // A record given back from the middle of the ring before the free.
    EntHandle middle = {};
    EntHandle_SetEnt(&middle, target);
    EntHandle_SetEnt(&middle, nullptr);
    // Four records are in use here: three held by the holders and one by unrelated. The one taken
    // for middle has already come back.
    ASSERT_EQ(ENT_HANDLE_COUNT - 5, EntHandle_FreeCount());
    G_FreeEntity(target);
    EXPECT_EQ(0, holders[0]->ownerNum.number);
    EXPECT_EQ(0, holders[1]->creator.infoIndex);
    EXPECT_EQ(0, holders[2]->missileTarget.number);
    EXPECT_EQ(holders[0]->s.number + 1, unrelated.number);
    EXPECT_EQ(ENT_HANDLE_COUNT - 2, EntHandle_FreeCount()) << "three records came back";
    // The records are usable again, and freeing the holders gives back theirs.
    EntHandle_SetEnt(&holders[1]->ownerNum, holders[2]);
    // This free works from the other side: the entity going away owns the handle, so its ownerNum
    // record must return to the pool although holders[2] stays alive.
    G_FreeEntity(holders[1]);
    G_FreeEntity(holders[0]);
    EXPECT_EQ(0, unrelated.number);
    EXPECT_EQ(ENT_HANDLE_COUNT - 1, EntHandle_FreeCount());
}

TEST_F(EntHandleTest, PoolHoldsExactly4095Handles)
{
    GameEntity *ents[2] = {G_Spawn(), G_Spawn()};
    // The trailing parentheses zero the array, so each handle starts as "none" before
    // EntHandle_SetEnt looks at it.
    std::unique_ptr<EntHandle[]> handles(new EntHandle[ENT_HANDLE_COUNT]());
    for (int i = 0; i < ENT_HANDLE_COUNT - 1; ++i)
        EntHandle_SetEnt(&handles[i], ents[i & 1]);
    EXPECT_EQ(0, EntHandle_FreeCount());
    // The pool is empty, so one more handle raises a drop error, and the refused handle must still
    // read as "none".
    Raised raised = RaiseOf([&] { EntHandle_SetEnt(&handles[ENT_HANDLE_COUNT - 1], ents[0]); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("ENT_HANDLE_COUNT exceeded - increase size", raised.message);
    EXPECT_EQ(0, handles[ENT_HANDLE_COUNT - 1].number);
    // Moving a full pool's handle fails too, but leaves it at none rather
    // than at the record it gave back.
    raised = RaiseOf([&] { EntHandle_SetEnt(&handles[0], ents[1]); });
    // A code of -1 means nothing was raised. The move succeeds with no free records because the
    // handle's old record is released before a new one is taken.
    EXPECT_EQ(-1, raised.code) << "its own record came back first";
    G_FreeEntity(ents[0]);
    // With 4096 as the count, the loop gave ents[0] the 2048 even slots and ents[1] the 2047 odd
    // ones. Moving handles[0] leaves ents[0] with 2047, which is 4096 / 2 - 1.
    EXPECT_EQ(ENT_HANDLE_COUNT / 2 - 1, EntHandle_FreeCount());
    G_FreeEntity(ents[1]);
    EXPECT_EQ(ENT_HANDLE_COUNT - 1, EntHandle_FreeCount());
    for (int i = 0; i < ENT_HANDLE_COUNT; ++i)
        ASSERT_EQ(0, handles[i].number) << i;
    // Every record given back by the frees serves again.
    GameEntity *again = G_Spawn();
    raised = RaiseOf(
        [&]
        {
            for (int i = 0; i < ENT_HANDLE_COUNT - 1; ++i)
                EntHandle_SetEnt(&handles[i], again);
        });
    EXPECT_EQ(-1, raised.code) << raised.message;
    EXPECT_EQ(0, EntHandle_FreeCount());
    G_FreeEntity(again);
}

// Sentients are identified by their position in the pool, so raw 40-byte slots are enough: slot 7
// is stored as 8 and slot 35 as 36. They draw records from the same pool as entity handles but
// have their own list heads.
TEST_F(EntHandleTest, SentientHandlesFollowTheSentientLists)
{
    static uint8_t sentients[MAX_SENTIENTS][40];
    G_SetSentientPool(reinterpret_cast<Sentient *>(sentients), 40);
    SentientHandle a = {}, b = {};
    EntHandle_SetSentient(&a, reinterpret_cast<Sentient *>(sentients[7]));
    EntHandle_SetSentient(&b, reinterpret_cast<Sentient *>(sentients[7]));
    EXPECT_EQ(8, a.number);
    EXPECT_NE(0, g_sentientHandleListHeads[7]);
    EntHandle_SetSentient(&b, reinterpret_cast<Sentient *>(sentients[35]));
    EXPECT_EQ(36, b.number);
    // Dissociating clears each handle still on the list and zeroes the head. Handle b moved to
    // slot 35 earlier, so it must survive.
    EntHandle_DissociateList(&g_sentientHandleListHeads[7]);
    EXPECT_EQ(0, a.number);
    EXPECT_EQ(36, b.number);
    EXPECT_EQ(0, g_sentientHandleListHeads[7]);
    EntHandle_SetSentient(&b, nullptr);
    EXPECT_EQ(ENT_HANDLE_COUNT - 1, EntHandle_FreeCount());
    // The sentient pool is global state, so it is unset here before another test runs.
    G_SetSentientPool(nullptr, 0);
}

// A record with one field of each kind that the release acts on, and one
// it leaves alone.
struct Holder
{
    ScrStringId name;
    uint16_t spare;
    EntHandle owner;
    SentientHandle enemy;
    // This field has a row in the table, yet the release must leave the pointer as it was.
    GameEntity *link;
};
// Each row pairs a byte offset within the record with the kind of reference stored there; the
// REF_END row ends the table.
const RecordRefField holderFields[] = {
    {(int)offsetof(Holder, name), REF_SCRIPT_STRING},
    {(int)offsetof(Holder, owner), REF_ENTHANDLE},
    {(int)offsetof(Holder, enemy), REF_SENTIENTHANDLE},
    {(int)offsetof(Holder, link), REF_ENTITY},
    {0, REF_END},
};

// The release runs twice over the same record. The first pass must zero each field it releases, or
// the second would drop the string reference again or return a handle record twice.
TEST_F(EntHandleTest, ReleasingReferencesClearsThemOnceAndLeavesOtherKinds)
{
    static uint8_t sentients[MAX_SENTIENTS][40];
    G_SetSentientPool(reinterpret_cast<Sentient *>(sentients), 40);
    GameEntity *ent = G_Spawn();
    const ScrStringId name = Str("holder_name");
    Holder holder = {};
    holder.name = Str("holder_name");
    holder.link = ent;
    EntHandle_SetEnt(&holder.owner, ent);
    EntHandle_SetSentient(&holder.enemy, reinterpret_cast<Sentient *>(sentients[3]));
    // The count covers both the local name and the holder's field. If it is 2 here, it must be 1
    // after the first pass and still 1 after the second.
    const unsigned refs = Refs(name);
    for (int pass = 0; pass < 2; ++pass)
    {
        G_FreeFieldReferences(holderFields, &holder);
        EXPECT_EQ(0, holder.name) << pass;
        EXPECT_EQ(refs - 1, Refs(name)) << "released once only, pass " << pass;
        EXPECT_EQ(0, holder.owner.number);
        EXPECT_EQ(0, holder.enemy.infoIndex);
        EXPECT_EQ(ent, holder.link);
        EXPECT_EQ(ENT_HANDLE_COUNT - 1, EntHandle_FreeCount());
        EXPECT_EQ(0, g_entHandleListHeads[ent->s.number]);
        EXPECT_EQ(0, g_sentientHandleListHeads[3]);
    }
    G_SetSentientPool(nullptr, 0);
}

// The table is what drives the release, so the counts per kind act as a guard: adding or dropping
// a reference field means updating the table and these totals together.
TEST_F(EntHandleTest, EntityTableNamesEveryReferenceField)
{
    int strings = 0, handles = 0, models = 0, pointers = 0;
    int rows = 0;
    for (const RecordRefField *row = g_entityRefFields; row->kind != REF_END; ++row, ++rows)
    {
        ASSERT_LT(row->offset, (int)sizeof(GameEntity));
        strings += row->kind == REF_SCRIPT_STRING;
        handles += row->kind == REF_ENTHANDLE;
        models += row->kind == REF_MODEL;
        pointers += row->kind == REF_ENTITY;
    }
    EXPECT_EQ(5 + 31 + 3, strings);
    EXPECT_EQ(3, handles) << "the owner, the creator (a missile's parent) and the missile's target";
    EXPECT_EQ(1 + 31, models);
    EXPECT_EQ(3, pointers);
    // Every string field of the entity is let go when it is freed.
    GameEntity *ent = G_Spawn();
    const ScrStringId tag = Str("tag_flash");
    ent->attachTagNames[30] = Str("tag_flash");
    ent->lookAtText = Str("tag_flash");
    const unsigned refs = Refs(tag);
    G_FreeEntity(ent);
    // Two fields held the string, one an array element and one a plain member. The reference
    // behind the local tag remains.
    EXPECT_EQ(refs - 2, Refs(tag));
}

// Freeing skips stretches of fields that hold nothing, so each string and
// handle field is tried alone: a reference in any one of them, first, middle
// or last of its stretch, is still given back.
TEST_F(EntHandleTest, FreeingAnEntityGivesBackEachReferenceFieldAlone)
{
    // The target outlives the whole loop, so its list head shows after each free whether a handle
    // was left linked.
    GameEntity *target = G_Spawn();
    const ScrStringId probe = Str("ref_probe");
    for (const RecordRefField *row = g_entityRefFields; row->kind != REF_END; ++row)
    {
        if (row->kind != REF_SCRIPT_STRING && row->kind != REF_ENTHANDLE)
            continue;
        GameEntity *ent = G_Spawn();
        // If both were the same entity, freeing it would clear the handle through its own list and
        // hide a field that the release missed.
        ASSERT_NE(target, ent);
        uint8_t *field = reinterpret_cast<uint8_t *>(ent) + row->offset;
        const unsigned refs = Refs(probe);
        if (row->kind == REF_SCRIPT_STRING)
        {
            // The classname is set through Scr_ReplaceString, which takes its own reference to
            // probe. The other fields store the id that Str returns along with a new reference, so
            // both paths raise the count by one.
            if (row->offset == (int)offsetof(GameEntity, classname))
                Scr_ReplaceString(SCRIPTINSTANCE_SERVER, probe, &ent->classname);
            else
                *reinterpret_cast<ScrStringId *>(field) = Str("ref_probe");
            ASSERT_EQ(refs + 1, Refs(probe));
        }
        else
        {
            EntHandle_SetEnt(reinterpret_cast<EntHandle *>(field), target);
            // Checking that the handle is linked first gives the later zero check its meaning.
            ASSERT_NE(0, g_entHandleListHeads[target->s.number]);
        }
        G_FreeEntity(ent);
        EXPECT_EQ(refs, Refs(probe)) << "string at " << row->offset;
        EXPECT_EQ(0, g_entHandleListHeads[target->s.number]) << "handle at " << row->offset;
        // This holds for string rows too, since no handle should be in use between iterations.
        EXPECT_EQ(ENT_HANDLE_COUNT - 1, EntHandle_FreeCount()) << "handle at " << row->offset;
    }
}
}   // namespace
