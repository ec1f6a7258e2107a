// The compiled map file: the one loaded file, its header generations and the
// lump table. Local to the collision folder; others use collision/collision.h.
#pragma once

#include <string.h>

#include <stdint.h>

struct ComBspFile
{
    char name[64];
    uint8_t *header;     // the whole file
    uint32_t fileSize;
    uint32_t checksum;   // CRC-32 of every byte, started from 0
    bool owned;          // header came from Z_Malloc and is freed with the file
};

extern ComBspFile comBsp;

// Takes bytes already in memory as the loaded file under path (the checks and
// errors of Com_LoadBsp). With owned set the block is a Z_Malloc block that
// the file frees; otherwise the caller keeps it alive until Com_FreeBsp.
void Com_AdoptBsp(const char *path, uint8_t *bytes, uint32_t size, bool owned);
uint32_t Com_GetBspVersion();
// Lumps a fixed-form file of the version holds; 0 for the directory form.
int Com_BspFixedLumpCount(uint32_t version);
// The bytes a rewrite would put on disk: the loaded file with one lump
// replaced, removed (length 0) or appended, as version 31.
bool Com_BuildBspWithLump(int lumpId, const void *data, uint32_t length, uint8_t **out, uint32_t *outSize);

// Little-endian fields of lump records, read at any alignment.
inline uint32_t CM_ReadU32(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline int32_t CM_ReadI32(const uint8_t *p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline float CM_ReadF32(const uint8_t *p)
{
    float v;
    memcpy(&v, p, 4);
    return v;
}
inline uint16_t CM_ReadU16(const uint8_t *p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
inline int16_t CM_ReadS16(const uint8_t *p)
{
    int16_t v;
    memcpy(&v, p, 2);
    return v;
}
