// Motion blur of MOTIONBLUR_SAMPLES reads (defined by the including file, 1
// to 8) of the "feedback" texture, spread evenly along the motion
// motionblurDirectionAndMagnitude.xy x .z centred on the pixel, and
// averaged. The reads' coordinates are linear across the screen, so the
// vertex shader works them out, two to an interpolant, and the pixel only
// reads and sums. (Written out: the system's compiler leaves loop bodies
// out.)
#ifndef LIB_MOTIONBLUR_HLSL
#define LIB_MOTIONBLUR_HLSL

#include "vertex.hlsl"
#include "sampling.hlsl"

// The coordinates of reads 2i and 2i + 1 in at[i], from the vertex shader
// to the pixel shader.
struct MotionBlurCoordinates
{
#if MOTIONBLUR_SAMPLES > 1
    float4 at0 : TEXCOORD0;
#else
    float2 at0 : TEXCOORD0;
#endif
#if MOTIONBLUR_SAMPLES > 2
    float4 at1 : TEXCOORD1;
#endif
#if MOTIONBLUR_SAMPLES > 4
    float4 at2 : TEXCOORD2;
#endif
#if MOTIONBLUR_SAMPLES > 6
    float4 at3 : TEXCOORD3;
#endif
};

#if IS_VERTEX_SHADER
float4 motionblurDirectionAndMagnitude;

void vs_main(VertexInput2D v, out float4 position : POSITION, out MotionBlurCoordinates o)
{
    position = CLIP_POSITION(v);
#if MOTIONBLUR_SAMPLES > 1
    float2 motion = motionblurDirectionAndMagnitude.xy * motionblurDirectionAndMagnitude.z;
    float2 first = v.texcoord - motion * 0.5;
    float2 step = motion * (1.0 / (MOTIONBLUR_SAMPLES - 1.0));
    o.at0 = float4(first, first + step);
#else
    o.at0 = v.texcoord;
#endif
#if MOTIONBLUR_SAMPLES > 2
    o.at1 = float4(first + step * 2.0, first + step * 3.0);
#endif
#if MOTIONBLUR_SAMPLES > 4
    o.at2 = float4(first + step * 4.0, first + step * 5.0);
#endif
#if MOTIONBLUR_SAMPLES > 6
    o.at3 = float4(first + step * 6.0, first + step * 7.0);
#endif
}
#endif

#if IS_PIXEL_SHADER
SAMPLER_2D(source);

float4 ps_main(MotionBlurCoordinates p) : COLOR
{
#if MOTIONBLUR_SAMPLES > 1
    float3 sum = SAMPLE_2D(source, p.at0.xy).rgb;
    sum += SAMPLE_2D(source, p.at0.zw).rgb;
#if MOTIONBLUR_SAMPLES > 2
    sum += SAMPLE_2D(source, p.at1.xy).rgb;
#endif
#if MOTIONBLUR_SAMPLES > 3
    sum += SAMPLE_2D(source, p.at1.zw).rgb;
#endif
#if MOTIONBLUR_SAMPLES > 4
    sum += SAMPLE_2D(source, p.at2.xy).rgb;
#endif
#if MOTIONBLUR_SAMPLES > 5
    sum += SAMPLE_2D(source, p.at2.zw).rgb;
#endif
#if MOTIONBLUR_SAMPLES > 6
    sum += SAMPLE_2D(source, p.at3.xy).rgb;
#endif
#if MOTIONBLUR_SAMPLES > 7
    sum += SAMPLE_2D(source, p.at3.zw).rgb;
#endif
    return float4(sum * (1.0 / MOTIONBLUR_SAMPLES), 1.0);
#else
    return float4(SAMPLE_2D(source, p.at0.xy).rgb, 1.0);
#endif
}
#endif

#endif
