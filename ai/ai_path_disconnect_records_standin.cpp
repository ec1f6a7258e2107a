// Stand-in until the level set-up of the path graph lands: the free list of disconnect records.
#include "ai/ai_path_local.h"

void Path_InitDisconnectRecords()
{
    PathDisconnectRecord *r = g_pathLevel.disconnects;
    for (int i = 0; i < PATH_MAX_DISCONNECT_RECORDS; ++i)
    {
        r[i].node = 0;
        r[i].target = 0;
        r[i].prev = (uint16_t)(i == 0 ? PATH_MAX_DISCONNECT_RECORDS - 1 : i - 1);
        r[i].next = (uint16_t)(i + 1 == PATH_MAX_DISCONNECT_RECORDS ? 0 : i + 1);
    }
}
