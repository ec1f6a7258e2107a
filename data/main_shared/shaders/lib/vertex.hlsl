// What vertex streams give the shaders and what the vertex shaders pass on.
#ifndef LIB_VERTEX_HLSL
#define LIB_VERTEX_HLSL

#include "globals.hlsl"
#include "math.hlsl"

// Screen-space and effect geometry: position, colour, one texture coordinate.
struct VertexInput2D
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 texcoord : TEXCOORD0;
};

struct PixelInput2D
{
    float4 color : COLOR0;
    float2 texcoord : TEXCOORD0;
};

// Constants a full-screen pass's pixel shader uses reach it through the
// vertex shader, as interpolants that are the same at every pixel: the
// software device reads a pixel shader's constant one lane at a time, each
// with its own bounds check (some twenty instructions a component for eight
// pixels), where such an interpolant costs two multiply-adds and a multiply
// and carries the constant's value exactly.
//
// A pixel shader declares only the inputs it reads: an input it does not
// read may be given the register of one it does by the compiler, and the
// pixel would read the wrong value.
struct PixelInputColor
{
    float4 color : COLOR0;
};

struct PixelInputTexcoord
{
    float2 texcoord : TEXCOORD0;
};

struct VertexOutput2D
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 texcoord : TEXCOORD0;
};

// Surfaces: normal and tangent arrive byte-packed; the tangent is routed to
// the third texture coordinate.
struct VertexInputSurface
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 texcoord : TEXCOORD0;
    float4 normal : NORMAL;
    float4 tangent : TEXCOORD2;
};

// Instanced static models add the instance's placement: the origin and a
// uniform scale, then the orientation as a unit quaternion.
struct VertexInputInstanced
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 texcoord : TEXCOORD0;
    float4 normal : NORMAL;
    float4 tangent : TEXCOORD2;
    float4 instanceOrigin : TEXCOORD3;
    float4 instanceRotation : TEXCOORD4;
};

// v rotated by the unit quaternion q.
#define QUAT_ROTATE(q, v) ((v) + 2.0 * cross((q).xyz, cross((q).xyz, (v)) + (q).w * (v)))

// The world position of a surface vertex.
#define WORLD_POSITION(v) mul(float4((v).position.xyz, 1.0), worldMatrix)

// The clip-space position of a vertex.
#define CLIP_POSITION(v) mul(float4((v).position.xyz, 1.0), worldViewProjectionMatrix)

#endif
