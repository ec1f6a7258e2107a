// Script instance lifecycle and canonical strings: level start and end give
// back every object and child, "sv_clientside" exists on the server side,
// canonical ids count from 1, and the constant strings hold their texts.
#include "scr_test_support.h"

#include <string.h>

namespace
{
class InstanceTest : public ScrDataTest
{
};

TEST_F(InstanceTest, LevelsStartAndEndWithoutLosingVariables)
{
    for (int inst = 0; inst < SCRIPTINSTANCE_COUNT; ++inst)
        Scr_InitInstance(inst);
    EXPECT_NE(nullptr, Dvar_FindVar("sv_clientside"));
    int objects[2], children[2];
    for (int inst = 0; inst < SCRIPTINSTANCE_COUNT; ++inst)
        objects[inst] = Scr_FreeObjectCount(inst), children[inst] = Scr_FreeChildCount(inst);
    for (int level = 0; level < 5; ++level)
    {
        for (int inst = 0; inst < SCRIPTINSTANCE_COUNT; ++inst)
        {
            Scr_CreateGlobalObjects(inst);
            ScrVarPub &pub = scr_varPub[inst];
            // A level's worth of data, cycles included.
            unsigned s = Scr_AllocStruct(inst);
            Scr_SetVariableValue(inst, {s, SCR_TYPE_OBJECT}, Scr_GetVariable(inst, pub.levelId, 5));
            Scr_AddRefToObject(inst, s);
            Scr_SetVariableValue(inst, {s, SCR_TYPE_OBJECT}, Scr_GetVariable(inst, s, 6));
            unsigned arr = Scr_GetOrMakeArray(inst, Scr_GetVariable(inst, pub.animId, 7));
            Scr_GetArrayVariable(3, inst, arr);
            pub.gameId = (uint16_t)Scr_AllocChildVariable(inst);
            Scr_MakeArrayVariable(inst, pub.gameId);
            EXPECT_EQ(inst == 0, Scr_IsActive());
            // A pending script error makes the server instance inactive
            // until it is cleared.
            Scr_SetErrorMessage(inst, "pending");
            EXPECT_FALSE(Scr_IsActive());
            Scr_ClearErrorMessage(inst);
            EXPECT_EQ(inst == 0, Scr_IsActive());
            Scr_FreeGlobalObjects(inst, true);
            EXPECT_EQ(objects[inst], Scr_FreeObjectCount(inst)) << "level " << level;
            EXPECT_EQ(children[inst], Scr_FreeChildCount(inst)) << "level " << level;
        }
    }
    EXPECT_FALSE(Scr_IsActive());
    for (int inst = 0; inst < SCRIPTINSTANCE_COUNT; ++inst)
    {
        Scr_FreeInstanceVariables(inst);
        EXPECT_EQ(VARIABLELIST_CHILD_COUNT, Scr_FreeChildCount(inst));
    }
}

// The game variable carries its plain data from one level to the next. A
// level end while no level runs (no time array) has nothing to free but the
// queued entities: even when asked to free the game variable, it keeps it.
TEST_F(InstanceTest, ALevelEndWithoutALevelKeepsTheGameVariable)
{
    const int inst = SCRIPTINSTANCE_SERVER;
    Scr_InitInstance(inst);
    Scr_CreateGlobalObjects(inst);
    ScrVarPub &pub = scr_varPub[inst];
    pub.gameId = (uint16_t)Scr_AllocChildVariable(inst);
    const unsigned game = Scr_GetOrMakeArray(inst, pub.gameId);
    Scr_SetVariableValue(inst, {7, SCR_TYPE_INT}, Scr_ChildEntry(inst, Scr_GetArrayVariable(3, inst, game))->index);

    Scr_FreeGlobalObjects(inst, false);
    ASSERT_NE(0, pub.gameId);
    Scr_FreeGlobalObjects(inst, true);
    ASSERT_NE(0, pub.gameId);
    const unsigned element = Scr_FindArrayVariable(game, 3, inst);
    ASSERT_NE(0u, element);
    EXPECT_EQ(7u, Scr_ChildEntry(inst, element)->u.value);

    Scr_FreeInstanceVariables(inst);
    EXPECT_EQ(VARIABLELIST_CHILD_COUNT, Scr_FreeChildCount(inst));
}

TEST_F(InstanceTest, CanonicalIdsCountInOrderOfFirstRequest)
{
    const int inst = SCRIPTINSTANCE_CLIENT;
    Scr_ClearCanonicalIds(inst);
    ScrStringId earlier = Scr_InternString("earlier", inst, 0);
    EXPECT_EQ(1u, Scr_GetCanonicalId("first", inst));
    EXPECT_EQ(2u, Scr_GetCanonicalId("second", inst));
    EXPECT_EQ(1u, Scr_GetCanonicalId("first", inst));
    EXPECT_EQ(3u, Scr_AddCanonicalId(inst, earlier)) << "the next id, not the string id";
    EXPECT_EQ(SCR_STRING_USER_LOADING, (int)Scr_GetStringUsers(Scr_FindString("first", inst), inst));
}

TEST_F(InstanceTest, ConstantStringsHoldTheirTextsInOrder)
{
    Scr_CreateConstStrings();
    const uint16_t *slots = reinterpret_cast<const uint16_t *>(&scr_const);
    // Spot checks typed from the list, then the whole table's shape.
    struct
    {
        int slot;
        const char *text;
    } pins[] = {{0, ""}, {1, "active"}, {45, "grenade danger"}, {102, "tag_player"}, {139, "MOD_UNKNOWN"},
                {192, "tag_player"}, {286, "<custom>"}, {344, "active"}, {346, "orientdone"}};
    for (auto &p : pins)
        EXPECT_STREQ(p.text, Scr_StringFromId(slots[p.slot], SCRIPTINSTANCE_SERVER)) << p.slot;
    EXPECT_EQ(scr_const.tag_player, scr_const.tag_player_2);
    EXPECT_EQ(scr_const.j_head, scr_const.j_head_2);
    EXPECT_EQ(scr_const.active, slots[344]);
    EXPECT_EQ(scr_const.empty, slots[0]);
    for (int i = 0; i < SCR_CONST_STRING_COUNT; ++i)
    {
        EXPECT_STREQ(Scr_GetConstStringText(i), Scr_StringFromId(slots[i], SCRIPTINSTANCE_SERVER)) << i;
        EXPECT_NE(0u, Scr_GetStringUsers(slots[i], SCRIPTINSTANCE_SERVER) & SCR_STRING_USER_CONST);
        EXPECT_EQ(1u, Scr_GetStringRefCount(slots[i], SCRIPTINSTANCE_SERVER)) << "the flag owns one reference";
    }
    Scr_ReleaseStringsOfUser(SCRIPTINSTANCE_SERVER, SCR_STRING_USER_CONST);
    EXPECT_TRUE(ScrTest_ArenaIsEmpty(SCRIPTINSTANCE_SERVER));
}
} // namespace
