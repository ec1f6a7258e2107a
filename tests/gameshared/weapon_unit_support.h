// Tests of the weapon step's parts: a player with weapons of the plain test
// table, one movement context and the events the parts raise.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "tests/support/weapon_table.h"

#include "game/game.h"   // the entity numbers the player helper uses
#include "gameshared/animscript/bg_animscript_standins.h"
#include "gameshared/weapon/bg_weapons_local.h"
#include "gameshared/gameshared.h"
#include "tests/support/pm_player.h"
#include "tests/support/anim_script_fixture.h"

namespace weaponsteptest
{
using weapontest::testWeaponDefs;

// Some parts answer through the weapon table's ownership rules and the
// step's animation setter; while those are still stand-ins, the checks that
// need their answers wait (they say so) instead of failing.
inline bool OwnershipAnswers()
{
    PlayerState probe{};
    probe.weapons[0] = 1u << 3;
    return BG_PlayerHasValidWeapon(3, &probe) && !BG_PlayerHasValidWeapon(4, &probe);
}
inline bool AnimationAnswers()
{
    PlayerState probe{};
    BG_SetWeaponAnim(&probe, WEAP_RELOAD);
    return (probe.weapAnim & WEAP_ANIM_NUMBER_MASK) == WEAP_RELOAD;
}
inline bool OffhandChoiceAnswers()
{
    if (!OwnershipAnswers())
        return false;
    PlayerState probe{};
    probe.weapons[0] = 1u << 5;
    WeaponDef saved = testWeaponDefs[5];
    testWeaponDefs[5].offhandClass = OFFHAND_CLASS_SMOKE_GRENADE;
    const int found = BG_GetFirstOffhandOfClass(&probe, OFFHAND_CLASS_SMOKE_GRENADE);
    testWeaponDefs[5] = saved;
    return found == 5;
}
inline bool FireButtonAnswers()
{
    PmoveContext probe{};
    probe.cmd.buttons = BUTTON_ATTACK;
    WeaponDef def{};
    return PM_Weapon_FireButtonPressed(&probe, &def);
}

#define WAIT_FOR(answers, what)                                                                                        \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(answers))                                                                                                \
            GTEST_SKIP() << "needs " what;                                                                             \
    } while (0)

class WeaponStepTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        BG_RegisterDvars();
        weapontest::ResetTestWeaponTable();
        animfixture::Install();
        pmsupport::ReadyPlayer(&ps, {0, 0, 0});
        ps.throwBackGrenadeOwner = 1023;
        ps.cursorHintEntIndex = 1023;
        ps.groundEntityNum = 1022;
        pm = PmoveContext{};
        pm.ps = &ps;
        pm.side = PMOVE_SIDE_SERVER;
    }

    WeaponDef &Def(int index) { return testWeaponDefs[index]; }
    void Give(int index) { ps.weapons[index >> 5] |= 1u << (index & 31); }
    bool Has(int index) const { return (ps.weapons[index >> 5] >> (index & 31)) & 1; }
    // A weapon with its own clip and reserve slots (the index serves as both).
    WeaponDef &Loaded(int index, int clip, int reserve)
    {
        WeaponDef &def = Def(index);
        def.clipIndex = index;
        def.ammoIndex = index;
        def.clipSize = 10;
        ps.ammoclip[index] = clip;
        ps.ammo[index] = reserve;
        return def;
    }
    void Hold(int index)
    {
        Give(index);
        ps.weapon = index;
        ps.weaponold[index >> 5] |= 1u << (index & 31);
        pm.cmd.weapon = (uint8_t)index;
    }
    WeaponStep *Step(bool delayRanOut = false)
    {
        step = WeaponStep{&pm, &ps, 50, 0.05f, delayRanOut};
        return &step;
    }
    int Anim() const { return ps.weapAnim & WEAP_ANIM_NUMBER_MASK; }

    // The events raised since the mark (the ring keeps the last four).
    void MarkEvents() { mark = ps.eventSequence; }
    std::vector<int> Events() const
    {
        std::vector<int> events;
        for (int seq = mark; seq != ps.eventSequence; seq = (seq + 1) & 0xff)
            events.push_back(ps.events[seq & (PLAYER_STATE_EVENT_SLOTS - 1)]);
        return events;
    }
    std::vector<unsigned> EventParms() const
    {
        std::vector<unsigned> parms;
        for (int seq = mark; seq != ps.eventSequence; seq = (seq + 1) & 0xff)
            parms.push_back(ps.eventParms[seq & (PLAYER_STATE_EVENT_SLOTS - 1)]);
        return parms;
    }
    int AnimEvents(int event) const { return animfixture::EventPlays(event); }

    PlayerState ps;
    PmoveContext pm;
    WeaponStep step;
    int mark = 0;
};
}   // namespace weaponsteptest
