// The dvar table: the fixed pool, the name hash, the sorted index, the
// table's reader-writer lock and registration.
#include "core/dvar_local.h"

#include <emmintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/com_error.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/rw_lock.h"
#include "script/script.h"

int dvar_modifiedFlags;
const Dvar *sv_cheats;
const Dvar *sv_restoreDvars;

static Dvar s_dvarPool[DVAR_MAX_COUNT];
static int s_dvarCount;
static unsigned s_dvarGeneration;
static Dvar *s_sortedDvars[DVAR_MAX_COUNT];
static bool s_areDvarsSorted;
static Dvar *s_dvarHashTable[DVAR_HASH_SIZE];
static RwSpinLock s_dvarLock;
static bool s_isDvarSystemActive;

// ---------------------------------------------------------------------------
// String store. Texts are shared by content and counted; the count is the
// number of distinct holders (a record holds one reference per distinct text
// among its values, plus its external name). Once the server instance's
// script string table is open, texts are interned there, so scripts and
// dvars share one copy of each text. Texts interned before that (the dvars
// of the earliest start-up) live in a small store of their own; a text's
// address tells which of the two holds it.

struct DvarStoredString
{
    DvarStoredString *next;
    int refCount;
    char text[1];
};

enum { DVAR_STRING_BUCKETS = 1024 };
static DvarStoredString *s_stringBuckets[DVAR_STRING_BUCKETS];
static RwSpinLock s_stringLock;

static unsigned Dvar_StringBucket(const char *text)
{
    unsigned h = 5381;
    for (const unsigned char *p = (const unsigned char *)text; *p; ++p)
        h = h * 33 + *p;
    return h & (DVAR_STRING_BUCKETS - 1);
}

static bool Dvar_IsScriptString(const char *text)
{
    const char *base = mt_arenaBase[SCRIPTINSTANCE_SERVER];
    return base && text >= base && text < base + (size_t)MT_NODE_COUNT * MT_NODE_SIZE;
}

// A text of the dvar store, with one more reference.
static const char *Dvar_StoreString(const char *text)
{
    unsigned bucket = Dvar_StringBucket(text);
    RwSpinLock_LockWrite(&s_stringLock);
    DvarStoredString *node;
    for (node = s_stringBuckets[bucket]; node; node = node->next)
    {
        if (strcmp(node->text, text) == 0)
            break;
    }
    if (node)
    {
        ++node->refCount;
    }
    else
    {
        size_t length = strlen(text);
        node = (DvarStoredString *)malloc(offsetof(DvarStoredString, text) + length + 1);
        if (!node)
        {
            RwSpinLock_UnlockWrite(&s_stringLock);
            Sys_OutOfMemError();
        }
        memcpy(node->text, text, length + 1);
        node->refCount = 1;
        node->next = s_stringBuckets[bucket];
        s_stringBuckets[bucket] = node;
    }
    RwSpinLock_UnlockWrite(&s_stringLock);
    return node->text;
}

const char *Dvar_InternString(const char *text)
{
    if (!text)
        text = "";
    if (Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
    {
        ScrStringId id = Scr_InternStringOfLength(SCRIPTINSTANCE_SERVER, text, 0, (int)strlen(text) + 1);
        return Scr_StringFromId(id, SCRIPTINSTANCE_SERVER);
    }
    return Dvar_StoreString(text);
}

void Dvar_ReleaseString(const char *text)
{
    if (!text)
        return;
    if (Dvar_IsScriptString(text))
    {
        const char *block = text - offsetof(RefString, str);
        Scr_ReleaseString((ScrStringId)((block - mt_arenaBase[SCRIPTINSTANCE_SERVER]) / MT_NODE_SIZE),
                          SCRIPTINSTANCE_SERVER);
        return;
    }
    DvarStoredString *node = (DvarStoredString *)(text - offsetof(DvarStoredString, text));
    unsigned bucket = Dvar_StringBucket(text);
    RwSpinLock_LockWrite(&s_stringLock);
    if (--node->refCount == 0)
    {
        for (DvarStoredString **link = &s_stringBuckets[bucket]; *link; link = &(*link)->next)
        {
            if (*link == node)
            {
                *link = node->next;
                free(node);
                break;
            }
        }
    }
    RwSpinLock_UnlockWrite(&s_stringLock);
}

// Sets the three string values of a dvar. A text equal to one the record
// already holds (or to one assigned in this call) reuses that pointer without
// a new reference; old texts that no value holds any more are released once.
void Dvar_AssignStringValues(Dvar *dvar, const char *current, const char *latched, const char *reset)
{
    const char *old[3] = {nullptr, nullptr, nullptr};
    if (dvar->type == DVAR_TYPE_STRING)
    {
        old[0] = dvar->current.string;
        old[1] = dvar->latched.string;
        old[2] = dvar->reset.string;
    }
    const char *want[3] = {current ? current : "", latched ? latched : "", reset ? reset : ""};
    const char *result[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < i && !result[i]; ++j)
        {
            if (strcmp(result[j], want[i]) == 0)
                result[i] = result[j];
        }
        for (int k = 0; k < 3 && !result[i]; ++k)
        {
            if (old[k] && strcmp(old[k], want[i]) == 0)
                result[i] = old[k];
        }
        if (!result[i])
            result[i] = Dvar_InternString(want[i]);
    }
    for (int k = 0; k < 3; ++k)
    {
        if (!old[k])
            continue;
        bool seen = false;
        for (int j = 0; j < k; ++j)
            seen = seen || old[j] == old[k];
        for (int j = 0; j < 3; ++j)
            seen = seen || result[j] == old[k];
        if (!seen)
            Dvar_ReleaseString(old[k]);
    }
    dvar->current.string = result[0];
    dvar->latched.string = result[1];
    dvar->reset.string = result[2];
}

// Releases every distinct text among the three values of a string dvar.
static void Dvar_ReleaseStringValues(Dvar *dvar)
{
    if (dvar->type != DVAR_TYPE_STRING)
        return;
    const char *held[3] = {dvar->current.string, dvar->latched.string, dvar->reset.string};
    for (int k = 0; k < 3; ++k)
    {
        bool seen = false;
        for (int j = 0; j < k; ++j)
            seen = seen || held[j] == held[k];
        if (!seen)
            Dvar_ReleaseString(held[k]);
    }
    dvar->current.string = nullptr;
    dvar->latched.string = nullptr;
    dvar->reset.string = nullptr;
}

// ---------------------------------------------------------------------------
// Table and lookup.

// The sum the bucket is taken from: each lower-cased character (as a signed
// byte) times its index plus 119. Names that differ by swapped characters
// often have the same sum, so lookups keep a second hash of the name beside
// each record (a polynomial over the same lower-cased characters, from the
// same pass) and compare only names whose second hash matches.
static uint32_t Dvar_NameSum(const char *name, int *length, uint32_t *tag)
{
    uint32_t sum = 0;
    uint32_t poly = 0;
    int i = 0;
    for (; name[i]; ++i)
    {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        sum += (uint32_t)((int)(signed char)c * (i + 119));
        poly = poly * 33 + (unsigned char)c;
    }
    *length = i;
    *tag = poly;
    return sum;
}

static uint32_t Dvar_NameSum(const char *name)
{
    int length;
    uint32_t tag;
    return Dvar_NameSum(name, &length, &tag);
}

int Dvar_GenerateHashValue(const char *name)
{
    if (!name)
    {
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "null name in generateHashValue");
    }
    return (int)(Dvar_NameSum(name) & (DVAR_HASH_SIZE - 1));
}

bool Dvar_IsInitialized()
{
    return s_isDvarSystemActive;
}

// The lookup's view of each bucket: blocks of 16 second hashes and their
// records, searched four at a time; a name is compared only where its second
// hash and its length match. The blocks come from a fixed pool that holds every record even
// when each bucket's last block is nearly empty.
enum
{
    DVAR_LOOKUP_BLOCK_SIZE = 16,
    DVAR_LOOKUP_BLOCK_COUNT = DVAR_MAX_COUNT / DVAR_LOOKUP_BLOCK_SIZE + DVAR_HASH_SIZE,
};

struct alignas(16) DvarLookupBlock
{
    uint32_t tags[DVAR_LOOKUP_BLOCK_SIZE];
    Dvar *dvars[DVAR_LOOKUP_BLOCK_SIZE];
    uint8_t lengths[DVAR_LOOKUP_BLOCK_SIZE];   // of the names, 255 for 255 and longer
    DvarLookupBlock *next;
    int count;
};

static DvarLookupBlock s_lookupBlocks[DVAR_LOOKUP_BLOCK_COUNT];
static int s_lookupBlocksUsed;
static DvarLookupBlock *s_lookupBuckets[DVAR_HASH_SIZE];

// Under the write lock.
static void Dvar_AddToLookup(Dvar *dvar, uint32_t sum, uint32_t tag, int length)
{
    DvarLookupBlock **head = &s_lookupBuckets[sum & (DVAR_HASH_SIZE - 1)];
    DvarLookupBlock *block = *head;
    if (!block || block->count == DVAR_LOOKUP_BLOCK_SIZE)
    {
        block = &s_lookupBlocks[s_lookupBlocksUsed++];
        block->count = 0;
        block->next = *head;
        *head = block;
    }
    block->tags[block->count] = tag;
    block->dvars[block->count] = dvar;
    block->lengths[block->count] = (uint8_t)(length < 255 ? length : 255);
    ++block->count;
}

static void Dvar_ClearLookup()
{
    memset(s_lookupBuckets, 0, sizeof(s_lookupBuckets));
    s_lookupBlocksUsed = 0;
}

// Equal ignoring the case of ASCII letters, as I_stricmp compares; both
// names have the given length. The spelling asked for is mostly the
// registered one, so four characters are compared at a time and only a
// step that differs is folded.
static bool Dvar_FoldedEqual(const char *a, const char *b, int count)
{
    for (int k = 0; k < count; ++k)
    {
        int ca = (unsigned char)a[k];
        int cb = (unsigned char)b[k];
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return false;
    }
    return true;
}

static bool Dvar_NamesMatch(const char *a, const char *b, int length)
{
    int i = 0;
    for (; i + 4 <= length; i += 4)
    {
        uint32_t wa;
        uint32_t wb;
        memcpy(&wa, a + i, 4);
        memcpy(&wb, b + i, 4);
        if (wa != wb && !Dvar_FoldedEqual(a + i, b + i, 4))
            return false;
    }
    return Dvar_FoldedEqual(a + i, b + i, length - i);
}

Dvar *Dvar_FindMalleableVar(const char *name)
{
    if (!name)
        Dvar_GenerateHashValue(name);   // raises the null-name error
    int length;
    uint32_t tag;
    const uint32_t sum = Dvar_NameSum(name, &length, &tag);
    const __m128i want = _mm_set1_epi32((int)tag);
    Dvar *found = nullptr;
    RwSpinLock_LockRead(&s_dvarLock);
    for (const DvarLookupBlock *block = s_lookupBuckets[sum & (DVAR_HASH_SIZE - 1)]; block && !found;
         block = block->next)
    {
        unsigned mask = 0;
        for (int k = 0; k < DVAR_LOOKUP_BLOCK_SIZE; k += 4)
        {
            __m128i tags = _mm_load_si128((const __m128i *)&block->tags[k]);
            mask |= (unsigned)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(tags, want))) << k;
        }
        mask &= (1u << block->count) - 1;
        while (mask)
        {
            int i = __builtin_ctz(mask);
            const char *candidate = block->dvars[i]->name;
            // Names of 255 characters and more are compared as strings.
            if (length < 255 ? block->lengths[i] == length && Dvar_NamesMatch(name, candidate, length)
                             : !I_stricmp(name, candidate))
            {
                found = block->dvars[i];
                break;
            }
            mask &= mask - 1;
        }
    }
    RwSpinLock_UnlockRead(&s_dvarLock);
    return found;
}

const Dvar *Dvar_FindVar(const char *name)
{
    return Dvar_FindMalleableVar(name);
}

bool Dvar_IsValidName(const char *name)
{
    if (!name)
        return false;
    for (const char *p = name; *p; ++p)
    {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool Dvar_CheatsDisabled()
{
    return sv_cheats && !sv_cheats->current.enabled;
}

DvarValue Dvar_UsedComponents(DvarType type, DvarValue value)
{
    DvarValue used;
    memset(&used, 0, sizeof(used));
    switch (type)
    {
    case DVAR_TYPE_BOOL:
        used.enabled = value.color[0] != 0;
        break;
    case DVAR_TYPE_FLOAT:
        used.value = value.value;
        break;
    case DVAR_TYPE_VEC2:
        used.vector[0] = value.vector[0];
        used.vector[1] = value.vector[1];
        break;
    case DVAR_TYPE_VEC3:
        used.vector[0] = value.vector[0];
        used.vector[1] = value.vector[1];
        used.vector[2] = value.vector[2];
        break;
    case DVAR_TYPE_INT:
    case DVAR_TYPE_ENUM:
        used.integer = value.integer;
        break;
    case DVAR_TYPE_STRING:
        used.string = value.string;
        break;
    default:
        used = value;
        break;
    }
    return used;
}

// ---------------------------------------------------------------------------
// Registration.

Dvar *Dvar_RegisterNew(const char *name, DvarType type, uint16_t flags, const char *description, DvarValue value,
                       DvarLimits domain)
{
    // The hash and interning may raise an error (a full string table), so
    // both are done before the lock: an error never leaves the table locked.
    int hash = Dvar_GenerateHashValue(name);
    int nameLength;
    uint32_t nameTag;
    const uint32_t nameSum = Dvar_NameSum(name, &nameLength, &nameTag);
    const char *recordName = (flags & DVAR_EXTERNAL) ? Dvar_InternString(name) : name;
    const char *text = nullptr;
    if (type == DVAR_TYPE_STRING)
        text = Dvar_InternString(value.string ? value.string : "");

    RwSpinLock_LockWrite(&s_dvarLock);
    if (s_dvarCount >= DVAR_MAX_COUNT)
    {
        RwSpinLock_UnlockWrite(&s_dvarLock);
        Dvar_ReleaseString(text);
        if (recordName != name)
            Dvar_ReleaseString(recordName);
        Com_Error(ERR_FATAL, "Can't create dvar '%s': %i dvars already exist", name, DVAR_MAX_COUNT);
    }
    Dvar *dvar = &s_dvarPool[s_dvarCount];
    s_sortedDvars[s_dvarCount] = dvar;
    ++s_dvarCount;
    ++s_dvarGeneration;
    s_areDvarsSorted = false;

    memset(dvar, 0, sizeof(*dvar));
    dvar->type = type;
    dvar->name = recordName;
    if (type == DVAR_TYPE_STRING)
    {
        dvar->current.string = text;
        dvar->latched.string = text;
        dvar->reset.string = text;
    }
    else
    {
        DvarValue used = Dvar_UsedComponents(type, value);
        dvar->current = used;
        dvar->latched = used;
        dvar->reset = used;
    }
    dvar->domain = domain;
    dvar->flags = flags;
    dvar->modified = 0;
    dvar->description = description;
    dvar->hashNext = s_dvarHashTable[hash];
    s_dvarHashTable[hash] = dvar;
    Dvar_AddToLookup(dvar, nameSum, nameTag, nameLength);
    RwSpinLock_UnlockWrite(&s_dvarLock);
    return dvar;
}

// Re-types an external dvar to the type of a registration. The values first
// become texts; the current text then converts to the new type unless the
// registration forbids outside values (read-only, or cheat-protected without
// cheats), in which case the registration's default wins.
static void Dvar_ConvertExternal(Dvar *dvar, DvarType type, uint16_t flags, DvarValue value, DvarLimits domain)
{
    // A value kept from a saved game belongs to the old type.
    if (dvar->hasSavedValue)
    {
        if (dvar->type == DVAR_TYPE_STRING)
            Dvar_ReleaseString(dvar->saved.string);
        dvar->saved.string = nullptr;
        dvar->hasSavedValue = 0;
    }
    if (dvar->type != DVAR_TYPE_STRING)
    {
        char texts[3][1024];
        const DvarValue *values[3] = {&dvar->current, &dvar->latched, &dvar->reset};
        for (int i = 0; i < 3; ++i)
        {
            strncpy(texts[i], Dvar_ValueToString(dvar, *values[i]), sizeof(texts[i]) - 1);
            texts[i][sizeof(texts[i]) - 1] = 0;
        }
        Dvar_AssignStringValues(dvar, texts[0], texts[1], texts[2]);
        dvar->type = DVAR_TYPE_STRING;
    }

    bool useDefault = (flags & DVAR_READ_ONLY) || ((flags & DVAR_CHEAT_PROTECTED) && Dvar_CheatsDisabled());
    if (type == DVAR_TYPE_STRING)
    {
        const char *defaultText = value.string ? value.string : "";
        char currentText[1024];
        strncpy(currentText, useDefault ? defaultText : dvar->current.string, sizeof(currentText) - 1);
        currentText[sizeof(currentText) - 1] = 0;
        Dvar_AssignStringValues(dvar, currentText, currentText, defaultText);
    }
    else
    {
        DvarValue current;
        if (useDefault)
        {
            current = value;
        }
        else
        {
            current = Dvar_StringToValue(type, domain, dvar->current.string);
            current = Dvar_ClampValueToDomain(type, current, value, domain);
        }
        Dvar_ReleaseStringValues(dvar);
        dvar->type = type;
        dvar->current = Dvar_UsedComponents(type, current);
        dvar->latched = dvar->current;
        dvar->reset = Dvar_UsedComponents(type, value);
    }
    dvar->type = type;
    dvar->domain = domain;
    dvar_modifiedFlags |= flags;
}

void Dvar_Reregister(Dvar *dvar, const char *name, DvarType type, uint16_t flags, const char *description,
                     DvarValue value, DvarLimits domain)
{
    if ((dvar->flags & DVAR_EXTERNAL) && !(flags & DVAR_EXTERNAL))
    {
        Dvar_ConvertExternal(dvar, type, flags, value, domain);
        Dvar_ReleaseString(dvar->name);
        dvar->flags &= ~DVAR_EXTERNAL;
        dvar->name = name;
    }
    else if ((dvar->flags & DVAR_EXTERNAL) && dvar->type != type)
    {
        Dvar_ConvertExternal(dvar, type, flags, value, domain);
    }

    dvar->flags |= flags;
    if (description)
        dvar->description = description;

    if ((dvar->flags & DVAR_CHEAT_PROTECTED) && Dvar_CheatsDisabled())
    {
        Dvar_SetVariant(dvar, dvar->reset, DVAR_SOURCE_INTERNAL);
        Dvar_SetLatchedValue(dvar, dvar->reset);
    }
    if (dvar->flags & DVAR_LATCHED)
        Dvar_SetVariant(dvar, dvar->latched, DVAR_SOURCE_INTERNAL);
}

// Passwords of other subsystems' dvars: they are secret whoever registers
// them, so that no dump or list writes them into a log.
static uint16_t Dvar_SecretFlagOfName(const char *name)
{
    static const char *const kPasswords[] = {"sv_privatePassword", "g_password", "net_socksPassword"};
    for (const char *password : kPasswords)
    {
        if (!I_stricmp(name, password))
            return DVAR_SECRET;
    }
    return 0;
}

const Dvar *Dvar_RegisterVariant(const char *name, DvarType type, uint16_t flags, DvarValue value, DvarLimits domain,
                                 const char *description)
{
    flags = (uint16_t)(flags | Dvar_SecretFlagOfName(name));
    Dvar *dvar = Dvar_FindMalleableVar(name);
    if (!dvar)
        return Dvar_RegisterNew(name, type, flags, description, value, domain);
    Dvar_Reregister(dvar, name, type, flags, description, value, domain);
    return dvar;
}

static DvarValue Dvar_NoValue()
{
    DvarValue value;
    memset(&value, 0, sizeof(value));
    return value;
}

static DvarLimits Dvar_NoDomain()
{
    DvarLimits domain;
    memset(&domain, 0, sizeof(domain));
    return domain;
}

static DvarLimits Dvar_FloatDomain(float min, float max)
{
    DvarLimits domain = Dvar_NoDomain();
    domain.value.min = min;
    domain.value.max = max;
    return domain;
}

const Dvar *Dvar_RegisterBool(const char *name, bool value, uint16_t flags, const char *description)
{
    DvarValue v = Dvar_NoValue();
    v.enabled = value;
    return Dvar_RegisterVariant(name, DVAR_TYPE_BOOL, flags, v, Dvar_NoDomain(), description);
}

const Dvar *Dvar_RegisterInt(const char *name, int value, int min, int max, uint16_t flags, const char *description)
{
    DvarValue v = Dvar_NoValue();
    v.integer = value;
    DvarLimits domain = Dvar_NoDomain();
    domain.integer.min = min;
    domain.integer.max = max;
    return Dvar_RegisterVariant(name, DVAR_TYPE_INT, flags, v, domain, description);
}

const Dvar *Dvar_RegisterFloat(const char *name, float value, float min, float max, uint16_t flags,
                               const char *description)
{
    DvarValue v = Dvar_NoValue();
    v.value = value;
    return Dvar_RegisterVariant(name, DVAR_TYPE_FLOAT, flags, v, Dvar_FloatDomain(min, max), description);
}

const Dvar *Dvar_RegisterVec2(const char *name, float x, float y, float min, float max, uint16_t flags,
                              const char *description)
{
    DvarValue v = Dvar_NoValue();
    v.vector[0] = x;
    v.vector[1] = y;
    return Dvar_RegisterVariant(name, DVAR_TYPE_VEC2, flags, v, Dvar_FloatDomain(min, max), description);
}

const Dvar *Dvar_RegisterVec3(const char *name, float x, float y, float z, float min, float max, uint16_t flags,
                              const char *description)
{
    DvarValue v = Dvar_NoValue();
    v.vector[0] = x;
    v.vector[1] = y;
    v.vector[2] = z;
    return Dvar_RegisterVariant(name, DVAR_TYPE_VEC3, flags, v, Dvar_FloatDomain(min, max), description);
}

const Dvar *Dvar_RegisterVec4(const char *name, float x, float y, float z, float w, uint16_t flags,
                              const char *description)
{
    DvarValue v = Dvar_NoValue();
    v.vector[0] = x;
    v.vector[1] = y;
    v.vector[2] = z;
    v.vector[3] = w;
    return Dvar_RegisterVariant(name, DVAR_TYPE_VEC4, flags, v, Dvar_FloatDomain(0.0f, 1.0f), description);
}

const Dvar *Dvar_RegisterString(const char *name, const char *value, uint16_t flags, const char *description)
{
    DvarValue v = Dvar_NoValue();
    v.string = value ? value : "";
    return Dvar_RegisterVariant(name, DVAR_TYPE_STRING, flags, v, Dvar_NoDomain(), description);
}

const Dvar *Dvar_RegisterEnum(const char *name, int defaultIndex, const char **valueList, uint16_t flags,
                              const char *description)
{
    DvarValue v = Dvar_NoValue();
    v.integer = defaultIndex;
    DvarLimits domain = Dvar_NoDomain();
    int count = 0;
    if (valueList)
    {
        while (valueList[count])
            ++count;
    }
    domain.enumeration.stringCount = count;
    domain.enumeration.strings = valueList;
    return Dvar_RegisterVariant(name, DVAR_TYPE_ENUM, flags, v, domain, description);
}

static uint8_t Dvar_ColorRegisterByte(float component)
{
    if (!(component >= 0.0f))
        component = 0.0f;
    else if (component > 1.0f)
        component = 1.0f;
    return (uint8_t)(int)(component * 255.0f + 0.001f + 0.5f);
}

const Dvar *Dvar_RegisterColor(const char *name, float r, float g, float b, float a, uint16_t flags,
                               const char *description)
{
    DvarValue v = Dvar_NoValue();
    v.color[0] = Dvar_ColorRegisterByte(r);
    v.color[1] = Dvar_ColorRegisterByte(g);
    v.color[2] = Dvar_ColorRegisterByte(b);
    v.color[3] = Dvar_ColorRegisterByte(a);
    return Dvar_RegisterVariant(name, DVAR_TYPE_COLOR, flags, v, Dvar_NoDomain(), description);
}

// ---------------------------------------------------------------------------
// Sorted enumeration.

static int Dvar_CompareByName(const void *a, const void *b)
{
    const Dvar *dvarA = *(const Dvar *const *)a;
    const Dvar *dvarB = *(const Dvar *const *)b;
    return I_stricmp(dvarA->name, dvarB->name);
}

void Dvar_Sort()
{
    RwSpinLock_LockWrite(&s_dvarLock);
    qsort(s_sortedDvars, s_dvarCount, sizeof(s_sortedDvars[0]), Dvar_CompareByName);
    s_areDvarsSorted = true;
    RwSpinLock_UnlockWrite(&s_dvarLock);
}

void Dvar_ForEach(void (*callback)(const char *name))
{
    if (!s_areDvarsSorted)
        Dvar_Sort();
    for (int i = 0; i < s_dvarCount; ++i)
        callback(s_sortedDvars[i]->name);
}

void Dvar_ForEachDvar(void (*callback)(const Dvar *dvar, void *userData), void *userData)
{
    if (!s_areDvarsSorted)
        Dvar_Sort();
    for (int i = 0; i < s_dvarCount; ++i)
        callback(s_sortedDvars[i], userData);
}

// ---------------------------------------------------------------------------
// Whole-table operations.

int Dvar_GetCount()
{
    return s_dvarCount;
}

unsigned Dvar_GetGeneration()
{
    return s_dvarGeneration;
}

// The callbacks run outside the lock (they may raise errors or create
// dvars): the records are taken under it. Records are never removed one by
// one, so those taken stay valid; dvars created meanwhile are not visited.
void Dvar_ForEachInHashOrder(void (*callback)(Dvar *dvar, void *userData), void *userData)
{
    static Dvar *order[DVAR_MAX_COUNT];   // main thread only, like every enumeration
    int count = 0;
    RwSpinLock_LockRead(&s_dvarLock);
    for (int bucket = 0; bucket < DVAR_HASH_SIZE; ++bucket)
    {
        for (Dvar *dvar = s_dvarHashTable[bucket]; dvar && count < DVAR_MAX_COUNT; dvar = dvar->hashNext)
            order[count++] = dvar;
    }
    RwSpinLock_UnlockRead(&s_dvarLock);
    for (int i = 0; i < count; ++i)
        callback(order[i], userData);
}

void Dvar_ForEachInPoolOrder(void (*callback)(Dvar *dvar, void *userData), void *userData)
{
    RwSpinLock_LockRead(&s_dvarLock);
    int count = s_dvarCount;
    RwSpinLock_UnlockRead(&s_dvarLock);
    for (int i = 0; i < count; ++i)
        callback(&s_dvarPool[i], userData);
}

bool Dvar_AnyLatchedValues()
{
    bool any = false;
    RwSpinLock_LockRead(&s_dvarLock);
    for (int i = 0; i < s_dvarCount && !any; ++i)
        any = Dvar_HasLatchedValue(&s_dvarPool[i]);
    RwSpinLock_UnlockRead(&s_dvarLock);
    return any;
}

// Changing records takes the write side. Setting a dvar to its reset value
// raises no error: the reset text is one the record holds, so nothing is
// interned; the messages it may print look dvars up, which the writing
// thread may do.
void Dvar_ResetDvars(uint16_t mask, DvarSetSource source)
{
    RwSpinLock_LockWrite(&s_dvarLock);
    for (int i = 0; i < s_dvarCount; ++i)
    {
        Dvar *dvar = &s_dvarPool[i];
        if (dvar->flags & mask)
            Dvar_SetVariant(dvar, dvar->reset, source);
    }
    RwSpinLock_UnlockWrite(&s_dvarLock);
}

void Dvar_ResetCheatDvars()
{
    RwSpinLock_LockWrite(&s_dvarLock);
    for (int i = 0; i < s_dvarCount; ++i)
    {
        Dvar *dvar = &s_dvarPool[i];
        if (dvar->flags & DVAR_CHEAT_PROTECTED)
            Dvar_SetVariant(dvar, dvar->reset, DVAR_SOURCE_INTERNAL);
    }
    RwSpinLock_UnlockWrite(&s_dvarLock);
}

void Dvar_ClearServerInfoFlag()
{
    RwSpinLock_LockWrite(&s_dvarLock);
    for (int i = 0; i < s_dvarCount; ++i)
        s_dvarPool[i].flags &= ~DVAR_SERVERINFO2;
    RwSpinLock_UnlockWrite(&s_dvarLock);
}

// ---------------------------------------------------------------------------
// Start-up and shutdown.

void Dvar_Init()
{
    s_isDvarSystemActive = true;
    dvar_modifiedFlags = 0;
    sv_cheats = Dvar_RegisterBool("sv_cheats", false, DVAR_SYSTEMINFO | DVAR_WRITE_PROTECTED, "External Dvar");
    sv_restoreDvars =
        Dvar_RegisterBool("sv_restoreDvars", true, 0, "Enable to restore Dvars on entering the Xbox Live menu");
    Dvar_AddCommands();
}

// One text a record holds, moved to the store. `others` are the record's
// other holders of the same reference rule (the three values share one
// reference per distinct text), rewritten along; the store's extra reference
// is dropped when one of them already holds the stored text.
static void Dvar_MoveToStore(const char **slot, const char **others[], int otherCount)
{
    const char *old = *slot;
    if (!old || !Dvar_IsScriptString(old))
        return;
    const char *moved = Dvar_StoreString(old);
    bool held = false;
    for (int i = 0; i < otherCount; ++i)
        held = held || *others[i] == moved;
    for (int i = 0; i < otherCount; ++i)
    {
        if (*others[i] == old)
            *others[i] = moved;
    }
    *slot = moved;
    Dvar_ReleaseString(old);
    if (held)
        Dvar_ReleaseString(moved);
}

void Dvar_MoveStringsOutOfScriptTable()
{
    RwSpinLock_LockWrite(&s_dvarLock);
    for (int i = 0; i < s_dvarCount; ++i)
    {
        Dvar *dvar = &s_dvarPool[i];
        if (dvar->type == DVAR_TYPE_STRING)
        {
            const char **values[3] = {&dvar->current.string, &dvar->latched.string, &dvar->reset.string};
            for (int k = 0; k < 3; ++k)
            {
                const char **rest[2] = {values[(k + 1) % 3], values[(k + 2) % 3]};
                Dvar_MoveToStore(values[k], rest, 2);
            }
            if (dvar->hasSavedValue)
                Dvar_MoveToStore(&dvar->saved.string, nullptr, 0);
        }
        if (dvar->flags & DVAR_EXTERNAL)
            Dvar_MoveToStore(&dvar->name, nullptr, 0);
    }
    RwSpinLock_UnlockWrite(&s_dvarLock);
}

void Dvar_Shutdown()
{
    RwSpinLock_LockWrite(&s_dvarLock);
    for (int i = 0; i < s_dvarCount; ++i)
    {
        Dvar *dvar = &s_dvarPool[i];
        if (dvar->hasSavedValue && dvar->type == DVAR_TYPE_STRING)
            Dvar_ReleaseString(dvar->saved.string);
        Dvar_ReleaseStringValues(dvar);
        if (dvar->flags & DVAR_EXTERNAL)
            Dvar_ReleaseString(dvar->name);
    }
    memset(s_dvarPool, 0, sizeof(s_dvarPool));
    memset(s_sortedDvars, 0, sizeof(s_sortedDvars));
    memset(s_dvarHashTable, 0, sizeof(s_dvarHashTable));
    Dvar_ClearLookup();
    s_dvarCount = 0;
    ++s_dvarGeneration;
    s_areDvarsSorted = false;
    dvar_modifiedFlags = 0;
    sv_cheats = nullptr;
    sv_restoreDvars = nullptr;
    s_isDvarSystemActive = false;
    RwSpinLock_UnlockWrite(&s_dvarLock);
}
