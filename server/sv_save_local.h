// Saved games on the server side: the save queue's frame processing, the
// header of a saved game and the map it names, and the load commands with
// their pending load name.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum
{
    SV_SAVE_HEADER_SIZE = 1176,
    SV_SAVE_VERSION = 296,           // the version this program writes
    SV_SAVE_VERSION_PREVIOUS = 295,  // still read
    SV_SAVE_PATH_SIZE = 128,         // the pending load name and the load commands' paths
    SV_SAVE_HEADER_NAME_SIZE = 64,   // a map or campaign name taken from a header
};

// The part of a saved game's first 1176 bytes that the server reads; the
// rest belongs to the saved-game code.
struct SvSaveHeader
{
    int32_t version;
    uint8_t saveGameFields[28];
    char mapName[SV_SAVE_HEADER_NAME_SIZE];
    uint8_t afterMapName[320];
    char campaign[SV_SAVE_HEADER_NAME_SIZE];
    uint8_t afterCampaign[696];
};
static_assert(sizeof(SvSaveHeader) == SV_SAVE_HEADER_SIZE, "saved-game header size");
static_assert(offsetof(SvSaveHeader, mapName) == 32, "saved-game header map name");
static_assert(offsetof(SvSaveHeader, campaign) == 416, "saved-game header campaign");

// A map, campaign or save name that may go into a command line or a path:
// letters, digits, '_', '-' and '/', no "..", 1 to 63 characters.
bool SV_IsValidGameName(const char *name);
enum
{
    SV_SAVE_EXTENSION_LENGTH = 4,   // ".svg"
};
bool SV_HasSaveExtension(const char *name);   // ends in ".svg", any case

// Writes the queued saves after the game frame; true when at least one was
// written.
bool SV_ProcessPendingSaves();

// Opens a saved game by its path and reads and checks its header: the file
// opens, 1176 bytes read whole, version 295 or 296.
bool SV_ReadSaveHeader(const char *name, SvSaveHeader *header);
// The map a saved game names (out: mapNameSize bytes); "ui_campaign" takes
// the saved campaign. False, with a message, when the header cannot be read
// or a name in it is not a valid map or campaign name.
bool SV_GetSaveMapName(const char *name, char *mapName, int mapNameSize);
// True when "maps/<map>.d3dbsp" opens; "Can't find map %s\n" otherwise.
bool SV_MapExists(const char *mapName);

// The saved game the next server frame loads (empty: none).
void SV_SetPendingLoad(const char *name);
bool SV_HasPendingLoad();
void SV_ClearPendingLoad();
const char *SV_GetPendingLoad();
// Moves the pending load out of its slot: its name and the map it names,
// from the save held in memory or from the file's header. False when none is
// pending or its map cannot be found; the slot is empty afterwards.
bool SV_TakePendingLoad(char *saveName, int saveNameSize, char *mapName, int mapNameSize);

// The saved game the level being started reads (empty: none): named by the
// map command of a save or by the pending load a restart takes, given to the
// game's start and forgotten once the level is in place.
void SV_SetLoadingSave(const char *path);
const char *SV_GetLoadingSave();

// The handlers of "loadgame" and "loadgame_continue", on the server argument
// stack.
void SV_LoadGame_f();
void SV_LoadGameContinue_f();
