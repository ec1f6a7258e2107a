// Stand-in until the sound system loads alias tables: a table of alias-list names that tests fill.
#include "sound/sound.h"

#include <string.h>

#include "core/core.h"

// Keeps a fixed table of names, filled in order, and hands out pointers into it as the alias
// lists. The exact lookup records the name before it searches, so misses are logged too, while the
// lookup that ignores case leaves no record. Two counts decide which slots are live.
struct SoundAliasList
{
    char aliasName[SND_PHYS_ALIAS_NAME_MAX];
};

namespace
{
SoundAliasList snd_physAliases[SND_PHYS_ALIAS_MAX];
int snd_physAliasCount;
char snd_physLookups[SND_PHYS_LOOKUP_LOG_MAX][SND_PHYS_ALIAS_NAME_MAX];
int snd_physLookupCount;

void LogLookup(const char *name)
{
    if (snd_physLookupCount < SND_PHYS_LOOKUP_LOG_MAX)
    {
        char *slot = snd_physLookups[snd_physLookupCount];
        strncpy(slot, name, SND_PHYS_ALIAS_NAME_MAX - 1);
        slot[SND_PHYS_ALIAS_NAME_MAX - 1] = '\0';
    }
    // Rises even when the log is full: after 300 lookups the count is 300, but only indexes 0 to
    // 255 give a name.
    ++snd_physLookupCount;
}
}   // namespace

SoundAliasList *SND_FindAliasListNoDefault(const char *name)
{
    if (!name)
        return nullptr;
    LogLookup(name);
    for (int i = 0; i < snd_physAliasCount; ++i)
    {
        if (!strcmp(snd_physAliases[i].aliasName, name))
            return &snd_physAliases[i];
    }
    return nullptr;
}

SoundAliasList *SND_FindAddedAliasList(const char *name)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < snd_physAliasCount; ++i)
    {
        if (!I_stricmp(snd_physAliases[i].aliasName, name))
            return &snd_physAliases[i];
    }
    return nullptr;
}

const char *SND_AliasListName(const SoundAliasList *list)
{
    return list ? list->aliasName : nullptr;
}

void SND_ClearPhysAliases()
{
    // The old names stay in the arrays, hidden by the zero counts. The next add overwrites slot 0,
    // so a list pointer kept across the clear then shows the new name.
    snd_physAliasCount = 0;
    snd_physLookupCount = 0;
}

bool SND_AddPhysAlias(const char *name)
{
    if (!name || snd_physAliasCount >= SND_PHYS_ALIAS_MAX || strlen(name) >= SND_PHYS_ALIAS_NAME_MAX)
        return false;
    strcpy(snd_physAliases[snd_physAliasCount++].aliasName, name);
    return true;
}

int SND_GetPhysAliasLookupCount()
{
    return snd_physLookupCount;
}

const char *SND_GetPhysAliasLookup(int index)
{
    if (index < 0 || index >= snd_physLookupCount || index >= SND_PHYS_LOOKUP_LOG_MAX)
        return nullptr;
    return snd_physLookups[index];
}
