// Textures are read through a texture object and a sampler state; the
// renderer binds each sampler by the sampler state's name ("<name>Sampler").
#ifndef LIB_SAMPLING_HLSL
#define LIB_SAMPLING_HLSL

#define SAMPLER_2D(name) Texture2D name##Texture; SamplerState name##Sampler
#define SAMPLE_2D(name, uv) name##Texture.Sample(name##Sampler, uv)

#endif
