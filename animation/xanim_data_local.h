// Animation data: internals shared by the animation file loader, the data
// look-up and their tests.
#pragma once

#include "animation/animation.h"

enum
{
    XANIM_FILE_DATA_PARTS = 6,      // loose-file data table type of loaded animations
    XANIM_PATH_SIZE = 64,
    XANIM_LOAD_HUNK_SIZE = 0x20000,
    XANIM_MAX_BONES = 255,          // numBones is a byte
    XANIM_MAX_FILE_NOTETRACKS = 254, // the appended "end" must still fit the byte count
    XANIM_MAX_STREAM_COUNT = 0xffff,
    XANIM_MAX_TRACK_KEYS = 0x8000,   // a track's keys - 1 is a signed 16-bit stream entry
};

// Whole-file reads of the animation files: the file system's by default. The
// read gives the length (-1 when missing) and a buffer the free releases.
typedef int (*XAnimReadFileFn)(const char *path, void **buffer);
typedef void (*XAnimFreeFileFn)(void *buffer);
void XAnim_SetFileHooks(XAnimReadFileFn read, XAnimFreeFileFn release);   // null: the file system's
int XAnim_ReadFile(const char *path, void **buffer);
void XAnim_FreeFile(void *buffer);

// Derives w of a stored rotation from x, y, z in units of 1/32767.
int16_t XAnim_DeriveW(int x, int y, int z);
