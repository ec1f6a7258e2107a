// Rope tests: a clean pool, a local player near the ropes, no view planes,
// the renderer's rope list and the ragdolls' joint releases recorded.
#pragma once

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "clientgame/clientgame.h"
#include "core/core.h"
#include "physics/rope/rope_local.h"
#include "renderer/renderer.h"
#include "tests/support/test_console.h"

namespace ropetest
{
inline void ResetRopeWorld()
{
    if (!Dvar_IsInitialized())
        Dvar_Init();
    if (!Dvar_FindVar("developer"))
        Dvar_RegisterInt("developer", 0, 0, 2, 0, "Enable development options");
    Dvar_SetInt(Dvar_FindVar("developer"), 1, DVAR_SOURCE_INTERNAL);
    Rope_FreeAll();
    CG_ResetRopeView();
    CG_GetRopeView()->hasLocalPlayer = 1;
    CG_GetRopeView()->localPlayerPosition = Vec3{0, -1000, 0};   // near, out of the ropes' way
    R_ResetRopeSeam();
    Ragdoll_ResetRopeJointRecord();
}

// A server command from its tokens.
inline bool Command(const std::vector<std::string> &tokens)
{
    std::vector<const char *> argv;
    for (const std::string &t : tokens)
        argv.push_back(t.c_str());
    return CG_RopeServerCommand(0, (int)argv.size(), argv.data());
}

// The anchor at a point of the rope, or null.
inline const RopeConstraint *AnchorAt(const Rope *rope, int point)
{
    for (int c = 0; c < rope->constraintCount; ++c)
        if (rope->constraints[c].pointA == point && rope->constraints[c].pointB == point)
            return &rope->constraints[c];
    return nullptr;
}

class RopeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetRopeWorld();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        Dvar_SetInt(Dvar_FindVar("developer"), 0, DVAR_SOURCE_INTERNAL);
        Rope_FreeAll();
    }
    // Steps every live rope frames times, one frame of msec each.
    void Frames(int frames, int msec = 50)
    {
        for (int i = 0; i < frames; ++i)
        {
            time += msec;
            Rope_UpdateAll(time);
        }
    }
    int time = 0;
};
}   // namespace ropetest
