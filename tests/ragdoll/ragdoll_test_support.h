// What the ragdoll definition tests share: the commands registered, both
// definitions empty, the console captured, and command lines run one by one.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "core/core.h"
#include "core/sys_console.h"
#include "physics/physics.h"
#include "script/script.h"
#include "tests/support/test_console.h"
#include "tests/support/test_scr_strings.h"

namespace ragdolltest
{
class RagdollDefTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static bool registered;
        if (!registered)
        {
            Cmd_Init();
            Ragdoll_RegisterDvars();
            Ragdoll_AddCommands();
            registered = true;
        }
        Dvar_Reset(ragdoll_baselerp_time, DVAR_SOURCE_INTERNAL);
        memset(ragdollDefs, 0, sizeof(ragdollDefs));
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            testscr::InitStrings(SCRIPTINSTANCE_SERVER);
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }

    void TearDown() override { Sys_SetConsoleCapture(nullptr); }

public:
    // Runs one command line; returns what it printed.
    static std::string Run(const std::string &line)
    {
        testconsole::g_console.clear();
        Cmd_ExecuteString(0, 0, line.c_str());
        std::string printed = testconsole::g_console;
        testconsole::g_console.clear();
        return printed;
    }

    // Runs every line of a block of commands; returns all they printed.
    static std::string RunAll(const std::string &lines)
    {
        std::string printed;
        size_t start = 0;
        while (start < lines.size())
        {
            size_t end = lines.find('\n', start);
            if (end == std::string::npos)
                end = lines.size();
            if (end > start)
                printed += Run(lines.substr(start, end - start));
            start = end + 1;
        }
        return printed;
    }

    static ScrStringId Intern(const char *name)
    {
        return Scr_InternStringOfLength(SCRIPTINSTANCE_SERVER, name, 0, (int)strlen(name) + 1);
    }
};

// A bone line for definition `index` with the given parent and mass.
inline std::string BoneLine(int index, const std::string &name, int parent, const char *mass = "1000",
                            const char *geom = "cap")
{
    return "ragdoll_bone " + std::to_string(index) + " " + name + " none 2 0 " + mass + " 0.5 " +
           std::to_string(parent) + " 0 " + geom + " 1";
}

// What a definition holds, counted: a refused command changes none of it.
struct Counts
{
    int bones, lerps, joints, pairs, limits;
};

inline Counts CountsOf(const RagdollDef &def)
{
    Counts c = {def.boneCount, def.lerpCount, def.jointCount, def.pairCount, 0};
    for (int j = 0; j < RAGDOLL_MAX_JOINTS; ++j)
        c.limits += def.joints[j].limitCount;
    return c;
}
}   // namespace ragdolltest
