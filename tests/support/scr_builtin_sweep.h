// Every builtin function and method of the server script instance called
// from a compiled level script with hostile arguments, on the running test
// level: the sweep test and its fuzz program share it.
//
// The level starts as the server's map spawn starts it (its compiled map
// from the built game folder, the game folder's level scripts as loose
// files, G_InitGame with its script machine in developer mode, settling
// frames) with one remote player. A file of its own, "maps/_builtin_sweep",
// holds a wrapper per builtin that calls it with 0 to 8 of its arguments
// (on a receiver for a method) and a listener that the level's main starts.
// A call is a level notify of int codes: the builtin's number, the
// receiver's kind, the argument count and each argument's kind; the
// listener turns the codes into values (kValueKinds) and receivers
// (kReceiverKinds) and calls the wrapper in a thread of its own, so that a
// script error ends only that call.
#pragma once

#include <windows.h>

#include <limits.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "animation/xmodel_local.h"
#include "bench/bench_bullet_pen_table.h"
#include "bench/bench_engine_start.h"
#include "bench/bench_level_weapons.h"
#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_test_level.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_tables.h"
#include "script/script.h"
#include "script/scr_vm_local.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "tests/game/client/g_client_damage.h"
#include "tests/support/scr_xanim_void.h"
#include "tests/support/test_files.h"
#include "tests/support/test_level_scripts.h"
#include "tests/support/test_random.h"

namespace scrsweep
{
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    MAX_ARGS = 8,
};

// Builtins left out, with the reason: their job is to end or change the
// level or the process, or to take away what every later call stands on.
struct LeftOut
{
    const char *name;
    const char *why;
};
inline const LeftOut kLeftOut[] = {
    {"exitlevel", "ends the level"},
    {"changelevel", "changes the level"},
    {"missionsuccess", "ends the level with the next map"},
    {"missionfailed", "ends the level"},
    {"forcelevelend", "ends the level"},
    {"ban", "disconnects the level's only player"},
};

inline bool IsLeftOut(const char *name)
{
    for (const LeftOut &row : kLeftOut)
        if (!strcmp(row.name, name))
            return true;
    return false;
}

struct Builtin
{
    const char *name;
    const char *table;
    bool method;
};

// Methods that take their receiver out of the level (or make it a body
// that no longer answers as itself) come last, so that every other method
// still finds one of each kind.
inline const char *const kSweptLast[] = {
    "freevehicle", "launch", "physicslaunch", "launchvehicle", "startragdoll", "launchragdoll", "detonate", "delete",
};

inline int SweepRank(const char *name)
{
    for (size_t i = 0; i < sizeof(kSweptLast) / sizeof(kSweptLast[0]); ++i)
        if (!strcmp(kSweptLast[i], name))
            return 1 + (int)i;
    return 0;
}

// Every row of the function and method tables but those left out. A method
// that sits in two tables is swept once (the compiler finds the first).
inline const std::vector<Builtin> &Builtins()
{
    static std::vector<Builtin> list;
    if (!list.empty())
        return list;

    auto addFunctions = [](const BuiltinDef *rows, size_t n, const char *table)
    {
        for (size_t i = 0; i < n; ++i)
            if (!IsLeftOut(rows[i].name))
                list.push_back({rows[i].name, table, false});
    };
    auto seen = [](const char *name, bool method)
    {
        for (const Builtin &b : list)
            if (b.method == method && !strcmp(b.name, name))
                return true;
        return false;
    };
    auto addMethods = [&](const BuiltinMethodDef *rows, size_t n, const char *table)
    {
        for (size_t i = 0; i < n; ++i)
            if (!IsLeftOut(rows[i].name) && !seen(rows[i].name, true))
                list.push_back({rows[i].name, table, true});
    };
    addFunctions(sentientFunctionTable, SENTIENT_FUNCTION_COUNT, "sentient");
    addFunctions(scriptFunctionTable, SCRIPT_FUNCTION_COUNT, "script");
    addMethods(actorMethodTable, ACTOR_METHOD_COUNT, "actor");
    addMethods(sentientMethodTable, SENTIENT_METHOD_COUNT, "sentient");
    addMethods(playerMethodTable, PLAYER_METHOD_COUNT, "player");
    addMethods(scriptMoverMethodTable, SCRIPT_MOVER_METHOD_COUNT, "mover");
    addMethods(vehicleMethodTable, VEHICLE_METHOD_COUNT, "vehicle");
    addMethods(hudElemMethodTable, HUD_ELEM_METHOD_COUNT, "hud element");
    addMethods(entityMethodTable, ENTITY_METHOD_COUNT, "entity");
    std::stable_sort(list.begin(), list.end(),
                     [](const Builtin &a, const Builtin &b) { return SweepRank(a.name) < SweepRank(b.name); });
    return list;
}

// The kinds of value an argument takes (the listener's value(k)).
// clang-format off
inline const char *const kValueKinds[] = {
    "undefined", "0", "-1", "1", "INT_MIN", "INT_MAX", "1000000", "-1000000", "64", "3",
    "1e30", "-1e30", "1e-30", "denormal", "infinity", "-infinity", "NaN", "0.5", "-0.5",
    "empty string", "2000 bytes", "8000 bytes", "odd bytes", "format string", "numeric string",
    "tag_origin", "classname script_model", "weapon boltrifle", "allies", "stand_idle",
    "localized string", "vector 0", "vector huge", "vector NaN", "vector 100 0 0",
    "empty array", "array", "keyed array", "struct", "player", "world", "removed entity",
    "function pointer", "animation", "anim tree", "level", "hud element", "vehicle", "actor",
    "script model", "trigger", "spawner", "vehicle node", "path node",
};
// clang-format on
inline const int kValueKindCount = (int)(sizeof(kValueKinds) / sizeof(kValueKinds[0]));

// The receivers of a method (the listener's receiver(r)).
inline const char *const kReceiverKinds[] = {
    "level",   "script model", "actor",  "vehicle", "player",      "hud element", "trigger",
    "spawner", "freed entity", "struct", "turret",  "brush model", "int",         "undefined",
};
inline const int kReceiverKindCount = (int)(sizeof(kReceiverKinds) / sizeof(kReceiverKinds[0]));

inline std::string Args(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += (i ? ", a" : "a") + std::to_string(i);
    return text;
}

inline std::string WrapperName(size_t index)
{
    return "w" + std::to_string(index);
}

// The sweep's script file. Values that a script cannot write as literals
// (NaN, the infinities, denormals, long strings) it makes at run time.
inline std::string SweepSource()
{
    const std::vector<Builtin> &builtins = Builtins();
    std::string s = "#using_animtree(\"generic_human\");\n\n";
    s += "listen()\n{\n\tlevel.sweep_fns = [];\n";
    for (size_t i = 0; i < builtins.size(); ++i)
        s += "\tlevel.sweep_fns[" + std::to_string(i) + "] = ::" + WrapperName(i) + ";\n";
    s += "\tmake_values();\n"
         "\tfor (;;)\n\t{\n"
         "\t\tlevel waittill(\"builtin_sweep\", b, r, n, k0, k1, k2, k3, k4, k5, k6, k7);\n"
         "\t\tif (b < 0)\n\t\t\tlevel thread probe(r);\n"
         "\t\telse\n\t\t\tlevel thread call(b, r, n, k0, k1, k2, k3, k4, k5, k6, k7);\n"
         "\t}\n}\n\n";
    s += "probe(token)\n{\n"
         "\ts = spawnstruct();\n\ts.a = [];\n\ts.a[s.a.size] = gettime();\n"
         "\ts.a[s.a.size] = distance((0, 0, 0), (3, 4, 0));\n"
         "\tif (s.a[1] != 5)\n\t\treturn;\n"
         "\tsetdvar(\"sweep_probe\", token);\n}\n\n";
    s += "call(b, r, n, k0, k1, k2, k3, k4, k5, k6, k7)\n{\n"
         "\tsetdvar(\"sweep_step\", \"values\");\n"
         "\te = receiver(r);\n"
         "\ta0 = value(k0);\n\ta1 = value(k1);\n\ta2 = value(k2);\n\ta3 = value(k3);\n"
         "\ta4 = value(k4);\n\ta5 = value(k5);\n\ta6 = value(k6);\n\ta7 = value(k7);\n"
         "\tsetdvar(\"sweep_step\", \"called\");\n"
         "\t[[ level.sweep_fns[b] ]](e, n, a0, a1, a2, a3, a4, a5, a6, a7);\n"
         "\tsetdvar(\"sweep_step\", \"returned\");\n}\n\n";
    // Values made once: the long strings and the floats past the literals.
    s += "make_values()\n{\n"
         "\tf = 1000000.0;\n\tlevel.sweep_huge = f * f * f * f * f;\n"
         "\tlevel.sweep_tiny = 1 / level.sweep_huge;\n"
         "\tlevel.sweep_denormal = level.sweep_tiny * level.sweep_tiny * 100000000.0;\n"
         "\tlevel.sweep_inf = level.sweep_huge * level.sweep_huge;\n"
         "\tlevel.sweep_nan = level.sweep_inf - level.sweep_inf;\n"
         "\tt = \"0123456789abcdefghij\";\n\tlong = \"\";\n"
         "\tfor (i = 0; i < 100; i++)\n\t\tlong += t;\n\tlevel.sweep_2000 = long;\n"
         "\tfor (i = 0; i < 3; i++)\n\t\tlong += level.sweep_2000;\n\tlevel.sweep_8000 = long;\n"
         "}\n\n";
    s += "value(k)\n{\n\tswitch (k)\n\t{\n"
         "\tcase 0: return undefined;\n\tcase 1: return 0;\n\tcase 2: return -1;\n\tcase 3: return 1;\n"
         "\tcase 4: return -2147483647 - 1;\n\tcase 5: return 2147483647;\n\tcase 6: return 1000000;\n"
         "\tcase 7: return -1000000;\n\tcase 8: return 64;\n\tcase 9: return 3;\n"
         "\tcase 10: return level.sweep_huge;\n\tcase 11: return 0 - level.sweep_huge;\n"
         "\tcase 12: return level.sweep_tiny;\n\tcase 13: return level.sweep_denormal;\n"
         "\tcase 14: return level.sweep_inf;\n\tcase 15: return 0 - level.sweep_inf;\n"
         "\tcase 16: return level.sweep_nan;\n\tcase 17: return 0.5;\n\tcase 18: return -0.5;\n"
         "\tcase 19: return \"\";\n\tcase 20: return level.sweep_2000;\n\tcase 21: return level.sweep_8000;\n"
         "\tcase 22: return \"\x01\x7f\x80\xfe\xff^1^\";\n"
         "\tcase 23: return \"%s%s%n%d%x%p\";\n\tcase 24: return \"-12\";\n"
         "\tcase 25: return \"tag_origin\";\n\tcase 26: return \"script_model\";\n"
         "\tcase 27: return \"boltrifle\";\n\tcase 28: return \"allies\";\n\tcase 29: return \"stand_idle\";\n"
         "\tcase 30: return &\"GAME_SWEEP_NO_SUCH_TEXT\";\n\tcase 31: return (0, 0, 0);\n"
         "\tcase 32: return (level.sweep_huge, 0 - level.sweep_huge, level.sweep_huge);\n"
         "\tcase 33: return (level.sweep_nan, level.sweep_inf, level.sweep_nan);\n"
         "\tcase 34: return (100, 0, 0);\n\tcase 35: return [];\n"
         "\tcase 36: a = []; a[0] = 1; a[1] = \"two\"; a[2] = (3, 3, 3); return a;\n"
         "\tcase 37: a = []; a[\"key\"] = 1; a[-5] = 2; return a;\n"
         "\tcase 38: return spawnstruct();\n\tcase 39: return receiver(4);\n"
         "\tcase 40: return getent(\"worldspawn\", \"classname\");\n\tcase 41: return receiver(8);\n"
         "\tcase 42: return ::value;\n\tcase 43: return %stand_idle;\n\tcase 44: return #animtree;\n"
         "\tcase 45: return level;\n\tcase 46: return receiver(5);\n\tcase 47: return receiver(3);\n"
         "\tcase 48: return receiver(2);\n\tcase 49: return receiver(1);\n\tcase 50: return receiver(6);\n"
         "\tcase 51: return receiver(7);\n\tcase 52: return getvehiclenode(\"veh_loop_0\", \"targetname\");\n"
         "\tcase 53: n = getallnodes(); if (n.size) return n[0]; return undefined;\n"
         "\t}\n\treturn undefined;\n}\n\n";
    s += "first(a)\n{\n\tif (isdefined(a) && a.size)\n\t\treturn a[0];\n\treturn undefined;\n}\n\n";
    s += "receiver(r)\n{\n\tswitch (r)\n\t{\n"
         "\tcase 0: return level;\n"
         "\tcase 1:\n\t\tif (!isdefined(level.sweep_model))\n"
         "\t\t\tlevel.sweep_model = spawn(\"script_model\", (64, 64, 16));\n\t\treturn level.sweep_model;\n"
         "\tcase 2:\n\t\tai = first(getaiarray());\n\t\tif (isdefined(ai))\n\t\t\treturn ai;\n"
         "\t\tif (!isdefined(level.sweep_spawner))\n\t\t\tlevel.sweep_spawner = first(getspawnerarray());\n"
         "\t\tif (!isdefined(level.sweep_spawner))\n\t\t\treturn undefined;\n"
         "\t\tlevel.sweep_spawner.count = 1;\n\t\treturn level.sweep_spawner forcespawn();\n"
         "\tcase 3: return first(getentarray(\"script_vehicle\", \"classname\"));\n"
         "\tcase 4: return first(getplayers());\n"
         "\tcase 5:\n\t\tif (!isdefined(level.sweep_hud))\n\t\t\tlevel.sweep_hud = newhudelem();\n"
         "\t\treturn level.sweep_hud;\n"
         "\tcase 6:\n\t\tt = getent(\"lane_walkthrough\", \"targetname\");\n\t\tif (isdefined(t))\n\t\t\treturn t;\n"
         "\t\tif (!isdefined(level.sweep_trigger))\n"
         "\t\t\tlevel.sweep_trigger = spawn(\"trigger_radius\", (0, -200, 0), 0, 32, 32);\n"
         "\t\treturn level.sweep_trigger;\n"
         "\tcase 7: return first(getspawnerarray());\n"
         "\tcase 8:\n\t\te = spawn(\"script_origin\", (0, 0, 0));\n\t\te delete();\n\t\treturn e;\n"
         "\tcase 9: return spawnstruct();\n"
         "\tcase 10:\n\t\tif (!isdefined(level.sweep_turret))\n"
         "\t\t\tlevel.sweep_turret = spawnturret(\"misc_turret\", (0, 180, 8), \"turret_mg\");\n"
         "\t\treturn level.sweep_turret;\n"
         "\tcase 11: return getent(\"door\", \"targetname\");\n"
         "\tcase 12: return 5;\n"
         "\t}\n\treturn undefined;\n}\n\n";
    for (size_t i = 0; i < builtins.size(); ++i)
    {
        const Builtin &b = builtins[i];
        s += WrapperName(i) + "(e, n, a0, a1, a2, a3, a4, a5, a6, a7)\n{\n\tswitch (n)\n\t{\n";
        for (int n = 0; n <= MAX_ARGS; ++n)
        {
            s += "\tcase " + std::to_string(n) + ": ";
            s += std::string(b.method ? "e " : "") + b.name + "(" + Args(n) + "); return;\n";
        }
        s += "\t}\n}\n\n";
    }
    return s;
}

// The level's main starts the listener once its shared state is made.
inline bool HookLevelMain(std::string *text)
{
    const std::string call = "maps\\_load::main();";
    const size_t at = text->find(call);
    if (at == std::string::npos)
        return false;
    text->insert(at + call.size(), "\n\tlevel thread maps\\_builtin_sweep::listen();");
    return true;
}

// Reports of script errors since the last Clear.
inline int &ErrorCount()
{
    static int count;
    return count;
}
inline std::string &LastError()
{
    static std::string text;
    return text;
}
inline void CaptureReport(int, const char *text)
{
    static const bool verbose = getenv("SCR_SWEEP_VERBOSE") != nullptr;
    if (verbose)
        fputs(text, stderr);
    static const char kHead[] = "\n******* script runtime error *******\n";
    if (!strncmp(text, kHead, sizeof(kHead) - 1))
    {
        ++ErrorCount();
        LastError() = text + sizeof(kHead) - 1;
    }
}

inline std::string &LevelBsp()
{
    static std::string bsp;
    return bsp;
}

inline void SetDvarText(const char *name, const char *value)
{
    Dvar_SetFromStringByName(name, value, DVAR_SOURCE_INTERNAL);
}

// The level's start through the game module, its settling frames and the
// player's connection, then his first frames; false with the reason when it
// could not.
inline bool StartGame(std::string *message)
{
    if (!gclientdamage::StartLevelWithRemoteClient(message))
    {
        *message += "\n" + fuzzfs::Console();
        return false;
    }
    for (int i = 0; i < 12; ++i)
        G_RunFrame(level.time + 50);   // the player begins; the level's main goes on
    fuzzfs::Console().clear();
    return true;
}

// Starts the test level with the sweep's script and its one player; false
// with the reason when it could not.
inline bool StartLevel(const char *folder, std::string *message)
{
    std::string shared, levelMain;
    // A start that fails tells its messages.
    if (!levelscripts::StartFolder(folder, &shared, message, fuzzfs::KeepConsole))
        return false;
    if (!testfiles::ReadWholeFile(shared + "\\maps\\proving_ground.gsc", &levelMain) || !HookLevelMain(&levelMain) ||
        !testfiles::WriteWholeFile(shared + "\\maps\\proving_ground.gsc", levelMain) ||
        !testfiles::WriteWholeFile(shared + "\\maps\\_builtin_sweep.gsc", SweepSource()))
    {
        *message = "the sweep's scripts could not be written";
        return false;
    }
    if (!levelscripts::LoadWorld(&LevelBsp(), message))
        return false;
    Dvar_RegisterString("sweep_step", "", DVAR_EXTERNAL, "Where the last sweep call got to");
    Dvar_RegisterString("sweep_probe", "", DVAR_EXTERNAL, "The last probe's token");
    // Developer scripts: errors are reported and their thread goes on, and
    // the developer-only builtins compile.
    Scr_SetDebugFlags(kInst, true, true);
    Scr_SetReportCapture(CaptureReport);
    return StartGame(message);
}

// Level ends the game raises on purpose for a state a script set up: a
// follower whose leader is not on a friendly chain (setgoalentity on a
// friendly sentient) ends the level at its next path update; a vehicle given
// a model without a wheel's tag ends it at its next think, and one without
// the player's tag when the player sits in it.
inline const char *const kDeliberateEnds[] = {
    "that is not on a friendly chain",
    "] needs [tag_wheel_",
    "G_GetPlayerViewOrigin: Couldn't find [tag_player] on vehicle",
};
inline bool IsDeliberateEnd(const std::string &message)
{
    for (const char *text : kDeliberateEnds)
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}

// A terminal script error drops the level, as the builtin meant: the level
// ends as the server ends it and starts again.
inline int &Restarts()
{
    static int count;
    return count;
}
inline std::string RestartLevel()
{
    ++Restarts();
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        com_errorEntered = 0;
        return std::string("the level did not end: ") + Com_GetErrorMessage();
    }
    Scr_ForgetUnwoundActivations(kInst);
    SV_DropClient(1, "EXE_DISCONNECTED");
    SV_ClearClientSlots();
    SV_GameShutdown(true);
    std::string message;
    return StartGame(&message) ? "" : message;
}

inline void Notify(int b, int r, int n, const int *kinds)
{
    for (int i = MAX_ARGS - 1; i >= 0; --i)
        Scr_AddInt(kInst, kinds ? kinds[i] : 0);
    Scr_AddInt(kInst, n);
    Scr_AddInt(kInst, r);
    Scr_AddInt(kInst, b);
    const ScrStringId name = Scr_InternString("builtin_sweep", kInst, 0);
    Scr_NotifyLevel(kInst, name, 3 + MAX_ARGS);
    Scr_ReleaseString(name, kInst);
    Scr_RunWaitingThreads(kInst);
}

// Whether the last call's builtin came back without a script error.
inline bool &Returned()
{
    static bool returned;
    return returned;
}

// What a call came to: "" when it came back (a result or a script error),
// else what went wrong (the level dropped, or the listener did not run it).
inline std::string Call(int b, int r, int n, const int *kinds)
{
    SetDvarText("sweep_step", "");
    Returned() = false;
    fuzzfs::Console().clear();
    const int errors = ErrorCount();
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        com_errorEntered = 0;
        const std::string message = Com_GetErrorMessage();
        if ((message.find("script runtime error") != std::string::npos && ErrorCount() > errors) ||
            IsDeliberateEnd(message))
            return RestartLevel();
        const std::string failure = std::string("error ") + std::to_string(Com_GetLastErrorCode()) + ": " + message;
        const std::string restart = RestartLevel();
        return restart.empty() ? failure : failure + "; then " + restart;
    }
    Notify(b, r, n, kinds);
    const char *step = Dvar_GetString("sweep_step");
    if (!step[0])
        return "the listener did not take the call";
    // The error recovery goes on after the call: its report tells.
    Returned() = !strcmp(step, "returned") && ErrorCount() == errors;
    return "";
}

// One call's text, for a report.
inline std::string Describe(int b, int r, int n, const int *kinds)
{
    const Builtin &builtin = Builtins()[(size_t)b];
    std::string text = std::string(builtin.method ? kReceiverKinds[r] + std::string(" ") : "") + builtin.name + "(";
    for (int i = 0; i < n; ++i)
        text += std::string(i ? ", " : "") + kValueKinds[kinds[i]];
    return text + ")";
}

// A game frame, then a probe through the listener: "" when the level still
// runs its scripts, else what failed.
inline std::string CheckLevel(int token)
{
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        com_errorEntered = 0;
        const std::string message = Com_GetErrorMessage();
        if (IsDeliberateEnd(message))
            return RestartLevel();
        return std::string("error ") + std::to_string(Com_GetLastErrorCode()) + ": " + message;
    }
    G_RunFrame(level.time + 50);
    SetDvarText("sweep_probe", "");
    Notify(-1, token, 0, nullptr);
    if (Dvar_GetInt("sweep_probe") != token)
        return "the level's scripts no longer run (probe " + std::to_string(token) + ")";
    if (SV_GetClientState(1) != SV_CS_ACTIVE)
        return "the player is no longer in the level";
    return "";
}

// The argument lists of one (builtin, receiver) pair, drawn from rng: none,
// too many, and for each value kind one list of 1 to 4 arguments that holds
// it at a drawn place among plausible others.
struct ArgList
{
    int n;
    int kinds[MAX_ARGS];
};
inline std::vector<ArgList> ArgLists(testrandom::Random &rng, bool full)
{
    std::vector<ArgList> lists;
    ArgList none = {0, {}};
    lists.push_back(none);
    ArgList many = {MAX_ARGS, {}};
    for (int &k : many.kinds)
        k = (int)rng.Below((uint32_t)kValueKindCount);
    lists.push_back(many);
    if (!full)
        return lists;
    for (int kind = 0; kind < kValueKindCount; ++kind)
    {
        ArgList list = {1 + (int)rng.Below(4), {}};
        for (int &k : list.kinds)
            k = (int)rng.Below((uint32_t)kValueKindCount);
        list.kinds[rng.Below((uint32_t)list.n)] = kind;
        lists.push_back(list);
    }
    return lists;
}
}   // namespace scrsweep
