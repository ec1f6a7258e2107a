// Weapon items placed by the map, by scripts and by the give command: their
// model and ammunition, the drop to the floor, lying on the ground, and the
// entity-information display.
#include <math.h>
#include <stdio.h>

#include "animation/animation.h"
#include "core/core.h"
#include "game/client/g_cmds.h"
#include "game/g_configstrings.h"
#include "game/g_debug_draw.h"
#include "game/g_dvars.h"
#include "game/g_frame.h"
#include "game/item/g_item_local.h"
#include "game/item/g_items.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/spawn/g_simple_spawns.h"
#include "gameshared/gameshared.h"
#include "server/server.h"

namespace
{
// Builds weapon items, fills their ammunition, brings them to rest and displays them.
// Item_SpawnWeapon is the common path: it sets up the entity, then takes ammunition from the
// entity's count or at random. While the level's spawn variables are valid it stops there and
// leaves the entity unlinked for FinishSpawningItem, which traces to the floor and links it;
// otherwise it links the item where it stands. G_CmdGiveWeaponItem sends a temporary item down the
// same path and offers it to the player at once.
const Vec3 kItemMins = {-1.0f, -1.0f, -1.0f};
const Vec3 kItemMaxs = {1.0f, 1.0f, 1.0f};
constexpr float kFloorTraceDepth = 4096.0f;
constexpr float kFloorRetryDepth = 15.0f;
constexpr float kEntInfoFullAlphaDistance = 250.0f;
constexpr float kEntInfoMaxDistance = 500.0f;
const float kEntInfoBoxColour[4] = {0.75f, 0.25f, 0.0f, 0.75f};

// The ammunition of one slot from a total: one round in the clip of a weapon
// that holds fewer than two, else a random clip; the rest is reserve.
void SplitAmmo(ItemAmmoSlot &slot, const WeaponDef *def, int total)
{
    // With no rounds to share out the slot is not written and keeps what it held.
    if (total <= 0)
        return;
    int clip;
    if (BG_GetClipSize(def) < 2)
        clip = 1;
    else
        clip = G_RandomDraw() % (BG_GetClipSize(def) + 1);
    // With a clip size of 30 the draw gives 0 to 30. For a total of 20, a draw of 12 gives 12 in
    // the clip and 8 in reserve, while a draw of 25 gives 20 and 0, so the two parts add up to the
    // total.
    if (clip < total)
    {
        slot.clipAmmo = clip;
        slot.reserveAmmo = total - clip;
    }
    else
    {
        slot.clipAmmo = total;
        slot.reserveAmmo = 0;
    }
}

int RandomTotal(const WeaponDef *def)
{
    // The limits may come in either order and both can be drawn: 20 and 10 become 10 to 20, a span
    // of 11 totals. If both are negative the total is 0.
    int low = def->dropAmmoMin;
    int high = def->dropAmmoMax;
    if (low > high)
    {
        const int t = low;
        low = high;
        high = t;
    }
    if (high < 0)
        low = high = 0;
    // Counted in 64 bits: limits from INT_MIN to INT_MAX are 2^32 totals,
    // which an int would wrap to a divisor of 0.
    const int64_t span = (int64_t)high - low + 1;
    return low + (int)(G_RandomDraw() % span);
}

// The weapons whose ammunition an item of the weapon carries: the weapon and,
// unless it has a shared ammunition cap, its alternate weapon.
int SlotWeapon(int weapon, int slot)
{
    if (slot == 0)
        return weapon;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // A result of 0 tells the callers to leave the slot alone; here the alternate weapon gets no
    // ammunition of its own.
    if (def->sharedAmmoCapIndex >= 1 && def->sharedAmmoCapIndex < MAX_WEAPONS)
        return 0;
    const int alt = def->altWeaponIndex;
    return alt > 0 && alt < MAX_WEAPONS ? alt : 0;
}

// Forward from the item's pitch and yaw laid into the plane of the normal:
// angles of the axis (forward', left, normal).
Vec3 AnglesOnGround(const Vec3 &normal, const Vec3 &angles)
{
    Vec3 forward;
    AngleVectors(Vec3Make(angles.x, angles.y, 0.0f), &forward, nullptr, nullptr);
    Axis3 axis;
    axis[2] = normal;
    // Normal x forward is at right angles to both, and crossing that with the normal gives back
    // the part of forward that lies in the plane. On a level floor, normal (0,0,1) and forward
    // (1,0,0) give left (0,1,0) and forward' (1,0,0), so the heading is kept.
    axis[1] = Vec3Cross(normal, forward);
    axis[0] = Vec3Cross(axis[1], normal);
    Vec3 result;
    AxisToAngles(axis, result);
    return result;
}
}   // namespace

float Item_CRandom()
{
    // A draw of 0 gives -1, 16384 gives 0 and 24576 gives 0.5.
    return (float)G_RandomDraw() * (1.0f / 16384.0f) - 1.0f;
}

void Item_SetupWeaponEntity(GameEntity *ent, int itemIndex)
{
    ent->kind.item.slots[0].itemIndex = itemIndex;
    // An item index is the weapon plus MAX_WEAPONS times the model variant. With 128 weapons,
    // index 130 is weapon 2 with variant 1.
    const int weapon = itemIndex % MAX_WEAPONS;
    const int variant = itemIndex / MAX_WEAPONS;
    const XModel *model = variant < MAX_WEAPON_MODELS ? BG_GetWeaponDef(weapon)->worldModel[variant] : nullptr;
    // Model index 0 is stored when the variant is out of range or has no named model.
    ent->model = (uint16_t)(model && model->name && model->name[0] ? G_ModelIndex(model->name) : 0);
    ent->mins = kItemMins;
    ent->maxs = kItemMaxs;
    ent->contents = ITEM_CONTENTS;
    ent->s.eType = ET_ITEM;
    ent->s.index = itemIndex;
}

void Item_SetRandomAmmo(GameEntity *ent, int weapon)
{
    for (int i = 0; i < ITEM_AMMO_SLOTS; ++i)
    {
        const int slotWeapon = SlotWeapon(weapon, i);
        if (!slotWeapon)
            continue;
        const WeaponDef *def = BG_GetWeaponDef(slotWeapon);
        // The total is drawn anew for each slot from that slot weapon's own limits, so the
        // alternate weapon's rounds do not depend on the main weapon's.
        SplitAmmo(ent->kind.item.slots[i], def, RandomTotal(def));
    }
}

void Item_SetAmmoFromCount(GameEntity *ent, int weapon, int count)
{
    for (int i = 0; i < ITEM_AMMO_SLOTS; ++i)
    {
        const int slotWeapon = SlotWeapon(weapon, i);
        if (!slotWeapon)
            continue;
        const WeaponDef *def = BG_GetWeaponDef(slotWeapon);
        // The count is not divided between the slots: each gets the whole of it, up to its own
        // weapon's maximum. A count of 100 gives 60 to a weapon whose maxAmmo is 60.
        SplitAmmo(ent->kind.item.slots[i], def, def->maxAmmo < count ? def->maxAmmo : count);
    }
}

void Item_SetWeaponClassname(GameEntity *ent, int weapon)
{
    char name[256];
    Com_sprintf(name, sizeof(name), "weapon_%s", BG_GetWeaponDef(weapon)->internalName);
    Scr_SetStringFromText(name, &ent->classname);
}

void Item_SpawnWeapon(int itemIndex, GameEntity *ent)
{
    const int weapon = itemIndex % MAX_WEAPONS;
    Item_SetupWeaponEntity(ent, itemIndex);
    // A count of 0 means none was given, so it leads to random ammunition and not to an empty
    // weapon.
    if (ent->count)
        Item_SetAmmoFromCount(ent, weapon, ent->count);
    else
        Item_SetRandomAmmo(ent, weapon);
    G_DObjUpdate(ent);
    ent->flags |= FL_PLACED_ITEM;
    ent->s.clientNum = ITEM_NOBODY;
    // An item from the map is neither traced nor linked yet. Its handler and think time hand it to
    // FinishSpawningItem, which does both after the delay.
    if (level.spawnVars.spawnVarsValid)
    {
        G_SetAngle(ent, &ent->currentAngles.x);
        ent->nextthink = level.time + ITEM_SETTLE_DELAY_MSEC;
        ent->handler = ENTITY_HANDLER_ITEM_SETTLING;
        return;
    }
    ent->handler = ENTITY_HANDLER_ITEM;
    if (!(ent->spawnflags & SPAWNFLAG_ITEM_SUSPENDED))
    {
        // An item spawned outside the map's entity list gets no floor trace: it stays at its
        // origin with no ground entity. The quarter roll lays the weapon on its side, and must
        // come before G_SetAngle below passes the angles on.
        ent->s.groundEntityNum = ENTITYNUM_NONE;
        ent->currentAngles.z += 90.0f;
    }
    G_SetOrigin(ent, &ent->currentOrigin.x);
    G_SetAngle(ent, &ent->currentAngles.x);
    SV_LinkEntity(ent);
}

void FinishSpawningItem(GameEntity *ent)
{
    ent->handler = ENTITY_HANDLER_ITEM;
    // A suspended item stays where the map put it, with the angles set at its spawn.
    if (ent->spawnflags & SPAWNFLAG_ITEM_SUSPENDED)
    {
        G_SetOrigin(ent, &ent->currentOrigin.x);
        SV_LinkEntity(ent);
        return;
    }
    const int mask = ent->clipmask ? ent->clipmask : DEFAULT_CLIPMASK;
    const Vec3 start = ent->currentOrigin;
    Vec3 end = {start.x, start.y, start.z - kFloorTraceDepth};
    TraceResult tr;
    CM_ClearTraceResult(&tr);
    g_frameHooks.trace(&tr, start, kItemMins, kItemMaxs, end, ent->s.number, mask);
    Vec3 from = start;
    if (tr.startsolid)
    {
        // The second try starts 15 units lower but keeps the same end point. The fraction then
        // counts from the new start, which is why the resting place below is worked out from
        // "from" and not from the original position.
        from = {start.x, start.y, start.z - kFloorRetryDepth};
        CM_ClearTraceResult(&tr);
        g_frameHooks.trace(&tr, from, kItemMins, kItemMaxs, end, ent->s.number, mask);
        if (tr.startsolid)
        {
            Com_Printf(CON_CHANNEL_SERVER, "FinishSpawningItem: %s startsolid at %s\n",
                       ent->classname ? Scr_StringFromId(ent->classname, SCRIPTINSTANCE_SERVER) : "", vtos(&start.x));
            // The entity is gone after this, so the function must return without touching it.
            G_FreeEntity(ent);
            return;
        }
    }
    int ground = ENTITYNUM_NONE;
    // The trace tells entities from dynamic entities, whose ids are not entity numbers; an item
    // resting on one of those is recorded as standing on the world.
    if (tr.hitType == CM_TRACE_HIT_ENTITY)
        ground = tr.hitId;
    else if (tr.hitType == CM_TRACE_HIT_DYNENT_MODEL || tr.hitType == CM_TRACE_HIT_DYNENT_BRUSH)
        ground = ENTITYNUM_WORLD;
    ent->s.groundEntityNum = ground;
    if (ground != ENTITYNUM_NONE)
        g_entities[ground].flags |= FL_SUPPORTS_LINKTO;
    const Vec3 rest = {from.x + (end.x - from.x) * tr.fraction, from.y + (end.y - from.y) * tr.fraction,
                       from.z + (end.z - from.z) * tr.fraction};
    G_SetOrigin(ent, &rest.x);
    // A fraction of 1 means nothing was hit within the depth, so there is no surface normal to lay
    // the item on and its angles stay as they are.
    if (tr.fraction < 1.0f)
    {
        Vec3 angles = AnglesOnGround(tr.normal, ent->currentAngles);
        angles.z += 90.0f;
        G_SetAngle(ent, &angles.x);
    }
    SV_LinkEntity(ent);
}

void Item_OrientToGround(const Vec3 &normal, GameEntity *item)
{
    Vec3 angles = AnglesOnGround(normal, item->currentAngles);
    // An item index of 0 gets the ground angles without the quarter roll.
    if (item->s.index)
        angles.z += 90.0f;
    G_SetAngle(item, &angles.x);
}

void Item_EntInfo(GameEntity *ent, const float *viewOrigin)
{
    const Vec3 view = Vec3Make(viewOrigin[0], viewOrigin[1], viewOrigin[2]);
    Vec3 textOrigin;
    float scale, distance;
    G_EntInfoTextPlacement(&textOrigin, view, &scale, ent, &distance);
    if (distance > kEntInfoMaxDistance)
        return;
    // Opaque up to 250 units, then fading in a straight line: 375 units gives 0.5, and at 500 the
    // text is fully transparent.
    const float alpha = distance <= kEntInfoFullAlphaDistance
                            ? 1.0f
                            : 1.0f - (distance - kEntInfoFullAlphaDistance) / kEntInfoFullAlphaDistance;
    const float colour[4] = {0.6f, 0.5f, 0.5f, alpha};
    Vec3 at = textOrigin;
    at.z += 1.5f;
    for (const ItemAmmoSlot &slot : ent->kind.item.slots)
    {
        if (!slot.itemIndex)
            continue;
        char text[256];
        snprintf(text, sizeof(text), "%i: %s (%i + %i)", ent->s.number,
                 BG_GetWeaponDef(slot.itemIndex % MAX_WEAPONS)->internalName, slot.clipAmmo, slot.reserveAmmo);
        G_AddDebugString(at, colour, scale * 0.8f, text);
        // The next line of text moves down only after a slot was drawn, so an empty slot leaves no
        // gap.
        at.z -= 3.0f;
    }
    G_DebugBox(ent->currentOrigin, ent->mins, ent->maxs, ent->currentAngles.y, kEntInfoBoxColour, 1, 0);
}

int G_WeaponIndexForSpawn(const char *name, bool registerIt)
{
    // With registerIt the look-up is handed G_RegisterWeaponAssets as its registration callback;
    // without it the name is just searched for.
    return registerIt ? BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets) : BG_FindWeaponIndexForName(name);
}

void G_SpawnItem(GameEntity *ent, int weaponIndex)
{
    Item_SpawnWeapon(weaponIndex, ent);
}

void G_CmdGiveWeaponItem(GameEntity *ent, int itemIndex)
{
    const int weapon = itemIndex % MAX_WEAPONS;
    // The weapon's models and hint strings may be new to the level.
    const int wasInitializing = level.initializing;
    level.initializing = 1;
    GameEntity *item = G_Spawn();
    // The origin must be in place before Item_SpawnWeapon, which links the item at its current
    // origin.
    G_SetOrigin(item, &ent->currentOrigin.x);
    Item_SetWeaponClassname(item, weapon);
    Item_SpawnWeapon(itemIndex, item);
    // The caller's value is put back, not 0, since the command may run while the level is still
    // initializing.
    level.initializing = wasInitializing;

    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Weapons of other offhand classes leave the player's choice of secondary grenade unchanged.
    if (def->offhandClass == OFFHAND_CLASS_FLASH_GRENADE)
        ent->client->ps.offhandSecondary = 1;
    else if (def->offhandClass == OFFHAND_CLASS_SMOKE_GRENADE)
        ent->client->ps.offhandSecondary = 0;
    item->active = 1;
    Item_TryPickup(item, ent, 0);
    item->active = 0;
    // The pickup may already have freed the item; testing inUse keeps it from being freed twice,
    // and an item that was not taken does not stay in the world.
    if (item->inUse)
        G_FreeEntity(item);
}
