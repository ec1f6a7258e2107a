// AI events: what actors hear (footsteps, shots, bullets passing, pain,
// explosions, bad places) and the script entities listening for the same.
// Everything runs at the moment the event is raised, on the main thread.
#pragma once

#include <stdint.h>

struct Actor;
struct GameEntity;
struct Sentient;

enum AIEventType
{
    AI_EV_FOOTSTEP = 2,
    AI_EV_FOOTSTEP_LITE = 3,
    AI_EV_NEW_ENEMY = 4,
    AI_EV_PAIN = 5,
    AI_EV_DEATH = 6,
    AI_EV_EXPLOSION = 7,
    AI_EV_GRENADE_PING = 8,
    AI_EV_PROJECTILE_PING = 9,
    AI_EV_GUNSHOT = 10,
    AI_EV_SILENCED_SHOT = 11,
    AI_EV_BULLET = 14,
    AI_EV_PROJECTILE_IMPACT = 15,
    AI_EV_BADPLACE_ARC = 18,
    AI_EV_BADPLACE_LIMITED_ARC = 19,
    AI_EV_REALLY_BADPLACE_ARC = 20,
    AI_EV_BADPLACE_VOLUME = 23,
    AI_EV_TYPE_COUNT = 25,
};

// One row of the event table; empty rows have no name.
struct AIEventDef
{
    const char *name;
    const char *distDvar;        // the reach of point and line events
    float verticalTolerance;     // line events only; 0 reaches nobody
};
const AIEventDef *Actor_GetEventDef(int type);   // null outside 0 .. 24
// The reach of the type in units: its distance dvar, 0 without one.
float Actor_GetEventDistance(int type);
// The script notify sent to listeners of the type, 0 when it has none.
uint16_t Actor_GetEventListenerNotify(int type);
// The first type whose listener notify is the name, -1 for none.
int Actor_FindEventForNotify(uint16_t notifyName);

// A team mask of 0 in point and line events stands for the enemy team of
// the originator's sentient (the team "free" for teams with no enemy).
void Actor_BroadcastPointEvent(GameEntity *originator, int eventKind, int teamMask, const float *point);
void Actor_BroadcastLineEvent(GameEntity *originator, int eventKind, int teamMask, const float *start,
                              const float *end);
// Yaws in degrees; start 0 and end 360 is the full circle.
void Actor_BroadcastArcEvent(int teamMask, int eventKind, const float *centre, float radius, float startYaw,
                             float endYaw, float halfHeight);
void Actor_BroadcastVolumeEvent(int teamMask, float radius, GameEntity *volume);
// A point event at the sentient's origin for its own team.
void Actor_SendSentientEvent(const Sentient *sentient, int eventKind);
void Actor_SentientEvent(const Sentient *sentient, int kind);

// Every event raised passes this watcher first when one is set (debug
// tools and the tests of the code raising events); start == end for points.
typedef void (*AIEventWatcher)(GameEntity *originator, int eventKind, int teamMask, const float *start,
                               const float *end);
void Actor_SetEventWatcher(AIEventWatcher watcher);

// The bad-place flee request an event leaves in an actor.
enum
{
    AI_FLEE_NONE = 0,
    AI_FLEE_BADPLACE = 1,
    AI_FLEE_REALLY_BADPLACE = 2,
};

// Listeners: script entities told of events by notify ("addaieventlistener").
enum
{
    AI_EVENT_LISTENERS_MAX = 32,
    AI_EVENT_LISTENER_NONE = 1023,   // the entity number of an unused entry
};
struct AIEventListener
{
    int32_t entnum;
    uint32_t eventMask;   // bit t: listens to type t
};
static_assert(sizeof(AIEventListener) == 8, "AIEventListener layout");
struct AIEventListeners
{
    AIEventListener entries[AI_EVENT_LISTENERS_MAX];
    int count;
};
extern AIEventListeners g_aiEventListeners;
// Script errors for an unknown name or a 33rd entity.
void Actor_AddEventListener(int entityNum, unsigned eventName);
void Actor_RemoveEventListenerForEvent(int entityNum, unsigned eventName);
void Actor_RemoveEventListener(int entityNum);
void Actor_ClearEventListeners();
