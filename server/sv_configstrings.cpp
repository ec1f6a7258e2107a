// Config strings: 3056 numbered texts that describe the level to the clients,
// each kept as the id of an interned script string, and the 'd', 'x', 'y'
// and 'z' server commands that carry their changes.
#include <stdio.h>
#include <string.h>

#include "server/sv_client_local.h"
#include "server/sv_commands_local.h"
#include "server/sv_local.h"

namespace
{
enum
{
    SV_CONFIGSTRING_PIECE = 495,   // the longest text a batch takes, and a big text's piece
    SV_CONFIGSTRING_BATCH = 512,
    SV_CONFIGSTRING_ENTRY_OVERHEAD = 17,
};

// The text of `length` characters interned with its terminator.
ScrStringId SV_InternConfigstring(int index, const char *text, int length)
{
    if (index >= SV_LOWERCASE_CONFIGSTRINGS_FIRST)
        return Scr_InternLowercaseStringOfLength(SCRIPTINSTANCE_SERVER, text, 0, length + 1);
    return Scr_InternStringOfLength(SCRIPTINSTANCE_SERVER, text, 0, length + 1);
}

// Appends a number in lower-case hex, as "%x" writes it; the new length.
int SV_AppendHex(char *out, int at, unsigned value)
{
    char digits[8];
    int count = 0;
    do
    {
        digits[count++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value);
    while (count)
        out[at++] = digits[--count];
    out[at] = 0;
    return at;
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
// Each client in the game or loading it receives the value stored under its
// own number in the keyed info string.
void SV_SendKeyedConfigstringParts(int index)
{
    const char *text = SV_ConfigstringText(index);
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        ServerClient *client = SV_ClientSlot(i);
        if (!client || client->state < SV_CS_LOADING)
            continue;
        char key[16];
        Com_sprintf(key, sizeof(key), "%d", i);
        char value[SV_CONFIGSTRING_BATCH];
        I_strncpyz(value, Info_ValueForKey(text, key), (int)sizeof(value) - 32);
        SV_SendServerCommand(client, 1, "%c %x %x \\%d\\%s", 'd', index, (int)strlen(value) + 3, i, value);
    }
}
}   // namespace

const char *SV_ConfigstringText(int index)
{
    const ScrStringId id = sv.configstrings[index];
    return id ? Scr_StringFromId(id, SCRIPTINSTANCE_SERVER) : "";
}

void SV_SetConfigstring(int index, const char *text)
{
    const ConfigStringBundleEntry entry = {index, text};
    SV_SetConfigstringBundle(&entry, 1);
}

void SV_SetConfigstringBundle(const ConfigStringBundleEntry *entries, int count)
{
    // The command as it goes out: "d " and the entries, each "%x %x %s"
    // (only what the batch has written is ever read).
    char command[2 + SV_CONFIGSTRING_BATCH];
    command[0] = 'd';
    command[1] = ' ';
    command[2] = 0;
    char *const batch = command + 2;
    int batchLength = 0;
    bool lastKeyedSent = false;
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
        const int length = (int)strlen(text);
        const ScrStringId previous = sv.configstrings[index];
        sv.configstrings[index] = SV_InternConfigstring(index, text, length);
        Scr_ReleaseString(previous, SCRIPTINSTANCE_SERVER);

        // While the level loads, the clients get the texts in the game state.
        if (sv.state != SS_GAME && SV_GetRestartState() != SV_MAP_RESTART_IN_PROGRESS)
            continue;
        lastKeyedSent = i == count - 1 && SV_IsClientKeyedConfigstring(index);
        if (length > SV_CONFIGSTRING_PIECE)
        {
            SV_SendBigConfigstring(index, text, length);
            continue;
        }
        if (batchLength && batchLength + length + SV_CONFIGSTRING_ENTRY_OVERHEAD >= SV_CONFIGSTRING_BATCH)
        {
            SV_SendServerCommandText(nullptr, 1, command, (size_t)batchLength + 2);
            batchLength = 0;
            batch[0] = 0;
        }
        // At most 8 + 1 + 3 + 1 + 495 characters join a batch below 495.
        batchLength = SV_AppendHex(batch, batchLength, (unsigned)index);
        batch[batchLength++] = ' ';
        batchLength = SV_AppendHex(batch, batchLength, (unsigned)length);
        batch[batchLength++] = ' ';
        memcpy(batch + batchLength, text, (size_t)length + 1);
        batchLength += length;
    }
    if (batchLength)
        SV_SendServerCommandText(nullptr, 1, command, (size_t)batchLength + 2);
    // An info string keyed by client number also gives each client its own
    // part, after the batch that holds the whole text.
    if (count > 0 && lastKeyedSent)
        SV_SendKeyedConfigstringParts(entries[count - 1].index);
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

void SV_SetInfoConfigstrings()
{
    SV_SetConfigstring(1, Dvar_InfoStringBig(DVAR_SYSTEMINFO));
    Dvar_ClearModifiedFlags(DVAR_SYSTEMINFO);
    SV_SetConfigstring(0, Dvar_InfoString(0, DVAR_SERVERINFO));
    Dvar_ClearModifiedFlags(DVAR_SERVERINFO | DVAR_SERVERINFO2);
    SV_SetSyncedDvarConfigstrings();
}

void SV_SetSyncedDvarConfigstrings()
{
    Dvar_ForEachDvar(
        [](const Dvar *dvar, void *)
        {
            if (dvar->flags & DVAR_SERVER_EXTRA)
                SV_SetConfigValueForKey(SV_SYNCED_DVAR_KEYS_FIRST, SV_SYNCED_DVAR_KEYS, dvar->name,
                                        Dvar_ValueToString(dvar, dvar->current));
        },
        nullptr);
    Dvar_ClearModifiedFlags(DVAR_SERVER_EXTRA);
}

namespace
{
// The statistic's place in the block: 1 byte or 4; null for an index
// outside both ranges.
uint8_t *SV_ClientStatPlace(ServerClient *client, int index, int *width)
{
    if (index < 0 || index > SV_CLIENT_STAT_LAST)
        return nullptr;
    if (index < SV_CLIENT_STAT_BYTE_COUNT)
    {
        *width = 1;
        return client->stats + 4 + index;
    }
    *width = 4;
    return client->stats + 4 + SV_CLIENT_STAT_BYTE_COUNT + 4 * (index - SV_CLIENT_STAT_BYTE_COUNT);
}
}   // namespace

int SV_GetClientStat(int clientNum, int index)
{
    ServerClient *client = SV_ClientSlot(clientNum);
    int width = 0;
    const uint8_t *place = client ? SV_ClientStatPlace(client, index, &width) : nullptr;
    if (!place)
        return 0;
    if (width == 1)
        return *place;
    int value;
    memcpy(&value, place, sizeof(value));
    return value;
}

void SV_SetClientStat(int clientNum, int index, int value)
{
    ServerClient *client = SV_ClientSlot(clientNum);
    int width = 0;
    uint8_t *place = client ? SV_ClientStatPlace(client, index, &width) : nullptr;
    if (!place)
        return;
    if (width == 1)
    {
        if (*place == (uint8_t)value)
            return;
        *place = (uint8_t)value;
    }
    else
    {
        int old;
        memcpy(&old, place, sizeof(old));
        if (old == value)
            return;
        memcpy(place, &value, sizeof(value));
    }
    SV_SendServerCommand(client, 1, "%c %i %i", 'N', index, value);
}
