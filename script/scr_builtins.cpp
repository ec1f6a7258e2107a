// Builtin functions and methods as the compiler sees them: the table of
// handler addresses that call opcodes index, and the per-load caches that
// keep each name's lookup in the game's tables to one.
#include "script/scr_compiler_local.h"

#include <string.h>

namespace
{
// A name that was looked up and not found is cached too: known becomes 1 while handler stays null,
// so the next request skips the lookup.
struct ScrBuiltinCacheEntry
{
    void *handler;
    uint8_t known;
    uint8_t developer;
};

struct ScrBuiltinState
{
    void *table[SCR_FUNC_TABLE_SIZE];
    unsigned count;
    ScrBuiltinCacheEntry cache[2][0x10000];   // functions, methods; by name id
    // Names in the order they were cached, each once, so that emptying the cache visits just the
    // entries in use and not all 65,536.
    uint16_t cachedNames[2][0x10000];
    unsigned cachedCount[2];
    ScrBuiltinLookup lookups[2];
};
ScrBuiltinState scr_builtins[SCRIPTINSTANCE_COUNT];
} // namespace

void Scr_SetBuiltinLookups(int inst, ScrBuiltinLookup functions, ScrBuiltinLookup methods)
{
    scr_builtins[inst].lookups[0] = functions;
    scr_builtins[inst].lookups[1] = methods;
}

// Empties the handler table and the cache. Each cached name gives back the reference that
// Scr_FindBuiltin took, but only while the string table is open.
void Scr_ClearBuiltins(int inst)
{
    ScrBuiltinState &b = scr_builtins[inst];
    b.count = 0;
    for (int kind = 0; kind < 2; ++kind)
    {
        for (unsigned i = 0; i < b.cachedCount[kind]; ++i)
        {
            ScrStringId id = b.cachedNames[kind][i];
            b.cache[kind][id] = ScrBuiltinCacheEntry();
            if (Scr_IsStringTableOpen(inst))
                Scr_ReleaseString(id, inst);
        }
        b.cachedCount[kind] = 0;
    }
}

// Same reset as Scr_ClearBuiltins without touching the string table: the references of the cached
// names are forgotten here, not released.
void Scr_ForgetBuiltinCache(int inst)
{
    ScrBuiltinState &b = scr_builtins[inst];
    for (int kind = 0; kind < 2; ++kind)
    {
        for (unsigned i = 0; i < b.cachedCount[kind]; ++i)
            b.cache[kind][b.cachedNames[kind][i]] = ScrBuiltinCacheEntry();
        b.cachedCount[kind] = 0;
    }
    b.count = 0;
}

// The linear search gives a handler one index however often it is registered: A, B, A returns 0,
// 1, 0 and leaves count at 2.
unsigned Scr_RegisterBuiltin(int inst, void *handler)
{
    ScrBuiltinState &b = scr_builtins[inst];
    for (unsigned i = 0; i < b.count; ++i)
    {
        if (b.table[i] == handler)
            return i;
    }
    if (b.count >= SCR_FUNC_TABLE_SIZE)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SCR_FUNC_TABLE_SIZE exceeded");
    b.table[b.count] = handler;
    return b.count++;
}

// An index at or past count yields null, which also hides addresses that remain in table after
// count was reset.
void *Scr_GetBuiltinHandler(int inst, unsigned index)
{
    const ScrBuiltinState &b = scr_builtins[inst];
    return index < b.count ? b.table[index] : nullptr;
}

unsigned Scr_GetBuiltinCount(int inst)
{
    return scr_builtins[inst].count;
}

void *Scr_FindBuiltin(int inst, ScrStringId name, bool method, bool *developerOnly)
{
    ScrBuiltinState &b = scr_builtins[inst];
    const int kind = method ? 1 : 0;
    ScrBuiltinCacheEntry &entry = b.cache[kind][name];
    if (!entry.known)
    {
        const char *text = Scr_StringFromId(name, inst);
        int dev = 0;
        ScrBuiltinFunc handler = b.lookups[kind] ? b.lookups[kind](&text, &dev) : nullptr;
        entry.handler = reinterpret_cast<void *>(handler);
        entry.developer = dev ? 1 : 0;
        entry.known = 1;
        // The reference keeps the id from being freed and reused for another text, for which the
        // cached answer would be wrong.
        Scr_AddRefToStringId(name, inst);
        b.cachedNames[kind][b.cachedCount[kind]++] = name;
    }
    *developerOnly = entry.developer != 0;
    return entry.handler;
}

void Scr_ReleaseBuiltinCache(int inst)
{
    // The handler table stays: compiled calls index it while the level runs.
    ScrBuiltinState &b = scr_builtins[inst];
    for (int kind = 0; kind < 2; ++kind)
    {
        for (unsigned i = 0; i < b.cachedCount[kind]; ++i)
        {
            ScrStringId id = b.cachedNames[kind][i];
            b.cache[kind][id] = ScrBuiltinCacheEntry();
            if (Scr_IsStringTableOpen(inst))
                Scr_ReleaseString(id, inst);
        }
        b.cachedCount[kind] = 0;
    }
}
