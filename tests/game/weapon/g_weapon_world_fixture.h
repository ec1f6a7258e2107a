// Weapons in a started level with player 0 over a generated world that each
// suite lays out: the compiled map loaded and linked, a plain weapon table
// whose weapons the tests fill, every hit location worth full damage, and
// boxes that take damage.
#pragma once

#include "tests/game/client/g_client_think_fixture.h"

#include <string.h>

#include <vector>

#include "collision/cm_bspfile.h"
#include "collision/cm_local.h"
#include "collision/collision.h"
#include "game/weapon/g_combat.h"
#include "tests/support/weapon_table.h"
#include "tools/mapwriter/mapwriter.h"

namespace gweapontest
{
namespace mw = mapwriter;

inline mw::Brush Box(float x0, float y0, float z0, float x1, float y1, float z1, int16_t material)
{
    return mw::BoxBrush(x0, y0, z0, x1, y1, z1, material);
}

class WeaponWorldTest : public gthinktest::ClientThinkTest
{
protected:
    void SetUp() override
    {
        ClientThinkTest::SetUp();
        LoadWorld();
        savedTable = bg_weaponTable;
        weapontest::ResetTestWeaponTable();
        for (int loc = 0; loc < HITLOC_COUNT; ++loc)
            g_hitLocDamageTable[loc] = 1.0f;
    }
    void TearDown() override
    {
        bg_weaponTable = savedTable;
        SV_ClearWorld();
        Com_FreeBsp();
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        CM_SetTraceThreadSlot(-1);
        ClientThinkTest::TearDown();
    }

    // The suite's world and the name its map is loaded under.
    virtual mw::World BuildWorld() = 0;
    virtual const char *MapName() const = 0;

    // The world after the level start (which sets up the hunk the map lives
    // in); the entities linked so far are linked again.
    void LoadWorld()
    {
        map = mw::BuildDirectory(31, mw::WorldLumps(BuildWorld(), 31));
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        Com_AdoptBsp(MapName(), map.data(), (uint32_t)map.size(), false);
        int checksum = 0;
        CM_LoadMap(MapName(), &checksum);
        CM_LinkWorld();
        SV_ClearWorld();
        CM_SetTraceThreadSlot(0);
        for (int i = 0; i < level.num_entities; ++i)
            if (g_entities[i].inUse && g_entities[i].linked)
            {
                g_entities[i].linked = 0;
                SV_LinkEntity(&g_entities[i]);
            }
    }

    static WeaponDef &Weapon(int index) { return weapontest::testWeaponDefs[index]; }

    // A box that takes damage, 2 * half on each side, standing on z 0.
    GameEntity *Target(const Vec3 &origin, int health = 1000, float half = 16)
    {
        GameEntity *ent = G_Spawn();
        ent->takedamage = 1;
        ent->health = health;
        ent->handler = ENTITY_HANDLER_DEFAULT;
        ent->contents = 1;
        ent->mins = {-half, -half, 0};
        ent->maxs = {half, half, 100};
        G_SetOrigin(ent, &origin.x);
        SV_LinkEntity(ent);
        return ent;
    }

    std::vector<uint8_t> map;
    WeaponTable savedTable;
};
}   // namespace gweapontest
