// The image name table: the hash and its probing, the code images that
// survive a shutdown, the memory totals of a release and the refusal of an
// image beyond the table's size.
#include "tests/renderer/r_image_test.h"

#include "renderer/backend/rb_frame.h"
#include "renderer/image/r_image_local.h"
#include "renderer/material/r_material_local.h"

#include <stdio.h>

#include <set>

namespace
{
using ImageTableTest = rimagetest::ImageTest;

// Two names of one slot, found by trying.
void TwoNamesOfOneSlot(char first[16], char second[16])
{
    // The first name stays fixed and only the second varies, so the search has no upper bound and
    // ends when some number brings the second name to the slot of img0. By the hash formula below,
    // img0 itself lands in slot 595.
    snprintf(first, 16, "img0");
    int slot = R_HashImageName(first);
    for (int i = 1;; ++i)
    {
        snprintf(second, 16, "img%d", i);
        if (R_HashImageName(second) == slot)
            return;
    }
}

TEST_F(ImageTableTest, CollidingNamesTakeTheNextSlotAndOnlyCodeImagesOutliveShutdown)
{
    Start();
    EXPECT_EQ(0, R_HashImageName(""));
    // h = (h * 33) ^ c, the characters signed.
    EXPECT_EQ((int)(((('a' * 33u) ^ 'b') * 33u ^ (unsigned)-23) & 0x7FF), R_HashImageName("ab\xe9"));

    char first[16], second[16];
    TwoNamesOfOneSlot(first, second);
    GfxImage *a = R_AllocImage(first, R_IMAGE_SOURCE_FILE, 2, 3);
    GfxImage *b = R_AllocImage(second, R_IMAGE_SOURCE_FILE, 2, 3);
    int slot = R_HashImageName(first);
    int slotA = -1, slotB = -1;
    for (int i = 0; i < R_MAX_IMAGES; ++i)
    {
        if (r_imageHashTable[i] == a)
            slotA = i;
        if (r_imageHashTable[i] == b)
            slotB = i;
    }
    // The table may already hold other images, so the first name can itself be pushed past its
    // hash slot; only the distance of the second name from the first is exact. The mask wraps slot
    // 2047 to 0.
    EXPECT_LE(slot, slotA);
    EXPECT_EQ((slotA + 1) & 0x7FF, slotB);
    EXPECT_EQ(a, R_FindImageByName(first));
    EXPECT_EQ(b, R_FindImageByName(second));
    EXPECT_STREQ(second, b->name);
    // The name is stored directly behind the structure, so b + 1 is the address of its first
    // character.
    EXPECT_EQ((const char *)(b + 1), b->name);
    EXPECT_EQ(0, (int)((uintptr_t)b % 32));
    EXPECT_EQ(R_IMAGE_SOURCE_FILE, b->source);
    EXPECT_EQ(2, b->semantic);
    EXPECT_EQ(3, b->category);

    // "$raw" is in the table but is not found by name; entering a code image
    // again keeps its one slot.
    GfxImage *raw = &r_codeImages[R_CODE_IMAGE_RAW];
    // Entry has to recognise the pointer the table already holds; plain probing would pass the
    // occupied slot and store the image a second time.
    R_EnterImageInTable(raw);
    int rawSlots = 0;
    for (GfxImage *image : r_imageHashTable)
        rawSlots += image == raw;
    EXPECT_EQ(1, rawSlots);
    EXPECT_EQ(nullptr, R_FindImageByName("$raw"));

    std::set<GfxImage *> codeImagesBefore;
    for (GfxImage *image : r_imageHashTable)
    {
        if (image && R_IsCodeImage(image))
            codeImagesBefore.insert(image);
    }
    // Without this check two empty sets would compare equal below and prove nothing.
    ASSERT_FALSE(codeImagesBefore.empty());
    R_ShutdownImageTable();
    std::set<GfxImage *> after;
    for (GfxImage *image : r_imageHashTable)
    {
        if (image)
            after.insert(image);
    }
    EXPECT_EQ(codeImagesBefore, after);
    EXPECT_EQ(nullptr, R_FindImageByName(first));
    EXPECT_EQ(nullptr, R_FindImageByName(second));
    // Indexing by the hash without probing works here only while no two of the surviving images
    // share a hash slot.
    for (GfxImage *image : after)
        EXPECT_EQ(image, r_imageHashTable[R_HashImageName(image->name)]) << image->name;
}

TEST_F(ImageTableTest, ReleaseSubtractsTheSizesOfCountedCategoriesOnly)
{
    Start();
    struct Case
    {
        uint8_t category;
        bool counted;
    } cases[] = {{R_IMAGE_CATEGORY_MISC, false}, {R_IMAGE_CATEGORY_DEBUG, false},
                 {R_IMAGE_CATEGORY_TEX_UNKNOWN, true}, {R_IMAGE_CATEGORY_LIGHTMAP, false},
                 {R_IMAGE_CATEGORY_WORLD, true}};
    int live = faked3d::LiveObjects();
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.category);
        char name[16];
        snprintf(name, sizeof(name), "cat%d", c.category);
        GfxImage *image = TexturedImage(name, 16, 16, D3DFMT_A8R8G8B8, c.category);
        // The second column gets one picmip level so that the two columns differ: 16 x 16 at four
        // bytes a texel gives 1024 + 256 + 64 + 16 + 4 = 1364 bytes, and 8 x 8 gives 340.
        image->picmip[1] = 1;
        Image_TrackTextureMemory(image, 0, D3DFMT_A8R8G8B8, 16, 16, 1);
        EXPECT_EQ(Image_GetMipChainSize(16, 16, 0, D3DFMT_A8R8G8B8, 1), image->cardMemory[0]);
        EXPECT_EQ(Image_GetMipChainSize(8, 8, 0, D3DFMT_A8R8G8B8, 1), image->cardMemory[1]);
        // Tracking a second time replaces the image's share instead of adding to it, so the totals
        // match one chain even though TexturedImage has tracked the image before.
        int totals[2] = {r_imageTotalMemory[0], r_imageTotalMemory[1]};
        EXPECT_EQ(c.counted ? image->cardMemory[0] : 0, totals[0]);
        EXPECT_EQ(c.counted ? image->cardMemory[1] : 0, totals[1]);
        // The release has to subtract the image's sizes before it zeroes them, and only for
        // counted categories; subtracting an uncounted image would drive a total below zero.
        R_ReleaseImage(image);
        EXPECT_EQ(0, r_imageTotalMemory[0]);
        EXPECT_EQ(0, r_imageTotalMemory[1]);
        EXPECT_EQ(nullptr, image->texture.basemap);
        EXPECT_EQ(0, image->cardMemory[0]);
        EXPECT_EQ(0, image->cardMemory[1]);
        EXPECT_EQ(0, image->mapType);
        EXPECT_EQ(live, faked3d::LiveObjects());
    }
}

TEST_F(ImageTableTest, TheImageBeyondTheTableIsRefusedBeforeAnySlotChanges)
{
    R_ShutdownImageTable();
    // The surviving code images still occupy slots after the shutdown, so the room is what they
    // leave of the 2048.
    int room = R_MAX_IMAGES - TableCount();
    char name[16];
    for (int i = 0; i < room; ++i)
    {
        snprintf(name, sizeof(name), "fill%d", i);
        R_AllocImage(name, R_IMAGE_SOURCE_FILE, 0, 0);
    }
    ASSERT_EQ(R_MAX_IMAGES, TableCount());
    // A refusal that came after the allocation could leave the slots alone and still move the
    // permanent hunk mark, so both are recorded.
    std::vector<GfxImage *> before(r_imageHashTable, r_imageHashTable + R_MAX_IMAGES);
    int mark = Hunk_GetMemory()->highPermanent;
    testerrors::Raised raised = testerrors::RaiseOf([] { R_AllocImage("one too many", R_IMAGE_SOURCE_FILE, 0, 0); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("too many images (2048)")) << raised.message;
    EXPECT_EQ(before, std::vector<GfxImage *>(r_imageHashTable, r_imageHashTable + R_MAX_IMAGES));
    EXPECT_EQ(mark, Hunk_GetMemory()->highPermanent);
    // Every image is still found under its own name.
    EXPECT_STREQ("fill0", R_FindImageByName("fill0")->name);
    snprintf(name, sizeof(name), "fill%d", room - 1);
    EXPECT_STREQ(name, R_FindImageByName(name)->name);
}
TEST_F(ImageTableTest, ATouchedImageIsTheFeedbackTextureOfAnEightPixelCinematicPicture)
{
    Start();
    GfxImage *image = TexturedImage("touched", 16, 16, D3DFMT_A8R8G8B8);
    Material *cinematic = R_CodeMaterial("cinematic");
    ASSERT_NE(nullptr, cinematic);
    GfxCmdBufSourceState *source = &gfxCmdBufSourceState;
    // The view mode starts as 3D and the tessellation counts at zero, so the 2D mode and the four
    // vertices below can come only from this draw.
    source->viewMode = R_VIEW_MODE_3D;
    tess.vertexCount = tess.indexCount = 0;

    R_DrawTouchImage(image);
    EXPECT_EQ(image, source->input.codeImages[R_CODE_TEXTURE_FEEDBACK]);
    EXPECT_EQ(R_VIEW_MODE_2D, source->viewMode);
    EXPECT_EQ(cinematic, gfxCmdBufState.material);
    ASSERT_EQ(4, tess.vertexCount);
    // Each row is x, y, s, t, running clockwise on screen from the corner at 8, 8.
    const float corners[4][4] = {{8, 8, 0, 0}, {16, 8, 1, 0}, {16, 16, 1, 1}, {8, 16, 0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        const GfxVertex &v = tess.verts[i];
        EXPECT_EQ(corners[i][0], v.xyzw[0]) << i;
        EXPECT_EQ(corners[i][1], v.xyzw[1]) << i;
        EXPECT_EQ(corners[i][2], v.texCoord[0]) << i;
        EXPECT_EQ(corners[i][3], v.texCoord[1]) << i;
        EXPECT_EQ(0xFFFFFFFFu, v.color) << i;
    }
    RB_EndTessSurfaceIfPending();
    tess.vertexCount = tess.indexCount = 0;

    // The touch pass leaves no image bound as the feedback texture and closes
    // the scene it opened.
    faked3d::ClearCalls();
    // With the scene marked closed, the pass has to open one itself, which makes one BeginScene
    // and one EndScene the expected counts.
    r_dx.inScene = false;
    R_TouchImages();
    EXPECT_EQ(nullptr, source->input.codeImages[R_CODE_TEXTURE_FEEDBACK]);
    EXPECT_EQ(1, faked3d::CountCalls("BeginScene"));
    EXPECT_EQ(1, faked3d::CountCalls("EndScene"));
}

} // namespace
