// The script entities listening for AI events: a packed list of at most 32
// entities, each with the bits of the event types it listens to.
#include "ai/ai_events_local.h"

#include "core/core.h"
#include "game/game.h"
#include "game/g_entity_pool.h"
#include "game/g_fields.h"
#include "game/g_records.h"
#include "game/g_sentient.h"
#include "script/script.h"

AIEventListeners g_aiEventListeners;

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

int FindListener(int entityNum)
{
    for (int i = 0; i < g_aiEventListeners.count; ++i)
        if (g_aiEventListeners.entries[i].entnum == entityNum)
            return i;
    return -1;
}

// The last entry moves into the freed place so the list stays packed.
void RemoveAt(int index)
{
    AIEventListeners &list = g_aiEventListeners;
    const int last = list.count - 1;
    list.entries[index] = list.entries[last];
    list.entries[last] = AIEventListener{AI_EVENT_LISTENER_NONE, 0};
    list.count = last;
}

// The event bits of a listened name; a script error for a name that is none.
uint32_t MaskOrError(unsigned eventName)
{
    const uint32_t mask = AIEvents_MaskForNotify((uint16_t)eventName);
    if (!mask)
        Scr_Errorf(kInst, false, "Unable to find AI event for [%s]", Scr_StringFromId((ScrStringId)eventName, kInst));
    return mask;
}
}   // namespace

void Actor_ClearEventListeners()
{
    for (AIEventListener &entry : g_aiEventListeners.entries)
        entry = AIEventListener{AI_EVENT_LISTENER_NONE, 0};
    g_aiEventListeners.count = 0;
}

void Actor_AddEventListener(int entityNum, unsigned eventName)
{
    const uint32_t mask = MaskOrError(eventName);
    if (!mask)
        return;
    AIEventListeners &list = g_aiEventListeners;
    const int index = FindListener(entityNum);
    if (index >= 0)
    {
        list.entries[index].eventMask |= mask;
        return;
    }
    if (list.count >= AI_EVENT_LISTENERS_MAX)
    {
        Scr_Errorf(kInst, false, "Max listeners exceeded; entity id: %d\n", entityNum);
        return;
    }
    list.entries[list.count++] = AIEventListener{entityNum, mask};
}

void Actor_RemoveEventListenerForEvent(int entityNum, unsigned eventName)
{
    const uint32_t mask = MaskOrError(eventName);
    if (!mask)
        return;
    const int index = FindListener(entityNum);
    if (index < 0)
        return;
    AIEventListener &entry = g_aiEventListeners.entries[index];
    entry.eventMask &= ~mask;
    if (!entry.eventMask)
        RemoveAt(index);
}

void Actor_RemoveEventListener(int entityNum)
{
    const int index = FindListener(entityNum);
    if (index >= 0)
        RemoveAt(index);
}

void AIEvents_NotifyListeners(int type, int teamMask, const Vec3 &position, GameEntity *originator,
                              AIEventReach reach, const void *shape)
{
    if (!g_aiEventListeners.count)
        return;
    const uint16_t notify = Actor_GetEventListenerNotify(type);
    if (!notify)
        return;
    // A notify may free entities and so reorder the list: walk a copy.
    const AIEventListeners list = g_aiEventListeners;
    for (int i = 0; i < list.count; ++i)
    {
        const AIEventListener &entry = list.entries[i];
        if (!(entry.eventMask & (1u << type)) || entry.entnum < 0 || entry.entnum >= AI_EVENT_LISTENER_NONE)
            continue;
        GameEntity *ent = &g_entities[entry.entnum];
        if (!ent->inUse)
            continue;
        if (ent->sentient && !(teamMask & (1 << ent->sentient->team)))
            continue;
        if (!reach(ent->currentOrigin, shape))
            continue;
        if (originator && originator->inUse)
            Scr_AddEntity(originator);
        else
            Scr_AddUndefined(kInst);
        Scr_AddVector(kInst, position.x, position.y, position.z);
        Scr_NotifyEntity(kInst, entry.entnum, 0, notify, 2);
    }
}
