// The builtins that tell scripts about a weapon by name: fire time, clip and
// ammunition sizes, bayonet, type and class names and so on; the player's
// ammunition count and a timed missile's fuse reset.
#include <stdlib.h>

#include "core/core.h"
#include "game/item/g_items.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "gameshared/gameshared.h"
#include "script/script.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

// The weapon named by the first parameter, or 0 when it is not known; no
// error. While the level starts an unknown name is loaded and registered.
int WeaponIndexOrZero()
{
    const char *name = Scr_GetString(kInst, 0);
    return level.initializing ? BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets)
                              : BG_FindWeaponIndexForName(name);
}

// The weapon named by the first parameter; null after the weapon-name error.
const WeaponDef *DefOrError()
{
    const int weapon = GScr_WeaponIndexParam(0);
    return weapon ? BG_GetWeaponDef(weapon) : nullptr;
}

// The weapon named by the first parameter; an unknown name reads the "none"
// weapon's record.
const WeaponDef *DefOrNone()
{
    return BG_GetWeaponDef(WeaponIndexOrZero());
}

// The weapon named by the first parameter; null after "unknown weapon".
const WeaponDef *DefOrNamedError()
{
    const int weapon = WeaponIndexOrZero();
    if (!weapon)
    {
        Scr_Error(kInst, "unknown weapon", false);
        return nullptr;
    }
    return BG_GetWeaponDef(weapon);
}

// The name of an enumerated field's value. A value outside the table (only a
// damaged record can hold one) reads as "none" rather than past the table.
const char *EnumName(int type, int value)
{
    const WeaponEnumNames *names = BG_GetWeaponEnumNames(type);
    if (!names || value < 0 || value >= names->count)
        return "none";
    return names->names[value];
}

// A dvar's value as a float: 0 when it does not exist, its text read as a
// number when it is not a float.
float DvarAsFloat(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (!dvar)
        return 0.0f;
    if (dvar->type == DVAR_TYPE_FLOAT)
        return dvar->current.value;
    return (float)atof(Dvar_ValueToString(dvar, dvar->current));
}

const char *AnimNameOrEmpty(const WeaponDef *def, int slot)
{
    const char *name = def->animNames[slot];
    return name ? name : "";
}

void AddIntElement(int value)
{
    Scr_AddInt(kInst, value);
    Scr_AddArrayElement(kInst);
}

void AddStringElement(const char *value)
{
    Scr_AddString(kInst, value);
    Scr_AddArrayElement(kInst);
}

void AddFloatElement(float value)
{
    Scr_AddFloat(kInst, value);
    Scr_AddArrayElement(kInst);
}
}   // namespace

void GScr_WeaponFireTime()
{
    if (const WeaponDef *def = DefOrError())
        Scr_AddFloat(kInst, (float)def->fireTime * 0.001f);
}

void GScr_WeaponClipSize()
{
    if (const WeaponDef *def = DefOrError())
        Scr_AddInt(kInst, BG_GetClipSize(def));
}

void GScr_WeaponBayonetInfo()
{
    const WeaponDef *def = DefOrNone();
    Scr_MakeArray(kInst);
    if (def->bayonet != 1)
        return;
    AddIntElement(def->meleeTime);
    AddStringElement(AnimNameOrEmpty(def, WEAP_ANIM_NAME_MELEE));
    AddIntElement(def->meleeChargeTime);
    AddStringElement(AnimNameOrEmpty(def, WEAP_ANIM_NAME_MELEE_CHARGE));
    AddIntElement(def->meleeDamage);
    AddFloatElement(DvarAsFloat("player_bayonetRange"));
    AddFloatElement(DvarAsFloat("aim_autobayonet_range"));
}

void GScr_WeaponIsSemiAuto()
{
    if (const WeaponDef *def = DefOrError())
        Scr_AddInt(kInst, def->fireType == WEAPON_FIRETYPE_SINGLESHOT);
}

void GScr_WeaponIsBoltAction()
{
    if (const WeaponDef *def = DefOrError())
        Scr_AddInt(kInst, def->boltAction);
}

void GScr_WeaponMountable()
{
    Scr_AddInt(kInst, DefOrNone()->mountableWeapon);
}

void GScr_WeaponIsSniperWeapon()
{
    const int weapon = WeaponIndexOrZero();
    const int sniper = bg_playerAnimTypes.sniper;
    Scr_AddInt(kInst, weapon && sniper >= 0 && BG_GetWeaponDef(weapon)->playerAnimType == sniper);
}

void GScr_WeaponIsGasWeapon()
{
    const int weapon = WeaponIndexOrZero();
    Scr_AddInt(kInst, weapon && BG_GetWeaponDef(weapon)->weaponType == WEAPTYPE_GAS);
}

void GScr_WeaponHasBayonet()
{
    const int weapon = WeaponIndexOrZero();
    Scr_AddInt(kInst, weapon && BG_GetWeaponDef(weapon)->bayonet == 1);
}

void GScr_WeaponType()
{
    const int weapon = WeaponIndexOrZero();
    Scr_AddString(kInst, weapon ? EnumName(WFT_WEAPONTYPE, BG_GetWeaponDef(weapon)->weaponType) : "none");
}

void GScr_WeaponClass()
{
    const int weapon = WeaponIndexOrZero();
    Scr_AddString(kInst, weapon ? EnumName(WFT_WEAPONCLASS, BG_GetWeaponDef(weapon)->weaponClass) : "none");
}

void GScr_WeaponInventoryType()
{
    if (const WeaponDef *def = DefOrError())
        Scr_AddString(kInst, EnumName(WFT_INVENTORYTYPE, def->inventoryType));
}

void GScr_WeaponStartAmmo()
{
    if (const WeaponDef *def = DefOrError())
        Scr_AddInt(kInst, def->startAmmo);
}

void GScr_WeaponMaxAmmo()
{
    if (const WeaponDef *def = DefOrError())
        Scr_AddInt(kInst, def->maxAmmo);
}

void GScr_WeaponAltWeaponName()
{
    const WeaponDef *def = DefOrError();
    if (!def)
        return;
    // An index outside the table reads weapon 0, whose name is "none" as well.
    Scr_AddString(kInst, def->altWeaponIndex ? BG_GetWeaponDef(def->altWeaponIndex)->internalName : "none");
}

void GScr_WeaponFightDist()
{
    if (const WeaponDef *def = DefOrNamedError())
        Scr_AddFloat(kInst, def->fightDist);
}

void GScr_WeaponMaxDist()
{
    if (const WeaponDef *def = DefOrNamedError())
        Scr_AddFloat(kInst, def->maxDist);
}

void GScr_IsWeaponClipOnly()
{
    const int weapon = WeaponIndexOrZero();
    Scr_AddInt(kInst, weapon ? BG_GetWeaponDef(weapon)->clipOnly : 0);
}

void GScr_IsWeaponDetonationTimed()
{
    const int weapon = WeaponIndexOrZero();
    Scr_AddInt(kInst, weapon ? BG_GetWeaponDef(weapon)->timedDetonation : 0);
}

void GScr_WeaponClipType()
{
    if (const WeaponDef *def = DefOrError())
        Scr_AddInt(kInst, def->clipType);
}

void ScrCmd_GetAmmoCount(scr_entref_t entref)
{
    const GameEntity *ent = GScr_PlayerForRef(entref);
    if (!ent)
        return;
    const WeaponDef *def = DefOrError();
    if (!def)
        return;
    const PlayerState *ps = &ent->client->ps;
    // Slots outside the arrays (a weapon without a clip or reserve) add nothing.
    const int reserve = def->ammoIndex >= 0 && def->ammoIndex < MAX_AMMO_INDEXES ? ps->ammo[def->ammoIndex] : 0;
    Scr_AddInt(kInst, BG_GetClipAmmo(ps, def) + reserve);
}

void ScrCmd_ResetMissileDetonationTime(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent || ent->s.eType != ET_MISSILE)
        return;
    const int weapon = ent->s.weapon;
    if (weapon < 1 || weapon > BG_GetNumWeapons() || weapon >= MAX_WEAPONS)
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (!def->timedDetonation)
        return;
    const GameEntity *owner = EntHandle_GetEnt(&ent->ownerNum);
    ent->nextthink = level.time + (owner && owner->client ? def->fuseTime : def->aifuseTime);
}
