// Shared set-up of the script compiler tests: fresh strings and variables,
// a few fake builtins, and a compile that reports the program's bytes or
// the compile error with its position.
#pragma once

#include <string>
#include <vector>

#include "script/scr_compiler_local.h"
#include "tests/script/scr_test_support.h"

inline void ScrCompileTest_Print() {}
inline void ScrCompileTest_Print2() {}
inline void ScrCompileTest_DevPrint() {}
inline void ScrCompileTest_SetModel() {}
inline void ScrCompileTest_DevMethod() {}
inline void ScrCompileTest_SpawnStruct() {}   // the default game's struct code calls it
inline void ScrCompileTest_SetFlaggedAnimKnob() {}   // the default game's animation scripts call it
inline void ScrCompileTest_StartScriptedAnim() {}    // and the "scripted" script's init
inline void ScrCompileTest_IsDefined() {}

inline ScrBuiltinFunc ScrCompileTest_Functions(const char **name, int *developerOnly)
{
    std::string n = *name;
    if (n == "print")
        return ScrCompileTest_Print;
    if (n == "print2")
        return ScrCompileTest_Print2;
    if (n == "spawnstruct")
        return ScrCompileTest_SpawnStruct;
    if (n == "isdefined")
        return ScrCompileTest_IsDefined;
    if (n == "devprint")
    {
        *developerOnly = 1;
        return ScrCompileTest_DevPrint;
    }
    return nullptr;
}

inline ScrBuiltinFunc ScrCompileTest_Methods(const char **name, int *developerOnly)
{
    std::string n = *name;
    if (n == "setmodel")
        return ScrCompileTest_SetModel;
    if (n == "setflaggedanimknob" || n == "setanimknob")
        return ScrCompileTest_SetFlaggedAnimKnob;
    if (n == "startscriptedanim")
        return ScrCompileTest_StartScriptedAnim;
    if (n == "devmethod")
    {
        *developerOnly = 1;
        return ScrCompileTest_DevMethod;
    }
    return nullptr;
}

struct ScrCompileResult
{
    bool ok;
    std::string error;
    int errorPos;
    std::vector<uint8_t> code;
    uint32_t checksum;
};

inline void ScrCompileTest_Begin(int inst, bool isDeveloper, bool developerScript)
{
    ScrTest_ResetInstance(inst);
    Scr_ForgetLoadTables(inst);
    Scr_ClearCanonicalIds(inst);
    Scr_SetDebugFlags(inst, isDeveloper, developerScript);
    Scr_SetBuiltinLookups(inst, ScrCompileTest_Functions, ScrCompileTest_Methods);
    Scr_BeginCompile(inst);
}

// Compiles one more file of the current load.
inline ScrCompileResult ScrCompileTest_Add(int inst, const std::string &text, const char *name = "maps/test")
{
    ScrCompileResult r{false, "", -1, {}, 0};
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        Scr_CompileScriptText(inst, name, text.data(), (int)text.size());
        r.ok = true;
    }
    else
    {
        com_errorEntered = 0;
        r.error = Scr_GetLastCompileError(inst, &r.errorPos);
        if (r.error.empty())
            r.error = Com_GetErrorMessage();
    }
    r.code.assign(Scr_GetProgramStart(inst), Scr_GetProgramEnd(inst));
    r.checksum = Scr_GetChecksum(inst);
    return r;
}

inline ScrCompileResult ScrCompileTest_Compile(const std::string &text, bool developerScript = false,
                                               int inst = SCRIPTINSTANCE_SERVER)
{
    ScrCompileTest_Begin(inst, false, developerScript);
    return ScrCompileTest_Add(inst, text);
}

inline std::string ScrCompileTest_Hex(const std::vector<uint8_t> &code)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : code)
    {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

inline std::string ScrCompileTest_Hex16(unsigned v)
{
    return ScrCompileTest_Hex({(uint8_t)v, (uint8_t)(v >> 8)});
}

inline std::string ScrCompileTest_Hex32(uint32_t v)
{
    return ScrCompileTest_Hex({(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)});
}

// Expands {c:name} to the canonical id of a name, {s:text} to a string id,
// {f:name} to the code position of a function of "maps/test" and {o:n} to
// the code position n bytes into the program; spaces are ignored.
inline std::string ScrCompileTest_Expand(int inst, const std::string &pattern)
{
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        char ch = pattern[i];
        if (ch == ' ')
            continue;
        if (ch != '{')
        {
            out += ch;
            continue;
        }
        size_t end = pattern.find('}', i);
        char kind = pattern[i + 1];
        std::string arg = pattern.substr(i + 3, end - i - 3);
        if (kind == 'c')
            out += ScrCompileTest_Hex16(Scr_GetCanonicalIdOfString(inst, Scr_FindString(arg.c_str(), inst)));
        else if (kind == 's')
            out += ScrCompileTest_Hex16(Scr_FindString(arg.c_str(), inst));
        else if (kind == 'o')
            out += ScrCompileTest_Hex32(
                (uint32_t)(uintptr_t)(Scr_GetProgramStart(inst) + std::stoi(arg)));
        else if (kind == 'f')
            out += ScrCompileTest_Hex32(
                (uint32_t)(uintptr_t)Scr_GetFunctionCodePos(inst, "maps/test", arg.c_str()));
        i = end;
    }
    return out;
}

// The bytes of native stack an action used below the caller's frame: the
// stack below is filled with a pattern first, and the lowest byte that no
// longer holds it marks the deepest frame. The test programs' main thread
// has more stack than the painted part.
inline const int kScrCompilePaintedStack = 1536 * 1024;
inline uintptr_t g_scrCompilePaintLow;   // the lowest painted byte

__attribute__((noinline)) inline void ScrCompileTest_PaintStack()
{
    volatile uint8_t area[kScrCompilePaintedStack];
    for (int i = 0; i < kScrCompilePaintedStack; ++i)
        area[i] = 0xA5;
    g_scrCompilePaintLow = (uintptr_t)area;
}

template <typename F> int ScrCompileTest_StackUsedBy(F action)
{
    ScrCompileTest_PaintStack();
    volatile uint8_t marker = 0;
    action();
    int i = 0;
    const volatile uint8_t *painted = reinterpret_cast<const volatile uint8_t *>(g_scrCompilePaintLow);
    while (i < kScrCompilePaintedStack && painted[i] == 0xA5)
        ++i;
    return (int)((uintptr_t)&marker - (g_scrCompilePaintLow + (uintptr_t)i));
}

// What a load's compile may use of a main thread's 1 MB: its budget of
// 512 KB, and the frames above the points where that is checked.
inline const int kScrCompileStackAllowed = 576 * 1024;
