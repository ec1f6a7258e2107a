// Image files: the header and its checks, the texture reader (the levels the
// picmip keeps, smallest first, into the image's texture) and the pixel
// reader (level 0 as R, G, B, A bytes). Image files come from mods, so the
// header is trusted only once its sizes, its level layout and its file-size
// entries agree with each other and with the file.
#include "renderer/image/r_image_file.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "core/core.h"
#include "renderer/r_image.h"
#include "renderer/r_local.h"

namespace
{
// The file's format number is the index into this table, so rows must keep their places. Rows 0
// and 14 have no storage and are refused as unknown. The fourth column names the plain format that
// the pixels have once decoded, which is why an entropy row repeats the number of its plain twin:
// row 7 holds 2, the index of the plain row with three bytes. For DXT rows the byte count is per 4
// x 4 block, not per pixel.
const ImageFileFormatInfo kFormats[] = {
    {IMAGE_STORAGE_NONE, 0, 0, 0, 0},
    {IMAGE_STORAGE_PLAIN, 4, 1, 1, D3DFMT_A8R8G8B8},
    {IMAGE_STORAGE_PLAIN, 3, 0, 2, D3DFMT_X8R8G8B8},
    {IMAGE_STORAGE_PLAIN, 2, 1, 3, D3DFMT_A8L8},
    {IMAGE_STORAGE_PLAIN, 1, 0, 4, D3DFMT_L8},
    {IMAGE_STORAGE_PLAIN, 1, 1, 5, D3DFMT_A8},
    {IMAGE_STORAGE_ENTROPY, 4, 1, 1, D3DFMT_A8R8G8B8},
    {IMAGE_STORAGE_ENTROPY, 3, 0, 2, D3DFMT_X8R8G8B8},
    {IMAGE_STORAGE_ENTROPY, 2, 1, 3, D3DFMT_A8L8},
    {IMAGE_STORAGE_ENTROPY, 1, 0, 4, D3DFMT_L8},
    {IMAGE_STORAGE_ENTROPY, 1, 1, 5, D3DFMT_A8},
    {IMAGE_STORAGE_DXT, 8, 0, 0, D3DFMT_DXT1},
    {IMAGE_STORAGE_DXT, 16, 1, 0, D3DFMT_DXT3},
    {IMAGE_STORAGE_DXT, 16, 1, 0, D3DFMT_DXT5},
    {IMAGE_STORAGE_NONE, 0, 0, 0, 0},
    {IMAGE_STORAGE_PIXELS_ONLY, 2, 0, 15, 0},
    {IMAGE_STORAGE_PIXELS_ONLY, 2, 1, 16, 0},
};

// The text in what completes the sentence, so callers pass a bare noun such as "format" or "size".
void PrintRefused(const char *name, const char *what)
{
    Com_PrintError(CON_CHANNEL_GFX, "ERROR: image '%s' has a bad %s\n", name, what);
}

void PrintTruncated(const char *name)
{
    Com_PrintError(CON_CHANNEL_GFX, "ERROR: image '%s' is truncated\n", name);
}

// Doubles a side until it reaches the largest dimension, so sizes between powers of two round up:
// 256 gives 9 levels, and 100 gives 8, the same as 128.
int LevelCount(const ImageFileHeader *header)
{
    if (header->flags & IMAGE_FILE_FLAG_NOMIPMAPS)
        return 1;
    int largest =
        std::max(std::max((int)header->dimensions[0], (int)header->dimensions[1]), (int)header->dimensions[2]);
    int count = 1;
    for (int side = 1; side < largest; side *= 2)
        ++count;
    return count;
}

// Bytes of one face of a level as the file stores it; -1 for a level of the
// bit stream. A volume's level can pass 4 GB, hence 64 bits.
int64_t FaceBytes(const ImageFileFormatInfo &info, int width, int height, int depth)
{
    switch (info.storage)
    {
    case IMAGE_STORAGE_PLAIN:
    case IMAGE_STORAGE_PIXELS_ONLY:
        return (int64_t)width * height * depth * info.fileBytes;
    // Partial blocks count as whole ones: a 5 x 5 DXT1 face takes 2 x 2 blocks of 8 bytes, 32 in
    // all. Levels of 2 x 2 and 1 x 1 still take one full block.
    case IMAGE_STORAGE_DXT:
        return (int64_t)((width + 3) / 4) * ((height + 3) / 4) * depth * info.fileBytes;
    // The bit stream works in 2 x 2 blocks, so a level with a side of 1 is stored as raw pixels
    // and has a fixed size: 4 x 1 with three channels is 12 bytes. Depth is left out because
    // SizesAreValid allows coded images a depth of 1 only.
    case IMAGE_STORAGE_ENTROPY:
        return width < 2 || height < 2 ? width * height * info.fileBytes : -1;
    default:
        return 0;
    }
}

// Must pass before Image_GetFileLayout's numbers are used: the last test here is what lets that
// function narrow a face's 64-bit size to int. Coded levels give -1 and pass that test; their size
// is held against the file later, by the floor in Image_CheckHeader.
bool SizesAreValid(const ImageFileHeader *header, const ImageFileFormatInfo &info)
{
    for (int i = 0; i < 3; ++i)
    {
        if (header->dimensions[i] == 0 || header->dimensions[i] > IMAGE_FILE_MAX_SIDE)
            return false;
    }
    const bool volume = (header->flags & IMAGE_FILE_FLAG_VOLUME) != 0;
    // Depth above 1 needs the volume flag, but a volume may have a depth of 1.
    if (header->dimensions[2] != 1 && !volume)
        return false;
    if (header->flags & IMAGE_FILE_FLAG_CUBE)
    {
        // Six square faces; a cube texture has one edge length.
        if (volume || header->dimensions[0] != header->dimensions[1])
            return false;
    }
    // The bit stream codes flat levels only; it has no slices.
    if (info.storage == IMAGE_STORAGE_ENTROPY && header->dimensions[2] != 1)
        return false;
    // Level 0 is the largest; a face the file's length cannot hold is no size.
    if (FaceBytes(info, header->dimensions[0], header->dimensions[1], header->dimensions[2]) > INT32_MAX)
        return false;
    return true;
}
}   // namespace

// Returns null for a number outside the table and for the rows without storage. Code that runs
// after Image_CheckHeader uses the result without a null test, because that check has already
// refused such formats.
const ImageFileFormatInfo *Image_FileFormatInfo(int format)
{
    if (format <= 0 || format >= (int)(sizeof(kFormats) / sizeof(kFormats[0])))
        return nullptr;
    return kFormats[format].storage == IMAGE_STORAGE_NONE ? nullptr : &kFormats[format];
}

// Level 0 is the full size and each further level halves the sides, never below 1: level 5 of a 64
// x 16 image is 2 x 1. An entry of faceBytes is -1 for a coded level, and 0 when the format is
// unknown.
void Image_GetFileLayout(const ImageFileHeader *header, ImageFileLayout *layout)
{
    memset(layout, 0, sizeof(*layout));
    const ImageFileFormatInfo *info = Image_FileFormatInfo(header->format);
    // The cap keeps the level index inside arrays of IMAGE_FILE_MAX_LEVELS entries, such as
    // expected in Image_CheckHeader.
    layout->levelCount = std::min(LevelCount(header), (int)IMAGE_FILE_MAX_LEVELS);
    layout->faceCount = (header->flags & IMAGE_FILE_FLAG_CUBE) ? 6 : 1;
    for (int level = 0; level < layout->levelCount; ++level)
    {
        layout->width[level] = std::max(1, header->dimensions[0] >> level);
        layout->height[level] = std::max(1, header->dimensions[1] >> level);
        layout->depth[level] = std::max(1, header->dimensions[2] >> level);
        layout->faceBytes[level] =
            info ? (int)FaceBytes(*info, layout->width[level], layout->height[level], layout->depth[level]) : 0;
    }
}

// Looks at the magic and the version only. Callers run it before Image_CheckHeader, since the
// other fields have a known meaning only in this version.
bool Image_ValidateHeader(const ImageFileHeader *header, const char *path)
{
    if (memcmp(header->magic, "ZQi", 3) != 0)
    {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: image '%s' is not an ZQ image\n", path);
        return false;
    }
    if (header->version != IMAGE_FILE_VERSION)
    {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: image '%s' is version %i but should be version %i\n", path,
                       header->version, IMAGE_FILE_VERSION);
        return false;
    }
    return true;
}

// Fills layout only after the format and the sizes have passed, and on success guarantees that
// every file-size entry lies within the file. The texture and pixel readers step through the data
// by these sizes without further bounds tests for fixed-size levels.
bool Image_CheckHeader(const ImageFileHeader *header, int fileLength, const char *name, ImageFileLayout *layout)
{
    const ImageFileFormatInfo *info = Image_FileFormatInfo(header->format);
    if (!info)
    {
        PrintRefused(name, "format");
        return false;
    }
    if (!SizesAreValid(header, *info))
    {
        PrintRefused(name, "size");
        return false;
    }
    Image_GetFileLayout(header, layout);
    // Entry p holds the header and every level from the smallest up to p.
    // Where the format fixes the level sizes, the entry is their sum. A level
    // of the bit stream has no fixed size, but each of its 2 x 2 blocks takes
    // at least a few bits (every code at its shortest), which gives the entry
    // a floor: a small file cannot claim a huge image.
    int64_t levelBytes = IMAGE_FILE_HEADER_BYTES;
    int64_t codedBits = 0;
    bool exact = true;
    int64_t expected[IMAGE_FILE_MAX_LEVELS];
    // Runs from the smallest level, in file order, so each sum includes the levels before it. A 4
    // x 4 image of one byte per pixel has levels of 1, 4 and 16 bytes, so entries 2, 1 and 0 must
    // be the header plus 1, 5 and 21.
    for (int level = layout->levelCount - 1; level >= 0; --level)
    {
        if (layout->faceBytes[level] < 0)
        {
            // Stays false for all larger levels too, because their entries include this level's
            // unknown length. The raw levels with a side of 1 come earlier and keep exact entries.
            exact = false;
            // Odd sides round up to whole blocks: 5 x 3 makes 3 x 2 = 6 blocks. Each face of the
            // level adds one bit on top of its blocks.
            const int64_t blocks = (int64_t)((layout->width[level] + 1) / 2) * ((layout->height[level] + 1) / 2);
            codedBits += (1 + blocks * Image_MinimumBlockBits(info->fileBytes)) * layout->faceCount;
        }
        else
            levelBytes += (int64_t)layout->faceBytes[level] * layout->faceCount;
        // The division drops a partial byte, which keeps the value a lower bound.
        expected[level] = exact ? levelBytes : -(levelBytes + codedBits / 8);
    }
    for (int p = 0; p < IMAGE_FILE_SIZE_ENTRIES; ++p)
    {
        const int entry = header->fileSizes[p];
        bool good = entry >= IMAGE_FILE_HEADER_BYTES && entry <= fileLength;
        // Entries may not grow with p, because entry p leaves out the p largest levels. Entry 0
        // therefore covers the whole image.
        if (p > 0 && entry > header->fileSizes[p - 1])
            good = false;
        // Entries past the last level have no sum to match; they only have to be in range and in
        // order.
        if (good && p < layout->levelCount)
            good = expected[p] >= 0 ? entry == expected[p] : entry >= -expected[p];
        if (!good)
        {
            PrintRefused(name, "file size entry");
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// The texture reader

namespace
{
// The arguments shared by the loaders and the decoder's callback. It only borrows its pointers,
// which belong to the caller of LoadTextureLevels and must outlive the read.
struct TextureRead
{
    GfxImage *image;
    const ImageFileHeader *header;
    const ImageFileLayout *layout;
    const ImageFileFormatInfo *info;
    // The number of largest file levels left out; file level picmip becomes texture level 0.
    int picmip;
    // Zero until the texture exists. The loaders set it in their own copy after creating the
    // texture, and while it is zero nothing is uploaded.
    int textureLevels;
};

// A texture the device refused fails the read; with "r_loadForRenderer"
// off there is no texture and nothing to upload.
bool CreateFromHeader(const TextureRead &read)
{
    return SUCCEEDED(Image_CreateFromHeader(read.image, read.header, (D3DFORMAT)read.info->textureFormat));
}

int TextureLevelCount(const GfxImage *image)
{
    return image->texture.basemap ? (int)image->texture.basemap->GetLevelCount() : 0;
}

// A cube's levels past its first go only to a device that mip-maps cubes.
bool TakesLevel(const TextureRead &read, int level)
{
    // File levels and texture levels are numbered apart: with a picmip of 2, file level 5 goes to
    // texture level 3. The file can hold more levels than the texture has, and those extra small
    // ones are passed over.
    const int target = level - read.picmip;
    if (target >= read.textureLevels)
        return false;
    return read.layout->faceCount == 1 || target == 0 || r_dx.caps.supportsMipCubemap;
}

void UploadFace(const TextureRead &read, int level, int face, const uint8_t *pixels)
{
    const D3DFORMAT format = (D3DFORMAT)read.info->textureFormat;
    // A volume's level goes up in one call with all its slices, and has no face to name.
    if (read.header->flags & IMAGE_FILE_FLAG_VOLUME)
        Image_UploadVolumeLevel(read.image, format, level - read.picmip, pixels);
    else
        Image_UploadLevel(format, face, pixels, read.image, level - read.picmip);
}

// Walks the stored levels in file order, smallest first and face by face within a level. The
// caller's data ends exactly after level picmip, which is where the loop stops.
bool LoadFixedLevels(const TextureRead &read, const uint8_t *data)
{
    if (!CreateFromHeader(read))
        return false;
    TextureRead r = read;
    r.textureLevels = TextureLevelCount(read.image);
    // The file packs these pixels in three bytes, but the X8R8G8B8 texture takes four, so each
    // level is widened before upload.
    const bool widen = read.header->format == IMAGE_FILE_PLAIN_RGB;
    uint8_t *wide = nullptr;
    if (widen && r.textureLevels)
    {
        const ImageFileLayout &layout = *read.layout;
        // Level picmip is the largest one read, so a buffer of its size serves every level in
        // turn.
        wide = (uint8_t *)Image_AllocTemp(layout.width[read.picmip] * layout.height[read.picmip] *
                                          layout.depth[read.picmip] * 4);
        if (!wide)
            return false;
    }
    for (int level = read.layout->levelCount - 1; level >= read.picmip; --level)
    {
        for (int face = 0; face < read.layout->faceCount; ++face)
        {
            // Only the upload depends on the texture taking this level. The step at the end of the
            // loop must happen either way, or the next face would be read from the wrong place.
            if (r.textureLevels && TakesLevel(r, level))
            {
                const uint8_t *pixels = data;
                if (widen)
                {
                    const int count =
                        read.layout->width[level] * read.layout->height[level] * read.layout->depth[level];
                    for (int i = 0; i < count; ++i)
                    {
                        // The colour bytes keep the file's order, blue first, which is also the
                        // texture's order in memory. The fourth byte is filler.
                        wide[i * 4 + 0] = data[i * 3 + 0];
                        wide[i * 4 + 1] = data[i * 3 + 1];
                        wide[i * 4 + 2] = data[i * 3 + 2];
                        wide[i * 4 + 3] = 255;
                    }
                    pixels = wide;
                }
                UploadFace(r, level, face, pixels);
            }
            data += read.layout->faceBytes[level];
        }
    }
    Image_FreeTemp(wide);
    return true;
}

// Called by the decoder for its finished levels. The context must be the copy whose textureLevels
// has been set. A level the texture does not take is skipped and still counts as success.
bool UploadDecodedLevel(void *context, int level, int face, const uint8_t *pixels)
{
    const TextureRead &read = *(const TextureRead *)context;
    if (read.textureLevels && TakesLevel(read, level))
        UploadFace(read, level, face, pixels);
    return true;
}

// Decodes the bit stream into one temporary chain per face and uploads through UploadDecodedLevel.
// Decoding runs even when there is no texture, so a damaged stream fails the load in that case
// too.
bool LoadCodedLevels(const TextureRead &read, const uint8_t *data, int size)
{
    if (!CreateFromHeader(read))
        return false;
    TextureRead r = read;
    r.textureLevels = TextureLevelCount(read.image);
    const int channels = read.info->fileBytes;
    // Three-channel pixels are decoded straight to the four bytes that X8R8G8B8 needs, so no
    // widening pass follows as in LoadFixedLevels.
    const int outputBytes = channels == 3 ? 4 : channels;
    const int64_t chainBytes = Image_CodedChainBytes(read.layout, read.picmip, outputBytes);
    uint8_t *chains[6] = {};
    // The allocator takes an int, so a chain above 2 GB is refused before the cast below could cut
    // its size.
    bool ok = chainBytes <= 0x7fffffff;
    for (int face = 0; ok && face < read.layout->faceCount; ++face)
    {
        chains[face] = (uint8_t *)Image_AllocTemp((int)chainBytes);
        ok = chains[face] != nullptr;
    }
    if (ok)
    {
        ImageCodecState state;
        // The codec is given the sizes of level 0 whatever the picmip; the decode call is told
        // separately where to stop.
        ImageCodec_Begin(&state, data, size, read.header->dimensions[0], read.header->dimensions[1], channels,
                         outputBytes);
        ok = Image_DecodeCodedLevels(&state, read.layout, read.picmip, chains, UploadDecodedLevel, &r);
        // Only a failed decode prints this. A failed allocation also ends in false, but without
        // this message.
        if (!ok)
            PrintTruncated(read.image->name);
    }
    for (int face = read.layout->faceCount - 1; face >= 0; --face)
        Image_FreeTemp(chains[face]);
    return ok;
}

// The main thread and the Database thread each read with their own handles.
int OpenForThisThread(const char *path, FileHandle *file)
{
    return FS_FOpenFileReadForThread(path, file, Sys_IsMainThread() ? FS_HANDLE_SET_MAIN : FS_HANDLE_SET_AUX);
}
}   // namespace

// Takes the shift from the image, not from an argument, so image->picmip must be set first, as
// ChoosePicmip does. A 256 x 64 file with a picmip of 2 makes a 64 x 16 texture.
HRESULT Image_CreateFromHeader(GfxImage *image, const ImageFileHeader *header, D3DFORMAT format)
{
    const int shift = image->picmip[0];
    return R_CreateImageTexture(image, std::max(1, header->dimensions[0] >> shift),
                                std::max(1, header->dimensions[1] >> shift),
                                std::max(1, header->dimensions[2] >> shift), header->flags, format);
}

namespace
{
// The picmip the image keeps: none for a file that asks for none, has one
// level, or has a side below 32. Returns the levels dropped here.
int ChoosePicmip(GfxImage *image, const ImageFileHeader &header, const ImageFileLayout &layout)
{
    // Only width and height are compared with 32; a volume's depth does not count.
    image->noPicmip = (header.flags & (IMAGE_FILE_FLAG_NOPICMIP | IMAGE_FILE_FLAG_NOMIPMAPS)) ||
                      std::min(header.dimensions[0], header.dimensions[1]) < 32;
    if (image->noPicmip)
    {
        // Image_CreateFromHeader shifts by this value, so it has to be zero here for the texture
        // to match the full-size level 0 that is uploaded.
        image->picmip[0] = 0;
        image->picmip[1] = 0;
    }
    else
        R_PicmipForSemantic(image->semantic, image->picmip);
    // Sides of 32 and more have at least six levels, more than any picmip.
    return std::min((int)image->picmip[0], layout.levelCount - 1);
}

// data: the file's bytes after the header up to file-size entry picmip.
bool LoadTextureLevels(GfxImage *image, const ImageFileHeader &header, const ImageFileLayout &layout, int picmip,
                       const uint8_t *data, int size)
{
    // Cleared first, so that formats that make no texture leave a null pointer rather than an old
    // one.
    image->texture.basemap = nullptr;
    const ImageFileFormatInfo *info = Image_FileFormatInfo(header.format);
    TextureRead read = {image, &header, &layout, info, picmip, 0};
    bool ok = true;   // the pixel reader's own formats make no texture
    if (info->storage == IMAGE_STORAGE_PLAIN || info->storage == IMAGE_STORAGE_DXT)
        ok = LoadFixedLevels(read, data);
    else if (info->storage == IMAGE_STORAGE_ENTROPY)
        ok = LoadCodedLevels(read, data, size);
    // A failed image keeps no half-filled texture.
    if (!ok)
        R_ReleaseImage(image);
    return ok;
}
}   // namespace

// Reads the header, checks it, then reads only as much as the picmip needs. Every failure after
// the open closes the file before returning.
bool Image_LoadFromFile(GfxImage *image, ImageOpenFunc openFile)
{
    char path[64];
    if (Com_sprintf(path, sizeof(path), "images/%s.zqi", image->name) < 0)
    {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: filename '%s' too long\n", image->name);
        return false;
    }
    FileHandle file = 0;
    // A caller may pass its own open function; without one, the handle set is chosen by the
    // calling thread.
    const int fileLength = (openFile ? openFile : OpenForThisThread)(path, &file);
    if (fileLength < 0 || !file)
    {
        if (file)
            FS_FCloseFile(file);
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: image '%s' is missing\n", image->name);
        return false;
    }
    ImageFileHeader header;
    if (FS_Read(&header, sizeof(header), file) != (int)sizeof(header))
    {
        PrintTruncated(image->name);
        FS_FCloseFile(file);
        return false;
    }
    ImageFileLayout layout;
    if (!Image_ValidateHeader(&header, image->name) || !Image_CheckHeader(&header, fileLength, image->name, &layout))
    {
        FS_FCloseFile(file);
        return false;
    }
    const int picmip = ChoosePicmip(image, header, layout);
    // Since the smallest levels come first, dropping large levels just means a shorter read. A 64
    // x 64 DXT1 image has 2744 bytes of levels; with a picmip of 1 the 2048 of level 0 are left
    // out and 696 are read.
    const int size = header.fileSizes[picmip] - IMAGE_FILE_HEADER_BYTES;
    uint8_t *data = (uint8_t *)Image_AllocTemp(size);
    if (!data)
    {
        FS_FCloseFile(file);
        return false;
    }
    if (FS_Read(data, size, file) != size)
    {
        PrintTruncated(image->name);
        Image_FreeTemp(data);
        FS_FCloseFile(file);
        return false;
    }
    // All the bytes needed are in memory by now, so the handle is not held during decoding and
    // upload.
    FS_FCloseFile(file);
    const bool ok = LoadTextureLevels(image, header, layout, picmip, data, size);
    Image_FreeTemp(data);
    return ok;
}

// Like Image_LoadFromFile, but works on the caller's bytes in place, without a temporary copy. The
// buffer stays the caller's to free.
bool Image_LoadFromBuffer(GfxImage *image, const uint8_t *file, int fileLength)
{
    ImageFileHeader header;
    // Must come before the copy below, which reads a whole header. The struct's size and
    // IMAGE_FILE_HEADER_BYTES have to agree, since the data is taken to start right after the
    // header.
    if (fileLength < IMAGE_FILE_HEADER_BYTES)
    {
        PrintTruncated(image->name);
        return false;
    }
    memcpy(&header, file, sizeof(header));
    ImageFileLayout layout;
    if (!Image_ValidateHeader(&header, image->name) || !Image_CheckHeader(&header, fileLength, image->name, &layout))
        return false;
    const int picmip = ChoosePicmip(image, header, layout);
    return LoadTextureLevels(image, header, layout, picmip, file + IMAGE_FILE_HEADER_BYTES,
                             header.fileSizes[picmip] - IMAGE_FILE_HEADER_BYTES);
}

// Makes a 64 x 64 cube from up to 15 levels per face, given as blue, green, red, alpha bytes. The
// first index of faces is the face, the second the level; a null entry is skipped and that level
// gets no upload.
void Image_CreateCubeFromMemory(GfxImage *image, const uint8_t *const (*faces)[15], int levelCount)
{
    levelCount = std::max(1, std::min(levelCount, 15));
    R_CreateImageTexture(image, 64, 64, 1,
                         levelCount == 1 ? R_IMAGE_FLAG_NOPICMIP | R_IMAGE_FLAG_NOMIPMAPS | R_IMAGE_FLAG_CUBE
                                         : R_IMAGE_FLAG_NOPICMIP | R_IMAGE_FLAG_CUBE,
                         D3DFMT_A8R8G8B8);
    // Bounds the loop by what the texture really has: a side of 64 allows 7 levels at most,
    // whatever the caller asked for. It is 0 when there is no texture, and then nothing is
    // uploaded.
    const int textureLevels = TextureLevelCount(image);
    for (int face = 0; face < 6; ++face)
    {
        for (int level = 0; level < levelCount && level < textureLevels; ++level)
        {
            if (faces[face][level])
                Image_UploadLevel(D3DFMT_A8R8G8B8, face, faces[face][level], image, level);
        }
    }
}

// ---------------------------------------------------------------------------
// The pixel reader

namespace
{
// Repeats the top bits in the low ones so that the full range is reached: 31 becomes 255, 16
// becomes 132 and 0 stays 0. A plain shift would stop at 248.
inline uint8_t Widen5(int v)
{
    return (uint8_t)((v << 3) | (v >> 2));
}

// The same for six bits: 63 becomes 255 and 32 becomes 130.
inline uint8_t Widen6(int v)
{
    return (uint8_t)((v << 2) | (v >> 4));
}

// One plain level of width x height pixels, of the format's bytes, to RGBA.
void ConvertPlainLevel(int format, const uint8_t *in, int pixelBytes, int count, uint8_t *out)
{
    for (int i = 0; i < count; ++i, in += pixelBytes, out += 4)
    {
        switch (format)
        {
        case IMAGE_FILE_PLAIN_RGBA:
            // The file stores blue first, so red and blue change places.
            out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
            break;
        case IMAGE_FILE_PLAIN_RGB:
            out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = 255;
            break;
        case IMAGE_FILE_PLAIN_LUMINANCE_ALPHA:
            out[0] = out[1] = out[2] = in[0], out[3] = in[1];
            break;
        case IMAGE_FILE_PLAIN_LUMINANCE:
            out[0] = out[1] = out[2] = in[0], out[3] = 255;
            break;
        case IMAGE_FILE_PLAIN_ALPHA:
            // There is no colour in the file, so the pixel is black and only its alpha varies.
            out[0] = out[1] = out[2] = 0, out[3] = in[0];
            break;
        case IMAGE_FILE_PLAIN_565:
        {
            // These 16-bit pixels are stored high byte first, so they are put together by hand
            // rather than read as a native short.
            int v = in[0] << 8 | in[1];
            out[0] = Widen5((v >> 11) & 31), out[1] = Widen6((v >> 5) & 63), out[2] = Widen5(v & 31), out[3] = 0;
            break;
        }
        case IMAGE_FILE_PLAIN_1555_4444:
        {
            int v = in[0] << 8 | in[1];
            // The top bit picks the layout for each pixel. Set, it means opaque with five bits per
            // colour; clear, it leaves three bits of alpha and four per colour.
            if (v & 0x8000)
                out[0] = Widen5((v >> 10) & 31), out[1] = Widen5((v >> 5) & 31), out[2] = Widen5(v & 31), out[3] = 255;
            else
            {
                int a3 = (v >> 12) & 7;
                // Spreads three bits over eight by repeating them: 7 gives 224 + 28 + 3 = 255, and
                // 4 gives 146. Multiplying by 17 does the same for four bits. So 0x4F80 becomes
                // red 255, green 136, blue 0, alpha 146.
                out[3] = (uint8_t)(a3 * 32 + a3 * 4 + a3 / 2);
                out[0] = (uint8_t)(((v >> 8) & 15) * 17), out[1] = (uint8_t)(((v >> 4) & 15) * 17);
                out[2] = (uint8_t)((v & 15) * 17);
            }
            break;
        }
        default:
            break;
        }
    }
}

// Every level of every face from the smallest, into heap chains; level 0 of
// face 0 comes first in its chain.
bool DecodeCodedLevel0(const ImageFileHeader *header, const ImageFileLayout *layout, const uint8_t *data, int size,
                       uint8_t *rgba)
{
    const ImageFileFormatInfo *info = Image_FileFormatInfo(header->format);
    const int channels = info->fileBytes;
    // Here the output keeps the file's channel count, unlike the texture reader, because
    // ConvertPlainLevel expects packed pixels and does the widening itself.
    const int64_t chainBytes = Image_CodedChainBytes(layout, 0, channels);
    if (chainBytes > 0x7fffffff)
        return false;
    // Heap blocks that may fail: a file only says how large it is.
    uint8_t *chains[6] = {};
    bool ok = true;
    for (int face = 0; ok && face < layout->faceCount; ++face)
    {
        chains[face] = (uint8_t *)calloc(1, (size_t)chainBytes);
        ok = chains[face] != nullptr;
    }
    ImageCodecState state;
    ImageCodec_Begin(&state, data, size, header->dimensions[0], header->dimensions[1], channels, channels);
    // Without callback or context, the levels simply stay in the chains.
    ok = ok && Image_DecodeCodedLevels(&state, layout, 0, chains, nullptr, nullptr);
    // Uses plainFormat, not the header's format, since ConvertPlainLevel has no cases for the
    // coded formats.
    if (ok)
        ConvertPlainLevel(info->plainFormat, chains[0], channels, layout->width[0] * layout->height[0], rgba);
    // Faces that were never allocated are still null, which free accepts.
    for (int face = 0; face < layout->faceCount; ++face)
        free(chains[face]);
    return ok;
}
}   // namespace

// On success the caller owns result->pixels and releases it with Image_FreeRgba. On failure the
// pointer is null. Only level 0 is returned: the first face of a cube, and the first slice of a
// volume.
bool Image_LoadRgbaFromBuffer(ImageRgba *result, const char *name, const uint8_t *file, int fileLength)
{
    memset(result, 0, sizeof(*result));
    if (fileLength < IMAGE_FILE_HEADER_BYTES)
    {
        PrintTruncated(name);
        return false;
    }
    ImageFileHeader header;
    memcpy(&header, file, sizeof(header));
    ImageFileLayout layout;
    if (!Image_ValidateHeader(&header, name) || !Image_CheckHeader(&header, fileLength, name, &layout))
        return false;

    I_strncpyz(result->name, name, sizeof(result->name));
    result->width = header.dimensions[0];
    result->height = header.dimensions[1];
    const int pixelCount = result->width * result->height;
    result->pixels = (uint8_t *)Z_Malloc(pixelCount * 4);
    const ImageFileFormatInfo *info = Image_FileFormatInfo(header.format);
    result->hasAlpha = info->hasAlpha;

    const uint8_t *data = file + IMAGE_FILE_HEADER_BYTES;
    if (info->storage == IMAGE_STORAGE_ENTROPY)
    {
        // The whole stream is passed, because the coded level 0 cannot be found by a fixed offset
        // as below.
        if (!DecodeCodedLevel0(&header, &layout, data, header.fileSizes[0] - IMAGE_FILE_HEADER_BYTES, result->pixels))
        {
            PrintTruncated(name);
            Image_FreeRgba(result);
            return false;
        }
        return true;
    }
    // Level 0 is the last level of the file; its first face follows the
    // smaller levels of every face.
    for (int level = layout.levelCount - 1; level > 0; --level)
        data += (size_t)layout.faceBytes[level] * layout.faceCount;
    if (info->storage == IMAGE_STORAGE_DXT)
        Image_DecodeDxtLevel(header.format, data, result->width, result->height, result->pixels);
    else
        ConvertPlainLevel(header.format, data, info->fileBytes, pixelCount, result->pixels);
    return true;
}

// Raises ERR_DROP instead of returning a result, so callers get either a filled image or an error.
void Image_LoadRgba(ImageRgba *result, const char *name)
{
    char path[COM_IMAGE_PATH_LEN];
    Com_GetImagePath(name, path);
    void *file = nullptr;
    const int fileLength = FS_ReadFile(path, &file);
    if (fileLength < 0)
        Com_Error(ERR_DROP, "image '%s' is missing", name);
    const bool ok = Image_LoadRgbaFromBuffer(result, name, (const uint8_t *)file, fileLength);
    // The pixels live in their own allocation, so the file can go now. Freeing it before the test
    // below keeps an invalid image from leaving the buffer behind when the error is raised.
    FS_FreeFile(file);
    if (!ok)
        Com_Error(ERR_DROP, "image '%s' is not valid", name);
}

// Clears only the pointer; the name and the sizes stay as they were.
void Image_FreeRgba(ImageRgba *result)
{
    Z_Free(result->pixels);
    result->pixels = nullptr;
}
