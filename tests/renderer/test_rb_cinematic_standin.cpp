// The stand-in video's quad: a loading screen drawn off the main thread
// before the video's planes exist adds no quad, which would only report
// the unset code textures.
#include <gtest/gtest.h>

#include <thread>

#include "renderer/r_backend_local.h"
#include "renderer/renderer.h"
#include "tests/renderer/r_cmd_list_test.h"

namespace
{
TEST(CinematicStandIn, NoQuadIsAddedBeforeTheVideosPlanesExist)
{
    RenderCmdList *list = cmdlisttest::FreshCommandList();
    ASSERT_NE(nullptr, list);
    const float white[4] = {1, 1, 1, 1};
    std::thread loadingScreen([&white] { R_AddCmdDrawFullTargetQuad(nullptr, 0, 0, 1, 1, white); });
    loadingScreen.join();
    EXPECT_EQ(0, list->used);
    R_ShutdownRenderCommands();
}
}   // namespace
