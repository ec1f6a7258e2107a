// Reliable server commands: texts whose first character names the command,
// queued per client in a ring of 128 slots and repeated in every message
// until the client acknowledges them. A newer state-like command replaces a
// pending one of its kind instead of queueing behind it, so a client that
// lags never works through outdated values; a client that falls a whole ring
// behind is disconnected.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "net/net.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"

namespace
{
enum
{
    SV_COMMAND_FORMAT_SIZE = 131072,
    SV_COMMAND_FIRST_TRY = 2048,
    SV_BROADCAST_PRINT_SIZE = 1022,   // 1021 characters
};

char sv_commandText[SV_COMMAND_FORMAT_SIZE];


int SV_ClientNumOf(const ServerClient *client)
{
    for (int i = 0; i < SV_MAX_CLIENTS; ++i)
    {
        if (SV_ClientSlot(i) == client)
            return i;
    }
    return -1;
}

SvReliableCommand &Slot(SvReliableRing &ring, int n)
{
    return ring.commands[n & (SV_RELIABLE_COMMANDS - 1)];
}

uint32_t TextHash(const char *text)
{
    uint32_t h = 2166136261u;
    for (const char *c = text; *c; ++c)
        h = (h ^ (uint8_t)*c) * 16777619u;
    return h;
}

uint32_t &SlotHash(SvReliableRing &ring, int n)
{
    return ring.textHashes[n & (SV_RELIABLE_COMMANDS - 1)];
}

void MoveSlot(SvReliableRing &ring, int to, int from)
{
    Slot(ring, to) = Slot(ring, from);
    SlotHash(ring, to) = SlotHash(ring, from);
}

bool SameText(SvReliableRing &ring, int n, const char *text, uint32_t hash)
{
    return SlotHash(ring, n) == hash && !strcmp(Slot(ring, n).text, text);
}

// Whether the first words after the commands' character and blank (up to
// the next blank or the end) are the same.
bool SameFirstWord(const char *a, const char *b)
{
    if (!a[0] || !a[1] || !b[0] || !b[1])
        return (!a[0] || !a[1]) == (!b[0] || !b[1]);
    a += 2;
    b += 2;
    for (;; ++a, ++b)
    {
        const bool endA = !*a || *a == ' ';
        const bool endB = !*b || *b == ' ';
        if (endA || endB)
            return endA && endB;
        if (*a != *b)
            return false;
    }
}

// Whether the new text takes the place of a pending one.
bool Replaces(const char *text, uint32_t hash, SvReliableRing &ring, int n)
{
    const char *pending = Slot(ring, n).text;
    const char kind = text[0];
    if (kind != pending[0] || kind == 'x' || kind == 'y' || kind == 'z')
        return false;
    if (SameText(ring, n, text, hash))
        return true;
    switch (kind)
    {
    case 'C':
    case 'D':
    case 'a':
    case 'b':
    case 'o':
    case 'p':
    case 'q':
    case 'r':
    case 't':
        return true;
    case 'd':
    case 'v':
        return SameFirstWord(text, pending);
    default:
        return false;
    }
}

// A client behind or not yet in the game keeps only what must arrive.
void DropUnsentUnreliable(SvReliableRing &ring)
{
    int kept = ring.sent;
    for (int n = ring.sent + 1; n <= ring.sequence; ++n)
    {
        const SvReliableCommand &command = Slot(ring, n);
        if (!command.reliable)
            continue;
        ++kept;
        if (kept != n)
            MoveSlot(ring, kept, n);
    }
    ring.sequence = kept;
}

// The ring is full: the operator sees what the client never acknowledged,
// the client is told to go at once and dropped at the next chance.
void SV_ReliableOverflow(ServerClient *client, const char *text)
{
    SvReliableRing &ring = client->reliable;
    Com_Printf(CON_CHANNEL_SERVER, "===== pending server commands =====\n");
    for (int n = ring.acknowledge + 1; n < ring.sequence; ++n)
        Com_Printf(CON_CHANNEL_SERVER, "cmd %5d: %8d: %s\n", n, Slot(ring, n).time, Slot(ring, n).text);
    Com_Printf(CON_CHANNEL_SERVER, "cmd %5d: %8d: %s\n", ring.sequence, SV_GetServerTime(), text);
    Com_Printf(CON_CHANNEL_SERVER, "ERROR: ran out of reliable commands\n");
    NET_OutOfBandPrint(NS_SERVER, false, client->netchan.remoteAddress, "disconnect");
    if (client->state != SV_CS_CONNECTING && !client->pendingDropReason[0])
        I_strncpyz(client->pendingDropReason, "EXE_SERVERCOMMANDOVERFLOW", (int)sizeof(client->pendingDropReason));
}

void SV_StoreCommand(ServerClient *client, int reliable, const char *text, const Dvar *debug)
{
    SvReliableRing &ring = client->reliable;
    SvReliableCommand &slot = Slot(ring, ring.sequence);
    Netchan_CopyReliableCommand(text, slot.text);
    SlotHash(ring, ring.sequence) = TextHash(slot.text);
    slot.time = SV_GetServerTime();
    slot.reliable = reliable ? 1 : 0;
    if (debug && debug->current.enabled)
    {
        char name[64];
        I_strncpyz(name, Info_ValueForKey(client->userinfo, "name"), (int)sizeof(name));
        Com_Printf(CON_CHANNEL_SERVER, "buffered str cmd# %5d for %s: svs.time %8d: %s\n",
                   ring.sequence & (SV_RELIABLE_COMMANDS - 1), name[0] ? name : va("client %i", SV_ClientNumOf(client)),
                   slot.time, slot.text);
    }
}
void SV_AddCommand(ServerClient *client, int reliable, const char *text, const Dvar *debug)
{
    SvReliableRing &ring = client->reliable;
    if (ring.sequence - ring.acknowledge >= SV_RELIABLE_BEHIND_LIMIT || client->state != SV_CS_ACTIVE)
    {
        DropUnsentUnreliable(ring);
        if (!reliable)
            return;
    }
    const uint32_t hash = TextHash(text);
    for (int n = ring.sent + 1; n <= ring.sequence; ++n)
    {
        if (!Slot(ring, n).reliable || !Replaces(text, hash, ring, n))
            continue;
        // The pending one goes; those after it close up and the new one
        // takes the last place, so the order of the rest is kept.
        for (int later = n; later < ring.sequence; ++later)
            MoveSlot(ring, later, later + 1);
        SV_StoreCommand(client, reliable, text, debug);
        return;
    }
    for (int n = ring.acknowledge + 1; n <= ring.sequence; ++n)
    {
        if (SameText(ring, n, text, hash))
            return;
    }
    ++ring.sequence;
    if (ring.sequence - ring.acknowledge == SV_RELIABLE_COMMANDS + 1)
    {
        SV_ReliableOverflow(client, text);
        SV_StoreCommand(client, 1, va("%c \"EXE_SERVERCOMMANDOVERFLOW\"", 'w'), debug);
        return;
    }
    SV_StoreCommand(client, reliable, text, debug);
}

}   // namespace

void SV_AddServerCommand(ServerClient *client, int reliable, const char *text)
{
    if (client && text)
        SV_AddCommand(client, reliable, text, Dvar_FindVar("sv_debugReliableCmds"));
}

const SvReliableCommand *SV_ReliableCommand(const ServerClient *client, int n)
{
    return client ? &client->reliable.commands[n & (SV_RELIABLE_COMMANDS - 1)] : nullptr;
}

void SV_SendServerCommand(ServerClient *client, int reliable, const char *fmt, ...)
{
    // The C library's formatter costs by the room it is given, and nearly
    // every command is short: a first try in a small part of the buffer, the
    // whole buffer only for a text that does not fit.
    va_list args, again;
    va_start(args, fmt);
    va_copy(again, args);
    const int formatted = vsnprintf(sv_commandText, SV_COMMAND_FIRST_TRY, fmt, args);
    if (formatted >= SV_COMMAND_FIRST_TRY)
        vsnprintf(sv_commandText, sizeof(sv_commandText), fmt, again);
    va_end(again);
    va_end(args);
    SV_SendServerCommandText(client, reliable, sv_commandText);
}

void SV_SendServerCommandText(ServerClient *client, int reliable, const char *text)
{
    if (client)
    {
        SV_AddServerCommand(client, reliable, text);
        return;
    }
    const Dvar *dedicatedDvar = !strncmp(text, "print", 5) ? Dvar_FindVar("dedicated") : nullptr;
    if (dedicatedDvar && dedicatedDvar->current.integer)
    {
        // The operator reads broadcast prints on one line, without the
        // localization marks.
        char cleaned[SV_BROADCAST_PRINT_SIZE];
        int length = 0;
        for (const char *c = text; *c && length < SV_BROADCAST_PRINT_SIZE - 1; ++c)
        {
            if (*c == '\x14' || *c == '\x15')
                continue;
            if (*c == '\n')
            {
                if (length + 2 > SV_BROADCAST_PRINT_SIZE - 1)
                    break;
                cleaned[length++] = '\\';
                cleaned[length++] = 'n';
                continue;
            }
            cleaned[length++] = *c;
        }
        cleaned[length] = 0;
        Com_Printf(CON_CHANNEL_SERVER, "broadcast: %s\n", cleaned);
    }
    const Dvar *debug = Dvar_FindVar("sv_debugReliableCmds");
    const int maxClients = SV_GetMaxClients();
    for (int i = 0; i < maxClients; ++i)
    {
        ServerClient *cl = SV_ClientSlot(i);
        if (cl && cl->state >= SV_CS_LOADING)
            SV_AddCommand(cl, reliable, text, debug);
    }
}

void SV_ArchiveServerCommands(int clientNum, MemoryFile *file)
{
    ServerClient *client = SV_ClientSlot(clientNum);
    if (!client || !file)
        return;
    SvReliableRing &ring = client->reliable;
    // A client that loads the game again gets every command from the last
    // full state ('5') on; without one every unacknowledged command.
    int first = ring.acknowledge + 1;
    for (int n = ring.acknowledge + 1; n <= ring.sequence; ++n)
    {
        if (Slot(ring, n).text[0] == '5')
        {
            first = n + 1;
            break;
        }
    }
    const int count = ring.sequence >= first ? ring.sequence - first + 1 : 0;
    MemFile_WriteData(file, 4, &count);
    for (int n = first; n <= ring.sequence; ++n)
    {
        const SvReliableCommand &command = Slot(ring, n);
        MemFile_WriteData(file, SV_RELIABLE_COMMAND_SIZE, command.text);
        MemFile_WriteData(file, 4, &command.time);
        MemFile_WriteData(file, 4, &command.reliable);
    }
}

bool SV_UnarchiveServerCommands(int clientNum, MemoryFile *file)
{
    ServerClient *client = SV_ClientSlot(clientNum);
    if (!client || !file)
        return false;
    int count = 0;
    MemFile_ReadData(file, 4, &count);
    if (file->hasError || count < 0 || count > SV_RELIABLE_COMMANDS)
    {
        Com_PrintError(CON_CHANNEL_SERVER, "saved server commands: bad count %i\n", count);
        return false;
    }
    // The records are read whole and checked before any joins the ring, so
    // a damaged block leaves the ring as it was.
    static SvReliableCommand incoming[SV_RELIABLE_COMMANDS];
    for (int i = 0; i < count; ++i)
    {
        SvReliableCommand &command = incoming[i];
        MemFile_ReadData(file, SV_RELIABLE_COMMAND_SIZE, command.text);
        MemFile_ReadData(file, 4, &command.time);
        MemFile_ReadData(file, 4, &command.reliable);
        if (file->hasError)
        {
            Com_PrintError(CON_CHANNEL_SERVER, "saved server commands: the block ends early\n");
            return false;
        }
        if (!memchr(command.text, 0, sizeof(command.text)))
        {
            Com_PrintError(CON_CHANNEL_SERVER, "saved server commands: command %i has no end\n", i);
            return false;
        }
        if (command.reliable != 0 && command.reliable != 1)
        {
            Com_PrintError(CON_CHANNEL_SERVER, "saved server commands: command %i has the flag %i\n", i,
                           command.reliable);
            return false;
        }
    }
    SvReliableRing &ring = client->reliable;
    // The restored commands must fit beside those still unacknowledged.
    if (ring.sequence - ring.acknowledge + count > SV_RELIABLE_COMMANDS)
    {
        Com_PrintError(CON_CHANNEL_SERVER, "saved server commands: %i do not fit beside %i pending\n", count,
                       ring.sequence - ring.acknowledge);
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        Slot(ring, ring.sequence + 1 + i) = incoming[i];
        SlotHash(ring, ring.sequence + 1 + i) = TextHash(incoming[i].text);
    }
    ring.sequence += count;
    return true;
}
