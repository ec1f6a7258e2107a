// The on-disk cache of compiled shaders, in the per-user folder: one file per
// assembled text, entry point, target and compiler, holding the text itself
// (compared whole on a hit) and the code. Entries not read for about ten
// days are deleted once per run; only files named as the cache names them
// are ever deleted.
#include "renderer/material/r_shader_local.h"

#include <windows.h>

#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/core.h"

namespace
{
bool s_cacheCleanedUp;

// "<per-user folder>\shadercache<version>", or false without a per-user folder.
bool CacheFolder(int version, char *osPath, int size)
{
    const Dvar *appData = Dvar_FindVar("fs_localAppData");
    if (!appData || !appData->current.string || !appData->current.string[0])
        return false;
    const char *base = appData->current.string;
    // The per-user folder is the engine's own; a cache path never climbs out of it.
    if (strstr(base, ".."))
        return false;
    Com_sprintf(osPath, size, "%s\\shadercache%d", base, version);
    return true;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The cut-off for entries not read lately: about ten days before now (UTC).
FILETIME AgeCutOff()
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    if (now.wDay >= 11)
    {
        now.wDay = (WORD)(now.wDay - 10);
    }
    else
    {
        now.wDay = (WORD)(now.wDay + 18);
        if (now.wMonth == 1)
        {
            now.wMonth = 12;
            --now.wYear;
        }
        else
        {
            --now.wMonth;
        }
    }
    now.wDayOfWeek = 0;
    FILETIME cutOff = {};
    SystemTimeToFileTime(&now, &cutOff);
    return cutOff;
}

void DeleteCacheFile(const char *folder, const char *name)
{
    char path[MAX_PATH];
    Com_sprintf(path, sizeof(path), "%s\\%s", folder, name);
    if (!DeleteFileA(path))
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: Failed to delete %s errorCode %d\n", path, (int)GetLastError());
}

// Deletes the folder's cache files (all of them, or those last read before
// the cut-off). Folders, read-only files and files of other names stay; the
// files left are handed to the visitor, when there is one.
void CleanCacheFolder(const char *folder, const FILETIME *cutOff, ShaderCacheFileVisitor visit = nullptr,
                      void *context = nullptr)
{
    char pattern[MAX_PATH];
    Com_sprintf(pattern, sizeof(pattern), "%s\\*", folder);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern, &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
    {
        if (found.dwFileAttributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        if (!Material_IsShaderCacheFileName(found.cFileName))
            continue;
        if (cutOff && CompareFileTime(&found.ftLastAccessTime, cutOff) >= 0)
        {
            if (visit)
                visit(found.cFileName, (uint64_t)found.nFileSizeHigh << 32 | found.nFileSizeLow,
                      Material_FileTimeValue(found.ftLastWriteTime), Material_FileTimeValue(found.ftLastAccessTime),
                      context);
            continue;
        }
        DeleteCacheFile(folder, found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

void CleanUpCache(ShaderCacheFileVisitor visit, void *context)
{
    char folder[MAX_PATH];
    if (CacheFolder(1, folder, sizeof(folder)))
    {
        CleanCacheFolder(folder, nullptr);
        RemoveDirectoryA(folder);
    }
    if (CacheFolder(SHADER_CACHE_VERSION, folder, sizeof(folder)))
    {
        FILETIME cutOff = AgeCutOff();
        CleanCacheFolder(folder, &cutOff, visit, context);
    }
}

ID3DXBuffer *CopyToBuffer(const void *data, int size)
{
    ID3DXBuffer *buffer = nullptr;
    HRESULT hr = D3DXCreateBuffer((DWORD)size, &buffer);
    if (FAILED(hr) || !buffer)
    {
        Com_PrintError(CON_CHANNEL_GFX,
                       "ERROR: Material_CopyTextToDXBuffer: D3DXCreateBuffer(%d) failed: %s (0x%08x)\n", size,
                       R_ErrorDescription(hr), (unsigned)hr);
        return nullptr;
    }
    memcpy(buffer->GetBufferPointer(), data, (size_t)size);
    return buffer;
}
}   // namespace

bool Material_CleanUpShaderCacheListing(ShaderCacheFileVisitor visit, void *context)
{
    if (s_cacheCleanedUp)
        return false;
    s_cacheCleanedUp = true;
    CleanUpCache(visit, context);
    return true;
}

void Material_ResetShaderCacheCleanup()
{
    s_cacheCleanedUp = false;
}

bool Material_IsShaderCacheFileName(const char *name)
{
    // "<vs|ps>_main_<vs|ps>_<digit>_<digit>_<8 hex digits>_c<digits>"
    if (strlen(name) < 24)
        return false;
    if ((name[0] != 'v' && name[0] != 'p') || name[1] != 's' || strncmp(name + 2, "_main_", 6))
        return false;
    const char *s = name + 8;
    if ((s[0] != 'v' && s[0] != 'p') || s[1] != 's' || s[2] != '_' || !IsDigit(s[3]) || s[4] != '_' || !IsDigit(s[5]) ||
        s[6] != '_')
        return false;
    s += 7;
    for (int i = 0; i < 8; ++i)
    {
        if (!IsHexDigit(s[i]))
            return false;
    }
    s += 8;
    if (s[0] != '_' || s[1] != 'c' || !IsDigit(s[2]))
        return false;
    for (s += 2; *s; ++s)
    {
        if (!IsDigit(*s))
            return false;
    }
    return true;
}

bool Material_ShaderCachePath(const char *entryPoint, const char *target, const char *text, int length, char *osPath)
{
    char folder[MAX_PATH];
    if (!CacheFolder(SHADER_CACHE_VERSION, folder, sizeof(folder)))
        return false;
    uint32_t crc = Com_Crc32(0, text, length);
    char name[MAX_PATH];
    Com_sprintf(name, sizeof(name), "%s_%s_%8.8x_c%u", entryPoint, target, crc, Material_ShaderCompilerVersion());
    if (!Material_IsShaderCacheFileName(name))
        return false;
    return Com_sprintf(osPath, FS_MAX_OSPATH, "%s\\%s", folder, name) < FS_MAX_OSPATH;
}

bool Material_ShaderFileSnapshotPath(char *osPath)
{
    // In a folder of its own: the cache folder holds entries only.
    char folder[MAX_PATH];
    return CacheFolder(SHADER_CACHE_VERSION, folder, sizeof(folder)) &&
           Com_sprintf(osPath, FS_MAX_OSPATH, "%s\\files\\snapshot%d", folder, SHADER_SNAPSHOT_VERSION) <
               FS_MAX_OSPATH;
}

bool Material_IsShaderCacheEntryPath(const char *osPath)
{
    char folder[MAX_PATH];
    if (!CacheFolder(SHADER_CACHE_VERSION, folder, sizeof(folder)))
        return false;
    size_t length = strlen(folder);
    return !strncmp(osPath, folder, length) && osPath[length] == '\\' &&
           Material_IsShaderCacheFileName(osPath + length + 1);
}

ID3DXBuffer *Material_ReadCachedShader(const uint8_t *file, int fileLength, const char *text, int length,
                                       bool isPixelShader)
{
    if (fileLength < 4 || (int)Material_ReadShaderWord(file) != length || fileLength - 4 < length)
        return nullptr;
    if (memcmp(file + 4, text, (size_t)length))
        return nullptr;
    int at = 4 + length;
    if (fileLength - at < 4)
        return nullptr;
    uint32_t codeLength = Material_ReadShaderWord(file + at);
    at += 4;
    if (codeLength > (uint32_t)SHADER_CACHE_MAX_CODE || codeLength > (uint32_t)(fileLength - at))
        return nullptr;
    // The code goes to the device and the constant-table reader as it is.
    ID3DXBuffer *code = CopyToBuffer(file + at, (int)codeLength);
    if (code && !Material_IsShaderCodeValid((const uint32_t *)code->GetBufferPointer(), (int)codeLength, isPixelShader))
    {
        code->Release();
        return nullptr;
    }
    return code;
}

ID3DXBuffer *Material_FindCachedShader(const char *entryPoint, const char *target, const char *text, int length,
                                       bool isPixelShader)
{
    // Once a run; the kept files' snapshot, taken at the first shader file
    // read, normally does this in its own listing of the cache folder.
    Material_CleanUpShaderCacheListing(nullptr, nullptr);
    char path[FS_MAX_OSPATH];
    if (!Material_ShaderCachePath(entryPoint, target, text, length, path))
        return nullptr;
    // A hit is the common case on every later run: one open and one read the
    // first time, a look at the file's size and time after that. A valid
    // entry holds the text and at most the largest code, with their two
    // lengths.
    int fileLength = 0;
    const uint8_t *bytes = Material_ReadShaderCacheFile(path, 8 + length + SHADER_CACHE_MAX_CODE, &fileLength);
    if (!bytes || fileLength < 8)
        return nullptr;
    return Material_ReadCachedShader(bytes, fileLength, text, length, isPixelShader);
}

void Material_CacheShader(const char *entryPoint, const char *target, const char *text, int length, ID3DXBuffer *code)
{
    char path[FS_MAX_OSPATH];
    if (!Material_ShaderCachePath(entryPoint, target, text, length, path))
        return;
    FILE *fp = nullptr;
    if (!FS_MakeFoldersForPath(path))
        fp = fopen(path, "wb");
    if (!fp)
    {
        Com_PrintWarning(CON_CHANNEL_GFX, "Material_CacheShader: Failed to open '%s'", path);
        return;
    }
    uint32_t textLength = (uint32_t)length;
    uint32_t codeLength = (uint32_t)code->GetBufferSize();
    // The entry whole, so that what was written can be kept for later lookups.
    size_t entryLength = 8 + (size_t)length + codeLength;
    uint8_t *entry = (uint8_t *)malloc(entryLength);
    bool written = entry != nullptr;
    if (entry)
    {
        memcpy(entry, &textLength, 4);
        memcpy(entry + 4, text, (size_t)length);
        memcpy(entry + 4 + length, &codeLength, 4);
        memcpy(entry + 8 + length, code->GetBufferPointer(), codeLength);
        written = fwrite(entry, 1, entryLength, fp) == entryLength && !fflush(fp);
        if (written)
            Material_KeepWrittenShaderCacheFile(path, (void *)_get_osfhandle(_fileno(fp)), entry, (int)entryLength);
        free(entry);
    }
    written = !fclose(fp) && written;
    // A partial entry would only be a miss, but it need not stay.
    if (!written)
        remove(path);
}
