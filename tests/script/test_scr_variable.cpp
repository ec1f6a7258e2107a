// Script variables and objects: a randomized run of the variable interface
// against a plain model of (parent, name) -> value with the pools'
// invariants checked after every step, and the edge cases of ids, keys,
// reference counts, entity objects and exhaustion.
#include "scr_test_support.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

// The entries are read in two roles. At an id, index names the record it maps to and prev links to
// the neighbouring id; at a record, stat, name, value, next and nextSibling describe the child.
// Child(Child(id)->index) therefore goes from an id to its data, and a child can change its id
// while its record stays put.
ScrVariable *Child(unsigned n)
{
    return Scr_ChildEntry(kInst, n);
}

struct Model
{
    // Per parent: names in sibling order (newest first) and their values.
    std::map<unsigned, std::vector<unsigned>> order;
    // Keyed by {parent, name}. It must hold exactly the names listed in order, since its size is
    // compared with the number of hashed children.
    std::map<std::pair<unsigned, unsigned>, int> values;
    // Record numbers, not ids: Scr_AllocChildVariable hands out a record.
    std::set<unsigned> loose;   // records outside the hash
};

// Checks every structure of the child pool against the model.
::testing::AssertionResult PoolsAgree(const Model &model)
{
    std::vector<int> mappedBy(VARIABLELIST_CHILD_COUNT + 1, 0);
    for (unsigned id = 1; id <= VARIABLELIST_CHILD_COUNT; ++id)
    {
        // Ids and records must pair one to one. The range test comes first so that a bad number
        // never indexes mappedBy, and the increment yields nonzero the second time a record turns
        // up.
        unsigned r = Child(id)->index;
        if (r < 1 || r > VARIABLELIST_CHILD_COUNT || mappedBy[r]++)
            return ::testing::AssertionFailure() << "id " << id << " maps to record " << r << " twice or out of range";
    }
    // Free list: circular, consistent previous links, free records only.
    int freeCount = 0;
    unsigned prev = 0;
    // The low 16 bits of a free record's value hold the next free id. Entry 0 is the list's head,
    // so id 0 ends the walk.
    for (unsigned id = Child(0)->u.value & 0xFFFF; id; id = Child(Child(id)->index)->u.value & 0xFFFF)
    {
        if (++freeCount > VARIABLELIST_CHILD_COUNT)
            return ::testing::AssertionFailure() << "free list loops";
        if (Child(id)->prev != prev)
            return ::testing::AssertionFailure() << "free id " << id << " has a wrong previous link";
        const ScrVariable *r = Child(Child(id)->index);
        // The link back: a free record's next names the id that maps to it.
        if (Scr_EntryStat(r) != VAR_STAT_FREE || r->next != id)
            return ::testing::AssertionFailure() << "free id " << id << " maps to a record in use or unlinked";
        prev = id;
    }
    // The head's prev names the last free id, or 0 when the list is empty.
    if (Child(0)->prev != prev)
        return ::testing::AssertionFailure() << "free list head has a wrong last link";
    // One child is in use even when the model is empty, hence the 1.
    size_t used = model.values.size() + model.loose.size() + 1;   // the scratch variable
    if ((size_t)(VARIABLELIST_CHILD_COUNT - freeCount) != used)
        return ::testing::AssertionFailure() << "children in use " << VARIABLELIST_CHILD_COUNT - freeCount
                                             << ", model " << used;
    // Chains: each head sits at its bucket id; members are movable.
    size_t hashed = 0;
    for (unsigned h = 1; h <= VARIABLELIST_CHILD_COUNT; ++h)
    {
        // A chain is entered only at an id whose record is a head. The other ids are skipped here
        // and reached through their chain.
        const ScrVariable *head = Child(Child(h)->index);
        if (Scr_EntryStat(head) != VAR_STAT_HEAD)
            continue;
        int steps = 0;
        // Chains are circular lists of ids, so the walk ends on coming back to h; a lone head has
        // its own id as next. The step limit catches a ring that never returns to h.
        for (unsigned id = h;;)
        {
            ++hashed;
            if (++steps > 1000)
                return ::testing::AssertionFailure() << "chain " << h << " loops";
            id = Child(Child(id)->index)->next;
            if (id == h)
                break;
            if (Scr_EntryStat(Child(Child(id)->index)) != VAR_STAT_MOVABLE)
                return ::testing::AssertionFailure() << "member " << id << " of chain " << h << " is not movable";
        }
    }
    // A child that dropped out of its chain, or one that the model does not have, makes the two
    // counts differ.
    if (hashed != model.values.size())
        return ::testing::AssertionFailure() << "hashed " << hashed << ", model " << model.values.size();
    for (unsigned r : model.loose)
        if (Scr_EntryStat(Child(r)) != VAR_STAT_EXTERNAL || Child(Child(r)->next)->index != r)
            return ::testing::AssertionFailure() << "loose record " << r << " lost its back link";
    // Every modelled child is found with its value; sibling lists match.
    for (const auto &entry : model.order)
    {
        unsigned parent = entry.first;
        unsigned expectPrev = 0;
        // The parent stores its first child as a record number, while children link to one another
        // by id, so the walk below has to convert.
        unsigned record = Scr_ObjectEntry(kInst, parent)->nextSibling;
        for (unsigned name : entry.second)
        {
            // Each child is reached by two separate routes, the hash lookup and the sibling list,
            // and both must arrive at the same record.
            unsigned id = Scr_FindChildVariable(kInst, name, Scr_ChildBucket(parent, name));
            if (!id || Child(id)->index != record)
                return ::testing::AssertionFailure() << "child " << name << " of " << parent << " out of order";
            const ScrVariable *v = Child(record);
            if (Scr_EntryName(v) != name || Scr_EntryType(v) != SCR_TYPE_INT ||
                v->u.intValue != model.values.at({parent, name}))
                return ::testing::AssertionFailure() << "child " << name << " of " << parent << " has a wrong value";
            if (Scr_EntryStat(v) == VAR_STAT_HEAD) {
                if (id != Scr_ChildBucket(parent, name))
                    return ::testing::AssertionFailure() << "head " << name << " not at its bucket";
            }
            // The first child has 0 here; each later one has the id of its newer neighbour, not
            // its record.
            if (Child(id)->prev != expectPrev)
                return ::testing::AssertionFailure() << "child " << name << " of " << parent << " has a wrong prev";
            expectPrev = id;
            // nextSibling is an id, with 0 at the end; it is turned into a record number for the
            // next comparison.
            record = v->nextSibling ? Child(v->nextSibling)->index : 0;
        }
        if (record)
            return ::testing::AssertionFailure() << "parent " << parent << " has more children than modelled";
        // For a parent, prev is the record number of its oldest child, or 0 when it has none.
        unsigned last = Scr_ObjectEntry(kInst, parent)->prev;
        if (last != (expectPrev ? Child(expectPrev)->index : 0))
            return ::testing::AssertionFailure() << "parent " << parent << " has a wrong last child";
        if (Scr_GetObjectType(kInst, parent) == SCR_TYPE_ARRAY && Scr_GetArraySize(kInst, parent) != entry.second.size())
            return ::testing::AssertionFailure() << "array " << parent << " counts a wrong size";
    }
    return ::testing::AssertionSuccess();
}

class VariableTest : public ScrDataTest
{
protected:
    void SetUp() override
    {
        ScrDataTest::SetUp();
        Scr_InitInstance(kInst);
        Scr_InitInstance(SCRIPTINSTANCE_CLIENT);
        // Taken after both instances are set up, so the tests compare with the count at their own
        // start and not with the size of the pool.
        freeObjects = Scr_FreeObjectCount(kInst);
    }
    int freeObjects = 0;
};

// Each step picks an operation by chance, applies it to the script pools and to the model alike,
// then compares the two. The seed is fixed, so a failing step number comes back on every run.
TEST_F(VariableTest, RandomRunAgreesWithAPlainModel)
{
    std::mt19937 rng(1234);
    Model model;
    std::vector<unsigned> parents;
    // Names close together and parents close together make buckets collide
    // and chains cross each other's slots.
    auto randomName = [&](unsigned parent) -> unsigned {
        switch (rng() % 4)
        {
        case 0: return 1 + rng() % 40;                                       // string range
        case 1: return Scr_IntKeyName((int)(rng() % 40) - 20);               // integer keys
        // Cancels the parent out of the bucket sum, so that different parents meet in buckets 2 to
        // 41. With parent 10 and a draw of 5 the name is 65529; the sum 65539 modulo 65533 is 6,
        // which is bucket 7.
        case 2: return 1 + (rng() % 40 + 65533 - parent % 65533) % 65533;    // aims at low buckets
        default: return VAR_OBJECT_KEY_BASE + 1 + rng() % 30;                 // object keys (structs only)
        }
    };
    for (int step = 0; step < 3000; ++step)
    {
        unsigned op = rng() % 100;
        // Below three parents a step always creates one, so the branches that pick a parent never
        // draw from an empty list.
        if (parents.size() < 3 || op < 4)
        {
            unsigned p = rng() % 3 ? Scr_AllocStruct(kInst) : Scr_AllocArray(kInst);
            parents.push_back(p);
            // Adds an empty entry, so that a parent without children is compared too.
            model.order[p];
        }
        else if (op < 55)
        {
            unsigned p = parents[rng() % parents.size()];
            unsigned name = randomName(p);
            // The random names include strings and object keys; for an array they are folded into
            // integer keys 0 to 49.
            if (Scr_GetObjectType(kInst, p) == SCR_TYPE_ARRAY && !Scr_IsIntKeyName(name))
                name = Scr_IntKeyName((int)(name % 50));
            int value = (int)(rng() % 1000);
            // Read before the call, which may create the child and hide whether it was new.
            bool existed = model.values.count({p, name}) != 0;
            // Scr_GetVariable finds or creates. The other half takes the two separate calls, where
            // Scr_GetNewVariable is used only for a name known to be absent.
            unsigned record = rng() % 2 ? Scr_GetVariable(kInst, p, name)
                                        : (existed ? Scr_FindVariable(p, name, kInst) : Scr_GetNewVariable(kInst, name, p));
            Scr_SetVariableValue(kInst, {(uint32_t)value, SCR_TYPE_INT}, record);
            if (!existed)
                model.order[p].insert(model.order[p].begin(), name);
            model.values[{p, name}] = value;
        }
        else if (op < 75)
        {
            unsigned p = parents[rng() % parents.size()];
            auto &names = model.order[p];
            // Nothing has changed at this point, so skipping the comparison loses nothing.
            if (names.empty())
                continue;
            unsigned name = rng() % 3 ? names[rng() % names.size()] : names.front();
            // The newest child can leave by either route, and both must have the same effect.
            if (name == names.front() && rng() % 2)
                Scr_RemoveFirstChild(kInst, p);
            else
                Scr_RemoveVariable(name, kInst, p);
            names.erase(std::find(names.begin(), names.end(), name));
            model.values.erase({p, name});
        }
        else if (op < 80)
        {
            unsigned p = parents[rng() % parents.size()];
            unsigned name = randomName(p);
            Scr_SafeRemoveVariable(name, kInst, p);   // absent or not
            auto &names = model.order[p];
            auto it = std::find(names.begin(), names.end(), name);
            if (it != names.end())
            {
                names.erase(it);
                model.values.erase({p, name});
            }
        }
        else if (op < 90)
        {
            if (rng() % 2 || model.loose.empty())
            {
                unsigned r = Scr_AllocChildVariable(kInst);
                model.loose.insert(r);
            }
            else
            {
                auto it = model.loose.begin();
                std::advance(it, rng() % model.loose.size());
                // Frees the record before the iterator is erased, as the call still reads through
                // it.
                Scr_FreeUnhashedChild(*it, kInst);
                model.loose.erase(it);
            }
        }
        else if (op < 93)
        {
            // Releasing the only holder frees the object with its children.
            size_t i = rng() % parents.size();
            unsigned p = parents[i];
            // The children here hold only ints, so no other object goes with this one. The model
            // drops the values first because it needs the list of names to find them.
            Scr_ReleaseObject(p, kInst);
            for (unsigned name : model.order[p])
                model.values.erase({p, name});
            model.order.erase(p);
            parents.erase(parents.begin() + (long)i);
        }
        else
        {
            unsigned p = parents[rng() % parents.size()];
            unsigned name = randomName(p);
            unsigned record = Scr_FindVariable(p, name, kInst);
            // An absent name must give record 0, and looking it up must not create it: the
            // comparison below would count the extra child.
            ASSERT_EQ(model.values.count({p, name}) != 0, record != 0) << "step " << step;
        }
        ASSERT_TRUE(PoolsAgree(model)) << "step " << step;
    }
    for (unsigned p : parents)
        Scr_ReleaseObject(p, kInst);
    for (unsigned r : model.loose)
        Scr_FreeUnhashedChild(r, kInst);
    EXPECT_EQ(freeObjects, Scr_FreeObjectCount(kInst));
    // An empty model still expects the one scratch variable in use and every other child back on
    // the free list.
    EXPECT_TRUE(PoolsAgree(Model()));
}

// The bucket is computed without a division: it must be the sum modulo the
// hash size, plus 1, for every name a child can have (24 bits) under the
// lowest and highest parents.
TEST(VariableBucketTest, BucketIsTheSumModuloTheHashSizePlusOne)
{
    // The hash size is 65533, so parent 65532 with name 0 gives bucket 65533 and with name 1 wraps
    // round to bucket 1.
    for (unsigned parent : {0u, 1u, 2u, 65532u, (unsigned)VARIABLELIST_OBJECT_COUNT, 65535u})
    {
        for (unsigned name = 0; name <= VAR_NAME_MASK; ++name)
        {
            // A plain comparison rather than an EXPECT, as it runs about 100 million times. One
            // failure per parent is reported, then the next parent is tried.
            if (Scr_ChildBucket(parent, name) != (name + parent) % VARIABLELIST_CHILD_HASH + 1)
            {
                ADD_FAILURE() << "parent " << parent << " name " << name;
                break;
            }
        }
    }
}

TEST_F(VariableTest, CollidingBucketsKeepRecordsValuesAndOrder)
{
    unsigned a = Scr_AllocStruct(kInst);
    unsigned b = Scr_AllocStruct(kInst);
    // Two children of a in one bucket; then a child of b whose bucket is
    // the id that a's chain member took.
    unsigned r1 = Scr_GetVariable(kInst, a, 100);
    // Adding the hash size leaves the sum modulo it unchanged, so this child meets the first one
    // in its bucket and must take another id.
    unsigned r2 = Scr_GetVariable(kInst, a, 100 + 65533);
    Scr_SetVariableValue(kInst, {1, SCR_TYPE_INT}, r1);
    Scr_SetVariableValue(kInst, {2, SCR_TYPE_INT}, r2);
    unsigned memberId = Scr_FindChildVariable(kInst, 100 + 65533, Scr_ChildBucket(a, 100 + 65533));
    ASSERT_NE(Scr_ChildBucket(a, 100), memberId);
    // Solves the bucket formula for the name. With b = 2 and memberId = 500 it gives 497, and (497
    // + 2) % 65533 + 1 is 500 again.
    unsigned nameForB = (memberId - 1 + 65533 - b % 65533) % 65533;
    // The new child must be head at memberId, so a's member has to move to another id. Its record
    // r2 must stay valid, since callers hold on to record numbers.
    unsigned r3 = Scr_GetVariable(kInst, b, nameForB);
    Scr_SetVariableValue(kInst, {3, SCR_TYPE_INT}, r3);
    EXPECT_EQ(r1, Scr_FindVariable(a, 100, kInst));
    EXPECT_EQ(r2, Scr_FindVariable(a, 100 + 65533, kInst)) << "the moved member keeps its record";
    EXPECT_EQ(r3, Scr_FindVariable(b, nameForB, kInst));
    EXPECT_EQ(2, Child(r2)->u.intValue);
    // Removing the head leaves the other findable, order unchanged.
    Scr_RemoveVariable(100, kInst, a);
    // Lookup starts at the bucket id that the removed head occupied, so the remaining member must
    // now be reachable from there.
    EXPECT_EQ(r2, Scr_FindVariable(a, 100 + 65533, kInst));
    // As the only child left it is both first and last, and the parent names it by record in both
    // links.
    EXPECT_EQ(r2, Scr_ObjectEntry(kInst, a)->nextSibling);
    EXPECT_EQ(r2, Scr_ObjectEntry(kInst, a)->prev);
    Scr_ReleaseObject(a, kInst);
    Scr_ReleaseObject(b, kInst);
    EXPECT_EQ(freeObjects, Scr_FreeObjectCount(kInst));
}

// Clearing an object whose children hold no object takes them out one by
// one; one holding an object sends all of them through the two passes.
// Both must leave the child pool in the same state, free list order and
// ids included, over chains that cross another parent's.
TEST_F(VariableTest, ClearingChildrenOneByOneMatchesTheTwoPasses)
{
    // Both variants start from this byte copy. With the same seed they make the same calls up to
    // the one that differs, so a difference at the end comes from how the children were cleared.
    std::vector<ScrVariable> start(scr_variables[kInst], scr_variables[kInst] + VARIABLELIST_SIZE);
    std::vector<ScrVariable> after[2];
    for (int variant = 0; variant < 2; ++variant)
    {
        std::copy(start.begin(), start.end(), scr_variables[kInst]);
        unsigned a = Scr_AllocStruct(kInst);
        unsigned b = Scr_AllocStruct(kInst);
        std::mt19937 rng(77);
        std::vector<std::pair<unsigned, unsigned>> made;
        for (int i = 0; i < 120; ++i)
        {
            unsigned parent = rng() % 2 ? a : b;
            unsigned bucket = 1 + rng() % 12;
            // Four names for each parent and bucket, spaced by the hash size. For parent 10 and
            // bucket 3 the first is 65525, since (65525 + 10) % 65533 + 1 = 3. Twelve buckets for
            // up to 120 children make long chains that take each other's ids.
            unsigned name = (bucket - 1 + 65533 - parent % 65533) % 65533 + 65533 * (rng() % 4);
            if (Scr_FindVariable(parent, name, kInst))
                continue;
            Scr_SetVariableValue(kInst, {(uint32_t)i, SCR_TYPE_INT}, Scr_GetNewVariable(kInst, name, parent));
            made.push_back({parent, name});
            if (rng() % 5 == 0)
            {
                // A copy, because the pair is still needed to find the entry that is then erased.
                auto victim = made[rng() % made.size()];
                Scr_RemoveVariable(victim.second, kInst, victim.first);
                made.erase(std::find(made.begin(), made.end(), victim));
            }
        }
        // The newest child of a comes first in its sibling order.
        unsigned first = Scr_ObjectEntry(kInst, a)->nextSibling;
        ASSERT_NE(0u, first);
        // Gives the newest child an object in place of its int. This takes an object entry but no
        // further child, so the child pools remain comparable.
        if (variant)
            Scr_SetVariableValue(kInst, {Scr_AllocStruct(kInst), SCR_TYPE_OBJECT}, first);
        Scr_ReleaseObject(a, kInst);
        for (auto &m : made)
        {
            if (m.first != b)
                continue;
            // Clearing a must not cut b's children off, though their chains ran through ids that
            // a's children held.
            EXPECT_NE(0u, Scr_FindVariable(b, m.second, kInst)) << "variant " << variant;
        }
        Scr_ReleaseObject(b, kInst);
        // Copies the child entries only. The object entries are left out, as the second variant
        // used one struct more.
        after[variant].assign(Scr_ChildEntry(kInst, 0), scr_variables[kInst] + VARIABLELIST_SIZE);
    }
    // The starting state goes back before the comparison, because a failing ASSERT leaves the test
    // at once.
    std::copy(start.begin(), start.end(), scr_variables[kInst]);
    for (size_t i = 0; i < after[0].size(); ++i)
        ASSERT_EQ(0, memcmp(&after[0][i], &after[1][i], sizeof(ScrVariable))) << "child entry " << i;
}

TEST_F(VariableTest, IntegerKeysAtTheirLimitsDifferFromOtherKeys)
{
    unsigned array = Scr_AllocArray(kInst);
    // The lowest and highest integer keys and the two on either side of the sign change. A size of
    // 4 shows that no two of them share a name.
    for (int key : {-8298498, 8388607, 0, -1})
        Scr_GetArrayVariable(key, kInst, array);
    EXPECT_EQ(4u, Scr_GetArraySize(kInst, array));
    EXPECT_EQ(VAR_INT_KEY_NAME_MIN, (int)Scr_IntKeyName(-8298498));
    for (int key : {0, -1})
    {
        unsigned name = Scr_IntKeyName(key);
        EXPECT_GE(name, (unsigned)VAR_INT_KEY_NAME_MIN) << key;
        EXPECT_EQ(key, Scr_NameIntKey(name));
    }
    EXPECT_NE(Scr_FindArrayVariable(array, 0, kInst), Scr_FindArrayVariable(array, -1, kInst));
    // A lookup of a missing key answers 0.
    EXPECT_EQ(0u, Scr_FindArrayVariable(array, 1, kInst));
    Scr_ReleaseObject(array, kInst);
    EXPECT_EQ(freeObjects, Scr_FreeObjectCount(kInst));
}

TEST_F(VariableTest, ReferenceCountsHoldersBeyondTheFirst)
{
    unsigned once = Scr_AllocStruct(kInst);
    Scr_ReleaseObject(once, kInst);
    // Joined with | so that one comparison demands both: a freed object has neither a type nor a
    // status.
    EXPECT_EQ(0u, Scr_GetObjectType(kInst, once) | Scr_EntryStat(Scr_ObjectEntry(kInst, once)));

    // Three holders, the allocation and two more, so the object must outlive two releases and go
    // with the third.
    unsigned thrice = Scr_AllocStruct(kInst);
    Scr_AddRefToObject(kInst, thrice);
    Scr_AddRefToObject(kInst, thrice);
    Scr_ReleaseObject(thrice, kInst);
    Scr_ReleaseObject(thrice, kInst);
    EXPECT_EQ(SCR_TYPE_STRUCT, Scr_GetObjectType(kInst, thrice));
    Scr_ReleaseObject(thrice, kInst);
    EXPECT_EQ(freeObjects, Scr_FreeObjectCount(kInst));

    // A vector held by two variables is shared; both releases free it.
    unsigned s = Scr_AllocStruct(kInst);
    float *v = Scr_AllocVector(kInst);
    v[0] = v[1] = v[2] = 1.0f;
    unsigned x = Scr_GetVariable(kInst, s, 1), y = Scr_GetVariable(kInst, s, 2);
    Scr_SetVariableValue(kInst, {(uint32_t)(uintptr_t)v, SCR_TYPE_VECTOR}, x);
    // Scr_SetVariableValue takes over the reference it is given, so the copy's own reference has
    // to come from Scr_GetVariableValue.
    Scr_SetVariableValue(kInst, Scr_GetVariableValue(kInst, x), y);
    // Two variables hold the vector and the count is 1, as it leaves out the first holder.
    EXPECT_EQ(1u, Scr_VectorBlockOf(v)->refCount);
    Scr_ReleaseObject(s, kInst);
    EXPECT_TRUE(ScrTest_ArenaIsEmpty(kInst));
}

TEST_F(VariableTest, SelfReferenceSurvivesReleaseUntilLevelEnd)
{
    unsigned s = Scr_AllocStruct(kInst);
    // This reference is for the field set next. Releasing the one from the allocation then leaves
    // the struct held by itself alone, a cycle that counting cannot end; Scr_FreeAllStructs has
    // to.
    Scr_AddRefToObject(kInst, s);
    Scr_SetVariableValue(kInst, {s, SCR_TYPE_OBJECT}, Scr_GetVariable(kInst, s, 7));
    Scr_ReleaseObject(s, kInst);
    EXPECT_EQ(SCR_TYPE_STRUCT, Scr_GetObjectType(kInst, s)) << "its own field still holds it";
    Scr_FreeAllStructs(kInst);
    EXPECT_EQ(freeObjects, Scr_FreeObjectCount(kInst));
}

TEST_F(VariableTest, FieldlessEntityObjectLeavesItsClassArray)
{
    ScrVarPub &pub = scr_varPub[kInst];
    // The class array maps entity numbers to their objects. It must exist before
    // Scr_GetEntityObject is called, which looks entities up in it and adds new ones.
    pub.classes[SCR_CLASS_ENTITY].entArrayId = (uint16_t)Scr_AllocArray(kInst);
    unsigned array = pub.classes[SCR_CLASS_ENTITY].entArrayId;
    unsigned plain = Scr_GetEntityObject(5, kInst, SCR_CLASS_ENTITY, 0);
    unsigned withField = Scr_GetEntityObject(6, kInst, SCR_CLASS_ENTITY, 0);
    EXPECT_EQ(plain, Scr_GetEntityObject(5, kInst, SCR_CLASS_ENTITY, 0));
    EXPECT_EQ(5u, Scr_ObjectEntry(kInst, plain)->u.o.kindData);
    // This field is the only difference between the two entities, and it decides which of them
    // stays once scripts let go.
    Scr_SetVariableValue(kInst, {1, SCR_TYPE_INT}, Scr_GetVariable(kInst, withField, 3));
    // A script reference to each, then let go.
    Scr_AddRefToObject(kInst, plain);
    Scr_AddRefToObject(kInst, withField);
    // With the last script reference gone, an entity object without fields leaves the class array
    // and is freed. One with a field must stay, or a script that fetched the entity again would
    // find the field lost.
    Scr_ReleaseObject(plain, kInst);
    Scr_ReleaseObject(withField, kInst);
    EXPECT_EQ(0u, Scr_FindArrayVariable(array, 5, kInst));
    EXPECT_EQ(0u, Scr_EntryStat(Scr_ObjectEntry(kInst, plain)));
    EXPECT_NE(0u, Scr_FindArrayVariable(array, 6, kInst));
    EXPECT_EQ(SCR_TYPE_ENTITY, Scr_GetObjectType(kInst, withField));
    // Client instance: local clients 0 and 1 of one record are two objects.
    ScrVarPub &cpub = scr_varPub[SCRIPTINSTANCE_CLIENT];
    cpub.classes[SCR_CLASS_ENTITY].entArrayId = (uint16_t)Scr_AllocArray(SCRIPTINSTANCE_CLIENT);
    EXPECT_NE(Scr_GetEntityObject(5, SCRIPTINSTANCE_CLIENT, SCR_CLASS_ENTITY, 0),
              Scr_GetEntityObject(5, SCRIPTINSTANCE_CLIENT, SCR_CLASS_ENTITY, 1));
    // Local client 1 has its keys moved up by 2048, so its entity 5 is stored under 2053 and
    // cannot meet client 0's key 5.
    EXPECT_NE(0u, Scr_FindArrayVariable(cpub.classes[SCR_CLASS_ENTITY].entArrayId, 5 + 2048, SCRIPTINSTANCE_CLIENT));
}

TEST_F(VariableTest, ExhaustedPoolsRaiseTheVariableLimit)
{
    int objects = 0;
    std::string message = ScrTest_Catch(kInst, [&] {
        // Only the raised error ends the loop. The counter goes up after the call, so the failed
        // allocation is not counted.
        for (;;)
        {
            Scr_AllocStruct(kInst);
            ++objects;
        }
    });
    EXPECT_EQ("exceeded maximum number of script variables", message);
    EXPECT_EQ(freeObjects, objects) << "every free object id was handed out";

    // The first half used up every object, so the instance is reset before a parent can be made
    // for the second.
    ScrTest_ResetInstance(kInst);
    unsigned parent = Scr_AllocStruct(kInst);
    int children = 0;
    message = ScrTest_Catch(kInst, [&] {
        for (unsigned name = 1;; ++name)
        {
            Scr_GetVariable(kInst, parent, name);
            ++children;
        }
    });
    EXPECT_EQ("exceeded maximum number of script variables", message);
    // Names 1 to 65533 under one parent fall in 65533 different buckets, so the limit is reached
    // without any two children sharing one.
    EXPECT_EQ(65533, children);
}
} // namespace
