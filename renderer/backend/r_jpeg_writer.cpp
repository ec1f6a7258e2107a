// Stand-in until the scene code's screenshot JPEG writer: libjpeg into memory, then one file write.
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>

#include "core/core.h"
#include "renderer/backend/r_screenshot.h"

namespace
{
// Compresses packed RGB rows, taken in memory order, into a buffer that libjpeg allocates and
// grows, then saves the finished bytes with a single file write; libjpeg's errors and messages go
// to the engine instead of its default handlers.
[[noreturn]] void R_JpegError(j_common_ptr)
{
    Com_Error(ERR_FATAL, "jpeg internal error");
}

void R_JpegMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    Com_Printf(CON_CHANNEL_GFX, "%s\n", text);
}
}   // namespace

bool R_WriteJpeg(const char *name, int quality, int width, int height, const uint8_t *pixels)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    // libjpeg requires that error_exit does not return, so a failed compression ends in Com_Error
    // and the cleanup further down is not reached.
    errors.error_exit = R_JpegError;
    errors.output_message = R_JpegMessage;
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = (JDIMENSION)width;
    info.image_height = (JDIMENSION)height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = (JSAMPROW)(pixels + (size_t)info.next_scanline * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    const bool written = FS_WriteFile(name, out, (int)outSize) != 0;
    jpeg_destroy_compress(&info);
    // jpeg_mem_dest leaves its malloc'd buffer to the caller; jpeg_destroy_compress does not
    // release it.
    free(out);
    return written;
}
