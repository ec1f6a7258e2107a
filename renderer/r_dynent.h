// The world's dynamic-entity bits: each cell and primary light keeps a bit
// per dynamic entity that touches it. Included through renderer/renderer.h.
#pragma once

// Clears the entity's bit in every cell's / every primary light's bits.
void R_UnlinkDynEntFromCells(int index, int list);
void R_UnlinkDynEntFromPrimaryLights(int list, int index);

// What the calls above were asked to do, for tests.
struct RDynEntUnlinkLog
{
    int cellUnlinks;
    int lightUnlinks;
    int lastIndex;
    int lastList;
};
const RDynEntUnlinkLog *R_GetDynEntUnlinkLog();
void R_ClearDynEntUnlinkLog();
