// The game state's blocks of a saved game: the hud elements and then the
// fire manager's block, written into one memory file and read back; a
// refused block is reported and a damaged fire block changes no fire.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "game/g_local.h"
#include "gameshared/bg_fire_local.h"
#include "gameshared/gameshared.h"
#include "tests/support/fire_save_damage.h"
#include "tests/support/test_console.h"
#include "tests/support/test_errors.h"

namespace
{
enum
{
    HUD_BLOCK_AT = 4,                             // after the segment's length word
    FIRE_BLOCK_AT = HUD_BLOCK_AT + 2 + 176 + 2,   // one element, then the end mark
    SAVED_FIRE = 4,
};

// After the cell count and the burn map.
size_t FireRecordsAt()
{
    return FIRE_BLOCK_AT + 4 + (size_t)fireMgr.cellCount * 32;
}

std::vector<uint8_t> PoolBytes()
{
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(g_hudelems);
    return std::vector<uint8_t>(bytes, bytes + sizeof(g_hudelems));
}

// A level of three burn cells with no fires and an empty hud pool.
class SavedGameBlocksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Com_InitHunkMemoryOfSize(8 << 20);
        BG_RegisterDvars();
        FireMgr_ClearStandIns();
        firesavedamage::SetUpLevel(&fireLevel);
        memset(g_hudelems, 0, sizeof(g_hudelems));
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        testconsole::g_console.clear();
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        memset(g_hudelems, 0, sizeof(g_hudelems));
        FireMgr_Shutdown();
    }

    static void UseElement(int index, float x)
    {
        HudElem_SetDefaults(&g_hudelems[index]);
        g_hudelems[index].ownerNum = ENTITYNUM_NONE;
        g_hudelems[index].elem.x = x;
    }
    static void PutFire(int slot, int cell, uint8_t stage)
    {
        FireRecord &fire = fireMgr.fires[slot];
        fire = FireRecord{{30.0f, 40.0f, 8.0f}, 1500, cell, 0.5f, 3, 2, stage, 0};
        fireMgr.burnMap[cell * 32] = 0x81;
    }

    // Element 5 and fire 4 alone are in the saved image.
    std::vector<uint8_t> Save()
    {
        memset(g_hudelems, 0, sizeof(g_hudelems));
        FireMgr_Reset();
        UseElement(5, 12.0f);
        PutFire(SAVED_FIRE, 1, 2);
        static uint8_t buffer[64 << 10];
        static MemoryFile file;
        MemFile_InitForWriting(&file, buffer, sizeof(buffer), false, MEMFILE_PLAIN);
        G_WriteGame(&file);
        MemFile_EndSegment(&file);
        EXPECT_FALSE(file.hasError);
        return std::vector<uint8_t>(buffer, buffer + file.pos);
    }

    // The image through G_LoadGameState: what it raised, and the file's error.
    testerrors::Raised Load(const std::vector<uint8_t> &image, bool *failed)
    {
        static MemoryFile file;
        MemFile_InitForReading(&file, image.data(), (int)image.size(), false, MEMFILE_PLAIN);
        testerrors::Raised raised = testerrors::RaiseOf([] { G_LoadGameState(&file); });
        *failed = file.hasError;
        return raised;
    }

    firesavedamage::Level fireLevel;
};

TEST_F(SavedGameBlocksTest, TheHudElementsAndTheFiresComeBack)
{
    const std::vector<uint8_t> image = Save();
    ASSERT_EQ(FireRecordsAt() + 256 * 28, image.size()) << "hud block first, then the fire block";
    const std::vector<uint8_t> savedFires = firesavedamage::Snapshot();
    const std::vector<uint8_t> savedPool = PoolBytes();

    memset(g_hudelems, 0, sizeof(g_hudelems));
    FireMgr_Reset();
    ASSERT_NE(savedFires, firesavedamage::Snapshot());

    bool failed = true;
    EXPECT_EQ(-1, Load(image, &failed).code);
    EXPECT_FALSE(failed);
    EXPECT_EQ(savedPool, PoolBytes());
    EXPECT_EQ(HE_TYPE_TEXT, g_hudelems[5].elem.type);
    EXPECT_EQ(12.0f, g_hudelems[5].elem.x);
    EXPECT_EQ(savedFires, firesavedamage::Snapshot());
    EXPECT_EQ(1, fireMgr.fires[SAVED_FIRE].cell);
}

// What the level holds when the damaged save is loaded: another element and
// another fire. A damaged hud block fails the file with the pool empty and
// the fires untouched; a damaged fire block after a good hud block raises the
// drop error (which ends the level) and changes no fire.
TEST_F(SavedGameBlocksTest, ARefusedBlockIsReportedAndChangesNoFire)
{
    struct Case
    {
        const char *name;
        size_t at;
        uint8_t value;
        int code;              // the error raised, -1 none
        const char *message;   // in the error, or on the console
    } cases[] = {
        {"fire stage 9", FireRecordsAt() + SAVED_FIRE * 28 + 26, 9, ERR_DROP,
         "Fire manager:  Load Game fire record 4 is damaged"},
        {"fire cell count", FIRE_BLOCK_AT, 7, ERR_DROP,
         "Fire manager:  Load Game cell count doesn't match level cell count"},
        {"hud type 99", HUD_BLOCK_AT + 2, 99, -1, "hud element 5 has type 99"},
        {"hud index past the pool", HUD_BLOCK_AT + 1, 0x7f, -1, "hud element at index 32517"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image = Save();
        image[c.at] = c.value;
        memset(g_hudelems, 0, sizeof(g_hudelems));
        UseElement(9, 3.0f);
        FireMgr_Reset();
        PutFire(0, 2, 1);
        const std::vector<uint8_t> liveFires = firesavedamage::Snapshot();
        testconsole::g_console.clear();

        bool failed = false;
        const testerrors::Raised raised = Load(image, &failed);
        EXPECT_EQ(c.code, raised.code);
        if (c.code == -1)
        {
            EXPECT_TRUE(failed) << "a refused hud block marks the file as failed";
            EXPECT_NE(std::string::npos, testconsole::g_console.find(c.message)) << testconsole::g_console;
        }
        else
        {
            EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + c.message, raised.message);
        }
        if (c.code == -1)
            EXPECT_EQ(std::vector<uint8_t>(sizeof(g_hudelems), 0), PoolBytes()) << "the reader leaves no element";
        else
            EXPECT_EQ(HE_TYPE_TEXT, g_hudelems[5].elem.type) << "the hud block before it was read";
        EXPECT_EQ(liveFires, firesavedamage::Snapshot());
    }
}
}   // namespace
