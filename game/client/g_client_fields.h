// The player field table: script fields of a player entity that live in its
// GameClient, its PlayerState and the player entity (field indexes 0x6000 +
// row).
#pragma once

struct GameClient;

enum
{
    PLAYER_FIELD_COUNT = 19,
    // Config strings of the precached icons; slot n of a range is the
    // icon index n + 1.
    CS_STATUS_ICONS = 2827,
    MAX_STATUS_ICONS = 8,
    CS_HEAD_ICONS = 2835,
    MAX_HEAD_ICONS = 15,
};

// Registers every row's name as a field of the entity class.
void G_RegisterPlayerFields();
// The row's setter (value from script argument 0) or getter (pushes the
// value); rows outside the table do nothing.
void G_SetPlayerField(int row, GameClient *client);
void G_GetPlayerField(int row, GameClient *client);

#include "game/scr/g_scr_precache.h"
