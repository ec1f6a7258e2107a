// Textures are read through samplers that the renderer binds by name
// ("<name>Sampler"). A read is written as the coordinate times a marker
// constant of the sampler; after compiling, the shader build turns each such
// product into a texture read of the sampler and puts the sampler in the
// constant table in the marker's place. Sample the textures only through
// these macros: a sampler read any other way is refused at build time.
#ifndef LIB_SAMPLING_HLSL
#define LIB_SAMPLING_HLSL

#define SAMPLER_2D_NAMED(sampler) float4 __sample2d_##sampler
#define SAMPLE_2D_NAMED(sampler, uv) (float4((uv), 0.0, 0.0) * __sample2d_##sampler)

// Written out rather than through the _NAMED forms: the system's preprocessor
// does not rescan a pasted argument inside a nested macro.
#define SAMPLER_2D(name) float4 __sample2d_##name##Sampler
#define SAMPLE_2D(name, uv) (float4((uv), 0.0, 0.0) * __sample2d_##name##Sampler)

#endif
