// Image files ("images/<name>.zqi"): the header, its checks, the level
// layout, the entropy-coded level decoder, the DXT block decoder and the
// temporary memory of the texture reader. Internal to the renderer; tests
// include it to drive the pieces one at a time.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "renderer/r_image.h"

enum
{
    IMAGE_FILE_VERSION = 6,
    IMAGE_FILE_HEADER_BYTES = 28,
    IMAGE_FILE_MAX_SIDE = 8192,
    IMAGE_FILE_SIZE_ENTRIES = 4,
    IMAGE_FILE_MAX_LEVELS = 14,   // 8192 takes 13 doublings

    // The flags byte of an image file.
    IMAGE_FILE_FLAG_NOPICMIP = 0x1,
    IMAGE_FILE_FLAG_NOMIPMAPS = 0x2,
    IMAGE_FILE_FLAG_CUBE = 0x4,
    IMAGE_FILE_FLAG_VOLUME = 0x8,
};

// Format codes of the header's fifth byte.
enum ImageFileFormat
{
    IMAGE_FILE_PLAIN_RGBA = 1,
    IMAGE_FILE_PLAIN_RGB = 2,
    IMAGE_FILE_PLAIN_LUMINANCE_ALPHA = 3,
    IMAGE_FILE_PLAIN_LUMINANCE = 4,
    IMAGE_FILE_PLAIN_ALPHA = 5,
    IMAGE_FILE_CODED_RGBA = 6,
    IMAGE_FILE_CODED_RGB = 7,
    IMAGE_FILE_CODED_LUMINANCE_ALPHA = 8,
    IMAGE_FILE_CODED_LUMINANCE = 9,
    IMAGE_FILE_CODED_ALPHA = 10,
    IMAGE_FILE_DXT1 = 11,
    IMAGE_FILE_DXT3 = 12,
    IMAGE_FILE_DXT5 = 13,
    IMAGE_FILE_PLAIN_565 = 15,
    IMAGE_FILE_PLAIN_1555_4444 = 16,
};

enum ImageFileStorage
{
    IMAGE_STORAGE_NONE,
    IMAGE_STORAGE_PLAIN,
    IMAGE_STORAGE_ENTROPY,
    IMAGE_STORAGE_DXT,
    IMAGE_STORAGE_PIXELS_ONLY,   // 15 and 16: the pixel reader alone reads them
};

#pragma pack(push, 1)
struct ImageFileHeader
{
    char magic[3];   // "ZQi"
    uint8_t version;
    uint8_t format;
    uint8_t flags;
    uint16_t dimensions[3];
    int32_t fileSizes[IMAGE_FILE_SIZE_ENTRIES];
};
#pragma pack(pop)
static_assert(sizeof(ImageFileHeader) == IMAGE_FILE_HEADER_BYTES, "ImageFileHeader layout");

// What one format code means.
struct ImageFileFormatInfo
{
    uint8_t storage;     // ImageFileStorage
    uint8_t fileBytes;   // per pixel (plain), per block (DXT), channels (entropy)
    uint8_t hasAlpha;
    uint8_t plainFormat;   // the plain format with the same channels (entropy formats)
    int textureFormat;     // D3DFORMAT; 0 for the pixel reader's own formats
};
// Null for a code that names no format (0, 14, above 16).
const ImageFileFormatInfo *Image_FileFormatInfo(int format);

// The layout of one file's levels, derived from a checked header.
struct ImageFileLayout
{
    int levelCount;
    int faceCount;
    int width[IMAGE_FILE_MAX_LEVELS];
    int height[IMAGE_FILE_MAX_LEVELS];
    int depth[IMAGE_FILE_MAX_LEVELS];
    // Bytes of one face of each level; -1 for entropy-coded levels past the
    // plain ones, whose size only the bit stream knows.
    int faceBytes[IMAGE_FILE_MAX_LEVELS];
};

// Magic and version, with the system's messages on the "gfx" channel.
bool Image_ValidateHeader(const ImageFileHeader *header, const char *path);
// Everything else the readers need before they trust the header: the format,
// the sizes, the level layout, and file-size entries that rise, lie within
// [28, fileLength] and match the level sizes of the format. Prints why a
// header is refused.
bool Image_CheckHeader(const ImageFileHeader *header, int fileLength, const char *name, ImageFileLayout *layout);
void Image_GetFileLayout(const ImageFileHeader *header, ImageFileLayout *layout);
// The texture of a file's level 0 reduced by the image's picmip[0].
HRESULT Image_CreateFromHeader(GfxImage *image, const ImageFileHeader *header, D3DFORMAT format);
// The readers on a whole file in memory, for callers that have one: the
// texture reader's work after the read, and the pixel reader without its
// drop errors (false, with the message, for a file it refuses).
bool Image_LoadFromBuffer(GfxImage *image, const uint8_t *file, int fileLength);
bool Image_LoadRgbaFromBuffer(ImageRgba *result, const char *name, const uint8_t *file, int fileLength);
// A 64 x 64 A8R8G8B8 cube from six faces of up to 15 levels each (null
// levels are left as the device made them).
void Image_CreateCubeFromMemory(GfxImage *image, const uint8_t *const (*faces)[15], int levelCount);

// ---------------------------------------------------------------------------
// Entropy-coded levels

struct ImageCodecState
{
    const uint8_t *data;   // the next byte not yet taken into the window
    const uint8_t *end;    // the end of the bytes read from the file
    uint32_t window;       // the next bits, first bit lowest
    int windowBits;        // how many of them came from the file
    int width;             // level 0
    int height;
    int channels;      // in the file
    int outputBytes;   // per decoded pixel
    int level;         // the level being decoded
    bool started;      // the bit stream has begun
    bool truncated;    // a read went past the end of the data
};

void ImageCodec_Begin(ImageCodecState *state, const uint8_t *data, int size, int width, int height, int channels,
                      int outputBytes);
// Decodes level state->level of one face into output (the level's pixels,
// outputBytes each, rows packed), from parent (the next smaller level of the
// same face, same packing; may be refined in place). False when the data
// ended early (state->truncated) or held a code that no table knows.
bool ImageCodec_DecodeLevel(ImageCodecState *state, uint8_t *parent, uint8_t *output);

// Takes each decoded level of each face before the next is decoded (the
// next may refine it in place); false stops the decoding.
typedef bool (*ImageLevelSink)(void *context, int level, int face, const uint8_t *pixels);
// The fewest bits a 2 x 2 block of the bit stream takes.
int Image_MinimumBlockBits(int channels);
// Bytes of one face's chain buffer for levels lastLevel and smaller; the
// buffers must be zero-filled.
int64_t Image_CodedChainBytes(const ImageFileLayout *layout, int lastLevel, int outputBytes);
// Decodes every face of every level from the smallest down to lastLevel.
bool Image_DecodeCodedLevels(ImageCodecState *state, const ImageFileLayout *layout, int lastLevel,
                             uint8_t *const *faceChains, ImageLevelSink sink, void *context);

// ---------------------------------------------------------------------------
// DXT blocks, decoded to R, G, B, A

// One 4 x 4 block; rgba receives 16 pixels, 4 bytes each, rows of 4.
void Image_DecodeDxtBlock(int format, const uint8_t *block, uint8_t *rgba);
// A whole level of ((w + 3) / 4) x ((h + 3) / 4) blocks into w x h pixels.
void Image_DecodeDxtLevel(int format, const uint8_t *blocks, int width, int height, uint8_t *rgba);

// ---------------------------------------------------------------------------
// The texture reader's temporary memory: a 12 MB block carved from its start
// and given back in reverse order; a request that does not fit is served from
// the heap. Blocks are zero-filled. Null (with a message) only when the heap
// has no room either.

enum
{
    IMAGE_TEMP_ARENA_BYTES = 12 * 1024 * 1024,
};
void *Image_AllocTemp(int size);
void Image_FreeTemp(void *block);
int Image_TempArenaUsed();
