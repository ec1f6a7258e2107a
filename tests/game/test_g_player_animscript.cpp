// The level start loads the player animation script into the server's
// record, with the sound callbacks the game gives it.
#include "tests/game/g_frame_fixture.h"

#include "gameshared/gameshared.h"

namespace gframetest
{
TEST_F(GameFrameTest, TheLevelStartLoadsThePlayerAnimationScript)
{
    EXPECT_EQ(nullptr, globalScriptData) << "the shared code names the record only while the game runs";
    BG_SetServerAnimScriptData(true);
    ASSERT_NE(nullptr, globalScriptData);
    EXPECT_EQ(1, globalScriptData->scriptEvents[ANIM_ET_RELOAD].count);
    EXPECT_EQ(&Com_FindSoundAliasList, globalScriptData->callbacks.soundAlias);
    EXPECT_NE(nullptr, globalScriptData->callbacks.playSoundAlias);
    EXPECT_EQ(Scr_FindAnimTree("multiplayer"), BG_GetPlayerAnimList());
    ASSERT_NE(nullptr, BG_GetPlayerAnimList());
    EXPECT_NE(nullptr, Scr_FindAnimTree("generic_human")) << "the level's own trees stay built";
    BG_SetServerAnimScriptData(false);
}
}   // namespace gframetest
