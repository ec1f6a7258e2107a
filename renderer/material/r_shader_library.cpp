// The shader library: every "shaders/lib/*.hlsl" read once at renderer start
// (loose files), kept sorted by name for the includes of shader texts.
#include "renderer/material/r_shader_local.h"

#include <stdlib.h>
#include <string.h>

#include "core/core.h"

namespace
{
// Copies each listed library file onto the hunk and answers include lookups by binary search.
// Loading fills the one shared table in listing order and sorts it at the end, so lookups work
// only once R_LoadShaderLibrary has finished. A file that cannot be loaded is skipped with a
// warning and the rest still load.
struct ShaderLibrary
{
    int fileCount;
    ShaderLibraryFile files[SHADER_LIBRARY_MAX_FILES];
};
ShaderLibrary s_shaderLibrary;

// Ignores case just as the lookup does; if the two ordered names differently, the search would
// miss files that are present.
int CompareLibraryFiles(const void *a, const void *b)
{
    return I_stricmp(((const ShaderLibraryFile *)a)->name, ((const ShaderLibraryFile *)b)->name);
}

// Room for the listing's names, one after another.
enum
{
    LIBRARY_LIST_SIZE = 0x40000,
};

void LoadLibraryFile(const char *fileName)
{
    if (s_shaderLibrary.fileCount == SHADER_LIBRARY_MAX_FILES)
    {
        Com_PrintWarning(CON_CHANNEL_GFX, "Too many shader library files (%i): '%s' is not loaded\n",
                         SHADER_LIBRARY_MAX_FILES, fileName);
        return;
    }
    int nameLength = (int)strlen("lib/") + (int)strlen(fileName);
    // The limit includes the NUL: after "lib/", a file name of 251 characters passes and one of
    // 252 is refused.
    if (nameLength >= SHADER_INCLUDE_NAME_SIZE)
    {
        Com_PrintWarning(CON_CHANNEL_GFX, "Shader library file name '%s' is too long\n", fileName);
        return;
    }
    int length = 0;
    const char *data = Material_ReadShaderFile(va("shaders/%s%s", "lib/", fileName), &length);
    if (!data)
    {
        Com_PrintWarning(CON_CHANNEL_GFX, "Couldn't read shader library file '%s'\n", fileName);
        return;
    }
    // One block holds both strings: "a.hlsl" with 5 bytes of text gives nameLength 10, so 17
    // bytes, with the text at offset 11.
    char *name = (char *)Hunk_Alloc(nameLength + 1 + length + 1);
    Com_sprintf(name, nameLength + 1, "lib/%s", fileName);
    char *text = name + nameLength + 1;
    // The reader's bytes last only until its next call, hence the copy.
    memcpy(text, data, (size_t)length);
    text[length] = 0;
    ShaderLibraryFile *file = &s_shaderLibrary.files[s_shaderLibrary.fileCount++];
    file->name = name;
    file->text = text;
    file->length = length;
}
}   // namespace

void Material_ClearShaderLibrary()
{
    // Drops the pointers only; the strings' hunk memory is not freed here.
    memset(&s_shaderLibrary, 0, sizeof(s_shaderLibrary));
}

void R_LoadShaderLibrary()
{
    Material_ClearShaderLibrary();
    char *list = (char *)Z_Malloc(LIBRARY_LIST_SIZE);
    int count = FS_GetFileList("shaders/lib", "hlsl", true, list, LIBRARY_LIST_SIZE);
    const char *name = list;
    for (int i = 0; i < count; ++i)
    {
        LoadLibraryFile(name);
        name += strlen(name) + 1;
    }
    Z_Free(list);
    qsort(s_shaderLibrary.files, (size_t)s_shaderLibrary.fileCount, sizeof(ShaderLibraryFile), CompareLibraryFiles);
}

// The name must include "lib/", as the stored names do. An empty table starts with high at -1 and
// gives null.
const ShaderLibraryFile *Material_FindShaderLibraryFile(const char *name)
{
    int low = 0;
    int high = s_shaderLibrary.fileCount - 1;
    while (low <= high)
    {
        int mid = (low + high) / 2;
        int order = I_stricmp(name, s_shaderLibrary.files[mid].name);
        if (!order)
            return &s_shaderLibrary.files[mid];
        if (order < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return nullptr;
}

int Material_ShaderLibraryFileCount()
{
    return s_shaderLibrary.fileCount;
}
