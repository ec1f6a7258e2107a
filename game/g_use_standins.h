// Stand-in: what player use and the use methods ask of actors' nodes and of
// smoke, until built.
#pragma once

#include <stdint.h>

#include "game/g_records.h"

struct PathNode;

enum
{
    USE_STANDIN_ACTORS = 32,   // AI_MAX_ACTORS
    USE_STANDIN_SENTIENTS = 36,
    VEHICLE_DEF_SEAT_SELECTION = 0x8,
};

struct UseStandins
{
    // Actors by actor slot.
    int actorNodeUseCount[USE_STANDIN_ACTORS];            // times the actor has used its claimed node
    // Smoke between any two points: when set, the blocker visibility answered.
    uint8_t smokeSet;
    float smokeVisibility;
};
extern UseStandins g_useStandins;
void G_ResetUseStandins();   // the defaults above

// Actors' use of their claimed node.
int Actor_GetNodeUseCount(const Actor *actor);
// The smoke between two points: the share of visibility left (1 clear).
float FX_GetBlockerVisibility(const Vec3 &start, const Vec3 &end);
