// The text commands' handlers until text is laid out: each steps over its
// command and draws nothing.
#include "renderer/r_backend_local.h"

// Stand-in: text drawing (ids 13 and 14), until fonts and text layout exist.
void RB_DrawTextCmd(const void **cursor)
{
    *cursor = (const uint8_t *)*cursor + ((const RenderCmdHeader *)*cursor)->byteCount;
}

void RB_DrawText3DCmd(const void **cursor)
{
    *cursor = (const uint8_t *)*cursor + ((const RenderCmdHeader *)*cursor)->byteCount;
}
