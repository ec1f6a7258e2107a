// Internals of the AI events shared by its sources.
#pragma once

#include "ai/ai_events.h"
#include "core/core.h"

// Every type whose listener notify is the name: one notify may stand for
// several events ("grenade danger" for grenade and projectile pings).
uint32_t AIEvents_MaskForNotify(uint16_t notifyName);
// Tells the listeners of the type that qualify for the mask and pass the
// reach test, in list order.
typedef bool (*AIEventReach)(const Vec3 &origin, const void *shape);
void AIEvents_NotifyListeners(int type, int teamMask, const Vec3 &position, GameEntity *originator,
                              AIEventReach reach, const void *shape);
