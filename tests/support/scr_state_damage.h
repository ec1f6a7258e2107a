// Damaged saved script states for the loader's mutation test and fuzz
// program: a world of structures, arrays, entities and waiting threads is
// saved once; copies with truncations, flipped bytes, forged object indexes
// and forged code positions are loaded into a freshly compiled instance,
// which then runs on for a few frames with notifies.
#pragma once

#include "tests/support/scr_damage_common.h"
#include "tests/support/test_random.h"

#include <stdint.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "script/scr_compiler_local.h"
#include "script/scr_savestate_local.h"

namespace scrstate
{
using Random = testrandom::Random;
const int kInst = SCRIPTINSTANCE_SERVER;

inline const char *WorldSource()
{
    return "main()\n"
           "{\n"
           "  s = spawnstruct(); s.me = s; level.s = s; level.list = [];\n"
           "  a = []; a[0] = \"zero\"; a[100] = 1.5; a[1000] = (1, 2, 3); a[100000] = 7; a[\"s\"] = s;\n"
           "  level.a = a; level.f = ::twice; e = getent(2); e.hp = 5; level.e = e; game[\"g\"] = 1;\n"
           "  thread waiter(); thread matcher(); thread sleeper(); thread deep(); thread ender();\n"
           "}\n"
           "waiter() { level waittill(\"go\", x); print(\"woke\", x, level.a.size); level.list[level.list.size] = x; }\n"
           "matcher() { level waittillmatch(\"m\", 2); print(\"matched\"); }\n"
           "sleeper() { wait 0.15; print(\"slept\", level.s.me == level.s); }\n"
           "deep() { r = inner(5); print(\"deep\", r, [[level.f]](r)); }\n"
           "inner(k) { t = k; level endon(\"never\"); wait 0.1; return t * 2; }\n"
           "twice(x) { return x * 2; }\n"
           "ender() { level endon(\"stop\"); for (;;) { wait 0.05; print(\"tick\", level.e.hp); } }\n";
}

inline std::string &Log()
{
    static std::string log;
    return log;
}

inline void Print()
{
    for (unsigned i = 0; i < Scr_GetNumParam(kInst); ++i)
    {
        const char *s = Scr_GetDebugString(kInst, i);
        Log() += s ? s : "";
        Log() += ' ';
    }
    Log() += '\n';
}

inline void SpawnStruct()
{
    unsigned s = Scr_AllocStruct(kInst);
    Scr_AddObject(kInst, s);
    Scr_ReleaseObject(s, kInst);
}

inline void GetEnt()
{
    int n = Scr_GetInt(kInst, 0);
    ScrClassRecord &rec = scr_varPub[kInst].classes[SCR_CLASS_ENTITY];
    if (!rec.entArrayId)
        rec.entArrayId = (uint16_t)Scr_AllocArray(kInst);
    Scr_AddObject(kInst, Scr_GetEntityObject(n, kInst, SCR_CLASS_ENTITY, 0));
}

inline ScrBuiltinFunc Functions(const char **name, int *)
{
    const std::string n = *name;
    if (n == "print")
        return Print;
    if (n == "spawnstruct")
        return SpawnStruct;
    if (n == "getent")
        return GetEnt;
    return nullptr;
}

// The functions' code positions, taken while the compiler still has them.
inline const uint8_t *&FunctionSlot(int i)
{
    static const uint8_t *slots[2];
    return slots[i];
}

inline ScrBuiltinFunc Methods(const char **, int *)
{
    return nullptr;
}

// A fresh instance with the world's scripts compiled and no globals.
inline bool CompileWorld()
{
    scrdamagecommon::ResetInstance(kInst);
    scr_varPub[kInst].inNotify = false;
    scr_varPub[kInst].varsAllocated = false;
    scr_errorJump[kInst] = nullptr;
    Scr_ForgetLoadTables(kInst);
    Scr_ClearCanonicalIds(kInst);
    Scr_SetDebugFlags(kInst, false, false);
    Scr_SetBuiltinLookups(kInst, Functions, Methods);
    Scr_InitInstance(kInst);
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) != 0)
    {
        com_errorEntered = 0;
        return false;
    }
    Scr_BeginCompile(kInst);
    const char *text = WorldSource();
    Scr_CompileScriptText(kInst, "maps/world", text, (int)strlen(text));
    FunctionSlot(0) = Scr_GetFunctionCodePos(kInst, "maps/world", "main");
    FunctionSlot(1) = Scr_GetFunctionCodePos(kInst, "maps/world", "sleeper");
    Scr_EndCompile(kInst);
    return true;
}

// "main" or "sleeper".
inline const uint8_t *WorldFunction(const char *name)
{
    return FunctionSlot(strcmp(name, "main") == 0 ? 0 : 1);
}

inline void Notify(const char *name, int arg, bool withArg)
{
    if (withArg)
        Scr_AddInt(kInst, arg);
    ScrStringId id = Scr_InternString(name, kInst, 0);
    Scr_NotifyLevel(kInst, id, withArg ? 1 : 0);
    Scr_ReleaseString(id, kInst);
}

// What the world does after a save: frames, notifies with arguments, the
// match and the end-on.
inline void RunOn()
{
    for (int i = 0; i < 2; ++i)
        Scr_RunFrame(kInst);
    Notify("go", 42, true);
    Notify("m", 2, true);
    for (int i = 0; i < 2; ++i)
        Scr_RunFrame(kInst);
    Notify("stop", 0, false);
    Notify("never", 0, false);
    for (int i = 0; i < 2; ++i)
        Scr_RunFrame(kInst);
}

// The world's state right after main and one frame, as a plain image; a
// forge, when given, changes the live state just before the save.
inline std::vector<uint8_t> WorldImage(const std::function<void()> &forge = {})
{
    std::vector<uint8_t> image;
    if (!CompileWorld())
        return image;
    Scr_CreateGlobalObjects(kInst);
    const uint8_t *main = WorldFunction("main");
    Scr_ReleaseObject(Scr_ExecLevelThread(kInst, (unsigned)(main - Scr_GetProgramStart(kInst)), 0), kInst);
    Scr_RunFrame(kInst);
    if (forge)
        forge();
    static MemoryFile file;
    image.resize(1 << 16);
    MemFile_InitForWriting(&file, image.data(), (int)image.size(), false, MEMFILE_PLAIN);
    Scr_SavePrepare(kInst);
    Scr_SaveState(&file, kInst);
    MemFile_EndSegment(&file);
    image.resize(file.hasError ? 0 : (size_t)file.pos);
    return image;
}

inline void Put16(std::vector<uint8_t> &b, size_t at, unsigned v)
{
    if (at + 2 <= b.size())
    {
        b[at] = (uint8_t)v;
        b[at + 1] = (uint8_t)(v >> 8);
    }
}

inline void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4 && at + i < b.size(); ++i)
        b[at + i] = (uint8_t)(v >> (8 * i));
}

// One to four damages to the state part of the image (the length field
// stays right, so the memory file reads what is there).
inline std::vector<uint8_t> Damage(const std::vector<uint8_t> &image, Random &rng, int programSize)
{
    std::vector<uint8_t> b = image;
    const int edits = 1 + (int)rng.Below(4);
    for (int e = 0; e < edits && b.size() > 4; ++e)
    {
        const size_t at = 4 + rng.Below((uint32_t)b.size() - 4);
        switch (rng.Below(6))
        {
        case 0:
            b.resize(at);
            break;
        case 1:
            b[at] ^= (uint8_t)(1u << rng.Below(8));
            break;
        case 2:
            b[at] = (uint8_t)rng.Below(256);
            break;
        case 3:
            // A forged object index: a tag with code 0 and a u16 index.
            b[at] &= 7;
            Put16(b, at + 1, rng.Below(2) ? rng.Below(40) : rng.Below(65536));
            break;
        case 4:
            // A forged code position, inside the program or about it.
            Put32(b, at, rng.Below(4) ? rng.Below((uint32_t)programSize + 8) : rng.Next());
            break;
        default:
            b.insert(b.begin() + (long)at, (uint8_t)rng.Below(256));
            break;
        }
    }
    int32_t length = (int32_t)b.size();
    if (b.size() >= 4)
        memcpy(b.data(), &length, 4);
    return b;
}

struct Outcome
{
    bool loaded;
    int errorCode;   // of a refused load, or of an error while running on
    std::string message;
};

// Loads the image into a fresh instance and runs on when it loads.
inline Outcome LoadAndRun(const std::vector<uint8_t> &image)
{
    Outcome o{false, -1, ""};
    if (!CompileWorld())
    {
        o.message = "the world does not compile";
        return o;
    }
    static MemoryFile file;
    MemFile_InitForReading(&file, image.data(), (int)image.size(), true, MEMFILE_PLAIN);
    Log().clear();
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) != 0)
    {
        com_errorEntered = 0;
        o.errorCode = Com_GetLastErrorCode();
        o.message = Com_GetErrorMessage();
        scr_errorJump[kInst] = nullptr;
        return o;
    }
    Scr_LoadState(&file, kInst);
    Scr_LoadFinish(kInst);
    o.loaded = true;
    RunOn();
    Scr_FreeGlobalObjects(kInst, true);
    return o;
}

// A refusal must be the loader's or the memory file's drop error.
inline bool AcceptableOutcome(const Outcome &o)
{
    if (o.loaded)
        return true;
    return o.errorCode == ERR_DROP && (o.message.find("Scr_LoadState: corrupt script state") != std::string::npos ||
                                       o.message.find("Trying to read corrupted file") != std::string::npos);
}
} // namespace scrstate
