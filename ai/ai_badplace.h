// Bad places: regions that actors of the masked teams keep out of. Level
// scripts lay cylinders, arcs and entity-shaped (brush) regions by name or
// for a time, the spreading fire lays burning circles and the flame weapon
// short arcs in front of its user. Each marks the path links that cross it
// for its teams, so that path searches skip them, warns the actors inside it
// through AI events, and removes its marks again when it ends.
// Included through ai/ai.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/core.h"

struct Actor;
struct GameEntity;
struct PathNode;

enum
{
    BADPLACE_MAX = 256,
    BADPLACE_QUEUE_MAX = 256,
    BADPLACE_FOREVER = 0x7FFFFFFF,     // the end time of a named bad place laid without a duration
    BADPLACE_EVENT_INTERVAL = 250,     // ms between a bad place's warnings to the actors inside
    BADPLACE_FLOOD_DEPTH = 10,
    BADPLACE_FIRE_DURATION = 7000,     // ms
    BADPLACE_FLAME_DURATION = 250,     // ms
    BADPLACE_ALL_TEAMS = 0x0E,
};

enum BadPlaceShape
{
    BADPLACE_FREE = 0,
    BADPLACE_CYLINDER = 1,   // a cylinder or an arc of one, from scripts
    BADPLACE_BRUSH = 2,      // an entity's volume
    BADPLACE_FIRE = 3,       // a burning circle of the spreading fire
    BADPLACE_FLAME = 4,      // the arc in front of a flame weapon
};

// A cylinder or an arc of one: yaws in degrees, 0 and 360 for a full circle;
// a point is in the arc from yaw0 counter-clockwise to yaw1.
struct BadPlaceArc
{
    Vec3 origin;
    float radius;
    float halfHeight;
    float angle0;
    float angle1;
};
static_assert(sizeof(BadPlaceArc) == 28, "BadPlaceArc layout");

struct BadPlaceBrush
{
    GameEntity *volume;
    float radius;   // horizontal radius of its bounds
};

union BadPlaceParms
{
    BadPlaceArc arc;
    BadPlaceBrush brush;
};
static_assert(sizeof(BadPlaceParms) == 28, "BadPlaceParms layout");

struct BadPlace
{
    int32_t endTime;         // level time; BADPLACE_FOREVER until deleted
    int32_t lastEventTime;
    uint16_t name;           // ScrStringId, 0 anonymous; the slot holds a reference
    uint8_t shape;           // BadPlaceShape; BADPLACE_FREE for an unused slot
    uint8_t teamMask;        // bit 1 << team
    int32_t floodDepth;
    BadPlaceParms parms;
};
static_assert(sizeof(BadPlace) == 44, "BadPlace layout");
static_assert(offsetof(BadPlace, floodDepth) == 12 && offsetof(BadPlace, parms) == 16, "BadPlace layout");

// Laying. Every shape is refused while "ai_enableBadPlaces" is false.
// Durations are milliseconds; a named bad place with none lasts until
// deleted, and an anonymous one with none is a script error.
void Badplace_AddCylinder(const BadPlaceArc *arc, uint16_t name, int durationMs, int teamMask);
void Badplace_AddBrush(GameEntity *volume, uint16_t name, int durationMs, int teamMask);
void Badplace_AddFlame(const BadPlaceArc *arc);   // anonymous, 250 ms, all teams
void Badplace_QueueFire(const BadPlaceArc *arc);  // laid at the next update; 7000 ms, all teams
// Removal: flagged now, unmarked at the next update.
void Badplace_Delete(uint16_t name);
void Badplace_RemoveForEntity(GameEntity *volume);
void Badplace_ClearAll();   // level start and shutdown: every slot and the queue, no marks left
// A saved game's slot, over an empty one: kept and its links marked again;
// false (nothing kept) for a slot or shape outside the pool's, or a brush
// without its volume. The record's name reference passes to the slot.
bool Badplace_Restore(int slot, const BadPlace *record);

// The frame: the think early (warnings and expiry), the update late
// (removals, then the queued fire circles).
void Badplace_Think();
void Badplace_Update();

// Queries. The actor's test first draws against its badplaceawareness.
bool Actor_IsInBadPlace(Actor *actor);
bool Badplace_PointInAny(const Vec3 &point);
bool Badplace_NodeInAny(const PathNode *node);
float Badplace_MaxRadius();   // -1 when there is none
const BadPlace *Badplace_Get(int slot);
int Badplace_LiveCount();

// The badplace_flee state.
bool Actor_BadPlace_Flee_Start(Actor *actor, int state);
int Actor_BadPlace_Flee_Think(Actor *actor);
bool Badplace_FindEscape(Actor *actor);

// The level's draw-compass-friendlies value, read by the compass code.
void Actor_SetDrawCompassFriendlies(int value);
int Actor_GetDrawCompassFriendlies();
