// Shared set-up of the script loading tests: a file system over a tree of
// the test's own with the script files a test writes, fresh script
// instances with the compile tests' fake builtins, and a load that reports
// the function table or the error that stopped it.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "tests/support/test_fs.h"
#include "tests/script/scr_compile_test_support.h"

namespace scrload
{
using Files = std::map<std::string, std::string>;   // path below the game folder -> text

struct LoadResult
{
    bool ok;
    unsigned table;
    int code;            // the error's code when not ok
    std::string error;   // the compile error's message, else the error text
};

inline void RegisterDvars()
{
    Dvar_RegisterBool("useFastFile", false, 0, "");
    Dvar_RegisterInt("developer", 0, 0, 2, 0, "");
    fstest::SetDvar("useFastFile", "0");
    fstest::SetDvar("developer", "0");
}

// Opens a loading phase of an instance with its debug flags, over fresh
// strings and variables.
inline void BeginLoad(int inst, bool developer, bool developerScript)
{
    // Tables and caches an earlier test left name strings of a table that
    // is started over here: forgotten, not released.
    Scr_ForgetLoadTables(inst);
    Scr_FreeScripts(inst);
    ScrTest_ResetInstance(inst);
    Scr_SetDebugFlags(inst, developer, developerScript);
    Scr_SetBuiltinLookups(inst, ScrCompileTest_Functions, ScrCompileTest_Methods);
    Scr_BeginLoadScripts(inst, inst);
}

inline LoadResult Load(int inst, const char *name)
{
    LoadResult r{false, 0, -1, ""};
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        r.table = Scr_LoadScriptByName(name, inst);
        r.ok = true;
    }
    else
    {
        com_errorEntered = 0;
        r.code = Com_GetLastErrorCode();
        r.error = Scr_GetLastCompileError(inst, nullptr);
        if (r.error.empty())
            r.error = Com_GetErrorMessage();
    }
    return r;
}

// Runs an action that must not raise an error; "" or the error's text.
template <typename F> std::string Guarded(F action)
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        action();
        return "";
    }
    com_errorEntered = 0;
    return Com_GetErrorMessage();
}

// The code position a handle names.
inline const uint8_t *CodeOf(int inst, const char *file, const char *function)
{
    int handle = Scr_FindFunctionHandle(inst, file, function);
    return handle ? Scr_GetProgramStart(inst) + handle : nullptr;
}

// The target written into the first call of a function whose body begins
// with a call without arguments («g();», «b::g();»): opcode 0x35 (check
// the parameters), then the call opcode and its 32-bit target.
inline const uint8_t *FirstCallTarget(int inst, const char *file, const char *function)
{
    const uint8_t *code = CodeOf(inst, file, function);
    if (!code || code[0] != 0x35 || code[1] != 0x4f)
        return nullptr;
    uint32_t target;
    memcpy(&target, code + 2, 4);
    return reinterpret_cast<const uint8_t *>((uintptr_t)target);
}

// While a string table is open, dvars keep their texts in the server
// instance's table, which the tests start over for every load: texts set
// then would point at freed blocks afterwards. The file system's dvars are
// set with the tables closed, so that they keep texts of their own store;
// each load opens its instance's table afresh.
inline void CloseStringTables()
{
    for (int inst = 0; inst < SCRIPTINSTANCE_COUNT; ++inst)
        Scr_ForgetLoadTables(inst);
    Scr_ClearStringTableOpenMarks();
}

class ScrLoadTest : public fstest::TreeTest
{
protected:
    void SetUp() override
    {
        fstest::TreeTest::SetUp();
        CloseStringTables();
        fstest::StartFileSystem(root);
        RegisterDvars();
    }

    void TearDown() override
    {
        for (int inst = 0; inst < SCRIPTINSTANCE_COUNT; ++inst)
        {
            Scr_FreeScripts(inst);
            Scr_ForgetLoadTables(inst);
            Scr_SetDebugFlags(inst, false, false);
        }
        CloseStringTables();
        fstest::TreeTest::TearDown();
    }

    // Loose files in the shared folder of the base game (loose files of
    // the main folder itself are refused).
    void Write(const Files &files)
    {
        for (const auto &f : files)
            fstest::WriteText(base + "\\main_shared\\" + f.first, f.second);
    }
};
} // namespace scrload
