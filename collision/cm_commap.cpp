// The world record taken from the compiled map file for server and client:
// primary lights in both record forms, the world grid and the burn map, and
// the test of a point against a primary light's volume.
#include "collision/cm_bspfile.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "collision/collision.h"
#include "core/core.h"
#include "database/database.h"

namespace
{
const int LUMP_PRIMARY_LIGHTS = 43;
const int LUMP_WORLD_GRID_BOUNDS = 52;
const int LUMP_WORLD_GRID_CELLS = 53;
const int LUMP_BURN_BOUNDS = 55;
const int LUMP_BURN_CELLS = 56;
const int LUMP_BURN_BITMAPS = 57;
// Serves both as the record size of the bitmap lump and as the bytes copied per cell, so a bitmap
// index times this value is the bitmap's offset in the lump.
const uint32_t BURN_BITMAP_SIZE = 32;

void ReadVec(const uint8_t *p, float *out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = CM_ReadF32(p + 4 * i);
}

// The zeroing is relied on: fields that a record form does not carry stay 0, and a light of type 0
// or 1 keeps a null defName, which the name search skips.
ComPrimaryLight *AllocLights(uint32_t count)
{
    ComPrimaryLight *lights = (ComPrimaryLight *)Hunk_AllocAlign(4, (int)(sizeof(ComPrimaryLight) * count));
    memset(lights, 0, sizeof(ComPrimaryLight) * count);
    return lights;
}

// Runs before the count is cast to unsigned for the allocation, so a zero or negative count stops
// here too.
void NeedTwoLights(int count)
{
    if (count < 2)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "no primary lights in bsp\n");
}

// The name fills the rest of its record (64 bytes, 40 in the short form);
// one that holds no terminator there is cut at the record's end.
const char *RecordName(const uint8_t *p, size_t room, uint32_t lightIndex)
{
    // Holds the longer 64-byte name plus the terminator written at name[room]; a larger room would
    // overrun it.
    char name[65];
    memcpy(name, p, room);
    name[room] = 0;
    return Com_FindOrCopyLightDefName(name, lightIndex);
}
} // namespace

char *Com_DuplicateStringInHunk(const char *text)
{
    size_t length = strlen(text) + 1;
    char *copy = (char *)Hunk_AllocAlign(1, (int)length);
    memcpy(copy, text, length);
    return copy;
}

// Takes and returns cosines: cos(A+B) = cos A cos B - sin A sin B, with both sines taken as
// non-negative roots, so the angles lie between 0 and 180 degrees. Inputs 0.5 and 0.5 (60 degrees
// each) give 0.25 - 0.75 = -0.5, which is 120 degrees.
float Com_CosOfAngleSum(float a, float b)
{
    return a * b - sqrtf((1.0f - a * a) * (1.0f - b * b));
}

// Lights with equal names share one hunk string. The loaders pass the index of the light being
// filled as lightCount, so the search covers the lights before it, and the array must already be
// in the world record.
const char *Com_FindOrCopyLightDefName(const char *name, uint32_t lightCount)
{
    ComWorldRecord *world = CM_GetWorldRecord();
    for (uint32_t i = 0; i < lightCount; ++i)
    {
        const char *earlier = world->primaryLights[i].defName;
        if (earlier && !strcmp(earlier, name))
            return earlier;
    }
    return Com_DuplicateStringInHunk(name);
}

// Reads the 96-byte record form. It has no source for flagA, flagD and floatE, which stay 0 from
// AllocLights.
void Com_LoadPrimaryLightsShort()
{
    ComWorldRecord *world = CM_GetWorldRecord();
    int count;
    const uint8_t *records = (const uint8_t *)Com_GetBspLump(LUMP_PRIMARY_LIGHTS, 96, &count);
    NeedTwoLights(count);
    world->primaryLightCount = (uint32_t)count;
    world->primaryLights = AllocLights((uint32_t)count);
    for (int i = 0; i < count; ++i)
    {
        const uint8_t *in = records + 96 * i;
        ComPrimaryLight *light = &world->primaryLights[i];
        light->type = in[3];
        light->valueC = 1000;
        // This is the cosine of a zero angle: the cone is not widened, which is why
        // cosHalfFovExpanded below is the plain outer cosine.
        light->rotationLimit = 1.0f;
        ReadVec(in + 4, light->vectorV);
        ReadVec(in + 16, light->dir);
        ReadVec(in + 28, light->origin);
        light->radius = CM_ReadF32(in + 40);
        light->cosHalfFovOuter = CM_ReadF32(in + 44);
        light->cosHalfFovInner = CM_ReadF32(in + 48);
        light->flagB = in[52];
        light->cosHalfFovExpanded = light->cosHalfFovOuter;
        if (light->type != 0 && light->type != 1)
            light->defName = RecordName(in + 56, 40, (uint32_t)i);
    }
}

// Picks the record form by file version. In the long form a cone with outer cosine 0.8 and inner
// 0.7 gets a new inner of 0.8 * 0.75 + 0.25 = 0.85, a quarter of the way from the outer cosine to
// 1.
void Com_LoadPrimaryLights()
{
    ComWorldRecord *world = CM_GetWorldRecord();
    uint32_t version = Com_GetBspVersion();
    // Up to version 14 the lump is not read: light 0 stays all zero and light 1 gets type 1, which
    // meets the minimum of two that the other forms are checked for.
    if (version <= 14)
    {
        world->primaryLightCount = 2;
        world->primaryLights = AllocLights(2);
        world->primaryLights[1].type = 1;
        return;
    }
    if (version <= 16)
    {
        Com_LoadPrimaryLightsShort();
        return;
    }
    int count;
    const uint8_t *records = (const uint8_t *)Com_GetBspLump(LUMP_PRIMARY_LIGHTS, 132, &count);
    NeedTwoLights(count);
    world->primaryLightCount = (uint32_t)count;
    world->primaryLights = AllocLights((uint32_t)count);
    for (int i = 0; i < count; ++i)
    {
        const uint8_t *in = records + 132 * i;
        ComPrimaryLight *light = &world->primaryLights[i];
        light->type = in[0];
        light->flagA = in[1];
        light->valueC = (uint16_t)(in[2] | (in[3] << 8));
        light->flagD = in[4];
        ReadVec(in + 8, light->vectorV);
        ReadVec(in + 20, light->dir);
        ReadVec(in + 32, light->origin);
        light->radius = CM_ReadF32(in + 44);
        light->cosHalfFovOuter = CM_ReadF32(in + 48);
        light->cosHalfFovInner = CM_ReadF32(in + 52);
        light->flagB = in[56];
        light->rotationLimit = CM_ReadF32(in + 60);
        light->floatE = CM_ReadF32(in + 64);
        // These two types take no name and keep their cone values as read; the adjustments below
        // are for the other types.
        if (light->type == 0 || light->type == 1)
        {
            light->cosHalfFovExpanded = light->cosHalfFovOuter;
            continue;
        }
        light->defName = RecordName(in + 68, 64, (uint32_t)i);
        // An inner cone no narrower than the outer one would leave no falloff.
        if (light->cosHalfFovOuter >= light->cosHalfFovInner)
            light->cosHalfFovInner = light->cosHalfFovOuter * 0.75f + 0.25f;
        // rotationLimit is a cosine as well, and at 1 it adds nothing to the outer angle. When
        // -outer >= limit the two angles sum to 180 degrees or more, and -1 stands for the full
        // sphere, since past 180 the sum formula would turn back toward narrower cones. Outer 0.5
        // with limit -0.5 (60 + 120 degrees) gives -1; outer 0.5 with limit 0.5 gives -0.5.
        if (light->rotationLimit == 1.0f)
            light->cosHalfFovExpanded = light->cosHalfFovOuter;
        else if (-light->cosHalfFovOuter >= light->rotationLimit)
            light->cosHalfFovExpanded = -1.0f;
        else
            light->cosHalfFovExpanded = Com_CosOfAngleSum(light->cosHalfFovOuter, light->rotationLimit);
    }
}

// For versions up to 26, or with an empty bounds lump, the bounds stay zero, so the width is 0 and
// Com_WorldGridCellAt returns null without touching the null array.
void Com_LoadWorldGrid()
{
    ComWorldRecord *world = CM_GetWorldRecord();
    memset(world->gridMins, 0, sizeof(world->gridMins));
    memset(world->gridMaxs, 0, sizeof(world->gridMaxs));
    world->gridCellCount = 0;
    world->gridCells = nullptr;
    if (Com_GetBspVersion() <= 26)
        return;
    int count;
    const uint8_t *bounds = (const uint8_t *)Com_GetBspLump(LUMP_WORLD_GRID_BOUNDS, 20, &count);
    if (!count)
        return;
    world->gridMins[0] = CM_ReadI32(bounds);
    world->gridMins[1] = CM_ReadI32(bounds + 4);
    world->gridMaxs[0] = CM_ReadI32(bounds + 8);
    world->gridMaxs[1] = CM_ReadI32(bounds + 12);
    const uint8_t *cells = (const uint8_t *)Com_GetBspLump(LUMP_WORLD_GRID_CELLS, 8, &count);
    world->gridCellCount = (uint32_t)count;
    // At least one element is allocated, so gridCells is set even when the cell lump is empty.
    world->gridCells = (ComWorldGridCell *)Hunk_AllocAlign(4, (int)(sizeof(ComWorldGridCell) * (count ? count : 1)));
    for (int i = 0; i < count; ++i)
    {
        const uint8_t *in = cells + 8 * i;
        ComWorldGridCell *cell = &world->gridCells[i];
        cell->value = (uint16_t)(in[0] | (in[1] << 8));
        cell->a = in[2];
        cell->b = in[3];
        cell->word = (uint32_t)CM_ReadI32(in + 4);
    }
}

// Bounds count cells of 16 units, the minimum inclusive and the maximum exclusive. With
// gridMins[0] = -4, x = -40 gives (-40 + 64) >> 4 = column 1.
const ComWorldGridCell *Com_WorldGridCellAt(float x, float y)
{
    const ComWorldRecord *world = CM_GetWorldRecord();
    // Subtracts in 64 bits because two 32-bit bounds can lie further apart than an int holds.
    int64_t width = (int64_t)world->gridMaxs[0] - world->gridMins[0];
    int64_t height = (int64_t)world->gridMaxs[1] - world->gridMins[1];
    // The shift rounds down where a division would round toward zero, so a point one unit below
    // the minimum gives -1 and is rejected instead of landing in column 0.
    int64_t column = ((int64_t)x - 16 * (int64_t)world->gridMins[0]) >> 4;
    int64_t row = ((int64_t)y - 16 * (int64_t)world->gridMins[1]) >> 4;
    if (column < 0 || column >= width || row < 0 || row >= height)
        return nullptr;
    // The cell count comes from the file and need not cover the bounds. A
    // row at or past the count is past the cells whatever the width; below
    // it, the row times a width from 32-bit bounds cannot overflow.
    if (row >= (int64_t)world->gridCellCount)
        return nullptr;
    // Cells are stored row by row: column 1 of row 2 in a grid 8 wide is index 17.
    int64_t index = column + row * width;
    return index < (int64_t)world->gridCellCount ? &world->gridCells[index] : nullptr;
}

// Orders by row, then column. It compares instead of subtracting, since the difference of two
// values from the file could overflow.
int Com_CompareBurnCells(const void *a, const void *b)
{
    const ComBurnCell *first = (const ComBurnCell *)a;
    const ComBurnCell *second = (const ComBurnCell *)b;
    if (first->row != second->row)
        return first->row < second->row ? -1 : 1;
    if (first->column != second->column)
        return first->column < second->column ? -1 : 1;
    return 0;
}

void Com_LoadBurnMap()
{
    ComWorldRecord *world = CM_GetWorldRecord();
    memset(world->burnMins, 0, sizeof(world->burnMins));
    memset(world->burnMaxs, 0, sizeof(world->burnMaxs));
    world->burnCellCount = 0;
    world->burnCells = nullptr;
    if (Com_GetBspVersion() < 24)
        return;
    int count;
    const uint8_t *bounds = (const uint8_t *)Com_GetBspLump(LUMP_BURN_BOUNDS, 16, &count);
    if (!count)
        return;
    int cellCount;
    const uint8_t *cells = (const uint8_t *)Com_GetBspLump(LUMP_BURN_CELLS, 16, &cellCount);
    int bitmapCount;
    const uint8_t *bitmaps = (const uint8_t *)Com_GetBspLump(LUMP_BURN_BITMAPS, BURN_BITMAP_SIZE, &bitmapCount);
    // Check every bitmap index before anything is kept: a bad map is refused
    // whole rather than read past its bitmaps.
    for (int i = 0; i < cellCount; ++i)
    {
        // The cast to unsigned lets one comparison refuse negative indices too: -1 becomes
        // 4294967295.
        uint32_t index = (uint32_t)CM_ReadI32(cells + 16 * i + 12);
        if (index >= (uint32_t)bitmapCount)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "LoadMap: burn cell %i uses bitmap %u of %i in %s", i, index,
                      bitmapCount, Com_GetBspName());
    }
    world->burnMins[0] = CM_ReadI32(bounds);
    world->burnMins[1] = CM_ReadI32(bounds + 4);
    world->burnMaxs[0] = CM_ReadI32(bounds + 8);
    world->burnMaxs[1] = CM_ReadI32(bounds + 12);
    world->burnCellCount = (uint32_t)cellCount;
    world->burnCells = (ComBurnCell *)Hunk_AllocAlign(4, (int)(sizeof(ComBurnCell) * (cellCount ? cellCount : 1)));
    for (int i = 0; i < cellCount; ++i)
    {
        const uint8_t *in = cells + 16 * i;
        ComBurnCell *cell = &world->burnCells[i];
        cell->column = CM_ReadI32(in);
        cell->row = CM_ReadI32(in + 4);
        // Two cells that name the same bitmap still get separate copies, and the file's index is
        // not kept.
        cell->bitmap = (uint8_t *)Hunk_AllocAlign(1, (int)BURN_BITMAP_SIZE);
        memcpy(cell->bitmap, bitmaps + BURN_BITMAP_SIZE * (uint32_t)CM_ReadI32(in + 12), BURN_BITMAP_SIZE);
    }
    // Whole records move, so a cell's bitmap pointer travels with it; cells with equal row and
    // column may end up in either order.
    qsort(world->burnCells, (size_t)cellCount, sizeof(ComBurnCell), Com_CompareBurnCells);
}

// The record is cleared before the loaders run, and isInUse is set last, so a load that drops on
// the way leaves it 0.
void Com_LoadComMapFromBsp(const char *mapName)
{
    ComWorldRecord *world = CM_GetWorldRecord();
    memset(world, 0, sizeof(*world));
    Com_LoadPrimaryLights();
    Com_LoadWorldGrid();
    Com_LoadBurnMap();
    world->name = Com_DuplicateStringInHunk(mapName);
    world->isInUse = 1;
}

void Com_LoadComMapFromAsset(const char *mapName)
{
    ComWorldRecord *world = CM_GetWorldRecord();
    memset(world, 0, sizeof(*world));
    XAssetHeader header = DB_FindAssetHeader(ASSET_TYPE_COM_MAP, mapName);
    if (!header.data)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Com_LoadComMapFromAsset: no world record for %s", mapName);
    // The zone's record has this layout; its arrays stay in the zone. The
    // zone reader gave each array its count; what readers walk without a
    // count of their own must be there.
    memcpy(world, header.data, sizeof(*world));
    bool bad = (world->primaryLightCount && !world->primaryLights) || (world->gridCellCount && !world->gridCells) ||
               (world->burnCellCount && !world->burnCells);
    // Runs only when the array checks passed, since it reads through burnCells.
    for (uint32_t i = 0; !bad && i < world->burnCellCount; ++i)
        bad = !world->burnCells[i].bitmap;
    if (bad)
    {
        // The copied pointers are wiped before the error is raised, so the global record does not
        // keep a damaged state.
        memset(world, 0, sizeof(*world));
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Com_LoadComMapFromAsset: damaged world record for %s", mapName);
    }
    world->isInUse = 1;
}

bool Com_PrimaryLightTouchesPoint(const float *point, const ComPrimaryLight *light)
{
    // Points from the tested point to the light, so dot below is positive when dir runs from the
    // lit side back toward the light.
    float d[3] = {light->origin[0] - point[0], light->origin[1] - point[1], light->origin[2] - point[2]};
    float dist2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (dist2 >= light->radius * light->radius)
        return false;
    if (light->type == 3)
        return true;
    // The outer and rotation angles together reach 180 degrees, the case the loader marks with -1,
    // so the radius test alone decides.
    if (-light->cosHalfFovOuter >= light->rotationLimit)
        return true;
    float dot = light->dir[0] * d[0] + light->dir[1] * d[1] + light->dir[2] * d[2];
    float c = light->cosHalfFovOuter;
    if (light->rotationLimit != 1.0f)
    {
        c = Com_CosOfAngleSum(light->cosHalfFovOuter, light->rotationLimit);
        // A cone widened past a half space holds every point whose angle to
        // the axis is within it: dot >= c |d|, which for c <= 0 also takes
        // every point in front.
        if (c <= 0.0f)
            return dot >= c * sqrtf(dist2);
    }
    // The squared comparison below loses the sign of dot, so points behind the cone must leave
    // here.
    if (dot <= 0.0f)
        return false;
    // Tests dot >= c |d| without a root. With c = 0.8 and a distance of 10, dot 9 passes (64 <=
    // 81) and dot 7 fails (64 > 49).
    return c * c * dist2 <= dot * dot;
}
