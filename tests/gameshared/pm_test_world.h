// Movement tests' world: boxes of brushes placed by the test, the server's
// entity pool linked into it, a callback row that traces world and entities,
// and a player standing ready to move.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <vector>

#include "tests/support/weapon_table.h"
#include "tests/collision/cm_world_support.h"

#include "gameshared/animscript/bg_animscript_standins.h"
#include "gameshared/gameshared.h"
#include "gameshared/pmove/bg_pmove_local.h"
#include "tests/support/pm_player.h"
#include "tools/mapwriter/mapwriter.h"
#include "tests/support/anim_script_fixture.h"

namespace pmtest
{
namespace mw = mapwriter;

// Materials of the generated worlds, by index.
enum
{
    MAT_FLOOR = 0,    // plain solid
    MAT_LADDER = 1,   // surface flag 0x8
    MAT_SLICK = 2,    // surface flag 0x2
    MAT_MANTLE_ON = 3,
    MAT_MANTLE_OVER = 4,
    MAT_WATER = 5,    // surface flag 0x20, not solid
    MAT_CLIP = 6,     // player clip only
};

inline mw::WorldLayout EmptyLayout()
{
    mw::WorldLayout layout;
    layout.materials = {
        {"floor", 0x100, 0x1},
        {"ladder", 0x100 | 0x8, 0x1},
        {"slick", 0x100 | 0x2, 0x1},
        {"mantle_on", 0x2000000, 0x1 | 0x1000000},
        {"mantle_over", 0x4000000, 0x1 | 0x1000000},
        {"water", 0x20, 0x20},
        {"clip", 0, 0x10000},
    };
    return layout;
}

inline mw::Brush Box(float x0, float y0, float z0, float x1, float y1, float z1, int16_t material = MAT_FLOOR)
{
    return mw::BoxBrush(x0, y0, z0, x1, y1, z1, material);
}

// The test row's trace: the server's trace over world and entities, with
// the gathered collision handed to the world part.
inline void TestTrace(TraceResult *results, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end,
                      int passEntityNum, int contentMask, const TraceGeometryEntry *list, int count)
{
    TraceIgnoreParams ignore;
    SV_InitTraceIgnore(&ignore, passEntityNum);
    CM_ClearTraceResult(results);
    SV_Trace(results, start, mins, maxs, end, &ignore, contentMask, 0, nullptr, 0, list, count);
}

inline int TestMayStandOn(int, int entityNum)
{
    return entityNum >= 4;   // slots 0-3 are players
}

inline float TestWaterHeight(const Vec3 &point)
{
    return BG_GetWaterHeight(point);
}

// Fixture: a floor at z 0 (from -1024 to 1024 in x and y, 16 thick) unless
// the test loads its own layout; player 0 standing at the origin.
class PmoveWorldTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        cmtest::WorldTest::SetUp();
        BG_RegisterDvars();
        weapontest::ResetTestWeaponTable();
        animfixture::Install();
        saved[0] = pmoveCallbacks[0];
        saved[1] = pmoveCallbacks[1];
        PmoveCallbacks row = {};
        row.trace = TestTrace;
        row.waterHeight = TestWaterHeight;
        row.mayStandOn = TestMayStandOn;
        pmoveCallbacks[PMOVE_SIDE_SERVER] = row;
        CM_SetTraceThreadSlot(0);
        pmsupport::ReadyPlayer(&ps, {0, 0, 0});
    }
    void TearDown() override
    {
        CM_SetTraceThreadSlot(-1);
        pmoveCallbacks[0] = saved[0];
        pmoveCallbacks[1] = saved[1];
        cmtest::WorldTest::TearDown();
    }
    // Loads the layout; a layout without brushes gets the default floor.
    void LoadLayout(mw::WorldLayout layout)
    {
        if (layout.brushes.empty())
            layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
        Load(mw::BuildWorld(layout));
    }
    void LoadFloor() { LoadLayout(EmptyLayout()); }

    // A fresh context for the player state, cleared as callers clear it.
    PmoveContext *Context()
    {
        pm.reset(new PmoveContext());
        pm->ps = &ps;
        pm->tracemask = 0x2810011;
        pm->side = PMOVE_SIDE_SERVER;
        pm->localClientNum = 0;
        CM_InitGeomVisitor(&pm->collision);
        return pm.get();
    }
    // One command of msec from the player's command time; the previous
    // command of the context carries over.
    PmoveContext *Run(int msec, int buttons = 0, int forward = 0, int right = 0, const Vec3 &angles = {0, 0, 0})
    {
        UserCmd old = pm ? pm->cmd : UserCmd{};
        PmoveContext *c = Context();
        c->oldcmd = old;
        c->cmd = UserCmd{};
        c->cmd.serverTime = ps.commandTime + msec;
        c->cmd.buttons = buttons;
        c->cmd.forwardmove = (int8_t)forward;
        c->cmd.rightmove = (int8_t)right;
        for (int i = 0; i < 3; ++i)
            c->cmd.angles[i] = ((int)(angles[i] * 65536.0f / 360.0f)) & 0xffff;
        Pmove(c);
        return c;
    }
    Vec3 Origin() const { return Vec3{ps.origin[0], ps.origin[1], ps.origin[2]}; }
    Vec3 Velocity() const { return Vec3{ps.velocity[0], ps.velocity[1], ps.velocity[2]}; }

    PlayerState ps;
    std::unique_ptr<PmoveContext> pm;
    PmoveCallbacks saved[2];
};
} // namespace pmtest
