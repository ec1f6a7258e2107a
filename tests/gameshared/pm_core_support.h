// Helpers of the movement driver, slide and jump tests: entity boxes linked
// into the test world, one step's scratch record made by hand, and a trace
// row that records the command time of every trace.
#pragma once

#include <math.h>

#include <vector>

#include "tests/gameshared/pm_test_world.h"

namespace pmtest
{
class PmCoreTest : public PmoveWorldTest
{
protected:
    void SetUp() override
    {
        PmoveWorldTest::SetUp();
        ps.commandTime = 10000;
        traceTimes.clear();
        recorder = this;
    }
    void TearDown() override
    {
        for (GameEntity *e : linked)
            SV_UnlinkEntity(e);
        linked.clear();
        recorder = nullptr;
        PmoveWorldTest::TearDown();
    }

    // A box entity in the slot, placed at the origin given; the traces meet
    // such an entity as an upright capsule inside the box.
    GameEntity &LinkBox(int slot, const Vec3 &mins, const Vec3 &maxs, const Vec3 &origin, int contents = 1)
    {
        GameEntity &e = entities[slot];
        e.inUse = 1;
        e.mins = mins;
        e.maxs = maxs;
        e.contents = contents;
        e.currentOrigin = origin;
        SV_LinkEntity(&e);
        linked.push_back(&e);
        return e;
    }

    // An entity of the layout's inline model (1, 2, ...) in the slot, placed
    // at the origin; the bounds are the model's.
    GameEntity &LinkModel(int slot, int model, const Vec3 &mins, const Vec3 &maxs, const Vec3 &origin)
    {
        GameEntity &e = entities[slot];
        e.inUse = 1;
        e.bmodel = 1;
        e.s.index = model;
        e.mins = mins;
        e.maxs = maxs;
        e.contents = 1;
        e.currentOrigin = origin;
        SV_LinkEntity(&e);
        linked.push_back(&e);
        return e;
    }

    // A context and scratch record for calling one move directly, standing
    // on flat ground (or in the air) with the box top given.
    PmoveContext *Direct(PmoveLocals &pml, bool onGround, float boxTop = 70.0f)
    {
        PmoveContext *c = Context();
        c->mins = playerMins;
        c->maxs = Vec3{15.0f, 15.0f, boxTop};
        pml = PmoveLocals{};
        pml.msec = 50;
        pml.frametime = 0.05f;
        AngleVectors(Vec3{ps.viewangles[0], ps.viewangles[1], ps.viewangles[2]}, &pml.forward, &pml.right, &pml.up);
        CM_ClearTraceResult(&pml.groundTrace);
        if (onGround)
        {
            pml.walking = 1;
            pml.groundPlane = 1;
            pml.groundTrace.fraction = 0.0f;
            pml.groundTrace.normal = Vec3{0.0f, 0.0f, 1.0f};
            pml.groundTrace.walkable = 1;
            ps.groundEntityNum = CM_ENTITYNUM_WORLD;
        }
        return c;
    }

    // One command with the previous command as it was sent, the way the
    // server's client think keeps it (Run hands on the command as the
    // movement code left it).
    PmoveContext *RunSent(int msec, int buttons = 0, int forward = 0, int right = 0)
    {
        PmoveContext *c = Context();
        c->oldcmd = sent;
        c->cmd = UserCmd{};
        c->cmd.serverTime = ps.commandTime + msec;
        c->cmd.buttons = buttons;
        c->cmd.forwardmove = (int8_t)forward;
        c->cmd.rightmove = (int8_t)right;
        sent = c->cmd;
        Pmove(c);
        return c;
    }

    // Routes the server row's trace through the recorder.
    void RecordTraceTimes() { pmoveCallbacks[PMOVE_SIDE_SERVER].trace = RecordingTrace; }
    static void RecordingTrace(TraceResult *results, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs,
                               const Vec3 &end, int pass, int mask, const TraceGeometryEntry *list, int count)
    {
        std::vector<int> &times = recorder->traceTimes;
        if (times.empty() || times.back() != recorder->ps.commandTime)
            times.push_back(recorder->ps.commandTime);
        TestTrace(results, start, mins, maxs, end, pass, mask, list, count);
    }

    static bool Whole(float v) { return v == floorf(v); }

    std::vector<GameEntity *> linked;
    UserCmd sent = {};
    std::vector<int> traceTimes;
    static inline PmCoreTest *recorder = nullptr;
};
}   // namespace pmtest
