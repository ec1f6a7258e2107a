// Weapons as items: ammunition given to a player, weapons dropped into the
// world, and the server's registration of every weapon the level loads.
#pragma once

#include <stdint.h>

struct GameEntity;
struct PlayerState;
typedef uint16_t ScrStringId;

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

// The server's weapon registration callback: runs for every weapon the level
// loads.
void G_RegisterWeaponAssets(int weapon);
// Forgets every registered weapon but the "none" weapon (level start).
void G_ResetRegisteredWeapons();
