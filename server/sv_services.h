// Services of the server to the game: per-client statistics, where a client
// stood a moment ago, the info config strings, the skeleton memory of server
// display objects, the game type and the game module's difficulty commands.
#pragma once

#include <stdint.h>

struct DObj;
struct GameEntity;

enum
{
    SV_SYNCED_DVAR_KEYS_FIRST = 13,   // names of the dvars with flag 0x100; their values follow the 128 keys
    SV_SYNCED_DVAR_KEYS = 128,
    SV_SKEL_MEMORY_SIZE = 524288,
    SV_SKEL_MEMORY_USABLE = 524272,   // from the region's first 16-byte boundary
};

// One statistic of the client: indexes below 2000 are bytes, 2000 .. 3497
// 32-bit words, any other reads 0 and is not set. A change sends the client
// the reliable command 'N' with the index and the value.
int SV_GetClientStat(int clientNum, int index);
void SV_SetClientStat(int clientNum, int index, int value);

// Config string 1 from the system-info dvars, 0 from the server-info ones,
// and the synced dvars (flag 0x100) as key and value pairs from 13.
void SV_SetInfoConfigstrings();
void SV_SetSyncedDvarConfigstrings();

// The client's origin at a time of the last 400 ms (and one frame), taken
// between the origins of the game frames around it; false for a client not
// in the game or a time outside what is kept. A time later than the server
// time gives the current origin.
bool SV_GetClientPositionAtTime(int clientNum, int time, float *out);

// The user command the server last took from a client: a saved game's
// client puts its two weapons into it and takes the whole command back from
// it. False for a client number outside the server's slots.
struct UserCmd;
bool SV_SetClientCmdWeapons(int clientNum, uint8_t weapon, uint8_t offHandIndex);
bool SV_GetClientLastCmd(int clientNum, UserCmd *cmd);

// Skeleton memory: a size rounded up to 16 bytes from the region of this
// skeleton generation; null, with "WARNING: SV_SKEL_MEMORY_SIZE exceeded"
// printed once a generation, when it does not fit.
void *SV_AllocSkelMemory(int size);
// Whether the bone, or every bone of the 128-bit mask, is calculated this
// generation. An object from an older generation is cleared; one without
// a skeleton of this generation gets one (false either way). When the memory
// is used up the object keeps no skeleton.
bool SV_DObjIsBoneCalculated(int bone, DObj *obj);
bool SV_DObjAreBonesCalculated(DObj *obj, const uint32_t *mask);
// Marks bone 0 as taken by the caller when the mask holds it and nobody has.
bool SV_DObjClaimRootBone(const GameEntity *ent, const uint32_t *mask);

// The game type for the next map: "g_gametype" from "ui_gametype", checked
// against the menus' game types ("cmp" when unknown), then the game-mode dvars.
void SV_InitGameType();
void SV_SetGameModeDvars();
// "g_player_maxhealth", "player_damageMultiplier" and
// "player_deathInvulnerableTime" by "g_gameskill".
// (SV_ApplyGameSkill, declared with the game skill.)

// Registers "update_sv_savegameavailable", "scriptUsage", "difficultyEasy",
// "difficultyMedium", "difficultyHard", "difficultyFu", "stringUsage",
// "devsave" and "savegame_lastcommit".
void SV_AddGameServiceCommands();
