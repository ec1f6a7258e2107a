// Screen-space passes: 2-D drawing and post effects draw quads whose vertices
// carry a position, a colour and one texture coordinate. The vertex shader is
// shared; the including file writes its ps_main.
#ifndef LIB_POSTFX_HLSL
#define LIB_POSTFX_HLSL

#include "vertex.hlsl"
#include "sampling.hlsl"

#if IS_VERTEX_SHADER
VertexOutput2D vs_main(VertexInput2D v)
{
    VertexOutput2D o;
    o.position = CLIP_POSITION(v);
    o.color = v.color;
    o.texcoord = v.texcoord;
    return o;
}
#endif

#endif
