// Writing a committed save to the disk: the whole file goes to a temporary
// file first, is checked by its length, and only then takes the save's name,
// so a save that was there stays whole until its replacement is.
#include "game/save/g_save_local.h"

#include <string.h>

#include "game/game.h"
#include "renderer/renderer.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
FileHandle SaveDevice_OpenFile(const char *path)
{
    return FS_FOpenFileWriteToDirForThread(path, "players", Dvar_GetString("fs_localAppData"));
}

const SaveDevice kFileSystemDevice = {SaveDevice_OpenFile, FS_Write, FS_FCloseFile};
const SaveDevice *g_saveDevice = &kFileSystemDevice;
bool g_saveFailed;
char g_lastThumbnail[SAVE_PATH_SIZE];

// The length of a file as the file system reads it; -1 when it is missing.
int SaveDevice_FileLength(const char *path)
{
    FileHandle f = 0;
    const int length = FS_FOpenFileRead(path, &f);
    if (f)
        FS_FCloseFile(f);
    return f ? length : -1;
}

[[noreturn]] void SaveDevice_Fail(const char *path, const char *cause, int expected, int found)
{
    g_saveFailed = true;
    Com_Printf(CON_CHANNEL_FILES, "Saving '%s' failed: %s (%i of %i bytes)\n", path, cause, found < 0 ? 0 : found,
               expected);
    SaveGame_Notify("gamesavefailed");
    Com_Error(ERR_DROP, "GAME_SAVE_INSUFFICIENT_FREE_DISK");
}

int SaveDevice_Write(const void *bytes, int length, FileHandle f, int *written)
{
    if (length <= 0)
        return 0;
    const int wrote = g_saveDevice->write(bytes, length, f);
    *written += wrote > 0 ? wrote : 0;
    return length;
}
}   // namespace

void SaveDevice_Set(const SaveDevice *device)
{
    g_saveDevice = device ? device : &kFileSystemDevice;
}

bool SaveDevice_SaveFailed()
{
    return g_saveFailed;
}

// The thumbnail is named by the save: "save/<name>" of a path
// "[profiles/<profile>/]save/<name>.svg", handed to the renderer as data.
void SaveDevice_TakeThumbnail(const char *path)
{
    const char *name = path;
    if (!strncmp(name, "profiles/", 9))
    {
        const char *slash = strchr(name + 9, '/');
        name = slash ? slash + 1 : name + strlen(name);
    }
    const size_t length = strlen(name);
    const size_t extension = sizeof(".svg") - 1;
    g_lastThumbnail[0] = 0;
    if (strncmp(name, "save/", 5) || length <= 5 + extension || strcmp(name + length - extension, ".svg") ||
        length - extension >= sizeof(g_lastThumbnail))
        return;
    memcpy(g_lastThumbnail, name, length - extension);
    g_lastThumbnail[length - extension] = 0;
    R_QueueSaveGameThumbnail(g_lastThumbnail);
}

const char *SaveDevice_GetLastThumbnailForTest()
{
    return g_lastThumbnail;
}

int TempSaveGame(SaveGame *save)
{
    const FileHandle f = g_saveDevice->open(kSaveTempName);
    if (!f)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SaveDevice_PC - TempSaveGame: cannot open file for saving");
    int written = 0;
    int count = SaveDevice_Write(&save->header, (int)sizeof(save->header), f, &written);
    count += SaveDevice_Write(save->gameFile.buffer, (int)save->header.gameFileSize, f, &written);
    count += SaveDevice_Write(save->clientFile.buffer, (int)save->header.clientFileSize, f, &written);
    int trailer = 0;
    Scr_WriteSourceTexts(f, &trailer);
    count += trailer;
    written += trailer;
    g_saveDevice->close(f);
    // A device that took fewer bytes leaves a file shorter than the count,
    // which the length check after the write refuses.
    return count;
}

int SaveDevice_WriteGameToDisk(SaveGame *save, uint8_t suppressNotify)
{
    g_saveFailed = false;
    const int count = TempSaveGame(save);
    if (!suppressNotify)
        SaveGame_Notify("gamesavestart");
    const int tempLength = SaveDevice_FileLength(kSaveTempName);
    if (tempLength != count)
    {
        FS_DeletePlayerFile(kSaveTempName);
        SaveDevice_Fail(kSaveTempName, "the disk took fewer bytes than the save", count, tempLength);
    }
    // The name comes from the save's own name check, never from bytes of a
    // file that was read back.
    const char *path = SaveGame_GetPath(save);
    const bool renamed = FS_Rename(kSaveTempName, path);
    const int savedLength = SaveDevice_FileLength(path);
    if (!renamed || savedLength != count)
    {
        // A rename that did not happen leaves the save that was there as it
        // was (even one of the same length); only a file that took the name
        // is a broken save.
        if (!renamed || SaveDevice_FileLength(kSaveTempName) >= 0)
            FS_DeletePlayerFile(kSaveTempName);
        else
            FS_DeletePlayerFile(path);
        SaveDevice_Fail(path, "the file could not take the save's name", count, savedLength);
    }
    if (!save->header.untyped && !save->header.screenShotName[0])
        SaveDevice_TakeThumbnail(path);
    SaveGame_SetLastSaveGame(path);
    if (!suppressNotify)
        SaveGame_Notify("gamesaved");
    return 0;
}

int SaveGame_WriteToDevice(SaveGame *save)
{
    if (SV_SaveGamesDisabled())
        return 0;
    if (save->state != SAVE_STATE_WRITTEN && save->state != SAVE_STATE_COMMITTED)
    {
        Com_Printf(CON_CHANNEL_FILES, "Attempting to write an invalid save buffer\n");
        return 0;
    }
    if (save->writtenToDevice)
        Com_Printf(CON_CHANNEL_FILES,
                   "** Save was already written to a device; it is being saved again.  This is not an error.\n");
    const int start = Sys_Milliseconds();
    // An online or system-link game keeps no saves on the disk: nothing is
    // written, and so nothing is marked as written.
    const bool networked = Dvar_GetBool("onlinegame") || Dvar_GetBool("systemlink");
    if (!networked)
        SaveDevice_WriteGameToDisk(save, save->suppressNotify);
    Com_Printf(CON_CHANNEL_FILES, "time to write: %i  ms\n", Sys_Milliseconds() - start);
    if (!networked)
    {
        save->writtenToDevice = 1;
        Dvar_SetStringByName("sv_lastSaveCommitedToDevice", Dvar_GetVariantString("sv_lastSaveGame"));
    }
    save->state = SAVE_STATE_COMMITTED;
    return 0;
}
