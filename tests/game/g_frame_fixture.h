// A level started through G_InitGame over the least level scripts and an
// entity string of the world alone, with the frame's script and world calls
// replaced by recorders, for the tests of the game frame.
#pragma once

#include <gtest/gtest.h>

#include "tests/game/scr/g_scr_load_fixture.h"   // first: it brings the system headers

#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "game/g_frame.h"
#include "game/g_init_seams.h"
#include "gameshared/weapon/bg_weapons.h"
#include "server/sv_local.h"
#include "sound/sound.h"
#include "tests/support/test_console.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_sv_ring.h"

namespace gframetest
{
// What the frame handed to the script machine, in order: "notify <ent> <name>
// <param>" and "threads".
inline std::vector<std::string> g_scriptLog;

inline void RecordNotify(GameEntity *ent, const char *name, GameEntity *param, const char *stringParam)
{
    std::string line = "notify " + std::to_string(ent->s.number) + " " + name;
    if (param)
        line += " " + std::to_string(param->s.number);
    else if (stringParam)
        line += " " + std::string(stringParam);
    g_scriptLog.push_back(line);
}

inline void RecordThreads()
{
    g_scriptLog.push_back("threads");
}

// The map of a level that has nothing but its world entity.
inline const char kWorldOnly[] = "{\n\"classname\" \"worldspawn\"\n}\n";

class GameFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dvar_Shutdown();
        Dvar_Init();
        Cbuf_Init();
        levelFiles.Start();
        levelFiles.Write(gloadtest::MinimalLevel());
        SV_ClearServer();
        SV_ResetConfigstrings();   // the config strings of a spawned map
        testsvring::Clear();
        g_scriptLog.clear();
        memset(&g_levelScriptSeamCalls, 0, sizeof(g_levelScriptSeamCalls));
        memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
        Dvar_RegisterInt("g_reloading", 0, 0, 4, 0x40, "True if the game is reloading");
        Dvar_RegisterBool("sv_cheats", false, 0, "Turn on cheats");
        Dvar_RegisterBool("sv_running", true, 0, "Server is running");
        G_SetEntityTokenPosition(kWorldOnly);
        // The level start fills the weapon table only when it is empty, as a
        // fresh process has it; a table an earlier test left holds records
        // of memory that is gone.
        bg_weaponTable = WeaponTable{};
        bg_playerAnimTypes = PlayerAnimTypes{};
        BeforeInit();
        SaveGame *save = reinterpret_cast<SaveGame *>(this);
        G_InitGame(1234, false, "", false, false, &save);
        EXPECT_EQ(nullptr, save);
        G_ResetFrameHooks();
        g_frameHooks.notify = RecordNotify;
        g_frameHooks.runWaitingThreads = RecordThreads;
    }
    void TearDown() override
    {
        testsvring::Unlisten();
        G_ResetFrameHooks();
        G_ShutdownGame(true);
        SV_ClearServer();
        levelFiles.Stop();
        Sys_SetConsoleCapture(nullptr);
        // The weapon table outlives a level (the client game of the process
        // shares it), and its records and the player animation type names lie
        // in this level's memory: the next test finds neither.
        bg_weaponTable = WeaponTable{};
        bg_playerAnimTypes = PlayerAnimTypes{};
    }
    virtual void BeforeInit() {}

    gloadtest::LevelScriptFiles levelFiles;

    // An entity that the frame runs as a missile.
    GameEntity *SpawnMissile()
    {
        GameEntity *ent = G_Spawn();
        ent->s.eType = ET_MISSILE;
        ent->svFlags = SVF_NOCLIENT;
        return ent;
    }
    // The level time of the next 50 ms frame.
    int RunFrame()
    {
        SND_SetSoundTime(level.time + GAME_FRAME_MSEC);   // the sound clock keeps level time here
        G_RunFrame(level.time + GAME_FRAME_MSEC);
        return level.time;
    }
};
}   // namespace gframetest
