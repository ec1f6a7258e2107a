// What the runners that read a compiled map share (tools/tracerunner,
// tools/pmoverunner): telling a compiled map from a file of another kind
// before the loader sees it, the game folder the map lies in and the model
// files read from it, and the loader's error texts as a user reads them.
#pragma once

#include <windows.h>

#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "animation/xmodel_local.h"
#include "core/core.h"
#include "tools/tool_files.h"

namespace runnermaps
{
// Empty when the bytes can be a compiled map ("IBSP" first); otherwise
// what the file is instead and what the runner wants, for "<path> ...".
inline std::string WrongKind(const std::string &bytes)
{
    if (bytes.size() >= 4 && !memcmp(bytes.data(), "IBSP", 4))
        return std::string();
    std::string what = "is not a compiled map";
    if (bytes.size() >= 4 && !memcmp(bytes.data(), "ZQff", 4))
        what += " (it is a zone)";
    else if (bytes.find('\0') == std::string::npos)
        what += " (it is text; a map source is compiled first: vrn_mapc <source.map> <out.d3dbsp>)";
    return what + "; a compiled map file (.d3dbsp, \"IBSP\" first) is wanted";
}

// The folder three levels above the map file
// (<game folder>/main_shared/maps/<map>, or main/maps), when the map lies in
// the "maps" folder of a game folder's "main_shared" or "main".
inline bool GameFolderOf(const char *mapPath, std::string *folder)
{
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(mapPath, sizeof(full), full, nullptr);
    if (!length || length >= sizeof(full))
        return false;
    std::string path(full);
    const char *const expected[3] = {nullptr, "maps", "main"};
    for (int i = 0; i < 3; ++i)
    {
        size_t slash = path.find_last_of("\\/");
        if (slash == std::string::npos || slash == 0)
            return false;
        const char *part = path.c_str() + slash + 1;
        if (expected[i] && _stricmp(part, expected[i]) && (i != 2 || _stricmp(part, "main_shared")))
            return false;
        path.resize(slash);
    }
    *folder = path;
    return true;
}

// The map's models and their parts (xmodel/..., xmodelparts/...,
// xmodelsurfs/...) read as loose files of the game folder's main_shared
// folder (or, when missing there, its main folder). Names come from the map: one that could
// leave the folder is not served. Surfaces take no material: nothing draws.
inline std::string &ModelFolder()
{
    static std::string folder;
    return folder;
}

inline int ReadModelFile(const char *path, void **buffer)
{
    *buffer = nullptr;
    std::string bytes, error;
    if (!path || !XModel_IsSafeContentName(path))
        return -1;
    if (!toolfiles::ReadWhole(ModelFolder() + "/main_shared/" + path, &bytes, &error) &&
        !toolfiles::ReadWhole(ModelFolder() + "/main/" + path, &bytes, &error))
        return -1;
    char *copy = (char *)malloc(bytes.size() + 1);
    if (!copy)
        return -1;
    memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = 0;
    *buffer = copy;
    return (int)bytes.size();
}

inline void FreeModelFile(void *buffer)
{
    free(buffer);
}

inline Material *NoMaterial(const char *, int)
{
    static int material;
    return (Material *)&material;
}

inline void ReadModelsFrom(const std::string &gameFolder)
{
    ModelFolder() = gameFolder;
    XModel_SetFileHooks(ReadModelFile, FreeModelFile);
    XModel_SetMaterialHook(NoMaterial);
}

// The error's text as the user reads it, for "<map path>: <text>": without
// the marker of a literal text, and the map loader's keyed refusals in
// words, never a key glued to the name the runner adopted the map under.
inline std::string ErrorText(const char *mapPath)
{
    const char *message = Com_GetErrorMessage();
    if (message[0] == ERR_LITERAL_MARKER[0])
        return message + 1;
    const char *marker = strchr(message, ERR_LITERAL_MARKER[0]);
    const std::string key = marker ? std::string(message, marker - message) : std::string(message);
    if (key == "EXE_ERR_WRONG_MAP_VERSION_NUM")
        return "not a compiled map this program reads: its version is not one it knows, or its header is cut "
               "short";
    if (key == "EXE_ERR_COULDNT_LOAD")
        return std::string("could not load ") + (marker ? marker + 1 : mapPath);
    std::string text = message;
    for (char &c : text)
    {
        if (c == ERR_LITERAL_MARKER[0])
            c = ' ';
    }
    return text;
}

// The runner's lines go to standard output; whatever the engine prints
// (zone loads, file-system start, missing models) goes to standard error.
// Returns the stream of the runner's lines.
inline FILE *SeparateResults()
{
    fflush(stdout);
    int results = _dup(_fileno(stdout));
    FILE *stream = results >= 0 ? _fdopen(results, "w") : nullptr;
    if (!stream)
        return stdout;
    _dup2(_fileno(stderr), _fileno(stdout));
    return stream;
}
}   // namespace runnermaps
