// Config strings: 3056 numbered texts that describe the level to the clients,
// each kept as the id of an interned script string, and the 'd', 'x', 'y'
// and 'z' server commands that carry their changes.
// Stand-in: no client records exist yet, so the info strings keyed by client
// number (9, 1416, 2997) are sent to nobody.
#include <stdio.h>
#include <string.h>

#include "server/sv_local.h"

namespace
{
enum
{
    SV_CONFIGSTRING_PIECE = 495,   // the longest text a batch takes, and a big text's piece
    SV_CONFIGSTRING_BATCH = 512,
    SV_CONFIGSTRING_ENTRY_OVERHEAD = 17,
};

ScrStringId SV_InternConfigstring(int index, const char *text)
{
    const int length = (int)strlen(text) + 1;
    if (index >= SV_LOWERCASE_CONFIGSTRINGS_FIRST)
        return Scr_InternLowercaseStringOfLength(SCRIPTINSTANCE_SERVER, text, 0, length);
    return Scr_InternStringOfLength(SCRIPTINSTANCE_SERVER, text, 0, length);
}

const char *SV_ConfigstringText(int index)
{
    const ScrStringId id = sv.configstrings[index];
    return id ? Scr_StringFromId(id, SCRIPTINSTANCE_SERVER) : "";
}

bool SV_IsClientKeyedConfigstring(int index)
{
    return index == 9 || index == 1416 || index == 2997;
}

// A text longer than a batch takes goes out at once in pieces; a cut never
// leaves a blank at the start of the next piece, since the receiver's
// tokenizer would drop it.
void SV_SendBigConfigstring(int index, const char *text, int length)
{
    int sent = 0;
    bool first = true;
    while (sent < length)
    {
        const char *piece = text + sent;
        const int remaining = length - sent;
        int pieceLength = remaining < SV_CONFIGSTRING_PIECE ? remaining : SV_CONFIGSTRING_PIECE;
        if (remaining > SV_CONFIGSTRING_PIECE && piece[SV_CONFIGSTRING_PIECE] == ' ')
        {
            int cut = SV_CONFIGSTRING_PIECE - 1;
            while (cut >= 1 && piece[cut] == ' ')
                --cut;
            if (cut < 1)
                Com_Error(ERR_DROP,
                          ERR_LITERAL_MARKER "SV_SetConfigstringBundle: big config string with %d empty spaces",
                          SV_CONFIGSTRING_PIECE);
            pieceLength = cut;
        }
        if (first)
            SV_SendServerCommand(nullptr, 1, "%c %x %x %.*s", 'x', index, length, pieceLength, piece);
        else
            SV_SendServerCommand(nullptr, 1, "%c %.*s", remaining > SV_CONFIGSTRING_PIECE ? 'y' : 'z', pieceLength,
                                 piece);
        first = false;
        sent += pieceLength;
    }
}
}   // namespace

void SV_SetConfigstring(int index, const char *text)
{
    const ConfigStringBundleEntry entry = {index, text};
    SV_SetConfigstringBundle(&entry, 1);
}

void SV_SetConfigstringBundle(const ConfigStringBundleEntry *entries, int count)
{
    char batch[SV_CONFIGSTRING_BATCH];
    int batchLength = 0;
    batch[0] = 0;
    for (int i = 0; i < count; ++i)
    {
        const int index = entries[i].index;
        if (index < 0 || index >= SV_MAX_CONFIGSTRINGS)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SV_SetConfigstring: bad index %i\n", index);
        // Before the first map spawn there is no store to write into.
        if (!sv.configstrings[index])
            continue;
        const char *text = entries[i].text ? entries[i].text : "";
        if (!strcmp(text, SV_ConfigstringText(index)))
            continue;
        const ScrStringId previous = sv.configstrings[index];
        sv.configstrings[index] = SV_InternConfigstring(index, text);
        Scr_ReleaseString(previous, SCRIPTINSTANCE_SERVER);

        // While the level loads, the clients get the texts in the game state.
        if (sv.state != SS_GAME && SV_GetRestartState() != SV_MAP_RESTART_IN_PROGRESS)
            continue;
        const int length = (int)strlen(text);
        if (length > SV_CONFIGSTRING_PIECE)
        {
            SV_SendBigConfigstring(index, text, length);
            continue;
        }
        if (batchLength && batchLength + length + SV_CONFIGSTRING_ENTRY_OVERHEAD >= SV_CONFIGSTRING_BATCH)
        {
            SV_SendServerCommand(nullptr, 1, "%c %s", 'd', batch);
            batchLength = 0;
            batch[0] = 0;
        }
        batchLength +=
            snprintf(batch + batchLength, sizeof(batch) - (size_t)batchLength, "%x %x %s", index, length, text);
    }
    if (!batchLength)
        return;
    // Each client gets its own part of an info string keyed by client number.
    if (SV_IsClientKeyedConfigstring(entries[count - 1].index))
        return;
    SV_SendServerCommand(nullptr, 1, "%c %s", 'd', batch);
}

void SV_GetConfigstring(int index, char *buffer, int size)
{
    if (index < 0 || index >= SV_MAX_CONFIGSTRINGS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SV_GetConfigstring: bad index %i\n", index);
    if (!buffer || size <= 0)
        return;
    I_strncpyz(buffer, SV_ConfigstringText(index), size);
}

uint16_t SV_GetConfigstringConst(int index)
{
    if (index < 0 || index >= SV_MAX_CONFIGSTRINGS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SV_GetConfigstringConst: bad index %i\n", index);
    return sv.configstrings[index];
}

void SV_ResetConfigstrings()
{
    if (!sv.emptyConfigString)
        sv.emptyConfigString = Scr_InternString("", SCRIPTINSTANCE_SERVER, 0);
    for (ScrStringId &id : sv.configstrings)
    {
        if (id == sv.emptyConfigString)
            continue;
        Scr_AddRefToStringId(sv.emptyConfigString, SCRIPTINSTANCE_SERVER);
        if (id)
            Scr_ReleaseString(id, SCRIPTINSTANCE_SERVER);
        id = sv.emptyConfigString;
    }
}

void SV_ReleaseConfigstrings()
{
    for (ScrStringId &id : sv.configstrings)
    {
        if (id)
            Scr_ReleaseString(id, SCRIPTINSTANCE_SERVER);
        id = 0;
    }
    if (sv.emptyConfigString)
        Scr_ReleaseString(sv.emptyConfigString, SCRIPTINSTANCE_SERVER);
    sv.emptyConfigString = 0;
}

void SV_SetConfigValueForKey(int firstIndex, int count, const char *key, const char *value)
{
    if (firstIndex < 0 || count <= 0 || firstIndex + 2 * count > SV_MAX_CONFIGSTRINGS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SV_SetConfigstring: bad index %i\n", firstIndex + 2 * count - 1);
    // Before the first map spawn there is no store to write into.
    if (!sv.emptyConfigString)
        return;
    const ScrStringId keyId = firstIndex >= SV_LOWERCASE_CONFIGSTRINGS_FIRST
                                  ? Scr_FindLowercaseString(key, SCRIPTINSTANCE_SERVER)
                                  : Scr_FindString(key, SCRIPTINSTANCE_SERVER);
    int slot = 0;
    while (slot < count)
    {
        const ScrStringId held = sv.configstrings[firstIndex + slot];
        if (held == sv.emptyConfigString || (keyId && held == keyId))
            break;
        ++slot;
    }
    if (slot == count)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Overflow at config string start value of %i: key values printed below\n",
                   firstIndex);
        for (int i = 0; i < count; ++i)
            Com_Printf(CON_CHANNEL_SERVER, "%i: %i ( %s )\n", firstIndex + i, sv.configstrings[firstIndex + i],
                       SV_ConfigstringText(firstIndex + i));
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SV_SetConfigValueForKey: overflow");
    }
    if (sv.configstrings[firstIndex + slot] == sv.emptyConfigString)
        SV_SetConfigstring(firstIndex + slot, key);
    SV_SetConfigstring(firstIndex + count + slot, value);
}
