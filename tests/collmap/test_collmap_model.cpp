// Collision maps of models loaded from loose files, and entity traces
// through the thread's temporary collision-map model.
#include "tests/animation/model_test_support.h"
#include "tests/collision/cm_trace_worlds.h"
#include "tests/collmap/collmap_test_support.h"

namespace
{
using cmtest::Fresh;
using cmtest::V;
using collmaptest::P;

void *HunkAlloc(int size)
{
    return Hunk_AllocLow(size);
}

class CollmapModelTest : public cmtest::TraceTest
{
protected:
    void SetUp() override
    {
        TraceTest::SetUp();
        PhysCollmap_SetFileHooks(cmtest::ReadModelFile, cmtest::FreeModelFile);
    }
    void TearDown() override
    {
        PhysCollmap_SetFileHooks(nullptr, nullptr);
        TraceTest::TearDown();
    }
    static void AddModel(const std::string &name)
    {
        mw::SurfsFile surfs;
        surfs.surfs = {modeltest::Square()};
        mw::ModelFile model = modeltest::SimpleModel(name, modeltest::TwoBones());
        cmtest::g_modelFiles["xmodel/" + name] = mw::WriteModel(model);
        cmtest::g_modelFiles["xmodelparts/" + model.lods[0].name] = mw::WriteParts(modeltest::TwoBones());
        cmtest::g_modelFiles["xmodelsurfs/" + model.lods[0].name] = mw::WriteSurfs(surfs);
    }
};

TEST_F(CollmapModelTest, LooseModelGetsBothMapsAndEntityTracesHitItsCollmap)
{
    AddModel("crate");
    cmtest::g_modelFiles["phys_collmaps/crate.map"] = collmaptest::BrushFile({cw::BoxBrush(P(-8, -8, -8), P(8, 8, 8))});
    // A box before the brush: the trace list walks whole primitives and
    // passes over those without a brush.
    cw::CollmapFile traced;
    cw::Box box;
    box.halfLengths = P(30, 30, 30);
    traced.primitives.push_back(cw::BoxPrimitive(box));
    traced.primitives.push_back(cw::BrushPrimitive(cw::BoxBrush(P(-4, -4, -4), P(4, 4, 4))));
    cmtest::g_modelFiles["collmaps/crate.map"] = cw::WriteCollmap(traced);

    XModel *model = XModelLoad("crate", HunkAlloc, HunkAlloc);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->physCollmap, nullptr);
    ASSERT_NE(model->collmap, nullptr);
    EXPECT_EQ(model->physCollmap->count, 1u);
    EXPECT_EQ(model->physCollmap->geoms[0].brush->brush.maxs.x, 8.0f);
    ASSERT_EQ(model->collmap->count, 2u);
    EXPECT_EQ(model->collmap->geoms[0].type, PHYS_COLLMAP_BOX);

    Load(cmtest::RoomLayout());
    ClipHandle handle = CM_TempCollmapModel(PhysCollmap_TraceList(model->collmap));
    EXPECT_EQ(handle, (ClipHandle)CM_TEMP_COLLMAP_HANDLE);
    // The entity stands at (100, 0, 50); the trace runs along +x into its
    // brush's face at x = 96.
    TraceResult hit = Fresh();
    CM_TransformedBoxTrace(&hit, V(50, 0, 50), V(150, 0, 50), V(0, 0, 0), V(0, 0, 0), handle, 1, V(100, 0, 50),
                           V(0, 0, 0));
    EXPECT_NEAR(hit.fraction, 0.46f, 0.01f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-5f);
    // Turned a quarter about z the brush still stands in the way; beside it
    // nothing is hit (the box is not traced).
    TraceResult turned = Fresh();
    CM_TransformedBoxTrace(&turned, V(50, 0, 50), V(150, 0, 50), V(0, 0, 0), V(0, 0, 0), handle, 1, V(100, 0, 50),
                           V(0, 90, 0));
    EXPECT_NEAR(turned.fraction, 0.46f, 0.01f);
    TraceResult beside = Fresh();
    CM_TransformedBoxTrace(&beside, V(50, 10, 50), V(150, 10, 50), V(0, 0, 0), V(0, 0, 0), handle, 1, V(100, 0, 50),
                           V(0, 0, 0));
    EXPECT_EQ(beside.fraction, 1.0f);
    // Sight tests see the brush as the collision-map model's blocker.
    EXPECT_EQ(CM_BoxSightTrace(0, V(-50, 0, 0), V(50, 0, 0), V(0, 0, 0), V(0, 0, 0), handle, 1), -1);
    EXPECT_EQ(CM_BoxSightTrace(0, V(-50, 10, 0), V(50, 10, 0), V(0, 0, 0), V(0, 0, 0), handle, 1), 0);
}

TEST_F(CollmapModelTest, ModelWithoutMapFilesHasNone)
{
    AddModel("plain");
    XModel *model = XModelLoad("plain", HunkAlloc, HunkAlloc);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->physCollmap, nullptr);
    EXPECT_EQ(model->collmap, nullptr);
}
}   // namespace
