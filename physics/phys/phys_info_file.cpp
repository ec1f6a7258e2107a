// Reading a physics preset or constraints file: path, header word, size and
// the info-string check. The messages name the kind of file.
#include "physics/phys/phys_info_file_local.h"

#include <string.h>

#include "core/core.h"

namespace
{
// Loads a small text file into the caller's buffer and lets through only text that passes each
// check in turn: path length, opening, header word, size and info-string form. The kind picks the
// folder, the header word and the wording of the messages. Callers parse the text themselves, then
// hand the numbers to Phys_CheckInfoRanges, which goes back to the text to quote a refused value
// as it was written.
void PrintTooLong(const char *path)
{
    Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: filename '%s' too long\n", path);
}

void PrintNotFound(PhysInfoFileKind kind, const char *name)
{
    if (kind == PHYS_INFO_FILE_PRESET)
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: physics preset '%s' not found\n", name);
    else
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: physics constraints '%s' not found\n", name);
}

void PrintWrongHeader(PhysInfoFileKind kind, const char *path)
{
    if (kind == PHYS_INFO_FILE_PRESET)
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: file [%s] is not a physics preset file\n", path);
    else
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: file [%s] is not a physics constraints file\n", path);
}

void PrintTooBig(PhysInfoFileKind kind, const char *path)
{
    if (kind == PHYS_INFO_FILE_PRESET)
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: physics preset file [%s] is to big\n", path);
    else
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: physics constraints file [%s] is to big\n", path);
}

void PrintNotValid(PhysInfoFileKind kind, const char *path)
{
    if (kind == PHYS_INFO_FILE_PRESET)
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: physics preset file [%s] is not valid\n", path);
    else
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: physics constraints file [%s] is not valid\n", path);
}

void PrintBadValue(PhysInfoFileKind kind, const char *path, const char *key, const char *value)
{
    if (kind == PHYS_INFO_FILE_PRESET)
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: physics preset file [%s] key '%s' has a bad value '%s'\n", path, key,
                       value);
    else
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: physics constraints file [%s] key '%s' has a bad value '%s'\n", path,
                       key, value);
}

// The path buffer must hold PHYS_INFO_PATH_SIZE bytes. With the folder and the terminator taken
// off, that leaves room for 56 characters of a preset name and 47 of a constraints name. A
// negative result means the path did not fit.
int FormatPath(PhysInfoFileKind kind, const char *name, char *path)
{
    if (kind == PHYS_INFO_FILE_PRESET)
        return Com_sprintf(path, PHYS_INFO_PATH_SIZE, "physic/%s", name);
    return Com_sprintf(path, PHYS_INFO_PATH_SIZE, "physconstraints/%s", name);
}
}   // namespace

bool Phys_ReadInfoFile(PhysInfoFileKind kind, const char *name, char *text)
{
    // A null or empty name is refused without any message.
    if (!name || !name[0])
        return false;
    char path[PHYS_INFO_PATH_SIZE];
    if (FormatPath(kind, name, path) < 0)
    {
        PrintTooLong(path);
        return false;
    }
    FileHandle file = 0;
    // The handle set follows the calling thread, so this can be called off the main thread.
    int fileLength =
        FS_FOpenFileReadForThread(path, &file, Sys_IsMainThread() ? FS_HANDLE_SET_MAIN : FS_HANDLE_SET_AUX);
    if (fileLength < 0 || !file)
    {
        if (file)
            FS_FCloseFile(file);
        PrintNotFound(kind, name);
        return false;
    }
    const char *header = kind == PHYS_INFO_FILE_PRESET ? "PHYSIC" : "PHYSCONSTRAINTS";
    const int headerLength = (int)strlen(header);
    // Holds the longer word, 15 characters, without a terminator, which is why it is compared with
    // memcmp.
    char readHeader[16];
    // A file shorter than the word cannot match it.
    if (fileLength < headerLength || FS_Read(readHeader, headerLength, file) != headerLength ||
        memcmp(readHeader, header, (size_t)headerLength) != 0)
    {
        PrintWrongHeader(kind, path);
        FS_FCloseFile(file);
        return false;
    }
    const int textLength = fileLength - headerLength;
    // One byte is kept for the terminator: 8191 bytes of text pass, 8192 do not. This check has to
    // come before the read, which trusts the length.
    if (textLength >= PHYS_INFO_TEXT_SIZE)
    {
        PrintTooBig(kind, path);
        FS_FCloseFile(file);
        return false;
    }
    int got = FS_Read(text, textLength, file);
    // Closed before the text is checked, so the returns below have no handle to release.
    FS_FCloseFile(file);
    // A short read keeps what arrived; the rest of the buffer stays out.
    text[got > 0 ? got : 0] = 0;
    // On failure the refused text is still in the caller's buffer, so only a true answer makes it
    // usable.
    if (!Info_Validate(text))
    {
        PrintNotValid(kind, path);
        return false;
    }
    return true;
}

void Phys_PrintBadInfoValue(PhysInfoFileKind kind, const char *name, const char *text, const char *key)
{
    char path[PHYS_INFO_PATH_SIZE];
    FormatPath(kind, name, path);
    PrintBadValue(kind, path, key, Info_ValueForKey(text, key));
}

bool Phys_CheckInfoRanges(PhysInfoFileKind kind, const char *name, const char *text, const PhysInfoRange *ranges,
                          int count)
{
    for (int i = 0; i < count; ++i)
    {
        const PhysInfoRange &r = ranges[i];
        // Both bounds are allowed. Written as a negated test so that a NaN, which fails both
        // comparisons, is refused; testing for below or above would let it through.
        if (!(r.value >= r.low && r.value <= r.high))
        {
            Phys_PrintBadInfoValue(kind, name, text, r.key);
            return false;
        }
    }
    return true;
}
