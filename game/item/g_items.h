// Weapons as items: weapons lying in the world, picked up by touch (their
// ammunition) or by use (the weapon), dropped by players and actors, placed by
// the map or by scripts; the server's registration of every weapon the level
// loads and the two config strings that list the weapons.
#pragma once

#include <stdint.h>

#include "core/core.h"

struct GameEntity;
struct PlayerState;
typedef uint16_t ScrStringId;

enum
{
    ENTITY_HANDLER_DROPPED_WEAPON = 24,
    ENTITY_HANDLER_ITEM_SETTLING = 25,
    ENTITY_HANDLER_ITEM = 26,

    ITEM_CONTENTS = 0x407C0108,
    ITEM_NOBODY = 4,                   // s.clientNum of an item nobody dropped lately
    ITEM_DROPPER_MEMORY_MSEC = 1000,   // how long the dropper is spared the refusal message
    ITEM_SETTLE_DELAY_MSEC = 100,      // a map item drops to the floor this long after the level starts
    MAX_DROPPED_WEAPONS = 32,          // LEVEL_ENTITY_HANDLES
    ITEM_HINT_STRING_SLOTS = 48,

    FL_DROPPED_ITEM = 0x40,
    FL_PLACED_ITEM = 0x800,            // map and script items
    FL_ITEM_BEING_TAKEN = 0x8000000,   // the dropped-weapon clean-up leaves it alone

    SPAWNFLAG_ITEM_SUSPENDED = 0x1,

    CS_WEAPON_NAMES = 2826,
    CS_REGISTERED_WEAPONS = 2882,
    WEAPON_NAMES_CONFIGSTRING_SIZE = 8192,
};

// The touch handler of items and thrown grenades: movement touches take
// ammunition (unless the player turned automatic pickups off); an explicit
// pickup takes the weapon.
void Item_Touch(GameEntity *item, GameEntity *other, int touched);
// One pickup attempt; does nothing unless the item's active byte was set just
// before (the attempt clears it).
void Item_TryPickup(GameEntity *item, GameEntity *player, int touched);

// Gives the player count rounds of the weapon's ammunition (refused unless he
// owns the weapon, one using its ammunition, or it is a frag grenade); with
// fillClip the clip is topped up from the reserve. The net gain in rounds.
int Item_AddAmmo(GameEntity *player, int weapon, int modelVariant, int count, bool fillClip);
// Moves what the clip of the weapon (1 .. number of weapons) can take from its
// reserve.
void Item_FillClipFromReserve(PlayerState *ps, int weapon);

// Drops the weapon from the entity (from the tag, 0 for none) as an item with
// the two speeds; the new item or null.
GameEntity *Drop_Weapon(GameEntity *ent, int weapon, int modelVariant, ScrStringId tagName, float forwardSpeed,
                        float upSpeed);
// A dropped weapon thrown from origin; null when no dropped-weapon slot can
// be had (every one is being picked up or must stay).
GameEntity *Item_Launch(int itemIndex, const Vec3 &origin, const Vec3 &angles, const Vec3 &velocity, int dropper);
// The think of a dropped weapon one second after its launch: its dropper is
// forgotten.
void Item_ClearDropper(GameEntity *item);

// The spawn of map entities named "weapon_" plus a weapon name and of script
// and give-command weapons.
void Item_SpawnWeapon(int itemIndex, GameEntity *ent);
// classname "weapon_<internal name>".
void Item_SetWeaponClassname(GameEntity *ent, int weapon);
// The think of a map item waiting to settle: drops it to the floor.
void FinishSpawningItem(GameEntity *ent);
// Lays a landed item on the ground of that normal.
void Item_OrientToGround(const Vec3 &normal, GameEntity *item);
// The entity-information display of an item.
void Item_EntInfo(GameEntity *ent, const float *viewOrigin);

// The server's weapon registration callback: runs for every weapon the level
// loads.
void G_RegisterWeaponAssets(int weapon);
// Forgets every registered weapon but the "none" weapon (level start).
void G_ResetRegisteredWeapons();
// The registration flags by item index (weapon + 128 x variant).
bool G_IsWeaponItemRegistered(int itemIndex);

// The hint-string table (config strings 333 .. 380): the slot of the text,
// added when new; -1 when the 48 slots hold other texts.
int G_GetHintStringIndex(const char *text);
