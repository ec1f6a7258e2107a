// Stance and view tests: one stance or view call at a time on a player of
// the movement test world, with the events the call raised.
#pragma once

#include <utility>
#include <vector>

#include "tests/gameshared/pm_test_world.h"

namespace pmtest
{
using EventList = std::vector<std::pair<int, int>>;   // event, parameter

class StanceTest : public PmoveWorldTest
{
protected:
    void SetUp() override
    {
        PmoveWorldTest::SetUp();
        ps.commandTime = 1000;
        ps.groundEntityNum = CM_ENTITYNUM_WORLD;
    }
    // Advances the command time by msec and runs one call of fn on a fresh
    // context with these buttons; returns the events it raised.
    template <typename Fn> EventList Call(Fn fn, int buttons = 0, int msec = 50)
    {
        PmoveContext *c = Context();
        ps.commandTime += msec;
        c->cmd.serverTime = ps.commandTime;
        c->cmd.buttons = buttons;
        c->cmd.angles[0] = AngleToShort(ps.viewangles[0]);
        c->cmd.angles[1] = AngleToShort(ps.viewangles[1]);
        pml = PmoveLocals{};
        pml.msec = msec;
        pml.frametime = (float)msec * 0.001f;
        const int before = ps.eventSequence;
        fn(c, &pml);
        EventList events;
        for (int seq = before; seq != ps.eventSequence; seq = (seq + 1) & 0xff)
            events.push_back({ps.events[seq & 3], (int)ps.eventParms[seq & 3]});
        return events;
    }
    EventList Duck(int buttons = 0, int msec = 50) { return Call(PM_CheckDuck, buttons, msec); }

    static int AngleToShort(float degrees) { return ((int)(degrees * 65536.0f / 360.0f)) & 0xffff; }

    // Puts the player into a settled stance: flags, target and eye height.
    void Settle(int viewHeight)
    {
        ps.viewHeightTarget = viewHeight;
        ps.viewHeightCurrent = (float)viewHeight;
        ps.viewHeightLerpTime = 0;
        ps.pm_flags &= ~(PMF_PRONE | PMF_DUCKED);
        if (viewHeight == PM_VIEWHEIGHT_PRONE)
            ps.pm_flags |= PMF_PRONE;
        else if (viewHeight == PM_VIEWHEIGHT_CROUCH)
            ps.pm_flags |= PMF_DUCKED;
    }
    // A floor at z 0 and a ceiling whose underside is `height` above it.
    void LoadCeiling(float height)
    {
        mw::WorldLayout layout = EmptyLayout();
        layout.brushes.push_back(Box(-512, -512, -16, 512, 512, 0));
        layout.brushes.push_back(Box(-512, -512, height, 512, 512, height + 32));
        LoadLayout(layout);
    }

    PmoveLocals pml{};
};
}   // namespace pmtest
