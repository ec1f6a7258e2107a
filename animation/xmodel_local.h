// Models: internals shared by the model files, the registry and their tests.
#pragma once

#include "animation/animation.h"

// Loose-file data table types of the model records.
enum
{
    XMODEL_FILE_DATA_SURFS = 3,
    XMODEL_FILE_DATA_PARTS = 4,
    XMODEL_FILE_DATA_MODEL = 5,
    XMODEL_FILE_DATA_PIECES = 11,
};

enum { XMODEL_PATH_SIZE = 64 };

// Whole-file reads of the model files: the file system's by default. The
// read gives the length (-1 when missing) and a buffer the free releases.
typedef int (*XModelReadFileFn)(const char *path, void **buffer);
typedef void (*XModelFreeFileFn)(void *buffer);
void XModel_SetFileHooks(XModelReadFileFn read, XModelFreeFileFn release);   // null: the file system's

// Material registration of the loaded surfaces: the renderer's by default.
typedef Material *(*XModelMaterialFn)(const char *name, int usage);
void XModel_SetMaterialHook(XModelMaterialFn hook);     // null: the renderer's
Material *XModel_RegisterMaterial(const char *name, int usage);

// A name that content gives for another file: refused when it could leave
// the game folder ("..", a leading separator, a drive letter, any ':').
bool XModel_IsSafeContentName(const char *name);

// Moves DObjGetLayoutGeneration on: an object built or freed, or a model's
// bone records released.
void DObj_LayoutChanged();

// Bounded little-endian reading of a file image: any read past the end marks
// the reader bad and yields zeros, so a loader checks once per section.
struct XModelReader
{
    const uint8_t *data;
    int size;
    int pos;
    bool bad;
};
void XModelReader_Init(XModelReader *reader, const void *data, int size);
uint8_t XModelReader_U8(XModelReader *reader);
uint16_t XModelReader_U16(XModelReader *reader);
int32_t XModelReader_S32(XModelReader *reader);
float XModelReader_F32(XModelReader *reader);
void XModelReader_Vec3(XModelReader *reader, Vec3 *out);
// A NUL-terminated string inside the file; "" and bad when unterminated.
const char *XModelReader_String(XModelReader *reader);
const void *XModelReader_Bytes(XModelReader *reader, int count);

// Reads one surface in the surface encoding into surf, its arrays from alloc.
bool XSurface_Read(XModelReader *reader, XSurface *surf, XModelAllocFn alloc, int *memUsage);
