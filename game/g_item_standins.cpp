// Stand-ins for weapons as items until the item code exists: ammunition, clips, drops and registration are recorded.
#include "game/g_item_standins.h"

#include <string.h>

#include "game/g_local.h"
#include "game/g_weapons.h"
#include "gameshared/bg_weapons.h"

ItemStandinCalls g_itemStandinCalls;

namespace
{
bool g_registeredItems[ITEM_INDEX_COUNT];

bool OwnsWeapon(const PlayerState &ps, int weapon)
{
    return weapon >= 0 && weapon < MAX_WEAPONS && ((ps.weapons[weapon >> 5] >> (weapon & 31)) & 1u);
}
}   // namespace

// Stand-in: the ammunition rules without the shared caps: refusal, the reserve clamped to the maximum, the clip filled.
int Item_AddAmmo(GameEntity *player, int weapon, int modelVariant, int count, bool fillClip)
{
    ItemStandinCalls &c = g_itemStandinCalls;
    ++c.addAmmoCount;
    c.addAmmoWeapon = weapon;
    c.addAmmoVariant = modelVariant;
    c.addAmmoAmount = count;
    c.addAmmoFillClip = fillClip;
    if (!player || !player->client || weapon < 1 || weapon > BG_GetNumWeapons())
        return 0;
    PlayerState &ps = player->client->ps;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (!OwnsWeapon(ps, weapon) && !BG_PlayerHasWeaponUsingAmmo(weapon, &ps) &&
        def->offhandClass != OFFHAND_CLASS_FRAG_GRENADE)
        return 0;
    if (def->ammoIndex < 0 || def->ammoIndex >= MAX_AMMO_INDEXES)
        return 0;
    int &reserve = ps.ammo[def->ammoIndex];
    const bool hasClip = def->clipIndex >= 1 && def->clipIndex < MAX_CLIP_INDEXES;
    const int oldClip = hasClip ? ps.ammoclip[def->clipIndex] : 0;
    const int oldReserve = reserve;
    const int max = BG_GetMaxAmmo(weapon, &ps, 0);
    reserve += count;
    if (def->clipOnly)
    {
        G_GivePlayerWeapon(&ps, weapon, modelVariant);
        Item_FillClipFromReserve(&ps, weapon);
        reserve = 0;
    }
    else
    {
        if (fillClip)
            Item_FillClipFromReserve(&ps, weapon);
        if (reserve > max)
            reserve = max;
    }
    if (hasClip && ps.ammoclip[def->clipIndex] > BG_GetClipSize(def))
        ps.ammoclip[def->clipIndex] = BG_GetClipSize(def);
    const int clip = hasClip ? ps.ammoclip[def->clipIndex] : 0;
    return clip + reserve - (oldClip + oldReserve);
}

// Stand-in: moves what the clip can take from the reserve; weapons without a clip or reserve slot are left alone.
void Item_FillClipFromReserve(PlayerState *ps, int weapon)
{
    ++g_itemStandinCalls.fillClipCount;
    g_itemStandinCalls.fillClipWeapon = weapon;
    if (weapon < 1 || weapon > BG_GetNumWeapons())
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->clipIndex < 1 || def->clipIndex >= MAX_CLIP_INDEXES || def->ammoIndex < 0 ||
        def->ammoIndex >= MAX_AMMO_INDEXES)
        return;
    int moved = BG_GetClipSize(def) - ps->ammoclip[def->clipIndex];
    if (moved > ps->ammo[def->ammoIndex])
        moved = ps->ammo[def->ammoIndex];
    if (moved <= 0)
        return;
    ps->ammoclip[def->clipIndex] += moved;
    ps->ammo[def->ammoIndex] -= moved;
}

// Stand-in: records the drop and drops nothing.
GameEntity *Drop_Weapon(GameEntity *ent, int weapon, int modelVariant, ScrStringId tagName, float forwardSpeed,
                        float upSpeed)
{
    ItemStandinCalls &c = g_itemStandinCalls;
    ++c.dropCount;
    c.dropEntity = ent ? ent->s.number : -1;
    c.dropWeapon = weapon;
    c.dropVariant = modelVariant;
    c.dropTag = tagName;
    c.dropForwardSpeed = forwardSpeed;
    c.dropUpSpeed = upSpeed;
    return nullptr;
}

// Stand-in: marks the weapon registered and records the call; its models and hint strings are not registered.
void G_RegisterWeaponAssets(int weapon)
{
    ++g_itemStandinCalls.registerCount;
    g_itemStandinCalls.lastRegistered = weapon;
    if (weapon >= 0 && weapon < MAX_WEAPONS)
        g_registeredItems[weapon] = true;
}

// Stand-in: the registration flags live here until the item code owns them.
void G_ResetRegisteredWeapons()
{
    ++g_itemStandinCalls.resetCount;
    memset(g_registeredItems, 0, sizeof(g_registeredItems));
    g_registeredItems[0] = true;
}

bool G_IsWeaponItemRegistered(int itemIndex)
{
    return itemIndex >= 0 && itemIndex < ITEM_INDEX_COUNT && g_registeredItems[itemIndex];
}
