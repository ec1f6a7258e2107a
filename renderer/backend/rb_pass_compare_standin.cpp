// Stand-in: the material sort's pass comparison, until the material registry orders passes (all equal).
#include "renderer/material/r_material_local.h"

int R_ComparePassArguments(const MaterialPass *, const MaterialPass *)
{
    return 0;
}
