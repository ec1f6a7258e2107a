// The player methods that give, take, switch and query weapons, set
// ammunition, restrict the weapon and lock on, and the start ammunition they
// give.
#include <string.h>

#include "core/core.h"
#include "game/item/g_items.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "game/g_targets.h"
#include "game/weapon/g_weapons.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kReliableCommand = 1;
// Exclusive upper bound: PlayerCmd_SetSpreadOverride refuses 0 and below as well as 64 and above,
// so a stored override is 1 to 63.
const int kMaxSpreadOverride = 64;
// Scripts number the slots 1 to 4; the player state arrays are indexed 0 to 3.
const int kActionSlotCount = 4;

// Bits of weapLockFlags. The first four describe the lock itself and are managed by the start,
// finalize and free calls. The last two are set and cleared by their own script calls and survive
// a start or a free.
enum
{
    WEAPLOCK_LOCKING = 0x1,
    WEAPLOCK_LOCKED = 0x2,
    WEAPLOCK_ATTACK_MODE_TARGET = 0x4,
    WEAPLOCK_OTHER_TARGET = 0x8,
    WEAPLOCK_TOO_CLOSE = 0x10,
    WEAPLOCK_NO_CLEARANCE = 0x20,
};

// Resolves the script's entity reference to the live player state, so writes through the result
// change the player directly. entOut, when given, is written even if the entity is null; callers
// must test the returned pointer before using either.
PlayerState *PlayerStateOf(scr_entref_t entref, GameEntity **entOut = nullptr)
{
    GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (entOut)
        *entOut = ent;
    return ent ? &ent->client->ps : nullptr;
}

// Ownership is a bit set with 32 weapons to a word: weapon 37 is word 1, bit 5. The range test
// comes first, so an index outside the array answers false without reading it.
bool Owns(const PlayerState *ps, int weapon)
{
    return weapon >= 0 && weapon < MAX_WEAPONS && ((ps->weapons[weapon >> 5] >> (weapon & 31)) & 1u);
}

// A weapon with unlimited ammunition has clip index -1: slots outside the
// arrays mean "no clip" or "no reserve", never an element.
bool HasClip(const WeaponDef *def)
{
    // Index 0 is refused here as well as -1, so real clips start at 1.
    return def->clipIndex >= 1 && def->clipIndex < MAX_CLIP_INDEXES;
}

// Unlike HasClip this accepts index 0. PlayerCmd_SetWeaponAmmoStock adds its own test for that
// index before it writes.
bool HasReserve(const WeaponDef *def)
{
    return def->ammoIndex >= 0 && def->ammoIndex < MAX_AMMO_INDEXES;
}

// Reading through this keeps -1 from being used as an index; a weapon with no clip counts as 0
// rounds.
int ClipOf(const PlayerState *ps, const WeaponDef *def)
{
    return HasClip(def) ? ps->ammoclip[def->clipIndex] : 0;
}

int ReserveOf(const PlayerState *ps, const WeaponDef *def)
{
    return HasReserve(def) ? ps->ammo[def->ammoIndex] : 0;
}

// The weapon named by parameter 0 and the player's state; null after an error.
PlayerState *PlayerAndWeapon(scr_entref_t entref, int *weapon, GameEntity **entOut = nullptr)
{
    // The player is resolved before the parameter is read, so weapon stays unset when there is no
    // player. Callers must check the result before they read it.
    PlayerState *ps = PlayerStateOf(entref, entOut);
    if (!ps)
        return nullptr;
    *weapon = GScr_WeaponIndexParam(0);
    // Index 0 stands for no weapon, so the caller gets null and pushes no result to the script.
    return *weapon ? ps : nullptr;
}

// Flags are plain bits, not counters: one clearing call undoes however many setting calls came
// before it.
void SetWeaponFlag(scr_entref_t entref, int flag, bool set)
{
    if (PlayerState *ps = PlayerStateOf(entref))
    {
        if (set)
            ps->weapFlags |= flag;
        else
            ps->weapFlags &= ~flag;
    }
}

// The script's first parameter decides: nonzero sets the bit, zero clears it. The other lock bits
// keep their values.
void SetLockFlag(scr_entref_t entref, int flag)
{
    if (PlayerState *ps = PlayerStateOf(entref))
    {
        if (Scr_GetInt(kInst, 0))
            ps->weapLockFlags |= flag;
        else
            ps->weapLockFlags &= ~flag;
    }
}

// Pushes 1 if the current weapon state is in the list, otherwise 0. With no player nothing is
// pushed. count must equal the length of states, since the array's size is lost when it is passed
// as a pointer.
void WeaponStateIn(scr_entref_t entref, const int *states, int count)
{
    if (const PlayerState *ps = PlayerStateOf(entref))
    {
        int in = 0;
        for (int i = 0; i < count; ++i)
            in |= ps->weaponstate == states[i];
        Scr_AddInt(kInst, in);
    }
}

void AddWeaponsList(scr_entref_t entref, bool primariesOnly)
{
    const PlayerState *ps = PlayerStateOf(entref);
    if (!ps)
        return;
    // The array is made before the search, so a player who owns nothing gets an empty array rather
    // than no value.
    Scr_MakeArray(kInst);
    const int count = BG_GetNumWeapons();
    // Weapon indexes run from 1 to count inclusive. The second bound keeps the index inside the
    // per-weapon arrays of the player state.
    for (int weapon = 1; weapon <= count && weapon < MAX_WEAPONS; ++weapon)
    {
        if (!Owns(ps, weapon))
            continue;
        const WeaponDef *def = BG_GetWeaponDef(weapon);
        if (primariesOnly && def->inventoryType != WEAPINVENTORY_PRIMARY)
            continue;
        // Each name is pushed as a value first and then moved into the array, so these two calls
        // must stay paired and in this order.
        Scr_AddString(kInst, def->internalName);
        Scr_AddArrayElement(kInst);
    }
}

// Sends the command letter and weapon index as text to the player's own client: 'a' and 12 become
// "a 12". The server's player state is not changed here.
void SendWeaponCommand(const GameEntity *ent, char command, int weapon)
{
    SV_GameSendServerCommand(ent->s.number, kReliableCommand, va("%c %i", command, weapon));
}
}   // namespace

// ---------------------------------------------------------------------------
// Start ammunition

int G_StartAmmoMissing(int weapon, const PlayerState *ps)
{
    // Returns how many rounds the reserve lacks to reach the start amount; it can be negative when
    // the reserve is above that amount, so callers test for more than 0. The weapon's own clip is
    // not counted.
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    int total = ReserveOf(ps, def);
    // Clips of other weapons beyond their own start ammunition count against
    // the shared reserve.
    const int count = BG_GetNumWeapons();
    for (int other = 1; other <= count && other < MAX_WEAPONS; ++other)
    {
        if (other == weapon || !Owns(ps, other))
            continue;
        const WeaponDef *otherDef = BG_GetWeaponDef(other);
        // With start 90, reserve 30 and another owned weapon on the same ammunition holding 30 in
        // a clip with start 20, the total is 30 + 10 = 40 and 50 are missing.
        if (otherDef->ammoIndex == def->ammoIndex)
            total += ClipOf(ps, otherDef) - otherDef->startAmmo;
    }
    // The other weapons can push the total below zero: reserve 30 with another clip 80 short of
    // its start gives -50. Counting that as 0 keeps the result from rising above startAmmo.
    return def->startAmmo - (total > 0 ? total : 0);
}

// Tops up the weapon and then each owned alternate mode that follows it. A weapon new to the
// player that already has its start amount gets its clip filled from the reserve instead; one the
// player had before is left alone in that case.
void G_GiveStartAmmo(int weapon, GameEntity *player, int modelVariant, bool hadBefore)
{
    PlayerState *ps = &player->client->ps;
    const int count = BG_GetNumWeapons();
    int current = weapon;
    // The step limit ends a chain that loops without coming back to the first weapon, such as 5,
    // 6, 7, 6. A plain pair such as 5, 6, 5 is stopped by the test against weapon below.
    for (int steps = 0; steps <= count; ++steps)
    {
        // Worked out again for each mode from the present player state, because modes can share
        // one reserve and an earlier pass may have added to it.
        const int missing = G_StartAmmoMissing(current, ps);
        if (missing > 0)
            Item_AddAmmo(player, current, modelVariant, missing, !hadBefore);
        else if (!hadBefore)
            Item_FillClipFromReserve(ps, current);
        const int next = BG_GetWeaponDef(current)->altWeaponIndex;
        // The walk ends at a missing alternate, at the weapon it began with, or at a mode the
        // player does not own.
        if (next < 1 || next > count || next == weapon || !Owns(ps, next))
            break;
        current = next;
    }
}

// ---------------------------------------------------------------------------
// Giving, taking and querying weapons

void PlayerCmd_GiveWeapon(scr_entref_t entref)
{
    int weapon;
    GameEntity *ent;
    PlayerState *ps = PlayerAndWeapon(entref, &weapon, &ent);
    if (!ps)
        return;
    // The model variant is optional. A value out of range, or one for which the weapon has no gun
    // model, falls back to variant 0 without an error.
    int variant = 0;
    if (Scr_GetNumParam(kInst) == 2)
    {
        variant = Scr_GetInt(kInst, 1);
        if (variant < 0 || variant >= MAX_WEAPON_MODELS || !BG_GetWeaponDef(weapon)->gunModel[variant])
            variant = 0;
    }
    // Must be read before the weapon is given; afterwards the player would own it in either case
    // and the start ammunition would be handled as for an old weapon.
    const bool hadBefore = Owns(ps, weapon);
    G_GivePlayerWeapon(ps, weapon, variant);
    G_GiveStartAmmo(weapon, ent, variant, hadBefore);
}

void PlayerCmd_TakeWeapon(scr_entref_t entref)
{
    int weapon;
    if (PlayerState *ps = PlayerAndWeapon(entref, &weapon))
        BG_TakePlayerWeapon(ps, weapon, true);
}

void PlayerCmd_TakeAllWeapons(scr_entref_t entref)
{
    PlayerState *ps = PlayerStateOf(entref);
    if (!ps)
        return;
    // The current weapon is cleared before the loop, so no weapon is still marked as current while
    // it is being taken.
    ps->weapon = 0;
    const int count = BG_GetNumWeapons();
    for (int weapon = 1; weapon <= count && weapon < MAX_WEAPONS; ++weapon)
        BG_TakePlayerWeapon(ps, weapon, true);
}

void PlayerCmd_GetCurrentWeapon(scr_entref_t entref)
{
    GameEntity *ent;
    const PlayerState *ps = PlayerStateOf(entref, &ent);
    if (!ps)
        return;
    // Between a switch and the next command the weapon is the one asked for.
    const int weapon = ps->weapon ? ps->weapon : ent->client->cmd.weapon;
    // Weapon 0 is reported as "none", so scripts get a string whenever the player is valid.
    Scr_AddString(kInst, weapon ? G_GetWeaponName(weapon) : "none");
}

void PlayerCmd_GetCurrentWeaponClipAmmo(scr_entref_t entref)
{
    // Gives 0 both with no weapon in hand and for a weapon without a clip, so 0 does not by itself
    // mean an empty clip.
    if (const PlayerState *ps = PlayerStateOf(entref))
        Scr_AddInt(kInst, ps->weapon ? ClipOf(ps, BG_GetWeaponDef(ps->weapon)) : 0);
}

void PlayerCmd_GetCurrentOffhand(scr_entref_t entref)
{
    // Offhand indexes below 1 mean that none is selected.
    if (const PlayerState *ps = PlayerStateOf(entref))
        Scr_AddString(kInst, ps->offHandIndex >= 1 ? G_GetWeaponName(ps->offHandIndex) : "none");
}

void PlayerCmd_HasWeapon(scr_entref_t entref)
{
    const PlayerState *ps = PlayerStateOf(entref);
    if (!ps)
        return;
    // Asking never loads a weapon.
    const char *name = Scr_GetString(kInst, 0);
    const int weapon = BG_FindWeaponIndexForName(name);
    if (!weapon)
    {
        GScr_WeaponNameError(name);
        return;
    }
    // An unknown name is a script error and pushes nothing, while a known weapon the player lacks
    // pushes 0.
    Scr_AddInt(kInst, Owns(ps, weapon));
}

void PlayerCmd_SwitchToWeapon(scr_entref_t entref)
{
    int weapon;
    GameEntity *ent;
    const PlayerState *ps = PlayerAndWeapon(entref, &weapon, &ent);
    if (!ps)
        return;
    // Asking for a weapon the player does not own is no error: the script gets 0 and the client is
    // sent nothing.
    if (!Owns(ps, weapon))
    {
        Scr_AddInt(kInst, 0);
        return;
    }
    SendWeaponCommand(ent, 'a', weapon);
    // The 1 means that the request was sent, not that the switch has happened; ps->weapon is
    // untouched here.
    Scr_AddInt(kInst, 1);
}

void PlayerCmd_SwitchToOffhand(scr_entref_t entref)
{
    int weapon;
    GameEntity *ent;
    const PlayerState *ps = PlayerAndWeapon(entref, &weapon, &ent);
    if (!ps)
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // The range test relies on the offhand classes from frag to flash grenade being consecutive in
    // their enum. It comes before the ownership test, so a weapon of the wrong kind is an error
    // even if the player lacks it.
    if (weapon > BG_GetNumWeapons() || def->offhandClass < OFFHAND_CLASS_FRAG_GRENADE ||
        def->offhandClass > OFFHAND_CLASS_FLASH_GRENADE)
    {
        Scr_Errorf(kInst, false, "%s is not a valid offhand weapon", def->internalName);
        return;
    }
    if (!Owns(ps, weapon))
    {
        Scr_AddInt(kInst, 0);
        return;
    }
    // The letter differs from the 'a' of PlayerCmd_SwitchToWeapon, and it is the only thing that
    // tells the client which kind of switch is meant.
    SendWeaponCommand(ent, 'C', weapon);
    Scr_AddInt(kInst, 1);
}

void PlayerCmd_GetWeaponsList(scr_entref_t entref)
{
    // Lists owned weapons of every inventory type, so alternate modes and offhand weapons appear
    // too if their ownership bit is set.
    AddWeaponsList(entref, false);
}

void PlayerCmd_GetWeaponsListPrimaries(scr_entref_t entref)
{
    AddWeaponsList(entref, true);
}

void PlayerCmd_ThrowDownWeapon(scr_entref_t entref)
{
    GameEntity *ent;
    const PlayerState *ps = PlayerStateOf(entref, &ent);
    if (!ps)
        return;
    const char *name = Scr_GetString(kInst, 0);
    // While the level is initializing the name may still load a weapon; later the lookup finds
    // loaded ones only.
    const int weapon =
        level.initializing ? BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets) : BG_FindWeaponIndexForName(name);
    // An unknown name ends the call silently here, unlike in PlayerCmd_HasWeapon.
    if (!weapon)
        return;
    const float forwardSpeed = Scr_GetFloat(kInst, 1);
    const float upSpeed = Scr_GetFloat(kInst, 2);
    // The tag is the optional fourth parameter, hence the test for more than 3; without it the
    // weapon leaves from the right-hand tag.
    const ScrStringId tag =
        Scr_GetNumParam(kInst) > 3 ? Scr_GetConstLowercaseString(kInst, 3) : scr_const.tag_weapon_right;
    Drop_Weapon(ent, weapon, ps->weaponmodels[weapon], tag, forwardSpeed, upSpeed);
}

// ---------------------------------------------------------------------------
// Ammunition

void PlayerCmd_GiveStartAmmo(scr_entref_t entref)
{
    int weapon;
    GameEntity *ent;
    const PlayerState *ps = PlayerAndWeapon(entref, &weapon, &ent);
    // Passing false for hadBefore treats the weapon as newly given, so its clip is filled from the
    // reserve when no start ammunition is missing. A weapon the player lacks is skipped without an
    // error.
    if (ps && Owns(ps, weapon))
        G_GiveStartAmmo(weapon, ent, ps->weaponmodels[weapon], false);
}

void PlayerCmd_GiveMaxAmmo(scr_entref_t entref)
{
    int weapon;
    GameEntity *ent;
    const PlayerState *ps = PlayerAndWeapon(entref, &weapon, &ent);
    if (!ps || !Owns(ps, weapon))
        return;
    // Only the reserve is compared with the maximum; rounds in the clip do not count. With a
    // maximum of 300 and 120 in reserve, 180 are added.
    const int missing = BG_GetMaxAmmo(weapon, ps, 0) - ReserveOf(ps, BG_GetWeaponDef(weapon));
    if (missing > 0)
        Item_AddAmmo(ent, weapon, ps->weaponmodels[weapon], missing, false);
}

void PlayerCmd_GetFractionStartAmmo(scr_entref_t entref)
{
    int weapon;
    const PlayerState *ps = PlayerAndWeapon(entref, &weapon);
    if (!ps)
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // A weapon the player lacks, or one with no start ammunition, reports 1, which also avoids a
    // division by zero.
    float fraction = 1.0f;
    if (Owns(ps, weapon) && def->startAmmo > 0)
    {
        const int reserve = ReserveOf(ps, def);
        // Not capped at 1: 45 of 90 gives 0.5, and 180 of 90 gives 2. Clips are left out of the
        // count.
        fraction = reserve > 0 ? (float)reserve / (float)def->startAmmo : 0.0f;
    }
    Scr_AddFloat(kInst, fraction);
}

void PlayerCmd_GetFractionMaxAmmo(scr_entref_t entref)
{
    int weapon;
    const PlayerState *ps = PlayerAndWeapon(entref, &weapon);
    if (!ps)
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    float fraction = 1.0f;
    if (Owns(ps, weapon))
    {
        // A clip-only weapon keeps its ammunition in the clip, so it is measured against the clip
        // size; others compare reserve with maximum reserve. Both lines must choose by the same
        // test or the ratio mixes two amounts.
        const int have = def->clipOnly ? ClipOf(ps, def) : ReserveOf(ps, def);
        const int most = def->clipOnly ? BG_GetClipSize(def) : BG_GetMaxAmmo(weapon, ps, 0);
        // A maximum of 0 leaves the fraction at 1 and is never used as a divisor.
        if (most > 0)
            fraction = have > 0 ? (float)have / (float)most : 0.0f;
    }
    Scr_AddFloat(kInst, fraction);
}

void PlayerCmd_SetWeaponAmmoClip(scr_entref_t entref)
{
    int weapon;
    PlayerState *ps = PlayerAndWeapon(entref, &weapon);
    if (!ps)
        return;
    const int count = Scr_GetInt(kInst, 1);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // A weapon without a clip has no element to write, so the call does nothing.
    if (!HasClip(def))
        return;
    const int clipSize = BG_GetClipSize(def);
    // Clamped to the clip: with a size of 30, a count of 50 stores 30 and -5 stores 0. The reserve
    // is not charged for the change.
    ps->ammoclip[def->clipIndex] = count < 0 ? 0 : (count < clipSize ? count : clipSize);
}

void PlayerCmd_SetWeaponAmmoStock(scr_entref_t entref)
{
    int weapon;
    PlayerState *ps = PlayerAndWeapon(entref, &weapon);
    if (!ps)
        return;
    const int count = Scr_GetInt(kInst, 1);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // For a clip-only weapon the count is an amount to add to the clip, not a new total. With 1 in
    // the clip and room for 3 more, a count of 2 gives 3 and a count of 9 gives 4; zero or less
    // changes nothing.
    if (def->clipOnly)
    {
        if (!HasClip(def))
            return;
        const int room = BG_GetAmmoRoomLeft(weapon, ps);
        const int added = count < room ? count : room;
        if (added > 0)
            ps->ammoclip[def->clipIndex] += added;
    }
    else if (def->ammoIndex >= 1 && HasReserve(def))
    {
        // Here the count replaces the reserve, limited to 0 up to the maximum: with a maximum of
        // 300, 500 stores 300 and -5 stores 0.
        const int max = BG_GetMaxAmmo(weapon, ps, 0);
        const int reserve = count < max ? count : max;
        ps->ammo[def->ammoIndex] = reserve > 0 ? reserve : 0;
    }
}

void PlayerCmd_GetWeaponAmmoClip(scr_entref_t entref)
{
    int weapon;
    if (const PlayerState *ps = PlayerAndWeapon(entref, &weapon))
        Scr_AddInt(kInst, ClipOf(ps, BG_GetWeaponDef(weapon)));
}

void PlayerCmd_GetWeaponAmmoStock(scr_entref_t entref)
{
    int weapon;
    const PlayerState *ps = PlayerAndWeapon(entref, &weapon);
    if (!ps)
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Reads the same place that PlayerCmd_SetWeaponAmmoStock writes: the clip for a clip-only
    // weapon, the reserve for the rest.
    Scr_AddInt(kInst, def->clipOnly ? ClipOf(ps, def) : ReserveOf(ps, def));
}

void PlayerCmd_AnyAmmoForWeaponModes(scr_entref_t entref)
{
    int weapon;
    const PlayerState *ps = PlayerAndWeapon(entref, &weapon);
    if (!ps)
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Clip and reserve of both modes are summed only to see whether anything is left, so a pool
    // shared by the two modes may be counted twice without changing the answer.
    int total = ClipOf(ps, def) + ReserveOf(ps, def);
    const int alt = def->altWeaponIndex;
    // Looks at the direct alternate alone and does not follow a longer chain as G_GiveStartAmmo
    // does. Ownership is not tested for either mode.
    if (alt >= 1 && alt <= BG_GetNumWeapons())
    {
        const WeaponDef *altDef = BG_GetWeaponDef(alt);
        total += ClipOf(ps, altDef) + ReserveOf(ps, altDef);
    }
    Scr_AddInt(kInst, total != 0);
}

// ---------------------------------------------------------------------------
// Offhand class, action slots and the forced view animation

void PlayerCmd_SetOffhandSecondaryClass(scr_entref_t entref)
{
    PlayerState *ps = PlayerStateOf(entref);
    if (!ps)
        return;
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Error(kInst, "Incorrect number of parameters.\n", false);
        return;
    }
    const char *name = Scr_GetString(kInst, 0);
    // The comparison is case-sensitive: "Flash" is an error and leaves the current class as it
    // was.
    if (!strcmp(name, "flash"))
        ps->offhandSecondary = 1;
    else if (!strcmp(name, "smoke"))
        ps->offhandSecondary = 0;
    else
        Scr_Error(kInst, "Must specify either 'smoke' or 'flash' to set toggle to.\n", false);
}

void PlayerCmd_GetOffhandSecondaryClass(scr_entref_t entref)
{
    // Any stored value other than 1 reads as "smoke", which matches the 0 written by the setter.
    if (const PlayerState *ps = PlayerStateOf(entref))
        Scr_AddString(kInst, ps->offhandSecondary == 1 ? "flash" : "smoke");
}

void PlayerCmd_SetActionSlot(scr_entref_t entref)
{
    PlayerState *ps = PlayerStateOf(entref);
    if (!ps)
        return;
    // Checked before any write, because slot - 1 indexes the slot arrays: slot 4 is element 3, and
    // slot 0 would be element -1.
    const int slot = Scr_GetInt(kInst, 0);
    if (slot < 1 || slot > kActionSlotCount)
    {
        Scr_Errorf(kInst, false, "Invalid slot (%i) given, expecting 1 - %i\n", slot, kActionSlotCount);
        return;
    }
    const char *option = Scr_GetString(kInst, 1);
    const int s = slot - 1;
    // Options are compared without regard to case. An empty option sets the type to 0, and only
    // the weapon option writes actionSlotParam; the others leave its old value in place.
    if (!I_stricmp(option, "weapon"))
    {
        ps->actionSlotType[s] = 1;
        // The slot names a weapon that must already be loaded.
        const char *name = Scr_GetString(kInst, 2);
        ps->actionSlotParam[s] = BG_GetWeaponIndexForName(name, nullptr);
        if (!ps->actionSlotParam[s])
            GScr_WeaponNameError(name);
    }
    else if (!I_stricmp(option, "altmode"))
        ps->actionSlotType[s] = 2;
    else if (!I_stricmp(option, "nightvision"))
        ps->actionSlotType[s] = 3;
    else if (!option[0])
        ps->actionSlotType[s] = 0;
    else
        Scr_Error(kInst, "Invalid option: expected \"weapon\", \"altweapon\", or \"nightvision\".\n", false);
}

void PlayerCmd_ForceViewModelAnimation(scr_entref_t entref)
{
    int weapon;
    PlayerState *ps = PlayerAndWeapon(entref, &weapon);
    if (!ps)
        return;
    // Only a reload or a fire can be forced. The state is kept in a local until the name is
    // accepted, so an unsupported name leaves the player state unchanged.
    const char *anim = Scr_GetString(kInst, 1);
    int state;
    if (!I_stricmp(anim, "reload"))
        state = WEAPON_RELOADING;
    else if (!I_stricmp(anim, "fire"))
        state = WEAPON_FIRING;
    else
    {
        Scr_Errorf(kInst, false, "Animation name \"%s\" is not supported by this function.\n", anim);
        return;
    }
    // The flag, weapon and state form one request and are written together; the flag alone would
    // pair with the values of an earlier call.
    ps->weapFlags |= WEAPFLAG_FORCED_VIEW_ANIM;
    ps->forcedViewAnimWeapon = weapon;
    ps->forcedViewAnimWeaponState = state;
}

// ---------------------------------------------------------------------------
// Lock-on

namespace
{
// The player and the entity a lock-on call names; null for either when the
// call has no target or the target is not an entity.
const GameEntity *LockOnTarget(scr_entref_t entref, PlayerState **ps)
{
    *ps = PlayerStateOf(entref);
    // ps is set before any failure can occur, but a null return may come with a valid ps, so
    // callers test the target.
    if (!*ps)
        return nullptr;
    if (!Scr_GetNumParam(kInst))
    {
        Scr_Error(kInst, "Incorrect number of parameters.\n", false);
        return nullptr;
    }
    return Scr_GetEntity(0);
}
}   // namespace

void PlayerCmd_WeaponLockStart(scr_entref_t entref)
{
    PlayerState *ps;
    const GameEntity *target = LockOnTarget(entref, &ps);
    if (!target)
        return;
    // Starting a new lock drops a finished one but keeps the warning bits: flags 0x17 (locking,
    // locked, attack mode, too close) become 0x11.
    ps->weapLockFlags |= WEAPLOCK_LOCKING;
    ps->weapLockFlags &= ~(WEAPLOCK_LOCKED | WEAPLOCK_ATTACK_MODE_TARGET | WEAPLOCK_OTHER_TARGET);
    ps->weapLockedEntnum = target->s.number;
}

void PlayerCmd_WeaponLockFinalize(scr_entref_t entref)
{
    PlayerState *ps;
    const GameEntity *target = LockOnTarget(entref, &ps);
    if (!target)
        return;
    // Sets the locking bit too, so the result is the same whether or not PlayerCmd_WeaponLockStart
    // ran first.
    ps->weapLockFlags |= WEAPLOCK_LOCKING | WEAPLOCK_LOCKED;
    ps->weapLockedEntnum = target->s.number;
    // One target bit is added according to the target's own mode flag. PlayerCmd_WeaponLockStart
    // and PlayerCmd_WeaponLockFree are the calls that clear both bits.
    ps->weapLockFlags |= Target_GetAttackModeFlag(target) ? WEAPLOCK_ATTACK_MODE_TARGET : WEAPLOCK_OTHER_TARGET;
}

void PlayerCmd_WeaponLockFree(scr_entref_t entref)
{
    if (PlayerState *ps = PlayerStateOf(entref))
    {
        // The too-close and no-clearance bits are left to their own calls: 0x13 becomes 0x10. The
        // entity number is reset along with the lock bits so that no old target stays recorded.
        ps->weapLockFlags &=
            ~(WEAPLOCK_LOCKING | WEAPLOCK_LOCKED | WEAPLOCK_ATTACK_MODE_TARGET | WEAPLOCK_OTHER_TARGET);
        ps->weapLockedEntnum = ENTITYNUM_NONE;
    }
}

void PlayerCmd_WeaponLockTargetTooClose(scr_entref_t entref)
{
    SetLockFlag(entref, WEAPLOCK_TOO_CLOSE);
}

void PlayerCmd_WeaponLockNoClearance(scr_entref_t entref)
{
    SetLockFlag(entref, WEAPLOCK_NO_CLEARANCE);
}

// ---------------------------------------------------------------------------
// Aiming and spread

void PlayerCmd_AllowADS(scr_entref_t entref)
{
    PlayerState *ps = PlayerStateOf(entref);
    if (!ps)
        return;
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Error(kInst, "USAGE: <player> allowads( <boolean> )\n", false);
        return;
    }
    // Allowing aim just clears the refusal bit; nothing else in the player state needs undoing.
    if (Scr_GetInt(kInst, 0))
    {
        ps->weapFlags &= ~WEAPFLAG_ADS_REFUSED;
        return;
    }
    ps->weapFlags |= WEAPFLAG_ADS_REFUSED;
    // The flag by itself does not alter aim values already in the player state, so refusing also
    // calls BG_ResetAds.
    BG_ResetAds(ps);
}

void PlayerCmd_SetSpreadOverride(scr_entref_t entref)
{
    PlayerState *ps = PlayerStateOf(entref);
    if (!ps)
        return;
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_ParamError(0, kInst, "USAGE: <player> setspreadoverride( <spread> )\n");
        return;
    }
    const int spread = Scr_GetInt(kInst, 0);
    // Both limits are tested before anything is stored, so a refused value leaves an earlier
    // override in force.
    if (spread <= 0)
    {
        Scr_ParamError(0, kInst, "setspreadoverride: spread must be > 0");
        return;
    }
    if (spread >= kMaxSpreadOverride)
    {
        Scr_ParamErrorf(0, kInst, "setspreadoverride: spread must be < %d", kMaxSpreadOverride);
        return;
    }
    // The value and the state are set together; state 2 goes with a spread chosen by script, and
    // PlayerCmd_ResetSpreadOverride moves it to 1.
    ps->spreadOverride = spread;
    ps->spreadOverrideState = 2;
}

void PlayerCmd_ResetSpreadOverride(scr_entref_t entref)
{
    PlayerState *ps = PlayerStateOf(entref);
    if (!ps)
        return;
    // The reset is done before the parameter count is checked, so a call with a stray parameter
    // raises the error but still resets. spreadOverride keeps its old number; the state is what
    // changes.
    ps->spreadOverrideState = 1;
    ps->aimSpreadScale = 255.0f;
    if (Scr_GetNumParam(kInst))
        Scr_Error(kInst, "USAGE: <player> resetspreadoverride()\n", false);
}

void PlayerCmd_PlayerADS(scr_entref_t entref)
{
    if (const PlayerState *ps = PlayerStateOf(entref))
        Scr_AddFloat(kInst, ps->fWeaponPosFrac);
}

// ---------------------------------------------------------------------------
// Weapon restrictions

void PlayerCmd_DisableWeapons(scr_entref_t entref)
{
    // Repeated calls do not add up, so a single PlayerCmd_EnableWeapons lifts the restriction. The
    // offhand restriction is a separate bit and is not affected.
    SetWeaponFlag(entref, WEAPFLAG_WEAPONS_DISABLED, true);
}

void PlayerCmd_EnableWeapons(scr_entref_t entref)
{
    SetWeaponFlag(entref, WEAPFLAG_WEAPONS_DISABLED, false);
}

void PlayerCmd_DisableOffhandWeapons(scr_entref_t entref)
{
    SetWeaponFlag(entref, WEAPFLAG_OFFHAND_DISABLED, true);
}

void PlayerCmd_EnableOffhandWeapons(scr_entref_t entref)
{
    SetWeaponFlag(entref, WEAPFLAG_OFFHAND_DISABLED, false);
}

void PlayerCmd_DisableWeaponCycling(scr_entref_t entref)
{
    // The bit behind the cycling calls is the one that suppresses the no-ammo event; ps->weapon
    // and the owned weapons are not touched.
    SetWeaponFlag(entref, WEAPFLAG_NO_AMMO_EVENT_SUPPRESSED, true);
}

void PlayerCmd_EnableWeaponCycling(scr_entref_t entref)
{
    SetWeaponFlag(entref, WEAPFLAG_NO_AMMO_EVENT_SUPPRESSED, false);
}

void PlayerCmd_NightVisionForceOff(scr_entref_t entref)
{
    // Clears the worn bit once; it does not stop the bit from being set again later.
    SetWeaponFlag(entref, WEAPFLAG_NIGHTVISION_WORN, false);
}

void PlayerCmd_DisableTurretDismount(scr_entref_t entref)
{
    SetWeaponFlag(entref, WEAPFLAG_TURRET_DISMOUNT_DISABLED, true);
}

void PlayerCmd_EnableTurretDismount(scr_entref_t entref)
{
    SetWeaponFlag(entref, WEAPFLAG_TURRET_DISMOUNT_DISABLED, false);
}

// ---------------------------------------------------------------------------
// Weapon state queries

void PlayerCmd_IsFiring(scr_entref_t entref)
{
    // Melee states count as firing, so PlayerCmd_IsFiring and PlayerCmd_IsMeleeing both give 1
    // during a melee attack. The count passed below must follow any change to this list.
    const int states[] = {WEAPON_FIRING, WEAPON_RECHAMBERING, WEAPON_MELEE_INIT, WEAPON_MELEE_FIRE, WEAPON_MELEE_END};
    WeaponStateIn(entref, states, 5);
}

void PlayerCmd_IsThrowingGrenade(scr_entref_t entref)
{
    // Covers the offhand states from init to end, so the answer stays 1 through the preparation
    // and the hold, not just at the throw.
    const int states[] = {WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_PREPARE, WEAPON_OFFHAND_START,
                          WEAPON_OFFHAND_HOLD, WEAPON_OFFHAND,         WEAPON_OFFHAND_END};
    WeaponStateIn(entref, states, 6);
}

void PlayerCmd_IsMeleeing(scr_entref_t entref)
{
    const int states[] = {WEAPON_MELEE_INIT, WEAPON_MELEE_FIRE, WEAPON_MELEE_END};
    WeaponStateIn(entref, states, 3);
}

void PlayerCmd_IsSwitchingWeapons(scr_entref_t entref)
{
    // Both halves of a switch count: lowering the old weapon and raising the new one, including
    // the quick drop and the alternate-mode raise.
    const int states[] = {WEAPON_RAISING, WEAPON_RAISING_ALTSWITCH, WEAPON_DROPPING, WEAPON_DROPPING_QUICK};
    WeaponStateIn(entref, states, 4);
}
