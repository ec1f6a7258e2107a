// The weapon queries of scripts (model names by weapon name) and the turret
// weapon precache.
#include "animation/animation.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

// While the level starts, a weapon is registered on first use; afterwards
// only the registered weapons are known.
const WeaponDef *WeaponByName(const char *name, const char *builtin)
{
    const int weapon = level.initializing ? BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets)
                                          : BG_FindWeaponIndexForName(name);
    if (!weapon)
    {
        if (name[0] && I_stricmp(name, "none"))
            Com_Printf(CON_CHANNEL_PARSERSCRIPT, "unknown weapon '%s' in %s\n", name, builtin);
        return nullptr;
    }
    return BG_GetWeaponDef(weapon);
}

const char *ModelName(const XModel *model)
{
    return model ? model->name : nullptr;
}

void PushName(const char *name)
{
    Scr_AddString(kInst, name ? name : "");
}
}   // namespace

void GScr_GetWeaponModel()
{
    const unsigned count = Scr_GetNumParam(kInst);
    const char *name = Scr_GetString(kInst, 0);
    int slot = count > 1 ? Scr_GetInt(kInst, 1) : 0;
    const bool view = count > 2 && Scr_GetInt(kInst, 2) != 0;
    const WeaponDef *def = WeaponByName(name, "getWeaponModel");
    if (!def)
    {
        PushName(nullptr);
        return;
    }
    // A slot that does not exist or has no world model is the first one.
    if (slot < 0 || slot >= MAX_WEAPON_MODELS || !def->worldModel[slot])
        slot = 0;
    PushName(ModelName(view ? def->gunModel[slot] : def->worldModel[slot]));
}

void GScr_GetWeaponClipModel()
{
    const WeaponDef *def = WeaponByName(Scr_GetString(kInst, 0), "getWeaponClipModel");
    PushName(def ? ModelName(def->worldClipModel) : nullptr);
}

void GScr_PrecacheTurret()
{
    if (!level.initializing)
    {
        Scr_Error(kInst, "precacheTurret must be called before any wait statements in the level script\n", false);
        return;
    }
    BG_GetWeaponIndexForName(Scr_GetString(kInst, 0), G_RegisterWeaponAssets);
}
