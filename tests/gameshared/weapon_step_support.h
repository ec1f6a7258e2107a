// Weapon step tests' fixture: a player holding weapon 1 of the plain test
// table, driven step by step through BG_RunWeaponStep with the events each
// step raised collected in order.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/weapon_table.h"

#include "core/dvar.h"
#include "gameshared/animscript/bg_animscript_standins.h"
#include "gameshared/bg_dvars.h"
#include "gameshared/weapon/bg_weapons_local.h"
#include "gameshared/gameshared.h"
#include "game/game.h"
#include "tests/support/pm_player.h"
#include "tests/support/anim_script_fixture.h"

namespace weapstep
{
enum
{
    RIFLE = 1,
    CLIP_SLOT = 5,
    AMMO_SLOT = 6,
};

class WeaponStepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BG_RegisterDvars();
        weapontest::ResetTestWeaponTable();
        animfixture::Install();
        pmsupport::ReadyPlayer(&ps, {0, 0, 0});
        ps.groundEntityNum = 1022;
        pm.reset(new PmoveContext());
        pm->ps = &ps;
        pm->tracemask = 0x2810011;
        pm->side = PMOVE_SIDE_SERVER;
        GiveWeapon(RIFLE);
        ps.weapon = RIFLE;
        Def().clipIndex = CLIP_SLOT;
        Def().ammoIndex = AMMO_SLOT;
        Def().clipSize = 30;
        Def().fireTime = 100;
        ps.ammoclip[CLIP_SLOT] = 30;
        ps.ammo[AMMO_SLOT] = 90;
    }
    void TearDown() override
    {
        for (const std::string &name : changedDvars)
            Dvar_Reset(Dvar_FindVar(name.c_str()), DVAR_SOURCE_INTERNAL);
    }
    void SetDvar(const char *name, const char *value)
    {
        changedDvars.push_back(name);
        Dvar_SetFromStringByName(name, value, DVAR_SOURCE_INTERNAL);
    }
    WeaponDef &Def(int index = RIFLE) { return weapontest::testWeaponDefs[index]; }
    void GiveWeapon(int index) { ps.weapons[index >> 5] |= 1u << (index & 31); }

    // One weapon step of msec with these buttons held; the previous step's
    // command becomes the old one. The command asks for commandWeapon, or
    // for the weapon in hand while that is -1. Returns the events the step
    // raised.
    std::vector<int> Step(int msec, int buttons = 0)
    {
        pm->oldcmd = pm->cmd;
        pm->cmd.serverTime += msec;
        pm->cmd.buttons = buttons;
        pm->cmd.weapon = (uint8_t)(commandWeapon >= 0 ? commandWeapon : ps.weapon);
        const int before = ps.eventSequence;
        BG_RunWeaponStep(pm.get(), msec, (float)msec * 0.001f);
        std::vector<int> raised;
        for (int seq = before; seq != ps.eventSequence; seq = (seq + 1) & 0xff)
            raised.push_back(ps.events[seq & 3]);
        EXPECT_LE(raised.size(), 4u) << "more events in one step than the ring holds";
        return raised;
    }
    static int Count(const std::vector<int> &events, int event)
    {
        int n = 0;
        for (int e : events)
            n += e == event;
        return n;
    }
    // Steps of msec for a total time; the count of one event over them.
    int Run(int totalMs, int msec, int buttons, int event)
    {
        int n = 0;
        for (int t = 0; t < totalMs; t += msec)
            n += Count(Step(msec, buttons), event);
        return n;
    }
    int Anim() const { return ps.weapAnim & WEAP_ANIM_NUMBER_MASK; }

    PlayerState ps;
    std::unique_ptr<PmoveContext> pm;
    std::vector<std::string> changedDvars;
    int commandWeapon = -1;
};
}   // namespace weapstep
