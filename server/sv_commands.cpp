// Reliable server commands: texts whose first character names the command,
// queued per client in a ring of 128 slots and repeated in every message
// until the client acknowledges them. A newer state-like command replaces a
// pending one of its kind instead of queueing behind it, so a client that
// lags never works through outdated values; a client that falls a whole ring
// behind is disconnected.
#include <emmintrin.h>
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

SvReliableCommand &Slot(SvReliableRing &ring, int n)
{
    return ring.commands[n & (SV_RELIABLE_COMMANDS - 1)];
}

// The hash of a text of `length` characters, four at a time.
uint32_t TextHash(const char *text, size_t length)
{
    uint32_t h = 2166136261u ^ (uint32_t)length;
    size_t i = 0;
    for (; i + 4 <= length; i += 4)
    {
        uint32_t word;
        memcpy(&word, text + i, 4);
        h = (h ^ word) * 16777619u;
        h ^= h >> 15;
    }
    for (; i < length; ++i)
        h = (h ^ (uint8_t)text[i]) * 16777619u;
    return h;
}

uint32_t TextHash(const char *text)
{
    return TextHash(text, strlen(text));
}

uint32_t &SlotHash(SvReliableRing &ring, int n)
{
    return ring.textHashes[n & (SV_RELIABLE_COMMANDS - 1)];
}

uint32_t &SlotKey(SvReliableRing &ring, int n)
{
    return ring.mergeKeys[n & (SV_RELIABLE_COMMANDS - 1)];
}

// What a pending command must share with a newer one of its character to
// give way to it.
enum SvReplaceRule
{
    SV_REPLACE_NEVER,
    SV_REPLACE_SAME_TEXT,
    SV_REPLACE_SAME_KIND,
    SV_REPLACE_SAME_FIRST_WORD,
};

SvReplaceRule ReplaceRule(char kind)
{
    switch (kind)
    {
    case 'x':
    case 'y':
    case 'z':
        return SV_REPLACE_NEVER;
    case 'C':
    case 'D':
    case 'a':
    case 'b':
    case 'o':
    case 'p':
    case 'q':
    case 'r':
    case 't':
        return SV_REPLACE_SAME_KIND;
    case 'd':
    case 'v':
        return SV_REPLACE_SAME_FIRST_WORD;
    default:
        return SV_REPLACE_SAME_TEXT;
    }
}

// What a text shares with every pending text it can replace (see Replaces):
// equal keys are necessary, never sufficient.
uint32_t MergeKey(const char *text, uint32_t hash)
{
    const uint8_t kind = (uint8_t)text[0];
    switch (ReplaceRule((char)kind))
    {
    case SV_REPLACE_SAME_KIND:
        return kind;
    case SV_REPLACE_SAME_FIRST_WORD:
    {
        // The first word as SameFirstWord reads it; a text of one character
        // has none.
        if (!text[1])
            return kind | 0x100u;
        uint32_t h = (2166136261u ^ kind) * 16777619u;
        for (const char *c = text + 2; *c && *c != ' '; ++c)
            h = (h ^ (uint8_t)*c) * 16777619u;
        return h;
    }
    default:
        return hash;
    }
}

void MoveSlot(SvReliableRing &ring, int to, int from)
{
    Slot(ring, to) = Slot(ring, from);
    SlotHash(ring, to) = SlotHash(ring, from);
    SlotKey(ring, to) = SlotKey(ring, from);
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
    const SvReplaceRule rule = ReplaceRule(kind);
    if (kind != pending[0] || rule == SV_REPLACE_NEVER)
        return false;
    if (SameText(ring, n, text, hash))
        return true;
    return rule == SV_REPLACE_SAME_KIND || (rule == SV_REPLACE_SAME_FIRST_WORD && SameFirstWord(text, pending));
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

// A text's bytes copied and compared in place: nearly every command is a few
// dozen characters, for which the C library's calls cost more than the bytes.
// Two blocks that overlap cover any count between one block and two, so a
// short text takes no loop.
// A count from one word to two: its first and its last word, which may
// overlap.
template <typename Word>
void CopyEnds(char *to, const char *from, size_t count)
{
    Word head;
    Word tail;
    memcpy(&head, from, sizeof(Word));
    memcpy(&tail, from + count - sizeof(Word), sizeof(Word));
    memcpy(to, &head, sizeof(Word));
    memcpy(to + count - sizeof(Word), &tail, sizeof(Word));
}

void CopyBytes(char *to, const char *from, size_t count)
{
    if (count >= 16)
    {
        for (size_t i = 0; i + 16 < count; i += 16)
            _mm_storeu_si128((__m128i *)(to + i), _mm_loadu_si128((const __m128i *)(from + i)));
        _mm_storeu_si128((__m128i *)(to + count - 16), _mm_loadu_si128((const __m128i *)(from + count - 16)));
    }
    else if (count >= 8)
        CopyEnds<uint64_t>(to, from, count);
    else if (count >= 4)
        CopyEnds<uint32_t>(to, from, count);
    else
    {
        for (size_t i = 0; i < count; ++i)
            to[i] = from[i];
    }
}

bool SameBytes(const char *a, const char *b, size_t count)
{
    if (count < 16)
    {
        for (size_t i = 0; i < count; ++i)
        {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }
    __m128i differ = _mm_setzero_si128();
    for (size_t i = 0; i + 16 < count; i += 16)
        differ = _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128((const __m128i *)(a + i)),
                                                    _mm_loadu_si128((const __m128i *)(b + i))));
    differ = _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128((const __m128i *)(a + count - 16)),
                                                _mm_loadu_si128((const __m128i *)(b + count - 16))));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
}

// "sv_debugReliableCmds", found by name once and then read directly while
// its record still holds it (a dvar table shut down since does not).
const Dvar *SV_DebugReliableCommands()
{
    static const Dvar *kept;
    if (!kept || !kept->name || strcmp(kept->name, "sv_debugReliableCmds"))
        kept = Dvar_FindVar("sv_debugReliableCmds");
    return kept;
}

// One text made ready once for however many rings it joins: its hash and
// key, and the text as a slot keeps it. A text the channel warns about (empty,
// or too long and cut) is copied by each store instead, so that each store
// warns as it always did.
struct SvPreparedText
{
    const char *text;
    uint32_t hash;
    uint32_t key;
    bool copyEach;
    int storedLength;
    uint32_t storedHash;
    uint32_t storedKey;
    char stored[SV_RELIABLE_COMMAND_SIZE];
};
static_assert((int)SV_RELIABLE_COMMAND_SIZE == (int)NETCHAN_RELIABLE_COMMAND_SIZE, "a ring slot holds a channel command");

void SV_PrepareText(SvPreparedText &prepared, const char *text, size_t length)
{
    prepared.text = text;
    prepared.hash = TextHash(text, length);
    prepared.key = MergeKey(text, prepared.hash);
    prepared.copyEach = length == 0 || length >= SV_RELIABLE_COMMAND_SIZE;
    if (prepared.copyEach)
        return;
    Netchan_CopyReliableCommand(text, prepared.stored);
    prepared.storedLength = (int)length;
    if (SameBytes(prepared.stored, text, length))
    {
        prepared.storedHash = prepared.hash;
        prepared.storedKey = prepared.key;
        return;
    }
    prepared.storedHash = TextHash(prepared.stored, length);
    prepared.storedKey = MergeKey(prepared.stored, prepared.storedHash);
}

void SV_StoreCommand(ServerClient *client, int reliable, const SvPreparedText &prepared, const Dvar *debug)
{
    SvReliableRing &ring = client->reliable;
    SvReliableCommand &slot = Slot(ring, ring.sequence);
    if (prepared.copyEach)
    {
        Netchan_CopyReliableCommand(prepared.text, slot.text);
        SlotHash(ring, ring.sequence) = TextHash(slot.text);
        SlotKey(ring, ring.sequence) = MergeKey(slot.text, SlotHash(ring, ring.sequence));
    }
    else
    {
        CopyBytes(slot.text, prepared.stored, (size_t)prepared.storedLength + 1);
        SlotHash(ring, ring.sequence) = prepared.storedHash;
        SlotKey(ring, ring.sequence) = prepared.storedKey;
    }
    slot.time = SV_GetServerTime();
    slot.reliable = reliable ? 1 : 0;
    if (debug && debug->current.enabled)
    {
        char name[64];
        I_strncpyz(name, Info_ValueForKey(client->userinfo, "name"), (int)sizeof(name));
        Com_Printf(CON_CHANNEL_SERVER, "buffered str cmd# %5d for %s: svs.time %8d: %s\n",
                   ring.sequence & (SV_RELIABLE_COMMANDS - 1), name[0] ? name : va("client %i", SV_ClientNum(client)),
                   slot.time, slot.text);
    }
}

enum SvMatch
{
    SV_MATCH_NONE,
    SV_MATCH_REPLACES,   // an unsent command gives way to the new text
    SV_MATCH_SAME,       // none does, and an unacknowledged one holds the same text
};

// The candidates of one group of four: whether an unsent one (`keys`) gives
// way to the new text, and which; else whether an unacknowledged one
// (`hashes`) holds the same text. Out of line, so that the search's loop
// keeps its values in registers.
__attribute__((noinline)) bool SV_CheckGroup(SvReliableRing &ring, const SvPreparedText &prepared, int group,
                                             unsigned keys, unsigned hashes, int *replaced, bool *same)
{
    for (; keys; keys &= keys - 1)
    {
        const int n = group + __builtin_ctz(keys);
        if (Slot(ring, n).reliable && Replaces(prepared.text, prepared.hash, ring, n))
        {
            *replaced = n;
            return true;
        }
    }
    for (; hashes && !*same; hashes &= hashes - 1)
        *same = !strcmp(Slot(ring, group + __builtin_ctz(hashes)).text, prepared.text);
    return false;
}

// Both searches of a new text in one pass over the pending commands, four
// slots at a time in groups that never cross the ring's end (its size is a
// multiple of four): the first unsent command it replaces wins, and only
// without one does an unacknowledged one with the same text count. The
// numbers of a group's lanes are compared with the ranges' ends as well, so
// that a group costs no branch until a slot's key or hash matches.
SvMatch SV_FindMatch(SvReliableRing &ring, const SvPreparedText &prepared, int *replaced)
{
    const __m128i replacing = _mm_set1_epi32(ReplaceRule(prepared.text[0]) != SV_REPLACE_NEVER ? -1 : 0);
    const __m128i key = _mm_set1_epi32((int)prepared.key);
    const __m128i hash = _mm_set1_epi32((int)prepared.hash);
    const __m128i sent = _mm_set1_epi32(ring.sent);
    const __m128i acknowledge = _mm_set1_epi32(ring.acknowledge);
    const __m128i sequence = _mm_set1_epi32(ring.sequence);
    const int first = (ring.sent < ring.acknowledge ? ring.sent : ring.acknowledge) + 1;
    int group = first & ~3;
    __m128i numbers = _mm_add_epi32(_mm_set1_epi32(group), _mm_set_epi32(3, 2, 1, 0));
    bool same = false;
    for (; group <= ring.sequence; group += 4, numbers = _mm_add_epi32(numbers, _mm_set1_epi32(4)))
    {
        const int slot = group & (SV_RELIABLE_COMMANDS - 1);
        // Lanes up to the sequence; the unsent ones may give way, the
        // unacknowledged ones may hold the same text.
        const __m128i queued = _mm_andnot_si128(_mm_cmpgt_epi32(numbers, sequence), _mm_set1_epi32(-1));
        const __m128i unsent = _mm_and_si128(_mm_and_si128(queued, _mm_cmpgt_epi32(numbers, sent)), replacing);
        const __m128i unacknowledged = _mm_and_si128(queued, _mm_cmpgt_epi32(numbers, acknowledge));
        const __m128i keys = _mm_and_si128(
            unsent, _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)(ring.mergeKeys + slot)), key));
        const __m128i hashes = _mm_and_si128(
            unacknowledged, _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)(ring.textHashes + slot)), hash));
        if (!_mm_movemask_epi8(_mm_or_si128(keys, hashes)))
            continue;
        const unsigned keyLanes = (unsigned)_mm_movemask_ps(_mm_castsi128_ps(keys));
        const unsigned hashLanes = same ? 0u : (unsigned)_mm_movemask_ps(_mm_castsi128_ps(hashes));
        if (SV_CheckGroup(ring, prepared, group, keyLanes, hashLanes, replaced, &same))
            return SV_MATCH_REPLACES;
    }
    return same ? SV_MATCH_SAME : SV_MATCH_NONE;
}

void SV_AddCommand(ServerClient *client, int reliable, const SvPreparedText &prepared, const Dvar *debug)
{
    SvReliableRing &ring = client->reliable;
    if (ring.sequence - ring.acknowledge >= SV_RELIABLE_BEHIND_LIMIT || client->state != SV_CS_ACTIVE)
    {
        DropUnsentUnreliable(ring);
        if (!reliable)
            return;
    }
    int replaced = 0;
    const SvMatch match = SV_FindMatch(ring, prepared, &replaced);
    if (match == SV_MATCH_REPLACES)
    {
        // The pending one goes; those after it close up and the new one
        // takes the last place, so the order of the rest is kept.
        for (int later = replaced; later < ring.sequence; ++later)
            MoveSlot(ring, later, later + 1);
        SV_StoreCommand(client, reliable, prepared, debug);
        return;
    }
    if (match == SV_MATCH_SAME)
        return;
    ++ring.sequence;
    if (ring.sequence - ring.acknowledge == SV_RELIABLE_COMMANDS + 1)
    {
        SV_ReliableOverflow(client, prepared.text);
        SvPreparedText overflow;
        const char *notice = va("%c \"EXE_SERVERCOMMANDOVERFLOW\"", 'w');
        SV_PrepareText(overflow, notice, strlen(notice));
        SV_StoreCommand(client, 1, overflow, debug);
        return;
    }
    SV_StoreCommand(client, reliable, prepared, debug);
}

}   // namespace

void SV_AddServerCommand(ServerClient *client, int reliable, const char *text)
{
    if (!client || !text)
        return;
    SvPreparedText prepared;
    SV_PrepareText(prepared, text, strlen(text));
    SV_AddCommand(client, reliable, prepared, SV_DebugReliableCommands());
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
    SV_SendServerCommandText(client, reliable, text, strlen(text));
}

void SV_SendServerCommandText(ServerClient *client, int reliable, const char *text, size_t textLength)
{
    if (client)
    {
        SV_AddServerCommand(client, reliable, text);
        return;
    }
    const Dvar *dedicatedDvar = text[0] == 'p' && !strncmp(text, "print", 5) ? Dvar_FindVar("dedicated") : nullptr;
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
    const Dvar *debug = SV_DebugReliableCommands();
    SvPreparedText prepared;
    SV_PrepareText(prepared, text, textLength);
    // The slots below the count, as SV_ClientSlot gives them, with its
    // lookup of the count made once for the loop.
    const int maxClients = SV_GetMaxClients();
    for (int i = 0; i < maxClients; ++i)
    {
        ServerClient *cl = &svs.clients[i];
        if (cl->state >= SV_CS_LOADING)
            SV_AddCommand(cl, reliable, prepared, debug);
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
        SlotKey(ring, ring.sequence + 1 + i) = MergeKey(incoming[i].text, SlotHash(ring, ring.sequence + 1 + i));
    }
    ring.sequence += count;
    return true;
}
