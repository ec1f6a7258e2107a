// The particle cloud's static quads: 1024 particles, one random centre in
// each cell of an 8 x 8 x 16 grid over the cube [-1, 1]^3, four corners per
// particle that the tessellation expands around the centre.
#include <stdlib.h>

#include "core/core.h"
#include "renderer/r_local.h"

namespace
{
// Four corners for each of 1024 cells make vertex numbers 0 to 4095, which the 16-bit indices can
// hold; the product of the counts must stay at 16384 or below for that.
enum
{
    R_CLOUD_CELLS_X = 8,
    R_CLOUD_CELLS_Y = 8,
    R_CLOUD_CELLS_Z = 16,
};

// The four corners of a particle share `xyz`, the centre, and differ in `uv`.
struct ParticleCloudVertex
{
    float xyz[3];
    float uv[2];
};
static_assert(sizeof(ParticleCloudVertex) == 20, "ParticleCloudVertex layout");
static_assert(R_CLOUD_CELLS_X * R_CLOUD_CELLS_Y * R_CLOUD_CELLS_Z * 4 * sizeof(ParticleCloudVertex) ==
                  R_PARTICLE_CLOUD_VB_SIZE,
              "one vertex buffer of four corners per particle");
static_assert(R_CLOUD_CELLS_X * R_CLOUD_CELLS_Y * R_CLOUD_CELLS_Z * 6 * sizeof(uint16_t) == R_PARTICLE_CLOUD_IB_SIZE,
              "one index buffer of two triangles per particle");

// One of the C runtime's random values scaled into [0, 1].
float R_CloudRandom()
{
    // The factor is 1/32767, so the Microsoft runtime's RAND_MAX of 32767 gives 1.
    return (float)rand() * 3.0518509e-05f;
}
}   // namespace

void R_CreateParticleCloudBuffer()
{
    ParticleCloudVertex *vertex =
        (ParticleCloudVertex *)R_CreateLockedVertexBuffer(R_PARTICLE_CLOUD_VB_SIZE, &r_buffers.particleCloudVb);
    uint16_t *index = (uint16_t *)R_CreateLockedIndexBuffer(R_PARTICLE_CLOUD_IB_SIZE, &r_buffers.particleCloudIb);
    if (!index)
        R_FatalInitError(va("Couldn't create a %i-byte particle cloud index buffer", (int)R_PARTICLE_CLOUD_IB_SIZE));
    static const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    // The two triangles share the edge between corners 1 and 2. Particle 5 gets the indices 20,
    // 21, 22 and 22, 21, 23.
    static const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    int particle = 0;
    for (int i = 0; i < R_CLOUD_CELLS_X; ++i)
    {
        for (int j = 0; j < R_CLOUD_CELLS_Y; ++j)
        {
            for (int k = 0; k < R_CLOUD_CELLS_Z; ++k, ++particle)
            {
                // The cube is 2 wide, so a cell measures 2/8 = 0.25 in x and y and 2/16 = 0.125 in
                // z. For `i` = 3 and a random 0.5, x is 3.5 * 0.25 - 1 = -0.125, the middle of the
                // cell from -0.25 to 0.
                float x = (R_CloudRandom() + (float)i) * 0.25f - 1.0f;
                float y = (R_CloudRandom() + (float)j) * 0.25f - 1.0f;
                float z = (R_CloudRandom() + (float)k) * 0.125f - 1.0f;
                for (const float *uv : corners)
                {
                    *vertex++ = ParticleCloudVertex{{x, y, z}, {uv[0], uv[1]}};
                }
                for (uint16_t corner : quad)
                    *index++ = (uint16_t)(particle * 4 + corner);
            }
        }
    }
    R_UnlockVertexBuffer(r_buffers.particleCloudVb);
    R_UnlockIndexBuffer(r_buffers.particleCloudIb);
}

void R_ReleaseParticleCloudBuffer()
{
    R_ReleaseAndClear(&r_buffers.particleCloudVb);
    R_ReleaseAndClear(&r_buffers.particleCloudIb);
}
