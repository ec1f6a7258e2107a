// The renderer's console commands, added when the renderer starts and
// removed when it shuts down. Their bodies belong to the topics they act on.
#include "core/core.h"
#include "database/database.h"
#include "renderer/backend/r_screenshot.h"
#include "renderer/r_local.h"

namespace
{
ConsoleCommand s_screenshotCmd;
ConsoleCommand s_screenshotJpegCmd;
ConsoleCommand s_imageListCmd;
ConsoleCommand s_applyPicmipCmd;
ConsoleCommand s_reloadMaterialTexturesCmd;
ConsoleCommand s_loadSunCmd;
ConsoleCommand s_saveSunCmd;
ConsoleCommand s_smcStatsCmd;
ConsoleCommand s_smcFlushCmd;

void R_ScreenShotTga_f()
{
    R_ScreenShot(R_SCREENSHOT_TGA);
}

void R_ScreenShotJpeg_f()
{
    R_ScreenShot(R_SCREENSHOT_JPEG);
}

void R_ReloadChangedPicmipOfAsset(XAssetHeader header, void *)
{
    Material_ReloadChangedPicmip(static_cast<Material *>(header.data));
}

void R_ReloadChangedPicmipOfMaterial(Material *material, void *)
{
    Material_ReloadChangedPicmip(material);
}

void R_ReportUnavailable(const char *command)
{
    Com_Printf(CON_CHANNEL_GFX, "%s: not available in this build\n", command);
}
}   // namespace

void R_ApplyPicmip_f()
{
    R_WaitForBackEnd();
    R_ChoosePicmip();
    if (useFastFile && useFastFile->current.enabled)
        DB_EnumAssets(ASSET_TYPE_MATERIAL, R_ReloadChangedPicmipOfAsset, nullptr, true);
    else
        R_EnumMaterials(R_ReloadChangedPicmipOfMaterial, nullptr);
}

void R_RegisterCmds()
{
    R_RegisterScreenshotDvars();
    Cmd_AddCommand("screenshot", R_ScreenShotTga_f, &s_screenshotCmd);
    Cmd_AddCommand("screenshotJpeg", R_ScreenShotJpeg_f, &s_screenshotJpegCmd);
    Cmd_AddCommand("imagelist", R_ImageList_f, &s_imageListCmd);
    Cmd_AddCommand("r_applyPicmip", R_ApplyPicmip_f, &s_applyPicmipCmd);
    Cmd_AddCommand("reloadmaterialtextures", R_ReloadMaterialTextures_f, &s_reloadMaterialTexturesCmd);
    Cmd_AddCommand("r_loadsun", R_LoadSun_f, &s_loadSunCmd);
    Cmd_AddCommand("r_savesun", R_SaveSun_f, &s_saveSunCmd);
    Cmd_AddCommand("r_smc_stats", R_StaticModelCacheStats_f, &s_smcStatsCmd);
    Cmd_AddCommand("r_smc_flush", R_StaticModelCacheFlush_f, &s_smcFlushCmd);
}

void R_UnregisterCmds()
{
    Cmd_RemoveCommand("r_applyPicmip");
    Cmd_RemoveCommand("screenshot");
    Cmd_RemoveCommand("screenshotJpeg");
    Cmd_RemoveCommand("imagelist");
    Cmd_RemoveCommand("reloadmaterialtextures");
    Cmd_RemoveCommand("r_loadsun");
    Cmd_RemoveCommand("r_savesun");
    Cmd_RemoveCommand("r_smc_stats");
    Cmd_RemoveCommand("r_smc_flush");
}

// ---------------------------------------------------------------------------
// Stand-ins for the command bodies and picmip steps their topics will own.

// Stand-in: the static-model cache comes with the scene code.
void R_StaticModelCacheStats_f()
{
    R_ReportUnavailable("r_smc_stats");
}

// Stand-in: the static-model cache comes with the scene code.
void R_StaticModelCacheFlush_f()
{
    R_ReportUnavailable("r_smc_flush");
}
