// Level scripts that call the game's builtins by their script names, with a
// few test helpers beside them: log(...) writes the values' texts to the log,
// getent(n) gives entity n, chr(n) a one-byte string, freeent(n) frees n,
// setspawncount(n) sets the spawns since the last snapshot, setmapname(s)
// the dvar "mapname".
#pragma once

#include <string.h>

#include <string>

#include "client/client.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "server/server.h"
#include "tests/script/scr_vm_test_support.h"
#include "tests/support/test_sv_ring.h"

namespace gscrtest
{
// A level whose f() has entity 9 log each notify of the given name, with
// the label and the level time, until it is told "stopwatching".
inline std::string WatchNotifyLevel(const char *note, const char *label)
{
    return std::string("\nf()\n{\n    e = getent(9);\n    e thread watch();\n}\nwatch()\n{\n"
                       "    self endon(\"stopwatching\");\n    for (;;)\n    {\n        self waittill(\"") +
           note + "\");\n        log(\"" + label + "\", gettime());\n    }\n}\n";
}
inline void Bi_Chr()
{
    const char text[2] = {(char)Scr_GetInt(scrvm::g_inst, 0), 0};
    Scr_AddString(scrvm::g_inst, text);
}

inline void Bi_FreeEnt()
{
    G_FreeEntity(&g_entities[Scr_GetInt(scrvm::g_inst, 0)]);
}

// The script machine's start clears the spawn count; a script sets it.
inline void Bi_SetSpawnCount()
{
    GScr_FrameSpawnCount = Scr_GetInt(scrvm::g_inst, 0);
}

// Loading the test level names the map "maps/test"; a script names another.
inline void Bi_SetMapName()
{
    Dvar_SetStringByName("mapname", Scr_GetString(scrvm::g_inst, 0));
}

struct Row
{
    const char *name;
    ScrBuiltinFunc func;
};
// clang-format off
inline const Row kBuiltins[] = {
    {"log", scrvm::Bi_Print}, {"getent", scrvm::Bi_GetEnt}, {"chr", Bi_Chr}, {"freeent", Bi_FreeEnt},
    {"setspawncount", Bi_SetSpawnCount}, {"setmapname", Bi_SetMapName},
    {"createprintchannel", GScr_CreatePrintChannel}, {"setprintchannel", GScr_SetPrintChannel},
    {"print", GScr_Print}, {"println", GScr_PrintLn}, {"iprintln", GScr_IPrintLn},
    {"iprintlnbold", GScr_IPrintLnBold}, {"coopinfo", GScr_CoopInfo}, {"print3d", GScr_Print3d},
    {"line", GScr_Line}, {"assert", GScr_Assert}, {"assertex", GScr_AssertEx}, {"assertmsg", GScr_AssertMsg},
    {"isdefined", GScr_IsDefined}, {"isstring", GScr_IsString}, {"isarray", GScr_IsArray},
    {"isalive", GScr_IsAlive}, {"isplayer", GScr_IsPlayer}, {"isai", GScr_IsAI},
    {"issentient", GScr_IsSentient}, {"isgodmode", GScr_IsGodMode}, {"getdvar", GScr_GetDvar},
    {"getdvarint", GScr_GetDvarInt}, {"getdvarfloat", GScr_GetDvarFloat}, {"setdvar", GScr_SetDvar},
    {"setsaveddvar", GScr_SetSavedDvar}, {"gettime", GScr_GetTime}, {"getdifficulty", GScr_GetDifficulty},
    {"getentbynum", GScr_GetEntByNum}, {"getspawnerarray", GScr_GetSpawnerArray},
    {"getplayers", GScr_GetPlayers}, {"oktospawn", GScr_OkToSpawn}, {"spawn", GScr_Spawn},
    {"getbrushmodelcenter", GScr_GetBrushModelCenter},
    {"bullettrace", GScr_BulletTrace}, {"bullettracepassed", GScr_BulletTracePassed},
    {"sighttracepassed", GScr_SightTracePassed}, {"physicstrace", GScr_PhysicsTrace},
    {"playerphysicstrace", GScr_PlayerPhysicsTrace}, {"playerpositionvalid", GScr_PlayerPositionValid},
    {"randomint", GScr_RandomInt}, {"randomfloat", GScr_RandomFloat}, {"randomintrange", GScr_RandomIntRange},
    {"randomfloatrange", GScr_RandomFloatRange}, {"sin", GScr_Sin}, {"cos", GScr_Cos}, {"tan", GScr_Tan},
    {"asin", GScr_Asin}, {"acos", GScr_Acos}, {"atan", GScr_Atan}, {"int", GScr_Int}, {"abs", GScr_Abs},
    {"min", GScr_Min}, {"max", GScr_Max}, {"floor", GScr_Floor}, {"ceil", GScr_Ceil}, {"sqrt", GScr_Sqrt},
    {"vectorfromlinetopoint", GScr_VectorFromLineToPoint},
    {"pointonsegmentnearesttopoint", GScr_PointOnSegmentNearestToPoint}, {"distance", GScr_Distance},
    {"distance2d", GScr_Distance2D}, {"distancesquared", GScr_DistanceSquared}, {"length", GScr_Length},
    {"lengthsquared", GScr_LengthSquared}, {"closer", GScr_Closer}, {"vectordot", GScr_VectorDot},
    {"vectorcross", GScr_VectorCross}, {"vectornormalize", GScr_VectorNormalize},
    {"vectortoangles", GScr_VectorToAngles}, {"vectorlerp", GScr_VectorLerp}, {"anglestoup", GScr_AnglesToUp},
    {"anglestoright", GScr_AnglesToRight}, {"anglestoforward", GScr_AnglesToForward},
    {"combineangles", GScr_CombineAngles}, {"angleclamp180", GScr_AngleClamp180},
    {"absangleclamp180", GScr_AbsAngleClamp180}, {"issubstr", GScr_IsSubStr},
    {"getsubstr", GScr_GetSubStr}, {"tolower", GScr_ToLower}, {"strtok", GScr_StrTok},
};
// clang-format on

inline ScrBuiltinFunc Lookup(const char **name, int *)
{
    for (const Row &r : kBuiltins)
        if (!strcmp(*name, r.name))
            return r.func;
    return nullptr;
}

class GScrTest : public scrvm::VmTest
{
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(g_clients));
        level.num_entities = MAX_GAME_CLIENTS;
        // An earlier test's free list would hand out slots the count hands
        // out again.
        level.firstFreeEnt = nullptr;
        level.lastFreeEnt = nullptr;
        level.time = 0;
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        testsvring::Listen();
        SV_SetMaxSnapshotSizeForTest(0);
        Con_ResetScriptChannels();
        GScr_ResetPrintChannel();
        GScr_FrameSpawnCount = 0;
    }
    // The script entity array that getent reads, made once per instance.
    static void EnsureEntityArray()
    {
        ScrClassRecord &rec = scr_varPub[scrvm::g_inst].classes[SCR_CLASS_ENTITY];
        if (!rec.entArrayId)
            rec.entArrayId = (uint16_t)Scr_AllocArray(scrvm::g_inst);
    }
    // A level with the game's built-ins whose f the test runs, with the
    // constant strings and the entity array its scripts need.
    bool LoadLevelWithEntities(const char *level)
    {
        functionLookup = Lookup;
        if (!Load(level, {"f"}, true))
            return false;
        Scr_CreateConstStrings();
        EnsureEntityArray();
        return true;
    }
    void TearDown() override
    {
        testsvring::Unlisten();
        // The config strings the scripts set hold strings of this instance:
        // they go back while it still has them, not after the next test has
        // started its table afresh.
        SV_ClearServer();
        VmTest::TearDown();
    }
    // Runs the body as the function f of a level script with debug
    // information, so that errors are reported and the thread goes on; gives
    // the log with each error report cut to "ERR <message>".
    std::string RunBody(const std::string &body) { return RunBodyWith(body, Lookup); }
    // The same with the builtin functions found through lookup.
    std::string RunBodyWith(const std::string &body, ScrBuiltinLookup lookup)
    {
        if (levelUp)
            EndLevel();
        scrvm::g_log.clear();
        functionLookup = lookup;
        if (!Load("f()\n{\n" + body + "\n}\n", {"f"}, true))
            return "compile failed";
        EnsureEntityArray();
        Run("f");
        return scrvm::Summarize(scrvm::g_log);
    }

    GameEntity &Player(int n, const char *name, const char *clan = "")
    {
        GameEntity &ent = g_entities[n];
        ent.inUse = 1;
        ent.client = &g_clients[n];
        g_clients[n].connected = 2;
        I_strncpyz(g_clients[n].clientState.name, name, sizeof(g_clients[n].clientState.name));
        I_strncpyz(g_clients[n].clientState.clanAbbrev, clan, sizeof(g_clients[n].clientState.clanAbbrev));
        return ent;
    }

    static std::string LastCommand()
    {
        const int count = testsvring::Count();
        return count ? testsvring::Get(count - 1)->text : "";
    }
};
} // namespace gscrtest
