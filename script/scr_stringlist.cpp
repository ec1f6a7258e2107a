// Script string table: each text a script instance touches is interned once
// into a reference-counted block of the instance's memory tree, and handled
// everywhere as the block's 16-bit node index. A hash table of 25,000 entries
// finds strings by text; its chains live in the entries themselves, with the
// head of each chain in its bucket's own entry.
//
// The main thread and the Database thread share the server table: placement
// and removal happen under critical section 11, reference counts and user
// flags change with interlocked operations outside it, so the decision to
// free a string is always taken again under the lock.
#include "script/script.h"

#include <ctype.h>
#include <stdio.h>
#include <emmintrin.h>
#include <string.h>

#include <memory>

#include "core/core.h"

namespace
{
ScrStringTable scr_stringTables[SCRIPTINSTANCE_COUNT];

// The 32-bit hash of every string in use, by id (its bucket is this modulo
// the bucket count, plus one): set when the string is made, so that freeing
// it and joining short strings need not read their texts again.
uint32_t scr_stringHashes[SCRIPTINSTANCE_COUNT][MT_NODE_COUNT];

// 31 to the powers 0 to 255: the short hash of a joined text is the head's
// hash times 31 to the tail's length, plus the tail's hash.
struct ScrPowersOf31
{
    uint32_t power[256];
    constexpr ScrPowersOf31() : power()
    {
        uint32_t p = 1;
        for (int i = 0; i < 256; ++i)
        {
            power[i] = p;
            p *= 31u;
        }
    }
};
constexpr ScrPowersOf31 scr_powersOf31;

// A text to intern, as a head and a tail that follow each other (the tail
// often empty); the zero after them is implied. length counts the zero.
struct ScrTextPieces
{
    const char *head;
    int headLength;
    const char *tail;
    int tailLength;
};

inline int Scr_PiecesLength(const ScrTextPieces &text)
{
    return text.headLength + text.tailLength + 1;
}

enum
{
    REFSTRING_COUNT_MASK = 0xFFFF,
    REFSTRING_USER_SHIFT = 16,
    REFSTRING_LENGTH_SHIFT = 24,
    REFSTRING_HEADER_SIZE = 4,
    // The longest text (with its zero) whose block the memory tree can hold.
    SCR_MAX_STRING_LENGTH = MT_MAX_ALLOC_SIZE - REFSTRING_HEADER_SIZE,
};

const char SCR_TABLE_FULL_MESSAGE[] = ERR_LITERAL_MARKER "exceeded maximum number of script strings\n";

inline void Scr_LockStrings()
{
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_STRING);
}

inline void Scr_UnlockStrings()
{
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_STRING);
}

inline RefString *Scr_Block(int inst, unsigned id)
{
    return static_cast<RefString *>(MT_NodeAddress(inst, id));
}

inline unsigned Scr_EntryNext(const ScrStringHashEntry &entry)
{
    return entry.statusNext & SCR_HASH_NEXT_MASK;
}

inline unsigned Scr_EntryState(const ScrStringHashEntry &entry)
{
    return entry.statusNext & SCR_HASH_STATE_MASK;
}

inline void Scr_SetEntryNext(ScrStringHashEntry &entry, unsigned next)
{
    entry.statusNext = (entry.statusNext & SCR_HASH_STATE_MASK) | next;
}

inline uint32_t Scr_LoadWord(const RefString *block)
{
    return __atomic_load_n(&block->data, __ATOMIC_ACQUIRE);
}

// Text length without the zero, found from the length byte: the zero sits at
// a position congruent to (length byte - 1) modulo 256. -1 when no zero lies
// within the arena behind the block (a block that is no string).
int Scr_RecoverLength(int inst, const RefString *block)
{
    const char *end = mt_arenaBase[inst] + MT_NODE_COUNT * MT_NODE_SIZE;
    int limit = (int)(end - block->str);
    if (limit > SCR_MAX_STRING_LENGTH)
        limit = SCR_MAX_STRING_LENGTH;
    int index = (int)((Scr_LoadWord(block) >> REFSTRING_LENGTH_SHIFT) - 1) & 0xFF;
    while (index < limit && block->str[index])
        index += 256;
    return index < limit ? index : -1;
}

// Copies n bytes between blocks that do not overlap. Texts are short, and
// the library copy costs more in its dispatch than in its moves: sixteen
// bytes a step, the last step ending at the last byte, and nothing read or
// written outside the n bytes.
inline void Scr_CopyText(char *to, const char *from, int n)
{
    if (n >= 16)
    {
        int i = 0;
        for (; i + 16 < n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + n - 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + n - 16)));
        return;
    }
    if (n >= 4)
    {
        // Two words, the second ending at the last byte (overlapping the
        // first when n is below 8), and for 8 to 15 two more.
        uint32_t a, b;
        if (n >= 8)
        {
            uint32_t c, d;
            memcpy(&a, from, 4);
            memcpy(&b, from + 4, 4);
            memcpy(&c, from + n - 8, 4);
            memcpy(&d, from + n - 4, 4);
            memcpy(to, &a, 4);
            memcpy(to + 4, &b, 4);
            memcpy(to + n - 8, &c, 4);
            memcpy(to + n - 4, &d, 4);
            return;
        }
        memcpy(&a, from, 4);
        memcpy(&b, from + n - 4, 4);
        memcpy(to, &a, 4);
        memcpy(to + n - 4, &b, 4);
        return;
    }
    for (int i = 0; i < n; ++i)
        to[i] = from[i];
}

// The n bytes at a and b are equal; reads nothing outside them, like
// Scr_CopyText.
inline bool Scr_SameText(const char *a, const char *b, int n)
{
    if (n >= 16)
    {
        int i = 0;
        for (; i + 16 < n; i += 16)
        {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i));
            __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) != 0xFFFF)
                return false;
        }
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + n - 16));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + n - 16));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) == 0xFFFF;
    }
    if (n >= 4)
    {
        uint32_t a0, a1, b0, b1;
        memcpy(&a0, a, 4);
        memcpy(&b0, b, 4);
        memcpy(&a1, a + n - 4, 4);
        memcpy(&b1, b + n - 4, 4);
        if (n >= 8)
        {
            uint32_t a2, a3, b2, b3;
            memcpy(&a2, a + 4, 4);
            memcpy(&b2, b + 4, 4);
            memcpy(&a3, a + n - 8, 4);
            memcpy(&b3, b + n - 8, 4);
            return ((a0 ^ b0) | (a1 ^ b1) | (a2 ^ b2) | (a3 ^ b3)) == 0;
        }
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The stored string equals the text (its zero included).
inline bool Scr_StringMatches(int inst, const RefString *block, const ScrTextPieces &text)
{
    int length = Scr_PiecesLength(text);
    if ((Scr_LoadWord(block) >> REFSTRING_LENGTH_SHIFT) != ((unsigned)length & 0xFF))
        return false;
    // Up to 256 the length byte is the length; beyond, a shorter string may
    // share it, and its end must be found before reading that far.
    if (length > 256 && Scr_RecoverLength(inst, block) != length - 1)
        return false;
    return block->str[length - 1] == 0 && Scr_SameText(block->str, text.head, text.headLength) &&
           Scr_SameText(block->str + text.headLength, text.tail, text.tailLength);
}

// Searches bucket b's chain (b must be a head) for the text. A string found
// behind the head moves to the head and the former head string right behind
// it, so that repeated names are found at once.
unsigned Scr_FindInBucket(int inst, ScrStringHashEntry *entries, unsigned b, const ScrTextPieces &text)
{
    ScrStringHashEntry &head = entries[b];
    unsigned id = head.value;
    if (Scr_StringMatches(inst, Scr_Block(inst, id), text))
        return id;
    unsigned prev = b;
    for (unsigned e = Scr_EntryNext(head); e != b; prev = e, e = Scr_EntryNext(entries[e]))
    {
        id = entries[e].value;
        if (!Scr_StringMatches(inst, Scr_Block(inst, id), text))
            continue;
        if (prev != b)
        {
            Scr_SetEntryNext(entries[prev], Scr_EntryNext(entries[e]));
            Scr_SetEntryNext(entries[e], Scr_EntryNext(head));
            Scr_SetEntryNext(head, e);
        }
        entries[e].value = head.value;
        head.value = id;
        return id;
    }
    return 0;
}

// The word with one more reference. A count at its ceiling stays there (the
// string is then kept for good): one more would carry into the user flags.
inline uint32_t Scr_WordPlusOne(uint32_t word)
{
    return (word & REFSTRING_COUNT_MASK) == SCR_STRING_REF_SATURATED ? word : word + 1;
}

// The word with one reference less; a saturated count no longer tracks its
// references and never falls.
inline uint32_t Scr_WordMinusOne(uint32_t word)
{
    return (word & REFSTRING_COUNT_MASK) == SCR_STRING_REF_SATURATED ? word : word - 1;
}

void Scr_AddReference(RefString *block)
{
    uint32_t old = Scr_LoadWord(block);
    while (!__atomic_compare_exchange_n(&block->data, &old, Scr_WordPlusOne(old), false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE))
    {
    }
}

// Reference rules of interning an existing string: no user flag adds one
// reference for the caller; user flags add the single reference they own
// only when none of them is set yet. Test and change are one interlocked
// step, so a zone marking the same string meanwhile cannot add a second one.
void Scr_AddInternReference(RefString *block, unsigned userFlags)
{
    if (!userFlags)
    {
        Scr_AddReference(block);
        return;
    }
    uint32_t flags = (uint32_t)userFlags << REFSTRING_USER_SHIFT;
    uint32_t old = Scr_LoadWord(block);
    while (!(old & flags))
    {
        if (__atomic_compare_exchange_n(&block->data, &old, Scr_WordPlusOne(old | flags), false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE))
            return;
    }
}

void Scr_ClearUserFlags(RefString *block, unsigned userFlags)
{
    __atomic_and_fetch(&block->data, ~((uint32_t)userFlags << REFSTRING_USER_SHIFT), __ATOMIC_ACQ_REL);
}

// Free-list helpers: the list is doubly linked (next in word 0, previous in
// word 1) and circular through entry 0.
void Scr_UnlinkFreeEntry(ScrStringHashEntry *entries, unsigned index)
{
    unsigned prev = entries[index].value;
    unsigned next = Scr_EntryNext(entries[index]);
    Scr_SetEntryNext(entries[prev], next);
    entries[next].value = prev;
}

unsigned Scr_TakeFreeEntry(ScrStringHashEntry *entries)
{
    unsigned index = Scr_EntryNext(entries[0]);
    Scr_UnlinkFreeEntry(entries, index);
    entries[index].value = 0;
    return index;
}

void Scr_ReturnFreeEntry(ScrStringHashEntry *entries, unsigned index)
{
    unsigned first = Scr_EntryNext(entries[0]);
    entries[index].statusNext = SCR_HASH_STATE_FREE | first;
    entries[index].value = 0;
    entries[first].value = index;
    Scr_SetEntryNext(entries[0], index);
}

// Called with the lock held and the table full: leaves the lock, so that the
// Database thread is not shut out after the unwind, and raises.
[[noreturn]] void Scr_TableFull()
{
    Scr_UnlockStrings();
    Scr_DumpScriptThreads(SCRIPTINSTANCE_SERVER);
    Com_Error(ERR_DROP, "%s", SCR_TABLE_FULL_MESSAGE);
    Sys_Error("%s", SCR_TABLE_FULL_MESSAGE);   // an error always unwinds
}

// Removes id from bucket b's chain, with the lock held; false when it is not
// there. A head string's entry is taken over by the second string, if any,
// and the relocation marker then names the bucket.
bool Scr_RemoveFromChain(ScrStringTable *table, unsigned b, unsigned id)
{
    ScrStringHashEntry *entries = table->entries;
    ScrStringHashEntry &head = entries[b];
    if (Scr_EntryState(head) != SCR_HASH_STATE_HEAD)
        return false;
    if (head.value == id)
    {
        unsigned second = Scr_EntryNext(head);
        if (second != b)
        {
            // The second string moves into the head entry.
            head.value = entries[second].value;
            Scr_SetEntryNext(head, Scr_EntryNext(entries[second]));
            table->relocationMarker = b;
            Scr_ReturnFreeEntry(entries, second);
        }
        else
        {
            Scr_ReturnFreeEntry(entries, b);
        }
        return true;
    }
    unsigned prev = b;
    unsigned e = Scr_EntryNext(head);
    while (e != b && entries[e].value != id)
    {
        prev = e;
        e = Scr_EntryNext(entries[e]);
    }
    if (e == b)
        return false;
    Scr_SetEntryNext(entries[prev], Scr_EntryNext(entries[e]));
    Scr_ReturnFreeEntry(entries, e);
    return true;
}

// Entering bucket b takes a free entry unless b's own entry is free.
inline bool Scr_PlacementNeedsEntry(const ScrStringHashEntry *entries, unsigned b)
{
    return Scr_EntryState(entries[b]) != SCR_HASH_STATE_FREE;
}

// Puts the new string id at the head of bucket b, whose chain does not hold
// its text, with the lock held; a free entry is there when one is needed.
void Scr_PlaceString(ScrStringHashEntry *entries, unsigned b, unsigned id)
{
    ScrStringHashEntry &entry = entries[b];
    unsigned state = Scr_EntryState(entry);
    if (state == SCR_HASH_STATE_HEAD)
    {
        // New strings enter at the head; the former head string moves to a
        // free entry right behind it.
        unsigned f = Scr_TakeFreeEntry(entries);
        entries[f].statusNext = SCR_HASH_STATE_MOVABLE | Scr_EntryNext(entry);
        entries[f].value = entry.value;
        entry.statusNext = SCR_HASH_STATE_HEAD | f;
        entry.value = id;
    }
    else if (state == SCR_HASH_STATE_FREE)
    {
        Scr_UnlinkFreeEntry(entries, b);
        entry.statusNext = SCR_HASH_STATE_HEAD | b;
        entry.value = id;
    }
    else
    {
        // The bucket's entry holds a member of another chain: move it to a
        // free entry (its string id stays) and take the entry over.
        unsigned prev = Scr_EntryNext(entry);
        while (Scr_EntryNext(entries[prev]) != b)
            prev = Scr_EntryNext(entries[prev]);
        unsigned f = Scr_TakeFreeEntry(entries);
        entries[f].statusNext = SCR_HASH_STATE_MOVABLE | Scr_EntryNext(entry);
        entries[f].value = entry.value;
        Scr_SetEntryNext(entries[prev], f);
        entry.statusNext = SCR_HASH_STATE_HEAD | b;
        entry.value = id;
    }
}

// Allocates and fills the block of a new string, with the lock held; on an
// exhausted arena the lock is left before the failure is reported.
unsigned Scr_AllocStringBlock(int inst, const ScrTextPieces &text, unsigned userFlags, uint32_t hash)
{
    int length = Scr_PiecesLength(text);
    unsigned id = MT_TryAllocIndex(inst, length + REFSTRING_HEADER_SIZE);
    if (!id)
    {
        Scr_UnlockStrings();
        MT_ReportAllocFailure("MT_AllocIndex", length + REFSTRING_HEADER_SIZE, inst);
    }
    RefString *block = Scr_Block(inst, id);
    Scr_CopyText(block->str, text.head, text.headLength);
    Scr_CopyText(block->str + text.headLength, text.tail, text.tailLength);
    block->str[length - 1] = 0;
    scr_stringHashes[inst][id] = hash;
    __atomic_store_n(&block->data,
                     1u | (uint32_t)(userFlags & 0xFF) << REFSTRING_USER_SHIFT |
                         (uint32_t)(length & 0xFF) << REFSTRING_LENGTH_SHIFT,
                     __ATOMIC_RELEASE);
    return id;
}

// The sum of c[i] * 31^(length - 1 - i) over the signed characters, with
// 32-bit wrap-around: Horner's rule four characters at a time, so that the
// chain the processor waits on is one multiply per four characters while
// the group sums are worked out alongside.
inline uint32_t Scr_ShortHash(int length, const char *text)
{
    const signed char *c = reinterpret_cast<const signed char *>(text);
    uint32_t hash = 0;
    int i = 0;
    for (; i + 4 <= length; i += 4)
    {
        uint32_t group = (((uint32_t)c[i] * 31u + (uint32_t)c[i + 1]) * 31u + (uint32_t)c[i + 2]) * 31u +
                         (uint32_t)c[i + 3];
        hash = hash * (31u * 31u * 31u * 31u) + group;
    }
    for (; i < length; ++i)
        hash = hash * 31u + (uint32_t)c[i];
    return hash;
}

// The program never leaves the "C" locale, where tolower changes A-Z only:
// the same fold without a runtime call a letter.
void Scr_Lowercase(char *out, const char *text, int length)
{
    for (int i = 0; i < length; ++i)
    {
        const unsigned c = (unsigned char)text[i];
        out[i] = (char)(c - 'A' < 26u ? c + ('a' - 'A') : c);
    }
}
} // namespace

void Scr_InitStrings(int inst)
{
    // While the server table is open the dvars keep their texts in it (and
    // still hold them once it counts as closed); a table started afresh under
    // them would leave them holding ids it no longer has, and the next change
    // of a string dvar would release a string that is not there. Each
    // start-up of the engine in one process, as the test programs run them,
    // starts the table again.
    if (inst == SCRIPTINSTANCE_SERVER)
        Dvar_MoveStringsOutOfScriptTable();
    MT_InitArena(inst);
    Scr_LockStrings();
    ScrStringTable *table = &scr_stringTables[inst];
    ScrStringHashEntry *entries = table->entries;
    entries[0].statusNext = 1;
    entries[0].value = SCR_STRING_HASH_SIZE - 1;
    for (unsigned k = 1; k < SCR_STRING_HASH_SIZE; ++k)
    {
        entries[k].statusNext = (k + 1) % SCR_STRING_HASH_SIZE;
        entries[k].value = k - 1;
    }
    table->relocationMarker = 0;
    table->open = true;
    ++table->starts;
    Scr_UnlockStrings();
}

const ScrStringTable *Scr_GetStringTable(int inst)
{
    return &scr_stringTables[inst];
}

bool Scr_IsStringTableOpen(int inst)
{
    return scr_stringTables[inst].open;
}

void Scr_ClearStringTableOpenMarks()
{
    for (int inst = 0; inst < SCRIPTINSTANCE_COUNT; ++inst)
        scr_stringTables[inst].open = false;
}

const char *Scr_StringFromId(ScrStringId id, int inst)
{
    return id ? Scr_Block(inst, id)->str : nullptr;
}

RefString *Scr_GetRefString(ScrStringId id, int inst)
{
    return Scr_Block(inst, id);
}

int Scr_GetStringLength(ScrStringId id, int inst)
{
    return Scr_RecoverLength(inst, Scr_Block(inst, id));
}

unsigned Scr_GetStringRefCount(ScrStringId id, int inst)
{
    return Scr_LoadWord(Scr_Block(inst, id)) & REFSTRING_COUNT_MASK;
}

unsigned Scr_GetStringUsers(ScrStringId id, int inst)
{
    return (Scr_LoadWord(Scr_Block(inst, id)) >> REFSTRING_USER_SHIFT) & 0xFF;
}

namespace
{
// The hash before it is reduced to a bucket.
uint32_t Scr_HashWord(int length, const char *text)
{
    // Long texts are hashed four bytes at a time with their length, so
    // that texts of one length spread over the buckets and hashing stays
    // cheap: alternate words go to two independent lanes, which halves the
    // chain of multiplies the processor waits on. Only the table's
    // placement depends on the hash: no id, file or saved state does.
    if (length >= 256)
    {
        uint32_t even = (uint32_t)length * 0x9E3779B1u;
        uint32_t odd = even ^ 0x85EBCA6Bu;
        int i = 0;
        for (; i + 8 <= length; i += 8)
        {
            uint32_t words[2];
            memcpy(words, text + i, 8);
            even = (even ^ words[0]) * 0x01000193u;
            even ^= even >> 15;
            odd = (odd ^ words[1]) * 0x01000193u;
            odd ^= odd >> 15;
        }
        uint32_t hash = even ^ odd * 0x85EBCA6Bu;
        for (; i < length; ++i)
            hash = (hash ^ (uint8_t)text[i]) * 0x01000193u;
        hash ^= hash >> 13;
        return hash;
    }
    return Scr_ShortHash(length, text);
}

inline unsigned Scr_BucketOf(uint32_t hash)
{
    return hash % SCR_STRING_BUCKET_COUNT + 1;
}

// Finds or adds the text whose hash is given; reference rules as for
// Scr_InternStringOfLength, whose work this is.
ScrStringId Scr_InternPieces(int inst, const ScrTextPieces &text, unsigned userFlags, uint32_t hash)
{
    unsigned b = Scr_BucketOf(hash);
    ScrStringHashEntry *entries = scr_stringTables[inst].entries;
    Scr_LockStrings();
    if (Scr_EntryState(entries[b]) == SCR_HASH_STATE_HEAD)
    {
        unsigned id = Scr_FindInBucket(inst, entries, b, text);
        if (id)
        {
            Scr_AddInternReference(Scr_Block(inst, id), userFlags);
            Scr_UnlockStrings();
            return (ScrStringId)id;
        }
    }
    if (Scr_PlacementNeedsEntry(entries, b) && !Scr_EntryNext(entries[0]))
        Scr_TableFull();
    unsigned id = Scr_AllocStringBlock(inst, text, userFlags, hash);
    Scr_PlaceString(entries, b, id);
    Scr_UnlockStrings();
    return (ScrStringId)id;
}

// A joined text of 256 bytes or more takes the long hash, which reads the
// text whole: it is put together first.
__attribute__((noinline)) ScrStringId Scr_InternLongJoined(int inst, const char *head, int headLength,
                                                           const char *tail, int tailLength)
{
    int length = headLength + tailLength + 1;
    char local[SCR_MAX_LOWERCASE_LENGTH];
    std::unique_ptr<char[]> big;
    char *text = local;
    if (length > (int)sizeof(local))
    {
        MT_GetSize(length + REFSTRING_HEADER_SIZE, inst);   // refuses what no block holds
        big.reset(new char[length]);
        text = big.get();
    }
    memcpy(text, head, headLength);
    memcpy(text + headLength, tail, tailLength);
    text[length - 1] = 0;
    return Scr_InternStringOfLength(inst, text, 0, length);
}

// With the lock held: when the caller holds the only reference to the head
// string and no user does, and the joined text is new and needs a block of
// the same size, the head string becomes the joined one in place: it leaves
// its chain, its block takes the tail and it enters the joined text's
// bucket, with the caller's reference. Saves the new block and the freeing
// of the old one. False, with nothing changed, where it does not apply.
inline uint32_t Scr_SoleReferenceWord(int headLength)
{
    return 1u | (uint32_t)((headLength + 1) & 0xFF) << REFSTRING_LENGTH_SHIFT;
}

bool Scr_ExtendInPlace(int inst, ScrStringId head, int headLength, const ScrTextPieces &text, uint32_t hash)
{
    RefString *block = Scr_Block(inst, head);
    int length = Scr_PiecesLength(text);
    // No other reference or user can appear meanwhile: each is taken
    // under the lock or by a holder of another one.
    if (Scr_LoadWord(block) != Scr_SoleReferenceWord(headLength))
        return false;
    ScrStringTable *table = &scr_stringTables[inst];
    ScrStringHashEntry *entries = table->entries;
    unsigned b = Scr_BucketOf(hash);
    if (Scr_EntryState(entries[b]) == SCR_HASH_STATE_HEAD && Scr_FindInBucket(inst, entries, b, text))
        return false;
    if (!Scr_RemoveFromChain(table, Scr_BucketOf(scr_stringHashes[inst][head]), head))
        return false;
    Scr_CopyText(block->str + headLength, text.tail, text.tailLength);
    block->str[length - 1] = 0;
    __atomic_store_n(&block->data, 1u | (uint32_t)(length & 0xFF) << REFSTRING_LENGTH_SHIFT, __ATOMIC_RELEASE);
    scr_stringHashes[inst][head] = hash;
    // The entry that the removal gave back is there for the placement.
    Scr_PlaceString(entries, b, head);
    return true;
}

// The head string's text followed by the tail, whose short hash (zero
// included) is given; the tail's text need not end in a zero. The caller's
// reference to the head goes.
ScrStringId Scr_InternJoined(int inst, ScrStringId head, int headLength, const char *tail, int tailLength,
                             uint32_t tailHash)
{
    int length = headLength + tailLength + 1;
    const char *headText = Scr_Block(inst, head)->str;
    ScrStringId joined;
    if (length >= 256)
    {
        joined = Scr_InternLongJoined(inst, headText, headLength, tail, tailLength);
    }
    else
    {
        uint32_t hash = scr_stringHashes[inst][head] * scr_powersOf31.power[tailLength] + tailHash;
        ScrTextPieces text{headText, headLength, tail, tailLength};
        // Worth the lock only when the caller looks like the sole holder and
        // the block fits; the lock decides.
        if (Scr_LoadWord(Scr_Block(inst, head)) == Scr_SoleReferenceWord(headLength) &&
            MT_GetSize(length + REFSTRING_HEADER_SIZE, inst) == MT_GetSize(headLength + 1 + REFSTRING_HEADER_SIZE, inst))
        {
            Scr_LockStrings();
            bool extended = Scr_ExtendInPlace(inst, head, headLength, text, hash);
            Scr_UnlockStrings();
            if (extended)
                return head;
        }
        joined = Scr_InternPieces(inst, text, 0, hash);
    }
    Scr_ReleaseString(head, inst);
    return joined;
}
} // namespace

unsigned Scr_HashString(int length, const char *text)
{
    return Scr_BucketOf(Scr_HashWord(length, text));
}

ScrStringId Scr_FindStringOfLength(int inst, const char *text, int length)
{
    unsigned b = Scr_HashString(length, text);
    ScrTextPieces pieces{text, length - 1, text, 0};
    ScrStringHashEntry *entries = scr_stringTables[inst].entries;
    Scr_LockStrings();
    unsigned id = 0;
    if (Scr_EntryState(entries[b]) == SCR_HASH_STATE_HEAD)
        id = Scr_FindInBucket(inst, entries, b, pieces);
    Scr_UnlockStrings();
    return (ScrStringId)id;
}

ScrStringId Scr_FindString(const char *text, int inst)
{
    return Scr_FindStringOfLength(inst, text, (int)strlen(text) + 1);
}

ScrStringId Scr_FindLowercaseString(const char *text, int inst)
{
    int length = (int)strlen(text) + 1;
    if (length > SCR_MAX_LOWERCASE_LENGTH)
        return 0;
    char lower[SCR_MAX_LOWERCASE_LENGTH];
    Scr_Lowercase(lower, text, length);
    return Scr_FindStringOfLength(inst, lower, length);
}

ScrStringId Scr_InternStringOfLength(int inst, const char *text, unsigned userFlags, int length)
{
    // A text too long for any block is refused before the lock is taken.
    MT_GetSize(length + REFSTRING_HEADER_SIZE, inst);
    return Scr_InternPieces(inst, ScrTextPieces{text, length - 1, text, 0}, userFlags, Scr_HashWord(length, text));
}

ScrStringId Scr_InternConcatString(int inst, ScrStringId a, int lengthA, ScrStringId b, int lengthB)
{
    return Scr_InternJoined(inst, a, lengthA, Scr_Block(inst, b)->str, lengthB, scr_stringHashes[inst][b]);
}

ScrStringId Scr_InternConcatText(int inst, ScrStringId a, int lengthA, const char *tail, int tailLength)
{
    uint32_t tailHash = tailLength < 256 ? Scr_ShortHash(tailLength, tail) * 31u : 0;
    return Scr_InternJoined(inst, a, lengthA, tail, tailLength, tailHash);
}

ScrStringId Scr_InternString(const char *text, int inst, unsigned userFlags)
{
    return Scr_InternStringOfLength(inst, text, userFlags, (int)strlen(text) + 1);
}

ScrStringId Scr_InternLowercaseStringOfLength(int inst, const char *text, unsigned userFlags, int length)
{
    if (length > SCR_MAX_LOWERCASE_LENGTH)
        Com_Error(ERR_DROP, "max string length exceeded: \"%s\"", text);
    char lower[SCR_MAX_LOWERCASE_LENGTH];
    Scr_Lowercase(lower, text, length);
    return Scr_InternStringOfLength(inst, lower, userFlags, length);
}

ScrStringId Scr_InternLowercaseString(const char *text)
{
    return Scr_InternLowercaseStringOfLength(SCRIPTINSTANCE_SERVER, text, 0, (int)strlen(text) + 1);
}

ScrStringId Scr_LowercaseStringId(int inst, ScrStringId id, unsigned userFlags)
{
    const char *text = Scr_StringFromId(id, inst);
    int length = Scr_GetStringLength(id, inst) + 1;
    if (length > SCR_MAX_LOWERCASE_LENGTH)
        return id;
    char lower[SCR_MAX_LOWERCASE_LENGTH];
    Scr_Lowercase(lower, text, length);
    ScrStringId lowerId = Scr_InternStringOfLength(inst, lower, userFlags, length);
    Scr_ReleaseString(id, inst);
    return lowerId;
}

ScrStringId Scr_InternConstString(const char *text, int inst)
{
    return Scr_InternString(text, inst, SCR_STRING_USER_CONST);
}

int Scr_IntToText(int value, char *out)
{
    // The "%i" form, written backwards and moved to the front.
    char digits[SCR_INT_TEXT_SIZE];
    char *p = digits + sizeof(digits);
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    do
    {
        *--p = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--p = '-';
    int length = (int)(digits + sizeof(digits) - p);
    for (int i = 0; i < length; ++i)
        out[i] = p[i];
    out[length] = 0;
    return length;
}

ScrStringId Scr_InternIntString(int value, int inst)
{
    char text[SCR_INT_TEXT_SIZE];
    int length = Scr_IntToText(value, text);
    return Scr_InternStringOfLength(inst, text, 0, length + 1);
}

ScrStringId Scr_InternFloatString(float value, int inst)
{
    char text[128];
    snprintf(text, sizeof(text), "%g", (double)value);
    return Scr_InternString(text, inst, 0);
}

ScrStringId Scr_InternVectorString(const Vec3 &vector, int inst)
{
    char text[128];
    snprintf(text, sizeof(text), "(%g, %g, %g)", (double)vector.x, (double)vector.y, (double)vector.z);
    return Scr_InternString(text, inst, 0);
}

void Scr_CanonicalFilename(const char *text, char *out)
{
    int written = 0;
    bool partStart = true;
    for (const unsigned char *in = reinterpret_cast<const unsigned char *>(text); *in; ++in)
    {
        unsigned c = *in;
        if (c == '/' || c == '\\')
        {
            // Leading separators and runs of them collapse into one '/'.
            if (partStart)
                continue;
            c = '/';
            partStart = true;
        }
        else if (c < 32)
        {
            partStart = true;
            continue;
        }
        else
        {
            c = (unsigned)tolower((int)c);
            partStart = false;
        }
        if (written == SCR_MAX_FILENAME_LENGTH - 1)
            Com_Error(ERR_DROP, "Filename '%s' exceeds maximum length of %d", text, SCR_MAX_FILENAME_LENGTH);
        out[written++] = (char)c;
    }
    out[written] = 0;
}

ScrStringId Scr_InternCanonicalFilename(int inst, const char *text)
{
    char canonical[SCR_MAX_FILENAME_LENGTH];
    Scr_CanonicalFilename(text, canonical);
    return Scr_InternString(canonical, inst, 0);
}

void Scr_AddStringUser(unsigned userFlags, RefString *block)
{
    uint32_t flags = (uint32_t)userFlags << REFSTRING_USER_SHIFT;
    uint32_t old = Scr_LoadWord(block);
    while (!__atomic_compare_exchange_n(&block->data, &old, Scr_WordPlusOne(old | flags), false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE))
    {
    }
}

void Scr_AddRefToStringId(ScrStringId id, int inst)
{
    Scr_AddReference(Scr_Block(inst, id));
}

void Scr_AddStringUserForZone(ScrStringId id)
{
    if (id)
        Scr_AddInternReference(Scr_Block(SCRIPTINSTANCE_SERVER, id), SCR_STRING_USER_ZONE);
}

void Scr_TransferRefToUser(ScrStringId id, unsigned userFlags, int inst)
{
    RefString *block = Scr_Block(inst, id);
    uint32_t flags = (uint32_t)userFlags << REFSTRING_USER_SHIFT;
    uint32_t old = Scr_LoadWord(block);
    for (;;)
    {
        // The user already holds a reference: the caller's one goes (the
        // count stays above zero). Otherwise it becomes the user's.
        uint32_t word = (old & flags) ? Scr_WordMinusOne(old) : (old | flags);
        if (__atomic_compare_exchange_n(&block->data, &old, word, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return;
    }
}

// A release that finds no reference, or the block freed (the memory tree
// keeps its links where the count was), was made by a caller that never
// owned one; going on would write into the tree's links. The string may be
// in use elsewhere under a stale id: the process ends.
[[noreturn]] static void Scr_ReportReleaseWithoutReference(ScrStringId id, int inst)
{
    Sys_Error("Scr_ReleaseString: string %u of script instance %d has no reference to release", (unsigned)id, inst);
}

void Scr_ReleaseString(ScrStringId id, int inst)
{
    RefString *block = Scr_Block(inst, id);
    if (MT_IsFreeStart(inst, id))
        Scr_ReportReleaseWithoutReference(id, inst);
    uint32_t old = Scr_LoadWord(block);
    uint32_t word;
    do
    {
        if (!(old & REFSTRING_COUNT_MASK))
            Scr_ReportReleaseWithoutReference(id, inst);
        word = Scr_WordMinusOne(old);
    } while (!__atomic_compare_exchange_n(&block->data, &old, word, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE));
    // The freeing step finds the length again under the lock.
    if (!(word & REFSTRING_COUNT_MASK))
        Scr_FreeString(inst, id, block, 0);
}

void Scr_FreeString(int inst, ScrStringId id, RefString *block, int length)
{
    ScrStringTable *table = &scr_stringTables[inst];
    Scr_LockStrings();
    // Another thread may have interned the text again since the count fell,
    // or even released and freed it: only a string that still has no
    // reference and is still in its chain is freed, with the length its
    // block shows now.
    if (Scr_LoadWord(block) & REFSTRING_COUNT_MASK)
    {
        Scr_UnlockStrings();
        return;
    }
    int textLength = Scr_RecoverLength(inst, block);
    if (textLength < 0)
    {
        Scr_UnlockStrings();
        return;
    }
    length = textLength + 1;
    // The hash kept for the id is its text's while the id is in the table;
    // an id not in the table is found in no chain either way.
    if (!Scr_RemoveFromChain(table, Scr_BucketOf(scr_stringHashes[inst][id]), id))
    {
        Scr_UnlockStrings();
        return;
    }
    // A refused block is reported once the lock is left, so that the error
    // does not unwind with the table shut to other threads.
    bool freed = MT_TryFreeIndex(length + REFSTRING_HEADER_SIZE, inst, id);
    Scr_UnlockStrings();
    if (!freed)
        MT_ReportFreeFailure(length + REFSTRING_HEADER_SIZE, inst, id);
}

void Scr_ReplaceString(int inst, ScrStringId newId, uint16_t *slot)
{
    if (newId)
        Scr_AddReference(Scr_Block(inst, newId));
    if (*slot)
        Scr_ReleaseString(*slot, inst);
    *slot = newId;
}

void Scr_SetStringFromText(const char *text, uint16_t *slot)
{
    if (*slot)
        Scr_ReleaseString(*slot, SCRIPTINSTANCE_SERVER);
    *slot = Scr_InternString(text, SCRIPTINSTANCE_SERVER, 0);
}

void Scr_ReleaseStringsOfUser(int inst, unsigned userFlags)
{
    ScrStringTable *table = &scr_stringTables[inst];
    ScrStringHashEntry *entries = table->entries;
    Scr_LockStrings();
    for (unsigned i = 1; i < SCR_STRING_HASH_SIZE; ++i)
    {
        for (;;)
        {
            if (Scr_EntryState(entries[i]) == SCR_HASH_STATE_FREE)
                break;
            ScrStringId id = (ScrStringId)entries[i].value;
            RefString *block = Scr_Block(inst, id);
            if (!((Scr_LoadWord(block) >> REFSTRING_USER_SHIFT) & userFlags))
                break;
            Scr_ClearUserFlags(block, userFlags);
            table->relocationMarker = 0;
            Scr_ReleaseString(id, inst);
            // When a chain member moved into this entry, look at it again.
            if (!table->relocationMarker || Scr_EntryState(entries[i]) == SCR_HASH_STATE_FREE)
                break;
        }
    }
    Scr_UnlockStrings();
}

void Scr_ShiftZoneStringUser()
{
    const int inst = SCRIPTINSTANCE_SERVER;
    ScrStringHashEntry *entries = scr_stringTables[inst].entries;
    const uint32_t zone = (uint32_t)SCR_STRING_USER_ZONE << REFSTRING_USER_SHIFT;
    const uint32_t unloading = (uint32_t)SCR_STRING_USER_UNLOADING << REFSTRING_USER_SHIFT;
    Scr_LockStrings();
    for (unsigned i = 1; i < SCR_STRING_HASH_SIZE; ++i)
    {
        if (Scr_EntryState(entries[i]) == SCR_HASH_STATE_FREE)
            continue;
        RefString *block = Scr_Block(inst, entries[i].value);
        uint32_t old = Scr_LoadWord(block);
        while ((old & zone) && !__atomic_compare_exchange_n(&block->data, &old, (old & ~zone) | unloading, false,
                                                            __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        {
        }
    }
    Scr_UnlockStrings();
}
