// Segment 1 and the animation trees against a started level: a save's
// weapon list against the shipped weapon files (a list in another order than
// the loaded weapons is a mismatch, and the retry of the level start, weapons
// forgotten and set up again, loads them in the save's order), and a tree of
// the level's script animation trees stored by its 1-based list.
#include "tests/game/client/g_client_fixture.h"

#include <fstream>
#include <sstream>
#include <string>

#include "animation/animation.h"
#include "game/g_init_seams.h"
#include "game/save/g_archive_local.h"
#include "gameshared/weapon/bg_weapons.h"
#include "tests/support/test_console.h"

namespace
{
std::string Shipped(const char *name)
{
    std::ifstream in(std::string(VRN_GAME_DIR) + "/main_shared/weapons/sp/" + name, std::ios::binary);
    std::stringstream stream;
    stream << in.rdbuf();
    return stream.str();
}

class SavedWeaponListTest : public gclienttest::WeaponFilesTest
{
protected:
    gloadtest::Files LevelFiles() const override
    {
        return {{"weapons/sp/boltrifle", Shipped("boltrifle")}, {"weapons/sp/burstrifle", Shipped("burstrifle")}};
    }
};
// Segment 0 holding the weapon count and names, as a save's segment 1 starts.
MemoryFile *WeaponList(std::vector<uint8_t> &bytes, const std::vector<std::string> &names)
{
    bytes.assign(4, 0);
    const int32_t count = (int32_t)names.size() + 1;
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t *>(&count), reinterpret_cast<const uint8_t *>(&count) + 4);
    for (const std::string &name : names)
    {
        bytes.push_back((uint8_t)name.size());
        bytes.insert(bytes.end(), name.begin(), name.end());
    }
    const int32_t length = (int32_t)bytes.size();
    memcpy(bytes.data(), &length, 4);
    static MemoryFile file;
    MemFile_InitForReading(&file, bytes.data(), (int)bytes.size(), false, MEMFILE_PLAIN);
    return &file;
}

TEST_F(SavedWeaponListTest, AListInAnotherOrderIsAMismatchAndTheRetryLoadsTheSavesOrder)
{
    G_SetupWeaponDef();
    const int first = BG_GetWeaponIndexForName("burstrifle", G_RegisterWeaponAssets);
    ASSERT_NE(0, first);
    const int loadedBefore = BG_GetNumWeapons();

    std::vector<uint8_t> bytes;
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    MemoryFile *file = WeaponList(bytes, {"boltrifle", "burstrifle"});
    const bool matched = G_CheckWeaponList(file);
    Sys_SetConsoleCapture(nullptr);
    EXPECT_FALSE(matched);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Weapon index mismatch for 'boltrifle'\n"))
        << testconsole::g_console;

    // The level start's retry.
    G_FreeWeaponStrings();
    G_SetupWeaponDef();
    file = WeaponList(bytes, {"boltrifle", "burstrifle"});
    EXPECT_TRUE(G_CheckWeaponList(file));
    EXPECT_EQ(1, BG_FindWeaponIndexForName("boltrifle"));
    EXPECT_EQ(2, BG_FindWeaponIndexForName("burstrifle"));
    EXPECT_LE(BG_GetNumWeapons(), loadedBefore + 1);
}

TEST_F(SavedWeaponListTest, ATreeOfTheLastScriptTreeListStoresItsSlotAndComesBack)
{
    const int count = Scr_GetScriptAnimTreeCount();
    ASSERT_GE(count, 1) << "the started level uses script animation trees";
    const char *name = nullptr;
    XAnim *last = Scr_GetScriptAnimTree(count, &name);
    ASSERT_NE(nullptr, last);
    XAnimTree *tree = Com_AllocAnimTree(last);
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(count, Archive_AnimTreeListNumber(tree));
    XAnimTree listless{};
    EXPECT_EQ(0, Archive_AnimTreeListNumber(&listless)) << "no list is no script tree";

    alignas(4) uint8_t record[8] = {};
    alignas(4) uint8_t image[8] = {};
    memcpy(record, &tree, sizeof(tree));
    const SaveField field{0, SF_ANIMTREE};
    WriteField1(&field, record, image);
    ReadField(&field, image, nullptr);
    XAnimTree *back = nullptr;
    memcpy(&back, image, sizeof(back));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(last, back->anims);
    Com_FreeAnimTree(back);
    Com_FreeAnimTree(tree);
}
}   // namespace
