// What the images ask of renderer parts that are not built yet.
#include "renderer/image/r_image_local.h"

// Stand-in: the renderer world's code image table.
void R_InitCodeImageTable() {}
