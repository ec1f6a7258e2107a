// The trigger-notify queue: triggers queue a "trigger" notify for the entity
// they were touched by; the frame delivers them in passes, at most one per
// entity and pass, so that the scripts woken by one notify run before the
// entity's next one arrives.
#include <string.h>

#include "core/core.h"
#include "game/g_frame.h"

void G_ClearTriggerNotifies()
{
    level.pendingTriggerNotifies.count = 0;
    level.workingTriggerNotifies.count = 0;
    level.triggerNotifyPass = 0;
    memset(level.triggerNotifyPassMarks, 0, sizeof(level.triggerNotifyPassMarks));
}

// A full queue drops the notify: the trigger touches again next frame.
void G_AddTriggerNotify(GameEntity *ent, GameEntity *other)
{
    TriggerNotifyQueue &queue = level.pendingTriggerNotifies;
    if (queue.count >= TRIGGER_NOTIFY_QUEUE_SIZE)
    {
        Com_DevPrintf(CON_CHANNEL_SERVER, "G_AddTriggerNotify: queue full, notify for entity %d dropped\n",
                      ent->s.number);
        return;
    }
    TriggerNotify &record = queue.records[queue.count++];
    record.entnum = (uint16_t)ent->s.number;
    record.otherEntnum = (uint16_t)other->s.number;
    record.useCount = ent->s.lerp.useCount;
    record.otherUseCount = other->s.lerp.useCount;
}

void G_BeginTriggerNotifies()
{
    TriggerNotifyQueue &pending = level.pendingTriggerNotifies;
    TriggerNotifyQueue &working = level.workingTriggerNotifies;
    working.count = pending.count;
    memcpy(working.records, pending.records, (size_t)pending.count * sizeof(TriggerNotify));
    pending.count = 0;
}

bool G_ProcessTriggerNotifies()
{
    TriggerNotifyQueue &queue = level.workingTriggerNotifies;
    const int pass = ++level.triggerNotifyPass;
    bool deferred = false;
    int i = 0;
    while (i < queue.count)
    {
        const TriggerNotify record = queue.records[i];
        GameEntity *ent = &g_entities[record.entnum];
        GameEntity *other = &g_entities[record.otherEntnum];
        if (ent->s.lerp.useCount == record.useCount && other->s.lerp.useCount == record.otherUseCount)
        {
            if (level.triggerNotifyPassMarks[record.entnum] == pass)
            {
                deferred = true;
                ++i;
                continue;
            }
            level.triggerNotifyPassMarks[record.entnum] = pass;
            g_frameHooks.notify(ent, "trigger", other, nullptr);
        }
        queue.records[i] = queue.records[--queue.count];
    }
    return deferred;
}
