// Stand-in until the renderer's materials exist: surface flags set per material by tests.
#include "renderer/renderer.h"

namespace
{
enum
{
    kStandInMaterials = 16,
};

struct StandInFlags
{
    const Material *material;
    uint32_t surfaceFlags;
};

StandInFlags s_flags[kStandInMaterials];
int s_count;
}   // namespace

uint32_t Material_GetSurfaceFlags(const Material *material)
{
    for (int i = 0; i < s_count; ++i)
    {
        if (s_flags[i].material == material)
            return s_flags[i].surfaceFlags;
    }
    return 0;
}

void Material_SetStandInSurfaceFlags(const Material *material, uint32_t surfaceFlags)
{
    for (int i = 0; i < s_count; ++i)
    {
        if (s_flags[i].material == material)
        {
            s_flags[i].surfaceFlags = surfaceFlags;
            return;
        }
    }
    if (s_count < kStandInMaterials)
        s_flags[s_count++] = StandInFlags{material, surfaceFlags};
}

void Material_ResetStandInSurfaceFlags()
{
    s_count = 0;
}
