// The animation state of the players and actors in a saved game: four words
// of the shared animation record, then a fixed selection of byte ranges of
// each of the 4 player records and of the 32 actor records. Pointers (the
// animation layers' entries, the tree) are never among the ranges: a load
// keeps the level's own. A selection is placed from its record's base, the
// word after the record's first two.
#include "game/save/g_archive_local.h"

#include <stddef.h>
#include <string.h>

#include "core/core.h"
#include "game/game.h"
#include "game/g_local.h"
#include "gameshared/gameshared.h"

namespace
{
struct ByteRange
{
    int at;   // from the record's base
    int size;
};

const ByteRange kPlayerRanges[] = {
    {-8, 4},     {-4, 4},     {0, 4},      {4, 32},     {36, 4},     {40, 4},     {60, 8},
    {68, 4},     {72, 4},     {76, 4},     {80, 64},    {144, 384},  {528, 384},  {1008, 4},
    {1012, 4},   {1016, 12},  {1028, 4},   {1032, 4},   {1036, 96},  {1144, 136}, {1284, 4},
    {1292, 4},   {1296, 4},   {1300, 1},   {1304, 4},   {1308, 64},  {1372, 1},
};
const ByteRange kActorRanges[] = {
    {-8, 16},   {8, 32},    {40, 4},    {44, 64},   {108, 384}, {492, 384}, {972, 4},  {976, 4},
    {984, 4},   {988, 4},   {992, 4},   {996, 1},   {1000, 4},  {1004, 64}, {1076, 1},
};

enum
{
    RECORD_BASE = 8,   // the selection's base within a player record
    SHARED_WORDS = 4,
    ACTOR_RECORDS = 32,
};

// The ranges fall on the player record's named fields; the pointers between
// them (the layers' entries at 940 and 988, the tree at 1288) are not saved.
static_assert(offsetof(ClientInfo, clientNum) == RECORD_BASE + 0 && offsetof(ClientInfo, name) == RECORD_BASE + 4 &&
                  offsetof(ClientInfo, team) == RECORD_BASE + 36 && offsetof(ClientInfo, oldTeam) == RECORD_BASE + 40 &&
                  offsetof(ClientInfo, model) == RECORD_BASE + 80 &&
                  offsetof(ClientInfo, attachModelNames) == RECORD_BASE + 144 &&
                  offsetof(ClientInfo, attachTagNames) == RECORD_BASE + 528 &&
                  offsetof(ClientInfo, legs) == RECORD_BASE + 912 &&
                  offsetof(ClientInfo, lerpMoveDir) == RECORD_BASE + 1008 &&
                  offsetof(ClientInfo, playerAngles) == RECORD_BASE + 1016 &&
                  offsetof(ClientInfo, leftHandGun) == RECORD_BASE + 1028 &&
                  offsetof(ClientInfo, controllers) == RECORD_BASE + 1036 &&
                  offsetof(ClientInfo, clientConditions) == RECORD_BASE + 1144 &&
                  offsetof(ClientInfo, pXAnimTree) == RECORD_BASE + 1280 &&
                  offsetof(ClientInfo, dobjWeapon) == RECORD_BASE + 1284 &&
                  offsetof(ClientInfo, stanceTransitionTime) == RECORD_BASE + 1292,
              "ClientInfo saved ranges");

// The end of what this build's player record holds, from its base: the
// ranges past it (the client game's own fields) are stored as zeros and
// dropped when read.
const int kPlayerKept = (int)sizeof(ClientInfo) - RECORD_BASE;

bool InPlayerRecord(const ByteRange &range)
{
    return range.at + range.size <= kPlayerKept;
}

int ActorSelectionSize()
{
    int bytes = 0;
    for (const ByteRange &range : kActorRanges)
        bytes += range.size;
    return bytes;
}

bool Terminated(const char *text, int size)
{
    return memchr(text, 0, (size_t)size) != nullptr;
}

// What a player record read back must hold before the animation code uses
// it; null when it is sound.
const char *CheckPlayerRecord(const ClientInfo &ci)
{
    if (ci.infoValid != 0 && ci.infoValid != 1)
        return "a player animation record that is neither valid nor clear";
    if (ci.clientNum < 0 || ci.clientNum >= MAX_GAME_CLIENTS)
        return "a player animation record of no client";
    bool names = Terminated(ci.name, CLIENTINFO_NAME_SIZE) && Terminated(ci.model, CLIENTINFO_MODEL_SIZE);
    for (int i = 0; i < CLIENTINFO_ATTACHMENTS; ++i)
    {
        names = names && Terminated(ci.attachModelNames[i], CLIENTINFO_MODEL_SIZE) &&
                Terminated(ci.attachTagNames[i], CLIENTINFO_MODEL_SIZE);
    }
    if (!names)
        return "a player animation record name without its end";
    if (ci.dobjWeapon < 0 || ci.dobjWeapon > BG_GetNumWeapons())
        return "a player animation record weapon outside the weapon table";
    return nullptr;
}

enum
{
    CHUNK = 1024,
};

void WriteZeros(MemoryFile *file, int size)
{
    static const uint8_t zeros[CHUNK] = {};
    for (int left = size; left > 0; left -= CHUNK)
        MemFile_AppendBytes(file, left < CHUNK ? left : CHUNK, zeros);
}

void SkipBytes(MemoryFile *file, int size)
{
    static uint8_t scratch[CHUNK];
    for (int left = size; left > 0; left -= CHUNK)
        MemFile_ReadData(file, left < CHUNK ? left : CHUNK, scratch);
}
} // namespace

void G_WriteClientInfos(MemoryFile *file)
{
    const PlayerAnimScriptData *shared = G_GetServerAnimScriptData();
    const int32_t words[SHARED_WORDS] = {shared->time, shared->frametime, 0, 0};
    MemFile_AppendBytes(file, (int)sizeof(words), words);
    for (int c = 0; c < ANIM_CLIENT_COUNT; ++c)
    {
        const uint8_t *base = reinterpret_cast<const uint8_t *>(&shared->clientinfo[c]) + RECORD_BASE;
        for (const ByteRange &range : kPlayerRanges)
        {
            if (InPlayerRecord(range))
                MemFile_AppendBytes(file, range.size, base + range.at);
            else
                WriteZeros(file, range.size);
        }
    }
    // The server game keeps no per-actor animation record: the actors'
    // selections are stored empty.
    WriteZeros(file, ACTOR_RECORDS * ActorSelectionSize());
}

void G_LoadClientInfos(MemoryFile *file)
{
    PlayerAnimScriptData *shared = G_GetServerAnimScriptData();
    int32_t words[SHARED_WORDS];
    MemFile_ReadData(file, (int)sizeof(words), words);
    Archive_CheckFile(file, "a cut-short block");
    // Read whole into copies: a refused block leaves the level's records as they were.
    static ClientInfo loaded[ANIM_CLIENT_COUNT];
    memcpy(loaded, shared->clientinfo, sizeof(loaded));
    for (int c = 0; c < ANIM_CLIENT_COUNT; ++c)
    {
        uint8_t *base = reinterpret_cast<uint8_t *>(&loaded[c]) + RECORD_BASE;
        for (const ByteRange &range : kPlayerRanges)
        {
            if (InPlayerRecord(range))
                MemFile_ReadData(file, range.size, base + range.at);
            else
                SkipBytes(file, range.size);
        }
        Archive_CheckFile(file, "a cut-short block");
        if (const char *wrong = CheckPlayerRecord(loaded[c]))
            Archive_Refuse(wrong);
    }
    SkipBytes(file, ACTOR_RECORDS * ActorSelectionSize());
    Archive_CheckFile(file, "a cut-short block");
    memcpy(shared->clientinfo, loaded, sizeof(loaded));
    shared->time = words[0];
    shared->frametime = words[1];
}
