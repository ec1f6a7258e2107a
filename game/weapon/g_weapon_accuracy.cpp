// AI accuracy graphs of the weapons. The files are outside input: a file
// shorter than its header, one whose body does not read in full, and a graph
// that is not a rising line from x 0 to x 1 are refused, so the actors'
// interpolation never reads past the knots or divides by a zero step.
#include "game/weapon/g_weapon_accuracy.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"

namespace
{
// The array holds 15 bytes because the literal ends in a zero byte. The file carries only the 14
// letters, so the assert takes one off and the loader compares with memcmp over
// ACCURACY_FILE_HEADER_LEN rather than as a string.
const char kHeader[] = "WEAPONACCUFILE";
static_assert(sizeof(kHeader) - 1 == ACCURACY_FILE_HEADER_LEN, "accuracy file header");
// Indexed by graph number, 0 against AI and 1 against the player. The order must match the names
// array in G_LoadWeaponAccuracyGraphs, or a graph would be looked for in the other folder.
const char *const kFolders[ACCURACY_GRAPH_COUNT] = {"aivsai", "aivsplayer"};

// Only the first character counts, so a token that merely begins with a closing brace also ends
// the list, and so does an empty token.
bool EndsList(const char *token)
{
    return !token[0] || token[0] == '}';
}

// The first x is 0, every x is above the one before, the last is exactly 1.
bool RisesFromZeroToOne(const float (*knots)[2], int count)
{
    // The count is tested first, since with 0 knots the last index would be -1. The comparisons
    // are written as negated matches so that a NaN, which compares false with everything, is
    // refused too. One knot can't pass, as its x would have to be both 0 and 1.
    if (count < 1 || !(knots[0][0] == 0.0f) || !(knots[count - 1][0] == 1.0f))
        return false;
    for (int i = 1; i < count; ++i)
    {
        // Equal neighbours fail as well: x values 0, 0.5, 0.5, 1 stop at i = 3, where a step of
        // zero width would otherwise reach the interpolation.
        if (!(knots[i][0] > knots[i - 1][0]))
            return false;
    }
    return true;
}

bool HasGraphs(const WeaponDef *weapDef)
{
    return weapDef->weaponType == WEAPTYPE_BULLET || weapDef->weaponType == WEAPTYPE_PROJECTILE ||
           weapDef->weaponType == WEAPTYPE_GAS;
}
}   // namespace

// Reads the declared count, then pairs until the list ends, and checks the result. For example "2
// 0 1 1 0.5" gives the knots (0, 1) and (1, 0.5). *knotCount is written only on success, while
// knots may already be partly filled when false is returned, so a caller must not use them then.
// The array needs room for ACCURACY_GRAPH_MAX_KNOTS pairs.
bool G_ParseWeaponAccuracyGraph(const char *text, const char *path, float (*knots)[2], int *knotCount)
{
    Com_BeginParseSession(path);
    const char *data = text;
    // The declared count never bounds the loop; it is only compared with the number of knots read.
    // Text that is no number gives 0 here.
    const int declared = atoi(Com_Parse(&data));
    int count = 0;
    for (;;)
    {
        const char *token = Com_Parse(&data);
        if (EndsList(token))
            break;
        const float x = (float)atof(token);
        token = Com_Parse(&data);
        if (EndsList(token))
            break;   // a half knot is dropped
        // Tested only once a whole pair is read, so exactly 15 knots pass and a complete 16th is
        // refused before it is stored. This early return has to end the parse session itself.
        if (count == ACCURACY_GRAPH_MAX_KNOTS)
        {
            Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: \"%s\" has too many graph knots\n", path);
            Com_EndParseSession();
            return false;
        }
        knots[count][0] = x;
        knots[count][1] = (float)atof(token);
        ++count;
    }
    Com_EndParseSession();

    // This also catches a dropped half knot: "2 0 1 1" yields one knot against two declared and is
    // refused.
    if (count != declared)
    {
        Com_PrintError(CON_CHANNEL_SERVER, "ERROR: \"%s\" Error in parsing an ai weapon accuracy file\n", path);
        return false;
    }
    // A graph of no knots has no range either.
    if (!RisesFromZeroToOne(knots, count))
    {
        Com_PrintError(CON_CHANNEL_SERVER, "ERROR: \"%s\" Range must be 0.0 to 1.0\n", path);
        return false;
    }
    *knotCount = count;
    return true;
}

// Where the weapon has no graph, true is returned with *knotCount untouched, so the caller must
// set it to 0 beforehand to tell that case from a loaded graph.
bool G_LoadWeaponAccuracyFile(const char *graphName, const WeaponDef *weapDef, const char *folder,
                              float (*knots)[2], int *knotCount)
{
    if (!HasGraphs(weapDef) || !graphName || !graphName[0])
        return true;

    char path[256];
    // snprintf returns the length the full path needed, so a value of 256 or more means it was cut
    // short; the warning below then prints the bare name instead.
    const int written = snprintf(path, sizeof(path), "accuracy/%s/%s", folder, graphName);
    // The name comes from the weapon file: it stays a file of the folder.
    if (written < 0 || written >= (int)sizeof(path) || !BG_IsPlainFileName(graphName))
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: Could not load ai weapon accuracy file '%s'\n",
                         written >= 0 && written < (int)sizeof(path) ? path : graphName);
        return false;
    }
    FileHandle f;
    const int fileLen = FS_FOpenFileRead(path, &f);
    if (fileLen < 0)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: Could not load ai weapon accuracy file '%s'\n", path);
        return false;
    }

    char header[ACCURACY_FILE_HEADER_LEN];
    // The order matters: the length is checked before reading, and the bytes are compared only
    // after all 14 have arrived. From here on, each failure must close the file.
    if (fileLen < ACCURACY_FILE_HEADER_LEN || FS_Read(header, ACCURACY_FILE_HEADER_LEN, f) != ACCURACY_FILE_HEADER_LEN ||
        memcmp(header, kHeader, ACCURACY_FILE_HEADER_LEN) != 0)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: \"%s\" does not appear to be an ai weapon accuracy file\n",
                         path);
        FS_FCloseFile(f);
        return false;
    }
    const int bodyLen = fileLen - ACCURACY_FILE_HEADER_LEN;
    // Refusing a body equal to the buffer leaves a byte for the terminator: the longest accepted
    // is 8191 bytes, ended at body[8191].
    if (bodyLen >= ACCURACY_FILE_BODY_BUFFER)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: \"%s\" Is too long of an ai weapon accuracy file to parse\n",
                         path);
        FS_FCloseFile(f);
        return false;
    }
    // One static buffer serves every call, which is enough because each text is parsed before the
    // function returns. It makes the function unfit for running on two threads at once.
    static char body[ACCURACY_FILE_BODY_BUFFER];
    memset(body, 0, sizeof(body));
    const int got = FS_Read(body, bodyLen, f);
    FS_FCloseFile(f);
    // A short read is judged after the close, so both outcomes have already released the handle.
    if (got != bodyLen)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: Could not load ai weapon accuracy file '%s'\n", path);
        return false;
    }
    body[bodyLen] = 0;
    return G_ParseWeaponAccuracyGraph(body, path, knots, knotCount);
}

// Each graph is read into a local buffer and copied to the hunk only once it has passed all
// checks. If the second graph fails, the first stays set in weapDef although false is returned.
bool G_LoadWeaponAccuracyGraphs(WeaponDef *weapDef)
{
    const char *const names[ACCURACY_GRAPH_COUNT] = {weapDef->aiVsAiAccuracyGraph, weapDef->aiVsPlayerAccuracyGraph};
    for (int graph = 0; graph < ACCURACY_GRAPH_COUNT; ++graph)
    {
        float knots[ACCURACY_GRAPH_KNOT_SLOTS][2];
        memset(knots, 0, sizeof(knots));
        int count = 0;
        if (!G_LoadWeaponAccuracyFile(names[graph], weapDef, kFolders[graph], knots, &count))
            return false;
        // An empty name or a weapon type without graphs ends up here, and that graph's fields in
        // weapDef are left as they were.
        if (count <= 0)
            continue;
        // Only the knots in use are kept, two floats each: 3 knots take 24 bytes, not the whole
        // 16-slot buffer.
        float(*block)[2] = (float(*)[2])Hunk_AllocLowAlign(4, count * (int)sizeof(knots[0]));
        memcpy(block, knots, (size_t)count * sizeof(knots[0]));
        // The working and the original pointer share one block, so writing knots through either
        // changes both. Code that wants to alter a graph and keep the original needs a block of
        // its own.
        weapDef->accuracyGraphKnots[graph] = block;
        weapDef->originalAccuracyGraphKnots[graph] = block;
        weapDef->accuracyGraphKnotCount[graph] = count;
        weapDef->originalAccuracyGraphKnotCount[graph] = count;
    }
    return true;
}
