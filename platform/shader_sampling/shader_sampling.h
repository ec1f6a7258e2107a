// Texture reads for compiled pixel shaders. The system's HLSL compiler here
// leaves every texture read out of a pixel shader, so our shaders write a read
// as the coordinate times a marker constant of the sampler
// ("__sample2d_<sampler>", lib/sampling.hlsl). This pass turns each marker
// product of the compiled program into a texture read of the sampler, declares
// the samplers, and gives the constant table the samplers in the markers'
// place. A marker it cannot rewrite exactly fails the shader.
//
// Plain procedures over the program's words; no engine services, so the
// build-time shader compiler links the same code.
#pragma once

#include <stdint.h>

enum
{
    SHADER_SAMPLING_MAX_SAMPLERS = 16,
    SHADER_SAMPLING_NAME_SIZE = 64,
    SHADER_SAMPLING_ERROR_SIZE = 256,
};

// The name prefix of a marker constant; the rest is the sampler's name.
#define SHADER_SAMPLING_MARKER_PREFIX "__sample2d_"

// Bumped whenever the rewritten programs change; the shader cache keys on it.
enum
{
    SHADER_SAMPLING_VERSION = 1,
};

// A marker found in a constant table.
struct ShaderSamplingMarker
{
    int entry;                 // index of the marker's entry in the table
    int constRegister;         // the float4 register the compiler gave it
    int samplerRegister;       // the sampler register it becomes
    char sampler[SHADER_SAMPLING_NAME_SIZE];
};

// The markers of a constant table, and the samplers it lists already (their
// `constRegister` is unused).
struct ShaderSamplingTable
{
    int markerCount;
    ShaderSamplingMarker markers[SHADER_SAMPLING_MAX_SAMPLERS];
    int listedCount;
    ShaderSamplingMarker listed[SHADER_SAMPLING_MAX_SAMPLERS];
};

// Reads a constant table (the bytes after its "CTAB" tag) and finds its
// markers, giving them the lowest sampler registers the table leaves free, in
// the order of their constant registers. False with a message for a table
// that does not fit its size or a marker that is not one float4 register.
bool ShaderSampling_ReadConstantTable(const uint8_t *table, int size, ShaderSamplingTable *out, char *error,
                                      int errorSize);

// Words enough for the constant table that ShaderSampling_RewriteConstantTable
// writes from a table of `size` bytes.
int ShaderSampling_ConstantTableCapacity(int size);

// Writes the table without its markers' entries and with one 2-D sampler
// entry per marker (named for the sampler, at its sampler register). Returns
// the new table's size in bytes (a multiple of 4), or -1 when it does not fit
// `capacity` bytes.
int ShaderSampling_RewriteConstantTable(const uint8_t *table, int size, const ShaderSamplingTable *markers,
                                        uint8_t *out, int capacity);

// Words enough for the rewritten form of a program of `wordCount` words.
int ShaderSampling_ProgramCapacity(int wordCount);

// Rewrites a compiled program. Vertex shaders and programs without markers
// come back unchanged. Returns the rewritten word count, or -1 with a message
// naming the sampler (or what is wrong with the program) in `error`.
int ShaderSampling_RewriteProgram(const uint32_t *code, int wordCount, uint32_t *out, int capacity, char *error,
                                  int errorSize);
