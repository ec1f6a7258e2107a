// Cube-map shots: six faces drawn from one point, read back from the frame
// buffer, optionally turned into a diffuse lighting cube, and written as
// 32-bit TGA files whose alpha is the Fresnel reflection factor.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "core/core.h"
#include "renderer/backend/r_screenshot.h"
#include "renderer/r_local.h"

// Keeps one cube-map shot in r_cubeShot, shared by the functions below. R_BeginCubemapShot fixes
// the size that later steps use for allocation and indexing, then R_CubemapShotCaptureFace fills
// faces 1 to 6 one at a time. R_CubemapShotLighting may then rewrite the six buffers in place. The
// shot is consumed either face by face in R_CubemapShotWriteFace or whole in R_ProbeBuildFaces,
// and both free the buffers, so lighting has to come before the first write.
CubemapShotState r_cubeShot;

namespace
{
// Axes of one face: forward points at its centre, right follows the texel column u and up the row
// v.
struct CubeFaceBasis
{
    float forward[3];
    float right[3];
    float up[3];
};

// Faces 1 to 6: "_rt", "_lf", "_bk", "_ft", "_up", "_dn".
const CubeFaceBasis s_cubeFaceBasis[R_CUBE_FACE_COUNT] = {
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// A zero vector is left as it is, which avoids a division by zero.
void R_Normalize(float v[3])
{
    float length = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
    {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

// The lighting cube's texel direction: coordinates in -1 .. 1 over the face.
void R_LightingDirection(int face, int size, int u, int v, float dir[3])
{
    const CubeFaceBasis &basis = s_cubeFaceBasis[face - 1];
    // Sampling at texel centres keeps the range symmetric: with size 4, u = 0 gives -0.75 and u =
    // 3 gives 0.75.
    float s = (u + 0.5f) * 2.0f / size - 1.0f;
    float t = (v + 0.5f) * 2.0f / size - 1.0f;
    for (int i = 0; i < 3; ++i)
        dir[i] = basis.forward[i] + basis.right[i] * s + basis.up[i] * t;
    R_Normalize(dir);
}

void R_SetFullFrameBufferViewport()
{
    D3DVIEWPORT9 viewport = {0, 0, (DWORD)vidConfig.displayWidth, (DWORD)vidConfig.displayHeight, 0.0f, 1.0f};
    RB_LogPrint("dx.device->SetViewport( &viewport )\n");
    r_dx.device->SetViewport(&viewport);
}
}   // namespace

// The result is not normalised: forward is scaled by half the size instead of the offsets being
// divided by it. With size 4 and u = 0 the parts are 2 forward and -1.5 right, the same ratio as
// -0.75 in R_LightingDirection. The face number starts at 1 and is not checked here.
void R_CubemapFaceDirection(int face, int size, float u, float v, float dir[3])
{
    const CubeFaceBasis &basis = s_cubeFaceBasis[face - 1];
    float half = size * 0.5f;
    for (int i = 0; i < 3; ++i)
        dir[i] = basis.forward[i] * half + basis.right[i] * (u - half + 0.5f) + basis.up[i] * (v - half + 0.5f);
}

// Unpolarised reflectance, the mean of the two polarisations' Fresnel terms, for light passing
// from index n0 into n1. The sign of the cosine does not matter.
float R_FresnelReflectance(float n0, float n1, float cosine)
{
    // Rounding can push a unit vector's component just past 1, where acos would return NaN.
    double incident = acos(fabs((double)cosine) > 1.0 ? 1.0 : fabs((double)cosine));
    double sinT = sin(incident) * n0 / n1;
    // Going into a thinner medium, Snell's law can ask for a sine above 1. Clamped, the
    // transmitted angle is 90 degrees and both quotients come to 1, total reflection.
    sinT = sinT < -1.0 ? -1.0 : sinT > 1.0 ? 1.0 : sinT;
    double transmitted = asin(sinT);
    double sMinus = sin(incident - transmitted);
    double sPlus = sin(incident + transmitted);
    double tMinus = tan(incident - transmitted);
    double tPlus = tan(incident + transmitted);
    // Straight on, both quotients tend to ((n1 - n0) / (n1 + n0))^2.
    double r;
    if (sPlus == 0.0 || tPlus == 0.0)
    {
        // With indices 1 and 1.5 this is 0.2 squared, a reflectance of 0.04.
        double q = (n1 - n0) / (n1 + n0);
        r = q * q;
    }
    else
        r = 0.5 * (sMinus * sMinus / (sPlus * sPlus) + tMinus * tMinus / (tPlus * tPlus));
    // Written as a negated test so that NaN also ends up as 0.
    if (!(r > 0.0))
        return 0.0f;
    return r > 1.0 ? 1.0f : (float)r;
}

void R_SetCubemapFaceFresnelAlpha(uint8_t *pixels, int face, int size, float n0, float n1)
{
    for (int v = 0; v < size; ++v)
    {
        for (int u = 0; u < size; ++u)
        {
            float dir[3];
            R_CubemapFaceDirection(face, size, (float)u, (float)v, dir);
            R_Normalize(dir);
            // dir[2] is the cosine between the view direction and the z axis, so the reflecting
            // surface is taken as horizontal in z on each face. A reflectance of 0.04 becomes 10.2
            // and is stored as 10.
            double alpha = floor(R_FresnelReflectance(n0, n1, dir[2]) * 255.0 + 1.0 / 1073741824.0 + 0.5);
            pixels[((size_t)v * size + u) * 4 + 3] = (uint8_t)(alpha > 255.0 ? 255 : alpha);
        }
    }
}

void R_BeginCubemapShot(int size)
{
    r_cubeShot.cubeShotSize = (uint16_t)size;
    r_cubeShot.cubeShotActive = 1;
    // Clear only reaches inside the viewport, so the viewport is widened first. Pixels that
    // nothing draws over afterwards stay magenta.
    R_SetFullFrameBufferViewport();
    RB_LogPrint("dx.device->Clear( 0, 0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xffff00ff, 1.0f, 0 "
                ")\n");
    r_dx.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                       D3DCOLOR_ARGB(255, 255, 0, 255), 1.0f, 0);
}

void R_RestoreFrameBufferViewport()
{
    R_SetFullFrameBufferViewport();
}

void R_CubemapShotCaptureFace(int face)
{
    if (face < 1 || face > R_CUBE_FACE_COUNT)
        return;
    int size = r_cubeShot.cubeShotSize;
    // Capturing a face again replaces the earlier buffer.
    free(r_cubeShot.faces[face]);
    r_cubeShot.faces[face] = R_ScreenshotAlloc(size * size * 4);
    uint8_t *pixels = r_cubeShot.faces[face];
    if (!R_ReadBackBuffer(1, 1, size, size, pixels))
    {
        // The read-back printed why; a face that was not read is not
        // written (nor lit) as if it were black.
        free(pixels);
        r_cubeShot.faces[face] = nullptr;
        return;
    }
    R_FlipRows(pixels, size * 4, size);
    if (vidConfig.deviceSupportsGamma)
        R_GammaCorrectPixels(pixels, size * size * 4);
}

void R_CubemapShotWriteFace(const char *fileName, int face, float n0, float n1)
{
    if (face < 1 || face > R_CUBE_FACE_COUNT || !r_cubeShot.faces[face])
        return;
    int size = r_cubeShot.cubeShotSize;
    int bytes = R_TGA_HEADER_SIZE + size * size * 4;
    std::vector<uint8_t> file((size_t)bytes);
    R_WriteTgaHeader(file.data(), size, size, 32, 0);
    memcpy(file.data() + R_TGA_HEADER_SIZE, r_cubeShot.faces[face], (size_t)size * size * 4);
    // The alpha goes into the file's copy only, over whatever the capture held there.
    R_SetCubemapFaceFresnelAlpha(file.data() + R_TGA_HEADER_SIZE, face, size, n0, n1);
    FS_WriteFile(fileName, file.data(), bytes);
    free(r_cubeShot.faces[face]);
    r_cubeShot.faces[face] = nullptr;
}

void R_CubemapShotLighting(const float lightingColour[3])
{
    int size = r_cubeShot.cubeShotSize;
    // Light is gathered from the whole cube, so one absent face leaves all the others unchanged.
    for (int face = 1; face <= R_CUBE_FACE_COUNT; ++face)
        if (!r_cubeShot.faces[face])
            return;
    size_t texels = (size_t)size * size;
    // Decoded copy of all six faces: the loop below overwrites the face buffers while later texels
    // still need the original colours.
    std::vector<float> linear(R_CUBE_FACE_COUNT * texels * 3);
    std::vector<float> directions(R_CUBE_FACE_COUNT * texels * 3);
    for (int face = 1; face <= R_CUBE_FACE_COUNT; ++face)
    {
        for (size_t t = 0; t < texels; ++t)
        {
            float *out = &linear[((face - 1) * texels + t) * 3];
            const uint8_t *in = r_cubeShot.faces[face] + t * 4;
            // The pixels are stored blue first, so red comes from byte 2.
            out[0] = powf(in[2] / 255.0f, 2.2f);
            out[1] = powf(in[1] / 255.0f, 2.2f);
            out[2] = powf(in[0] / 255.0f, 2.2f);
            R_LightingDirection(face, size, (int)(t % size), (int)(t / size),
                                &directions[((face - 1) * texels + t) * 3]);
        }
    }
    for (int face = 1; face <= R_CUBE_FACE_COUNT; ++face)
    {
        for (size_t t = 0; t < texels; ++t)
        {
            const float *d = &directions[((face - 1) * texels + t) * 3];
            double sum[3] = {0.0, 0.0, 0.0};
            int count = 0;
            // Each texel is compared with every texel of the cube, so the cost grows with the
            // fourth power of size: size 32 means 6144 texels and about 38 million pairs.
            for (size_t e = 0; e < R_CUBE_FACE_COUNT * texels; ++e)
            {
                const float *dirE = &directions[e * 3];
                float dot = d[0] * dirE[0] + d[1] * dirE[1] + d[2] * dirE[2];
                if (dot <= 0.0f)
                    continue;
                for (int c = 0; c < 3; ++c)
                    sum[c] += linear[e * 3 + c] * dot;
                ++count;
            }
            uint8_t *out = r_cubeShot.faces[face] + t * 4;
            for (int c = 0; c < 3; ++c)
            {
                // The divisor is the number of texels in the hemisphere, not the sum of their
                // cosines.
                double value = count ? lightingColour[c] * pow(sum[c] / count, 0.45454544) : 0.0;
                value = value > 1.0 ? 1.0 : value;
                out[2 - c] = (uint8_t)floor(value * 255.0 + 0.5);
            }
            out[3] = 255;
        }
    }
}

// Fills out with R_CUBE_FACE_COUNT mip chains, R_PROBE_FACE_CHAIN_BYTES apart. On false, neither
// out nor the captured faces have been touched.
bool R_ProbeBuildFaces(uint8_t *out)
{
    if (r_cubeShot.cubeShotSize != R_PROBE_CAPTURE_SIZE)
        return false;
    for (int face = 1; face <= R_CUBE_FACE_COUNT; ++face)
        if (!r_cubeShot.faces[face])
            return false;
    const int shrink = R_PROBE_CAPTURE_SIZE / R_PROBE_FACE_SIZE;
    std::vector<uint8_t> small((size_t)R_CUBE_FACE_COUNT * R_PROBE_FACE_SIZE * R_PROBE_FACE_SIZE * 4);
    uint8_t *faces[R_CUBE_FACE_COUNT];
    for (int face = 0; face < R_CUBE_FACE_COUNT; ++face)
    {
        faces[face] = &small[(size_t)face * R_PROBE_FACE_SIZE * R_PROBE_FACE_SIZE * 4];
        const uint8_t *in = r_cubeShot.faces[face + 1];
        for (int y = 0; y < R_PROBE_FACE_SIZE; ++y)
        {
            for (int x = 0; x < R_PROBE_FACE_SIZE; ++x)
            {
                for (int c = 0; c < 4; ++c)
                {
                    int sum = 0;
                    for (int dy = 0; dy < shrink; ++dy)
                        for (int dx = 0; dx < shrink; ++dx)
                            sum += in[((y * shrink + dy) * R_PROBE_CAPTURE_SIZE + x * shrink + dx) * 4 + c];
                    // The factor is 1/16, so this is an average only while shrink is 4. The
                    // fraction is cut off: a sum of 1615 gives 100.
                    faces[face][(y * R_PROBE_FACE_SIZE + x) * 4 + c] = (uint8_t)(sum * 0.0625f);
                }
            }
        }
    }
    // Corrected before the mips are built, so the smaller levels inherit the correction.
    R_ProbeColorCorrectFaces(faces);
    for (int face = 0; face < R_CUBE_FACE_COUNT; ++face)
    {
        uint8_t *level = out + (size_t)face * R_PROBE_FACE_CHAIN_BYTES;
        memcpy(level, faces[face], R_PROBE_FACE_SIZE * R_PROBE_FACE_SIZE * 4);
        // Levels lie back to back, each filtered from the one before, down to a single texel.
        for (int size = R_PROBE_FACE_SIZE; size > 1; size /= 2)
        {
            uint8_t *next = level + (size_t)size * size * 4;
            R_ProbeFilterMip(level, size, next);
            level = next;
        }
    }
    for (int face = 1; face <= R_CUBE_FACE_COUNT; ++face)
    {
        free(r_cubeShot.faces[face]);
        r_cubeShot.faces[face] = nullptr;
    }
    return true;
}
