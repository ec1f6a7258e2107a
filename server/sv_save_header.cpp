// A saved game's header as the server reads it: its version, the map it was
// saved on and the campaign; and whether a compiled map is there to load.
// A saved game is outside input: its names are taken only when they are
// terminated within their fields and could name nothing but a map.
#include <string.h>

#include "core/core.h"
#include "game/game.h"
#include "server/sv_save_local.h"

static_assert((int)SV_SAVE_HEADER_SIZE == (int)SAVE_HEADER_SIZE, "the saved-game code's header size");
static_assert((int)SV_SAVE_VERSION == (int)SAVE_CURRENT_VERSION, "the saved-game code's version");

namespace
{
enum
{
    SV_MAP_PATH_SIZE = 64,
    SV_CAMPAIGN_DVAR_FLAGS = 0x1000,
};

bool SV_IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '/';
}

// Copies a name out of a header field; false when the field holds no
// terminator, so that the name would run into the next field.
bool SV_CopyHeaderName(const char *field, char *out)
{
    const void *end = memchr(field, 0, SV_SAVE_HEADER_NAME_SIZE);
    if (!end)
        return false;
    memcpy(out, field, (size_t)((const char *)end - field) + 1);
    return true;
}
}   // namespace

bool SV_IsValidGameName(const char *name)
{
    const size_t length = strlen(name);
    if (!length || length >= SV_SAVE_HEADER_NAME_SIZE)
        return false;
    // '.' is not among the characters, so neither is "..".
    for (const char *c = name; *c; ++c)
    {
        if (!SV_IsNameCharacter(*c))
            return false;
    }
    return true;
}

bool SV_HasSaveExtension(const char *name)
{
    const size_t length = strlen(name);
    return length >= SV_SAVE_EXTENSION_LENGTH && !I_stricmp(name + length - SV_SAVE_EXTENSION_LENGTH, ".svg");
}

bool SV_ReadSaveHeader(const char *name, SvSaveHeader *header)
{
    FileHandle f = 0;
    FS_FOpenFileRead(name, &f);
    if (!f)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Can't find savegame %s\n", name);
        return false;
    }
    const int read = FS_Read(header, (int)sizeof(*header), f);
    FS_FCloseFile(f);
    if (read != (int)sizeof(*header))
    {
        Com_Printf(CON_CHANNEL_SERVER, "Bad save read.\n");
        return false;
    }
    if (header->version != SV_SAVE_VERSION && header->version != SV_SAVE_VERSION_PREVIOUS)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Bad save version %d, expecting %d\n", header->version, SV_SAVE_VERSION);
        return false;
    }
    return true;
}

bool SV_GetSaveMapName(const char *name, char *mapName, int mapNameSize)
{
    SvSaveHeader header;
    if (!SV_ReadSaveHeader(name, &header))
        return false;
    char map[SV_SAVE_HEADER_NAME_SIZE];
    char campaign[SV_SAVE_HEADER_NAME_SIZE];
    if (!SV_CopyHeaderName(header.mapName, map) || !SV_CopyHeaderName(header.campaign, campaign) ||
        !SV_IsValidGameName(map) || !SV_IsValidGameName(campaign) || (int)strlen(map) >= mapNameSize)
    {
        Com_PrintError(CON_CHANNEL_SERVER, "Bad map or campaign name in savegame %s\n", name);
        return false;
    }
    I_strncpyz(mapName, map, mapNameSize);
    Dvar_SetString(Dvar_RegisterString("ui_campaign", "american", SV_CAMPAIGN_DVAR_FLAGS, "Campaign"), campaign);
    return true;
}

bool SV_MapExists(const char *mapName)
{
    char path[SV_MAP_PATH_SIZE];
    // A name too long for the path would open another map.
    FileHandle f = 0;
    if (Com_sprintf(path, sizeof(path), "maps/%s.d3dbsp", mapName) >= 0)
        FS_FOpenFileRead(path, &f);
    if (!f)
    {
        Com_PrintError(CON_CHANNEL_SERVER, "Can't find map %s\n", mapName);
        return false;
    }
    FS_FCloseFile(f);
    return true;
}
