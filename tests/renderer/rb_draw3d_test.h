// A 3-D view in memory on the recording device: a frame with its draw
// records and one view whose five lists hold keys of hand-made materials,
// drawn through a recording tessellator table. Each tessellator call, each
// performance event and each device clear lands in one trace, in order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "renderer/backend/rb_draw3d_local.h"
#include "renderer/backend/rb_frame.h"
#include "renderer/material/r_material_build_local.h"
#include "renderer/material/r_material_registry_local.h"
#include "tests/renderer/rb_draw_test.h"

namespace rbdraw3dtest
{
using rbdrawtest::TestMaterial;

// Any id outside the table gives "none", so a trace line can be written even when no valid target
// is set.
inline const char *TargetName(int id)
{
    return id >= 0 && id < R_RENDERTARGET_COUNT ? r_renderTargetNames[id] : "none";
}

class View3DTest : public rbdrawtest::DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        UseOnePassAndEmptyTess();
        // The tessellator and event callbacks are plain functions without a user pointer and reach
        // the fixture through s_self, so it is set before they are installed.
        s_self = this;
        // The material list, draw method and multisample type are globals that the tests change;
        // the copies taken here let TearDown put them back.
        savedMaterials.assign(Material_RegisteredList(), Material_RegisteredList() + Material_RegisteredCount());
        savedMethod = gfxDrawMethod;
        savedMultiSample = r_dx.multiSampleType;
        frame.reset(new BackEndFrameData());
        draw.reset(new GfxFrameDrawData());
        // The frame only borrows the draw data and its views; the fixture's own pointer keeps them
        // alive.
        frame->draw = draw.get();
        frame->viewInfo = draw->views;
        frame->viewInfoCount = 1;
        for (uint8_t &t : draw->litTechTable)
            t = TECHNIQUE_LIT;
        view = &draw->views[0];
        view->sceneViewport = {0, 0, 640, 480};
        view->displayViewport = {0, 0, 640, 480};
        view->scissorViewport = {0, 0, 640, 480};
        // Each list starts with no keys and a count of 0, so a pass over it has nothing to draw
        // until SetList fills it. The two emissive lists get their own base technique just below.
        for (int i = 0; i < R_VIEW_LIST_COUNT; ++i)
            view->lists[i] = GfxDrawSurfListInfo{nullptr, 0, TECHNIQUE_LIT, view, 0, {}, nullptr, 1};
        view->lists[R_VIEW_LIST_EMISSIVE].baseTechType = TECHNIQUE_EMISSIVE;
        view->lists[R_VIEW_LIST_EMISSIVE_REFLECTED].baseTechType = TECHNIQUE_EMISSIVE_REFLECTED;
        // Every technique the passes ask for.
        AddAllTechniques(&mtl);
        // Material index 0, the default in EveryType, now means mtl.
        UseMaterials({&mtl.material});
        // Every surface type leads to Record, so no tessellator call escapes the trace.
        for (int i = 0; i < R_SURFTYPE_COUNT; ++i)
            table[i] = Record;
        RB_SetTessTableForTest(table);
        RB_SetPerfEventHookForTest(OnPerfEvent);
        gfxDrawMethod.drawScene = R_DRAW_METHOD_STANDARD;
        source->data = frame.get();
        view->frameData = frame.get();
        Dvar_SetBool(r_depthPrepass, true);
        Dvar_SetInt(r_clear, 0, DVAR_SOURCE_INTERNAL);
        // Comes last, so that the trace leaves out the calls made during set-up. It matches
        // seenCalls at 0: a test that clears the log again must also reset seenCalls, or Sync
        // skips new calls. With 10 seen and 4 new ones after a clear, its loop would start at 10
        // and find none.
        faked3d::ClearCalls();
    }

    void TearDown() override
    {
        // Both hooks go before s_self becomes null, since the callbacks use it without a check.
        RB_SetTessTableForTest(nullptr);
        RB_SetPerfEventHookForTest(nullptr);
        Material_SetRegisteredList(savedMaterials.data(), (int)savedMaterials.size());
        gfxDrawMethod = savedMethod;
        r_dx.multiSampleType = savedMultiSample;
        R_SetCurrentWorldForTest(nullptr);
        R_PixelCostBeginFrame(0, 1.0f);
        s_self = nullptr;
        DrawTest::TearDown();
    }

    static void AddAllTechniques(TestMaterial *m)
    {
        // All entries share one technique, so the tests tell passes apart by the technique type in
        // the state, not by the technique's address.
        const int types[] = {TECHNIQUE_DEPTH_PREPASS,      TECHNIQUE_BUILD_FLOAT_Z, TECHNIQUE_UNLIT,        TECHNIQUE_EMISSIVE,
                             TECHNIQUE_EMISSIVE_REFLECTED, TECHNIQUE_LIT,           TECHNIQUE_DEBUG_BUMPMAP};
        for (int t : types)
            m->set.techniques[t] = &m->tech.technique;
    }

    // The sorted material table: index i of a key is materials[i].
    void UseMaterials(const std::vector<Material *> &materials)
    {
        Material_SetRegisteredList(materials.data(), (int)materials.size());
    }

    // A list's keys (kept by the fixture).
    void SetList(int list, const std::vector<GfxDrawSurf> &keys)
    {
        // The keys are copied first and the view then points at the copy, so a caller may pass a
        // temporary. Changing the vector afterwards can move its storage; go through SetList again
        // so that pointer and count follow.
        lists[list] = keys;
        view->lists[list].drawSurfs = lists[list].data();
        view->lists[list].drawSurfCount = (int)keys.size();
    }

    // One key of each surface type, of material 0, in key order.
    static std::vector<GfxDrawSurf> EveryType(int material = 0, int sortClass = 0)
    {
        std::vector<GfxDrawSurf> keys;
        for (int type = 0; type < R_SURFTYPE_COUNT; ++type)
            keys.push_back(R_MakeDrawSurf(type, material, sortClass, 0, 0, 0, 0, type));
        return keys;
    }

    // Recognizes a list by the address of its keys, not by their contents, so two lists with equal
    // keys still get different names.
    std::string ListName(const GfxDrawSurfListInfo *info) const
    {
        static const char *const names[R_VIEW_LIST_COUNT] = {"lit", "litLate", "decal", "emissive", "reflected"};
        for (int i = 0; i < R_VIEW_LIST_COUNT; ++i)
        {
            // Empty vectors are passed over because their data() may be null, which would match
            // any list that has no keys.
            if (!lists[i].empty() && info->drawSurfs == lists[i].data())
                return names[i];
        }
        for (int i = 0; i < R_MAX_POINT_LIGHT_DRAWS; ++i)
        {
            if (!lightKeys.empty() && info->drawSurfs == lightKeys.data())
                return "light";
        }
        if (!shadowKeys.empty() && info->drawSurfs == shadowKeys.data())
            return "spot";
        return "other";
    }

    // The device's clears since the last look, into the trace.
    void Sync()
    {
        const std::vector<std::string> calls = faked3d::Calls();
        for (size_t i = seenCalls; i < calls.size(); ++i)
        {
            // Keeps only the text from "flags=" on: "Clear x flags=3" would be traced as "clear
            // flags=3". The space in the prefix leaves out calls whose names merely begin with
            // Clear.
            if (calls[i].compare(0, 6, "Clear ") == 0)
                trace.push_back("clear " + calls[i].substr(calls[i].find("flags=")));
        }
        seenCalls = calls.size();
    }

    static void OnPerfEvent(const char *name)
    {
        // Clears are logged by the device, apart from the trace. Fetching them before adding a
        // line puts them ahead of the event they preceded; Record does the same.
        s_self->Sync();
        s_self->trace.push_back(name ? std::string("+") + name : std::string("-"));
    }

    // Draws the batch's run of keys that agree in high word and fade.
    static int Record(const GfxTessContext *context)
    {
        View3DTest *self = s_self;
        self->Sync();
        // The first key is taken without a test, so the result is at least 1. With firstSurf 4,
        // and keys 5 and 6 continuing but 7 not, the count is 3. The loop has no bound of its own
        // and relies on RB_TessKeyContinues to refuse at the end of the list.
        int count = 1;
        while (RB_TessKeyContinues(context, context->firstSurf + count, R_DRAWSURF_LOW_FADE_MASK))
            ++count;
        const GfxDrawSurf key = context->info->drawSurfs[context->firstSurf];
        // The state is copied now because later batches overwrite it; the brace order must follow
        // the fields of Draw.
        self->draws.push_back({self->ListName(context->info), context->firstSurf, count, R_DrawSurfType(key),
                               context->state->techType, context->state->renderTargetId,
                               context->state->material,
                               context->source->input.consts[CONST_SRC_CODE_ALPHA_FADE][0]});
        // Reads the list name from the entry just added, so the push to draws has to come first.
        self->trace.push_back("draw " + self->draws.back().list + " tech " + std::to_string(context->state->techType) +
                              " on " + TargetName(context->state->renderTargetId));
        return count;
    }

    // The trace with each run of one draw line kept once.
    std::vector<std::string> Collapsed()
    {
        // Collects clears made after the last draw or event, which no callback would fetch.
        Sync();
        std::vector<std::string> out;
        for (const std::string &line : trace)
        {
            // Only neighboring equal draw lines merge: "draw a", "draw a", "-", "-" becomes "draw
            // a", "-", "-". Repeated clears and events stay, as their number matters.
            if (out.empty() || out.back() != line || line.compare(0, 5, "draw ") != 0)
                out.push_back(line);
        }
        return out;
    }

    struct Draw
    {
        std::string list;
        int first;
        int count;
        int surfType;
        int techType;
        int target;
        const Material *material;
        float alphaFade;
    };

    static View3DTest *s_self;
    std::unique_ptr<BackEndFrameData> frame;
    std::unique_ptr<GfxFrameDrawData> draw;
    GfxViewInfo *view = nullptr;
    std::vector<GfxDrawSurf> lists[R_VIEW_LIST_COUNT];
    // Keys for light and spot shadow lists, filled by the tests that need them. ListName compares
    // their storage address, so they must not grow once a list points at them.
    std::vector<GfxDrawSurf> lightKeys;
    std::vector<GfxDrawSurf> shadowKeys;
    RB_TessFunc table[R_SURFTYPE_COUNT] = {};
    std::vector<Material *> savedMaterials;
    GfxDrawMethod savedMethod = {};
    D3DMULTISAMPLE_TYPE savedMultiSample = D3DMULTISAMPLE_NONE;
    std::vector<std::string> trace;
    std::vector<Draw> draws;
    // How many entries of the device's call log Sync has already looked at.
    size_t seenCalls = 0;
};

// Inline, so that several test sources can include this header and still share one pointer.
inline View3DTest *View3DTest::s_self = nullptr;
} // namespace rbdraw3dtest
