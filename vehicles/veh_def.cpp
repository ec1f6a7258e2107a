// The level's vehicle definitions: reading "vehicles/<name>" files into the
// table, finding a definition by name with the fall-back to
// "defaultvehicle", publishing each to clients, and reading them again after
// the level's zones are unloaded.
#include "vehicles/vehicles.h"

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "server/server.h"

VehicleInfoTable veh_infoTable;

namespace
{
const char kHeaderWord[] = "VEHICLEFILE";
const char kKindName[] = "vehicle file";
const char kDefaultVehicle[] = "defaultvehicle";

// The path of a definition's file (names are at most 63 characters).
void VehicleFilePath(const char *name, char *path, int size)
{
    Com_sprintf(path, size, "vehicles/%s", name);
}

bool ParseInto(VehicleInfo *info, const char *text)
{
    return Info_ParseFieldTable(info, veh_vehicleFields, VEH_FIELD_COUNT, text, VEH_FIELD_TYPE_LIMIT,
                                BG_ParseVehicleField, nullptr);
}

// The file gives degrees; riders compare the cosine of their direction with
// the cosine of half the angle.
void ConvertMantleAngles(VehicleInfo *info)
{
    for (float &angle : info->mantleAngle)
        angle = cosf(angle * 0.5f * COM_DEG2RAD);
}

int FindLoaded(const char *name)
{
    for (int i = 0; i < veh_infoTable.count; ++i)
    {
        if (!I_stricmp(veh_infoTable.infos[i].name, name))
            return i;
    }
    return -1;
}

// The name as the table keeps it: cut to 63 characters, so that a long
// name finds its own record again.
void TableName(const char *name, char (&out)[VEH_INFO_NAME_SIZE])
{
    I_strncpyz(out, name, (int)sizeof(out));
}

int FindOrLoad(const char *name)
{
    const int index = FindLoaded(name);
    return index >= 0 ? index : VEH_LoadVehicleInfo(name);
}
}   // namespace

int VEH_LoadVehicleInfo(const char *name)
{
    // Refused before anything is read or written: the table and the
    // config-string range both hold 32.
    if (veh_infoTable.count >= VEH_MAX_INFOS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Cannot load vehicle info for '%s': a level holds at most %d vehicle types\n",
                  name, VEH_MAX_INFOS);
    char tableName[VEH_INFO_NAME_SIZE];
    TableName(name, tableName);
    char path[FS_MAX_OSPATH];
    VehicleFilePath(tableName, path, (int)sizeof(path));
    static char buffer[MAX_DEFFILE_BODY_BUFFER];
    const char *text = Com_LoadInfoString(path, kKindName, kHeaderWord, buffer);

    const int index = veh_infoTable.count;
    VehicleInfo *info = &veh_infoTable.infos[index];
    memset(info, 0, sizeof(*info));
    // Keys the file leaves out keep the built-in physics values.
    VEH_InitPhysicsParams(&info->nitrous);
    I_strncpyz(info->name, tableName, (int)sizeof(info->name));
    if (!ParseInto(info, text))
        return -1;
    ConvertMantleAngles(info);
    for (int i = 0; i < VEH_SOUND_COUNT; ++i)
        info->soundAlias[i] = info->sounds[i][0] ? (uint16_t)G_SoundAliasIndexPermanent(info->sounds[i]) : 0;
    const ConfigStringBundleEntry entry = {CS_VEHICLE_TYPES + index, info->name};
    SV_SetConfigstringBundle(&entry, 1);
    ++veh_infoTable.count;
    return index;
}

int VEH_FindVehicleInfo(const char *name)
{
    if (!name || !name[0])
        return -1;
    char tableName[VEH_INFO_NAME_SIZE];
    TableName(name, tableName);
    int index = FindOrLoad(tableName);
    if (index >= 0)
        return index;
    Com_Printf(CON_CHANNEL_SERVER, "WARNING: couldn't find vehicle info for '%s', attempting to use '%s'.\n",
               tableName, kDefaultVehicle);
    index = FindOrLoad(kDefaultVehicle);
    if (index >= 0)
        return index;
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER
              "Cannot find vehicle info for 'defaultvehicle'. This is a default vehicle info that you should have.\n");
}

const VehicleInfo *VEH_GetVehicleInfo(int index)
{
    return index >= 0 && index < veh_infoTable.count ? &veh_infoTable.infos[index] : nullptr;
}

void VEH_ReloadVehicleInfos()
{
    for (int i = 0; i < veh_infoTable.count; ++i)
    {
        VehicleInfo *info = &veh_infoTable.infos[i];
        char path[FS_MAX_OSPATH];
        VehicleFilePath(info->name, path, (int)sizeof(path));
        static char buffer[MAX_DEFFILE_BODY_BUFFER];
        const char *text = Com_LoadInfoString(path, kKindName, kHeaderWord, buffer);
        // The parse fills only the keys the file has: an angle the file
        // leaves out must read as 0 degrees again, not as last load's cosine
        // converted a second time.
        memset(info->mantleAngle, 0, sizeof(info->mantleAngle));
        if (ParseInto(info, text))
            ConvertMantleAngles(info);
    }
    NitrousVeh_ReloadAll();
}

void VEH_InitForLevel(bool restart)
{
    if (restart)
        VEH_RegisterInfoSounds();
    else
        veh_infoTable.count = 0;
}
