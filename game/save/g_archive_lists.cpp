// Lists of segment 3 that this build's level never fills: the queued AI
// events, the level list of 12-byte entries and the weapon cue. They are
// written empty in their places; a save that holds entries is refused
// rather than loaded without them.
#include "game/save/g_archive_local.h"

#include "core/core.h"
#include "game/g_local.h"

namespace
{
enum
{
    WEAPON_CUE_SIZE = 32,
};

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
    // Stand-in: no queue of AI events, level list or weapon cue exists yet; each is written empty.
    MemFile_AppendInt(file, 0);
    MemFile_AppendInt(file, 0);
    for (int i = 0; i < WEAPON_CUE_SIZE; ++i)
        MemFile_AppendInt(file, 0);
}

void G_ReadLevelLists(MemoryFile *file)
{
    ReadEmptyList(file, "queued AI events this build does not keep");
    ReadEmptyList(file, "a level list this build does not keep");
    for (int i = 0; i < WEAPON_CUE_SIZE; ++i)
    {
        const int32_t entity = MemFile_ReadInt(file);
        Archive_CheckFile(file, "a cut-short block");
        if (entity < 0 || entity > MAX_GENTITIES)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_LoadWeaponCue: entity out of range (%i)", entity);
        if (entity != 0)
            Archive_Refuse("a weapon cue this build does not keep");
    }
}
