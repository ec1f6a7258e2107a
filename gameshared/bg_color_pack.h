// Colours as entity states carry them: four bytes packed from float
// components. Included through gameshared/gameshared.h.
#pragma once

#include <stdint.h>

// Each of red, green, blue and alpha becomes component x 255 rounded to the
// nearest byte (ties to even), held to 0 .. 255.
void Byte4PackRgba(const float *colour, uint8_t *out);
