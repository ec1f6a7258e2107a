// The console command "imagelist": every image with its size, format,
// category and memory, then the totals and the memory of each category.
#include "renderer/r_image.h"

#include <algorithm>

#include "core/core.h"
#include "database/database.h"
#include "renderer/image/r_image_local.h"
#include "renderer/r_local.h"
#include "renderer/renderer.h"

namespace
{
// Gathers images into one static list, from the database when fast files are on and from the image
// name table otherwise, then sorts it by category and size and prints a row for each entry. The
// same pass adds up the totals and the category sums that are printed after the rows. Column 0 is
// the current memory and column 1 the min_pc memory, in the order of cardMemory.
const char *const kColumnNames[2] = {"current", " min_pc"};

// Sizes under 10 KB keep one decimal, so 1536 bytes print as 1.5k and 20480 as 20k; both forms are
// padded to eight characters, which keeps the columns straight.
void R_PrintImageKilobytes(int bytes)
{
    float kilobytes = (float)bytes / 1024.0f;
    Com_Printf(CON_CHANNEL_GFX, kilobytes < 10.0f ? "%7.1fk" : "%7.0fk", kilobytes);
}

void R_CollectImageHeader(XAssetHeader header, void *list)
{
    R_CollectImage((GfxImage *)header.data, list);
}

bool R_ImageListOrder(const GfxImage *a, const GfxImage *b)
{
    if (a->category != b->category)
        return a->category < b->category;
    return a->cardMemory[0] < b->cardMemory[0];
}
} // namespace

void R_ImageList_f()
{
    bool all = Cmd_Argc() > 1 && !I_stricmp(Cmd_Argv(1), "all");
    bool fastFiles = useFastFile && useFastFile->current.enabled;
    static ImageList list;
    // The list is static and keeps its last contents, so the count must be reset before
    // collecting.
    list.count = 0;
    if (fastFiles)
        DB_EnumAssets(ASSET_TYPE_IMAGE, R_CollectImageHeader, &list, false);
    else
        R_ForEachImage(R_CollectImage, &list);
    if (all)
    {
        // R_ForEachImage passes over code images, so without fast files they join the list only
        // here; those without a map type are left out.
        for (GfxImage &image : r_codeImages)
        {
            if (image.mapType != R_IMAGE_MAPTYPE_NONE && list.count < R_MAX_IMAGES)
                list.images[list.count++] = &image;
        }
    }
    std::stable_sort(list.images, list.images + list.count, R_ImageListOrder);

    Com_Printf(CON_CHANNEL_GFX, "\n-fmt- -dimension-%s%s  --name-------\n", kColumnNames[0], kColumnNames[1]);
    double totals[2] = {};
    double categoryTotals[R_IMAGE_CATEGORY_COUNT][2] = {};
    for (int i = 0; i < list.count; ++i)
    {
        const GfxImage *image = list.images[i];
        Com_Printf(CON_CHANNEL_GFX, "%4i x %-4i ", image->width, image->height);
        if (const char *format = Image_FormatListName(Image_GetLevelFormat(image)))
            Com_Printf(CON_CHANNEL_GFX, "%s", format);
        // An out-of-range category is shown and summed as category 0, which keeps the array
        // indexes in bounds.
        int category = image->category < R_IMAGE_CATEGORY_COUNT ? (int)image->category : 0;
        Com_Printf(CON_CHANNEL_GFX, "  %s", r_imageCategoryNames[category]);
        // Without fast files or "all", images of the misc, debug and lightmap categories are
        // printed and enter their category sums but not the totals, so the category sums can add
        // up to more than the totals.
        bool counted = fastFiles || all || R_ImageCategoryCounts(image->category);
        for (int column = 0; column < 2; ++column)
        {
            R_PrintImageKilobytes(image->cardMemory[column]);
            if (counted)
                totals[column] += image->cardMemory[column];
            categoryTotals[category][column] += image->cardMemory[column];
        }
        Com_Printf(CON_CHANNEL_GFX, "  %s\n", image->name);
    }
    Com_Printf(CON_CHANNEL_GFX, " ---------\n");
    Com_Printf(CON_CHANNEL_GFX, " %i total images\n", list.count);
    for (int column = 0; column < 2; ++column)
        Com_Printf(CON_CHANNEL_GFX, " %5.1f MB %s total image size\n", totals[column] / (1024.0 * 1024.0),
                   kColumnNames[column]);
    if (!fastFiles)
    {
        Com_Printf(CON_CHANNEL_GFX, "\n");
        Com_Printf(CON_CHANNEL_GFX, "       %s%s\n", kColumnNames[0], kColumnNames[1]);
        for (int category = 0; category < R_IMAGE_CATEGORY_COUNT; ++category)
        {
            Com_Printf(CON_CHANNEL_GFX, "%s:", r_imageCategoryNames[category]);
            for (int column = 0; column < 2; ++column)
                Com_Printf(CON_CHANNEL_GFX, "  %5.1f", categoryTotals[category][column] / (1024.0 * 1024.0));
            Com_Printf(CON_CHANNEL_GFX, "  MB\n");
        }
    }
    Com_Printf(CON_CHANNEL_GFX, "Related commands: meminfo, imagelist, gfx_world, gfx_model, cg_drawfps, com_statmon, "
                                "tempmeminfo\n");
}
