// A level's scripts over a file tree of the test's own: the least script set
// a level start requires (code scripts, the ten code callbacks, the animation
// scripts and the tree "generic_human"), an entity string, and the load of
// the level scripts with the error that stopped it. Animations come from the
// stand-in "xanim/void".
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <map>
#include <string>

#include "game/g_init_seams.h"
#include "game/scr/g_scr_load_local.h"
#include "server/server.h"
#include "tests/script/scr_load_test_support.h"
#include "tests/script/scr_test_support.h"
#include "tests/support/scr_xanim_void.h"
#include "tools/defwriter/defwriter.h"
#include "tests/support/weapon_table.h"

namespace gloadtest
{
using Files = std::map<std::string, std::string>;   // path below the game folder -> text

const char *const kCallbackLabels[] = {
    "CodeCallback_SaveRestored",    "CodeCallback_StartGameType",   "CodeCallback_PlayerConnect",
    "CodeCallback_PlayerDisconnect", "CodeCallback_PlayerDamage",   "CodeCallback_PlayerKilled",
    "CodeCallback_PlayerRevive",    "CodeCallback_PlayerLastStand", "CodeCallback_LevelNotify",
    "CodeCallback_DisconnectedDuringLoad",
};

// A function that names itself in the dvar "ran" when it runs.
inline std::string Marker(const std::string &function, const std::string &text)
{
    return function + "()\n{\n\tsetdvar(\"ran\", \"" + text + "\");\n}\n";
}

inline std::string CallbackSetup(const char *skip = "")
{
    std::string text;
    for (const char *label : kCallbackLabels)
    {
        if (strcmp(label, skip))
            text += Marker(label, label);
    }
    return text;
}

// Each animation script's main names its file; "init" uses the tree.
inline Files MinimalLevel(const std::string &map = "testmap")
{
    Files files = {
        {"codescripts/delete.gsc", Marker("main", "delete")},
        {"codescripts/struct.gsc", Marker("initstructs", "initstructs") + Marker("createstruct", "createstruct")},
        {"maps/_callbacksetup.gsc", CallbackSetup()},
        {"maps/" + map + ".gsc", Marker("main", map)},
        {"animtrees/generic_human.atr", "stand_idle\nmove : loopsync\n{\n\twalk_forward\n}\n"},
        {"info/bullet_penetration_sp", bpw::WriteTableFile(bpw::DefaultTable())},   // the level start reads it
        {"info/ai_lochit_dmgtable", ldw::WriteTableFile(ldw::DefaultTable())},      // and this
        {"weapons/sp/defaultweapon", "WEAPONFILE"},                                 // and loads the default weapon
        {"mp/playeranimtypes.txt", "none rifle pistol grenade revivee sniper briefcase\n"},   // and this
        {"mp/playeranim.script", "events\nRELOAD\n{\n\tdefault\n\t{\n\t\ttorso pb_reload\n\t}\n}\n"},   // and this
        {"animtrees/multiplayer.atr", "pb_reload\n"},                                                   // with its tree
    };
    for (int i = 0; i < ANIMSCRIPT_NAMED_COUNT; ++i)
    {
        const std::string name = Scr_GetAnimScriptName(i);
        std::string text = Marker("main", name);
        if (name == "scripted")
            text += Marker("init", "scripted init");
        if (name == "init")
            text = "#using_animtree(\"generic_human\");\n" + text + "idle()\n{\n\ta = %stand_idle;\n\tb = %move;\n}\n";
        files["animscripts/" + name + ".gsc"] = text;
    }
    return files;
}

// Blocks of the entity string: the world, then the given ones.
inline std::string EntityString(const std::string &blocks = "")
{
    return "{\n\"classname\" \"worldspawn\"\n}\n" + blocks;
}

inline std::string Block(const std::string &pairs)
{
    return "{\n" + pairs + "\n}\n";
}

inline std::string StripMarker(const std::string &message)
{
    return !message.empty() && message[0] == ERR_LITERAL_MARKER[0] ? message.substr(1) : message;
}

// What a load ended with: "" when it completed, else the error's text (its
// marker taken off) and code.
struct LoadOutcome
{
    std::string error;
    int code;
};

// A file tree with level scripts, a file system over it, a hunk and a fresh
// server script instance; the script-machine and file-system state goes again
// with Stop.
struct LevelScriptFiles
{
    std::string root;
    std::string base;
    WeaponTable savedWeapons;

    void Start(const std::string &treeRoot = "")
    {
        root = treeRoot.empty() ? fstest::MakeRoot("glevel") : treeRoot;
        base = root + "\\base";
        scrload::CloseStringTables();
        fstest::StartFileSystem(root);
        scrload::RegisterDvars();
        useFastFile = Dvar_FindVar("useFastFile");   // loose files; the engine's pointer may name an older set
        Dvar_RegisterInt("g_connectpaths", 0, 0, 2, 0, "Connect paths");
        Dvar_RegisterString("mapname", "", 0, "The current map name");
        Dvar_RegisterString("ran", "", DVAR_EXTERNAL, "What the last marker function ran");
        Dvar_RegisterBool("r_reflectionProbeGenerate", false, 0, "");
        Dvar_RegisterBool("sv_running", true, 0, "Server is running");   // anim trees of a running server
        fstest::SetDvar("g_connectpaths", "0");
        fstest::SetDvar("mapname", "testmap");
        fstest::SetDvar("ran", "");
        fstest::SetDvar("r_reflectionProbeGenerate", "0");
        fstest::SetDvar("sv_running", "1");
        Com_InitHunkMemoryOfSize(32 << 20);
        ScrTest_ResetInstance(SCRIPTINSTANCE_SERVER);
        Scr_InitInstance(SCRIPTINSTANCE_SERVER);
        SV_ClearServer();
        SV_ResetConfigstrings();   // the running server's trees are named there
        Scr_SetDebugFlags(SCRIPTINSTANCE_SERVER, true, true);
        scrxanim::UseVoidOnly();
        savedWeapons = bg_weaponTable;
    }

    void Stop()
    {
        G_FreeLevelScriptStateAtShutdown(true);
        GScr_ClearLevelScriptHandles();
        bg_weaponTable = savedWeapons;
        G_SetEntityTokenPosition(nullptr);
        scrxanim::UseFileSystem();
        Scr_ForgetLoadTables(SCRIPTINSTANCE_SERVER);
        Scr_SetDebugFlags(SCRIPTINSTANCE_SERVER, false, false);
        scrload::CloseStringTables();
        SV_ClearServer();
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        FS_Shutdown();
        testfiles::RemoveTree(root);
        // No server runs once the level is gone: a dvar that does not exist
        // reads false, as in a fresh process (anim trees, for one, are named
        // for a running server).
        fstest::SetDvar("sv_running", "0");
    }

    void Write(const Files &files) const
    {
        for (const auto &f : files)
            fstest::WriteText(base + "\\main_shared\\" + f.first, f.second);
    }
};

class LevelScriptTest : public fstest::TreeTest
{
protected:
    void SetUp() override
    {
        fstest::TreeTest::SetUp();
        levelFiles.Start(root);
        memset(g_entities, 0, sizeof(g_entities));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = (uint16_t)i;
        level.initializing = 1;
        entities = EntityString();
    }

    void TearDown() override
    {
        level.initializing = 0;
        levelFiles.Stop();
        fstest::TreeTest::TearDown();
    }

    void Write(const Files &written)
    {
        levelFiles.Write(written);
    }

    void Remove(const std::string &path)
    {
        DeleteFileA((base + "\\main_shared\\" + path).c_str());
    }

    // The level load of G_InitGame: handles cleared, turret weapons, then the
    // level scripts.
    LoadOutcome Load()
    {
        G_SetEntityTokenPosition(entities.c_str());
        GScr_ClearLevelScriptHandles();
        LoadOutcome outcome{"", -1};
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) == 0)
        {
            GScr_LoadEntityTurretWeapons();
            GScr_LoadLevelScripts();
            return outcome;
        }
        com_errorEntered = 0;
        Com_ResetParseSessions();
        outcome.code = Com_GetLastErrorCode();
        outcome.error = StripMarker(Com_GetErrorMessage());
        if (outcome.error.empty())
            outcome.error = "(error without text)";
        return outcome;
    }

    // Runs a function handle of the loaded level as a level thread; what it
    // wrote into "ran".
    std::string Run(int handle)
    {
        if (!levelObjects)
            GScr_CreateLevelObjects();
        levelObjects = true;
        fstest::SetDvar("ran", "");
        if (!handle)
            return "(no function)";
        Scr_FreeThread(Scr_ExecLevelThread(SCRIPTINSTANCE_SERVER, (unsigned)handle, 0), SCRIPTINSTANCE_SERVER);
        return Dvar_GetString("ran");
    }

    size_t Count(const std::string &text) const
    {
        size_t n = 0;
        for (size_t at = testconsole::g_console.find(text); at != std::string::npos;
             at = testconsole::g_console.find(text, at + 1))
            ++n;
        return n;
    }

    LevelScriptFiles levelFiles;
    std::string entities;
    bool levelObjects = false;
};
}   // namespace gloadtest
