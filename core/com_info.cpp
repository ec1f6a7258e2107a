// Info strings and field-table parsing.
#include "core/com_info.h"

#include <stdlib.h>
#include <string.h>

#include "core/com_error.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/dvar.h"
#include "core/sys_thread.h"
#include "effects/effects.h"
#include "renderer/renderer.h"
#include "sound/sound.h"

namespace
{
char info_bigString[BIG_INFO_STRING];

// Length of the key or value text at s (up to the next backslash or the end);
// a text too long for the result buffers is a drop error.
int InfoSegmentLength(const char *s)
{
    int len = 0;
    while (s[len] && s[len] != '\\')
        ++len;
    if (len >= BIG_INFO_KEY)
        Com_Error(ERR_DROP, "Info_ValueForKey: oversize key %d", len);
    return len;
}

void RemoveKeyInternal(char *s, const char *key)
{
    if (!key || strchr(key, '\\'))
        return;
    int keyLen = (int)strlen(key);
    for (;;)
    {
        char *start = s;
        if (*s == '\\')
            ++s;
        const char *k = s;
        while (*s != '\\')
        {
            if (!*s)
                return;
            ++s;
        }
        int len = (int)(s - k);
        ++s;
        while (*s && *s != '\\')
            ++s;
        if (len == keyLen && !strncmp(k, key, (size_t)len))
        {
            memmove(start, s, strlen(s) + 1);
            return;
        }
        if (!*s)
            return;
    }
}

// Copies at most maxLen characters of value without backslashes, semicolons
// and double quotes.
void CleanInfoValue(char *dest, const char *value, int maxLen)
{
    int o = 0;
    for (int i = 0; i < maxLen && value[i]; ++i)
    {
        char c = value[i];
        if (c != '\\' && c != ';' && c != '"')
            dest[o++] = c;
    }
    dest[o] = 0;
}

bool KeyRefused(const char *key, const char *value)
{
    if (strchr(key, '\\'))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Can't use keys with a \\\nkey: '%s'\nvalue: '%s'", key, value);
        return true;
    }
    if (strchr(key, ';'))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Can't use keys with a semicolon\nkey: '%s'\nvalue: '%s'", key,
                   value);
        return true;
    }
    if (strchr(key, '"'))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Can't use keys with a \"\nkey: '%s'\nvalue: '%s'", key, value);
        return true;
    }
    return false;
}

// The shared body of the normal and the big setter; capacity includes the
// terminator.
void SetValueForKeyInternal(char *s, int capacity, const char *key, const char *value,
                            const char *overflowTitle, char *cleanValue, char *pair)
{
    if (!key)
        return;
    if (!value)
        value = "";
    CleanInfoValue(cleanValue, value, capacity - 1);
    if (KeyRefused(key, value))
        return;
    RemoveKeyInternal(s, key);
    if (!cleanValue[0])
        return;
    if (Com_sprintf(pair, capacity, "\\%s\\%s", key, cleanValue) < 0)
    {
        Com_Printf(CON_CHANNEL_SYSTEM,
                   "Info buffer length exceeded, not including key/value pair in response\n");
        return;
    }
    int len = (int)strlen(s);
    int pairLen = (int)strlen(pair);
    if (len + pairLen > capacity - 1)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "%s length exceeded\nkey: '%s'\nvalue: '%s'\nInfo string:\n%s\n", overflowTitle, key,
                   value, s);
        return;
    }
    memcpy(s + len, pair, (size_t)pairLen + 1);
}
} // namespace

const char *Info_ValueForKey(const char *s, const char *key)
{
    if (!s || !key)
        return "";
    InfoValueArea *area = Sys_GetThreadContext()->infoValues;
    area->index ^= 1;
    char *value = area->buffers[area->index & 1];

    int keyLen = (int)strlen(key);
    if (*s == '\\')
        ++s;
    for (;;)
    {
        int len = InfoSegmentLength(s);
        if (!s[len])
            return "";
        const char *k = s;
        s += len + 1;
        int valueLen = InfoSegmentLength(s);
        if (len == keyLen && !I_strnicmp(k, key, len))
        {
            memcpy(value, s, (size_t)valueLen);
            value[valueLen] = 0;
            return value;
        }
        s += valueLen;
        if (!*s)
            return "";
        ++s;
    }
}

void Info_NextPair(const char **head, char *key, char *value)
{
    const char *s = *head;
    key[0] = 0;
    value[0] = 0;
    if (*s == '\\')
        ++s;
    int o = 0;
    while (*s != '\\')
    {
        if (!*s)
        {
            key[o] = 0;
            *head = s;
            return;
        }
        if (o < BIG_INFO_KEY - 1)
            key[o++] = *s;
        ++s;
    }
    key[o] = 0;
    ++s;
    o = 0;
    while (*s && *s != '\\')
    {
        if (o < BIG_INFO_VALUE - 1)
            value[o++] = *s;
        ++s;
    }
    value[o] = 0;
    *head = s;
}

void Info_RemoveKey(char *s, const char *key)
{
    if (strlen(s) >= MAX_INFO_STRING)
        Com_Error(ERR_DROP, "Info_RemoveKey: oversize infostring");
    RemoveKeyInternal(s, key);
}

void Info_RemoveKey_Big(const char *key)
{
    if (strlen(info_bigString) >= BIG_INFO_STRING)
        Com_Error(ERR_DROP, "Info_RemoveKey_Big: oversize infostring");
    RemoveKeyInternal(info_bigString, key);
}

void Info_SetValueForKey(char *s, const char *key, const char *value)
{
    if (strlen(s) >= MAX_INFO_STRING)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Info_SetValueForKey: oversize infostring");
        return;
    }
    char cleanValue[MAX_INFO_STRING];
    char pair[MAX_INFO_STRING];
    SetValueForKeyInternal(s, MAX_INFO_STRING, key, value,
                           "Info string", cleanValue, pair);
}

void Info_SetValueForKey_Big(const char *key, const char *value)
{
    // Static: 16 KiB is too much for the stacks of the smaller threads; the
    // big info string is the main thread's alone.
    static char cleanValue[BIG_INFO_STRING];
    static char pair[BIG_INFO_STRING];
    SetValueForKeyInternal(info_bigString, BIG_INFO_STRING, key, value,
                           "Big info string", cleanValue, pair);
}

char *Info_GetBigInfoString()
{
    return info_bigString;
}

bool Info_Validate(const char *s)
{
    return !strchr(s, '"') && !strchr(s, ';');
}

// ---------------------------------------------------------------------------
// Field tables

namespace
{
template <typename T>
void StoreField(unsigned char *record, int offset, T value)
{
    memcpy(record + offset, &value, sizeof(value));
}

bool DedicatedServer()
{
    return Dvar_GetInt("dedicated") != 0;
}

// Sound aliases are looked up only by a game whose "g_connectpaths" is
// registered and off: a path-connecting run loads no sounds, and neither
// does code that runs before the game has registered its dvars.
bool SoundsLookedUp()
{
    return Dvar_FindVar("g_connectpaths") && Dvar_GetInt("g_connectpaths") == 0;
}

// The pairs of one info string, found once so that a table of many keys is
// not a scan of the whole string per key. Lookups answer what
// Info_ValueForKey answers: the first pair whose key matches without regard
// to case.
enum
{
    INFO_INDEX_PAIRS = 1024,
    INFO_INDEX_BUCKETS = 256,
};

struct InfoIndex
{
    struct Pair
    {
        const char *key;
        const char *value;
        int keyLen;
        int valueLen;
        int next;   // the next pair of its bucket, in string order; -1 ends
    };
    Pair pairs[INFO_INDEX_PAIRS];
    int head[INFO_INDEX_BUCKETS];
    int tail[INFO_INDEX_BUCKETS];
    int count;
};

unsigned InfoKeyHash(const char *key, int len)
{
    unsigned hash = (unsigned)len;
    for (int i = 0; i < len; ++i)
    {
        unsigned c = (unsigned char)key[i];
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        hash = hash * 31 + c;
    }
    return hash % INFO_INDEX_BUCKETS;
}

// False when the string has more pairs than the index holds or a text too
// long for the lookup's buffers: the caller then looks each key up itself,
// which reports the long text as Info_ValueForKey does.
bool InfoIndexBuild(InfoIndex *index, const char *s)
{
    index->count = 0;
    for (int b = 0; b < INFO_INDEX_BUCKETS; ++b)
        index->head[b] = index->tail[b] = -1;
    if (*s == '\\')
        ++s;
    for (;;)
    {
        int len = 0;
        while (s[len] && s[len] != '\\')
            ++len;
        if (len >= BIG_INFO_KEY)
            return false;
        if (!s[len])
            return true;
        const char *key = s;
        s += len + 1;
        int valueLen = 0;
        while (s[valueLen] && s[valueLen] != '\\')
            ++valueLen;
        if (valueLen >= BIG_INFO_VALUE || index->count == INFO_INDEX_PAIRS)
            return false;
        const int n = index->count++;
        index->pairs[n] = {key, s, len, valueLen, -1};
        const unsigned b = InfoKeyHash(key, len);
        if (index->tail[b] < 0)
            index->head[b] = n;
        else
            index->pairs[index->tail[b]].next = n;
        index->tail[b] = n;
        s += valueLen;
        if (!*s)
            return true;
        ++s;
    }
}

// The value of key in value (BIG_INFO_VALUE bytes), "" when absent.
void InfoIndexValue(const InfoIndex *index, const char *key, char *value)
{
    const int keyLen = (int)strlen(key);
    for (int n = index->head[InfoKeyHash(key, keyLen)]; n >= 0; n = index->pairs[n].next)
    {
        const InfoIndex::Pair &p = index->pairs[n];
        if (p.keyLen == keyLen && !I_strnicmp(p.key, key, keyLen))
        {
            memcpy(value, p.value, (size_t)p.valueLen);
            value[p.valueLen] = 0;
            return;
        }
    }
    value[0] = 0;
}
// Seconds in whole milliseconds. A time past what an int holds (or not a
// number) would be undefined as an int: it becomes the nearer end of the
// range (0 for not a number); readers that must refuse such times check the
// text first.
int32_t MillisecondsOf(const char *value)
{
    const double ms = atof(value) * 1000.0;
    if (ms != ms)
        return 0;
    if (ms >= 2147483647.0)
        return INT32_MAX;
    if (ms <= -2147483648.0)
        return INT32_MIN;
    return (int32_t)ms;
}
} // namespace

bool Info_ParseFieldTable(void *recordPtr, const FieldDef *fields, int fieldCount, const char *info,
                          int customLimit, InfoCustomFieldFn customCallback,
                          InfoStringCopyFn stringCopy)
{
    unsigned char *record = (unsigned char *)recordPtr;
    bool success = true;
    InfoIndex index;   // on the stack: the custom handlers may parse another table
    char indexedValue[BIG_INFO_VALUE];
    const bool indexed = info && InfoIndexBuild(&index, info);
    for (int i = 0; i < fieldCount; ++i)
    {
        const FieldDef &field = fields[i];
        const char *value;
        if (indexed)
        {
            InfoIndexValue(&index, field.name, indexedValue);
            value = indexedValue;
        }
        else
        {
            value = Info_ValueForKey(info, field.name);
        }
        if (!value[0])
            continue;
        unsigned char *dest = record + field.offset;
        switch (field.type)
        {
        case FIELD_TYPE_STRING:
            if (!stringCopy)
                Com_Error(ERR_DROP, "Bad field type %i\n", field.type);
            StoreField(record, field.offset, stringCopy(value));
            break;
        case FIELD_TYPE_STRING_1024:
            I_strncpyz((char *)dest, value, 1024);
            break;
        case FIELD_TYPE_STRING_64:
            I_strncpyz((char *)dest, value, 64);
            break;
        case FIELD_TYPE_STRING_256:
            I_strncpyz((char *)dest, value, 256);
            break;
        case FIELD_TYPE_INT:
            StoreField<int32_t>(record, field.offset, atoi(value));
            break;
        case FIELD_TYPE_BOOL:
            StoreField<int32_t>(record, field.offset, atoi(value) != 0 ? 1 : 0);
            break;
        case FIELD_TYPE_FLOAT:
            StoreField<float>(record, field.offset, (float)atof(value));
            break;
        case FIELD_TYPE_MILLISECONDS:
            StoreField<int32_t>(record, field.offset, MillisecondsOf(value));
            break;
        case FIELD_TYPE_FX:
            if (!DedicatedServer())
                StoreField(record, field.offset, FX_FindOrLoadEffectDef(value));
            break;
        case FIELD_TYPE_XMODEL:
        {
            char modelName[BIG_INFO_STRING];
            I_strncpyz(modelName, value, sizeof(modelName));
            XModel *model = R_FindOrLoadModel(modelName);
            StoreField(record, field.offset, model);
            if (!model)
                success = false;
            break;
        }
        case FIELD_TYPE_MATERIAL:
            if (!DedicatedServer())
                StoreField(record, field.offset, Material_Register(value, 0));
            break;
        case FIELD_TYPE_SOUND:
            if (SoundsLookedUp())
                StoreField(record, field.offset, Com_FindSoundAliasList(value));
            break;
        default:
            if (field.type < FIELD_TYPE_CUSTOM || field.type >= customLimit || !customCallback)
                Com_Error(ERR_DROP, "Bad field type %i\n", field.type);
            if (!customCallback(record, value, field.type, field.offset))
                return false;
            break;
        }
    }
    return success;
}
