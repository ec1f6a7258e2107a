// The server trace reaches the server's copy of the props: point traces stop
// at brush props, locational point traces (bullets) also at model props, and
// box traces pass them all.
#include "tests/dynent/dynent_test_support.h"

#include "server/server.h"

using namespace dynenttest;

namespace
{
std::string Prop(const std::string &model, const std::string &origin)
{
    // Inline brush models are named by a star and a number, such as "*1"; that first character
    // picks the entity class.
    return Entity(model[0] == '*' ? "dyn_brushmodel" : "dyn_model", {{"model", model}, {"origin", origin}});
}

TEST_F(DynEntTest, ServerPointTracesStopAtServerPropsAndBoxTracesPassThem)
{
    AddModel("crate");
    cmtest::Raised raised = Load(Prop("crate", "1000 0 0") + Prop("*1", "-1000 0 0"));
    ASSERT_EQ(raised.code, -1) << raised.message;
    SV_ClearWorld();
    // The props are linked by hand into emptied server trees, so this test does not depend on
    // DynEntSv_InitEntities.
    DynEnt_ClearCollWorld(DYNENT_TREE_SERVER_MODEL);
    DynEnt_ClearCollWorld(DYNENT_TREE_SERVER_BRUSH);
    DynEntSv_LinkEntity(DYNENT_LIST_MODEL, 0);
    DynEntSv_LinkEntity(DYNENT_LIST_BRUSH, 0);

    Vec3 bmins, bmaxs;
    CM_ModelBounds(1, &bmins.x, &bmaxs.x);
    // The model's bounds are local, so the prop's origin of -1000 is added in x; y and z have
    // origin 0.
    Vec3 brushCenter = {-1000 + (bmins.x + bmaxs.x) / 2, (bmins.y + bmaxs.y) / 2, (bmins.z + bmaxs.z) / 2};
    // Added to and taken from the centre, this puts both ends at least 100 units outside the prop
    // along y.
    Vec3 across = {0, bmaxs.y - bmins.y + 100, 0};
    const Vec3 crateFrom = {1000.1f, 0.1f, 100}, crateTo = {1000.1f, 0.1f, -100};
    struct Case
    {
        const char *what;
        Vec3 from, to;
        // Half the side of the traced cube: 0 makes a point trace, 2 a box 4 units wide.
        float half;
        int locational;
        int kind;
    } cases[] = {
        {"point through the brush prop", Vec3Sub(brushCenter, across), Vec3Add(brushCenter, across), 0, 0,
         CM_TRACE_HIT_DYNENT_BRUSH},
        {"box through the brush prop", Vec3Sub(brushCenter, across), Vec3Add(brushCenter, across), 2, 0,
         CM_TRACE_HIT_NONE},
        {"locational point onto the model prop", crateFrom, crateTo, 0, 1, CM_TRACE_HIT_DYNENT_MODEL},
        {"plain point onto the model prop", crateFrom, crateTo, 0, 0, CM_TRACE_HIT_NONE},
        {"locational box onto the model prop", crateFrom, crateTo, 2, 1, CM_TRACE_HIT_NONE},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        TraceIgnoreParams ignore;
        SV_InitTraceIgnore(&ignore, ENTITYNUM_NONE);
        Vec3 mins = {-c.half, -c.half, -c.half}, maxs = {c.half, c.half, c.half};
        TraceResult result;
        SV_Trace(&result, c.from, mins, maxs, c.to, &ignore, -1, c.locational, nullptr, 0, nullptr, 0);
        EXPECT_EQ(result.hitType, c.kind);
        if (c.kind == CM_TRACE_HIT_NONE)
        {
            EXPECT_EQ(result.fraction, 1.0f);
            continue;
        }
        // The brush prop's centre lies at exactly half the way, so a hit on its near face comes
        // earlier. The crate's top at 32 is met at (100 - 32) / 200 = 0.34.
        EXPECT_LT(result.fraction, 0.5f);
        EXPECT_EQ(result.hitId, 0);
        EXPECT_EQ(CM_TraceGetHitEntityNum(&result), CM_ENTITYNUM_WORLD) << "a prop counts as the world";
    }
}
}   // namespace
