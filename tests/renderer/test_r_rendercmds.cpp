// The render command lists: the room of ordinary and reserved requests, what a
// full list still takes, and the swap between the two frame buffers.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <vector>

#include "renderer/r_backend_local.h"
#include "renderer/r_scene_local.h"
#include "tests/renderer/r_cmd_list_test.h"

namespace
{
// Exercises the renderer's global frame state directly and reads back what each call leaves in it.
// The command list tests ask for room in one list and check its used count, last command and raw
// bytes. The swap tests plant values in r_handoff and r_buffers, call R_SwapFrameData and check
// which of two sets is current and what was reset. The scratch test compares the frame data with
// the page states Windows reports. The sphere culling test at the end needs none of this state and
// runs without the fixture.
const int kCapacity = 98304;
// Ordinary requests may fill 98304 - 8192 = 90112 bytes. Both sizes are written out as numbers, so
// the expectations below have to change with the list's real sizes.
const int kReserve = 8192;

class RenderCmdsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = cmdlisttest::FreshCommandList();
        ASSERT_NE(nullptr, list);
    }

    // A failing ASSERT returns only from the test body and gtest still calls this, so the global
    // command state is shut down before the next test.
    void TearDown() override { R_ShutdownRenderCommands(); }

    // The ids of the list from its start up to and including the end of list.
    std::vector<int> Ids() const
    {
        // Walks the raw bytes from header to header, so it relies on each placed command having
        // its byteCount filled in. The id is stored before the size is tested, which keeps a final
        // command of size 0 in the result; without the break such a size would never advance the
        // walk.
        std::vector<int> ids;
        for (const uint8_t *at = list->cmds; at < list->cmds + list->used;)
        {
            const RenderCmdHeader *cmd = (const RenderCmdHeader *)at;
            ids.push_back(cmd->id);
            if (cmd->byteCount == 0)
                break;
            at += cmd->byteCount;
        }
        return ids;
    }

    // Fills the ordinary room with 44-byte commands of id 6 until a request fails.
    int FillOrdinary()
    {
        // 90112 / 44 is exactly 2048, so the ordinary room ends up full to the last byte and even
        // a 4-byte ordinary request would fail. Another command size could leave a gap that a
        // small command still fits.
        int placed = 0;
        while (RenderCmdHeader *cmd = (RenderCmdHeader *)R_GetCommandBuffer(44))
        {
            cmd->id = RC_STRETCH_PIC;
            cmd->byteCount = 44;
            ++placed;
        }
        return placed;
    }

    // Fetched once in SetUp and not updated by a swap, which is why the swap tests read r_handoff
    // instead.
    RenderCmdList *list = nullptr;
};

TEST_F(RenderCmdsTest, OrdinaryRequestsStopShortOfTheReserveAndForgetTheLastCommand)
{
    // Takes 90108 bytes, so the next 4 land exactly on the 90112 limit, which is still allowed.
    // The request after that fails, clears lastCmd and leaves used unchanged.
    void *first = R_GetCommandBuffer(kCapacity - kReserve - 4);
    ASSERT_EQ(list->cmds, first);
    EXPECT_EQ((RenderCmdHeader *)first, list->lastCmd);
    void *second = R_GetCommandBuffer(4);
    ASSERT_EQ(list->cmds + kCapacity - kReserve - 4, second);
    EXPECT_EQ((RenderCmdHeader *)second, list->lastCmd);
    EXPECT_EQ(nullptr, R_GetCommandBuffer(4));
    EXPECT_EQ(nullptr, list->lastCmd);
    EXPECT_EQ(kCapacity - kReserve, list->used);
}

TEST_F(RenderCmdsTest, ReservedRequestsLeaveTheOrdinaryRoomAsItWas)
{
    // After these 28 bytes, the full ordinary request brings the list to 90140 bytes, beyond
    // 90112. It succeeds only because reserved bytes are not counted against the ordinary room.
    ASSERT_NE(nullptr, R_GetReservedCommandBuffer(28));
    EXPECT_EQ(28, list->reservedUsed);
    // The ordinary room is still capacity - reserve.
    EXPECT_NE(nullptr, R_GetCommandBuffer(kCapacity - kReserve));
    EXPECT_EQ(nullptr, R_GetCommandBuffer(4));
}

TEST_F(RenderCmdsTest, ReservedRequestsFailOnlyWhenTheWholeListIsUsed)
{
    ASSERT_NE(nullptr, R_GetCommandBuffer(kCapacity - kReserve));
    // 90112 + 8188 leaves 4 bytes, and the next request takes them to reach 98304 exactly.
    ASSERT_NE(nullptr, R_GetReservedCommandBuffer(kReserve - 4));
    EXPECT_NE(nullptr, R_GetReservedCommandBuffer(4));
    EXPECT_EQ(kCapacity, list->used);
    EXPECT_EQ(nullptr, R_GetReservedCommandBuffer(4));
    EXPECT_EQ(nullptr, list->lastCmd);
    EXPECT_EQ(kCapacity, list->used);
}

TEST_F(RenderCmdsTest, AFullListKeepsTheEndOfListTheCaptureAndTheClearAndDropsTheProjection)
{
    int placed = FillOrdinary();
    ASSERT_EQ((kCapacity - kReserve) / 44, placed);
    R_AddCmdSetScreenProjection();
    EXPECT_EQ(nullptr, list->lastCmd);
    R_AddCmdCaptureFrame(3);
    R_AddCmdClearScreen();
    R_AddCmdEndOfList();

    std::vector<int> ids = Ids();
    // 2048 + 3 ids show that the refused projection left no partial command behind.
    ASSERT_EQ((size_t)placed + 3, ids.size());
    EXPECT_EQ(std::vector<int>({RC_CAPTURE_FRAME, RC_CLEAR_SCREEN, RC_END_OF_LIST}),
              std::vector<int>(ids.end() - 3, ids.end()));
    // The tail starts at byte 2048 * 44 = 90112. The capture command takes 8 bytes, so the clear
    // follows at tail + 8.
    const uint8_t *tail = list->cmds + placed * 44;
    EXPECT_EQ(3, ((const GfxCmdCaptureFrame *)tail)->slot);
    const GfxCmdClearScreen *clear = (const GfxCmdClearScreen *)(tail + 8);
    EXPECT_EQ(R_CLEAR_COLOR_BIT, clear->whichToClear);
    EXPECT_EQ(0, clear->stencil);
    EXPECT_EQ(1.0f, clear->depth);
    EXPECT_EQ(0.0f, clear->color[0]);
    EXPECT_EQ(1.0f, clear->color[3]);
}

TEST_F(RenderCmdsTest, ARoomyListTakesTheProjectionWithModeTwoD)
{
    R_AddCmdSetScreenProjection();
    ASSERT_NE(nullptr, list->lastCmd);
    const GfxCmdProjection *cmd = (const GfxCmdProjection *)list->cmds;
    EXPECT_EQ(RC_PROJECTION, cmd->header.id);
    EXPECT_EQ(8, cmd->header.byteCount);
    EXPECT_EQ(R_PROJECTION_2D, cmd->mode);
    // The projection draws on the ordinary room, which is why a full list drops it.
    EXPECT_EQ(0, list->reservedUsed);
}

TEST_F(RenderCmdsTest, TheSwapAlternatesTheBuffersAndStartsTheNextEmpty)
{
    BackEndFrameData *first = r_handoff.backEndData;
    unsigned count = r_handoff.frameCount;
    // These leftovers must survive until the second swap makes this buffer current again, since
    // that is the swap that resets it.
    first->execStart = first->cmds->cmds;
    first->smcUploadCount = 5;
    R_SwapFrameData();
    BackEndFrameData *second = r_handoff.backEndData;
    ASSERT_NE(first, second);
    EXPECT_NE(first->cmds, second->cmds);
    EXPECT_EQ(second->cmds, r_handoff.currentCmdList);
    EXPECT_EQ(count + 1, second->frameCount);
    EXPECT_EQ(nullptr, second->execStart);
    R_SwapFrameData();
    EXPECT_EQ(first, r_handoff.backEndData);
    EXPECT_EQ(count + 2, first->frameCount);
    EXPECT_EQ(nullptr, first->execStart);
    EXPECT_EQ(0, first->smcUploadCount);
}

TEST_F(RenderCmdsTest, TheSwapTurnsThePerFrameIndexBufferRing)
{
    IDirect3DIndexBuffer9 *buffers[2] = {(IDirect3DIndexBuffer9 *)0x1000, (IDirect3DIndexBuffer9 *)0x2000};
    r_buffers.frameIb[0].buffer = buffers[0];
    r_buffers.frameIb[1].buffer = buffers[1];
    // Three swaps cover both directions of the turn, 0 to 1 and 1 to 0.
    for (int swap = 0; swap < 3; ++swap)
    {
        int before = r_buffers.frameIbIndex;
        R_SwapFrameData();
        ASSERT_EQ(before ^ 1, r_buffers.frameIbIndex);
        EXPECT_EQ(&r_buffers.frameIb[r_buffers.frameIbIndex], r_buffers.currentFrameIb);
        EXPECT_EQ(buffers[r_buffers.frameIbIndex], r_handoff.backEndData->pretessIndexBuffer);
    }
    // The pointers are made-up addresses in global state, so they must be gone before anything
    // later treats them as real buffers.
    r_buffers.frameIb[0].buffer = r_buffers.frameIb[1].buffer = nullptr;
    r_buffers.currentFrameIb = nullptr;
}
// Each frame skins into the other cache buffer than the frame the back end
// draws, from its start, and draws its cached surfaces from that buffer.
TEST_F(RenderCmdsTest, TheSwapHandsEachFrameTheOtherSkinnedCacheBufferEmpty)
{
    void *buffers[2] = {(void *)0x3000, (void *)0x4000};
    for (int i = 0; i < 2; ++i)
    {
        r_buffers.skinnedCacheVb[i].buffer = buffers[i];
        r_buffers.skinnedCacheVb[i].used = 1000 + i;
    }
    const DynamicBufferState *previous = nullptr;
    // The third swap returns to the buffer of the first, whose used count is 500 by then, so
    // reading 0 shows that the reset happens on handing out.
    for (int swap = 0; swap < 3; ++swap)
    {
        R_SwapFrameData();
        const BackEndFrameData *data = r_handoff.backEndData;
        const DynamicBufferState *mine = data->skinnedCacheBuffer;
        ASSERT_TRUE(mine == &r_buffers.skinnedCacheVb[0] || mine == &r_buffers.skinnedCacheVb[1]);
        EXPECT_NE(previous, mine);
        EXPECT_EQ(0, mine->used);
        EXPECT_EQ(mine->buffer, (void *)data->draw->skinCacheVb);
        // The buffer the back end still draws keeps what was skinned into it.
        if (previous)
        {
            EXPECT_EQ(500, previous->used);
        }
        // Stands in for the skinning of a frame.
        const_cast<DynamicBufferState *>(mine)->used = 500;
        previous = mine;
    }
    for (DynamicBufferState &state : r_buffers.skinnedCacheVb)
        state = DynamicBufferState{};
    for (int i = 0; i < 2; ++i)
        R_GetFrameData(i)->draw->skinCacheVb = nullptr;
}

// The state of the pages at an address and how far that state runs.
MEMORY_BASIC_INFORMATION PagesAt(const void *address)
{
    // Zeroed first, so a failed query yields a State that equals none of the MEM_ values compared
    // here.
    MEMORY_BASIC_INFORMATION info = {};
    VirtualQuery(address, &info, sizeof(info));
    return info;
}

TEST_F(RenderCmdsTest, TheSkinScratchIsReservedOnceAndTheSwapGivesBackOnlyItsCommittedPages)
{
    // kUsed is a whole number of pages, so the committed region's size can be compared exactly.
    const SIZE_T kRange = 6 * 1024 * 1024, kUsed = 3 * 65536;
    R_ReserveFrameScratch();
    BackEndFrameData *current = r_handoff.backEndData;
    // Two swaps reach both frame buffers and leave the first one current again.
    R_SwapFrameData();
    BackEndFrameData *next = r_handoff.backEndData;
    R_SwapFrameData();
    ASSERT_NE(nullptr, current->skinScratch);
    ASSERT_NE(nullptr, next->skinScratch);
    EXPECT_EQ((SIZE_T)MEM_RESERVE, PagesAt(current->skinScratch).State);
    EXPECT_EQ(kRange, PagesAt(current->skinScratch).RegionSize);

    // The scene commits the pages its skinned vertices take in both buffers.
    void *scratch[2] = {current->skinScratch, next->skinScratch};
    for (BackEndFrameData *data : {current, next})
    {
        ASSERT_NE(nullptr, VirtualAlloc(data->skinScratch, kUsed, MEM_COMMIT, PAGE_READWRITE));
        data->skinScratchCommitted = (int)kUsed;
        memset(data->skinScratch, 0x5a, kUsed);
    }
    // A second reservation keeps the ranges and what is committed in them.
    R_ReserveFrameScratch();
    EXPECT_EQ(scratch[0], current->skinScratch);
    EXPECT_EQ((SIZE_T)MEM_COMMIT, PagesAt(current->skinScratch).State);

    R_SwapFrameData();
    ASSERT_EQ(next, r_handoff.backEndData);
    EXPECT_EQ(scratch[1], next->skinScratch);
    EXPECT_EQ(0, next->skinScratchCommitted);
    MEMORY_BASIC_INFORMATION pages = PagesAt(next->skinScratch);
    EXPECT_EQ((SIZE_T)MEM_RESERVE, pages.State);
    EXPECT_EQ(kRange, pages.RegionSize);
    // The buffer the back end may still execute keeps its pages.
    EXPECT_EQ((SIZE_T)MEM_COMMIT, PagesAt(current->skinScratch).State);
    EXPECT_EQ(kUsed, PagesAt(current->skinScratch).RegionSize);
    EXPECT_EQ(0x5a, ((const uint8_t *)current->skinScratch)[kUsed - 1]);

    R_ReleaseFrameScratch();
    EXPECT_EQ(nullptr, current->skinScratch);
    EXPECT_EQ(nullptr, next->skinScratch);
    EXPECT_EQ(0, current->skinScratchCommitted);
    // The release clears the fields, so the old addresses come from the saved copies.
    EXPECT_EQ((SIZE_T)MEM_FREE, PagesAt(scratch[0]).State);
    EXPECT_EQ((SIZE_T)MEM_FREE, PagesAt(scratch[1]).State);
}
// A plane's distance is normal · centre plus its constant, and a sphere is culled when that is
// less than minus the radius. For y = 12.5 the second plane gives -12.5 + 10 = -2.5, below -2, so
// it is culled; at x = -2 with radius 2 the values are equal and it stays.
TEST(CullSphereTest, ASphereIsCulledOnlyWhenWhollyBehindOnePlane)
{
    // x >= 0 and y <= 10.
    const CullPlane planes[2] = {{{1.0f, 0.0f, 0.0f}, 0.0f, 7}, {{0.0f, -1.0f, 0.0f}, 10.0f, 7}};
    struct Case
    {
        float centre[3];
        float radius;
        // Planes are taken from the front of the array, so 1 leaves out the y plane; zero or a
        // negative count culls nothing.
        int count;
        bool culled;
    };
    const Case cases[] = {
        {{5.0f, 0.0f, 0.0f}, 1.0f, 2, false},    // in front of both
        {{-2.0f, 0.0f, 0.0f}, 1.0f, 2, true},    // behind the first
        {{-2.0f, 0.0f, 0.0f}, 3.0f, 2, false},   // crosses it
        {{-2.0f, 0.0f, 0.0f}, 2.0f, 2, false},   // touches it
        {{0.0f, 12.5f, 0.0f}, 2.0f, 2, true},    // behind the second only
        {{0.0f, 12.5f, 0.0f}, 2.0f, 1, false},   // which is not counted
        {{-9.0f, 0.0f, 0.0f}, 1.0f, 0, false},   // no planes
        {{-9.0f, 0.0f, 0.0f}, 1.0f, -1, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.centre[0] << "," << c.centre[1] << " r " << c.radius << " n " << c.count);
        EXPECT_EQ(c.culled, R_CullSphereByPlanes(c.centre, c.radius, planes, c.count));
    }
}
} // namespace
