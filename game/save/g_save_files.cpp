// Save file names and folders, the version check of a save file, and reading
// or skipping bytes of an open save file.
#include "game/save/g_save_local.h"

#include <string.h>

#include "game/game.h"
#include "party/party.h"

const char kSaveTempName[] = "save/temp.svg";

namespace
{
bool SaveGame_IsPlainNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
}   // namespace

bool SaveGame_BuildFileName(const char *name, char *out, int type)
{
    out[0] = 0;
    const size_t length = strlen(name);
    if (length > SAVE_REQUEST_NAME_MAX)
    {
        Com_Printf(CON_CHANNEL_FILES, "filename '%s' is too long.\n", name);
        return false;
    }
    char clean[SAVE_REQUEST_NAME_MAX + 1];
    const bool autosave = !I_strnicmp(name, "autosave", 8);
    for (size_t i = 0; i < length; ++i)
    {
        const char c = name[i];
        if (SaveGame_IsPlainNameCharacter(c))
            clean[i] = c;
        else if (c == '/' || c == '\\')
            clean[i] = type == 0 || (i == 8 && autosave) ? '/' : '-';
        else
        {
            Com_Printf(CON_CHANNEL_FILES,
                       "filename '%s' has invalid character (%c) in filename.  Must use alphanumeric characters "
                       "only.\n",
                       name, c);
            return false;
        }
    }
    clean[length] = 0;
    // Without an active profile (none can be chosen, as on a dedicated
    // server) saves go to the game's own save folder, where the load
    // commands look for them.
    char path[SAVE_PATH_SIZE * 2];
    const Dvar *profile = Dvar_FindVar("com_playerProfile");
    if (profile && profile->current.string && profile->current.string[0])
        Com_BuildPlayerProfilePath(path, (int)sizeof(path), "save/%s.svg", clean);
    else
        Com_sprintf(path, (int)sizeof(path), "save/%s.svg", clean);
    // A path cut to the buffer would name another file, without its extension.
    if (strlen(path) >= SAVE_PATH_SIZE)
    {
        Com_Printf(CON_CHANNEL_FILES, "filename '%s' is too long.\n", path);
        return false;
    }
    I_strncpyz(out, path, SAVE_PATH_SIZE);
    return true;
}

bool SaveGame_IsCurrentVersion(const char *path)
{
    FileHandle f = 0;
    if (FS_FOpenFileRead(path, &f) < 0 || !f)
        return false;
    SaveHeader header;
    const int read = FS_Read(&header, (int)sizeof(header), f);
    FS_FCloseFile(f);
    return read == (int)sizeof(header) && header.saveVersion == SAVE_CURRENT_VERSION;
}

int SaveGame_ReadOrSkip(void *buffer, int fileHandle, int byteCount)
{
    if (!fileHandle || byteCount < 0)
        return -1;
    if (buffer)
    {
        const int got = byteCount ? FS_Read(buffer, byteCount, fileHandle) : 0;
        if (got == byteCount)
            return got;
        // What a short file lacks reads as zero bytes.
        const int kept = got > 0 ? got : 0;
        memset(static_cast<char *>(buffer) + kept, 0, (size_t)(byteCount - kept));
        return -1;
    }
    char scratch[4096];
    int left = byteCount;
    while (left > 0)
    {
        const int part = left < (int)sizeof(scratch) ? left : (int)sizeof(scratch);
        if (FS_Read(scratch, part, fileHandle) != part)
            return -1;
        left -= part;
    }
    return byteCount;
}
