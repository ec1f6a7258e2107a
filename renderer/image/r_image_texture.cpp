// Textures of images: creation with their usage and pool, level uploads and
// the level and chain sizes that the memory accounting and the readers use.
#include "renderer/r_image.h"

#include <string.h>

#include <algorithm>

#include "core/core.h"
#include "renderer/image/r_image_local.h"
#include "renderer/r_local.h"

namespace
{
// Creates textures for images, fills their levels and works out how many bytes they take. The
// kImageFormats table supplies the sizes and list names behind the size functions.
// R_CreateImageTexture stores the image's size, takes the 2-D, cube or volume path and then
// accounts for the memory. The upload functions come after it, since they derive the sides of a
// level from the size stored in the image; they lock the level and copy tightly packed rows into
// it.
constexpr D3DFORMAT FORMAT_DXT1 = (D3DFORMAT)MAKEFOURCC('D', 'X', 'T', '1');
constexpr D3DFORMAT FORMAT_DXT3 = (D3DFORMAT)MAKEFOURCC('D', 'X', 'T', '3');
constexpr D3DFORMAT FORMAT_DXT5 = (D3DFORMAT)MAKEFOURCC('D', 'X', 'T', '5');

struct ImageFormatInfo
{
    D3DFORMAT format;
    int levelBytes;   // per texel, or per 4 x 4 block when blockFormat
    // Differs from levelBytes where a file packs pixels tighter: X8R8G8B8 takes 3 bytes in a file
    // and 4 in a texture. R_IMAGE_FORMAT_RT4 has 0, so its file size comes out as 0.
    int fileBytes;
    bool blockFormat;
    const char *listName;
};

const ImageFormatInfo kImageFormats[] = {
    {D3DFMT_A8R8G8B8, 4, 4, false, "RGBA32"}, {D3DFMT_X8R8G8B8, 4, 3, false, "RGB32 "},
    {D3DFMT_A8, 1, 1, false, "A8    "},       {D3DFMT_L8, 1, 1, false, "L8    "},
    {D3DFMT_A8L8, 2, 2, false, "AL16  "},     {D3DFMT_D24S8, 4, 4, false, nullptr},
    {D3DFMT_D16, 2, 2, false, nullptr},       {R_IMAGE_FORMAT_RT4, 4, 0, false, nullptr},
    {D3DFMT_R32F, 4, 4, false, "R32F  "},     {FORMAT_DXT1, 8, 8, true, "DXT1  "},
    {FORMAT_DXT3, 16, 16, true, "DXT3  "},    {FORMAT_DXT5, 16, 16, true, "DXT5  "},
};

const ImageFormatInfo *R_ImageFormatInfo(D3DFORMAT format)
{
    for (const ImageFormatInfo &info : kImageFormats)
    {
        if (info.format == format)
            return &info;
    }
    return nullptr;
}

// Block formats round each side up to whole blocks: a 5 x 5 DXT1 level takes 2 x 2 blocks, 32
// bytes. A format that is not in the table gives 0.
int R_FormatBytes(int width, int height, int depth, D3DFORMAT format, bool file)
{
    const ImageFormatInfo *info = R_ImageFormatInfo(format);
    if (!info)
        return 0;
    int bytes = file ? info->fileBytes : info->levelBytes;
    if (info->blockFormat)
        return ((width + 3) / 4) * ((height + 3) / 4) * depth * bytes;
    return width * height * depth * bytes;
}

// The runtime moves managed textures to video memory when they are needed; asking for it here can
// spare the first draw that cost.
void R_PreloadIfManaged(IDirect3DBaseTexture9 *texture, D3DPOOL pool)
{
    if (pool == D3DPOOL_MANAGED)
        texture->PreLoad();
}
} // namespace

int Image_BytesPerTexel(D3DFORMAT format)
{
    const ImageFormatInfo *info = R_ImageFormatInfo(format);
    // The result is 0 for block formats, whose table size counts a block and not a texel, as well
    // as for unknown formats.
    return info && !info->blockFormat ? info->levelBytes : 0;
}

const char *Image_FormatListName(D3DFORMAT format)
{
    const ImageFormatInfo *info = R_ImageFormatInfo(format);
    return info ? info->listName : nullptr;
}

int Image_GetLevelSize(int width, int depth, D3DFORMAT format, int height)
{
    return R_FormatBytes(width, height, depth, format, false);
}

int Image_GetFileLevelSize(int width, int height, D3DFORMAT format)
{
    return R_FormatBytes(width, height, 1, format, true);
}

int Image_GetMipChainSize(int width, int height, unsigned flags, D3DFORMAT format, int depth)
{
    int total = 0;
    for (;;)
    {
        total += Image_GetLevelSize(width, depth, format, height);
        if ((flags & R_IMAGE_FLAG_NOMIPMAPS) || (width == 1 && height == 1 && depth == 1))
            break;
        // Sides of 2 and 3 both become 1, and a side of 1 stays. A 4 x 4 DXT1 chain has sides 4, 2
        // and 1 with 8 bytes each, 24 in all, or 144 for a cube.
        width = width > 3 ? width / 2 : 1;
        height = height > 3 ? height / 2 : 1;
        depth = depth > 3 ? depth / 2 : 1;
    }
    return (flags & R_IMAGE_FLAG_CUBE) ? total * 6 : total;
}

bool R_ImageTotalsTracked()
{
    return !useFastFile || !useFastFile->current.enabled;
}

void Image_TrackTextureMemory(GfxImage *image, unsigned flags, D3DFORMAT format, int width, int height, int depth)
{
    bool tracked = R_ImageTotalsTracked() && R_ImageCategoryCounts(image->category);
    for (int i = 0; i < 2; ++i)
    {
        // Each entry has its own reduction: at picmip 2 a 1024 x 512 image counts as 256 x 128.
        // NOPICMIP images count at full size in both entries.
        int shift = (flags & R_IMAGE_FLAG_NOPICMIP) ? 0 : image->picmip[i];
        int size = Image_GetMipChainSize(std::max(width >> shift, 1), std::max(height >> shift, 1), flags, format,
                                         std::max(depth >> shift, 1));
        // Only the difference from the image's old size is added, so making a texture again does
        // not count it twice. That is why cardMemory is overwritten last; it is kept even when the
        // totals are not tracked.
        if (tracked)
            r_imageTotalMemory[i] += size - image->cardMemory[i];
        image->cardMemory[i] = size;
    }
}

void Image_TrackRenderTargetMemory(GfxImage *image, int width, int height, int levelShift, D3DFORMAT format)
{
    bool tracked = R_ImageTotalsTracked() && R_ImageCategoryCounts(image->category);
    // Entry 0 uses the size passed in and entry 1 assumes 640 x 480. With levelShift 2 the latter
    // becomes 160 x 120, or 76800 bytes at 4 bytes per texel.
    const int sizes[2][2] = {{width, height}, {640, 480}};
    for (int i = 0; i < 2; ++i)
    {
        int size = Image_GetLevelSize(std::max(sizes[i][0] >> levelShift, 1), 1, format,
                                      std::max(sizes[i][1] >> levelShift, 1));
        if (tracked)
            r_imageTotalMemory[i] += size - image->cardMemory[i];
        image->cardMemory[i] = size;
    }
}

HRESULT R_Create2DTexture(GfxImage *image, unsigned flags, int width, int height, int levels, D3DFORMAT format)
{
    image->mapType = R_IMAGE_MAPTYPE_2D;
    image->width = (uint16_t)width;
    image->height = (uint16_t)height;
    image->depth = 1;
    DWORD usage = 0;
    if (flags & R_IMAGE_FLAG_RENDER_TARGET)
        usage = format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D16 ? D3DUSAGE_DEPTHSTENCIL
                                                                                         : D3DUSAGE_RENDERTARGET;
    else if (flags & R_IMAGE_FLAG_DYNAMIC)
        usage = D3DUSAGE_DYNAMIC;
    // Direct3D 9 refuses the managed pool for dynamic, render target and depth-stencil textures,
    // so these go to the default pool, whose textures must be released before a device reset. The
    // system memory flag is tested first and wins over both other pools.
    D3DPOOL pool = (flags & R_IMAGE_FLAG_SYSTEM_MEMORY) ? D3DPOOL_SYSTEMMEM
                   : usage == 0                         ? D3DPOOL_MANAGED
                                                        : D3DPOOL_DEFAULT;
    image->texture.map = nullptr;
    RB_LogPrint("dx.device->CreateTexture( width, height, mipmapCount, usage, imageFormat, memPool, "
               "&image->texture.map, 0 )\n");
    HRESULT hr = r_dx.device->CreateTexture((UINT)width, (UINT)height, (UINT)levels, usage, format, pool,
                                            &image->texture.map, nullptr);
    // The map type was set in advance, so a failure has to take it back; the stored width and
    // height remain.
    if (SUCCEEDED(hr))
        R_PreloadIfManaged(image->texture.map, pool);
    else
        image->mapType = R_IMAGE_MAPTYPE_NONE;
    return hr;
}

HRESULT R_Create3DTexture(GfxImage *image, unsigned flags, int width, int height, int depth, int levels,
                          D3DFORMAT format)
{
    image->mapType = R_IMAGE_MAPTYPE_3D;
    image->width = (uint16_t)width;
    image->height = (uint16_t)height;
    image->depth = (uint16_t)depth;
    image->texture.volmap = nullptr;
    RB_LogPrint("dx.device->CreateVolumeTexture( width, height, depth, mipmapCount, 0, imageFormat, "
               "D3DPOOL_MANAGED, &image->texture.volmap, 0 )\n");
    HRESULT hr = r_dx.device->CreateVolumeTexture((UINT)width, (UINT)height, (UINT)depth, (UINT)levels, 0, format,
                                                  D3DPOOL_MANAGED, &image->texture.volmap, nullptr);
    if (FAILED(hr))
        image->mapType = R_IMAGE_MAPTYPE_NONE;
    else if (!(flags & (R_IMAGE_FLAG_SYSTEM_MEMORY | R_IMAGE_FLAG_DYNAMIC | R_IMAGE_FLAG_RENDER_TARGET)))
        image->texture.volmap->PreLoad();
    return hr;
}

HRESULT R_CreateCubeTexture(GfxImage *image, int edge, int levels, D3DFORMAT format)
{
    image->mapType = R_IMAGE_MAPTYPE_CUBE;
    image->width = (uint16_t)edge;
    image->height = (uint16_t)edge;
    image->depth = 1;
    // Without support for mipmapped cubes just the top level is made, and uploads of smaller
    // levels then find no level to lock.
    if (!r_dx.caps.supportsMipCubemap)
        levels = 1;
    image->texture.cubemap = nullptr;
    RB_LogPrint("dx.device->CreateCubeTexture( edgeLen, mipmapCount, 0, imageFormat, D3DPOOL_MANAGED, "
               "&image->texture.cubemap, 0 )\n");
    HRESULT hr = r_dx.device->CreateCubeTexture((UINT)edge, (UINT)levels, 0, format, D3DPOOL_MANAGED,
                                                &image->texture.cubemap, nullptr);
    if (SUCCEEDED(hr))
        image->texture.cubemap->PreLoad();
    else
        image->mapType = R_IMAGE_MAPTYPE_NONE;
    return hr;
}

HRESULT R_CreateImageTexture(GfxImage *image, int width, int height, int depth, unsigned flags, D3DFORMAT format)
{
    image->width = (uint16_t)width;
    image->height = (uint16_t)height;
    image->depth = (uint16_t)depth;
    // With this setting off the image gets its size but no texture, map type or memory count, and
    // the call still reports success. Callers must not take D3D_OK as proof of a texture.
    if (!r_loadForRenderer->current.enabled)
        return D3D_OK;
    // Direct3D takes 0 levels as the full chain down to 1 x 1.
    int levels = (flags & R_IMAGE_FLAG_NOMIPMAPS) ? 1 : 0;
    HRESULT hr;
    if (flags & R_IMAGE_FLAG_CUBE)
        hr = R_CreateCubeTexture(image, width, levels, format);
    else if (flags & R_IMAGE_FLAG_VOLUME)
        hr = R_Create3DTexture(image, flags, width, height, depth, levels, format);
    else
        hr = R_Create2DTexture(image, flags, width, height, levels, format);
    Image_TrackTextureMemory(image, flags, format, width, height, depth);
    return hr;
}

void Image_CopyLevelRows(D3DFORMAT format, int width, int height, const uint8_t *source, int pitch,
                         uint8_t *destination)
{
    // Formats outside the branches below return early and leave the destination untouched.
    int rowBytes;
    int rowsPerStep = 1;
    if (format == FORMAT_DXT1 || format == FORMAT_DXT3 || format == FORMAT_DXT5)
    {
        rowBytes = ((width + 3) / 4) * (format == FORMAT_DXT1 ? 8 : 16);
        rowsPerStep = 4;
    }
    else if (format == D3DFMT_A8L8)
        rowBytes = width * 2;
    else if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8)
        rowBytes = width * 4;
    else if (format == D3DFMT_A8 || format == D3DFMT_L8)
        rowBytes = width;
    else
        return;
    // Rounds up to whole block rows, so heights 1 to 4 make one DXT row and height 5 makes two.
    // The height must be at least 1.
    int rows = (height - 1) / rowsPerStep + 1;
    // One copy is enough when the locked rows have no padding; otherwise the destination advances
    // by pitch and the packed source by rowBytes.
    if (pitch == rowBytes)
    {
        memcpy(destination, source, (size_t)rowBytes * rows);
        return;
    }
    for (int row = 0; row < rows; ++row)
        memcpy(destination + (size_t)row * pitch, source + (size_t)row * rowBytes, (size_t)rowBytes);
}

namespace
{
int R_LevelSide(int side, int level)
{
    return std::max(side >> level, 1);
}
} // namespace

D3DFORMAT Image_GetLevelFormat(const GfxImage *image)
{
    // The create functions set map, cubemap or volmap while this tests basemap, so the code
    // depends on these members sharing one pointer.
    if (!image->texture.basemap)
        return D3DFMT_UNKNOWN;
    if (image->mapType == R_IMAGE_MAPTYPE_3D)
    {
        D3DVOLUME_DESC desc;
        return SUCCEEDED(image->texture.volmap->GetLevelDesc(0, &desc)) ? desc.Format : D3DFMT_UNKNOWN;
    }
    D3DSURFACE_DESC desc;
    HRESULT hr = image->mapType == R_IMAGE_MAPTYPE_CUBE ? image->texture.cubemap->GetLevelDesc(0, &desc)
                 : image->mapType == R_IMAGE_MAPTYPE_2D ? image->texture.map->GetLevelDesc(0, &desc)
                                                        : E_FAIL;
    return SUCCEEDED(hr) ? desc.Format : D3DFMT_UNKNOWN;
}

bool Image_UploadLevel(D3DFORMAT format, int face, const uint8_t *pixels, GfxImage *image, int level)
{
    D3DLOCKED_RECT locked;
    // The stored size must be that of the texture's level 0; a different one would give wrong row
    // lengths and counts for the copy.
    int width = R_LevelSide(image->width, level);
    int height = R_LevelSide(image->height, level);
    if (image->mapType == R_IMAGE_MAPTYPE_CUBE)
    {
        RB_LogPrint("image->texture.cubemap->LockRect( face, mipLevel, &lockedRect, 0, 0 )\n");
        if (FAILED(image->texture.cubemap->LockRect((D3DCUBEMAP_FACES)face, (UINT)level, &locked, nullptr, 0)))
            return false;
        Image_CopyLevelRows(format, width, height, pixels, locked.Pitch, (uint8_t *)locked.pBits);
        RB_LogPrint("image->texture.cubemap->UnlockRect( face, mipLevel )\n");
        image->texture.cubemap->UnlockRect((D3DCUBEMAP_FACES)face, (UINT)level);
    }
    else
    {
        RB_LogPrint("image->texture.map->LockRect( mipLevel, &lockedRect, 0, 0 )\n");
        if (FAILED(image->texture.map->LockRect((UINT)level, &locked, nullptr, 0)))
            return false;
        Image_CopyLevelRows(format, width, height, pixels, locked.Pitch, (uint8_t *)locked.pBits);
        RB_LogPrint("image->texture.map->UnlockRect( mipLevel )\n");
        image->texture.map->UnlockRect((UINT)level);
    }
    image->texture.basemap->PreLoad();
    return true;
}

bool Image_UploadVolumeLevel(GfxImage *image, D3DFORMAT format, int level, const uint8_t *pixels)
{
    int width = R_LevelSide(image->width, level);
    int height = R_LevelSide(image->height, level);
    int depth = R_LevelSide(image->depth, level);
    D3DLOCKED_BOX locked;
    RB_LogPrint("image->texture.volmap->LockBox( mipLevel, &lockedBox, 0, 0 )\n");
    if (FAILED(image->texture.volmap->LockBox((UINT)level, &locked, nullptr, 0)))
        return false;
    // Source slices follow each other without padding, while the locked box has its own
    // SlicePitch, so the two offsets are computed separately.
    int sliceBytes = Image_GetLevelSize(width, 1, format, height);
    for (int slice = 0; slice < depth; ++slice)
        Image_CopyLevelRows(format, width, height, pixels + (size_t)slice * sliceBytes, locked.RowPitch,
                            (uint8_t *)locked.pBits + (size_t)slice * locked.SlicePitch);
    RB_LogPrint("image->texture.volmap->UnlockBox( mipLevel )\n");
    image->texture.volmap->UnlockBox((UINT)level);
    image->texture.volmap->PreLoad();
    return true;
}

IDirect3DSurface9 *Image_GetSurface(GfxImage *image)
{
    IDirect3DSurface9 *surface = nullptr;
    RB_LogPrint("image->texture.map->GetSurfaceLevel( 0, &surface )\n");
    // GetSurfaceLevel adds a reference, so the caller must release the surface it gets. The image
    // must be 2-D and have its texture.
    if (FAILED(image->texture.map->GetSurfaceLevel(0, &surface)))
        return nullptr;
    return surface;
}

void Image_DownsampleBox(const uint8_t *source, uint8_t *destination, int width, int height)
{
    if (width == 1 && height == 1)
        return;
    if (width < 2 || height < 2)
    {
        // One side is 1, so its term is 0: a 1 x 8 strip gives 0 + 4 outputs, each the mean of two
        // neighbours. Packed rows make a column as contiguous as a row, so one loop serves both.
        int outputs = width / 2 + height / 2;
        for (int i = 0; i < outputs; ++i)
            destination[i] = (uint8_t)((source[2 * i] + source[2 * i + 1]) >> 1);
        return;
    }
    for (int y = 0; y < height / 2; ++y)
    {
        const uint8_t *row = source + (size_t)(2 * y) * width;
        for (int x = 0; x < width / 2; ++x)
        {
            // Each pixel is one byte, summed as int, and the shift rounds down: 10, 11, 11 and 11
            // make 43 and give 10. An odd last column or row is left out.
            int sum = row[2 * x] + row[2 * x + 1] + row[width + 2 * x] + row[width + 2 * x + 1];
            destination[(size_t)y * (width / 2) + x] = (uint8_t)(sum >> 2);
        }
    }
}
