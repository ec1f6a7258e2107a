// Reading a save back: the save held in memory when it is the one asked for,
// else the file, every count and size of which is checked before it is used.
// Script texts carried in a save are never compiled: a save tied to other
// scripts than the running ones is refused.
#include "game/save/g_save_local.h"

#include <string.h>

#include "game/game.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const char kCorrupted[] = ERR_LITERAL_MARKER "The save file has become corrupted.\n";

template <size_t N> bool SaveGame_FieldEnds(const char (&field)[N])
{
    return memchr(field, 0, N) != nullptr;
}

// Each text of the header ends within its field.
bool SaveGame_HeaderTextsEnd(const SaveHeader &h)
{
    return SaveGame_FieldEnds(h.mapName) && SaveGame_FieldEnds(h.buildString) && SaveGame_FieldEnds(h.campaign) &&
           SaveGame_FieldEnds(h.screenShotName) && SaveGame_FieldEnds(h.description) &&
           SaveGame_FieldEnds(h.filename);
}

bool SaveGame_ReadWhole(void *buffer, int length, FileHandle f)
{
    return length == 0 || SaveGame_ReadOrSkip(buffer, f, length) == length;
}

bool SaveGame_ScriptsMatch(const SaveHeader &h)
{
    uint32_t running[3];
    SaveGame_GetScriptChecksums(running);
    return !memcmp(running, h.scriptChecksum, sizeof(running));
}
}   // namespace

FileHandle SaveGame_ReadFile(const char *path, int mapChecksum, SaveGame **saveOut)
{
    SaveGame_InitBuffers();
    SaveGame *save = SaveGame_GetCurrent();
    FileHandle f = 0;
    if (FS_FOpenFileRead(path, &f) < 0 || !f)
        G_SaveError(ERR_DROP, ERR_LITERAL_MARKER "G_LoadGame: savegame '%s' not found", path);
    SaveHeader header;
    if (!SaveGame_ReadWhole(&header, (int)sizeof(header), f))
    {
        FS_FCloseFile(f);
        G_SaveError(ERR_DROP, ERR_LITERAL_MARKER "G_LoadGame: bad read\n");
    }
    // A save is written with its damaged word clear: any other value marks
    // a file that cannot be trusted.
    if (!SaveGame_HeaderTextsEnd(header) || header.damaged != 0)
    {
        FS_FCloseFile(f);
        G_SaveError(ERR_DROP, "%s", kCorrupted);
    }
    if (header.saveVersion < SAVE_PREVIOUS_VERSION || header.saveVersion > SAVE_CURRENT_VERSION)
    {
        FS_FCloseFile(f);
        G_SaveError(ERR_DROP, ERR_LITERAL_MARKER "G_LoadGame: savegame '%s' is wrong version (%i, should be %i)\n%s",
                    header.filename, header.saveVersion, (int)SAVE_CURRENT_VERSION, header.buildString);
    }
    const struct
    {
        uint32_t size;
        uint32_t limit;
    } sizes[] = {{header.gameFileSize, SAVE_GAME_BUFFER_SIZE}, {header.clientFileSize, SAVE_CLIENT_BUFFER_SIZE}};
    for (const auto &s : sizes)
    {
        if (s.size <= s.limit)
            continue;
        FS_FCloseFile(f);
        G_SaveError(ERR_DROP,
                    ERR_LITERAL_MARKER "G_LoadGame: savegame '%s' is larger (%d bytes) than the maximum allowed "
                                       "loadable save file ( %d bytes)",
                    path, (int)s.size, (int)s.limit);
    }
    if (!SaveGame_ReadWhole(save->gameFile.buffer, (int)header.gameFileSize, f) ||
        !SaveGame_ReadWhole(save->clientFile.buffer, (int)header.clientFileSize, f))
    {
        FS_FCloseFile(f);
        G_SaveError(ERR_DROP, ERR_LITERAL_MARKER "G_LoadGame: bad read\n");
    }
    Dvar_SetStringByName("ui_campaign", header.campaign);
    Com_Printf(CON_CHANNEL_FILES, "Save game build number: %s\n", header.buildString);
    if (header.mapChecksum != mapChecksum)
    {
        FS_FCloseFile(f);
        G_SaveError(ERR_DROP, ERR_LITERAL_MARKER "G_LoadGame: the bsp file has changed since the game was saved\n%s\n",
                    header.buildString);
    }
    save->header = header;
    // A later device write goes to the path that was asked for and checked,
    // never to a name the file carries.
    I_strncpyz(save->header.filename, path, (int)sizeof(save->header.filename));
    SaveGame_SetPath(save, path);
    save->writtenToDevice = 0;
    SaveGame_SetAutosaveId(header.saveId + 1);
    *saveOut = save;
    return f;
}

void G_OpenLoadGame(const char *path, int mapChecksum, bool *reloadScripts, SaveGame **saveOut)
{
    // A save written after the one loaded and never committed belongs to the
    // play the load leaves: no later commit may take it.
    SaveGame_ForgetPending();
    SaveGame *save = nullptr;
    FileHandle f = 0;
    if (SaveGame_MatchesCurrent(path, mapChecksum))
        save = SaveGame_GetCurrent();
    else
        f = SaveGame_ReadFile(path, mapChecksum, &save);
    SaveGame_SetLastSaveGame(path);
    SaveGame_BeginRead(save, (int)save->header.gameFileSize, (int)save->header.clientFileSize);
    if (*reloadScripts)
    {
        if (f && !SaveGame_ScriptsMatch(save->header))
        {
            FS_FCloseFile(f);
            G_SaveError(ERR_DROP,
                        ERR_LITERAL_MARKER "G_LoadGame: savegame '%s' was saved with different script files\n%s",
                        save->header.filename, save->header.buildString);
        }
        // The trailer's texts are stepped over, never taken in.
        Scr_SkipSourceTexts(&save->gameFile, f);
    }
    MemFile_EndSegment(&save->gameFile);
    if (save->gameFile.hasError || save->clientFile.hasError)
    {
        if (f)
            FS_FCloseFile(f);
        G_SaveError(ERR_DROP, "%s", kCorrupted);
    }
    if (f)
        FS_FCloseFile(f);
    *saveOut = save;
}

bool G_SavedScriptChecksumsMatch(SaveGame *save)
{
    return SaveGame_ScriptsMatch(save->header);
}
