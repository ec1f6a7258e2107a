// A renderer on the recording device with a hand-made material: one
// technique set whose unlit technique has two passes, each with its own
// argument list, shaders and the vertex declaration of vertex type 0, for the
// tests of technique drawing and shader arguments.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "renderer/backend/rb_draw_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/r_image.h"
#include "tests/renderer/r_device_test.h"
#include "tests/support/shader_args.h"

namespace rbdrawtest
{
// A technique of two passes (its passes follow the record).
struct TwoPassTechnique
{
    // passArray has room for one pass, so the next one must lie directly behind the record, where
    // code stepping through passArray by passCount looks for it.
    MaterialTechnique technique;
    MaterialPass secondPass;
};
// Padding between the two would make such code read the second pass from the wrong place.
static_assert(offsetof(TwoPassTechnique, secondPass) == offsetof(MaterialTechnique, passArray) + sizeof(MaterialPass),
              "the second pass follows the first");

// Once Make has run, the material, set and passes point at members of this same record. A copy
// would still point into the original, so a TestMaterial stays where it was made.
struct TestMaterial
{
    Material material = {};
    TechniqueSet set = {};
    TwoPassTechnique tech = {};
    GfxStateBits bits[2] = {{{0x18004800, 0x2}}, {{0x18004800, 0x2}}};
    std::vector<MaterialShaderArgument> args[2];
    std::vector<MaterialTextureDef> textures;
    std::vector<MaterialConstantDef> constants;

    // The passes' argument groups: per-primitive, per-object, stable.
    void SetArgs(int pass, const std::vector<MaterialShaderArgument> &prim,
                 const std::vector<MaterialShaderArgument> &object, const std::vector<MaterialShaderArgument> &stable)
    {
        // The pass stores one array and three counts, so the order of the groups is what tells
        // them apart. With 2 per-primitive, 1 per-object and 3 stable arguments, the per-object
        // group starts at index 2 and the stable one at 3. Each count must fit in 8 bits.
        args[pass] = prim;
        args[pass].insert(args[pass].end(), object.begin(), object.end());
        args[pass].insert(args[pass].end(), stable.begin(), stable.end());
        MaterialPass &p = Pass(pass);
        p.perPrimArgCount = (uint8_t)prim.size();
        p.perObjArgCount = (uint8_t)object.size();
        p.stableArgCount = (uint8_t)stable.size();
        // Points into the vector kept in args, so a later change to that vector needs another
        // SetArgs.
        p.args = args[pass].empty() ? nullptr : args[pass].data();
    }

    // Reaches the second pass by its own member instead of indexing passArray past its declared
    // end; any index but 0 gives it.
    MaterialPass &Pass(int pass) { return pass == 0 ? tech.technique.passArray[0] : tech.secondPass; }

    // Copies the table addresses and sizes into the material. Call it again after changing
    // textures or constants, as a vector that grows may move and the old count would stay.
    void Finish()
    {
        material.textureCount = (uint8_t)textures.size();
        material.textureTable = textures.empty() ? nullptr : textures.data();
        material.constantCount = (uint8_t)constants.size();
        material.constantTable = constants.empty() ? nullptr : constants.data();
    }
};

using shaderargs::ByHash;
using shaderargs::CodeConst;
using shaderargs::CodeSampler;
using shaderargs::Literal;

class DrawTest : public rdevicetest::DeviceTest
{
protected:
    void SetUp() override
    {
        rdevicetest::DeviceTest::SetUp();
        Start();
        // These point at the renderer's global states, not at copies, so what a test leaves in
        // them would reach the next one.
        source = &gfxCmdBufSourceState;
        state = &gfxCmdBufState;
        IDirect3DDevice9 *device = r_dx.device;
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
        // A failed ASSERT here skips the test body, yet TearDown still runs; that is why the
        // release loop checks for null.
        ASSERT_EQ(D3D_OK, device->CreateVertexDeclaration(elements, &decl));
        static const DWORD code[] = {0xFFFE0200, 0x0000FFFF};
        ASSERT_EQ(D3D_OK, device->CreateVertexShader(code, &vsProg));
        // Two separate pixel shaders let a test see from the bound shader which pass was drawn.
        ASSERT_EQ(D3D_OK, device->CreatePixelShader(code, &psProg[0]));
        ASSERT_EQ(D3D_OK, device->CreatePixelShader(code, &psProg[1]));
        vs = {"test_vs", vsProg, {}};
        ps[0] = {"test_ps0", psProg[0], {}};
        ps[1] = {"test_ps1", psProg[1], {}};
        vertexDecl = {};
        vertexDecl.decls[0] = decl;
        RB_SetDrawErrorThreadOverride(-1);
        RB_ClearReportedDrawErrors();
        rb_pixelCost = GfxPixelCostState{};
        R_PixelCostBeginFrame(0, 1.0f);
        // Starts with empty constant caches, so that the constants a test sees being set do not
        // depend on an earlier test.
        R_ClearShaderConstantCaches(state);
        Make(&mtl, "test_mtl");
        Make(&other, "other_mtl");
        // Last, so that counted calls leave out the creation of the device and shaders.
        faked3d::ClearCalls();
    }

    // Both materials with one pass, so that a draw is one indexed draw call,
    // and nothing tessellated or bound yet.
    void UseOnePassAndEmptyTess()
    {
        // Overrides the 2 passes set by Make, so it has to run after SetUp has made both
        // materials.
        mtl.tech.technique.passCount = 1;
        other.tech.technique.passCount = 1;
        tess.vertexCount = 0;
        tess.indexCount = 0;
        state->material = nullptr;
    }

    void TearDown() override
    {
        RB_SetDrawErrorThreadOverride(-1);
        R_UnbindAllImages();
        // The global state outlives the fixture's shaders, so its pointers are dropped before the
        // objects are released.
        state->vertexShader = nullptr;
        state->pixelShader = nullptr;
        // The shared base interface lets one loop release three kinds of object, before the base
        // fixture's own TearDown.
        for (IUnknown *object : std::vector<IUnknown *>{decl, vsProg, psProg[0], psProg[1]})
        {
            if (object)
                object->Release();
        }
        rdevicetest::DeviceTest::TearDown();
    }

    // Two passes sharing the vertex shader and declaration, pass i with pixel
    // shader i; unlit state words at entry 0.
    void Make(TestMaterial *m, const char *name)
    {
        m->material.name = name;
        // Marks every technique as having no state bits, since a plain 0 would name the first
        // entry; only unlit is then given that entry.
        memset(m->material.stateBitsEntry, MTL_STATE_BITS_ENTRY_NONE, sizeof(m->material.stateBitsEntry));
        m->material.stateBitsEntry[TECHNIQUE_UNLIT] = 0;
        m->material.stateBitsTable = m->bits;
        m->material.stateBitsCount = 2;
        m->material.techniqueSet = &m->set;
        m->set.name = "test_set";
        // The set is its own remap, so a lookup through the remapped set finds the same
        // techniques.
        m->set.remappedTechniqueSet = &m->set;
        // The other techniques stay null; a test that draws with one has to add it.
        m->set.techniques[TECHNIQUE_UNLIT] = &m->tech.technique;
        m->tech.technique.name = "test_tech";
        m->tech.technique.passCount = 2;
        for (int i = 0; i < 2; ++i)
        {
            MaterialPass &pass = m->Pass(i);
            pass.vertexDecl = &vertexDecl;
            pass.vertexShader = &vs;
            pass.pixelShader = &ps[i];
        }
        m->Finish();
    }

    // One tessellated triangle drawn with the material's unlit technique.
    void DrawSurface(TestMaterial *m)
    {
        // Binds the material and technique first; the geometry is then written straight into tess,
        // and RB_EndTessSurface draws it.
        RB_BeginSurface(&m->material, TECHNIQUE_UNLIT);
        for (int i = 0; i < 3; ++i)
        {
            // Writes from slot 0 over whatever tess held. The points sit at x = 0, 1 and 2 on one
            // line, so the triangle has no area: it is there to bring out device calls, not a
            // picture.
            tess.verts[i] = GfxVertex{{(float)i, 0, 0, 1}, 0xFFFFFFFF, {0, 0}, 0};
            tess.indices[i] = (uint16_t)i;
        }
        tess.vertexCount = 3;
        tess.indexCount = 3;
        RB_EndTessSurface();
    }

    static int Count(const char *prefix) { return faked3d::CountCalls(prefix); }

    GfxCmdBufSourceState *source = nullptr;
    GfxCmdBufState *state = nullptr;
    IDirect3DVertexDeclaration9 *decl = nullptr;
    IDirect3DVertexShader9 *vsProg = nullptr;
    IDirect3DPixelShader9 *psProg[2] = {};
    MaterialVertexShader vs = {};
    MaterialPixelShader ps[2] = {};
    MaterialVertexDeclaration vertexDecl = {};
    TestMaterial mtl;
    TestMaterial other;
};
} // namespace rbdrawtest
