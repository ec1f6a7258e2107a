// The image name table: 2048 slots of open addressing keyed by the image
// name, the allocation and release of images, and the touch pass that puts
// every 2-D texture in video memory before play.
#include "renderer/r_image.h"

#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "database/database.h"
#include "renderer/backend/rb_frame.h"
#include "renderer/image/r_image_local.h"
#include "renderer/material/r_material_local.h"
#include "renderer/r_backend_local.h"
#include "renderer/r_local.h"
#include "renderer/renderer.h"

// Finds images by hashing the name and stepping to the next slot, with wraparound, until the name
// or an empty slot turns up. Code images share the table, but lookup by name and enumeration hide
// them, and shutdown keeps them while it releases the rest. Releasing a single image leaves its
// slot taken; slots are emptied only at shutdown, all together. The touch pass takes its images
// from the database instead of the table.
GfxImage *r_imageHashTable[R_MAX_IMAGES];
int r_imageTotalMemory[2];

int R_HashImageName(const char *name)
{
    // Bytes are sign-extended before the XOR, so characters above 127 flip the high bits too. For
    // "ab" the hash is 97, then 97 * 33 ^ 98 = 3299, and the mask keeps 1251. The mask needs a
    // table size that is a power of two.
    unsigned hash = 0;
    for (const char *c = name; *c; ++c)
        hash = (hash * 33) ^ (unsigned)(int)(signed char)*c;
    return (int)(hash & (R_MAX_IMAGES - 1));
}

int R_FindFreeImageSlot(const char *name)
{
    int slot = R_HashImageName(name);
    // At most R_MAX_IMAGES - 1 steps visit the remaining slots; in a full table the loop ends on a
    // taken slot, so callers must test the slot they get.
    for (int step = 1; r_imageHashTable[slot] && step < R_MAX_IMAGES; ++step)
        slot = (slot + 1) & (R_MAX_IMAGES - 1);
    return slot;
}

namespace
{
// A full table would otherwise hand back a taken slot and overwrite its
// image; the registration is refused while every slot is still intact.
int R_FreeSlotOrRefuse(const char *name)
{
    int slot = R_FindFreeImageSlot(name);
    if (r_imageHashTable[slot])
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "too many images (%i)", (int)R_MAX_IMAGES);
    return slot;
}
} // namespace

// The render targets enter their code images each time the device's
// resources are made; an image already in the table keeps its one slot.
void R_EnterImageInTable(GfxImage *image)
{
    int slot = R_HashImageName(image->name);
    for (int step = 0; step < R_MAX_IMAGES && r_imageHashTable[slot]; ++step)
    {
        if (r_imageHashTable[slot] == image)
            return;
        slot = (slot + 1) & (R_MAX_IMAGES - 1);
    }
    r_imageHashTable[R_FreeSlotOrRefuse(image->name)] = image;
}

GfxImage *R_AllocImage(const char *name, uint8_t source, uint8_t semantic, uint8_t category)
{
    // The slot is found before memory is taken, so a full table raises its error without using
    // hunk space. Duplicate names are not looked for here; Image_Register checks for them first.
    int slot = R_FreeSlotOrRefuse(name);
    size_t length = strlen(name) + 1;
    // One block holds the image and, straight after it, its name, so the caller's string need not
    // outlive the call.
    GfxImage *image = (GfxImage *)Hunk_AllocAlign(32, (int)(sizeof(GfxImage) + length));
    char *copy = (char *)(image + 1);
    memcpy(copy, name, length);
    image->name = copy;
    image->source = source;
    image->semantic = semantic;
    image->category = category;
    r_imageHashTable[slot] = image;
    return image;
}

bool R_ImageCategoryCounts(int category)
{
    return category != R_IMAGE_CATEGORY_MISC && category != R_IMAGE_CATEGORY_DEBUG &&
           category != R_IMAGE_CATEGORY_LIGHTMAP;
}

void R_ReleaseImage(GfxImage *image)
{
    if (R_ImageCategoryCounts(image->category))
    {
        r_imageTotalMemory[0] -= image->cardMemory[0];
        r_imageTotalMemory[1] -= image->cardMemory[1];
    }
    if (image->texture.basemap)
    {
        // This drops one reference; a fallback texture shared through R_SetDefaultImageTexture
        // lives on through its other holders.
        image->texture.basemap->Release();
        image->texture.basemap = nullptr;
        image->cardMemory[0] = 0;
        image->cardMemory[1] = 0;
    }
    image->mapType = R_IMAGE_MAPTYPE_NONE;
}

bool R_IsCodeImage(const GfxImage *image)
{
    return image >= r_codeImages && image < r_codeImages + R_CODE_IMAGE_COUNT;
}

void R_ShutdownImageTable()
{
    int changed = R_AcquireDeviceLock();
    R_UnbindAllImages();
    if (changed)
        R_ReleaseDeviceLock();
    GfxImage *kept[R_MAX_IMAGES];
    int keptCount = 0;
    for (GfxImage *&slot : r_imageHashTable)
    {
        if (!slot)
            continue;
        if (R_IsCodeImage(slot))
            kept[keptCount++] = slot;
        else
            R_ReleaseImage(slot);
        // Emptying only some slots would break the probe chains of the kept images: if two names
        // hash to slot 5 and sit in 5 and 6, an empty slot 5 hides the one in 6. So the code
        // images are taken out as well and entered again afterwards.
        slot = nullptr;
    }
    for (int i = 0; i < keptCount; ++i)
        R_EnterImageInTable(kept[i]);
}

void R_CollectImage(GfxImage *image, void *list)
{
    ImageList *images = (ImageList *)list;
    if (images->count < R_MAX_IMAGES)
        images->images[images->count++] = image;
}

GfxImage *R_FindImageByName(const char *name)
{
    int slot = R_HashImageName(name);
    for (int step = 0; r_imageHashTable[slot]; ++step)
    {
        if (step >= R_MAX_IMAGES)
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "stuck %s name %x\n", name, slot);
            return nullptr;
        }
        GfxImage *image = r_imageHashTable[slot];
        // A match on a code image ends the search with null, so its name counts as not found.
        if (!strcmp(image->name, name))
            return R_IsCodeImage(image) ? nullptr : image;
        slot = (slot + 1) & (R_MAX_IMAGES - 1);
    }
    return nullptr;
}

void R_ForEachImage(void (*callback)(GfxImage *image, void *data), void *data)
{
    for (GfxImage *image : r_imageHashTable)
    {
        if (image && !R_IsCodeImage(image))
            callback(image, data);
    }
}

namespace
{
void R_CollectImageAsset(XAssetHeader header, void *list)
{
    R_CollectImage((GfxImage *)header.data, list);
}

// Images that materials use come first, the largest first.
int R_CompareTouchOrder(const void *a, const void *b)
{
    const GfxImage *x = *(GfxImage *const *)a;
    const GfxImage *y = *(GfxImage *const *)b;
    // An image without a semantic sorts after one that has it, and two without it are equal; the
    // touch loop relies on this to stop at the first such image.
    if (!x->semantic || !y->semantic)
        return (x->semantic == 0) - (y->semantic == 0);
    if (x->cardMemory[0] != y->cardMemory[0])
        return x->cardMemory[0] > y->cardMemory[0] ? -1 : 1;
    return (int)x->semantic - (int)y->semantic;
}
} // namespace

void R_DrawTouchImage(GfxImage *image)
{
    R_SetCodeImageTexture(&gfxCmdBufSourceState, R_CODE_TEXTURE_FEEDBACK, image);
    R_Set2D(&gfxCmdBufSourceState);
    if (Material *cinematic = R_CodeMaterial("cinematic"))
        RB_DrawStretchPic(cinematic, 8.0f, 8.0f, 8.0f, 8.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
}

void R_TouchImages()
{
    bool opened = false;
    if (!r_dx.inScene && r_dx.device)
    {
        r_dx.device->BeginScene();
        opened = true;
    }
    RB_EndTessSurfaceIfPending();
    static ImageList list;
    list.count = 0;
    DB_EnumAssets(ASSET_TYPE_IMAGE, R_CollectImageAsset, &list, false);
    qsort(list.images, (size_t)list.count, sizeof(list.images[0]), R_CompareTouchOrder);
    for (int i = 0; i < list.count && list.images[i]->semantic; ++i)
    {
        if (list.images[i]->mapType != R_IMAGE_MAPTYPE_2D)
            continue;
        R_DrawTouchImage(list.images[i]);
        // All pictures use the one feedback slot, so each is flushed before the next image takes
        // its place there.
        RB_EndTessSurfaceIfPending();
    }
    // The last image must not stay bound as the feedback texture of later draws.
    R_SetCodeImageTexture(&gfxCmdBufSourceState, R_CODE_TEXTURE_FEEDBACK, nullptr);
    if (opened)
        r_dx.device->EndScene();
}
