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

// Adds the weapon with its model number to the player's weapons: refused (0)
// when he owns it, for turret and non-player weapons and for a model number
// the weapon has no model for. An offhand weapon becomes the offhand when
// there is none or the current one is used up (the client is told with the
// reliable command "C <weapon>"); any other weapon brings its alternate-mode
// chain up to the first weapon already owned. 1 when given.
int G_GivePlayerWeapon(PlayerState *ps, int weapon, int model);
void G_SendOffhandWeaponCommand(int weapon, int clientNum);
// The weapon of the player's vehicle seat, 0 for none.
int G_GetVehicleSeatWeapon(const PlayerState *ps);
// The weapon player movement treats as current: the vehicle seat's or the
// turret's, else the offhand while weapFlags has 0x2, else the held weapon.
int G_GetPlayerActiveWeapon(const PlayerState *ps, int localClientNum);

// The start ammunition the player lacks for the weapon: its start ammunition
// less what he holds of that ammunition, counting the clips of his other
// weapons of it beyond their own start ammunition.
int G_StartAmmoMissing(int weapon, const PlayerState *ps);
// Tops up the start ammunition of the weapon and of its owned alternate-mode
// chain; a weapon not had before also gets its clip filled.
void G_GiveStartAmmo(int weapon, GameEntity *player, int modelVariant, bool hadBefore);
