// The archive tests' fixture: the game state of tests/support/
// game_state_level.h under the real interpreter.
#pragma once

#include "tests/game/scr/g_scr_builtin_test_support.h"   // first: it brings the system headers

#include "game/g_init_seams.h"
#include "gameshared/bg_fire_local.h"
#include "gameshared/gameshared.h"
#include "tests/game/g_world_entities_support.h"
#include "tests/support/fire_save_damage.h"
#include "tests/support/game_state_level.h"
#include "tests/support/test_console.h"

#include <initializer_list>
#include <string>

namespace archivetest
{
using namespace gamestatelevel;

class ArchiveTest : public gscrtest::GScrTest
{
protected:
    void SetUp() override
    {
        GScrTest::SetUp();
        Com_InitHunkMemoryOfSize(8 << 20);
        BG_RegisterDvars();
        ASSERT_TRUE(LoadLevelWithEntities("f()\n{\n}\n"));
        gworldtest::InstallEntityPools();
        ClearPools();
        Bool("ai_enableBadPlaces", true);
        Badplace_ClearAll();
        firesavedamage::SetUpLevel(&fireLevel);
        level.time = 5000;
    }
    void TearDown() override
    {
        G_FreeEntities();
        Badplace_ClearAll();
        Actor_ClearThreatBiasGroups();
        FireMgr_Shutdown();
        actortest::ClearActors();
        memset(g_sentients, 0, sizeof(g_sentients));
        memset(g_turrets, 0, sizeof(g_turrets));
        memset(g_hudelems, 0, sizeof(g_hudelems));
        path_test::Begin();
        GScrTest::TearDown();
    }

    firesavedamage::Level fireLevel;
};

// A model entity with its display object, as a map spawn makes one; the
// level start's flag stays set, as it is while a save loads.
inline GameEntity *PlaceModelEntity(int num, const char *model)
{
    SV_ResetConfigstrings();
    level.initializing = 1;
    GameEntity *ent = Use(num, "script_model");
    ent->model = (uint16_t)G_ModelIndex(model);
    G_DObjUpdate(ent);
    return ent;
}

// What the level's end does after a refused load (the display objects go
// with the pool), and the slots clean for the next test.
inline void ForgetPlacedEntities(std::initializer_list<int> nums)
{
    level.initializing = 0;
    G_ResetServerDObjPool();
    for (int num : nums)
        memset(static_cast<void *>(&g_entities[num]), 0, sizeof(GameEntity));
}

// The reader over the bytes: read whole (true) when `message` is null, else
// refused with a drop error whose text or console output names it.
inline bool ReadsOrRefuses(void (*reader)(MemoryFile *), void *bytes, int size, const char *message)
{
    static MemoryFile in;
    MemFile_InitForReading(&in, bytes, size, false, MEMFILE_PLAIN);
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    const testerrors::Raised raised = testerrors::RaiseOf([&] { reader(&in); });
    Sys_SetConsoleCapture(nullptr);
    if (!message)
        return raised.code == -1 && in.pos == size;
    return raised.code == ERR_DROP && (raised.message + testconsole::g_console).find(message) != std::string::npos;
}

// A whole image's load refused with a drop error whose console output holds
// "Saved game refused: " and what.
inline bool LoadIsRefusedFor(const std::vector<uint8_t> &image, const std::string &what)
{
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    const testerrors::Raised raised = LoadImage(image);
    Sys_SetConsoleCapture(nullptr);
    return raised.code == ERR_DROP && testconsole::g_console.find("Saved game refused: " + what) != std::string::npos;
}
}   // namespace archivetest
