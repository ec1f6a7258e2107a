// A renderer on the recording device, and the helpers the image tests share.
#pragma once

#include "renderer/r_image.h"
#include "tests/renderer/r_device_test.h"
#include "tests/support/test_errors.h"

namespace rimagetest
{
class ImageTest : public rdevicetest::DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        r_imageTotalMemory[0] = r_imageTotalMemory[1] = 0;
    }
    void TearDown() override
    {
        r_builtInImages = GfxBuiltInImages{};
        R_ShutdownImageTable();
        DeviceTest::TearDown();
    }

    // Slots of the table that hold an image.
    static int TableCount()
    {
        int count = 0;
        for (GfxImage *image : r_imageHashTable)
            count += image != nullptr;
        return count;
    }

    // A 2-D image of the table with a texture of its own.
    static GfxImage *TexturedImage(const char *name, int width, int height, D3DFORMAT format,
                                   uint8_t category = R_IMAGE_CATEGORY_TEX_UNKNOWN, unsigned flags = 0)
    {
        GfxImage *image = R_AllocImage(name, R_IMAGE_SOURCE_FILE, R_IMAGE_SEMANTIC_COLOR, category);
        EXPECT_EQ(D3D_OK, R_CreateImageTexture(image, width, height, 1, flags, format));
        return image;
    }
};
} // namespace rimagetest
