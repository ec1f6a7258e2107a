// The code images that the render targets and a few code paths draw into,
// and the memory categories' names.
#include "renderer/r_image.h"


GfxImage r_codeImages[R_CODE_IMAGE_COUNT];
const char *const r_codeImageNames[R_CODE_IMAGE_COUNT] = {
    "$shadow_cookie",
    "$shadow_cookie_blur",
    "$shadowmap_sun",
    "$shadowmap_spot",
    "$floatz",
    "$post_effect_src",
    "$post_effect_godrays",
    "$post_effect_0",
    "$post_effect_1",
    "$pingpong_0",
    "$pingpong_1",
    "$resolved_scene",
    "$savedscreen",
    "$raw",
    "$model_lighting",
};

const char *const r_imageCategoryNames[R_IMAGE_CATEGORY_COUNT] = {
    "misc  ", "debug ", "$tex+?", "ui    ", "lmap  ", "light ", "f/x   ", "hud   ", "model ", "world ",
};

GfxImage *R_EnterCodeImage(RCodeImage codeImage, uint8_t source)
{
    GfxImage *image = &r_codeImages[codeImage];
    image->name = r_codeImageNames[codeImage];
    image->source = source;
    image->semantic = 0;
    image->category = 0;
    R_EnterImageInTable(image);
    return image;
}
