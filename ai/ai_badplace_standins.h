// Bad places: areas that the AI keeps soldiers of the masked teams away from,
// named by a script string (0 for an unnamed one) and kept for a time; and
// the friendly-compass switch that level scripts use.
#pragma once

#include <stdint.h>

#include "core/core.h"

struct GameEntity;

struct BadPlaceArc
{
    Vec3 origin;
    float radius;
    float halfHeight;
    float angle0;   // degrees 0 .. 360
    float angle1;
};

// Added only while "ai_enableBadPlaces" is set.
void BadPlace_AddArc(const BadPlaceArc *arc, int teamMask, uint16_t name, int durationMs);
void BadPlace_AddBrush(GameEntity *brush, int teamMask, uint16_t name, int durationMs);
void BadPlace_Remove(uint16_t name);
// The level's draw-compass-friendlies value, read by the compass code.
void Actor_SetDrawCompassFriendlies(int value);
int Actor_GetDrawCompassFriendlies();

// Stand-in record of the bad-place calls, oldest first, up to 16 kept; tests read and clear it.
struct BadPlaceCall
{
    char kind;   // 'a' arc, 'b' brush, 'r' remove
    BadPlaceArc arc;
    int brushNum;
    int teamMask;
    uint16_t name;
    int durationMs;
};
extern BadPlaceCall g_badPlaceCalls[16];
extern int g_badPlaceCallCount;
void BadPlace_ClearStandins();
