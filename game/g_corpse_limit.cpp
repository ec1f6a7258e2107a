// The frame's upkeep of the actors' bodies: when the renderer is short of
// memory for skinned models the bodies go; otherwise a changed
// "ai_corpseCount" becomes the corpse limit.
#include "ai/ai.h"
#include "core/core.h"
#include "game/g_frame.h"

namespace
{
enum
{
    SKINNING_OVER_FIRST_LIMIT = 0x1,    // hold the limit where it is
    SKINNING_OVER_SECOND_LIMIT = 0x2,   // free every body
};

// Stand-in until the renderer reports its skinning memory: never over either limit.
int SkinningMemoryFlags()
{
    return 0;
}
}   // namespace

void G_FreeCorpsesForSkinning()
{
    const int flags = SkinningMemoryFlags();
    if (flags & SKINNING_OVER_SECOND_LIMIT)
        Actor_ClearAllCorpses();
    if (flags & SKINNING_OVER_FIRST_LIMIT)
        return;
    const int count = Dvar_GetInt("ai_corpseCount");
    if (count == level.corpseCount)
        return;
    Actor_SetCorpseLimit(count);
    level.corpseCount = count;
}
