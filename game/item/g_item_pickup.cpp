// Picking weapon items up: walking over one takes its ammunition, using one
// takes the weapon (a third primary weapon is swapped for the current one,
// which is dropped in its place), and the messages and notifies that go with
// it.
#include <string.h>

#include "core/core.h"
#include "game/client/g_client.h"
#include "game/g_dvars.h"
#include "game/g_fields.h"
#include "game/g_frame.h"
#include "game/item/g_items.h"
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "game/weapon/g_weapons.h"
#include "gameshared/gameshared.h"
#include "server/server.h"

namespace
{
enum
{
    OTHERFLAG_NO_PICKUP = 0x40,
    PM_LASTSTAND = 6,
    PM_LASTSTAND_DEAD = 7,
    SERVER_COMMAND_PLAIN = 0,
    SERVER_COMMAND_RELIABLE = 1,
    SWAP_TRACE_RISE = 2,
    WEAPON_INFO_OFFHAND = 5,
    WEAPON_INFO_WEAPON = 1,
    LOG_NAME_SIZE = 64,
};

const WeaponDef *Def(int weapon)
{
    return BG_GetWeaponDef(weapon);
}

bool HasSharedCap(const WeaponDef *def)
{
    // Index 0 means that the weapon shares no cap.
    return def->sharedAmmoCapIndex >= 1 && def->sharedAmmoCapIndex < MAX_WEAPONS;
}

bool HasClipSlot(const WeaponDef *def)
{
    // Clip index 0 means no clip, unlike the ammunition index below, for which 0 is a valid slot.
    return def->clipIndex >= 1 && def->clipIndex < MAX_CLIP_INDEXES;
}

bool HasAmmoSlot(const WeaponDef *def)
{
    return def->ammoIndex >= 0 && def->ammoIndex < MAX_AMMO_INDEXES;
}

// Owning the weapon, or another that fires the same ammunition, is enough. Frag grenades need
// neither, so a player who has run out can collect them again.
bool MayTakeAmmoFor(const PlayerState &ps, int weapon)
{
    return BG_PlayerHasWeapon(weapon, &ps) || BG_PlayerHasWeaponUsingAmmo(weapon, &ps) ||
           Def(weapon)->offhandClass == OFFHAND_CLASS_FRAG_GRENADE;
}

void SendText(const GameEntity *player, const char *key, const char *argument)
{
    // The byte \x14 separates the message key from its argument inside the one quoted string.
    if (argument)
        SV_GameSendServerCommand(player->s.number, SERVER_COMMAND_PLAIN, va("%c \"%s\x14%s\"", 'f', key, argument));
    else
        SV_GameSendServerCommand(player->s.number, SERVER_COMMAND_PLAIN, va("%c \"%s\"", 'f', key));
}

const char *DisplayName(int weapon)
{
    const char *name = Def(weapon)->displayName;
    return name ? name : "";
}

void PrintAmmoPickup(const GameEntity *player, int weapon)
{
    SendText(player, Def(weapon)->clipOnly ? "GAME_PICKUP_CLIPONLY_AMMO" : "GAME_PICKUP_AMMO", DisplayName(weapon));
}

void PrintCantPickup(const GameEntity *item, const GameEntity *player, int weapon)
{
    // The dropper gets no refusal message for his own item until Item_ClearDropper has run.
    if (item->s.clientNum == player->s.number)
        return;
    if (BG_PlayerHasWeapon(weapon, &player->client->ps))
        SendText(player, "GAME_PICKUP_CANTCARRYMOREAMMO", DisplayName(weapon));
    else
        SendText(player, "GAME_CANT_GET_PRIMARY_WEAP_MESSAGE", nullptr);
}

// Raises the trigger notify on the item and, if asked, the pickup notify on the player. Each
// passes two values, pushed beforehand, and an undefined value stands in when nothing was dropped,
// so the count of 2 always fits. The server command at the end goes out even when no scripts run.
void NotifyPickup(GameEntity *player, GameEntity *item, GameEntity *dropped, bool notifyPlayer, int weapon)
{
    if (Scr_IsActive())
    {
        if (dropped)
            Scr_AddEntity(dropped);
        else
            Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
        Scr_AddEntity(player);
        Scr_Notify(item, scr_const.trigger, 2);
        if (notifyPlayer && player->client)
        {
            if (dropped)
                Scr_AddEntity(dropped);
            else
                Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
            Scr_AddEntity(item);
            Scr_Notify(player, scr_const.pickup, 2);
        }
    }
    SV_GameSendServerCommand(
        player->s.number, SERVER_COMMAND_PLAIN,
        va("%c \"%i\"", 'J',
           Def(weapon)->offhandClass != OFFHAND_CLASS_NONE ? WEAPON_INFO_OFFHAND : WEAPON_INFO_WEAPON));
}

// Takes what the player can carry of the item's slots; whether the item is
// used up. The event is set unless quiet.
bool GiveAmmoFromSlots(GameEntity *item, GameEntity *player, bool addClip, bool quiet, int *event)
{
    bool anythingTaken = false;
    bool ammoLeft = false;
    bool grenade = false;
    for (ItemAmmoSlot &slot : item->kind.item.slots)
    {
        if (!slot.itemIndex)
            continue;
        const int weapon = slot.itemIndex % MAX_WEAPONS;
        if (weapon <= 0)
            continue;
        if (Def(weapon)->weaponType == WEAPTYPE_GRENADE)
            grenade = true;
        // The clip is offered only when addClip is set, and the test for a positive value keeps a
        // clip of -1 from reducing the count.
        const int count = slot.reserveAmmo + (addClip && slot.clipAmmo > 0 ? slot.clipAmmo : 0);
        const int taken = Item_AddAmmo(player, weapon, slot.itemIndex / MAX_WEAPONS, count, false);
        if (taken > 0)
        {
            anythingTaken = true;
            if (!quiet && gdvar.pickupPrints && gdvar.pickupPrints->current.enabled)
                PrintAmmoPickup(player, weapon);
            slot.reserveAmmo -= taken;
            // Rounds come out of the reserve first and the shortfall out of the clip. With a
            // reserve of 10 and a clip of 5, taking 12 brings the reserve to -2, then the clip to
            // 3 and the reserve to 0.
            if (slot.reserveAmmo < 0)
            {
                slot.clipAmmo += slot.reserveAmmo;
                if (slot.clipAmmo < 0)
                    slot.clipAmmo = 0;
                slot.reserveAmmo = 0;
            }
        }
        if (slot.reserveAmmo > 0 || slot.clipAmmo > 0)
            ammoLeft = true;
    }
    if (!quiet && anythingTaken)
        *event = EV_AMMO_PICKUP;
    // With addClip, taking even one round uses the item up, whatever is left in it. Without it,
    // only an emptied item with a grenade slot is used up; other items stay in the world with what
    // remains.
    return (grenade && !ammoLeft) || (addClip && anythingTaken);
}

bool PickupAmmo(GameEntity *item, GameEntity *player, int weapon, int *event)
{
    const PlayerState &ps = player->client->ps;
    if (!MayTakeAmmoFor(ps, weapon))
        return false;
    // Only an owner of the weapon itself may empty its clip. A player who merely shares its
    // ammunition draws on the reserve.
    const bool usedUp = GiveAmmoFromSlots(item, player, BG_PlayerHasWeapon(weapon, &ps), false, event);
    // The event doubles as the sign that something was taken; walking over an item that gives
    // nothing raises no notify.
    if (*event)
        NotifyPickup(player, item, nullptr, usedUp, weapon);
    return usedUp;
}

// The current weapon, as its base weapon when it is an alternate mode; 0
// unless owned and primary.
int CurrentPrimaryToDrop(const PlayerState &ps)
{
    int weapon = ps.weapon;
    if (Def(weapon)->inventoryType == WEAPINVENTORY_ALTMODE)
        weapon = Def(weapon)->altWeaponIndex;
    if (weapon <= 0 || weapon >= MAX_WEAPONS || !BG_PlayerHasWeapon(weapon, &ps) ||
        Def(weapon)->inventoryType != WEAPINVENTORY_PRIMARY)
        return 0;
    return weapon;
}

// The swapped weapon goes where the item was.
void PlaceSwappedWeapon(GameEntity *dropped, GameEntity *item)
{
    // The new item inherits the spawn flags except suspension, and the ground entity, so it takes
    // over the old item's place.
    dropped->spawnflags = item->spawnflags & ~SPAWNFLAG_ITEM_SUSPENDED;
    dropped->s.groundEntityNum = item->s.groundEntityNum;
    // An item attached to a tag hands that attachment on, so the swapped weapon moves with the
    // same parent.
    if ((item->flags & FL_PLACED_ITEM) && item->tagInfo)
    {
        G_SetOrigin(dropped, &item->currentOrigin.x);
        G_SetAngle(dropped, &item->currentAngles.x);
        G_EntLinkTo(dropped, item->tagInfo->parent, item->tagInfo->name);
    }
    else
    {
        const int mask = dropped->clipmask ? dropped->clipmask : DEFAULT_CLIPMASK;
        // The traces ignore the dropped weapon's owner, if it has one, so that he does not block
        // the placement.
        const int pass =
            EntHandle_GetEnt(&dropped->ownerNum) ? EntHandle_GetEnt(&dropped->ownerNum)->s.number : ENTITYNUM_NONE;
        const Vec3 start = item->currentOrigin;
        const Vec3 up = {start.x, start.y, start.z + SWAP_TRACE_RISE};
        Vec3 point = start;
        TraceResult tr;
        CM_ClearTraceResult(&tr);
        g_frameHooks.trace(&tr, start, dropped->mins, dropped->maxs, up, pass, mask);
        // Lifts the box by up to 2 units, then lowers it towards the old origin, so that it rests
        // on the surface instead of in it. From z 100 with free space above, the top is 102; a
        // fall stopped at fraction 0.5 leaves it at 101. If the box starts in solid, the old
        // origin is used unchanged.
        if (!tr.startsolid)
        {
            const Vec3 top = {start.x, start.y, start.z + SWAP_TRACE_RISE * tr.fraction};
            CM_ClearTraceResult(&tr);
            g_frameHooks.trace(&tr, top, dropped->mins, dropped->maxs, start, pass, mask);
            point = {top.x + (start.x - top.x) * tr.fraction, top.y + (start.y - top.y) * tr.fraction,
                     top.z + (start.z - top.z) * tr.fraction};
        }
        G_SetOrigin(dropped, &point.x);
        G_SetAngle(dropped, &item->currentAngles.x);
    }
    // Linked last, because Item_Launch linked the weapon at the player's position and it has moved
    // since.
    SV_LinkEntity(dropped);
}

// Gives the weapon, first dropping the current primary when two are held;
// false when refused.
bool GiveWeaponWithSwap(GameEntity *item, GameEntity *player, int weapon, int variant, GameEntity **dropped)
{
    PlayerState &ps = player->client->ps;
    *dropped = nullptr;
    // Weapons that are not primaries do not count towards the limit of two, so they are given
    // without a swap.
    if (Def(weapon)->inventoryType != WEAPINVENTORY_PRIMARY)
    {
        G_GivePlayerWeapon(&ps, weapon, variant);
        return true;
    }
    // Refuses while the weapon in hand is not one that the player owns.
    if (ps.weapon && !BG_PlayerHasWeapon(ps.weapon, &ps))
        return false;
    if (BG_CountPrimaryWeapons(&ps) >= 2)
    {
        // With two primaries held but something else in hand, there is nothing to swap, and the
        // pickup is refused with a message.
        const int drop = CurrentPrimaryToDrop(ps);
        if (!drop)
        {
            SendText(player, "GAME_CANT_GET_PRIMARY_WEAP_MESSAGE", nullptr);
            return false;
        }
        *dropped = Drop_Weapon(player, drop, ps.weaponmodels[drop], 0, 0.0f, 0.0f);
        // If nothing was dropped and the weapon is gone as well, Drop_Weapon took it for being
        // empty. That also makes room, so the new weapon is still given.
        if (*dropped)
            PlaceSwappedWeapon(*dropped, item);
        else if (BG_PlayerHasWeapon(drop, &ps))
        {
            // No room in the world for the current weapon: taking the new
            // one would leave the player a third primary.
            SendText(player, "GAME_CANT_GET_PRIMARY_WEAP_MESSAGE", nullptr);
            return false;
        }
    }
    G_GivePlayerWeapon(&ps, weapon, variant);
    return true;
}

// Must run after the weapon is given, since Item_AddAmmo refuses ammunition for weapons the player
// cannot use.
void GiveWeaponAmmo(GameEntity *item, GameEntity *player)
{
    PlayerState &ps = player->client->ps;
    for (const ItemAmmoSlot &slot : item->kind.item.slots)
    {
        const int weapon = slot.itemIndex % MAX_WEAPONS;
        if (weapon <= 0)
            continue;
        const WeaponDef *def = Def(weapon);
        // The item's clip replaces the player's clip, while the reserve is added to his. A clip of
        // -1 sets nothing here and instead has Item_AddAmmo fill the clip from the reserve.
        if (slot.clipAmmo >= 0 && HasClipSlot(def))
            ps.ammoclip[def->clipIndex] = slot.clipAmmo;
        Item_AddAmmo(player, weapon, slot.itemIndex / MAX_WEAPONS, slot.reserveAmmo, slot.clipAmmo == -1);
    }
}

bool PickupWeapon(GameEntity *item, GameEntity *player, int weapon, int *event)
{
    // A missile entity gives no weapon or ammunition here; it is only reported as picked up, and
    // Item_TryPickup then notifies its death and frees it.
    if (item->s.eType == ET_MISSILE)
    {
        *event = EV_AMMO_PICKUP;
        NotifyPickup(player, item, nullptr, true, weapon);
        return true;
    }
    // Protects the item from FreeDroppedWeaponSlot during the swap. The flag is cleared before the
    // result is tested, so a refused item can be cleaned up again later.
    item->flags |= FL_ITEM_BEING_TAKEN;
    GameEntity *dropped = nullptr;
    const bool given = GiveWeaponWithSwap(item, player, weapon, item->s.index / MAX_WEAPONS, &dropped);
    item->flags &= ~FL_ITEM_BEING_TAKEN;
    if (!given)
        return false;
    *event = EV_ITEM_PICKUP;
    GiveWeaponAmmo(item, player);
    if (dropped)
    {
        int quietEvent = 0;
        // The player takes back from the swapped weapon whatever reserve his remaining weapons can
        // use, for example when the new weapon fires the same rounds. It happens without messages,
        // and the event goes to a local that is dropped, so the pickup event stands.
        GiveAmmoFromSlots(dropped, player, false, true, &quietEvent);
    }
    NotifyPickup(player, item, dropped, true, weapon);
    const WeaponDef *def = Def(weapon);
    if (!((def->weaponType == WEAPTYPE_GRENADE || def->weaponType == WEAPTYPE_MINE) &&
          def->offhandClass != OFFHAND_CLASS_NONE))
        SV_GameSendServerCommand(player->s.number, SERVER_COMMAND_RELIABLE, va("%c %i", 'a', weapon));
    return true;
}

bool PickupByKind(GameEntity *item, GameEntity *player, int weapon, int touched, int *event)
{
    const PlayerState &ps = player->client->ps;
    const WeaponDef *def = Def(weapon);
    // In last stand only items of the grenade class can be picked up.
    if ((ps.pm_type == PM_LASTSTAND || ps.pm_type == PM_LASTSTAND_DEAD) && def->weaponClass != WEAPCLASS_GRENADE)
        return false;
    // The secondary offhand setting decides between the two kinds: 0 admits smoke grenades and 1
    // flash grenades.
    if (def->offhandClass == OFFHAND_CLASS_SMOKE_GRENADE && ps.offhandSecondary != 0)
        return false;
    if (def->offhandClass == OFFHAND_CLASS_FLASH_GRENADE && ps.offhandSecondary != 1)
        return false;
    // Touching an item can yield only ammunition; taking the weapon requires using it.
    return touched ? PickupAmmo(item, player, weapon, event) : PickupWeapon(item, player, weapon, event);
}
}   // namespace

void Item_Touch(GameEntity *item, GameEntity *other, int touched)
{
    // The player's setting stops pickups by touch only; he can still use the item.
    if (touched && other->client && other->client->autoPickupDisabled)
        return;
    item->active = 1;
    Item_TryPickup(item, other, touched);
}

void Item_TryPickup(GameEntity *item, GameEntity *player, int touched)
{
    if (!item->active)
        return;
    // Cleared before the other checks, so each activation by Item_Touch allows one attempt,
    // whether or not it succeeds.
    item->active = 0;
    if (!player->client || player->health < 1 || level.clientSpawning ||
        (player->client->ps.otherFlags & OTHERFLAG_NO_PICKUP))
        return;
    const int weapon = item->s.index % MAX_WEAPONS;
    if (!BG_CanItemBeGrabbed(&item->s, &player->client->ps, touched != 0))
    {
        // Only a deliberate use explains the refusal; otherwise walking across an item would send
        // the message at each touch.
        if (!touched)
            PrintCantPickup(item, player, weapon);
        return;
    }
    char name[LOG_NAME_SIZE];
    // I_CleanStr edits the string in place, so it works on a copy and the client's name stays as
    // it is.
    I_strncpyz(name, player->client->clientState.name, sizeof(name));
    I_CleanStr(name);
    // Logged before the pickup is tried, so the line also appears for attempts that PickupByKind
    // then refuses.
    G_LogPrintf("Weapon;%d;%d;%s;%s\n", SV_GetClientLogId(player->s.number), player->s.number, name,
                Def(weapon)->internalName);
    int event = 0;
    const bool usedUp = PickupByKind(item, player, weapon, touched, &event);
    if (event)
    {
        if (player->client->predictItemPickup)
            G_AddPlayerStateEvent(player, event, weapon);
        else
            G_AddEvent(player, event, weapon);
    }
    if (!usedUp)
        return;
    // The notify must precede the free, while the entity still exists for waiting scripts.
    if (item->s.eType == ET_MISSILE && Scr_IsActive())
        Scr_Notify(item, scr_const.death, 0);
    G_FreeEntity(item);
}

// Returns how many rounds the player gained over clip and reserve, which GiveAmmoFromSlots
// subtracts from the item. With a reserve of 50, a maximum of 60 and a count of 20, the reserve
// stops at 60 and the result is 10.
int Item_AddAmmo(GameEntity *player, int weapon, int modelVariant, int count, bool fillClip)
{
    if (!player || !player->client || weapon < 1 || weapon > BG_GetNumWeapons())
        return 0;
    PlayerState &ps = player->client->ps;
    if (!MayTakeAmmoFor(ps, weapon))
        return 0;
    const WeaponDef *def = Def(weapon);
    if (!HasAmmoSlot(def))
        return 0;
    // A reference into the player state, so later changes to reserve, including those made by
    // Item_FillClipFromReserve, act on the same number.
    int &reserve = ps.ammo[def->ammoIndex];
    const int oldClip = BG_GetClipAmmo(&ps, def);
    const int oldReserve = reserve;
    const int max = BG_GetMaxAmmo(weapon, &ps, 0);
    reserve += count;
    // Clip-only weapons keep no reserve: it serves just to carry the count into the clip, and the
    // excess is discarded. With 2 in a clip of 4, a count of 3 moves 2 rounds and loses 1, so the
    // result is 2. The weapon is given first, as a player without frag grenades may get here.
    if (def->clipOnly)
    {
        G_GivePlayerWeapon(&ps, weapon, modelVariant);
        Item_FillClipFromReserve(&ps, weapon);
        reserve = 0;
    }
    else
    {
        // Filling comes before clamping, so rounds above the maximum can still go into the clip.
        // With 10 in a clip of 30, a full reserve of 60 and a count of 20, all 20 are kept;
        // clamping first would lose them.
        if (fillClip)
            Item_FillClipFromReserve(&ps, weapon);
        if (reserve > max)
            reserve = max;
    }
    if (HasClipSlot(def) && ps.ammoclip[def->clipIndex] > BG_GetClipSize(def))
        ps.ammoclip[def->clipIndex] = BG_GetClipSize(def);
    if (HasSharedCap(def))
    {
        // A negative value is the excess over the shared cap; adding it takes that many rounds
        // back, so -5 removes five.
        const int left = BG_GetAmmoRoomLeft(weapon, &ps);
        if (left < 0)
        {
            if (def->clipOnly)
            {
                if (HasClipSlot(def))
                {
                    ps.ammoclip[def->clipIndex] += left;
                    // A clip-only weapon left without rounds by the cap is taken away again, and
                    // the caller is told that nothing was gained.
                    if (ps.ammoclip[def->clipIndex] <= 0)
                    {
                        BG_TakePlayerWeapon(&ps, weapon, true);
                        return 0;
                    }
                }
            }
            else
            {
                reserve += left;
                if (reserve < 0)
                    reserve = 0;
            }
        }
    }
    return BG_GetClipAmmo(&ps, def) + reserve - (oldClip + oldReserve);
}

void Item_FillClipFromReserve(PlayerState *ps, int weapon)
{
    if (weapon < 1 || weapon > BG_GetNumWeapons())
        return;
    const WeaponDef *def = Def(weapon);
    if (!HasClipSlot(def) || !HasAmmoSlot(def))
        return;
    // Moves the smaller of the space in the clip and the reserve. With 12 in a clip of 30 and 10
    // in reserve, the space is 18, so 10 move and the clip holds 22. The total stays the same.
    int moved = BG_GetClipSize(def) - ps->ammoclip[def->clipIndex];
    if (moved > ps->ammo[def->ammoIndex])
        moved = ps->ammo[def->ammoIndex];
    // Also covers a clip above its normal size, where the space is negative and rounds would
    // otherwise flow back into the reserve.
    if (moved <= 0)
        return;
    ps->ammoclip[def->clipIndex] += moved;
    ps->ammo[def->ammoIndex] -= moved;
}
