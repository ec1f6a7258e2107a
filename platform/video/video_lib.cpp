#include "platform/video/video_lib.h"

int BinkGetRects(BinkVideo *video, uint32_t flags)
{
    (void)flags;
    if (!video || video->rectCount < 0)
        return 0;
    // A count beyond the rectangles the handle holds would read past them.
    return video->rectCount > BINK_MAX_RECTS ? BINK_MAX_RECTS : video->rectCount;
}
