// The loaded world as the renderer keeps it (built from the level's
// "gfx_map"), and the thin front end that draws it until the scene code
// builds views of its own.
#pragma once

#include <stdint.h>

#include "renderer/r_scene_local.h"

// Offsets of the level's render record ("gfx_map", 800 bytes) that the world
// reads.
enum
{
    GFXMAP_NAME = 0,
    GFXMAP_INDEX_COUNT = 16,
    GFXMAP_INDICES = 20,
    GFXMAP_SURFACE_COUNT = 24,
    GFXMAP_VERTEX_COUNT = 52,
    GFXMAP_VERTICES = 56,
    GFXMAP_VERTEX_BUFFER = 60,
    GFXMAP_LAYER_BYTES = 64,
    GFXMAP_LAYER_DATA = 68,
    GFXMAP_LAYER_BUFFER = 72,
    GFXMAP_PROBE_COUNT = 244,
    GFXMAP_PROBES = 248,                // 16-byte records, the image at 12
    GFXMAP_LIGHTMAP_COUNT = 288,
    GFXMAP_LIGHTMAPS = 292,             // pairs of images
    GFXMAP_STATIC = 604,
    GFXMAP_SMODEL_COUNT = GFXMAP_STATIC + 0,
    GFXMAP_SURFACES = GFXMAP_STATIC + 76,
    GFXMAP_SMODELS = GFXMAP_STATIC + 84,
    GFXMAP_RECORD_BYTES = 800,
    GFXMAP_PROBE_RECORD_BYTES = 16,
};

// Builds `world` from a loaded render record, checking every surface and
// static-model instance against the record's counts; a bad one ends the
// level (drop error naming the surface or instance and the map).
void R_BuildWorldFromMap(const void *map, GfxWorld *world);
// Makes the world built from `map` current (null: no world).
void R_SetCurrentWorldFromMap(const void *map);
// The render record of the current world, or null.
const void *R_GetCurrentWorldMap();

// The world load once the level's zone gave its render record (`map`, null
// for a level without one): the world is built from it, the coronas of the
// last level are forgotten and the sun is read for the map `name`.
void R_LoadWorldFromMap(const char *name, const void *map);
// The world's sun at load: cleared, then read from the sun file named after
// the map ("maps/x.d3dbsp" reads "sun/x.sun") through the sun dvars. A
// missing file is a warning and leaves the world without a sun.
void R_LoadWorldSun(GfxWorld *world, const char *mapPath);
// Reads "sun/<sunName>.sun" into the sun dvars and the world's sun from
// them; false (the world's sun unchanged) when the file cannot be read or
// the dvars refuse it.
bool R_LoadSunFile(const char *sunName, GfxWorld *world);

// Type-0 draw streams: a 32-bit count n, then n 16-bit world-surface
// indices padded to 4 bytes; a count of 0 ends the stream. Appends one
// stream of `count` surfaces to the frame's stream buffer and returns its
// entry in the stream offset table, or -1 when the buffer or the table is
// full. Every index must name a surface of `world` (a drop error names the
// first that does not).
int R_AddWorldSurfStream(GfxFrameDrawData *draw, const GfxWorld *world, const uint16_t *surfaces, int count);

// The stand-in front end: fills the frame's first view from the client
// game's view and `world`: every surface in the lit list as type-0 runs.
// False (and no view) when a list or stream does not fit. `width` and
// `height` are the screen's.
bool R_BuildWorldViewStandIn(GfxFrameDrawData *draw, const GfxWorld *world, const RefDef *refdef, int width,
                             int height, GfxDrawSurf *keys, int keyCapacity);
