// Who is told of the renderer's zone-load hooks: a test's observer sees each
// image, shader and pass record as the zone loader hands it over, before the
// hook makes device objects of it.
#include "renderer/renderer.h"

namespace
{
void (*rg_zoneLoadObserver)(RZoneLoadCall call, const void *record);
}   // namespace

void R_TellZoneLoad(RZoneLoadCall call, const void *record)
{
    if (rg_zoneLoadObserver)
        rg_zoneLoadObserver(call, record);
}

void R_SetZoneLoadObserver(void (*observer)(RZoneLoadCall call, const void *record))
{
    rg_zoneLoadObserver = observer;
}
