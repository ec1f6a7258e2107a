// "map_rotate": the next map of "sv_mapRotation". "sv_mapRotationCurrent"
// holds what is left of the rotation; its tokens set the game type and name
// the map.
#include <string.h>

#include "server/sv_local.h"
#include "server/sv_operator_local.h"
#include "server/sv_save_local.h"

namespace
{
// SV_MapRotate_f takes tokens off the front of "sv_mapRotationCurrent" through
// SV_NextRotationToken, which writes the shorter text back at once. That dvar is the whole state
// between calls: a call applies game types until it meets a map, and the next call goes on behind
// that map. A keyword without its value, or a rotation without a map, ends in a restart request.
enum
{
    SV_ROTATION_SIZE = 1024,
};

// The rotation's next token into token (empty when none is left); the rest
// goes back into "sv_mapRotationCurrent".
void SV_NextRotationToken(char *token, int size)
{
    char rest[SV_ROTATION_SIZE];
    // The parser walks a private copy, because the dvar is rewritten below while cursor still
    // points into the text.
    I_strncpyz(rest, Dvar_GetString("sv_mapRotationCurrent"), sizeof(rest));
    const char *cursor = rest;
    Com_BeginParseSession("map_rotate");
    I_strncpyz(token, Com_Parse(&cursor), size);
    Com_EndParseSession();
    // From "map a map b" the token is "map" and " a map b" goes back; a null cursor stores an
    // empty rest.
    Dvar_SetStringByName("sv_mapRotationCurrent", cursor ? cursor : "");
}

void SV_ForceRotationRestart(const char *message)
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", message);
    SV_FastRestart_f();
}

void SV_SetRotationGametype(const char *gametype)
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Setting g_gametype: %s.\n", gametype);
    // Compared before g_gametype is overwritten, or the change could not be seen.
    if (SV_IsRunning() && I_stricmp(Dvar_GetString("g_gametype"), gametype))
        G_ClearPersistentDataFlag();
    Dvar_SetStringByName("g_gametype", gametype);
}
}   // namespace

void SV_MapRotate_f()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "map_rotate...\n\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\"sv_mapRotation\" is:\"%s\"\n\n", Dvar_GetString("sv_mapRotation"));
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\"sv_mapRotationCurrent\" is:\"%s\"\n\n",
               Dvar_GetString("sv_mapRotationCurrent"));
    if (!Dvar_GetString("sv_mapRotationCurrent")[0])
        Dvar_SetStringByName("sv_mapRotationCurrent", Dvar_GetString("sv_mapRotation"));
    char token[SV_MAP_NAME_SIZE * 2];
    SV_NextRotationToken(token, sizeof(token));
    // Text without a token, such as blanks alone, is refilled here; if "sv_mapRotation" has none
    // either, the loop is skipped.
    if (!token[0])
    {
        Dvar_SetStringByName("sv_mapRotationCurrent", Dvar_GetString("sv_mapRotation"));
        SV_NextRotationToken(token, sizeof(token));
    }
    for (; token[0]; SV_NextRotationToken(token, sizeof(token)))
    {
        const bool gametype = !I_stricmp(token, "gametype");
        if (!gametype && I_stricmp(token, "map"))
        {
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Unknown keyword '%s' in sv_mapRotation.\n", token);
            continue;
        }
        char value[SV_MAP_NAME_SIZE * 2];
        // Whatever follows is the value, even a keyword: "gametype map a" sets the game type
        // "map", then reports "a" as unknown.
        SV_NextRotationToken(value, sizeof(value));
        if (gametype)
        {
            if (!value[0])
            {
                SV_ForceRotationRestart(
                    "No gametype specified after 'gametype' keyword in sv_mapRotation - forcing map_restart.\n");
                return;
            }
            SV_SetRotationGametype(value);
            continue;
        }
        if (!value[0])
        {
            SV_ForceRotationRestart("No map specified after 'map' keyword in sv_mapRotation - forcing map_restart.\n");
            return;
        }
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Setting map: %s.\n", value);
        // The name becomes a command line: one that could carry a second
        // command stays out.
        if (!SV_IsValidGameName(value))
        {
            // The refused entry is already used up, so the next map_rotate goes on behind it.
            Com_PrintError(CON_CHANNEL_SERVER, "Refused map name \"%s\" in sv_mapRotation\n", value);
            return;
        }
        Cmd_ExecuteServerString(va("map %s", value));
        return;
    }
    SV_ForceRotationRestart("No map specified in sv_mapRotation - forcing map_restart.\n");
}
