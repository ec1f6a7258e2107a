// Definition files: short text files made of a header word and a body of
// backslash-separated key/value text, read from the asset zones or from
// loose files.
#include "core/com_stringtable.h"

#include <stdio.h>
#include <string.h>

#include "core/com_error.h"
#include "core/dvar.h"
#include "core/files.h"
#include "database/database.h"

const DefFileType com_defFileTypes[DEFFILE_KIND_COUNT] = {
    {"VEHICLEFILE", "vehicle file", "vehicles/%s"},
    {"BULLET_PEN_TABLE", "bullet penetration table", "info/bullet_penetration_sp"},
    {"LOCDMGTABLE", "hitloc damage table", "info/ai_lochit_dmgtable"},
    {"GRAPH_FLOAT_FILE", "graph", "aim_assist/view_input_%d.graph"},
};

const char *Com_LoadInfoStringFromFile(const char *path, const char *kindName, const char *headerWord, char *buffer)
{
    FileHandle f;
    int fileLen = FS_FOpenFileRead(path, &f);
    if (fileLen < 0)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Could not load %s [%s]\n", kindName, path);

    // Every refusal below closes the file first: the error does not return.
    int headerLen = (int)strlen(headerWord);
    int got = FS_Read(buffer, headerLen, f);
    buffer[got > 0 ? got : 0] = 0;
    if (got != headerLen || strncmp(headerWord, buffer, (size_t)headerLen) != 0)
    {
        FS_FCloseFile(f);
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "File [%s] is not a %s\n", path, kindName);
    }

    int bodyLen = fileLen - headerLen;
    if (bodyLen >= MAX_DEFFILE_BODY_BUFFER)
    {
        FS_FCloseFile(f);
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "File [%s] is too long of a %s to parse\n", path, kindName);
    }

    // A body that comes back short or fails part-way (a damaged archive
    // member, a file cut meanwhile) is no file: not half of one, nor none.
    got = FS_Read(buffer, bodyLen, f);
    FS_FCloseFile(f);
    if (got != bodyLen)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Could not load %s [%s]\n", kindName, path);
    buffer[got] = 0;
    return buffer;
}

const char *Com_LoadInfoStringFromAsset(const char *path, const char *kindName, const char *headerWord)
{
    const RawFile *rawfile = DB_FindAssetHeader(ASSET_TYPE_RAWFILE, path).rawfile;
    if (!rawfile || !rawfile->buffer)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Could not load %s file [%s]\n", kindName, path);
    size_t headerLen = strlen(headerWord);
    if (strncmp(headerWord, rawfile->buffer, headerLen) != 0)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "File [%s] is not a %s file\n", path, kindName);
    return rawfile->buffer + headerLen;
}

const char *Com_LoadInfoString(const char *path, const char *kindName, const char *headerWord, char *buffer)
{
    const char *body;
    if (Dvar_GetBool("useFastFile"))
        body = Com_LoadInfoStringFromAsset(path, kindName, headerWord);
    else
        body = Com_LoadInfoStringFromFile(path, kindName, headerWord, buffer);
    // The body becomes an info string: quotes and semicolons would break it
    // up when it is handed on as command text.
    if (strchr(body, '"') || strchr(body, ';'))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "File [%s] is not a valid %s\n", path, kindName);
    return body;
}

void Com_DefFilePath(DefFileKind kind, const char *name, int number, char *path, int pathSize)
{
    const char *format = com_defFileTypes[kind].pathFormat;
    // The format comes from the constant table above; each kind's case passes
    // the one argument its format takes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    switch (kind)
    {
    case DEFFILE_VEHICLE:
        snprintf(path, (size_t)pathSize, format, name ? name : "");
        break;
    case DEFFILE_GRAPH_FLOAT:
        snprintf(path, (size_t)pathSize, format, number);
        break;
    default:
        snprintf(path, (size_t)pathSize, "%s", format);
        break;
    }
#pragma GCC diagnostic pop
}

const char *Com_LoadDefFile(DefFileKind kind, const char *name, int number, char *buffer)
{
    char path[256];
    Com_DefFilePath(kind, name, number, path, sizeof(path));
    return Com_LoadInfoString(path, com_defFileTypes[kind].kindName, com_defFileTypes[kind].headerWord, buffer);
}
