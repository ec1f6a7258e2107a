// The lit surface shaders. The including file chooses the light with
// LIT_SUN, LIT_SPOT or LIT_OMNI (none: ambient and vertex colour only), adds
// LIT_SHADOW for a shadowed sun or spot, and LIT_INSTANCED for static models
// drawn with their placement in the vertex stream.
#ifndef LIB_LIGHTING_HLSL
#define LIB_LIGHTING_HLSL

#include "vertex.hlsl"
#include "sampling.hlsl"

#ifndef LIT_SUN
#define LIT_SUN 0
#endif
#ifndef LIT_SPOT
#define LIT_SPOT 0
#endif
#ifndef LIT_OMNI
#define LIT_OMNI 0
#endif
#ifndef LIT_SHADOW
#define LIT_SHADOW 0
#endif
#ifndef LIT_INSTANCED
#define LIT_INSTANCED 0
#endif

struct LitPixelInput
{
    float4 color : COLOR0;
    float2 texcoord : TEXCOORD0;
#if LIT_SUN || LIT_SPOT || LIT_OMNI
    // Only a light reads these (see PixelInputColor on unread inputs).
    float3 worldPosition : TEXCOORD1;
    float3 normal : TEXCOORD2;
    float4 tangent : TEXCOORD3;
#endif
#if LIT_SHADOW
    float4 shadowCoord : TEXCOORD4;
#endif
};

struct LitVertexOutput
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 texcoord : TEXCOORD0;
    float3 worldPosition : TEXCOORD1;
    float3 normal : TEXCOORD2;
    float4 tangent : TEXCOORD3;
#if LIT_SHADOW
    float4 shadowCoord : TEXCOORD4;
#endif
};

#if IS_VERTEX_SHADER
#if LIT_INSTANCED
LitVertexOutput vs_main(VertexInputInstanced v)
#else
LitVertexOutput vs_main(VertexInputSurface v)
#endif
{
    LitVertexOutput o;
    float3 normal = UNPACK_SIGNED(v.normal.xyz);
    float3 tangent = UNPACK_SIGNED(v.tangent.xyz);
#if LIT_INSTANCED
    float3 placed = QUAT_ROTATE(v.instanceRotation, v.position.xyz * v.instanceOrigin.w) + v.instanceOrigin.xyz;
    float4 worldPosition = float4(placed, 1.0);
    o.position = mul(worldPosition, viewProjectionMatrix);
    o.normal = QUAT_ROTATE(v.instanceRotation, normal);
    o.tangent = float4(QUAT_ROTATE(v.instanceRotation, tangent), UNPACK_SIGNED(v.tangent.w));
#else
    float4 worldPosition = WORLD_POSITION(v);
    o.position = CLIP_POSITION(v);
    o.normal = mul(normal, (float3x3)worldMatrix);
    o.tangent = float4(mul(tangent, (float3x3)worldMatrix), UNPACK_SIGNED(v.tangent.w));
#endif
    o.worldPosition = worldPosition.xyz;
    o.color = v.color;
    o.texcoord = v.texcoord;
#if LIT_SHADOW
    o.shadowCoord = mul(worldPosition, shadowLookupMatrix);
#endif
    return o;
}
#endif

#if IS_PIXEL_SHADER
SAMPLER_2D(colorMap);
SAMPLER_2D(normalMap);
SAMPLER_2D(specularMap);
#if LIT_SHADOW && LIT_SUN
SAMPLER_2D_NAMED(shadowmapSamplerSun);
// Written out: the system's preprocessor loses a macro argument passed on
// to a nested macro.
#define SHADOW_DEPTH(uv) (float4((uv), 0.0, 0.0) * __sample2d_shadowmapSamplerSun).r
#endif
#if LIT_SHADOW && LIT_SPOT
SAMPLER_2D_NAMED(shadowmapSamplerSpot);
// Written out: the system's preprocessor loses a macro argument passed on
// to a nested macro.
#define SHADOW_DEPTH(uv) (float4((uv), 0.0, 0.0) * __sample2d_shadowmapSamplerSpot).r
#endif

float4 ps_main(LitPixelInput p) : COLOR
{
    float4 base = SAMPLE_2D(colorMap, p.texcoord) * p.color;

    // Ambient: the material's colour scaled by the fill level in its alpha.
    float3 lighting = materialColor.rgb * materialColor.a;
#if LIT_SUN || LIT_SPOT || LIT_OMNI
    // The normal map's tangent-space normal, taken to world space (only a
    // light reads it).
    float3 n = p.normal;
    NORMALIZE3(n);
    float3 t = p.tangent.xyz;
    NORMALIZE3(t);
    float3 b = cross(n, t) * p.tangent.w;
    float3 bump = UNPACK_SIGNED(SAMPLE_2D(normalMap, p.texcoord).xyz * 255.0);
    float3 N = t * bump.x + b * bump.y + n * bump.z;
    NORMALIZE3(N);

#if LIT_SUN
    float3 L = sunPosition.xyz;
    float3 diffuse = sunDiffuse.rgb;
    float3 specular = sunSpecular.rgb;
    float attenuation = 1.0;
#else
    // lightPosition.w holds the reciprocal of the light's radius.
    float3 L = (lightPosition.xyz - p.worldPosition) * lightPosition.w;
    float3 diffuse = lightDiffuse.rgb;
    float3 specular = lightSpecular.rgb;
    float attenuation = SATURATE(1.0 - DOT3(L, L));
    attenuation *= attenuation;
#endif
    NORMALIZE3(L);
#if LIT_SPOT
    // lightSpotFactors: scale and bias of the cone from its cosine.
    attenuation *= SATURATE(-DOT3(L, lightSpotDir.xyz) * lightSpotFactors.x + lightSpotFactors.y);
#endif
#if LIT_SHADOW
    // shadowParms.x: the sharpness of the depth comparison.
    float3 shadowUv = p.shadowCoord.xyz / p.shadowCoord.w;
    attenuation *= SATURATE((SHADOW_DEPTH(shadowUv.xy) - shadowUv.z) * shadowParms.x + 1.0);
#endif
    float3 V = inverseViewMatrix[3].xyz - p.worldPosition;
    NORMALIZE3(V);
    float3 H = L + V;
    NORMALIZE3(H);
    float nDotL = SATURATE(DOT3(N, L));
    float nDotH = SATURATE(DOT3(N, H));
    float nDotH2 = nDotH * nDotH;
    float nDotH4 = nDotH2 * nDotH2;
    float nDotH8 = nDotH4 * nDotH4;
    float3 gloss = SAMPLE_2D(specularMap, p.texcoord).rgb;
    lighting += (diffuse * nDotL) * attenuation;
    float3 highlight = specular * gloss * (nDotH8 * nDotH8 * nDotL * attenuation);
    return float4(base.rgb * lighting + highlight, base.a);
#else
    return float4(base.rgb * lighting, base.a);
#endif
}
#endif

#endif
