// The server's weapons: the weapon table's set-up at level start, weapon
// names, giving a player a weapon and its start ammunition.
#pragma once

struct GameEntity;
struct PlayerState;

// Resets the weapon table for the game when no weapons are loaded (level
// start) and loads the default weapon while the level allows registration.
void G_SetupWeaponDef();
// Whether the game reset the weapon table since the weapons were last loaded.
bool G_OwnsWeaponTable();
// The weapon's internal name; "none" for index 0 and indexes not loaded.
const char *G_GetWeaponName(int weapon);

// Adds the weapon with its model variant and its alternate-mode chain to the
// player's weapons; an offhand weapon becomes the current offhand when none
// is set. 1 when given.
int G_GivePlayerWeapon(PlayerState *ps, int weapon, int modelVariant);

// The start ammunition the player lacks for the weapon: its start ammunition
// less what he holds of that ammunition, counting the clips of his other
// weapons of it beyond their own start ammunition.
int G_StartAmmoMissing(int weapon, const PlayerState *ps);
// Tops up the start ammunition of the weapon and of its owned alternate-mode
// chain; a weapon not had before also gets its clip filled.
void G_GiveStartAmmo(int weapon, GameEntity *player, int modelVariant, bool hadBefore);
