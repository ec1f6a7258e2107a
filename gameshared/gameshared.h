// Shared game logic: the state and operations that the core services and the
// asset database use of it.
#pragma once

// The shared game code's current-state pointer; the error clean-up clears it.
struct BgState;
extern BgState *BG_CurrentState;

void BG_LoadShellShockDvars(const char *name);
void BG_RebuildWeaponTables();      // after every asset change
struct XAnim;
XAnim *BG_GetPlayerAnimList();      // the "multiplayer" tree's list, or null

#include <stdint.h>

// The network state of an entity, the first member of every server entity.
// Only the fields the world links read are named; the rest of the record is
// the shared game code's and keeps its place.
struct EntityState
{
    int number;                 // entity number, 0..1023
    int eType;
    uint8_t lerpToSurfType[160];   // interpolated part, time2 .. surfType
    int index;                  // model or item index; a brush model's inline-model index
    int clientNum;
    int iHeadIcon;
    int solid;                  // packed bounding box
    uint8_t eventParmToPartBits[96];
};
static_assert(sizeof(EntityState) == 280, "EntityState layout");

enum EntityType
{
    ET_GENERAL = 0,
    ET_PLAYER = 1,
    ET_MISSILE = 4,
    ET_SCRIPTMOVER = 6,
    ET_VEHICLE = 13,
    ET_VEHICLE_COLLMAP = 14,
    ET_VEHICLE_CORPSE = 15,
    ET_ACTOR = 16,
};
#include "gameshared/bg_dvars.h"
