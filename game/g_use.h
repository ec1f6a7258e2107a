// What a player can use: the use button, the candidates around a player that
// the cursor hints and the use button choose from, and the entity under the
// crosshair.
#pragma once

#include "core/core.h"

struct GameEntity;
struct GameClient;
struct TraceResult;

enum
{
    USE_CANDIDATES_MAX = 1024,
    CURSOR_HINT_NAMED_COUNT = 6,   // "HINT_NOICON" 1 .. "HINT_SPECTATOR" 6
    CURSOR_HINT_WEAPON_BASE = 6,   // a weapon's hint is its index + 6
    CS_LOOKAT_STRINGS = 269,       // two per client
    BUTTON_USE_ONLY = 0x8,         // uses at once
    BUTTON_USE_OR_RELOAD = 0x20,   // a tap reloads, a hold uses
    WEAPFLAG_RELOAD_REQUEST = 0x1,
    WEAPFLAG_FRIENDLY_IN_FIRE = 0x8,
    WEAPFLAG_TARGET_IN_RANGE = 0x10,
    WEAPFLAG_NO_USE_SWITCH = 0x200,
    WEAPFLAG_MOUNT_REQUEST = 0x800,
    WEAPFLAG_FRIENDLY_REACTS = 0x4000,
    WEAPFLAG_TURRET_KEEP = 0x10000,
};

// The usable entities around the player, best first, into list (room for
// USE_CANDIDATES_MAX); previousHintEntnum is the entity the last hint named
// (1023 none). The count of candidates that were not rejected.
int G_FindUseCandidates(GameEntity *ent, GameEntity **list, int previousHintEntnum);

// The use pass of one command: presses and holds of the use buttons become
// using an entity, mounting the weapon or a reload request.
void G_PlayerUse(GameEntity *ent);
bool G_UsePressed(GameEntity *ent);
void G_UseHeld(GameEntity *ent);
void G_UseEntity(GameEntity *user, GameEntity *target);

// The cursor-hint pass of a frame and its parts.
void G_UpdateCursorHints(GameEntity *ent);
int G_GetItemHint(GameClient *client, GameEntity *item);
void G_TurretHint(GameEntity *ent);
bool G_IsWeaponPickupHint(GameEntity *item);
void G_UpdateLookAtStrings(GameEntity *ent);

// The crosshair pass of a frame and its parts.
void G_UpdatePlayerLookAt(GameEntity *ent);
GameEntity *G_TraceCrosshair(int passEntity, TraceResult *trace, const Vec3 &eye, int mask,
                             const unsigned char *priorityMap, const Vec3 &direction);
bool G_PlayerLOSStable(const Vec3 &direction, GameEntity *ent);
// The friendly actors of the player's team leave the nodes along his line of
// sight up to range.
void G_ClearPlayerLOSNodes(const GameEntity *ent, const Vec3 &eye, const Vec3 &direction, float range);

// trigger_use, trigger_use_touch and trigger_radius: the triggers that show
// hints.
bool G_IsHintTrigger(const GameEntity *ent);

// The order of use candidates: by score, ties by entity number.
struct UseCandidateScore
{
    GameEntity *ent;
    float score;
};
bool G_UseCandidateBefore(const UseCandidateScore &a, const UseCandidateScore &b);
