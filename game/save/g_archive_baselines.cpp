// The server's snapshot baselines in a saved game: a load does not make them
// again from the level's entities (those are the save's, not the map's), so
// each baseline goes into the save with its number, and the entity cache (the
// actor spawners' baselines) after them, both lists ended by -1.
#include "game/save/g_archive_local.h"

#include <string.h>

#include "core/core.h"
#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_client.h"

namespace
{
// One baseline as the save holds it: the state, then what it keeps of its entity.
struct SavedBaseline
{
    EntityState state;
    SvBaselineShared shared;
};
static_assert(sizeof(SavedBaseline) == 316, "SavedBaseline layout");

// The state's own number names its slot: a baseline of another number would
// reach the clients as that entity's.
const char *CheckBaseline(const EntityState &state, int num)
{
    if (state.number != num)
        return "a baseline that is not the one its number names";
    if (state.clientNum < 0 || state.clientNum > SV_MAX_CLIENTS)
        return "a baseline of a client outside the client slots";
    return nullptr;
}
} // namespace

void G_WriteBaselines(MemoryFile *file)
{
    for (int num = 1; num < MAX_GENTITIES; ++num)
    {
        const SvEntity *svEnt = SV_SvEntityForNum(num);
        if (!svEnt->baselinePresent)
            continue;
        const SavedBaseline saved{svEnt->baseline, svEnt->baselineShared};
        MemFile_AppendInt(file, num);
        MemFile_AppendBytes(file, (int)sizeof(saved), &saved);
    }
    MemFile_AppendInt(file, -1);
}

void G_LoadBaselines(MemoryFile *file)
{
    for (int num = 0; num < MAX_GENTITIES; ++num)
        SV_SvEntityForNum(num)->baselinePresent = 0;
    for (;;)
    {
        const int32_t num = Archive_ReadIndex(file, MAX_GENTITIES, "entitynum");
        if (num == -1)
            return;
        SavedBaseline saved;
        MemFile_ReadData(file, (int)sizeof(saved), &saved);
        Archive_CheckFile(file, "a cut-short block");
        if (const char *wrong = CheckBaseline(saved.state, num))
            Archive_Refuse(wrong);
        SvEntity *svEnt = SV_SvEntityForNum(num);
        svEnt->baseline = saved.state;
        svEnt->baselineShared = saved.shared;
        svEnt->baselinePresent = 1;
    }
}

void G_WriteEntityCache(MemoryFile *file)
{
    const int count = SV_GetSpawnerBaselineCount();
    for (int i = 0; i < count; ++i)
    {
        MemFile_AppendInt(file, i);
        MemFile_AppendBytes(file, (int)sizeof(EntityState), SV_GetSpawnerBaseline(i + 1));
    }
    MemFile_AppendInt(file, -1);
}

void G_ReadEntityCache(MemoryFile *file)
{
    SV_ClearSpawnerBaselines();
    for (;;)
    {
        const int32_t index = MemFile_ReadInt(file);
        Archive_CheckFile(file, "a cut-short block");
        if (index == -1)
            return;
        if (index < 0 || index >= SV_MAX_SPAWNER_BASELINES)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_LoadEntityCache: entitynum out of range (%i, MAX = %i)", index,
                      (int)SV_MAX_SPAWNER_BASELINES);
        // The spawners name their entries by number: each entry is the next one.
        if (index != SV_GetSpawnerBaselineCount())
            Archive_Refuse("an entity cache entry out of its order");
        EntityState state;
        MemFile_ReadData(file, (int)sizeof(state), &state);
        Archive_CheckFile(file, "a cut-short block");
        SV_AddSpawnerBaseline(state);
    }
}
