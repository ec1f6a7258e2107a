// The bad places' slots: laying, naming, deleting, the fire circles' queue,
// and the frame's think (warnings, expiry) and update (removals).
#include <algorithm>
#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_badplace_local.h"
#include "core/core.h"
#include "game/game.h"
#include "script/script.h"

// Keeps the bad places in a fixed set of slots and carries them from laying to removal. A new
// place goes through Alloc, which picks the slot and sets its name and end time, then Fill, which
// writes the shape and marks the path links. Deleting by name and expiry only flag a slot in
// pendingRemoval; it stays in force until Badplace_Update frees it. Fires wait in a queue that the
// same update empties after its removals, so that they can take the slots just freed.
// Badplace_Think sends the repeated warnings to the actors.
BadPlaceState g_badPlaces;

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

bool Enabled()
{
    return Dvar_GetBool("ai_enableBadPlaces");
}

bool EndPassed(const BadPlace &bp, int now)
{
    // An end time equal to now has already passed. BADPLACE_FOREVER is a marker, not a time, so it
    // is ruled out before the comparison.
    return bp.endTime != BADPLACE_FOREVER && bp.endTime <= now;
}

// Takes a slot back at once: its marks, its name and its shape.
void FreeSlot(int slot)
{
    BadPlace &bp = g_badPlaces.slots[slot];
    // Badplace_Unmark gets only the slot number, so it must run while the slot still holds its
    // shape, teams and parms.
    Badplace_Unmark(slot);
    if (bp.name)
        Scr_ReleaseString(bp.name, kInst);
    bp.name = 0;
    bp.shape = BADPLACE_FREE;
    g_badPlaces.pendingRemoval[slot] = false;
}

// With every slot in use: the fire circle that ends soonest, else slot 0.
int SlotToReuse(int now)
{
    int best = 0;
    int bestLeft = 0;
    bool found = false;
    for (int i = 0; i < BADPLACE_MAX; ++i)
    {
        const BadPlace &bp = g_badPlaces.slots[i];
        if (bp.shape != BADPLACE_FIRE)
            continue;
        // Fires with 4000 and 1500 ms left give the second one. On a tie the lower slot wins, as
        // the comparison is strict.
        const int left = bp.endTime - now;
        if (!found || left < bestLeft)
        {
            best = i;
            bestLeft = left;
            found = true;
        }
    }
    return best;
}

// Clears the flee requests of the fleeing actors no bad place holds any more.
void ReleaseFleersOutside()
{
    for (Actor *actor = Actor_FirstActor(~0); actor; actor = Actor_NextActor(actor, ~0))
    {
        // Only an actor whose current state is the flee state is considered. The request alone is
        // cleared here; the state stack is left as it is.
        if (!actor->badPlaceFlee || actor->stateStack[actor->stateLevel] != AIS_BADPLACE_FLEE)
            continue;
        if (!Actor_IsInBadPlace(actor))
            actor->badPlaceFlee = AI_FLEE_NONE;
    }
}

// A slot for a new bad place with its name and end time, or -1.
int Alloc(uint16_t name, int durationMs)
{
    const int now = G_LevelTime();
    if (name)
    {
        // A new place replaces those of the same name. This runs before the new slot takes the
        // name, or the new place would flag itself. The old ones stay in force until the next
        // Badplace_Update.
        for (int i = 0; i < BADPLACE_MAX; ++i)
        {
            if (g_badPlaces.slots[i].shape != BADPLACE_FREE && g_badPlaces.slots[i].name == name)
                g_badPlaces.pendingRemoval[i] = true;
        }
    }
    int endTime;
    if (durationMs <= 0)
    {
        // Badplace_Delete ignores name 0, so an unnamed place without an end could not be taken
        // away by name. No slot has been touched yet when this fails.
        if (!name)
        {
            Scr_Error(kInst, "anonymous bad places must have a duration", false);
            return -1;
        }
        endTime = BADPLACE_FOREVER;
    }
    else
    {
        // The place is still laid. It can expire before its first warning, because Fill starts the
        // interval at the time of laying.
        if (durationMs < BADPLACE_EVENT_INTERVAL)
            Com_Printf(CON_CHANNEL_AI,
                       "WARNING: A badplace was created with duration [%.2f second], which is less than the ping time "
                       "[%.2f second]\n",
                       durationMs * 0.001, BADPLACE_EVENT_INTERVAL * 0.001);
        // A timed bad place ends at the last level time short of "forever".
        endTime = std::min(ClampedIntSum(now, durationMs), (int)BADPLACE_FOREVER - 1);
    }
    int slot = -1;
    for (int i = 0; i < BADPLACE_MAX && slot < 0; ++i)
    {
        if (g_badPlaces.slots[i].shape == BADPLACE_FREE)
            slot = i;
    }
    if (slot < 0)
    {
        // The old bad place's marks go now, so that the counters stay
        // balanced and the new one's marks stay whole.
        slot = SlotToReuse(now);
        FreeSlot(slot);
    }
    BadPlace &bp = g_badPlaces.slots[slot];
    // Swaps the slot's string reference for the new name; FreeSlot and Badplace_ClearAll give it
    // back.
    Scr_ReplaceString(kInst, name, &bp.name);
    bp.endTime = endTime;
    g_badPlaces.pendingRemoval[slot] = false;
    return slot;
}

// Fills an allocated slot and marks its links.
void Fill(int slot, int teamMask, int shape, const BadPlaceParms &parms)
{
    BadPlace &bp = g_badPlaces.slots[slot];
    bp.teamMask = (uint8_t)teamMask;
    bp.shape = (uint8_t)shape;
    bp.parms = parms;
    // Counting from now puts the first broadcast one full interval after laying.
    bp.lastEventTime = G_LevelTime();
    bp.floodDepth = BADPLACE_FLOOD_DEPTH;
    // Marking comes last because Badplace_Mark is given only the slot number and needs the fields
    // written above.
    Badplace_Mark(slot);
}

bool Add(uint16_t name, int durationMs, int teamMask, int shape, const BadPlaceParms &parms)
{
    // With the switch off nothing is allocated, and no place of the same name is flagged either.
    if (!Enabled())
        return false;
    const int slot = Alloc(name, durationMs);
    if (slot < 0)
        return false;
    Fill(slot, teamMask, shape, parms);
    return true;
}

void Broadcast(const BadPlace &bp)
{
    const BadPlaceArc &a = bp.parms.arc;
    // The three arc shapes send the same geometry and differ only in the event, which tells the
    // actors what kind of place it is.
    switch (bp.shape)
    {
    case BADPLACE_CYLINDER:
        Actor_BroadcastArcEvent(bp.teamMask, AI_EV_BADPLACE_ARC, &a.origin.x, a.radius, a.angle0, a.angle1,
                                a.halfHeight);
        break;
    case BADPLACE_FLAME:
        Actor_BroadcastArcEvent(bp.teamMask, AI_EV_BADPLACE_LIMITED_ARC, &a.origin.x, a.radius, a.angle0, a.angle1,
                                a.halfHeight);
        break;
    case BADPLACE_FIRE:
        Actor_BroadcastArcEvent(bp.teamMask, AI_EV_REALLY_BADPLACE_ARC, &a.origin.x, a.radius, a.angle0, a.angle1,
                                a.halfHeight);
        break;
    case BADPLACE_BRUSH:
        Actor_BroadcastVolumeEvent(bp.teamMask, bp.parms.brush.radius, bp.parms.brush.volume);
        break;
    default:
        break;
    }
}
}   // namespace

void Badplace_AddCylinder(const BadPlaceArc *arc, uint16_t name, int durationMs, int teamMask)
{
    BadPlaceParms parms = {};
    parms.arc = *arc;
    // Paths are trimmed only after a place was really laid, since by then its links are marked.
    if (Add(name, durationMs, teamMask, BADPLACE_CYLINDER, parms))
        Actor_TrimAllPathsForBlockedLinks();
}

void Badplace_AddBrush(GameEntity *volume, uint16_t name, int durationMs, int teamMask)
{
    // The switch is tested here because this path calls Alloc and Fill itself instead of Add: the
    // volume must be flagged between the two, and only if a slot was found.
    if (!volume || !Enabled())
        return;
    BadPlaceParms parms = {};
    parms.brush.volume = volume;
    // The larger extent on each axis gives a circle about the entity's origin that covers the
    // box's farthest corner. Mins (-30, -10) and maxs (40, 20) give 40 and 20, so a radius of
    // about 44.7.
    const float x = fmaxf(fabsf(volume->mins.x), fabsf(volume->maxs.x));
    const float y = fmaxf(fabsf(volume->mins.y), fabsf(volume->maxs.y));
    parms.brush.radius = sqrtf(x * x + y * y);
    const int slot = Alloc(name, durationMs);
    if (slot < 0)
        return;
    // Freeing the entity takes its bad places with it.
    volume->flags |= FL_AI_EVENT_REFERENCE;
    Fill(slot, teamMask, BADPLACE_BRUSH, parms);
    Actor_TrimAllPathsForBlockedLinks();
}

void Badplace_AddFlame(const BadPlaceArc *arc)
{
    BadPlaceParms parms = {};
    parms.arc = *arc;
    if (Add(0, BADPLACE_FLAME_DURATION, BADPLACE_ALL_TEAMS, BADPLACE_FLAME, parms))
        Actor_TrimAllPathsForBlockedLinks();
}

void Badplace_QueueFire(const BadPlaceArc *arc)
{
    // When the queue is full the new fire is dropped and those already waiting are kept.
    if (g_badPlaces.queueCount >= BADPLACE_QUEUE_MAX)
        return;
    BadPlaceQueued &q = g_badPlaces.queue[g_badPlaces.queueCount++];
    q = BadPlaceQueued{};
    // The arc is copied, so the caller's need not outlive the call.
    q.parms.arc = *arc;
    q.name = 0;
    q.durationMs = BADPLACE_FIRE_DURATION;
    q.teamMask = BADPLACE_ALL_TEAMS;
    q.shape = BADPLACE_FIRE;
}

void Badplace_Delete(uint16_t name)
{
    // Name 0 stands for unnamed places; without this test it would flag every one of them.
    if (!name)
        return;
    for (int i = 0; i < BADPLACE_MAX; ++i)
    {
        if (g_badPlaces.slots[i].shape != BADPLACE_FREE && g_badPlaces.slots[i].name == name)
            g_badPlaces.pendingRemoval[i] = true;
    }
    // The flagged slots still hold their shapes, so actors standing in them count as inside for
    // now. Badplace_Update repeats this call once the slots are free.
    ReleaseFleersOutside();
}

void Badplace_RemoveForEntity(GameEntity *volume)
{
    if (!volume)
        return;
    for (int i = 0; i < BADPLACE_MAX; ++i)
    {
        const BadPlace &bp = g_badPlaces.slots[i];
        if (bp.shape == BADPLACE_BRUSH && bp.parms.brush.volume == volume)
        {
            // The entity is about to be freed: nothing may reach it from here on.
            FreeSlot(i);
        }
    }
}

void Badplace_ClearAll()
{
    for (int i = 0; i < BADPLACE_MAX; ++i)
    {
        BadPlace &bp = g_badPlaces.slots[i];
        if (bp.name)
            Scr_ReleaseString(bp.name, kInst);
        // Marks are not taken back slot by slot; Badplace_ResetMarks below drops them together.
        bp = BadPlace{};
        g_badPlaces.pendingRemoval[i] = false;
    }
    g_badPlaces.queueCount = 0;
    Badplace_ResetMarks();
}

void Badplace_Forget()
{
    // Zeroes the slots without releasing their names, unlike Badplace_ClearAll. It fits only when
    // the string references are no longer this code's to give back.
    memset(g_badPlaces.slots, 0, sizeof(g_badPlaces.slots));
    memset(g_badPlaces.pendingRemoval, 0, sizeof(g_badPlaces.pendingRemoval));
    g_badPlaces.queueCount = 0;
    Badplace_ResetMarks();
}

void Badplace_Think()
{
    const int now = G_LevelTime();
    const bool show = Dvar_GetBool("ai_showBadPlaces");
    bool expired = false;
    for (int i = 0; i < BADPLACE_MAX; ++i)
    {
        BadPlace &bp = g_badPlaces.slots[i];
        if (bp.shape == BADPLACE_FREE)
            continue;
        // An expired place is flagged and sends no further warning, though its slot is freed only
        // in Badplace_Update.
        if (EndPassed(bp, now))
        {
            g_badPlaces.pendingRemoval[i] = true;
            expired = true;
            continue;
        }
        if (now - bp.lastEventTime >= BADPLACE_EVENT_INTERVAL)
        {
            Broadcast(bp);
            bp.lastEventTime = now;
        }
        if (show)
            Badplace_Draw(bp);
    }
    if (expired)
        ReleaseFleersOutside();
}

void Badplace_Update()
{
    bool removed = false;
    for (int i = 0; i < BADPLACE_MAX; ++i)
    {
        if (!g_badPlaces.pendingRemoval[i])
            continue;
        // A flag on a slot that is already free is just cleared and does not count as a removal.
        if (g_badPlaces.slots[i].shape != BADPLACE_FREE)
        {
            FreeSlot(i);
            removed = true;
        }
        g_badPlaces.pendingRemoval[i] = false;
    }
    if (g_badPlaces.queueCount)
    {
        // With the switch off the waiting fires are discarded, since the count is zeroed either
        // way.
        if (Enabled())
        {
            for (int q = 0; q < g_badPlaces.queueCount; ++q)
            {
                const BadPlaceQueued &e = g_badPlaces.queue[q];
                const int slot = Alloc(e.name, e.durationMs);
                if (slot >= 0)
                    Fill(slot, e.teamMask, e.shape, e.parms);
            }
            // One trim after the loop serves the whole batch.
            Actor_TrimAllPathsForBlockedLinks();
        }
        g_badPlaces.queueCount = 0;
    }
    const int now = G_LevelTime();
    // The removals for this call are done, so a place found expired here is freed by the next one.
    for (int i = 0; i < BADPLACE_MAX; ++i)
    {
        if (g_badPlaces.slots[i].shape != BADPLACE_FREE && EndPassed(g_badPlaces.slots[i], now))
            g_badPlaces.pendingRemoval[i] = true;
    }
    // Fleeing actors are tested after the slots are freed, so the removed places no longer hold
    // them.
    if (removed)
        ReleaseFleersOutside();
}

const BadPlace *Badplace_Get(int slot)
{
    if (slot < 0 || slot >= BADPLACE_MAX)
        return nullptr;
    // The slot may be free, so the caller has to look at its shape.
    return &g_badPlaces.slots[slot];
}

int Badplace_LiveCount()
{
    int count = 0;
    // Slots flagged for removal are still counted.
    for (const BadPlace &bp : g_badPlaces.slots)
        count += bp.shape != BADPLACE_FREE;
    return count;
}
