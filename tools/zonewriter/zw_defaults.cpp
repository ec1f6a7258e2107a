// Zone writer: the least records of the default assets of the types whose
// layouts need nothing but a name to load.
#include "tools/zonewriter/zw_local.h"

bool ZW_AddDefaultAsset(ZwZone *zone, int type, const char *name)
{
    switch (type)
    {
    case ZW_TYPE_PHYSPRESET: ZW_AddPhysPreset(zone, name); return true;
    case ZW_TYPE_PHYSCONSTRAINTS: ZW_AddPhysConstraints(zone, name); return true;
    case ZW_TYPE_FONT: ZW_AddFont(zone, name, ZwLinkedAsset(), ZwLinkedAsset(), nullptr, 0); return true;
    case ZW_TYPE_MENUFILE: ZW_AddMenuFile(zone, name, {}); return true;
    case ZW_TYPE_MENU:
    {
        ZwMenuDef menu;
        menu.window.name = name;
        ZW_AddMenuDef(zone, menu);
        return true;
    }
    case ZW_TYPE_WEAPON:
    {
        ZwWeaponDef weapon;
        weapon.texts.push_back({0, name});
        ZW_AddWeaponDef(zone, weapon);
        return true;
    }
    case ZW_TYPE_FX: ZW_AddEffectDef(zone, name, {}); return true;
    case ZW_TYPE_IMPACTFX: ZW_AddImpactFx(zone, name); return true;
    default: return false;
    }
}
