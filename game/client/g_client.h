// Players in the level: connection and user info, the client spawn, following
// and the scoreboard, the client think and its frame, touching, spawn points,
// the eye position, pushing away from friendly actors and mission failure.
// The entry points the server calls are in game/game.h.
#pragma once

#include <stdint.h>

#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"

struct Actor;

enum
{
    CLIENT_USERINFO_SIZE = 1536,   // user info keeps at most 1535 characters
    CLIENT_NAME_SIZE = 32,
    CLIENT_CLAN_SIZE = 8,
    CLIENT_FREE = 0,
    CLIENT_CONNECTING = 1,
    CLIENT_CONNECTED = 2,
};

// ---------------------------------------------------------------------------
// g_client_connect.cpp: connection, user info and names.

// The name filter: at most outSize - 1 (and 31) characters, leading spaces
// and colour codes dropped, runs of spaces cut to 3; "UnnamedPlayer" when
// nothing is left.
void ClientCleanName(const char *in, char *out, int outSize);
// Whether a remote client's user info and address may join: null when
// admitted, else the reason key ("GAME_BANNED" for an address the IP filter
// or "g_banIPs" names, "GAME_INVALIDPASSWORD" for a wrong "password" while
// "g_password" is set). Local clients are always admitted.
const char *G_CheckClientAdmission(int clientNum, const char *userinfo);

// The player-state stats the server game keeps.
enum
{
    PS_STAT_HEALTH = 0,
    PS_STAT_DEAD_YAW = 1,
    PS_STAT_MAX_HEALTH = 2,
    PS_STAT_SPAWN_COUNT = 3,   // the respawn counter: each client spawn adds one
};

// ---------------------------------------------------------------------------
// g_client_spawn.cpp: the client spawn (ClientSpawn is in game.h).

// The player gets off the gun he is using, if any; the spawn and the
// disconnect both take him off it.
void G_ClientLeaveTurret(GameEntity *ent);

// ---------------------------------------------------------------------------
// g_client_follow.cpp: following, the scoreboard and the snapshot's state.

void StopFollowing(GameEntity *ent);
// dir 1 or -1 (any other is a drop error); 1 when a client is now followed.
int Cmd_FollowCycle_f(GameEntity *ent, int dir);
// ent null: to every client.
void G_SendScoreboardMessage(GameEntity *ent);

// ---------------------------------------------------------------------------
// g_client_rules.cpp: command times, voice, the game log and the level exit.

void G_LogPrintf(const char *fmt, ...) VRN_PRINTF(1, 2);
// The level start opens the log "g_log" names (nothing when it is empty);
// the level end closes it.
void G_OpenGameLog();
void G_CloseGameLog();
void ExitLevel();
void G_RegisterServerRulesDvars();   // in g_dvars.cpp

// ---------------------------------------------------------------------------
// g_active.cpp: the client think.

// One movement context per client slot, filled before every move.
extern PmoveContext g_clientPmove[MAX_GAME_CLIENTS];
void ClientRunUsercmd(GameEntity *ent, UserCmd *ucmd);
void G_SpectatorThink(GameEntity *ent, UserCmd *ucmd);
// 0 when the client was dropped.
int G_CheckClientInactivity(GameClient *client);
// The level time a player still may stand still until: now plus "g_inactivity"
// seconds, held at the int range's end (the dvar goes up to INT_MAX seconds,
// and a wrapped deadline would lie in the past).
int G_InactivityDeadline();
// Hands on the player state's events from oldEventSequence on: the count is
// taken across the 8-bit wrap of the sequence, at most the last four.
void G_ClientEvents(GameEntity *ent, int oldEventSequence);
void G_UpdateLeanHitbox(GameEntity *ent);
void G_SpawnMantleBlocker(GameEntity *player, const float *point, int duration);
// The lean hit box (handler row 21) hands its damage on to its owner.
void G_LeanHitboxPain(GameEntity *ent, GameEntity *attacker, int damage, const float *point, int meansOfDeath,
                      const float *dir, int hitLoc, int weapon);
void G_LeanHitboxDie(GameEntity *ent, GameEntity *inflictor, GameEntity *attacker, int damage, int meansOfDeath,
                     int weapon, const float *dir, int hitLoc);
// The notify with a point parameter ("confirm_location"); the default sends
// it to the entity's script object, tests put a recorder in its place.
extern void (*g_clientPointNotify)(GameEntity *ent, const char *name, const float *point);
void G_DefaultClientPointNotify(GameEntity *ent, const char *name, const float *point);

// The player state's stats.
// ---------------------------------------------------------------------------
// g_client_frame.cpp: the per-frame update of a player.

void G_RunClient(GameEntity *ent);
void G_SpectatorClientEndFrame(GameEntity *ent);
void G_ClientIntermissionFrame(GameEntity *ent);
void ClientEndFrame(GameEntity *ent);
void G_DamageFeedback(GameEntity *ent);
// The entity state from the player state: a linear trajectory to a stop from
// the command time over 50 ms, the rest copied with snapping.
void G_UpdatePlayerEntityState(GameEntity *ent, int commandTime);
// 1 when a model or tag name of the player changed.
int G_UpdateClientInfo(GameEntity *ent);
void G_PlayerController(GameEntity *ent, const uint32_t *partBits);
void G_CheckPhysicsCrush(GameEntity *ent);
// 0 when client slot 0 is connecting or connected, else -1.
int G_FirstConnectedClient();
void Actor_BeginProneBlend(Actor *actor, int blendTime);
void Actor_EndProneBlend(Actor *actor, int blendTime);

// ---------------------------------------------------------------------------
// g_touch.cpp: touching triggers, items and what a move ran into.

void G_TouchTriggers(GameEntity *ent);
void G_ClientImpacts(GameEntity *ent, int count, const int *entityNumbers);

#include "game/client/g_client_think_standins.h"
#include "game/weapon/g_weapon_fire.h"

// ---------------------------------------------------------------------------
// g_spawn_points.cpp: player spawn points (SP_info_player_* are in g_spawn.h).

void G_DropSpawnPointToFloor(GameEntity *ent);
// 1 when a living player or actor stands in the player box at the point.
int G_SpawnPointOccupied(GameEntity *ent);

// ---------------------------------------------------------------------------
// g_client_place.cpp: the eye position and pushing away from actors (the
// placement itself is in g_simple_spawns.h).

void G_GetPlayerViewOrigin(const PlayerState *ps, float *out);
void G_PlayerTouch(GameEntity *self, GameEntity *other, int touched);
// 1 when the player was pushed or may stay.
int G_PushAwayFromActor(GameEntity *self, GameEntity *other);

// ---------------------------------------------------------------------------
// g_mission_failed.cpp

void G_MissionFailed();
