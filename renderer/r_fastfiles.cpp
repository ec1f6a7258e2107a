// The common zones that the renderer's start requests: "code_post_gfx"
// first, since everything after it may refer to what it holds; with a mod,
// "code_post_gfx" and "mod" are loaded and handed over before the rest, so
// the mod's versions are in place for whatever the other zones bring.
#include "renderer/renderer.h"

#include "core/core.h"
#include "database/database.h"

void R_LoadCommonFastFiles()
{
    // A renderer started again keeps the zones it already has.
    if (DB_IsZoneLoaded("code_post_gfx"))
        return;
    XZoneRequest requests[5];
    int count = 0;
    if (DB_ModZoneExists())
    {
        requests[count++] = {"code_post_gfx", ZONE_FLAG_CODE_POST_GFX, 0};
        requests[count++] = {"mod", ZONE_FLAG_MOD, 0};
        DB_LoadZoneList(requests, count, false);
        DB_WaitForLoader();
        count = 0;
    }
    else
    {
        requests[count++] = {"code_post_gfx", ZONE_FLAG_CODE_POST_GFX, 0};
    }
    requests[count++] = {"ui", ZONE_FLAG_UI_OR_MAP, 0};
    requests[count++] = {"localized_common", ZONE_FLAG_LOCALIZED_COMMON, 0};
    requests[count++] = {"common", ZONE_FLAG_COMMON, 0};
    requests[count++] = {"patch", ZONE_FLAG_PATCH, 0};
    DB_LoadZoneList(requests, count, false);
}
