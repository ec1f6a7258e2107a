// The renderer's images: the record, the name table, texture creation and
// upload, memory accounting, registration and lookup, the image-file
// readers, the built-in images and the water image job.
#pragma once

#include <d3d9.h>
#include <stddef.h>
#include <stdint.h>

// A named texture; asset zones store it in this layout, followed in memory
// by its name when registered.
struct GfxImage
{
    int mapType;   // 0 none, 3 2-D, 4 volume, 5 cube
    union
    {
        IDirect3DBaseTexture9 *basemap;
        IDirect3DTexture9 *map;
        IDirect3DVolumeTexture9 *volmap;
        IDirect3DCubeTexture9 *cubemap;
        void *loadDef;   // while a zone image loads
    } texture;
    uint8_t picmip[2];   // this machine, the lowest machine the game supports ("min_pc")
    uint8_t noPicmip;
    uint8_t semantic;
    uint8_t category;
    uint8_t pad[3];
    int cardMemory[2];
    uint16_t width;
    uint16_t height;
    uint16_t depth;
    uint8_t source;   // 6: render target
    uint8_t delayLoadPixels;
    const char *name;
};
static_assert(sizeof(GfxImage) == 36, "GfxImage layout");
static_assert(offsetof(GfxImage, cardMemory) == 16 && offsetof(GfxImage, width) == 24 &&
                  offsetof(GfxImage, source) == 30 && offsetof(GfxImage, name) == 32,
              "GfxImage field offsets");

enum
{
    R_IMAGE_MAPTYPE_NONE = 0,
    R_IMAGE_MAPTYPE_2D = 3,
    R_IMAGE_MAPTYPE_3D = 4,
    R_IMAGE_MAPTYPE_CUBE = 5,
};

// Image sources: how the pixels are made (again, after a lost device).
enum
{
    R_IMAGE_SOURCE_BUILTIN = 1,
    R_IMAGE_SOURCE_FILE = 3,
    R_IMAGE_SOURCE_CODE = 4,
    R_IMAGE_SOURCE_WATER = 5,
    R_IMAGE_SOURCE_RENDER_TARGET = 6,
};

// Image creation flags; the low byte is an image file's flags byte.
enum : unsigned
{
    R_IMAGE_FLAG_NOPICMIP = 0x1,
    R_IMAGE_FLAG_NOMIPMAPS = 0x2,
    R_IMAGE_FLAG_CUBE = 0x4,
    R_IMAGE_FLAG_VOLUME = 0x8,
    R_IMAGE_FLAG_DYNAMIC = 0x10000,
    R_IMAGE_FLAG_RENDER_TARGET = 0x20000,
    R_IMAGE_FLAG_SYSTEM_MEMORY = 0x40000,
};

// Semantics with a rule of their own; the water images use semantic 11.
enum
{
    R_IMAGE_SEMANTIC_NONE = 0,
    R_IMAGE_SEMANTIC_COLOR = 2,
    R_IMAGE_SEMANTIC_NORMAL = 5,
    R_IMAGE_SEMANTIC_SPECULAR = 8,
    R_IMAGE_SEMANTIC_WATER = 11,
};

// Memory categories, the image list's rows.
enum
{
    R_IMAGE_CATEGORY_MISC,
    R_IMAGE_CATEGORY_DEBUG,
    R_IMAGE_CATEGORY_TEX_UNKNOWN,
    R_IMAGE_CATEGORY_UI,
    R_IMAGE_CATEGORY_LIGHTMAP,
    R_IMAGE_CATEGORY_LIGHT,
    R_IMAGE_CATEGORY_FX,
    R_IMAGE_CATEGORY_HUD,
    R_IMAGE_CATEGORY_MODEL,
    R_IMAGE_CATEGORY_WORLD,
    R_IMAGE_CATEGORY_COUNT,
};
extern const char *const r_imageCategoryNames[R_IMAGE_CATEGORY_COUNT];

// The format of render targets that counts 4 bytes a texel.
constexpr D3DFORMAT R_IMAGE_FORMAT_RT4 = (D3DFORMAT)112;

// The code images, in static storage and never freed.
enum RCodeImage
{
    R_CODE_IMAGE_SHADOW_COOKIE,
    R_CODE_IMAGE_SHADOW_COOKIE_BLUR,
    R_CODE_IMAGE_SHADOWMAP_SUN,
    R_CODE_IMAGE_SHADOWMAP_SPOT,
    R_CODE_IMAGE_FLOATZ,
    R_CODE_IMAGE_POST_EFFECT_SRC,
    R_CODE_IMAGE_POST_EFFECT_GODRAYS,
    R_CODE_IMAGE_POST_EFFECT_0,
    R_CODE_IMAGE_POST_EFFECT_1,
    R_CODE_IMAGE_PINGPONG_0,
    R_CODE_IMAGE_PINGPONG_1,
    R_CODE_IMAGE_RESOLVED_SCENE,
    R_CODE_IMAGE_SAVEDSCREEN,
    R_CODE_IMAGE_RAW,
    R_CODE_IMAGE_MODEL_LIGHTING,
    R_CODE_IMAGE_COUNT,
};
extern GfxImage r_codeImages[R_CODE_IMAGE_COUNT];
extern const char *const r_codeImageNames[R_CODE_IMAGE_COUNT];
bool R_IsCodeImage(const GfxImage *image);
// Names a code image, gives it its source (semantic and category 0) and
// enters it in the name table.
GfxImage *R_EnterCodeImage(RCodeImage codeImage, uint8_t source);

// ---------------------------------------------------------------------------
// The name table: 2048 slots, open addressing with linear probing.

enum
{
    R_MAX_IMAGES = 2048,
};
extern GfxImage *r_imageHashTable[R_MAX_IMAGES];
// Two texture-memory totals, this machine and the minimum machine ("min_pc").
extern int r_imageTotalMemory[2];

int R_HashImageName(const char *name);
// The first free slot from the name's slot on; the last slot looked at when
// the table is full.
int R_FindFreeImageSlot(const char *name);
// Enters an image in the name table at the free slot of its name; a full
// table refuses it with the drop error "too many images (2048)" before any
// slot changes.
void R_EnterImageInTable(GfxImage *image);
// A new zeroed image on the hunk, its name copied after it, entered in the
// table; a full table is the drop error above, raised before the hunk is
// touched.
GfxImage *R_AllocImage(const char *name, uint8_t source, uint8_t semantic, uint8_t category);
// Releases the image's texture and its memory; the record stays.
void R_ReleaseImage(GfxImage *image);
// Releases every image but the code images and empties the table, then
// enters the code images again.
void R_ShutdownImageTable();
struct ImageList
{
    int count;
    GfxImage *images[R_MAX_IMAGES];
};
void R_CollectImage(GfxImage *image, void *list);   // list: an ImageList
// Draws every 2-D image once so the driver has it in video memory.
void R_TouchImages();
// The image of that name in the table (not a code image), or null.
GfxImage *R_FindImageByName(const char *name);
// Every image of the table except the code images.
void R_ForEachImage(void (*callback)(GfxImage *image, void *data), void *data);

// ---------------------------------------------------------------------------
// Textures

// Makes the image's texture (flags as the image creation flags); the result
// is the device's, so that a caller that cannot go on without the texture
// can say why it failed.
HRESULT R_CreateImageTexture(GfxImage *image, int width, int height, int depth, unsigned flags, D3DFORMAT format);
HRESULT R_Create2DTexture(GfxImage *image, unsigned flags, int width, int height, int levels, D3DFORMAT format);
HRESULT R_Create3DTexture(GfxImage *image, unsigned flags, int width, int height, int depth, int levels,
                          D3DFORMAT format);
HRESULT R_CreateCubeTexture(GfxImage *image, int edge, int levels, D3DFORMAT format);
// The format of the texture's level 0; D3DFMT_UNKNOWN without a texture.
D3DFORMAT Image_GetLevelFormat(const GfxImage *image);
// Copies one level (of one cube face) into the texture; false when the lock
// failed.
bool Image_UploadLevel(D3DFORMAT format, int face, const uint8_t *pixels, GfxImage *image, int level);
bool Image_UploadVolumeLevel(GfxImage *image, D3DFORMAT format, int level, const uint8_t *pixels);
void Image_CopyLevelRows(D3DFORMAT format, int width, int height, const uint8_t *source, int pitch,
                         uint8_t *destination);
// Bytes of a level in a texture; 0 for a format images do not use.
int Image_GetLevelSize(int width, int depth, D3DFORMAT format, int height);
int Image_GetMipChainSize(int width, int height, unsigned flags, D3DFORMAT format, int depth);
// Bytes of a level in an image file or zone (X8R8G8B8 stores 3).
int Image_GetFileLevelSize(int width, int height, D3DFORMAT format);
int Image_BytesPerTexel(D3DFORMAT format);   // 0 for block formats and unknown ones
const char *Image_FormatListName(D3DFORMAT format);   // null when the list has none
void Image_TrackTextureMemory(GfxImage *image, unsigned flags, D3DFORMAT format, int width, int height, int depth);
void Image_TrackRenderTargetMemory(GfxImage *image, int width, int height, int levelShift, D3DFORMAT format);
IDirect3DSurface9 *Image_GetSurface(GfxImage *image);
// One 8-bit mip level from the previous one, 2 x 2 blocks averaged down.
void Image_DownsampleBox(const uint8_t *source, uint8_t *destination, int width, int height);

// ---------------------------------------------------------------------------
// Registration, picmip, lost device, defaults

GfxImage *Image_Register(const char *name, uint8_t semantic, uint8_t category);
GfxImage *Image_FindExisting(const char *name);
// The three picmip levels in use: colour maps, normal maps, specular maps.
extern int r_imagePicmip[3];
// The video memory and "sys_sysMB" queries behind the picmip choice; tests
// hand in their own (null: the machine's).
void R_SetVideoMemoryQuery(int (*query)());
void R_PicmipForSemantic(uint8_t semantic, uint8_t picmip[2]);
// A 2-D image without pixels shares "$identitynormalmap", "$black" or
// "$white" by its semantic.
void R_SetDefaultImageTexture(GfxImage *image);
// Bytes of image files read for zone images (changed atomically).
extern volatile long r_imageFileBytes;
void Image_Reload(GfxImage *image);

// The zone-load hook of an image asset and the pass after a zone has loaded.
void R_LoadImageFromZone(GfxImage *image);
// Loads a zone image's deferred pixels through openFile; returns the bytes
// counted, 0 when nothing was pending.
int R_DelayLoadImage(GfxImage *image, int (*openFile)(const char *name, int *file));

// ---------------------------------------------------------------------------
// Image files ("images/<name>.zqi")

// The file system's reader for the calling thread: opens name, stores the
// handle, returns the length (negative when missing).
typedef int (*ImageOpenFunc)(const char *name, int *file);
// Fills the image's texture from its file; null openFile: FS_FOpenFileRead.
bool Image_LoadFromFile(GfxImage *image, ImageOpenFunc openFile = nullptr);
struct ImageRgba
{
    char name[64];
    int hasAlpha;
    int width;
    int height;
    uint8_t *pixels;   // width x height x 4, R G B A; Z_Malloc'd, the record's
};
void Image_LoadRgba(ImageRgba *result, const char *name);
void Image_FreeRgba(ImageRgba *result);

// ---------------------------------------------------------------------------
// Built-in images and water

// The images "$white", "$black" ... by name; none for an unknown name.
GfxImage *R_CreateBuiltInImage(const char *name, uint8_t semantic, uint8_t category);
void R_InitBuiltInImages();
// The default images the renderer keeps pointers to.
struct GfxBuiltInImages
{
    GfxImage *white;
    GfxImage *black;
    GfxImage *blank;
    GfxImage *gray;
    GfxImage *identityNormalMap;
    GfxImage *pixelCostColorCode;
};
extern GfxBuiltInImages r_builtInImages;
void R_InitWaterTables();
void R_WaterImageJob(void *job);

// ---------------------------------------------------------------------------
// Video textures

struct VideoTextures;
struct BinkVideo;
// Locks level 0 of every plane of every frame buffer for the decoder (read
// only but for the buffer it writes next) and stores pitch and pointer.
void R_LockVideoTextures(VideoTextures *video);
// Unlocks every plane, marks the frame's changed rectangles dirty and copies
// each system-memory plane to its device texture.
void R_UnlockVideoTextures(IDirect3DDevice9 *device, VideoTextures *video, BinkVideo *handle);
