// Motion blur of MOTIONBLUR_SAMPLES reads (defined by the including file, 1
// to 8) of the "feedback" texture, spread evenly along the motion
// motionblurDirectionAndMagnitude.xy x .z centred on the pixel, and
// averaged. (Written out: the system's compiler leaves loop bodies out.)
#ifndef LIB_MOTIONBLUR_HLSL
#define LIB_MOTIONBLUR_HLSL

#include "postfx.hlsl"

#if IS_PIXEL_SHADER
SAMPLER_2D(source);
float4 motionblurDirectionAndMagnitude;

float4 ps_main(PixelInput2D p) : COLOR
{
#if MOTIONBLUR_SAMPLES > 1
    float2 motion = motionblurDirectionAndMagnitude.xy * motionblurDirectionAndMagnitude.z;
    float2 first = p.texcoord - motion * 0.5;
    float2 step = motion * (1.0 / (MOTIONBLUR_SAMPLES - 1.0));
    float4 sum = SAMPLE_2D(source, first);
    float2 at1 = first + step;
    sum += SAMPLE_2D(source, at1);
#if MOTIONBLUR_SAMPLES > 2
    float2 at2 = first + step * 2.0;
    sum += SAMPLE_2D(source, at2);
#endif
#if MOTIONBLUR_SAMPLES > 3
    float2 at3 = first + step * 3.0;
    sum += SAMPLE_2D(source, at3);
#endif
#if MOTIONBLUR_SAMPLES > 4
    float2 at4 = first + step * 4.0;
    sum += SAMPLE_2D(source, at4);
#endif
#if MOTIONBLUR_SAMPLES > 5
    float2 at5 = first + step * 5.0;
    sum += SAMPLE_2D(source, at5);
#endif
#if MOTIONBLUR_SAMPLES > 6
    float2 at6 = first + step * 6.0;
    sum += SAMPLE_2D(source, at6);
#endif
#if MOTIONBLUR_SAMPLES > 7
    float2 at7 = first + step * 7.0;
    sum += SAMPLE_2D(source, at7);
#endif
    float3 blurred = sum.rgb * (1.0 / MOTIONBLUR_SAMPLES);
#else
    float3 blurred = SAMPLE_2D(source, p.texcoord).rgb;
#endif
    return float4(blurred, 1.0) * p.color;
}
#endif

#endif
