// The developer font that renderer start-up registers, written by the font
// writer, for tests that start the renderer without a file system or with a
// loose folder that holds no fonts.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "core/core.h"
#include "renderer/font/r_font_local.h"
#include "renderer/r_font.h"
#include "tools/fontwriter/fontwriter.h"

namespace devfont
{
inline int ReadDevFont(const char *name, void **buffer)
{
    *buffer = nullptr;
    if (_stricmp(name, R_DEV_FONT_NAME) != 0)
        return -1;
    std::vector<uint8_t> sheet;
    int width = 0, height = 0;
    const std::vector<uint8_t> file =
        fw::WriteFontFile(fw::BitmapFont(R_DEV_FONT_NAME, "font_smalldevfont", 1, &sheet, &width, &height));
    *buffer = malloc(file.size());
    memcpy(*buffer, file.data(), file.size());
    return (int)file.size();
}

inline void FreeDevFont(void *buffer)
{
    free(buffer);
}

// Start-up reads the developer font through these until Uninstall.
inline void Install()
{
    R_SetFontFileSource(ReadDevFont, FreeDevFont);
}

inline void Uninstall()
{
    R_SetFontFileSource(nullptr, nullptr);
}
}   // namespace devfont
