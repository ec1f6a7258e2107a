// Lists of segment 3: the queued AI events and the level list of 12-byte
// entries, which this build's level never fills, are written empty in their
// places, and a save that holds entries is refused rather than loaded
// without them; the weapon cue holds the level's dropped weapons, each slot
// its entity's number + 1 (0 an empty slot), so that a loaded level goes on
// clearing away the oldest drops as the level that was saved would have.
#include "game/save/g_archive_local.h"

#include "core/core.h"
#include "game/g_local.h"

namespace
{
enum
{
    WEAPON_CUE_SIZE = 32,
};
static_assert((int)WEAPON_CUE_SIZE == (int)LEVEL_ENTITY_HANDLES, "a weapon cue slot for each dropped-weapon handle");

void ReadEmptyList(MemoryFile *file, const char *what)
{
    const int32_t count = MemFile_ReadInt(file);
    Archive_CheckFile(file, "a cut-short block");
    if (count < 0)
        Archive_Refuse("a negative list count");
    if (count != 0)
        Archive_Refuse(what);
}
} // namespace

void G_WriteLevelLists(MemoryFile *file)
{
    // Stand-in: no queue of AI events or level list exists yet; each is written empty.
    MemFile_AppendInt(file, 0);
    MemFile_AppendInt(file, 0);
    for (int i = 0; i < WEAPON_CUE_SIZE; ++i)
    {
        const GameEntity *weapon = EntHandle_GetEnt(&level.entityHandles[i]);
        MemFile_AppendInt(file, weapon ? weapon->s.number + 1 : 0);
    }
}

void G_ReadLevelLists(MemoryFile *file)
{
    ReadEmptyList(file, "queued AI events this build does not keep");
    ReadEmptyList(file, "a level list this build does not keep");
    // Read whole before any handle is set: a refused cue leaves none behind.
    int32_t cue[WEAPON_CUE_SIZE];
    for (int i = 0; i < WEAPON_CUE_SIZE; ++i)
    {
        const int32_t entity = MemFile_ReadInt(file);
        Archive_CheckFile(file, "a cut-short block");
        if (entity < 0 || entity > MAX_GENTITIES)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_LoadWeaponCue: entity out of range (%i)", entity);
        if (entity != 0 && !g_entities[entity - 1].inUse)
            Archive_Refuse("a weapon cue entity that is not in the level");
        cue[i] = entity;
    }
    for (int i = 0; i < WEAPON_CUE_SIZE; ++i)
        EntHandle_SetEnt(&level.entityHandles[i], cue[i] ? &g_entities[cue[i] - 1] : nullptr);
}
