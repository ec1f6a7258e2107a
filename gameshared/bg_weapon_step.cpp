// The weapon step: run once per movement step after the move, on the server
// and in the client's prediction alike; its timers, water and the changes of
// state the other weapon files share.
#include "gameshared/bg_weapons_local.h"

void BG_RunWeaponStep(PmoveContext *, int, float)
{
    // WEAPON_STUB
}

void BG_RunWeaponStepRestricted(PmoveContext *, int, float)
{
    // WEAPON_STUB
}

void BG_SetWeaponAnim(PlayerState *, int)
{
    // WEAPON_STUB
}

void BG_SetWeaponAnimIfNew(PlayerState *, int)
{
    // WEAPON_STUB
}

void BG_SetWeaponReady(PlayerState *ps)
{
    ps->weapFlags &= ~WEAPFLAG_OFFHAND_IN_USE;
    ps->pm_flags &= ~0x200;
    ps->weaponTime = 0;
    ps->weaponDelay = 0;
    ps->weaponstate = WEAPON_READY;
    ps->weapAnim = 0;   // WEAPON_STUB: animation 0 through BG_SetWeaponAnim
}

bool BG_ReleaseWeaponForMovement(PlayerState *ps)
{
    if (ps->weaponstate == WEAPON_FIRING || (ps->weaponstate >= WEAPON_MELEE_INIT && ps->weaponstate <= WEAPON_OFFHAND_END))
        return false;
    if (ps->weaponstate == WEAPON_MELEE_CHARGE || ps->weaponstate > WEAPON_OFFHAND_END)
        BG_SetWeaponReady(ps);
    return true;
}

const WeaponDef *PM_Weapon_Def(const PlayerState *ps)
{
    return BG_GetWeaponDef(BG_GetPlayerWeaponIndex(ps));
}

bool PM_Weapon_HasClip(const WeaponDef *def)
{
    return def->clipIndex >= 1 && def->clipIndex < MAX_CLIP_INDEXES;
}

void PM_Weapon_SetState(PlayerState *ps, int state)
{
    // WEAPON_STUB
    ps->weaponstate = state;
}

bool PM_Weapon_ShotLimitReached(const PlayerState *, const WeaponDef *)
{
    // WEAPON_STUB
    return false;
}

bool PM_Weapon_BurstInProgress(const PlayerState *, const WeaponDef *)
{
    // WEAPON_STUB
    return false;
}

bool PM_Weapon_FireButtonPressed(const PmoveContext *, const WeaponDef *)
{
    // WEAPON_STUB
    return false;
}

bool PM_Weapon_UnderWater(const PlayerState *ps)
{
    return ps->waterLevel >= 3;
}
