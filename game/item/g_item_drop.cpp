// Weapons dropped into the world by players and actors: the launch, the
// ammunition the item takes along, and the 32 dropped-weapon slots whose
// oldest far-away occupant makes room for a new drop.
#include <math.h>

#include "animation/animation.h"
#include "core/core.h"
#include "game/g_dvars.h"
#include "game/g_frame.h"
#include "game/item/g_item_local.h"
#include "game/item/g_items.h"
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "gameshared/gameshared.h"
#include "server/server.h"

namespace
{
float DvarValue(const Dvar *dvar)
{
    // A null dvar reads as zero, so the launch code can use its settings without checking each
    // pointer.
    return dvar ? dvar->current.value : 0.0f;
}

// What the player holds of the weapon's ammunition beyond what his other
// weapons of it can carry.
int SpareReserve(const PlayerState &ps, int weapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const int reserve = def->ammoIndex >= 0 && def->ammoIndex < MAX_AMMO_INDEXES ? ps.ammo[def->ammoIndex] : 0;
    // The result goes negative while the other weapons still have room: a reserve of 40 against a
    // maximum of 60 gives -20. Callers therefore test for at least 1 or clamp at zero.
    return reserve - BG_GetMaxAmmo(weapon, &ps, weapon);
}

bool PlayerHasAmmoToDrop(const PlayerState &ps, int weapon)
{
    return BG_GetClipAmmo(&ps, BG_GetWeaponDef(weapon)) >= 1 || SpareReserve(ps, weapon) >= 1;
}

// Fills the item's slots from the player's state but leaves that state alone. Drop_Weapon must
// call it before BG_TakePlayerWeapon, while the player still holds the weapon and its rounds.
void TakeAmmoFromPlayer(GameEntity *item, const PlayerState &ps, int weapon)
{
    const int alt = BG_GetWeaponDef(weapon)->altWeaponIndex;
    // Slot 0 is the weapon and slot 1 its alternate mode. An alternate index outside the table
    // becomes 0, which the loop skips, leaving that slot as the item setup made it.
    const int weapons[ITEM_AMMO_SLOTS] = {weapon, alt > 0 && alt < MAX_WEAPONS ? alt : 0};
    for (int i = 0; i < ITEM_AMMO_SLOTS; ++i)
    {
        if (!weapons[i])
            continue;
        ItemAmmoSlot &slot = item->kind.item.slots[i];
        const int spare = SpareReserve(ps, weapons[i]);
        // With a reserve of 90 and 60 that the other weapons can carry, the item takes 30; with a
        // reserve of 40 it takes none.
        slot.reserveAmmo = spare > 0 ? spare : 0;
        slot.clipAmmo = BG_GetClipAmmo(&ps, BG_GetWeaponDef(weapons[i]));
        slot.itemIndex = weapons[i];
    }
}

// The slot of the level's dropped-weapon handles the new drop takes: a free
// one, else the one whose weapon lies farthest from the first player. -1 when
// every weapon is being picked up or must stay: then nothing is freed.
int FreeDroppedWeaponSlot()
{
    // Once this loop finds no free slot, every handle is known to lead to an entity, which is why
    // the second loop uses the pointers without a null check.
    for (int i = 0; i < MAX_DROPPED_WEAPONS; ++i)
    {
        if (!EntHandle_GetEnt(&level.entityHandles[i]))
            return i;
    }
    const Vec3 &from = g_entities[0].currentOrigin;
    int best = -1;
    // Starts below any squared distance, so a weapon lying exactly at the first player's origin
    // can still be chosen.
    float bestDistance = -1.0f;
    for (int i = 0; i < MAX_DROPPED_WEAPONS; ++i)
    {
        const GameEntity *ent = EntHandle_GetEnt(&level.entityHandles[i]);
        // PickupWeapon sets this flag while it swaps weapons. Without the test, the drop made
        // during the swap could free the very item being picked up.
        if (ent->flags & FL_ITEM_BEING_TAKEN)
            continue;
        if (BG_GetWeaponDef(ent->s.index % MAX_WEAPONS)->avoidDropCleanup)
            continue;
        const Vec3 d = {ent->currentOrigin.x - from.x, ent->currentOrigin.y - from.y, ent->currentOrigin.z - from.z};
        // The square root is not needed, because the distances are only compared with each other.
        const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        if (distance > bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    }
    if (best < 0)
    {
        Com_PrintWarning(CON_CHANNEL_SYSTEM,
                         "Could not find a suitable weapon entity to free out of %i possible.  Using index zero.\n",
                         MAX_DROPPED_WEAPONS);
        return -1;
    }
    // The entity is freed first because the handle is what leads to it; clearing the handle then
    // leaves the slot empty for the caller to fill.
    G_FreeEntity(EntHandle_GetEnt(&level.entityHandles[best]));
    EntHandle_SetEnt(&level.entityHandles[best], nullptr);
    return best;
}

Vec3 LaunchOrigin(const GameEntity *ent)
{
    // Half the box height above the origin: a box from 0 to 72 launches the item 36 units up.
    return {ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z + (ent->maxs.z - ent->mins.z) * 0.5f};
}

// The usual drop: a push along the entity's yaw with random spread on each axis. An up base of 10
// with a random part of 5 gives an upward speed from 5 to just under 15.
GameEntity *LaunchFromEntity(GameEntity *ent, int itemIndex)
{
    const float yaw = ent->currentAngles.y;
    const Vec3 angles = {0.0f, yaw, 0.0f};
    const float radians = yaw * COM_DEG2RAD;
    const float forward = DvarValue(gdvar.g_dropForwardSpeed);
    const float horizontal = DvarValue(gdvar.g_dropHorzSpeedRand);
    Vec3 velocity;
    velocity.z = DvarValue(gdvar.g_dropUpSpeedBase) + Item_CRandom() * DvarValue(gdvar.g_dropUpSpeedRand);
    velocity.x = cosf(radians) * forward + Item_CRandom() * horizontal;
    velocity.y = sinf(radians) * forward + Item_CRandom() * horizontal;
    return Item_Launch(itemIndex, LaunchOrigin(ent), angles, velocity, ent->s.number);
}

// The first speed goes straight up and the second adds to the unit forward
// push, as the level scripts that throw weapons down are tuned to.
GameEntity *LaunchWithSpeed(GameEntity *ent, int itemIndex, float speed1, float speed2)
{
    Vec3 angles = {0.0f, 0.0f, 0.0f};
    Vec3 velocity = {0.0f, 0.0f, 0.0f};
    // Without a client there is no view yaw to throw along, so the item starts with zero angles
    // and zero velocity. For a client at yaw 0, speeds of 200 and 9 give the velocity (10, 0,
    // 200).
    if (ent->client)
    {
        const float yaw = ent->client->commandAngle2;
        angles.y = yaw;
        const float radians = yaw * COM_DEG2RAD;
        velocity = {cosf(radians) * (1.0f + speed2), sinf(radians) * (1.0f + speed2), speed1};
    }
    return Item_Launch(itemIndex, LaunchOrigin(ent), angles, velocity, ent->s.number);
}

// From the tag's bone: as far from the centre of the dropper's box towards
// the bone as nothing blocks.
void PlaceAtTag(GameEntity *item, GameEntity *ent, ScrStringId tagName)
{
    const int bone = SV_DObjGetBoneIndex(ent, tagName);
    // A model without the tag leaves the item at the launch origin chosen earlier.
    if (bone < 0)
        return;
    Matrix43 boneMatrix;
    G_DObjGetWorldBoneMatrix(ent, bone, &boneMatrix);
    const Vec3 centre = {(ent->absmin.x + ent->absmax.x) * 0.5f, (ent->absmin.y + ent->absmax.y) * 0.5f,
                         (ent->absmin.z + ent->absmax.z) * 0.5f};
    const Vec3 &end = boneMatrix[3];
    TraceResult tr;
    CM_ClearTraceResult(&tr);
    g_frameHooks.trace(&tr, centre, item->mins, item->maxs, end, ent->s.number,
                       item->clipmask ? item->clipmask : DEFAULT_CLIPMASK);
    // A fraction of 1 puts the item at the bone and 0.5 halfway there, so a wall between the
    // dropper and the tag keeps the item on the dropper's side.
    const Vec3 stop = {centre.x + (end.x - centre.x) * tr.fraction, centre.y + (end.y - centre.y) * tr.fraction,
                       centre.z + (end.z - centre.z) * tr.fraction};
    // The trajectory restarts here with a new base and time, while its type and velocity stay as
    // Item_Launch set them. Base and currentOrigin must agree.
    Trajectory &pos = item->s.lerp.pos;
    pos.trBase[0] = stop.x;
    pos.trBase[1] = stop.y;
    pos.trBase[2] = stop.z;
    pos.trTime = level.time;
    item->currentOrigin = stop;
}
}   // namespace

GameEntity *Item_Launch(int itemIndex, const Vec3 &origin, const Vec3 &angles, const Vec3 &velocity, int dropper)
{
    // The slot is settled before anything is spawned, so a refused launch returns null and leaves
    // no stray entity behind.
    const int slot = FreeDroppedWeaponSlot();
    if (slot < 0)
        return nullptr;
    GameEntity *item = G_Spawn();
    EntHandle_SetEnt(&level.entityHandles[slot], item);
    // An item index holds weapon + MAX_WEAPONS * variant; the remainder is the weapon and the
    // quotient the model variant.
    const int weapon = itemIndex % MAX_WEAPONS;
    Item_SetWeaponClassname(item, weapon);
    Item_SetupWeaponEntity(item, itemIndex);
    // Only a player is spared the refusal of his own fresh drop.
    item->s.clientNum = dropper >= 0 && dropper < level.maxclients ? dropper : ITEM_NOBODY;
    G_DObjUpdate(item);
    item->handler = ENTITY_HANDLER_DROPPED_WEAPON;

    Trajectory &pos = item->s.lerp.pos;
    pos.trBase[0] = origin.x;
    pos.trBase[1] = origin.y;
    pos.trBase[2] = origin.z;
    item->currentOrigin = origin;
    const XModel *model = item->model ? G_GetModel(item->model) : nullptr;
    // Only a model with a physics preset tumbles as a physics object; the others fall under plain
    // gravity with fixed angles. Drop_Weapon later reads the angle trajectory type to tell the two
    // apart.
    if (model && model->physPreset)
    {
        pos.trType = TR_PHYSICS;
        Trajectory &apos = item->s.lerp.apos;
        apos.trType = TR_PHYSICS;
        apos.trBase[0] = angles.x;
        apos.trBase[1] = angles.y;
        apos.trBase[2] = angles.z;
        apos.trDelta[0] = apos.trDelta[1] = apos.trDelta[2] = 50.0f;
    }
    else
    {
        pos.trType = TR_GRAVITY;
        G_SetAngle(item, &angles.x);
    }
    pos.trTime = level.time;
    pos.trDelta[0] = velocity.x;
    pos.trDelta[1] = velocity.y;
    pos.trDelta[2] = velocity.z;
    // A plain assignment, so flags set earlier in the launch do not survive it.
    item->flags = FL_DROPPED_ITEM;
    item->nextthink = level.time + ITEM_DROPPER_MEMORY_MSEC;
    SV_LinkEntity(item);
    return item;
}

void Item_ClearDropper(GameEntity *item)
{
    // From here on the former dropper is treated like anyone else, and PrintCantPickup no longer
    // stays silent for him.
    item->s.clientNum = ITEM_NOBODY;
}

// Null does not mean that the player kept his weapon: an empty one is taken from him without an
// item appearing, while a launch that finds no slot leaves it with him. Callers that care must
// check the player state afterwards.
GameEntity *Drop_Weapon(GameEntity *ent, int weapon, int modelVariant, ScrStringId tagName, float forwardSpeed,
                        float upSpeed)
{
    if (weapon < 1 || weapon > BG_GetNumWeapons() || modelVariant < 0 || modelVariant >= ITEM_WEAPON_MODELS)
        return nullptr;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // An alternate mode is not dropped by itself; the base weapon goes instead and carries the
    // alternate's ammunition in slot 1.
    if (def->inventoryType == WEAPINVENTORY_ALTMODE)
    {
        const int base = def->altWeaponIndex;
        if (base <= 0 || base >= MAX_WEAPONS)
        {
            Com_PrintError(
                CON_CHANNEL_SERVER,
                "Drop_Weapon(): Trying to drop alt-type weapon, \"%s\", but it has no corresponding altWeapon "
                "set.\n",
                def->internalName);
            return nullptr;
        }
        weapon = base;
        def = BG_GetWeaponDef(weapon);
    }
    PlayerState *ps = ent->client ? &ent->client->ps : nullptr;
    if (ps)
    {
        if (!BG_PlayerHasWeapon(weapon, ps) || !PlayerHasAmmoToDrop(*ps, weapon) ||
            (def->clipOnly && BG_GetClipAmmo(ps, def) <= 0))
        {
            BG_TakePlayerWeapon(ps, weapon, true);
            return nullptr;
        }
    }
    const int itemIndex = weapon + MAX_WEAPONS * modelVariant;
    GameEntity *item = forwardSpeed != 0.0f || upSpeed != 0.0f ? LaunchWithSpeed(ent, itemIndex, forwardSpeed, upSpeed)
                                                               : LaunchFromEntity(ent, itemIndex);
    // This must come before the weapon is taken, so that a failed launch costs the player nothing.
    if (!item)
        return nullptr;
    if (ps)
    {
        TakeAmmoFromPlayer(item, *ps, weapon);
        BG_TakePlayerWeapon(ps, weapon, true);
    }
    else
        Item_SetRandomAmmo(item, weapon);
    if (tagName)
    {
        PlaceAtTag(item, ent, tagName);
        // Physics items keep the angles of their launch; the others turn to match the dropper.
        if (item->s.lerp.apos.trType != TR_PHYSICS)
            G_SetAngle(item, &ent->currentAngles.x);
    }
    return item;
}
