// Touching: triggers, items and what a move ran into.
#include "game/g_local.h"

#include <string.h>

#include "game/g_frame.h"
#include "game/g_sentient.h"
#include "server/server.h"

namespace
{
enum
{
    MAX_TOUCH_QUERY = 1024,
    CONTENTS_TRIGGER_VEHICLE = 0x8,
    CONTENTS_TRIGGER_AXIS = 0x40000,
    CONTENTS_TRIGGER_ALLIES = 0x80000,
    CONTENTS_TRIGGER_NEUTRAL = 0x100000,
    CONTENTS_TRIGGER_OTHER = 0x400000,
    CONTENTS_TRIGGER_PLAYER = 0x40000000,
};

constexpr float TOUCH_QUERY_MARGIN = 20.0f;
constexpr float ITEM_REACH_XY = 36.0f;
constexpr float ITEM_REACH_ABOVE = 18.0f;
constexpr float ITEM_REACH_BELOW = 88.0f;

using TouchRoutine = void (*)(GameEntity *, GameEntity *, int);

TouchRoutine TouchOf(const GameEntity *ent)
{
    return ent->handler < ENTITY_HANDLER_COUNT ? entityHandlers[ent->handler].touch : nullptr;
}

// 0: the entity takes no part in the pass.
int TouchContentsFor(const GameEntity *ent)
{
    if (ent->s.eType == ET_VEHICLE)
        return CONTENTS_TRIGGER_VEHICLE;
    if (!ent->sentient)
        return CONTENTS_TRIGGER_OTHER;
    if (ent->client)
        return CONTENTS_TRIGGER_PLAYER;
    switch (ent->sentient->team)
    {
    case SENTIENT_TEAM_AXIS:
        return CONTENTS_TRIGGER_AXIS;
    case SENTIENT_TEAM_ALLIES:
        return CONTENTS_TRIGGER_ALLIES;
    case SENTIENT_TEAM_NEUTRAL:
        return CONTENTS_TRIGGER_NEUTRAL;
    default:
        return 0;
    }
}

// A player picks an item up from a little above it down to well below it.
bool PlayerReachesItem(const GameEntity *player, const GameEntity *item)
{
    float itemOrigin[3];
    BG_EvaluateTrajectory(&item->s.lerp.pos, level.time, itemOrigin);
    const float *origin = player->client->ps.origin;
    if (origin[0] - itemOrigin[0] > ITEM_REACH_XY || origin[0] - itemOrigin[0] < -ITEM_REACH_XY)
        return false;
    if (origin[1] - itemOrigin[1] > ITEM_REACH_XY || origin[1] - itemOrigin[1] < -ITEM_REACH_XY)
        return false;
    return origin[2] - itemOrigin[2] <= ITEM_REACH_ABOVE && itemOrigin[2] - origin[2] <= ITEM_REACH_BELOW;
}

// The notify goes nowhere while no level script runs.
void NotifyTouch(GameEntity *a, GameEntity *b)
{
    g_frameHooks.notify(b, "touch", a, nullptr);
    g_frameHooks.notify(a, "touch", b, nullptr);
}
}   // namespace

void G_TouchTriggers(GameEntity *ent)
{
    const int contentMask = TouchContentsFor(ent);
    if (!contentMask)
        return;
    const float queryMins[3] = {ent->absmin.x - TOUCH_QUERY_MARGIN, ent->absmin.y - TOUCH_QUERY_MARGIN,
                                ent->absmin.z - TOUCH_QUERY_MARGIN};
    const float queryMaxs[3] = {ent->absmax.x + TOUCH_QUERY_MARGIN, ent->absmax.y + TOUCH_QUERY_MARGIN,
                                ent->absmax.z + TOUCH_QUERY_MARGIN};
    int list[MAX_TOUCH_QUERY];
    AreaParms parms = {queryMins, queryMaxs, list, 0, MAX_TOUCH_QUERY, contentMask};
    CM_AreaEntities(1, &parms);

    // The toucher's box, at least as tall as it is wide so that a flat
    // entity still meets triggers above and below it.
    Vec3 mins = {ent->currentOrigin.x + ent->mins.x, ent->currentOrigin.y + ent->mins.y,
                 ent->currentOrigin.z + ent->mins.z};
    Vec3 maxs = {ent->currentOrigin.x + ent->maxs.x, ent->currentOrigin.y + ent->maxs.y,
                 ent->currentOrigin.z + ent->maxs.z};
    const float width = maxs.x - mins.x > maxs.y - mins.y ? maxs.x - mins.x : maxs.y - mins.y;
    const float height = maxs.z - mins.z;
    if (height < width)
    {
        const float grow = (width - height) * 0.5f;
        mins.z -= grow;
        maxs.z += grow;
    }

    for (int i = 0; i < parms.count; ++i)
    {
        GameEntity *hit = &g_entities[list[i]];
        if (!hit->inUse || hit == ent)
            continue;
        const TouchRoutine hitTouch = TouchOf(hit);
        if (!hitTouch && !TouchOf(ent))
            continue;
        if (hit->s.eType == ET_ITEM)
        {
            if (!ent->client || !PlayerReachesItem(ent, hit))
                continue;
        }
        else if (!SV_EntityContact(&mins.x, &maxs.x, hit))
            continue;

        NotifyTouch(ent, hit);
        if (hitTouch)
            hitTouch(hit, ent, 1);
        if (ent->actor && ent->inUse)
        {
            const TouchRoutine own = TouchOf(ent);
            if (own)
                own(ent, hit, 1);
        }
        if (!ent->inUse)
            return;
    }
}

void G_CallTouchHandler(GameEntity *ent, GameEntity *other, int touched)
{
    const TouchRoutine touch = TouchOf(ent);
    if (touch)
        touch(ent, other, touched);
}

void G_ClientImpacts(GameEntity *ent, int count, const int *entityNumbers)
{
    // A touch routine may run a damage callback whose script frees an entity
    // the move ran into further on, and spawns another into its slot: the
    // walk passes over both, for the move never met the newcomer.
    if (count > PMOVE_MAX_TOUCH)
        count = PMOVE_MAX_TOUCH;
    int useCounts[PMOVE_MAX_TOUCH];
    for (int i = 0; i < count; ++i)
    {
        const int number = entityNumbers[i];
        useCounts[i] = number >= 0 && number < MAX_GENTITIES ? g_entities[number].s.lerp.useCount : 0;
    }
    for (int i = 0; i < count; ++i)
    {
        const int number = entityNumbers[i];
        if (number < 0 || number >= MAX_GENTITIES)
            continue;
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j)
            seen = entityNumbers[j] == number;
        if (seen)
            continue;
        GameEntity *other = &g_entities[number];
        if (other->s.lerp.useCount != useCounts[i])
            continue;
        NotifyTouch(ent, other);
        const TouchRoutine own = TouchOf(ent);
        if (own)
            own(ent, other, 1);
        const TouchRoutine theirs = TouchOf(other);
        if (theirs)
            theirs(other, ent, 1);
    }
}
