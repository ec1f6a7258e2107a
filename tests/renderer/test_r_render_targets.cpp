// The render targets on the recording fake device: their sizes, formats and
// surfaces, the shared depth-stencil with and without multisampling, the
// connect-paths set, the shadow maps of both kinds, the release of every
// reference, and the failures that end start-up.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "core/core.h"
#include "renderer/r_image.h"
#include "renderer/r_local.h"
#include "tests/support/fake_d3d9.h"
#include "tests/support/test_console.h"

namespace
{
// The renderer is not started here. SetUp fills in by hand the r_dx choices that
// R_InitRenderTargets works from, and a test then calls MakeDevice and R_InitRenderTargets in that
// order. A test that needs another choice changes r_dx before the targets are made.
class RenderTargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        faked3d::Install();
        // The dvars have to be registered before the two lines below can set them.
        R_RegisterDvars();
        Dvar_SetBool(r_loadForRenderer, true);
        Dvar_SetBool(r_floatz, true);
        r_dx.d3d9 = faked3d::Create(D3D_SDK_VERSION);
        r_dx.adapterIndex = 0;
        r_dx.depthStencilFormat = D3DFMT_D24S8;
        r_dx.multiSampleType = D3DMULTISAMPLE_NONE;
        r_dx.multiSampleQuality = 0;
        r_dx.connectPathsMode = false;
        r_dx.shadowMap = RShadowMapChoice{D3DFMT_D24S8, D3DFMT_R5G6B5, R_SHADOW_TECH_HARDWARE, true, 0x62};
        // Cleared so that no NVIDIA state from another test remains; without it target 3 is
        // expected to stay unmade.
        r_nvidia = NvidiaState{};
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        testconsole::g_console.clear();
    }

    void TearDown() override
    {
        // The targets hold references to surfaces of the device, so they go first. The swap chain
        // is fetched while the targets are made but is not given back by R_ShutdownRenderTargets,
        // so it is released separately here and in the tests.
        R_ShutdownRenderTargets();
        R_ReleaseAndClear(&r_dx.windows[0].swapChain);
        R_ReleaseAndClear(&r_dx.device);
        R_ReleaseAndClear(&r_dx.d3d9);
        Sys_SetConsoleCapture(nullptr);
        faked3d::Uninstall();
    }

    // A device whose back buffer has the display size and the sample count.
    void MakeDevice(int width, int height, D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE)
    {
        vidConfig = DisplayConfig{};
        vidConfig.displayWidth = vidConfig.sceneWidth = width;
        vidConfig.displayHeight = vidConfig.sceneHeight = height;
        // The sample count goes both to r_dx, for the targets, and to the presentation parameters,
        // for the back buffer. The two must agree, since Direct3D 9 needs colour and depth
        // surfaces used together to have the same multisampling.
        r_dx.multiSampleType = samples;
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        pp.BackBufferFormat = D3DFMT_A8R8G8B8;
        pp.BackBufferCount = 1;
        pp.MultiSampleType = samples;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        ASSERT_EQ(D3D_OK, r_dx.d3d9->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                                  &r_dx.device));
        // Counted with the device alive but no targets made yet, so after a shutdown of the
        // targets and the release of the swap chain the number must be back at exactly this value.
        baseline = faked3d::LiveObjects();
    }

    // An EXPECT is used because ASSERT works only in functions that return void. On failure the
    // caller gets a zeroed description and its own checks fail as well.
    static D3DSURFACE_DESC Desc(IDirect3DSurface9 *surface)
    {
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(D3D_OK, surface->GetDesc(&desc));
        return desc;
    }

    int baseline = 0;
};

const GfxRenderTarget &Target(GfxRenderTargetId id)
{
    return gfxRenderTargets[id];
}

TEST_F(RenderTargetTest, EveryTargetHasItsSizeFormatAndImage)
{
    MakeDevice(1280, 720);
    R_InitRenderTargets();
    // A null image marks a target that lies on the back buffer and has no texture. Quarter-size
    // rows follow from the display: 1280 / 4 = 320 and 720 / 4 = 180. The cookies and shadow maps
    // have fixed sizes.
    static const struct
    {
        GfxRenderTargetId id;
        const char *image;
        int width;
        int height;
        D3DFORMAT color;
    } cases[] = {
        {R_RENDERTARGET_SAVED_SCREEN, "$savedscreen", 1280, 720, D3DFMT_A8R8G8B8},
        {R_RENDERTARGET_FRAME_BUFFER, nullptr, 1280, 720, D3DFMT_A8R8G8B8},
        {R_RENDERTARGET_SCENE, nullptr, 1280, 720, D3DFMT_A8R8G8B8},
        {R_RENDERTARGET_RESOLVED_POST_SUN, "$resolved_scene", 1280, 720, D3DFMT_A8R8G8B8},
        {R_RENDERTARGET_RESOLVED_SCENE, "$resolved_scene", 1280, 720, D3DFMT_A8R8G8B8},
        {R_RENDERTARGET_FLOAT_Z, "$floatz", 1280, 720, D3DFMT_R32F},
        {R_RENDERTARGET_DYNAMICSHADOWS, "$resolved_scene", 1280, 720, D3DFMT_A8R8G8B8},
        {R_RENDERTARGET_PINGPONG_0, "$pingpong_0", 320, 180, D3DFMT_A8R8G8B8},
        {R_RENDERTARGET_PINGPONG_1, "$pingpong_1", 320, 180, D3DFMT_A8R8G8B8},
        {R_RENDERTARGET_SHADOWCOOKIE, "$shadow_cookie", 128, 128, D3DFMT_A8R8G8B8},
        {R_RENDERTARGET_SHADOWCOOKIE_BLUR, "$shadow_cookie_blur", 128, 128, D3DFMT_A8R8G8B8},
        {R_RENDERTARGET_POST_EFFECT_SRC, "$post_effect_src", 320, 180, D3DFMT_A8R8G8B8},
        {R_RENDERTARGET_POST_EFFECT_GODRAYS, "$post_effect_godrays", 320, 180, D3DFMT_A8R8G8B8},
        {R_RENDERTARGET_POST_EFFECT_0, "$post_effect_0", 320, 180, D3DFMT_A8R8G8B8},
        {R_RENDERTARGET_POST_EFFECT_1, "$post_effect_1", 320, 180, D3DFMT_A8R8G8B8},
        {R_RENDERTARGET_SHADOWMAP_SUN, "$shadowmap_sun", 1024, 2048, D3DFMT_R5G6B5},
        {R_RENDERTARGET_SHADOWMAP_SPOT, "$shadowmap_spot", 512, 2048, D3DFMT_R5G6B5},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(r_renderTargetNames[c.id]);
        const GfxRenderTarget &target = Target(c.id);
        EXPECT_EQ(c.width, target.width);
        EXPECT_EQ(c.height, target.height);
        ASSERT_NE(nullptr, target.surface.color);
        // The size and format are read from the surface itself, so a record that says one thing
        // while the surface was made as another is caught.
        D3DSURFACE_DESC desc = Desc(target.surface.color);
        EXPECT_EQ((UINT)c.width, desc.Width);
        EXPECT_EQ((UINT)c.height, desc.Height);
        EXPECT_EQ(c.color, desc.Format);
        // The saved screen is the one target in the table without a depth-stencil surface.
        EXPECT_EQ(c.id != R_RENDERTARGET_SAVED_SCREEN, target.surface.depthStencil != nullptr);
        if (!c.image)
        {
            EXPECT_EQ(nullptr, target.image);
            continue;
        }
        ASSERT_NE(nullptr, target.image);
        EXPECT_STREQ(c.image, target.image->name);
        EXPECT_EQ(R_IMAGE_SOURCE_RENDER_TARGET, target.image->source);
        EXPECT_EQ(R_IMAGE_MAPTYPE_2D, target.image->mapType);
        EXPECT_EQ(c.width, target.image->width);
        EXPECT_EQ(c.height, target.image->height);
    }
    // Without an NVIDIA adapter target 3 is never made.
    EXPECT_EQ(nullptr, Target(R_RENDERTARGET_SCENE_NV_NULLCOLOR).surface.color);
    // The flag has to agree with the missing surface, since it is what tells the renderer whether
    // target 3 exists.
    EXPECT_FALSE(r_nvidia.nullColorTargetAvailable);
    // The frame buffer and the scene are one.
    EXPECT_EQ(Target(R_RENDERTARGET_FRAME_BUFFER).surface.color, Target(R_RENDERTARGET_SCENE).surface.color);
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("Requested frame buffer to be 24-bit color with 8-bit alpha\n"
                                          "DirectX returned a frame buffer that is 24-bit color with 8-bit alpha\n"))
        << testconsole::g_console;
}

TEST_F(RenderTargetTest, QuarterTargetsAreAQuarterOrOnePixel)
{
    static const struct
    {
        int width;
        int height;
        int quarterWidth;
        // The division drops the remainder and the result is at least one pixel: 6 / 4 gives 1, 7
        // / 4 gives 1, and 1 / 4 gives 0, which is raised to 1. Width and height are held
        // separately, as 6 x 480 giving 1 x 120 shows.
        int quarterHeight;
    } cases[] = {{1280, 720, 320, 180}, {6, 480, 1, 120}, {8, 7, 2, 1}, {1, 1, 1, 1}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        MakeDevice(c.width, c.height);
        R_InitRenderTargets();
        for (GfxRenderTargetId id :
             {R_RENDERTARGET_PINGPONG_0, R_RENDERTARGET_PINGPONG_1, R_RENDERTARGET_POST_EFFECT_SRC,
              R_RENDERTARGET_POST_EFFECT_GODRAYS, R_RENDERTARGET_POST_EFFECT_0, R_RENDERTARGET_POST_EFFECT_1})
        {
            EXPECT_EQ(c.quarterWidth, Target(id).width);
            EXPECT_EQ(c.quarterHeight, Target(id).height);
        }
        // The next case makes a new device of another size and overwrites r_dx.device, so the
        // targets, the swap chain and the device all have to go first or their references would be
        // lost.
        R_ShutdownRenderTargets();
        R_ReleaseAndClear(&r_dx.windows[0].swapChain);
        R_ReleaseAndClear(&r_dx.device);
    }
}

TEST_F(RenderTargetTest, TargetsShareTheFrameBuffersDepthStencilOrAPlainOneWhenItMultisamples)
{
    static const GfxRenderTargetId sharing[] = {
        R_RENDERTARGET_RESOLVED_SCENE,    R_RENDERTARGET_FLOAT_Z,         R_RENDERTARGET_PINGPONG_0,
        R_RENDERTARGET_PINGPONG_1,        R_RENDERTARGET_POST_EFFECT_SRC, R_RENDERTARGET_POST_EFFECT_GODRAYS,
        R_RENDERTARGET_POST_EFFECT_0,     R_RENDERTARGET_POST_EFFECT_1,   R_RENDERTARGET_DYNAMICSHADOWS,
        R_RENDERTARGET_RESOLVED_POST_SUN,
    };
    // A plain target cannot be drawn with a multisampled depth surface. Without multisampling the
    // plain targets therefore use the frame buffer's own surface, and with 4 samples they share a
    // second one that has a single sample.
    for (D3DMULTISAMPLE_TYPE samples : {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_4_SAMPLES})
    {
        SCOPED_TRACE(samples);
        MakeDevice(640, 480, samples);
        R_InitRenderTargets();
        IDirect3DSurface9 *frameDepth = Target(R_RENDERTARGET_FRAME_BUFFER).surface.depthStencil;
        ASSERT_NE(nullptr, frameDepth);
        EXPECT_EQ(samples, Desc(frameDepth).MultiSampleType);
        IDirect3DSurface9 *shared = Target(R_RENDERTARGET_RESOLVED_SCENE).surface.depthStencil;
        ASSERT_NE(nullptr, shared);
        // Both directions are checked: the surfaces are the same without multisampling and
        // different with it.
        EXPECT_EQ(samples == D3DMULTISAMPLE_NONE, shared == frameDepth);
        D3DSURFACE_DESC desc = Desc(shared);
        EXPECT_EQ(D3DMULTISAMPLE_NONE, desc.MultiSampleType);
        EXPECT_EQ(640u, desc.Width);
        EXPECT_EQ(D3DFMT_D24S8, desc.Format);
        for (GfxRenderTargetId id : sharing)
            EXPECT_EQ(shared, Target(id).surface.depthStencil) << r_renderTargetNames[id];
        // The cookies have their own small one.
        IDirect3DSurface9 *cookieDepth = Target(R_RENDERTARGET_SHADOWCOOKIE).surface.depthStencil;
        EXPECT_EQ(cookieDepth, Target(R_RENDERTARGET_SHADOWCOOKIE_BLUR).surface.depthStencil);
        EXPECT_EQ(128u, Desc(cookieDepth).Width);

        R_ShutdownRenderTargets();
        R_ReleaseAndClear(&r_dx.windows[0].swapChain);
        // The device is still alive at this point, as it was when the baseline was taken.
        // Releasing it first would lower the count and spoil the comparison.
        EXPECT_EQ(baseline, faked3d::LiveObjects());
        R_ReleaseAndClear(&r_dx.device);
    }
}

TEST_F(RenderTargetTest, InConnectPathsModeOnlyTheFrameBufferAndItsCopyExistWithoutDepth)
{
    // Set before R_InitRenderTargets, which decides from it which targets to make.
    r_dx.connectPathsMode = true;
    MakeDevice(640, 480);
    R_InitRenderTargets();
    for (int id = 0; id < R_RENDERTARGET_COUNT; ++id)
    {
        SCOPED_TRACE(r_renderTargetNames[id]);
        const GfxRenderTarget &target = gfxRenderTargets[id];
        // The frame buffer and the scene are the only ids that may have a colour surface. The loop
        // covers the whole table, so a target added later and not left out in this mode fails
        // here.
        bool kept = id == R_RENDERTARGET_FRAME_BUFFER || id == R_RENDERTARGET_SCENE;
        EXPECT_EQ(kept, target.surface.color != nullptr);
        EXPECT_EQ(nullptr, target.surface.depthStencil);
        EXPECT_EQ(nullptr, target.image);
    }
}

TEST_F(RenderTargetTest, ShadowMapsUseTheirTextureAsDepthOrAsColourByTheChosenKind)
{
    // The first format of a choice is the texture's and the second that of the plain surface
    // beside it. With D24S8 and R5G6B5 the texture is the depth surface; with R32F and D24X8 it is
    // the colour surface. The two formats thus swap roles between the rows.
    static const struct
    {
        RShadowMapChoice choice;
        D3DFORMAT colorFormat;
        D3DFORMAT depthFormat;
        bool textureIsDepth;
    } cases[] = {
        {{D3DFMT_D24S8, D3DFMT_R5G6B5, R_SHADOW_TECH_HARDWARE, true, 0x62}, D3DFMT_R5G6B5, D3DFMT_D24S8, true},
        {{D3DFMT_R32F, D3DFMT_D24X8, R_SHADOW_TECH_FLOAT_Z, false, 0x61}, D3DFMT_R32F, D3DFMT_D24X8, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.choice.technique);
        r_dx.shadowMap = c.choice;
        MakeDevice(640, 480);
        R_InitRenderTargets();
        for (GfxRenderTargetId id : {R_RENDERTARGET_SHADOWMAP_SUN, R_RENDERTARGET_SHADOWMAP_SPOT})
        {
            const GfxRenderTarget &target = Target(id);
            ASSERT_NE(nullptr, target.surface.color);
            ASSERT_NE(nullptr, target.surface.depthStencil);
            EXPECT_EQ(c.colorFormat, Desc(target.surface.color).Format);
            EXPECT_EQ(c.depthFormat, Desc(target.surface.depthStencil).Format);
            EXPECT_EQ(D3DMULTISAMPLE_NONE, Desc(target.surface.color).MultiSampleType);
            // GetSurfaceLevel returns the surface with a reference added, so it is released after
            // the comparison. The pointer shows which side of the target is the texture itself;
            // equal formats alone would not prove that.
            IDirect3DSurface9 *level0 = nullptr;
            ASSERT_EQ(D3D_OK, target.image->texture.map->GetSurfaceLevel(0, &level0));
            EXPECT_EQ(level0, c.textureIsDepth ? target.surface.depthStencil : target.surface.color);
            level0->Release();
        }
        R_ShutdownRenderTargets();
        R_ReleaseAndClear(&r_dx.windows[0].swapChain);
        R_ReleaseAndClear(&r_dx.device);
    }
}

TEST_F(RenderTargetTest, ShutdownReleasesEveryReferenceAndKeepsTheImageRecords)
{
    // Four samples are used so that the separate single-sample depth surface is made too and its
    // references are part of the count.
    MakeDevice(800, 600, D3DMULTISAMPLE_4_SAMPLES);
    R_InitRenderTargets();
    EXPECT_GT(faked3d::LiveObjects(), baseline);
    R_ShutdownRenderTargets();
    R_ReleaseAndClear(&r_dx.windows[0].swapChain);
    EXPECT_EQ(baseline, faked3d::LiveObjects());
    // The pointers must be null as well as released, because a second shutdown, such as the one in
    // TearDown, would otherwise release them again.
    for (const GfxRenderTarget &target : gfxRenderTargets)
    {
        EXPECT_EQ(nullptr, target.surface.color);
        EXPECT_EQ(nullptr, target.surface.depthStencil);
        EXPECT_EQ(nullptr, target.image);
    }
    // The image record outlives its texture: the name stays, while the map and the type are
    // cleared. Making the targets again can then fill the same record.
    EXPECT_STREQ("$resolved_scene", r_codeImages[R_CODE_IMAGE_RESOLVED_SCENE].name);
    EXPECT_EQ(nullptr, r_codeImages[R_CODE_IMAGE_RESOLVED_SCENE].texture.map);
    EXPECT_EQ(0, r_codeImages[R_CODE_IMAGE_RESOLVED_SCENE].mapType);
    // Made again, as after a reset.
    R_InitRenderTargets();
    EXPECT_NE(nullptr, Target(R_RENDERTARGET_PINGPONG_1).surface.color);
}

TEST_F(RenderTargetTest, ACopiedTargetHoldsItsOwnReferences)
{
    MakeDevice(640, 480);
    R_InitRenderTargets();
    IDirect3DSurface9 *color = Target(R_RENDERTARGET_RESOLVED_SCENE).surface.color;
    // COM has no call that reads a reference count, but Release returns the count that is left.
    // AddRef followed by Release therefore reads it without changing it.
    color->AddRef();
    ULONG before = color->Release();
    // Target 3 is a free destination here, as it is not made without NVIDIA hardware. The copy
    // must add one reference to the colour surface, because the shutdown in TearDown releases
    // source and copy separately.
    R_CopyRenderTarget(R_RENDERTARGET_SCENE_NV_NULLCOLOR, R_RENDERTARGET_RESOLVED_SCENE);
    color->AddRef();
    EXPECT_EQ(before + 1, color->Release());
}

TEST(RenderTargetFormatTest, FormatsAreDescribedInWords)
{
    static const struct
    {
        D3DFORMAT format;
        const char *text;
    } cases[] = {
        {D3DFMT_A8R8G8B8, "24-bit color with 8-bit alpha"},
        {D3DFMT_A8B8G8R8, "24-bit color with 8-bit alpha"},
        {D3DFMT_R5G6B5, "16-bit color"},
        {D3DFMT_A1R5G5B5, "15-bit color with 1-bit alpha"},
        {D3DFMT_D24S8, "24-bit depth with 8-bit stencil"},
        {D3DFMT_D15S1, "15-bit depth with 1-bit stencil"},
        {D3DFMT_D16, "16-bit depth without stencil"},
        {D3DFMT_D16_LOCKABLE, "16-bit depth without stencil"},
        {D3DFMT_D24X8, "24-bit depth without stencil"},
        {D3DFMT_X8R8G8B8, "unknown format 0x00000016"},
        {R_FORMAT_NULL, "unknown format 0x4c4c554e"},
    };
    // A format without a description gives its value as eight hexadecimal digits. D3DFMT_X8R8G8B8
    // is 22, hence 0x00000016, and the 'NULL' code has 'N' (0x4e) in its lowest byte, hence
    // 0x4c4c554e.
    for (const auto &c : cases)
        EXPECT_STREQ(c.text, R_FormatDescription(c.format)) << c.format;
}

TEST(RenderTargetTableTest, NamesAndFullTargetFlagsFollowTheIds)
{
    // Names are looked up by id, so checking the first, one early and the last entry notices a
    // table that has slipped against the enumeration.
    EXPECT_STREQ("R_RENDERTARGET_SAVED_SCREEN", r_renderTargetNames[0]);
    EXPECT_STREQ("R_RENDERTARGET_SCENE_NV_NULLCOLOR", r_renderTargetNames[3]);
    EXPECT_STREQ("R_RENDERTARGET_SHADOWMAP_SPOT", r_renderTargetNames[17]);
    // The ids not listed here must have the flag 0, which the comparison over the whole table
    // checks too.
    static const int full[] = {0, 4, 5, 8, 9, 11, 12, 13, 14, 15};
    int expected[R_RENDERTARGET_COUNT] = {};
    for (int id : full)
        expected[id] = 1;
    for (int id = 0; id < R_RENDERTARGET_COUNT; ++id)
        EXPECT_EQ(expected[id], r_renderTargetIsFull[id]) << id;
}

// GoogleTest runs suites whose names end in DeathTest before the others, which is the reason for a
// class of its own on top of the shared fixture.
class RenderTargetDeathTest : public RenderTargetTest
{
};

TEST_F(RenderTargetDeathTest, ATargetThatCannotBeMadeEndsStartUpNamingItAndTheError)
{
    // FailNext hits the next call of that name, so a row also fixes which target asks first: the
    // resolved scene for textures, the frame buffer for depth surfaces, the sun shadow map for
    // colour surfaces. FLOAT_Z is not the first texture, so its row refuses the R32F format
    // instead. The messages are regular expressions, hence the escaped brackets.
    static const struct
    {
        void (*refuse)();
        const char *message;
    } cases[] = {
        {[] { faked3d::FailNext("CreateTexture", E_OUTOFMEMORY); },
         "Couldn't create the texture of R_RENDERTARGET_RESOLVED_SCENE \\(1280 x 720\\): E_OUTOFMEMORY"},
        {[] { faked3d::SetFormatSupport(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3DERR_NOTAVAILABLE); },
         "Couldn't create the texture of R_RENDERTARGET_FLOAT_Z \\(1280 x 720\\): D3DERR_INVALIDCALL"},
        {[] { faked3d::FailNext("CreateDepthStencilSurface", D3DERR_OUTOFVIDEOMEMORY); },
         "Couldn't create the depth-stencil surface of R_RENDERTARGET_FRAME_BUFFER \\(1280 x 720\\): "
         "D3DERR_OUTOFVIDEOMEMORY"},
        {[] { faked3d::FailNext("CreateRenderTarget", D3DERR_OUTOFVIDEOMEMORY); },
         "Couldn't create the colour surface of R_RENDERTARGET_SHADOWMAP_SUN \\(1024 x 2048\\): "
         "D3DERR_OUTOFVIDEOMEMORY"},
        {[] { faked3d::FailNext("GetSwapChain", D3DERR_INVALIDCALL); },
         "Couldn't create the swap chain of R_RENDERTARGET_FRAME_BUFFER"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.message);
        // The block runs in a child process, so its device and its failure do not reach this one.
        // The refusal comes after MakeDevice, so that it strikes the targets and not the device.
        // The pattern is matched against stderr, which is why the console output is sent there.
        // Reaching exit(0) means no error was raised, and the predicate rejects that status.
        EXPECT_EXIT(
            {
                testconsole::SendStdoutToStderr();
                MakeDevice(1280, 720);
                c.refuse();
                R_InitRenderTargets();
                exit(0);
            },
            [](int status) { return status != 0; }, c.message);
    }
}

TEST_F(RenderTargetDeathTest, AShadowCookieDepthSurfaceThatCannotBeMadeIsFatal)
{
    // Every other depth surface has a format of its own.
    r_dx.depthStencilFormat = D3DFMT_D16;
    // The frame depth is D16 and the shadow maps use R32F with D24X8, so refusing D24FS8 and D24S8
    // touches the cookies' depth surface alone.
    r_dx.shadowMap = RShadowMapChoice{D3DFMT_R32F, D3DFMT_D24X8, R_SHADOW_TECH_FLOAT_Z, false, 0x61};
    // Both formats are refused so that neither can stand in for the other. The pattern stops after
    // the colon and leaves the error name open.
    EXPECT_EXIT(
        {
            testconsole::SendStdoutToStderr();
            MakeDevice(640, 480);
            faked3d::RefuseFormat(D3DFMT_D24FS8);
            faked3d::RefuseFormat(D3DFMT_D24S8);
            R_InitRenderTargets();
            exit(0);
        },
        [](int status) { return status != 0; }, "Couldn't create a 128 x 128 depth-stencil surface: ");
}
}   // namespace
