// Shared set-up of the script data tests: fresh pools and strings for both
// instances, and a catcher for script errors raised by the code under test.
#pragma once

#include <gtest/gtest.h>

#include <ctype.h>
#include <setjmp.h>

#include <string>

#include "core/core.h"
#include "script/scr_local.h"
#include "tests/support/test_scr_strings.h"

inline void ScrTest_ResetInstance(int inst)
{
    testscr::InitStrings(inst);
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, inst);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, inst);
    Scr_ClearClassTable(inst);
    Scr_ClearErrorMessage(inst);
    scr_varPub[inst].inNotify = false;
    scr_varPub[inst].varsAllocated = false;
    scr_errorJump[inst] = nullptr;
}

// Names the cases of a parameterised test after their `name` member, each
// character but a letter or a digit as '_'.
struct ScrTest_CaseName
{
    template <typename T> std::string operator()(const ::testing::TestParamInfo<T> &param) const
    {
        std::string n;
        for (const char *p = param.param.name; *p; ++p)
            n += isalnum((unsigned char)*p) ? *p : '_';
        return n;
    }
};

inline jmp_buf g_scrTestJump;

// Runs the action as script code would run it; returns the message of the
// script error it raised, or "" when it completed. The operand the error
// points at (errorPos) goes to *errorPos when asked for.
template <typename F> std::string ScrTest_Catch(int inst, F action, int *errorPos = nullptr)
{
    Scr_ClearErrorMessage(inst);
    scr_errorJump[inst] = &g_scrTestJump;
    if (setjmp(g_scrTestJump) == 0)
    {
        action();
        scr_errorJump[inst] = nullptr;
        if (errorPos)
            *errorPos = scr_varPub[inst].errorPos;
        return "";
    }
    scr_errorJump[inst] = nullptr;
    std::string message = scr_varPub[inst].errorMessage ? scr_varPub[inst].errorMessage : "(no message)";
    if (errorPos)
        *errorPos = scr_varPub[inst].errorPos;
    Scr_ClearErrorMessage(inst);
    return message;
}

// Every block of the arena went back and merged.
inline ::testing::AssertionResult ScrTest_ArenaIsEmpty(int inst)
{
    const MemoryTree *tree = MT_GetTree(inst);
    for (int k = 0; k < MT_NODE_BITS; ++k)
    {
        unsigned node = tree->heads[k];
        if (node != 1u << k || tree->nodes[node].link[MT_LEFT] || tree->nodes[node].link[MT_RIGHT])
            return ::testing::AssertionFailure() << "class " << k << " is not back to one block";
    }
    return ::testing::AssertionSuccess();
}

class ScrDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        for (int inst = 0; inst < SCRIPTINSTANCE_COUNT; ++inst)
            ScrTest_ResetInstance(inst);
    }
    void TearDown() override
    {
        for (int inst = 0; inst < SCRIPTINSTANCE_COUNT; ++inst)
            scr_errorJump[inst] = nullptr;
    }
};
