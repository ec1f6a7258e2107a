// Entity animation commands: the slot choice, repeats, superseding clears,
// the clamps, expiry, a full array, and the slots read back at the widths
// the snapshots send them with.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "tests/game/g_dobj_test_support.h"

#include "game/g_anim_cmds.h"
#include "game/spawn/g_spawn.h"

namespace
{
using namespace gdobjtest;

// Lists and tree records live as long as the program: the cases are few.
void *Alloc(int size)
{
    // The memory comes zeroed, so whatever is built in it starts with null links and zero counts.
    // The signature is the allocator type XAnimCreateTree takes.
    return calloc(1, (size_t)size);
}

// The first five are indices into the entries of one XAnim: ROOT blends IDLE, WAVE and UPPER, and
// UPPER blends NOD alone. The children of a blend must be neighbours, so the order of the values
// matters. ENT and OTHER are entity numbers.
enum
{
    ROOT = 0,
    IDLE = 1,
    WAVE = 2,
    UPPER = 3,   // a blend node over NOD
    NOD = 4,
    ENT = 40,
    OTHER = 41,
};

// Two entities get a tree each over one shared animation set. Commands that name the same
// animation index therefore differ only by entity number, which is what the tests about the other
// entity rely on.
class AnimCommandTest : public DObjEntityTest
{
protected:
    void SetUp() override
    {
        DObjEntityTest::SetUp();
        XAnimInit();
        G_InitAnimCommands();
        // The entries sit at the end of XAnim, so the block is the header up to them plus five
        // entries. Another value in the enum above needs both fives raised.
        const int size = (int)offsetof(XAnim, entries) + 5 * (int)sizeof(XAnimEntry);
        anims = (XAnim *)Alloc(size);
        memset(anims, 0, (size_t)size);
        anims->size = 5;
        // Entries 1 to 3 become the children of the root.
        Blend(ROOT, 1, 3);
        anims->entries[IDLE].isAnim = 1;
        anims->entries[WAVE].isAnim = 1;
        Blend(UPPER, NOD, 1);
        anims->entries[NOD].isAnim = 1;
        anims->entries[NOD].parent = UPPER;
        for (int n : {ENT, OTHER})
        {
            g_entities[n].animTree = XAnimCreateTree(anims, Alloc);
            Modelled(n, "crate");
        }
    }
    // Makes entry i a blend over the run first to first + count - 1, and links each child back to
    // it. Blend(ROOT, 1, 3) sets the parent of entries 1, 2 and 3.
    void Blend(unsigned i, unsigned first, unsigned count)
    {
        XAnimEntry &e = anims->entries[i];
        e.numChildren = (uint16_t)count;
        e.u.blend.firstChild = (uint16_t)first;
        for (unsigned c = first; c < first + count; ++c)
            anims->entries[c].parent = (uint16_t)i;
    }
    // The tree change and its command, as a script method makes them.
    void Set(int n, unsigned anim, float weight = 1.0f, int flags = ANIMCMD_FLAG_FULL, int type = ANIMCMD_SET)
    {
        GameEntity *ent = &g_entities[n];
        // The command goes in before the tree changes, because the store looks at the tree to tell
        // a repeat from news. With the goal weight set first, an animation that had faded out
        // would look as if it were still playing.
        G_StoreAnimCommand(anim, type, ent, ent->animTree, 0, weight, 0.2f, 1.0f, flags);
        XAnimSetGoalWeight(Com_GetServerDObj(n), anim, weight, 0.2f, 1.0f, 0, 0, (flags & ANIMCMD_FLAG_RESTART) != 0);
    }
    // Stores the command only. The tree keeps its weights, so a test that needs an animation to be
    // off has to fade it itself.
    void Clear(int n, unsigned anim, int type = ANIMCMD_CLEAR)
    {
        GameEntity *ent = &g_entities[n];
        G_StoreAnimCommand(anim, type, ent, ent->animTree, 0, 0.0f, 0.2f, 1.0f, 0);
    }
    // A slot with a cmdTime of zero is free, whatever its other fields still hold, so every scan
    // tests that field first.
    static int Live(int entNum)
    {
        int count = 0;
        for (const AnimCommand &c : g_animCommands)
            count += c.cmdTime && c.entNum == entNum;
        return count;
    }
    // Returns the first match in array order, or null. The pointer leads into the live array: a
    // later store or expiry can change or free what it shows.
    static const AnimCommand *Find(int entNum, int anim, int type)
    {
        for (const AnimCommand &c : g_animCommands)
            if (c.cmdTime && c.entNum == entNum && c.animIndex == anim && c.cmdType == type)
                return &c;
        return nullptr;
    }
    XAnim *anims = nullptr;
};

TEST_F(AnimCommandTest, ARepeatedSetIsDroppedUnlessItRestartsOrTheAnimationFadedOut)
{
    level.time = 1000;
    Set(ENT, IDLE);
    Set(ENT, IDLE);
    EXPECT_EQ(Live(ENT), 1);
    // The counter moves once for each command that is stored, so it tells a dropped repeat from
    // one that was rewritten in the same slot. Live alone would read 1 for both.
    EXPECT_EQ(g_animCommandSequence[ENT], 1) << "the repeat was stored";

    Set(ENT, IDLE, 1.0f, ANIMCMD_FLAG_FULL | ANIMCMD_FLAG_RESTART);
    EXPECT_EQ(g_animCommandSequence[ENT], 2);
    EXPECT_EQ(Find(ENT, IDLE, ANIMCMD_SET)->flags, ANIMCMD_FLAG_FULL | ANIMCMD_FLAG_RESTART);

    // The tree faded it out meanwhile: the same command is news again.
    XAnimClearGoalWeight(g_entities[ENT].animTree, XAnimFindInfo(g_entities[ENT].animTree, IDLE, 0), 0.2f, false);
    // Called directly rather than through Set, so that the store sees the faded tree and the goal
    // weight is not raised again here.
    G_StoreAnimCommand(IDLE, ANIMCMD_SET, &g_entities[ENT], g_entities[ENT].animTree, 0, 1.0f, 0.2f, 1.0f,
                       ANIMCMD_FLAG_FULL);
    EXPECT_EQ(g_animCommandSequence[ENT], 3);

    // A different weight is a different command, in the same slot.
    Set(ENT, IDLE, 0.5f);
    EXPECT_EQ(g_animCommandSequence[ENT], 4);
    EXPECT_EQ(Live(ENT), 1);
    EXPECT_FLOAT_EQ(Find(ENT, IDLE, ANIMCMD_SET)->weight, 0.5f);
}

TEST_F(AnimCommandTest, ValuesAreClampedForTheClientsAndLevelTimeZeroStoresFifty)
{
    // A cmdTime of zero would mark the slot as free, so a command stored at time zero has to carry
    // another time.
    level.time = 0;
    const struct
    {
        // Weight is held to 0 to 1, time to 0 to 1.5 and rate to 0 to 3. The rows go above each
        // range, below it and inside it, where 0.25, 0.5 and 2 pass unchanged.
        float weight, time, rate;
        float storedWeight, storedTime, storedRate;
    } cases[] = {
        {2.5f, 4.0f, 10.0f, 1.0f, 1.5f, 3.0f},
        {-1.0f, -2.0f, -3.0f, 0.0f, 0.0f, 0.0f},
        {0.25f, 0.5f, 2.0f, 0.25f, 0.5f, 2.0f},
    };
    for (const auto &c : cases)
    {
        // Empties the array for each row, so Find cannot return the command of the row before.
        G_InitAnimCommands();
        G_StoreAnimCommand(WAVE, ANIMCMD_SET_KNOB, &g_entities[ENT], g_entities[ENT].animTree, 0, c.weight, c.time,
                           c.rate, 0x1FF);
        const AnimCommand *cmd = Find(ENT, WAVE, ANIMCMD_SET_KNOB);
        ASSERT_NE(cmd, nullptr) << c.weight;
        EXPECT_EQ(cmd->cmdTime, 50);
        EXPECT_FLOAT_EQ(cmd->weight, c.storedWeight);
        EXPECT_FLOAT_EQ(cmd->time, c.storedTime);
        EXPECT_FLOAT_EQ(cmd->rate, c.storedRate);
        // Nine bits went in (0x1FF) and eight are kept.
        EXPECT_EQ(cmd->flags, 0xFF);
        EXPECT_EQ(cmd->slotIndex, (int)(cmd - g_animCommands));
    }
}

TEST_F(AnimCommandTest, ClearingTheRootFreesTheEntitysOtherCommandsOnly)
{
    level.time = 500;
    Set(ENT, IDLE);
    Set(ENT, WAVE, 0.5f, 0, ANIMCMD_SET_KNOB);
    Set(ENT, NOD);
    Set(OTHER, IDLE);
    Clear(ENT, ROOT);
    // Three sets were stored, all below the root. The clear frees the three and is itself the one
    // left.
    EXPECT_EQ(Live(ENT), 1);
    EXPECT_NE(Find(ENT, ROOT, ANIMCMD_CLEAR), nullptr);
    EXPECT_EQ(Live(OTHER), 1);
}

TEST_F(AnimCommandTest, AClearFreesWhatLiesBelowItAndChildClearsKeepTheirOwnSlot)
{
    level.time = 500;
    Set(ENT, NOD);
    Set(ENT, UPPER);
    Set(ENT, IDLE);
    Clear(ENT, UPPER, ANIMCMD_CLEAR_CHILDREN);
    // The node below goes; the set of the node itself is not a children-clear's to free.
    EXPECT_EQ(Find(ENT, NOD, ANIMCMD_SET), nullptr);
    EXPECT_NE(Find(ENT, UPPER, ANIMCMD_SET), nullptr);
    const AnimCommand *children = Find(ENT, UPPER, ANIMCMD_CLEAR_CHILDREN);
    ASSERT_NE(children, nullptr);
    EXPECT_NE(Find(ENT, IDLE, ANIMCMD_SET), nullptr);
    // The three are the set of UPPER, its children-clear and the set of IDLE, which lies on
    // another branch.
    EXPECT_EQ(Live(ENT), 3) << "a set and a children-clear of one animation take two slots";

    // A clear of the animation takes the first live slot of it (the set's) and frees the rest.
    const int setSlot = Find(ENT, UPPER, ANIMCMD_SET)->slotIndex;
    EXPECT_LT(setSlot, children->slotIndex);
    Clear(ENT, UPPER);
    const AnimCommand *clear = Find(ENT, UPPER, ANIMCMD_CLEAR);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->slotIndex, setSlot);
    EXPECT_EQ(Find(ENT, UPPER, ANIMCMD_CLEAR_CHILDREN), nullptr);
    EXPECT_EQ(Live(ENT), 2);
}

TEST_F(AnimCommandTest, ClearsStayFiveSecondsAndSetsGoOnceTheirAnimationIsOff)
{
    level.time = 100;
    Set(ENT, IDLE);
    Set(ENT, WAVE);
    Clear(ENT, NOD);   // no node: a set would go at once, a clear stays
    XAnimTree *tree = g_entities[ENT].animTree;
    // Nothing stored this very frame expires.
    G_ExpireAnimCommands();
    EXPECT_EQ(Live(ENT), 3);

    level.time = 150;
    G_ExpireAnimCommands();
    EXPECT_EQ(Live(ENT), 3) << "playing animations keep their commands";

    // The goal is cleared with no fade time and a server frame is run, so WAVE is off in the tree
    // by the time the commands are next expired.
    XAnimClearGoalWeight(tree, XAnimFindInfo(tree, WAVE, 0), 0.0f, true);
    XAnimUpdateServerFrame(Com_GetServerDObj(ENT), false);
    level.time = 200;
    G_ExpireAnimCommands();
    // Both commands are 100 ms old here. The set goes because its animation is off, while the
    // clear is judged by its age alone.
    EXPECT_EQ(Find(ENT, WAVE, ANIMCMD_SET), nullptr);
    EXPECT_NE(Find(ENT, NOD, ANIMCMD_CLEAR), nullptr);

    // The clear was stored at 100. It is kept at an age of one millisecond less than the limit and
    // freed when the age equals it.
    level.time = 100 + ANIM_CLEAR_KEEP_MSEC - 1;
    G_ExpireAnimCommands();
    EXPECT_NE(Find(ENT, NOD, ANIMCMD_CLEAR), nullptr);
    level.time = 100 + ANIM_CLEAR_KEEP_MSEC;
    G_ExpireAnimCommands();
    EXPECT_EQ(Find(ENT, NOD, ANIMCMD_CLEAR), nullptr);
    EXPECT_NE(Find(ENT, IDLE, ANIMCMD_SET), nullptr);

    // An entity that lost its tree, or was freed, loses its commands.
    g_entities[ENT].inUse = 0;
    G_ExpireAnimCommands();
    EXPECT_EQ(Live(ENT), 0);
}

TEST_F(AnimCommandTest, FreeingTheEntityFreesItsCommands)
{
    level.time = 100;
    Set(ENT, IDLE);
    Set(OTHER, IDLE);
    G_ClearEntityAnimCommands(&g_entities[ENT]);
    EXPECT_EQ(Live(ENT), 0);
    EXPECT_EQ(Live(OTHER), 1);
}

TEST_F(AnimCommandTest, AFullArrayDropsTheCommandWithTheTPoseWarning)
{
    level.time = 100;
    // Fills every slot with live commands of entity 900, so ENT finds neither a free slot nor one
    // of its own to replace.
    for (int i = 0; i < MAX_ANIM_COMMANDS; ++i)
    {
        g_animCommands[i].cmdTime = 10;
        g_animCommands[i].entNum = 900;
        g_animCommands[i].animIndex = i;
    }
    testconsole::g_console.clear();
    Set(ENT, IDLE);
    EXPECT_NE(testconsole::g_console.find("G_StoreAnimCommand:  T-Pose potential. No available animation slots\n"),
              std::string::npos);
    EXPECT_EQ(Live(ENT), 0);
    // A dropped command uses up no sequence number, so clients see no gap.
    EXPECT_EQ(g_animCommandSequence[ENT], 0);
    // The server's own tree still changed.
    EXPECT_NE(XAnimFindInfo(g_entities[ENT].animTree, IDLE, 0), 0u);

    // A live command of the same entity and animation is still replaced in place.
    g_animCommands[7] = {};
    g_animCommands[7].cmdTime = 10;
    g_animCommands[7].entNum = ENT;
    g_animCommands[7].animIndex = IDLE;
    // The type differs from the one Set stores, so the new command is no repeat and must overwrite
    // slot 7.
    g_animCommands[7].cmdType = ANIMCMD_SET_KNOB;
    Set(ENT, IDLE);
    EXPECT_EQ(g_animCommands[7].cmdType, ANIMCMD_SET);
    EXPECT_EQ(g_animCommands[7].cmdTime, 100);
}

// What a client replays: each field cut to the width the snapshot sends it with.
struct SentCommand
{
    int cmdTime, cmdSequence, animIndex, entNum, flags, cmdType, rootAnimIndex;
    float weight, time, rate;
};

// The masks keep 7 bits of the sequence (0 to 127), 11 of each animation index (0 to 2047), 10 of
// the entity number (0 to 1023), 2 of the flags and 4 of the type. Flags of 0xFF would arrive as
// 3. The time and the floats pass whole.
SentCommand Send(const AnimCommand &c)
{
    return {c.cmdTime,
            c.cmdSequence & 0x7F,
            c.animIndex & 0x7FF,
            c.entNum & 0x3FF,
            c.flags & 0x3,
            c.cmdType & 0xF,
            c.rootAnimIndex & 0x7FF,
            c.weight,
            c.time,
            c.rate};
}

TEST_F(AnimCommandTest, StoredCommandsSurviveTheSnapshotFieldWidths)
{
    level.time = 3000;
    GameEntity *ent = &g_entities[ENT];
    // The three commands name separate branches, NOD, IDLE and WAVE, so none supersedes another
    // and all three stay live.
    G_StoreAnimCommand(NOD, ANIMCMD_SET_KNOB_ALL, ent, ent->animTree, UPPER, 0.75f, 0.3f, 1.5f,
                       ANIMCMD_FLAG_FULL | ANIMCMD_FLAG_RESTART);
    Set(ENT, IDLE, 1.0f, 0);
    Clear(ENT, WAVE);
    int seen = 0;
    for (const AnimCommand &c : g_animCommands)
    {
        if (!c.cmdTime)
            continue;
        ++seen;
        const SentCommand s = Send(c);
        EXPECT_EQ(s.cmdTime, c.cmdTime);
        // Holds for the numbers 0 to 2 used here. A stored 128 would come back as 0.
        EXPECT_EQ(s.cmdSequence, c.cmdSequence);
        EXPECT_EQ(s.animIndex, c.animIndex);
        EXPECT_EQ(s.entNum, c.entNum);
        EXPECT_EQ(s.flags, c.flags);
        EXPECT_EQ(s.cmdType, c.cmdType);
        EXPECT_EQ(s.rootAnimIndex, c.rootAnimIndex);
    }
    EXPECT_EQ(seen, 3);
    const SentCommand knobAll = Send(*Find(ENT, NOD, ANIMCMD_SET_KNOB_ALL));
    EXPECT_EQ(knobAll.rootAnimIndex, UPPER);
    EXPECT_EQ(knobAll.flags, ANIMCMD_FLAG_FULL | ANIMCMD_FLAG_RESTART);
    EXPECT_FLOAT_EQ(knobAll.weight, 0.75f);
    EXPECT_FLOAT_EQ(knobAll.time, 0.3f);
    EXPECT_FLOAT_EQ(knobAll.rate, 1.5f);
    // A command takes the counter's value before it moves on: the knob got 0, IDLE 1 and the clear
    // of WAVE 2.
    EXPECT_EQ(knobAll.cmdSequence, 0);
    EXPECT_EQ(Send(*Find(ENT, WAVE, ANIMCMD_CLEAR)).cmdSequence, 2);
}
}   // namespace
