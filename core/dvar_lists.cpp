// Dvars as text for others: the info strings and configuration strings built
// from dvars of a flag, and named dvar lists written to and read from the
// small text files of other subsystems.
#include <stdio.h>
#include <string.h>

#include "client/client.h"
#include "core/com_info.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/dvar.h"
#include "party/party.h"
#include "server/server.h"

namespace
{
// Dvar_InfoString returns this buffer itself, so its text lasts until the next call. The walk's
// callback writes here directly, since its user data carries only the filter.
char s_infoString[MAX_INFO_STRING];

// User data for one walk over the dvars. firstIndex and count matter only to
// Dvar_AddToConfigStrings; the info string builders leave them zero.
struct DvarFlagWalk
{
    int mask;
    int firstIndex;
    int count;
};

void Dvar_AddToInfoString(const Dvar *dvar, void *userData)
{
    // One shared bit is enough: with a mask of two flags, a dvar that has either of them is added.
    if (dvar->flags & ((const DvarFlagWalk *)userData)->mask)
        Info_SetValueForKey(s_infoString, dvar->name, Dvar_ValueToString(dvar, dvar->current));
}

void Dvar_AddToBigInfoString(const Dvar *dvar, void *userData)
{
    if (dvar->flags & ((const DvarFlagWalk *)userData)->mask)
        Info_SetValueForKey_Big(dvar->name, Dvar_ValueToString(dvar, dvar->current));
}

void Dvar_AddToConfigStrings(const Dvar *dvar, void *userData)
{
    const DvarFlagWalk *walk = (const DvarFlagWalk *)userData;
    if (dvar->flags & walk->mask)
        SV_SetConfigValueForKey(walk->firstIndex, walk->count, dvar->name, Dvar_ValueToString(dvar, dvar->current));
}

// Ignores case and returns the first match, so of a name listed twice only the earlier entry is
// ever marked as found.
int Dvar_FindInList(const char **names, int count, const char *name)
{
    for (int i = 0; i < count; ++i)
    {
        if (I_stricmp(names[i], name) == 0)
            return i;
    }
    return -1;
}
} // namespace

char *Dvar_InfoString(int localClientNum, int mask)
{
    s_infoString[0] = 0;
    DvarFlagWalk walk = {mask, 0, 0};
    Dvar_ForEachDvar(Dvar_AddToInfoString, &walk);
    if (mask & DVAR_USERINFO)
    {
        char name[MAX_INFO_STRING];
        I_strncpyz(name, Dvar_GetString("com_playerProfile"), sizeof(name));
        if (strcmp(name, "$$$") == 0)
            I_strncpyz(name, Dvar_GetString("name"), sizeof(name));
        // Both keys are set after the walk, so a listed dvar called "name" does not have the last
        // word over the profile's name.
        Info_SetValueForKey(s_infoString, "name", name);
        Info_SetValueForKey(s_infoString, "clanAbbrev",
                            GamerProfile_GetClanAbbrev(CL_GetControllerForLocalClient(localClientNum)));
    }
    return s_infoString;
}

char *Dvar_InfoStringBig(int mask)
{
    char *info = Info_GetBigInfoString();
    // Emptied before the walk, because the callback adds to this text without being handed a
    // buffer.
    info[0] = 0;
    DvarFlagWalk walk = {mask, 0, 0};
    Dvar_ForEachDvar(Dvar_AddToBigInfoString, &walk);
    return info;
}

void Dvar_SetConfigStrings(int firstIndex, int count, int mask)
{
    DvarFlagWalk walk = {mask, firstIndex, count};
    Dvar_ForEachDvar(Dvar_AddToConfigStrings, &walk);
}

// Appends to the text already in buffer, which must be terminated; size is the whole buffer, not
// the space left. Names without a dvar are skipped and do not count as failure.
bool Dvar_WriteListToBuffer(const char **names, int count, char *buffer, int size)
{
    int used = (int)strlen(buffer);
    for (int i = 0; i < count; ++i)
    {
        const Dvar *dvar = Dvar_FindVar(names[i]);
        if (!dvar)
            continue;
        int room = size - used;
        int written = snprintf(buffer + used, room > 0 ? (size_t)room : 0, "%s \"%s\"\n", dvar->name,
                               Dvar_ValueToString(dvar, dvar->current));
        // snprintf returns the length the line needs without its terminator. With room 10, a line
        // of 10 characters is already cut, so equality fails too.
        if (written < 0 || written >= room)
        {
            if (room > 0)
                buffer[used] = 0;   // no half line
            return false;
        }
        used += written;
    }
    return true;
}

// Listed dvars are reset first, so those the text leaves out end at their reset values. A nonzero
// entry in flags makes that name optional; without flags nothing is required and the result is
// true.
bool Dvar_SetListFromText(const char **names, int count, const int *flags, const char *text, const char *fileName)
{
    // Static, so two calls must not overlap. Entries are cleared below for the names in use.
    static bool found[DVAR_MAX_COUNT];
    if (count > DVAR_MAX_COUNT)
        count = DVAR_MAX_COUNT;
    for (int i = 0; i < count; ++i)
    {
        found[i] = false;
        if (const Dvar *dvar = Dvar_FindVar(names[i]))
            Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
    }

    Com_BeginParseSession(fileName);
    const char *data = text;
    for (;;)
    {
        const char *token = Com_Parse(&data);
        if (!token[0])
            break;
        int index = Dvar_FindInList(names, count, token);
        if (index < 0)
        {
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: unknown dvar '%s' in file '%s'\n", token, fileName);
        }
        else
        {
            // Read from the same line only, so a name without a value does not swallow the name on
            // the next line.
            const char *value = Com_ParseOnLine(&data);
            if (const Dvar *dvar = Dvar_FindVar(names[index]))
                Dvar_SetFromString(dvar, value, DVAR_SOURCE_INTERNAL);
            // Marks that the name appeared, even if the setter refused its value.
            found[index] = true;
        }
        // Also drops the value after an unknown name, which would otherwise be read as the next
        // name.
        Com_SkipRestOfLine(&data);
    }
    Com_EndParseSession();

    if (!flags)
        return true;
    bool complete = true;
    for (int i = 0; i < count; ++i)
    {
        if (flags[i] != 0 || found[i])
            continue;
        // complete is still true only at the first missing name, so the heading is printed once.
        if (complete)
            Com_PrintError(CON_CHANNEL_SYSTEM, "ERROR: the following dvars were not specified in file '%s'\n", fileName);
        Com_PrintError(CON_CHANNEL_SYSTEM, "  %s\n", names[i]);
        complete = false;
    }
    return complete;
}
