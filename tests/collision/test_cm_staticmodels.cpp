// The default game folder's test level with the game folder's own model
// files: its static models are real models, placed by their collision
// bounds, not left out.
#include <math.h>

#include <fstream>
#include <sstream>

#include "tests/collision/cm_test_support.h"

using namespace cmtest;

namespace
{
class GameFolderModelsTest : public CollisionTest
{
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        XModel_SetFileHooks(ReadBuiltModelFile, FreeModelFile);
    }
};

TEST_F(GameFolderModelsTest, TestLevelStaticModelsAreTheModelFiles)
{
    std::ifstream in(std::string(VRN_GAME_DIR) + "/main_shared/maps/proving_ground.d3dbsp", std::ios::binary);
    ASSERT_TRUE(in) << "the build puts the test level in the game folder";
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string data = bytes.str();
    Raised raised = LoadClipMap(std::vector<uint8_t>(data.begin(), data.end()), "proving_ground");
    ASSERT_EQ(raised.code, -1) << raised.message;

    ASSERT_EQ(cm_clipMap.numStaticModels, 3);
    const StaticModel *models = cm_clipMap.staticModelList;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(models[i].xmodel, nullptr);
        EXPECT_FALSE(XModelBad(models[i].xmodel)) << i;
        EXPECT_GT(models[i].xmodel->numCollSurfs, 0) << i;
    }
    EXPECT_STREQ(models[0].xmodel->name, "crate");
    EXPECT_EQ(models[1].xmodel, models[0].xmodel);     // one record for both crates
    EXPECT_STREQ(models[2].xmodel->name, "barrel");

    // Each placed by its collision box (grown by the loader's 0.001), turned
    // and scaled as the level says.
    const float pad = 0.001f;
    auto turnedHalf = [](float half, float yawDegrees, float scale) {
        float yaw = yawDegrees * 3.14159265f / 180.0f;
        return scale * half * (fabsf(cosf(yaw)) + fabsf(sinf(yaw)));
    };
    struct Case
    {
        Vec3 mins, maxs;
    } cases[] = {
        {{256 - 16 - pad, -256 - 16 - pad, -pad}, {256 + 16 + pad, -256 + 16 + pad, 32 + pad}},
        {{288 - turnedHalf(16 + pad, 30, 1.5f), -192 - turnedHalf(16 + pad, 30, 1.5f), -1.5f * pad},
         {288 + turnedHalf(16 + pad, 30, 1.5f), -192 + turnedHalf(16 + pad, 30, 1.5f), 1.5f * (32 + pad)}},
        {{-256 - 12 - pad, 128 - 12 - pad, -pad}, {-256 + 12 + pad, 128 + 12 + pad, 40 + pad}},
    };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(models[i].absmin[k], cases[i].mins[k], 1e-3);
            EXPECT_NEAR(models[i].absmax[k], cases[i].maxs[k], 1e-3);
        }
    }
    // The render bounds come from the same files: the barrel's drum.
    EXPECT_FLOAT_EQ(models[2].xmodel->mins.x, -12);
    EXPECT_FLOAT_EQ(models[2].xmodel->maxs.z, 40);
}
} // namespace

namespace
{
// The area sectors chain static models by index + 1 in 16 bits: a map with
// more models than those links can name is refused, not linked into lists
// that would lose its models or loop over them.
TEST_F(GameFolderModelsTest, StaticModelsPastTheSixteenBitListsAreRefused)
{
    auto load = [this](int crates)
    {
        mapwriter::World w = ReorderedTreesWorld();
        for (int i = 0; i < crates; ++i)
            w.entities += "{\n\"classname\" \"misc_model\"\n\"model\" \"crate\"\n}\n";
        return LoadClipMap(mapwriter::BuildDirectory(31, mapwriter::WorldLumps(w, 31)), "mp_models");
    };
    ASSERT_EQ(load(0).code, -1);
    const int own = cm_clipMap.numStaticModels;   // the world's own
    Com_FreeBsp();
    for (int count : {65535, 65536})
    {
        SCOPED_TRACE(count);
        Raised raised = load(count - own);
        if (count == 65535)
        {
            ASSERT_EQ(raised.code, -1) << raised.message;
            EXPECT_EQ(cm_clipMap.numStaticModels, count);
        }
        else
        {
            EXPECT_EQ(raised.code, ERR_DROP);
            EXPECT_NE(raised.message.find("CM_LoadMap: 65536 static models in map mp_models, more than 65535"),
                      std::string::npos)
                << raised.message;
        }
        Com_FreeBsp();
    }
}
}   // namespace
