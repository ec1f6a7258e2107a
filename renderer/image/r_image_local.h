// What the image topics share among themselves.
#pragma once

#include "renderer/r_image.h"
#include "renderer/renderer.h"

// Images of these categories stay out of the memory totals.
bool R_ImageCategoryCounts(int category);
// The totals count only while images come from files, not from zones.
bool R_ImageTotalsTracked();
// Queues the image once as a small stretched picture with the "cinematic"
// material, through the feedback code texture, in 2-D; the caller draws it.
void R_DrawTouchImage(GfxImage *image);
// The texture memory the card reports, in megabytes.
int R_GetVideoMemory();
// The renderer world's table of the code images its materials name.
void R_InitCodeImageTable();
// Tells the zone-load observer of the tests what a hook was handed.
void R_TellZoneLoad(RZoneLoadCall call, const void *record);
// Zone images that arrived before the device existed get their textures from
// their zones; those whose pixels come from their files wait for the next
// call, which needs the built-in images for the files that fail. From then on
// zone images are made as they arrive.
void R_MakePendingZoneImages();
void R_LoadPendingZoneImageFiles();
// A zone image unloaded before the device existed is no longer kept.
void R_ForgetPendingZoneImage(GfxImage *image);
// After an error cut one of those passes short: the images it had not reached
// are kept again (the one that raised is dropped) for the next pass.
void R_ReturnUnmadeZoneImages();
