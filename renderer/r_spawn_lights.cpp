// Stand-in until the renderer's world exists: the map's primary lights as tests set them.
#include "renderer/renderer.h"

#include <string.h>

namespace
{
// Keeps a fixed array of lights that the setter replaces as a whole and the getters read by
// number. Slots from the count upward are zeroed and out of the lookup's reach.
CompiledPrimaryLight r_standInLights[R_STANDIN_PRIMARY_LIGHTS];
int r_standInLightCount;
}   // namespace

int R_GetPrimaryLightCount()
{
    return r_standInLightCount;
}

const CompiledPrimaryLight *R_GetCompiledPrimaryLight(int index)
{
    if (index < 0 || index >= r_standInLightCount)
        return nullptr;
    return &r_standInLights[index];
}

void R_SetStandInPrimaryLights(const CompiledPrimaryLight *lights, int count)
{
    if (count < 0)
        count = 0;
    if (count > R_STANDIN_PRIMARY_LIGHTS)
        count = R_STANDIN_PRIMARY_LIGHTS;
    memset(r_standInLights, 0, sizeof(r_standInLights));
    // With a count of 0, lights is not read and may be null.
    if (count)
        memcpy(r_standInLights, lights, sizeof(CompiledPrimaryLight) * (size_t)count);
    r_standInLightCount = count;
}
