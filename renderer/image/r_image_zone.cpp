// Images of asset zones: the load definition a zone hands over becomes the
// image's texture, or the image waits for its file; and the images' other
// services to the asset database.
#include "renderer/r_image.h"

#include <windows.h>

#include <string.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "core/core.h"
#include "database/database.h"
#include "renderer/device/r_dvars.h"
#include "renderer/image/r_image_local.h"
#include "renderer/r_local.h"
#include "renderer/renderer.h"

namespace
{
// The load definition as a zone stores it, followed by its data: each face's
// levels from level 0 down.
struct ImageZoneLoadDef
{
    uint8_t levelCount;
    uint8_t flags;
    uint16_t width;
    uint16_t height;
    uint16_t depth;
    int32_t format;
    int32_t dataSize;
};
static_assert(sizeof(ImageZoneLoadDef) == 16, "ImageZoneLoadDef layout");

constexpr int MAX_ZONE_IMAGE_SIDE = 8192;

int R_FullChainLevels(int width, int height, int depth)
{
    int side = std::max(width, std::max(height, depth));
    int levels = 1;
    while (side > 1)
    {
        side >>= 1;
        ++levels;
    }
    return levels;
}

// A zone is outside input: the data must be exactly the levels, faces,
// sizes and format it declares before a byte of it reaches a texture.
bool R_IsZoneImageDataSound(const GfxImage *image, const ImageZoneLoadDef &def, int levels)
{
    if (image->mapType != R_IMAGE_MAPTYPE_2D && image->mapType != R_IMAGE_MAPTYPE_3D &&
        image->mapType != R_IMAGE_MAPTYPE_CUBE)
        return false;
    if (def.width == 0 || def.height == 0 || def.depth == 0 || def.width > MAX_ZONE_IMAGE_SIDE ||
        def.height > MAX_ZONE_IMAGE_SIDE || def.depth > MAX_ZONE_IMAGE_SIDE)
        return false;
    if ((image->mapType != R_IMAGE_MAPTYPE_3D && def.depth != 1) ||
        (image->mapType == R_IMAGE_MAPTYPE_CUBE && def.width != def.height))
        return false;
    if (levels < 1 || levels > R_FullChainLevels(def.width, def.height, def.depth))
        return false;
    D3DFORMAT format = (D3DFORMAT)def.format;
    if (Image_GetLevelSize(1, 1, format, 1) == 0)
        return false;
    // A slice of 8192 x 8192 fits an int; a whole volume level need not, so
    // the slices are counted in 64 bits.
    int64_t expected = 0;
    for (int level = 0; level < levels; ++level)
        expected += (int64_t)Image_GetLevelSize(std::max(def.width >> level, 1), 1, format,
                                                std::max(def.height >> level, 1)) *
                    std::max(def.depth >> level, 1);
    if (image->mapType == R_IMAGE_MAPTYPE_CUBE)
        expected *= 6;
    return expected == def.dataSize;
}

ImageZoneLoadDef R_ZoneLoadDefOf(const uint8_t *loadDef)
{
    ImageZoneLoadDef def = {};
    if (loadDef)
        memcpy(&def, loadDef, sizeof(def));
    return def;
}

int R_ZoneImageLevels(const ImageZoneLoadDef &def)
{
    return (def.flags & R_IMAGE_FLAG_NOMIPMAPS) ? 1 : def.levelCount;
}

// Data that is not the chain it declares drops the load.
void R_RefuseUnsoundZoneImage(GfxImage *image, const ImageZoneLoadDef &def)
{
    if (!R_IsZoneImageDataSound(image, def, R_ZoneImageLevels(def)))
    {
        image->mapType = R_IMAGE_MAPTYPE_NONE;
        Com_Error(ERR_DROP, "Couldn't load image '%s'\n", image->name);
    }
}

void R_CreateZoneImageWithData(GfxImage *image, const ImageZoneLoadDef &def, const uint8_t *data)
{
    R_RefuseUnsoundZoneImage(image, def);
    int levels = R_ZoneImageLevels(def);
    D3DFORMAT format = (D3DFORMAT)def.format;
    int faces = 1;
    HRESULT hr;
    if (image->mapType == R_IMAGE_MAPTYPE_3D)
        hr = R_Create3DTexture(image, 0, def.width, def.height, def.depth, levels, format);
    else if (image->mapType == R_IMAGE_MAPTYPE_CUBE)
    {
        hr = R_CreateCubeTexture(image, def.width, levels, format);
        faces = 6;
    }
    else
        hr = R_Create2DTexture(image, 0, def.width, def.height, levels, format);
    image->delayLoadPixels = 0;
    if (FAILED(hr))
        return;
    const uint8_t *at = data;
    for (int face = 0; face < faces; ++face)
    {
        for (int level = 0; level < levels; ++level)
        {
            int width = std::max(def.width >> level, 1);
            int height = std::max(def.height >> level, 1);
            int depth = std::max(def.depth >> level, 1);
            if (image->mapType == R_IMAGE_MAPTYPE_3D)
                Image_UploadVolumeLevel(image, format, level, at);
            else if (image->mapType == R_IMAGE_MAPTYPE_2D || level == 0 || r_dx.caps.supportsMipCubemap)
                Image_UploadLevel(format, face, at, image, level);
            at += Image_GetLevelSize(width, depth, format, height);
        }
    }
}

// The zones handed over before the renderer starts load on the Database
// thread while the main thread is still making the device (and with a mod
// the main thread waits for the first of them before it makes it): a zone
// image that needs a texture before the device exists keeps a copy of its
// load definition and gets its texture once the device does. The lock
// decides, for an image arriving while the device comes up, whether it is
// made at once or by the pass over the kept ones.
struct PendingZoneImage
{
    std::string name;   // the zone's record is copied into the asset pool: it is found by name
    uint8_t *loadDef;   // the definition and its data; null: the pixels are delay-loaded
};
std::mutex s_pendingLock;
std::vector<PendingZoneImage> s_pending;
bool s_devicePassDone;

void R_AddImageFileBytes(int bytes)
{
    InterlockedExchangeAdd(&r_imageFileBytes, bytes);
}
} // namespace

namespace
{
// What a zone image becomes once the device exists.
void R_MakeZoneImage(GfxImage *image, const ImageZoneLoadDef &def, const uint8_t *data)
{
    if (def.dataSize != 0)
    {
        R_CreateZoneImageWithData(image, def, data);
        return;
    }
    if (image->source == R_IMAGE_SOURCE_WATER)
    {
        image->delayLoadPixels = 0;
        image->cardMemory[0] = 0;
        image->cardMemory[1] = 0;
        int shift = r_picmip_water->current.integer;
        const int width = std::max(def.width >> shift, 4);
        const int height = std::max(def.height >> shift, 4);
        // The zone counts the levels of the unreduced size; a reduced texture
        // has fewer, and asking for more would make no texture at all.
        R_Create2DTexture(image, R_IMAGE_FLAG_DYNAMIC, width, height,
                          std::min((int)def.levelCount, R_FullChainLevels(width, height, 1)), (D3DFORMAT)def.format);
        return;
    }
    if (image->delayLoadPixels)
        return;
    int cost = image->cardMemory[0];
    image->cardMemory[0] = 0;
    image->cardMemory[1] = 0;
    if (!Image_LoadFromFile(image))
        Com_Error(ERR_DROP, "Couldn't load image '%s'\n", image->name);
    R_AddImageFileBytes(cost);
}

// True when the image was kept for the device's pass.
bool R_KeepZoneImageForTheDevice(GfxImage *image, const ImageZoneLoadDef &def, const uint8_t *data)
{
    // The data is checked now, on the thread whose load it belongs to.
    if (def.dataSize != 0)
        R_RefuseUnsoundZoneImage(image, def);
    std::lock_guard<std::mutex> hold(s_pendingLock);
    if (s_devicePassDone && r_dx.device)
        return false;
    size_t bytes = sizeof(def) + (def.dataSize > 0 ? (size_t)def.dataSize : 0);
    uint8_t *copy = (uint8_t *)malloc(bytes);
    if (!copy)
        Sys_OutOfMemError();
    memcpy(copy, &def, sizeof(def));
    if (def.dataSize > 0)
        memcpy(copy + sizeof(def), data, (size_t)def.dataSize);
    s_pending.push_back({image->name ? image->name : "", copy});
    return true;
}
} // namespace

void R_LoadImageFromZone(GfxImage *image)
{
    R_TellZoneLoad(R_ZONE_LOAD_IMAGE, image);
    const uint8_t *loadDef = (const uint8_t *)image->texture.loadDef;
    image->texture.basemap = nullptr;
    const ImageZoneLoadDef def = R_ZoneLoadDefOf(loadDef);
    const uint8_t *data = loadDef ? loadDef + sizeof(def) : nullptr;
    if (def.dataSize > 0)
        DB_AddExternalProgress(def.dataSize);
    if (!r_loadForRenderer || !r_loadForRenderer->current.enabled)
        return;
    // Only an image whose pixels come from its file later skips the device;
    // one with data, or water, is made from the zone whatever its flag says.
    bool madeFromTheZone = def.dataSize != 0 || image->source == R_IMAGE_SOURCE_WATER || !image->delayLoadPixels;
    if (madeFromTheZone && R_KeepZoneImageForTheDevice(image, def, data))
        return;
    R_MakeZoneImage(image, def, data);
}

namespace
{
// The pass under way: the main thread's only. An error raised while an image
// of it is made unwinds past the pass, so the images it has not reached are
// kept here rather than on the stack, for the error's clean-up to give back.
std::vector<PendingZoneImage> s_making;
size_t s_makingAt;

// The kept images in the order they came; with filesToo also those whose
// pixels come from their files, which from then on load as they arrive.
void R_MakeKeptZoneImages(bool filesToo)
{
    R_ReturnUnmadeZoneImages();
    {
        std::lock_guard<std::mutex> hold(s_pendingLock);
        if (filesToo)
        {
            s_devicePassDone = true;
            s_making.swap(s_pending);
        }
        else
        {
            std::vector<PendingZoneImage> files;
            for (PendingZoneImage &entry : s_pending)
                (entry.loadDef ? s_making : files).push_back(std::move(entry));
            s_pending.swap(files);
        }
    }
    for (s_makingAt = 0; s_makingAt < s_making.size(); ++s_makingAt)
    {
        PendingZoneImage &entry = s_making[s_makingAt];
        GfxImage *image = Image_FindExisting(entry.name.c_str());
        // A record another zone has replaced since keeps what it has.
        if (image && !image->texture.basemap)
        {
            if (entry.loadDef)
                R_MakeZoneImage(image, R_ZoneLoadDefOf(entry.loadDef), entry.loadDef + sizeof(ImageZoneLoadDef));
            else
                R_DelayLoadImage(image, nullptr);
        }
        free(entry.loadDef);
        entry.loadDef = nullptr;
    }
    s_making.clear();
    s_makingAt = 0;
}
}   // namespace

// The image whose making raised is dropped (it would raise again); the ones
// after it go back ahead of those kept since, for the next pass.
void R_ReturnUnmadeZoneImages()
{
    if (s_making.empty())
        return;
    if (s_makingAt < s_making.size())
    {
        free(s_making[s_makingAt].loadDef);
        ++s_makingAt;
    }
    std::lock_guard<std::mutex> hold(s_pendingLock);
    s_pending.insert(s_pending.begin(), std::make_move_iterator(s_making.begin() + (long)s_makingAt),
                     std::make_move_iterator(s_making.end()));
    s_making.clear();
    s_makingAt = 0;
}

void R_MakePendingZoneImages()
{
    R_MakeKeptZoneImages(false);
}

void R_LoadPendingZoneImageFiles()
{
    R_MakeKeptZoneImages(true);
}

void R_ForgetPendingZoneImage(GfxImage *image)
{
    std::lock_guard<std::mutex> hold(s_pendingLock);
    for (size_t i = 0; i < s_pending.size(); ++i)
    {
        if (image->name && s_pending[i].name == image->name)
        {
            free(s_pending[i].loadDef);
            s_pending.erase(s_pending.begin() + (long)i);
            return;
        }
    }
}

void R_ShareZoneImageTexture(GfxImage *image)
{
    if (image->texture.basemap)
        image->texture.basemap->AddRef();
}

int R_DelayLoadImage(GfxImage *image, int (*openFile)(const char *name, int *file))
{
    if (!image->delayLoadPixels)
        return 0;
    {
        std::lock_guard<std::mutex> hold(s_pendingLock);
        if (!s_devicePassDone || !r_dx.device)
        {
            s_pending.push_back({image->name ? image->name : "", nullptr});
            return 0;
        }
    }
    image->delayLoadPixels = 0;
    int cost = image->cardMemory[0];
    image->cardMemory[0] = 0;
    image->cardMemory[1] = 0;
    if (!Image_LoadFromFile(image, openFile))
        R_SetDefaultImageTexture(image);
    R_AddImageFileBytes(cost);
    return cost;
}

void R_LoadPendingImage(GfxImage *image)
{
    R_DelayLoadImage(image, nullptr);
}

// Without the renderer's textures (no "r_loadForRenderer") a zone image
// never held one, whatever its record's bytes say.
void R_UnloadImage(GfxImage *image)
{
    R_ForgetPendingZoneImage(image);
    if (r_loadForRenderer && r_loadForRenderer->current.enabled)
        R_ReleaseImage(image);
}

namespace
{
struct ImageEnumCall
{
    void (*func)(GfxImage *image, void *data);
    void *data;
};

void R_EnumImageAsset(XAssetHeader header, void *call)
{
    ImageEnumCall *c = (ImageEnumCall *)call;
    c->func((GfxImage *)header.data, c->data);
}
} // namespace

void R_EnumImages(void (*func)(GfxImage *image, void *data), void *data)
{
    if (useFastFile && useFastFile->current.enabled)
    {
        ImageEnumCall call = {func, data};
        DB_EnumAssets(ASSET_TYPE_IMAGE, R_EnumImageAsset, &call, false);
    }
    else
        R_ForEachImage(func, data);
}
