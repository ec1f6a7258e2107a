// Stand-in for the world's dynamic-entity bits until the world renderer exists: the unlinks are recorded.
#include "renderer/renderer.h"

namespace
{
RDynEntUnlinkLog r_dynEntUnlinkLog;
}   // namespace

void R_UnlinkDynEntFromCells(int index, int list)
{
    ++r_dynEntUnlinkLog.cellUnlinks;
    r_dynEntUnlinkLog.lastIndex = index;
    r_dynEntUnlinkLog.lastList = list;
}

void R_UnlinkDynEntFromPrimaryLights(int list, int index)
{
    ++r_dynEntUnlinkLog.lightUnlinks;
    r_dynEntUnlinkLog.lastIndex = index;
    r_dynEntUnlinkLog.lastList = list;
}

const RDynEntUnlinkLog *R_GetDynEntUnlinkLog()
{
    return &r_dynEntUnlinkLog;
}

void R_ClearDynEntUnlinkLog()
{
    r_dynEntUnlinkLog = RDynEntUnlinkLog();
}
