// Where script text comes from, and what is kept of it: the raw-file assets
// of the loaded zones, loose files that win in mod and developer play, or
// the texts a saved game carried. Every file a load asks for gets a source
// buffer record, so that a code position can be traced back to its file;
// the text itself is kept only while the instance keeps debug information.
#include "script/scr_compiler_local.h"

#include <stdlib.h>
#include <string.h>

#include "database/database.h"

namespace
{
struct ScrSourceBuffer
{
    const uint8_t *codeStart;   // where the file's compiled code begins
    char *fileName;
    char *text;                 // null when not kept or missing
    int length;                 // -1 when the file was missing
    int unused;                 // -1
    bool saved;                 // its text goes into saved games
};

struct ScrSavedText
{
    char *text;
    int length;   // negative for a file that was missing
};

struct ScrSourceBuffers
{
    ScrSourceBuffer *buffers;
    int count;
    int capacity;
    // Texts of a saved game being loaded, taken from the end.
    ScrSavedText *savedTexts;
    int savedCount;
    int savedCapacity;
    bool fromSaveGame;
};
ScrSourceBuffers scr_sources[SCRIPTINSTANCE_COUNT];

char *Scr_CopyText(const char *text, int length)
{
    char *copy = static_cast<char *>(malloc((size_t)length + 1));
    if (!copy)
        Sys_Error("out of memory for script source text");
    memcpy(copy, text, (size_t)length);
    copy[length] = 0;
    return copy;
}

void Scr_RecordSourceBuffer(int inst, const char *fileName, const uint8_t *codeStart, const char *text, int length)
{
    ScrSourceBuffers &s = scr_sources[inst];
    if (s.count == s.capacity)
    {
        int capacity = s.capacity ? s.capacity * 2 : (inst == SCRIPTINSTANCE_SERVER ? 256 : 16);
        void *grown = realloc(s.buffers, sizeof(ScrSourceBuffer) * (size_t)capacity);
        if (!grown)
            Sys_Error("out of memory for script source buffers");
        s.buffers = static_cast<ScrSourceBuffer *>(grown);
        s.capacity = capacity;
    }
    ScrSourceBuffer &b = s.buffers[s.count++];
    b.codeStart = codeStart;
    b.fileName = Scr_CopyText(fileName, (int)strlen(fileName));
    b.text = text && Scr_IsDeveloper(inst) ? Scr_CopyText(text, length) : nullptr;
    b.length = text ? length : -1;
    b.unused = -1;
    b.saved = true;
}

// A loose file of the search path; false when there is none.
bool Scr_ReadLooseFile(const char *fileName, ScrSourceText *out)
{
    void *buffer = nullptr;
    int length = FS_ReadFile(fileName, &buffer);
    if (length < 0 || !buffer)
        return false;
    out->text = static_cast<const char *>(buffer);
    out->length = length;
    out->fileBuffer = buffer;
    return true;
}

bool Scr_ReadRawFile(const char *fileName, ScrSourceText *out)
{
    if (!Dvar_GetBool("useFastFile"))
        return false;
    const RawFile *rawfile = DB_FindAssetHeader(ASSET_TYPE_RAWFILE, fileName, false).rawfile;
    if (!rawfile || !rawfile->buffer || rawfile->len < 0)
        return false;
    out->text = rawfile->buffer;
    out->length = rawfile->len;
    return true;
}

bool Scr_LooseFileExists(const char *fileName)
{
    FileHandle f;
    if (FS_FOpenFileRead(fileName, &f) < 0)
        return false;
    FS_FCloseFile(f);
    return true;
}
} // namespace

bool Scr_ReadFile(const char *fileName, const uint8_t *codeStart, int inst, ScrSourceText *out)
{
    *out = ScrSourceText();
    const char *game = Dvar_GetString("fs_game");
    bool found;
    if ((!game || !game[0]) && !Dvar_GetInt("developer"))
        found = Dvar_GetBool("useFastFile") ? Scr_ReadRawFile(fileName, out) : Scr_ReadLooseFile(fileName, out);
    else if (Scr_LooseFileExists(fileName))
        found = Scr_ReadLooseFile(fileName, out);
    else
        found = Scr_ReadRawFile(fileName, out);
    Scr_RecordSourceBuffer(inst, fileName, codeStart, found ? out->text : nullptr, found ? out->length : -1);
    return found;
}

bool Scr_ReadFileForInstance(const char *fileName, const uint8_t *codeStart, int inst, ScrSourceText *out)
{
    ScrSourceBuffers &s = scr_sources[inst];
    if (!s.savedCount)
        return Scr_ReadFile(fileName, codeStart, inst, out);
    *out = ScrSourceText();
    ScrSavedText saved = s.savedTexts[--s.savedCount];
    s.fromSaveGame = true;
    if (saved.length < 0)
    {
        free(saved.text);
        Scr_RecordSourceBuffer(inst, fileName, codeStart, nullptr, -1);
        return false;
    }
    // Line ends were kept as zero bytes.
    for (int i = 0; i < saved.length; ++i)
    {
        if (!saved.text[i])
            saved.text[i] = '\n';
    }
    out->text = saved.text;
    out->length = saved.length;
    out->heapText = saved.text;
    Scr_RecordSourceBuffer(inst, fileName, codeStart, out->text, out->length);
    return true;
}

void Scr_ReleaseSourceText(ScrSourceText *text)
{
    if (text->fileBuffer)
        FS_FreeFile(text->fileBuffer);
    free(text->heapText);
    *text = ScrSourceText();
}

void Scr_AddSavedSourceText(int inst, const char *text, int length)
{
    ScrSourceBuffers &s = scr_sources[inst];
    if (s.savedCount == s.savedCapacity)
    {
        int capacity = s.savedCapacity ? s.savedCapacity * 2 : 16;
        void *grown = realloc(s.savedTexts, sizeof(ScrSavedText) * (size_t)capacity);
        if (!grown)
            Sys_Error("out of memory for saved script texts");
        s.savedTexts = static_cast<ScrSavedText *>(grown);
        s.savedCapacity = capacity;
    }
    s.savedTexts[s.savedCount++] = {length >= 0 && text ? Scr_CopyText(text, length) : nullptr,
                                    text ? length : -1};
}

void Scr_ClearSavedSourceTexts(int inst)
{
    ScrSourceBuffers &s = scr_sources[inst];
    for (int i = 0; i < s.savedCount; ++i)
        free(s.savedTexts[i].text);
    free(s.savedTexts);
    s.savedTexts = nullptr;
    s.savedCount = s.savedCapacity = 0;
}

bool Scr_SourcesFromSaveGame(int inst)
{
    return scr_sources[inst].fromSaveGame;
}

void Scr_AddSourceBuffer(int inst, const char *fileName, const uint8_t *codeStart, const char *text, int length)
{
    Scr_RecordSourceBuffer(inst, fileName, codeStart, text, length);
}

void Scr_FreeSourceBuffers(int inst)
{
    ScrSourceBuffers &s = scr_sources[inst];
    for (int i = 0; i < s.count; ++i)
    {
        free(s.buffers[i].fileName);
        free(s.buffers[i].text);
    }
    free(s.buffers);
    s.buffers = nullptr;
    s.count = s.capacity = 0;
    s.fromSaveGame = false;
}

int Scr_GetSourceBufferCount(int inst)
{
    return scr_sources[inst].count;
}

int Scr_GetSourceBufferIndex(int inst, const uint8_t *codePos)
{
    const ScrSourceBuffers &s = scr_sources[inst];
    const ScrCompileState &cs = scr_compile[inst];
    if (!s.count || !cs.program || codePos < cs.programStart || codePos >= Scr_CodeEnd(inst))
        return -1;
    // Files compile one after another, so the file holding a position is
    // the last one whose code begins at or before it; a missing file has no
    // code and is passed over.
    for (int i = s.count - 1; i >= 1; --i)
    {
        const ScrSourceBuffer &b = s.buffers[i];
        if (b.codeStart && b.length >= 0 && b.codeStart <= codePos)
            return i;
    }
    return 0;
}

const char *Scr_GetSourceBufferName(int inst, int index)
{
    const ScrSourceBuffers &s = scr_sources[inst];
    return index >= 0 && index < s.count ? s.buffers[index].fileName : nullptr;
}

const char *Scr_GetSourceBufferText(int inst, int index, int *length)
{
    const ScrSourceBuffers &s = scr_sources[inst];
    if (index < 0 || index >= s.count || !s.buffers[index].text)
    {
        *length = -1;
        return nullptr;
    }
    *length = s.buffers[index].length;
    return s.buffers[index].text;
}

bool Scr_GetSavedSourceBuffer(int inst, int index, const char **text, int *length)
{
    const ScrSourceBuffers &s = scr_sources[inst];
    if (index < 0 || index >= s.count || !s.buffers[index].saved)
        return false;
    *text = s.buffers[index].text;
    *length = s.buffers[index].length;
    return true;
}

const char *Scr_GetSourceFileOfCode(int inst, const uint8_t *codePos)
{
    return Scr_GetSourceBufferName(inst, Scr_GetSourceBufferIndex(inst, codePos));
}
