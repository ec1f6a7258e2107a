// The client's part of a saved game: written into the save that waits for it,
// read back once after a load, and refused when its block is damaged.
#include "clientgame/clientgame.h"
#include "game/game.h"
#include "game/save/g_save_local.h"
#include "tests/dynent/dynent_level_support.h"

using namespace dynenttest;

namespace
{
class ClientSaveTest : public LevelTest
{
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        LoadLevel();
        SaveGame_ResetForTest();
    }
    void TearDown() override
    {
        SaveGame_ResetForTest();
        LevelTest::TearDown();
    }
    // A written save waiting for its client part gets it; the save is then
    // as a load leaves it.
    SaveGame *SaveAndLoad()
    {
        SaveGame_SetPendingForTest(SAVE_STATE_WRITTEN, 1);
        SaveGame *save = SaveGame_GetPending();
        CG_WriteClientSave();
        SaveGame_FinishLoad(save);
        return save;
    }
};

TEST_F(ClientSaveTest, TheClientPartCarriesTheDynamicEntitiesAcrossALoadOnce)
{
    Pose(0, 0).origin = {10, 20, 30};
    SaveGame *save = SaveAndLoad();
    EXPECT_EQ(save->clientPartReady, 1);
    EXPECT_GT(save->header.clientFileSize, 4u) << "the part holds the dynamic entities' block";

    Pose(0, 0).origin = {1, 2, 3};
    cmtest::Raised raised = cmtest::RaiseOf([] { CG_ReadClientSave(); });
    ASSERT_EQ(raised.code, -1) << raised.message;
    EXPECT_EQ(Pose(0, 0).origin.y, 20.0f);
    // The part is read once: a later client frame leaves the props alone.
    Pose(0, 0).origin = {1, 2, 3};
    CG_ReadClientSave();
    EXPECT_EQ(Pose(0, 0).origin.y, 2.0f);
}

TEST_F(ClientSaveTest, ADamagedOrEmptyClientPart)
{
    struct Case
    {
        const char *name;
        int at;         // the byte of the client buffer set, -1 to cut the part to its segment length
        uint8_t value;
        const char *message;   // null: read without an error, the props untouched
    };
    const Case cases[] = {
        {"model count", 4, 0xFF, "\x15"
                                 "DynEnt_LoadState: corrupt dynamic entity state (model count)"},
        {"segment length", 3, 0x7F, "\x15The save file has become corrupted.\n"},
        {"a part of no block", -1, 0, nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        SaveGame *save = SaveAndLoad();
        uint8_t *bytes = save->clientFile.buffer;
        if (c.at >= 0)
            bytes[c.at] = c.value;
        else
        {
            const uint32_t empty = 4;
            memcpy(bytes, &empty, 4);
            save->header.clientFileSize = empty;
        }
        Pose(0, 0).origin = {1, 2, 3};
        cmtest::Raised raised = cmtest::RaiseOf([] { CG_ReadClientSave(); });
        if (c.message)
        {
            EXPECT_EQ(raised.code, ERR_DROP);
            EXPECT_EQ(raised.message, c.message);
        }
        else
            EXPECT_EQ(raised.code, -1) << raised.message;
        EXPECT_EQ(Pose(0, 0).origin.x, 1.0f) << "nothing changes before the part is read whole";
    }
}
}   // namespace
