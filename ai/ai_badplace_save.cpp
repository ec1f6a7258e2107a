// Bad places brought back from a saved game: the slot as it was saved, its
// path links marked for its teams again.
#include "ai/ai_badplace_local.h"

#include "core/core.h"

bool Badplace_Restore(int slot, const BadPlace *record)
{
    if (slot < 0 || slot >= BADPLACE_MAX || record->shape > BADPLACE_FLAME)
        return false;
    // An empty slot keeps nothing of the record.
    if (record->shape == BADPLACE_FREE)
    {
        if (record->name)
            Scr_ReleaseString(record->name, SCRIPTINSTANCE_SERVER);
        return true;
    }
    if (record->shape == BADPLACE_BRUSH && !record->parms.brush.volume)
        return false;
    Badplace_Unmark(slot);
    g_badPlaces.slots[slot] = *record;
    g_badPlaces.pendingRemoval[slot] = false;
    Badplace_Mark(slot);
    return true;
}
