// The collision module's table of contact responses per pair of materials,
// filled by the host: one entry for each unordered pair (a, b) at
// a * (a + 1) / 2 + b with a >= b. Included through physics/physics.h.
#pragma once

#include <stdint.h>

struct VT_PairResponse;

// Either order of the two materials names the same entry; a material
// outside the table or no collision module does nothing (null).
void VT_SetPairResponse(int a, int b, float friction, float bounce, int value, uint8_t flag);
const VT_PairResponse *VT_GetPairResponse(int a, int b);
