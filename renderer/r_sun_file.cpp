// Sun files ("sun/<name>.sun"): the 21 sun dvars as name and quoted value
// lines. A level's own file sets its sun when the world loads; "r_loadsun"
// and "r_savesun" read and write them while a level runs.
#include "renderer/r_world_local.h"

#include <string.h>

#include <string>

#include "core/core.h"
#include "renderer/r_local.h"
#include "renderer/renderer.h"

namespace
{
// Sun files are short: one line of each of the 21 dvars.
constexpr int kSunFileBytes = 8192;

const char **SunDvarNames()
{
    return const_cast<const char **>(r_sunDvarNames);
}

// The sun name of a map path: no folders, at most 63 characters, cut at the
// first '.'.
void SunNameOfMap(const char *mapPath, char *name, size_t size)
{
    name[0] = 0;
    if (!mapPath)
        return;
    const char *base = mapPath;
    for (const char *p = mapPath; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    I_strncpyz(name, base, (int)size);
    if (char *dot = strchr(name, '.'))
        *dot = 0;
}
}   // namespace

bool R_LoadSunFile(const char *sunName, GfxWorld *world)
{
    if (!sunName || !sunName[0] || !world)
        return false;
    char path[FS_MAX_OSPATH];
    Com_sprintf(path, sizeof(path), "sun/%s.sun", sunName);
    void *buffer = nullptr;
    const int length = FS_ReadFile(path, &buffer);
    if (length < 0 || !buffer)
    {
        Com_PrintWarning(CON_CHANNEL_GFX, "WARNING: couldn't load sun file '%s'\n", path);
        return false;
    }
    // The reader wants a terminated text; the file's own bytes may hold none.
    std::string text((const char *)buffer, (size_t)length);
    FS_FreeFile(buffer);
    text.resize(strlen(text.c_str()));
    if (!Dvar_SetListFromText(SunDvarNames(), R_SUN_DVAR_COUNT, nullptr, text.c_str(), path))
        return false;
    R_SetSunFromDvars(world);
    return true;
}

void R_LoadWorldSun(GfxWorld *world, const char *mapPath)
{
    if (!world)
        return;
    memset(&world->sun, 0, sizeof(world->sun));
    char name[64];
    SunNameOfMap(mapPath, name, sizeof(name));
    if (name[0])
        R_LoadSunFile(name, world);
}

void R_LoadSun_f()
{
    if (Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: r_loadsun <sunname>\n  sunname must not have an extension\n");
        return;
    }
    if (!Dvar_GetBool("sv_cheats"))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "You must have cheats enabled to use r_loadsun\n");
        return;
    }
    GfxWorld *world = R_GetCurrentWorld();
    if (!world)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "You can't r_loadsun while a map isn't loaded\n");
        return;
    }
    // The back end reads the sun while it draws the last frame.
    R_WaitForBackEnd();
    R_LoadSunFile(Cmd_Argv(1), world);
}

void R_SaveSun_f()
{
    if (Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: r_savesun <sunname>\n  sunname must not have an extension\n");
        return;
    }
    char path[FS_MAX_OSPATH];
    Com_sprintf(path, sizeof(path), "sun/%s.sun", Cmd_Argv(1));
    static char text[kSunFileBytes];
    text[0] = 0;
    if (!Dvar_WriteListToBuffer(SunDvarNames(), R_SUN_DVAR_COUNT, text, sizeof(text)))
        Com_PrintWarning(CON_CHANNEL_GFX, "WARNING: sun settings do not fit in %d bytes; '%s' is cut short\n",
                         kSunFileBytes, path);
    FS_WriteFile(path, text, (int)strlen(text));
}
