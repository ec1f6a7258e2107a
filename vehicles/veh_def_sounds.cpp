// The definitions' sound-alias slots across a restart and saved games.
#include "vehicles/vehicles.h"

#include <string.h>

#include "core/core.h"
#include "game/game.h"

namespace
{
// Counts the non-zero slots. Saving writes this count and loading compares against it, so both
// must use the same test for a used slot.
int UsedSlots(const VehicleInfo &info)
{
    int used = 0;
    for (uint16_t slot : info.soundAlias)
        used += slot ? 1 : 0;
    return used;
}

// Always yields false, so the loader can return its result directly. With fatal errors, Com_Error
// leaves by the drop and the print below is not reached.
bool RefuseSoundBlock(MemoryFile *file, const char *message)
{
    if (file->errorIsFatal)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s\n", message);
    Com_PrintError(CON_CHANNEL_ERROR, "%s\n", message);
    return false;
}
}   // namespace

void VEH_RegisterInfoSounds()
{
    for (int i = 0; i < veh_infoTable.count; ++i)
    {
        VehicleInfo &info = veh_infoTable.infos[i];
        for (int s = 0; s < VEH_SOUND_COUNT; ++s)
        {
            // A zero slot stays zero, so the set of used slots is the same after a restart; only
            // their values are looked up again by name.
            if (info.soundAlias[s])
                info.soundAlias[s] = (uint16_t)G_SoundAliasIndexPermanent(info.sounds[s]);
        }
    }
}

void VEH_SaveInfoSounds(MemoryFile *file)
{
    MemFile_AppendInt(file, veh_infoTable.count);
    for (int i = 0; i < veh_infoTable.count; ++i)
    {
        const VehicleInfo &info = veh_infoTable.infos[i];
        MemFile_AppendInt(file, UsedSlots(info));
        // Slot positions are not written. A definition using slots 0 and 3 gives the count 2 and
        // two 16-bit values, which the loader puts back by walking its own used slots in the same
        // order.
        for (uint16_t slot : info.soundAlias)
        {
            if (slot)
                MemFile_AppendBytes(file, (int)sizeof(slot), &slot);
        }
    }
}

bool VEH_LoadInfoSounds(MemoryFile *file)
{
    // The level has loaded its definitions again; the block must describe
    // the same ones. Read whole before anything is kept.
    uint16_t loaded[VEH_MAX_INFOS][VEH_SOUND_COUNT];
    const int count = MemFile_ReadInt(file);
    if (file->hasError)
        return RefuseSoundBlock(file, "The saved vehicle sound block is cut short");
    // Matching the table's count also keeps the loop below within the rows of the local array.
    if (count != veh_infoTable.count)
        return RefuseSoundBlock(
            file, va("The saved game holds %i vehicle types, the level has loaded %i", count, veh_infoTable.count));
    for (int i = 0; i < count; ++i)
    {
        const VehicleInfo &info = veh_infoTable.infos[i];
        const int used = MemFile_ReadInt(file);
        if (file->hasError)
            return RefuseSoundBlock(file, "The saved vehicle sound block is cut short");
        // An unequal count would make the reads below take too few or too many values and shift
        // everything after them.
        if (used != UsedSlots(info))
            return RefuseSoundBlock(file, va("The saved game holds %i sounds of vehicle type '%s', the level has %i",
                                             used, info.name, UsedSlots(info)));
        for (int s = 0; s < VEH_SOUND_COUNT; ++s)
        {
            // An unused slot takes nothing from the file and is copied back as 0.
            loaded[i][s] = 0;
            if (!info.soundAlias[s])
                continue;
            MemFile_ReadData(file, (int)sizeof(loaded[i][s]), &loaded[i][s]);
            if (file->hasError)
                return RefuseSoundBlock(file, "The saved vehicle sound block is cut short");
            // Zero is refused because it marks an unused slot, and storing it would change the
            // used count.
            if (!loaded[i][s] || loaded[i][s] >= SOUND_ALIAS_PERMANENT_COUNT)
                return RefuseSoundBlock(
                    file, va("The saved game gives vehicle type '%s' the sound slot %i", info.name, loaded[i][s]));
        }
    }
    // Reached only once every value has passed, so a refusal part-way leaves the table as it was.
    for (int i = 0; i < count; ++i)
        memcpy(veh_infoTable.infos[i].soundAlias, loaded[i], sizeof(loaded[i]));
    return true;
}
