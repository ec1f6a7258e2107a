// Helpers of the water, ladder, flying and sprint tests: a water surface at a
// fixed height, dvars put back after each test, and one step's locals built
// from the player's view so that a move can be called directly.
#pragma once

#include <string>
#include <vector>

#include "tests/gameshared/pm_test_world.h"

#include "core/com_math.h"

namespace pmtest
{
inline float swimWaterSurface = -131072.0f;
inline float FixedWaterHeight(const Vec3 &)
{
    return swimWaterSurface;
}

class PmoveSwimTest : public PmoveWorldTest
{
protected:
    void SetUp() override
    {
        PmoveWorldTest::SetUp();
        swimWaterSurface = -131072.0f;
        pmoveCallbacks[PMOVE_SIDE_SERVER].waterHeight = FixedWaterHeight;
        PM_ClearUndertowVolumes();
        ps.commandTime = 10000;
        ps.weapon = 0;
    }
    void TearDown() override
    {
        for (const std::string &name : touched)
            if (const Dvar *dvar = Dvar_FindVar(name.c_str()))
                Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
        touched.clear();
        PM_ClearUndertowVolumes();
        PmoveWorldTest::TearDown();
    }
    void SetDvar(const char *name, const char *value)
    {
        touched.push_back(name);
        ASSERT_NE(nullptr, Dvar_SetFromStringByName(name, value, DVAR_SOURCE_INTERNAL)) << name;
    }
    // A context whose command carries the moves and buttons, at the player's
    // command time, as the driver hands it to the moves.
    PmoveContext *Command(int buttons = 0, int forward = 0, int right = 0)
    {
        UserCmd old = pm ? pm->cmd : UserCmd{};
        PmoveContext *c = Context();
        c->oldcmd = old;
        c->cmd.serverTime = ps.commandTime;
        c->cmd.buttons = buttons;
        c->cmd.forwardmove = (int8_t)forward;
        c->cmd.rightmove = (int8_t)right;
        c->mins = playerMins;
        c->maxs = playerStandMaxs;
        return c;
    }
    // The step's locals from the player's view angles.
    PmoveLocals Locals(int msec = 50)
    {
        PmoveLocals pml = {};
        pml.msec = msec;
        pml.frametime = (float)msec * 0.001f;
        AngleVectors(PmVec(ps.viewangles), &pml.forward, &pml.right, &pml.up);
        pml.previous_origin = Origin();
        return pml;
    }
    void SetView(float pitch, float yaw)
    {
        ps.viewangles[0] = pitch;
        ps.viewangles[1] = yaw;
        ps.viewangles[2] = 0.0f;
    }
    void SetOrigin(float x, float y, float z)
    {
        ps.origin[0] = x;
        ps.origin[1] = y;
        ps.origin[2] = z;
    }
    void SetVelocity(float x, float y, float z)
    {
        ps.velocity[0] = x;
        ps.velocity[1] = y;
        ps.velocity[2] = z;
    }
    std::vector<std::string> touched;
};
}   // namespace pmtest
