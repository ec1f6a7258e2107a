// The client's hand-over before the renderer starts, and the zones it names:
// "code_post_gfx" first, since everything after it may refer to what it
// holds; with a mod, "code_post_gfx" and "mod" are loaded and handed over
// before the rest, so the mod's versions are in place for whatever the
// other zones bring.
#include "renderer/r_local.h"

#include "core/core.h"
#include "database/database.h"
#include "party/party.h"

RendererParams r_rendererParams;

void R_SetRendererParams(const RendererParams *params)
{
    r_rendererParams = *params;
    if (!R_AreDvarsRegistered())
        R_RegisterDvars();
    if (Dvar_HasLatchedValue(r_loadForRenderer))
        Dvar_SetBool(r_loadForRenderer, r_loadForRenderer->latched.enabled);
    R_LoadRegisteredZones();
}

void R_LoadRegisteredZones()
{
    R_LoadZonesOfParams(&r_rendererParams);
}

void R_LoadZonesOfParams(const RendererParams *record)
{
    const RendererParams &params = *record;
    // A renderer started again keeps the zones it already has.
    if (!params.codePostGfxZone || DB_IsZoneLoaded(params.codePostGfxZone))
        return;
    XZoneRequest requests[7];
    int count = 0;
    requests[count++] = {params.codePostGfxZone, ZONE_FLAG_CODE_POST_GFX, 0};
    if (params.extraZone)
        requests[count++] = {params.extraZone, 0, 0};
    if (params.modZone)
    {
        requests[count++] = {params.modZone, ZONE_FLAG_MOD, 0};
        DB_LoadZoneList(requests, count, false);
        R_BeginRemoteScreenUpdate();
        DB_WaitForLoader();
        R_EndRemoteScreenUpdate();
        Live_KeepAlive();
        DB_SyncLoadedAssets();
        count = 0;
    }
    if (params.uiZone)
        requests[count++] = {params.uiZone, ZONE_FLAG_UI_OR_MAP, 0};
    if (params.localizedCommonZone)
        requests[count++] = {params.localizedCommonZone, ZONE_FLAG_LOCALIZED_COMMON, 0};
    requests[count++] = {params.commonZone, ZONE_FLAG_COMMON, 0};
    if (params.patchZone)
        requests[count++] = {params.patchZone, ZONE_FLAG_PATCH, 0};
    DB_LoadZoneList(requests, count, false);
}
