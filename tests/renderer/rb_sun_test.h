// A world with a sun and corona lights on the recording device: a view
// looking down +x whose view-projection puts the direction +x at the centre of
// the screen, the code materials of the sun and the coronas given the test's
// material, and occlusion-query answers scripted per query object.
#pragma once

#include <map>
#include <vector>

#include "renderer/backend/rb_frame.h"
#include "renderer/backend/rb_sun_local.h"
#include "renderer/material/r_material_build_local.h"
#include "tests/renderer/rb_draw_test.h"

namespace rbsuntest
{
// A scripted answer of one query object.
struct Answer
{
    HRESULT hr = S_OK;
    DWORD pixels = 0;
};

class SunTest : public rbdrawtest::DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        UseOnePassAndEmptyTess();
        s_self = this;
        for (int i = 0; i < R_CODE_MATERIAL_COUNT; ++i)
            savedCode[i] = rgp_codeMaterials[i];
        for (const char *name : {"$additive", "$additive_nodepth", "$glare_blind", "light_corona"})
            SetCodeMaterial(name, &mtl.material);
        faked3d::GetScript().occlusionResult = OnGetData;
        // Start-up's calibration failed on the fake (it answers 0 pixels);
        // these tests measure with queries against 256 pixels.
        savedFrames = r_dx.framesInFlight;
        R_ReleaseSunQueries();
        for (SunQueryState &record : r_sunQueryState)
            record = SunQueryState{};
        R_SetSunCalibrationForTest(256, false);
        UseFramesInFlight(1);
        R_ResetCoronaPassForTest();

        world = GfxWorld{};
        GfxSunSettings &sun = world.sun;
        sun.hasSun = 1;
        sun.spriteMaterial = nullptr;
        sun.flareMaterial = &other.material;
        sun.spriteSize = 16.0f;
        sun.flareMinHalfSize = 10.0f;
        sun.flareMaxHalfSize = 100.0f;
        sun.flareMinCos = 0.5f;
        sun.flareMaxCos = 0.9f;
        sun.flareMaxAlpha = 1.0f;
        sun.flareFadeInMs = 1000;
        sun.flareFadeOutMs = 1000;
        sun.sunDirection[0] = 1.0f;
        R_SetCurrentWorldForTest(&world);

        // Forward +x; clip x from world y, clip y from world z, w from x.
        viewParms = GfxViewParms{};
        GfxMatrix &m = viewParms.viewProjectionMatrix;
        m.m[1][0] = 1.0f;
        m.m[2][1] = 1.0f;
        m.m[0][2] = 0.5f;
        m.m[0][3] = 1.0f;
        viewParms.axis[0][0] = 1.0f;
        viewParms.axis[1][1] = 1.0f;
        viewParms.axis[2][2] = 1.0f;
        source->viewParms = &viewParms;
        source->renderTargetWidth = 640;
        source->renderTargetHeight = 480;
        source->sceneDef.time = 0;
        rb_frame.backEndFrameCount = 0;
        faked3d::ClearCalls();
    }

    void TearDown() override
    {
        faked3d::GetScript().occlusionResult = nullptr;
        RB_SetSunSightTraceForTest(nullptr);
        R_SetCurrentWorldForTest(nullptr);
        for (int i = 0; i < R_CODE_MATERIAL_COUNT; ++i)
            rgp_codeMaterials[i] = savedCode[i];
        source->viewParms = nullptr;
        R_SetSunCalibrationForTest(0, false);
        r_dx.framesInFlight = savedFrames;
        for (CoronaState &coronas : r_coronaState)
        {
            coronas.activeCount = coronas.candidateCount = 0;
            for (CoronaSlot &slot : coronas.active)
                R_ResetCoronaSlot(&slot);
            for (CoronaSlot &slot : coronas.candidates)
                R_ResetCoronaSlot(&slot);
        }
        s_self = nullptr;
        DrawTest::TearDown();
    }

    // Queries of both passes made again for that many frames in flight.
    static void UseFramesInFlight(unsigned frames)
    {
        R_ReleaseSunQueries();
        R_ReleaseCoronaQueries();
        r_dx.framesInFlight = frames;
        R_CreateSunQueries();
        R_CreateCoronaQueries();
    }

    static void SetCodeMaterial(const char *name, Material *material)
    {
        for (int i = 0; i < R_CODE_MATERIAL_COUNT; ++i)
        {
            if (strcmp(r_codeMaterialNames[i], name) == 0)
                rgp_codeMaterials[i] = material;
        }
    }

    // Every GetData of an occlusion query is logged with the frame; the
    // answer is the query's script, else the default answer.
    static HRESULT OnGetData(IDirect3DQuery9 *query, DWORD *pixels)
    {
        SunTest *self = s_self;
        self->reads.push_back({rb_frame.backEndFrameCount, query});
        auto it = self->answers.find(query);
        const Answer &answer = it != self->answers.end() ? it->second : self->defaultAnswer;
        *pixels = answer.pixels;
        return answer.hr;
    }

    // The frames in which the query was read.
    std::vector<unsigned> ReadFrames(IDirect3DQuery9 *query) const
    {
        std::vector<unsigned> frames;
        for (const Read &read : reads)
        {
            if (read.query == query)
                frames.push_back(read.frame);
        }
        return frames;
    }

    // One frame of the sun: the query after the decals, the effects after the
    // post effects, time advancing by dtMs first.
    void SunFrame(int dtMs = 50, float sunScale = 1.0f)
    {
        source->sceneDef.time += dtMs;
        source->viewParms = &viewParms;
        RB_QuerySunVisibility(0);
        source->viewParms = &viewParms;
        RB_DrawSunEffects(0, sunScale);
        ++rb_frame.backEndFrameCount;
    }

    struct Read
    {
        unsigned frame;
        IDirect3DQuery9 *query;
    };

    static SunTest *s_self;
    unsigned savedFrames = 1;
    Material *savedCode[R_CODE_MATERIAL_COUNT] = {};
    GfxWorld world = {};
    GfxViewParms viewParms = {};
    std::map<IDirect3DQuery9 *, Answer> answers;
    Answer defaultAnswer;
    std::vector<Read> reads;
};

inline SunTest *SunTest::s_self = nullptr;
} // namespace rbsuntest
