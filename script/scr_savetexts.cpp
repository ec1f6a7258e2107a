// Script file texts carried in a save file, so that code positions of a
// restored game can still be shown with their lines. The texts follow the
// memory file in the save file: a count, then per file a length (-1 for a
// missing file) and the text with its line breaks stored as zero bytes.
// The save file is outside input: counts and lengths are checked before
// anything is taken from it.
#include "script/scr_compiler_local.h"

#include <string.h>

#include <vector>

#include "game/game.h"

namespace
{
enum
{
    SCR_MAX_SAVED_SOURCES = 0x2000,
    SCR_MAX_SAVED_SOURCE_LENGTH = 0x1000000,
};

// The texts read so far: a refused length leaves the reader with an error
// that runs no destructor of its frame, so they are held here and given
// back before the error (and by every read).
std::vector<std::vector<char>> scr_readTexts;
std::vector<int32_t> scr_readLengths;

void Scr_ReleaseReadTexts()
{
    std::vector<std::vector<char>>().swap(scr_readTexts);
    std::vector<int32_t>().swap(scr_readLengths);
}

[[noreturn]] void Scr_SourceTextsFail(const char *reason)
{
    Scr_ReleaseReadTexts();
    Scr_ClearSavedSourceTexts(SCRIPTINSTANCE_SERVER);
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Scr_ReadSourceTexts: corrupt source texts (%s)", reason);
}

int32_t ReadInt(int fileHandle)
{
    int32_t v = 0;
    SaveGame_ReadOrSkip(&v, fileHandle, 4);
    return v;
}

int WriteBytes(int fileHandle, const void *bytes, int length)
{
    return length > 0 ? FS_Write(bytes, length, fileHandle) : 0;
}

// The two debug bytes; true when the texts follow.
bool ReadDebugFlags(MemoryFile *file)
{
    uint8_t flags[2];
    MemFile_ReadData(file, 2, flags);
    Scr_SetDebugFlags(SCRIPTINSTANCE_SERVER, Scr_IsDeveloper(SCRIPTINSTANCE_SERVER), flags[1] != 0);
    return flags[0] != 0;
}

int ReadCount(int fileHandle)
{
    const int32_t count = ReadInt(fileHandle);
    if (count < 0 || count > SCR_MAX_SAVED_SOURCES)
        Scr_SourceTextsFail("bad file count");
    return count;
}

int32_t ReadLength(int fileHandle)
{
    const int32_t length = ReadInt(fileHandle);
    if (length < -1 || length > SCR_MAX_SAVED_SOURCE_LENGTH)
        Scr_SourceTextsFail("bad text length");
    return length;
}
} // namespace

void Scr_WriteSourceTexts(int fileHandle, int *byteCount)
{
    const int inst = SCRIPTINSTANCE_SERVER;
    if (!Scr_IsDeveloper(inst))
        return;
    const int buffers = Scr_GetSourceBufferCount(inst);
    int32_t count = 0;
    const char *text;
    int length;
    for (int i = 0; i < buffers; ++i)
        count += Scr_GetSavedSourceBuffer(inst, i, &text, &length) ? 1 : 0;
    int written = WriteBytes(fileHandle, &count, 4);
    std::vector<char> stored;
    for (int i = 0; i < buffers; ++i)
    {
        if (!Scr_GetSavedSourceBuffer(inst, i, &text, &length))
            continue;
        // A file whose text was not kept is stored as an empty one.
        const int32_t stateLength = length < 0 ? -1 : text ? length : 0;
        written += WriteBytes(fileHandle, &stateLength, 4);
        if (stateLength <= 0)
            continue;
        stored.assign(text, text + stateLength);
        for (char &c : stored)
        {
            if (c == '\n')
                c = 0;
        }
        written += WriteBytes(fileHandle, stored.data(), stateLength);
    }
    *byteCount += written;
}

void Scr_ReadSourceTexts(MemoryFile *file, int fileHandle)
{
    const int inst = SCRIPTINSTANCE_SERVER;
    if (!ReadDebugFlags(file))
        return;
    Scr_ClearSavedSourceTexts(inst);
    const int count = ReadCount(fileHandle);
    Scr_ReleaseReadTexts();
    std::vector<std::vector<char>> &texts = scr_readTexts;
    std::vector<int32_t> &lengths = scr_readLengths;
    texts.resize((size_t)count);
    lengths.resize((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        lengths[i] = ReadLength(fileHandle);
        if (lengths[i] <= 0)
            continue;
        texts[i].resize((size_t)lengths[i]);
        SaveGame_ReadOrSkip(texts[i].data(), fileHandle, lengths[i]);
    }
    // The loader takes the list from its end: the first file goes last. An
    // empty file stays an empty text; only -1 stands for a missing one.
    for (int i = count - 1; i >= 0; --i)
        Scr_AddSavedSourceText(inst, lengths[i] > 0 ? texts[i].data() : lengths[i] == 0 ? "" : nullptr, lengths[i]);
    Scr_ReleaseReadTexts();
}

void Scr_SkipSourceTexts(MemoryFile *file, int fileHandle)
{
    if (!ReadDebugFlags(file))
        return;
    const int count = ReadCount(fileHandle);
    for (int i = 0; i < count; ++i)
    {
        const int32_t length = ReadLength(fileHandle);
        if (length > 0)
            SaveGame_ReadOrSkip(nullptr, fileHandle, length);
    }
}
