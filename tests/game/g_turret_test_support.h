// A turret weapon and gun for the tests of gunners and players on guns: the
// weapon "mg_test" (class turret, arcs 45 left and right and 20 up and down,
// yaw children 10 degrees apart), the gun models "mg_gun" ("tag_aim" and
// "tag_weapon" 40 up, "tag_flash" ahead of the aim) and "mg_noaim" (only
// "tag_weapon"), both by the model writer, the shared test turret animation
// loaded into its list, and floors (and a wall) by the map writer.
#pragma once

#include "tests/game/g_dobj_test_support.h"

#include <string>
#include <vector>

#include "game/spawn/g_spawn.h"
#include "game/weapon/g_turret.h"
#include "tests/animation/turret_anim_test_support.h"
#include "tests/support/weapon_table.h"
#include "tools/mapwriter/mapwriter.h"

namespace turrettest
{
enum
{
    MG = 1,
    TURRET = 100,
};

// What every turret test starts from: the script's strings, handles and
// dvars, the test weapon table (the one in use kept in saved) and a free
// turret pool.
inline void StartTurrets(WeaponTable *saved)
{
    Scr_CreateConstStrings();
    EntHandle_Init();
    G_RegisterDvars();
    *saved = bg_weaponTable;
    weapontest::ResetTestWeaponTable();
    memset(g_turrets, 0, sizeof(g_turrets));
}

class GunTest : public gdobjtest::DObjEntityTest
{
protected:
    // The turret animation's files are written under the prefix.
    void SetUpGun(const char *animPrefix)
    {
        XAnimInit();
        XAnim_SetFileHooks(modeltest::ReadFile, modeltest::FreeFile);
        StartTurrets(&savedTable);
        WeaponDef &mg = weapontest::testWeaponDefs[MG];
        mg.internalName = "mg_test";
        mg.weaponClass = WEAPCLASS_TURRET;
        mg.rightArc = mg.leftArc = 45;
        mg.topArc = mg.bottomArc = 20;
        mg.maxRange = 2000;
        mg.suppressionTime = 3;
        mg.animHorRotateInc = 10;
        mg.fireTime = 100;
        gdobjtest::AddModel("mg_gun", {modeltest::Root("tag_origin"), modeltest::Child("tag_aim", 0, {0, 0, 40}),
                                       modeltest::Child("tag_flash", 1, {30, 0, 0}),
                                       modeltest::Child("tag_weapon", 0, {0, 0, 40})});
        gdobjtest::AddModel("mg_noaim", {modeltest::Root("tag_origin"), modeltest::Child("tag_weapon", 0, {0, 0, 40})});
        parts = turretanimtest::LoadHeights(animPrefix);
        for (XAnimParts *height : parts)
            ASSERT_NE(nullptr, height);
        list = turretanimtest::TurretList(parts);
    }
    void TearDownGun()
    {
        XAnim_SetFileHooks(nullptr, nullptr);
        memset(g_turrets, 0, sizeof(g_turrets));
        bg_weaponTable = savedTable;
    }

    // A turret of "mg_test" at the point.
    static GameEntity &Turret(const char *model = "mg_gun", const Vec3 &origin = {0, 0, 0})
    {
        GameEntity &ent = g_entities[TURRET];
        ent.inUse = 1;
        ent.currentOrigin = origin;
        ent.model = (uint16_t)G_ModelIndex(model);
        G_SpawnTurret(&ent, "mg_test");
        return ent;
    }
    // A floor with its top at the height and, when asked, a wall from x -29
    // to -20 across the way to the seat (-30, 0) behind a gun at the origin.
    void Floor(float top, bool wall = false)
    {
        mapwriter::WorldLayout layout;
        layout.materials = {{"floor", 0, 1}};
        layout.brushes.push_back(mapwriter::BoxBrush(-500, -500, top - 16, 500, 500, top, 0));
        if (wall)
            layout.brushes.push_back(mapwriter::BoxBrush(-29, -100, top, -20, 100, top + 80, 0));
        Load(mapwriter::BuildWorld(layout));
    }

    WeaponTable savedTable;
    std::vector<XAnimParts *> parts;
    treetest::List list;
};
}   // namespace turrettest
