// The server's row of the movement callbacks: what player movement asks of
// the server game (traces, entity angles and clients, links, vehicles).
#pragma once

#include "core/core.h"
#include "gameshared/gameshared.h"

struct GameClient;
struct GameEntity;

// Installs the server row into pmoveCallbacks[PMOVE_SIDE_SERVER]: the game
// does it when a level starts; tools that run movement call it themselves.
void G_InstallPmoveCallbacks();

// The row's own routines.
// The entity's client; for the weapon-fire events the weapon is first fired
// for that client. Null for an entity without one.
GameClient *G_ClientFireEventCallback(int entityNum, int event);
// The entity's currentAngles and 1 when it is in use, else 0.
int G_EntityAnglesCallback(int localClientNum, int entityNum, Vec3 *angles);
// Into a "script_vehicle" through the vehicle code, else a link at the tag.
void G_PlayerLinkToCallback(GameEntity *player, GameEntity *other, unsigned tag);
// 1 when the entity has no client: a player may stand on it.
int G_EntityIsNotPlayerCallback(int localClientNum, int entityNum);

#include "game/weapon/g_weapon_fire.h"
#include "game/weapon/g_weapons.h"
