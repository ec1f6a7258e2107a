// The reader of the map's entity string: blocks of key and value tokens into
// spawn variables, the look-ups of a block's keys, and the script strings made
// from its values.
#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "game/g_local.h"

namespace
{
// Walks the entity string with one shared cursor, and each G_ParseSpawnVars call consumes one
// braced block from it. The position must be set before the first parse, and a reset returns the
// cursor to that same start. Tokens are copied into the block's own character store, where the
// look-ups find them by key; the typed look-ups read level.spawnVars and convert the text they
// get, default or not.
const char *g_entityTokenCurrent;
const char *g_entityTokenStart;

// The next token of the entity string into buffer; false at the end of the
// string. A session of its own gives every read the same tokenizer modes
// whatever the caller is parsing.
bool G_GetEntityToken(char *buffer, int bufferSize)
{
    Com_BeginParseSession("G_GetEntityToken");
    const char *token = Com_Parse(&g_entityTokenCurrent);
    I_strncpyz(buffer, token, bufferSize);
    Com_EndParseSession();
    // An empty token still counts while the cursor is live, so a key may have an empty value; a
    // last token counts even if the cursor became null with it.
    return g_entityTokenCurrent || buffer[0];
}

// Returns a pointer into the block's character store, good until the next parse into the same
// block starts filling it from the front again.
char *G_AddSpawnVarToken(const char *text, SpawnVars *spawnVars)
{
    const int length = (int)strlen(text);
    // The extra 1 is the terminator: "origin" takes 7 characters of the store.
    if (spawnVars->numSpawnVarChars + length + 1 > MAX_SPAWN_VARS_CHARS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_AddSpawnVarToken: MAX_SPAWN_VARS");
    char *dest = spawnVars->spawnVarChars + spawnVars->numSpawnVarChars;
    memcpy(dest, text, (size_t)length + 1);
    spawnVars->numSpawnVarChars += length + 1;
    return dest;
}
}   // namespace

// Only the pointer is kept, so the string must outlive all parsing and any later reset.
void G_SetEntityTokenPosition(const char *start)
{
    g_entityTokenCurrent = start;
    g_entityTokenStart = start;
}

void G_ResetEntityParsePoint()
{
    g_entityTokenCurrent = g_entityTokenStart;
}

// False means only that the string ended before a new block; malformed or oversized blocks raise
// an error instead. spawnVarsValid stays 0 until the closing brace is read, so a half-read block
// is never marked valid.
bool G_ParseSpawnVars(SpawnVars *spawnVars)
{
    char key[ENTITY_TOKEN_SIZE];
    char value[ENTITY_TOKEN_SIZE];
    spawnVars->spawnVarsValid = 0;
    spawnVars->numSpawnVars = 0;
    spawnVars->numSpawnVarChars = 0;
    if (!G_GetEntityToken(value, sizeof(value)))
        return false;
    if (strcmp(value, "{") != 0)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_ParseSpawnVars: found %s when expecting {", value);
    for (;;)
    {
        if (!G_GetEntityToken(key, sizeof(key)))
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_ParseSpawnVars: EOF without closing brace");
        if (!strcmp(key, "}"))
            break;
        if (!G_GetEntityToken(value, sizeof(value)))
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_ParseSpawnVars: EOF without closing brace");
        if (value[0] == '}')
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_ParseSpawnVars: closing brace without data");
        // Checked before the pair is stored, as numSpawnVars is the index about to be written.
        if (spawnVars->numSpawnVars == MAX_SPAWN_VARS)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_ParseSpawnVars: MAX_SPAWN_VARS");
        char **pair = spawnVars->spawnVars[spawnVars->numSpawnVars];
        pair[0] = G_AddSpawnVarToken(key, spawnVars);
        pair[1] = G_AddSpawnVarToken(value, spawnVars);
        ++spawnVars->numSpawnVars;
    }
    spawnVars->spawnVarsValid = 1;
    return true;
}

// Key case is ignored and the first of duplicate keys wins. The result points into the block or is
// the caller's default, so it is not a copy to keep across parses.
bool G_SpawnString(const SpawnVars *spawnVars, const char *key, const char *defaultValue, const char **out)
{
    for (int i = 0; i < spawnVars->numSpawnVars; ++i)
    {
        if (!I_stricmp(key, spawnVars->spawnVars[i][0]))
        {
            *out = spawnVars->spawnVars[i][1];
            return true;
        }
    }
    *out = defaultValue;
    return false;
}

bool G_LevelSpawnString(const char *key, const char *defaultValue, const char **out)
{
    return G_SpawnString(&level.spawnVars, key, defaultValue, out);
}

// The default is text and goes through the same conversion, so it must not be null. Text that is
// no number gives 0, yet still counts as present.
bool G_SpawnInt(const char *key, const char *defaultValue, int *out)
{
    const char *text;
    const bool present = G_LevelSpawnString(key, defaultValue, &text);
    *out = atoi(text);
    return present;
}

bool G_SpawnFloat(const char *key, const char *defaultValue, float *out)
{
    const char *text;
    const bool present = G_LevelSpawnString(key, defaultValue, &text);
    *out = (float)atof(text);
    return present;
}

// Takes one to three numbers and leaves missing ones at 0: "1 2" gives (1, 2, 0). Empty text, a
// fourth number or trailing text fails, and out is then all zeros, even for "1 2 x" where two
// numbers were already stored.
bool G_ParseSpawnVector(const char *text, float *out)
{
    out[0] = out[1] = out[2] = 0.0f;
    const char *at = text;
    int count = 0;
    for (; count < 3; ++count)
    {
        while (isspace((unsigned char)*at))
            ++at;
        if (!*at)
            break;
        char *end = nullptr;
        const double value = strtod(at, &end);
        // The comparison is negated so that NaN, which compares false with everything, is refused
        // too.
        if (end == at || !(fabs(value) <= MAP_VECTOR_LIMIT))   // not a number, not finite or too far
            break;
        out[count] = (float)value;
        at = end;
    }
    while (isspace((unsigned char)*at))
        ++at;
    if (count == 0 || *at)
    {
        out[0] = out[1] = out[2] = 0.0f;
        return false;
    }
    return true;
}

// The result tells whether the key was in the block, not whether its value was usable: a bad value
// falls back to the default and still returns true.
bool G_SpawnVector(const char *key, const char *defaultValue, float *out)
{
    const char *text;
    const bool present = G_LevelSpawnString(key, defaultValue, &text);
    if (!G_ParseSpawnVector(text, out))
    {
        Com_DevPrintf(CON_CHANNEL_SERVER,
                      "Map key \"%s\" value \"%s\" is not a vector of finite numbers within %d; \"%s\" is used\n", key,
                      text, (int)MAP_VECTOR_LIMIT, defaultValue);
        G_ParseSpawnVector(defaultValue, out);
    }
    return present;
}

ScrStringId G_NewString(const char *text)
{
    // The length counts the terminator. Escapes only shrink the text, so a text that passes this
    // check fits the buffer.
    const int length = (int)strlen(text) + 1;
    if (length > G_NEW_STRING_MAX)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_NewString: len = %i > %i\n", length, G_NEW_STRING_MAX);
    static char copy[G_NEW_STRING_MAX];
    char *to = copy;
    for (int i = 0; i < length - 1; ++i)
    {
        // A backslash takes the next character with it: "\n" is a line
        // break, any other pair a single backslash. A last backslash stays.
        if (text[i] == '\\' && i < length - 2)
        {
            ++i;
            *to++ = text[i] == 'n' ? '\n' : '\\';
        }
        else
        {
            *to++ = text[i];
        }
    }
    *to = 0;
    return Scr_InternString(copy, SCRIPTINSTANCE_SERVER, 0);
}
