// The collision module's table of contact responses per pair of materials,
// filled by the host: one entry for each unordered pair (a, b) at
// a * (a + 1) / 2 + b with a >= b. Included through physics/vt/vt_library.h.
#pragma once

#include <stdint.h>

// What the host's contact-material callback reads for a pair of surface
// types (filled by the host).
struct VT_PairResponse
{
    float friction;
    float bounce;
    int value;
    uint8_t flag;
};
static_assert(sizeof(VT_PairResponse) == 16, "VT_PairResponse layout");

// Either order of the two materials names the same entry; a material
// outside the table or no collision module does nothing (null).
void VT_SetPairResponse(int a, int b, float friction, float bounce, int value, uint8_t flag);
const VT_PairResponse *VT_GetPairResponse(int a, int b);
