// Missiles in a started level with player 0 as a thrower, over a generated
// box world: a wooden floor at z 0, and lanes along +x with a wooden wall at
// x 500 (y 0), a sky sheet at x 500 (y -1000), a pool of water 200 deep
// (y 1000) and a glass pane entity at x 300 (y 2000). The weapon table holds
// plain records the tests fill.
#pragma once

#include "tests/game/weapon/g_weapon_world_fixture.h"

#include <string>
#include <vector>

#include "game/weapon/g_missile.h"
#include "game/weapon/g_weapon_fire.h"
#include "tests/support/test_console.h"

namespace gmissiletest
{
namespace mw = mapwriter;
using gweapontest::Box;

// The fire parameters of a shot from start along the unit direction without
// spread, as the magic-bullet built-in builds them.
inline WeaponFireParms ShotAlong(const Vec3 &start, const Vec3 &dir)
{
    WeaponFireParms wp = {};
    wp.muzzleTrace = start;
    wp.forward = dir;
    wp.gunForward = dir;
    Vec3 angles;
    Vec3ToAngles(dir, angles);
    AngleVectors(angles, nullptr, &wp.right, &wp.up);
    return wp;
}

enum
{
    MAT_WOOD = 0,
    MAT_WATER = 1,
    MAT_SKY = 2,
    MAT_GLASS = 3,
    FRAG = 5,   // weapon indexes of the tests
    ROCKET = 6,
    LAUNCHER_GRENADE = 7,
    MOLOTOV = 8,
    NAPALM_BLOB = 9,
    SMOKE = 10,
    PROJECTILE_GRENADE = 11,
};

const float LANE_WALL = 0;
const float LANE_SKY = -1000;
const float LANE_WATER = 1000;
const float LANE_GLASS = 2000;
const float WATER_TOP = 200;

class MissileTest : public gweapontest::WeaponWorldTest
{
protected:
    void SetUp() override
    {
        WeaponWorldTest::SetUp();
        // The player stands out of the way.
        player->currentOrigin = {-2000, -2000, 0};
        player->client->ps.origin[0] = -2000;
        player->client->ps.origin[1] = -2000;
        SV_LinkEntity(player);
        Name(FRAG, "frag_grenade");
        Name(ROCKET, "panzerschreck");
        Name(LAUNCHER_GRENADE, "rifle_grenade");
        Name(MOLOTOV, "molotov");
        Name(NAPALM_BLOB, "napalmblob");
        Name(SMOKE, "smoke_grenade");
        Name(PROJECTILE_GRENADE, "m203");
        WeaponDef &frag = Weapon(FRAG);
        frag.weaponType = WEAPTYPE_GRENADE;
        frag.offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
        frag.timedDetonation = 1;
        frag.fuseTime = 3000;
        frag.aifuseTime = 3000;
        frag.explosionRadius = 256;
        frag.explosionInnerDamage = 200;
        frag.explosionOuterDamage = 50;
        frag.damageConeAngle = 180;
        Bouncy(frag, 0.5f, 0.3f);
        WeaponDef &rocket = Weapon(ROCKET);
        rocket.weaponType = WEAPTYPE_PROJECTILE;
        rocket.weaponClass = WEAPCLASS_ROCKETLAUNCHER;
        rocket.projectileSpeed = 1000;
        rocket.projectileLifetime = 10;
        rocket.projImpactExplode = 1;
        rocket.projExplosionType = 1;
        rocket.explosionRadius = 200;
        rocket.explosionInnerDamage = 300;
        rocket.explosionOuterDamage = 100;
        rocket.damageConeAngle = 180;
        WeaponDef &launched = Weapon(LAUNCHER_GRENADE);
        launched = rocket;
        launched.internalName = "rifle_grenade";
        launched.weaponClass = WEAPCLASS_GRENADE;
        launched.projImpactExplode = 0;
        launched.projExplosionType = 0;
        launched.projectileSpeed = 600;
        launched.projectileActivateDist = 300;
        Bouncy(launched, 0.5f, 0.3f);
        WeaponDef &projectileGrenade = Weapon(PROJECTILE_GRENADE);
        projectileGrenade = launched;
        projectileGrenade.internalName = "m203";
        projectileGrenade.projectileActivateDist = 0;
        WeaponDef &molotov = Weapon(MOLOTOV);
        molotov = frag;
        molotov.internalName = "molotov";
        molotov.offhandClass = OFFHAND_CLASS_NONE;
        molotov.projImpactExplode = 1;
        molotov.projExplosionType = 7;
        WeaponDef &blob = Weapon(NAPALM_BLOB);
        blob.weaponType = WEAPTYPE_GRENADE;
        blob.projectileSpeed = 400;
        blob.projectileSpeedUp = 100;
        blob.projExplosionType = 8;
        WeaponDef &smoke = Weapon(SMOKE);
        smoke = frag;
        smoke.internalName = "smoke_grenade";
        smoke.offhandClass = OFFHAND_CLASS_SMOKE_GRENADE;
        smoke.projExplosionType = 5;
        smoke.explosionInnerDamage = 0;
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        WeaponWorldTest::TearDown();
    }

    const char *MapName() const override { return "maps/missiles.d3dbsp"; }
    mw::World BuildWorld() override
    {
        mw::WorldLayout layout;
        layout.materials = {{"wood", (uint32_t)SURF_TYPE_WOOD << 20, 1},
                            {"water", (20u << 20) | 0x20u, 0x20},
                            {"sky", 0x4, 1},
                            {"glass", 9u << 20, 1}};
        layout.brushes.push_back(Box(-3000, -3000, -64, 3000, 3000, 0, MAT_WOOD));
        layout.brushes.push_back(Box(500, LANE_WALL - 100, 0, 532, LANE_WALL + 100, 400, MAT_WOOD));
        layout.brushes.push_back(Box(500, LANE_SKY - 100, 0, 501, LANE_SKY + 100, 400, MAT_SKY));
        layout.brushes.push_back(Box(-100, LANE_WATER - 100, 0, 100, LANE_WATER + 100, WATER_TOP, MAT_WATER));
        layout.models.push_back({Box(300, LANE_GLASS - 100, 0, 302, LANE_GLASS + 100, 200, MAT_GLASS)});
        return mw::BuildWorld(layout);
    }

    static void Name(int index, const char *name) { Weapon(index).internalName = name; }
    static void Bouncy(WeaponDef &def, float parallel, float perpendicular)
    {
        for (int s = 0; s < 31; ++s)
        {
            def.parallelBounce[s] = parallel;
            def.perpendicularBounce[s] = perpendicular;
        }
    }

    // A thrower that is not a client: an entity of the world.
    GameEntity *Thrower(const Vec3 &at = {-1500, -1500, 50})
    {
        GameEntity *ent = G_Spawn();
        G_SetOrigin(ent, &at.x);
        return ent;
    }
    GameEntity *GlassPane(int health = 100)
    {
        GameEntity *pane = G_Spawn();
        pane->s.index = 1;
        EXPECT_TRUE(SV_SetBrushModel(pane));
        pane->takedamage = 1;
        pane->health = health;
        SV_LinkEntity(pane);
        return pane;
    }

    // One 50 ms frame of the missile alone.
    static void Step(GameEntity *ent)
    {
        level.previousTime = level.time;
        level.time += 50;
        G_RunMissile(ent);
    }
    // Frames until the missile stops being one (or comes to rest with
    // untilRest); the number of frames flown.
    static int Fly(GameEntity *ent, int maxFrames, bool untilRest = false)
    {
        for (int frame = 1; frame <= maxFrames; ++frame)
        {
            Step(ent);
            if (!ent->inUse || ent->s.eType != ET_MISSILE)
                return frame;
            if (untilRest && ent->s.lerp.pos.trType == TR_STATIONARY)
                return frame;
        }
        return maxFrames;
    }
    static bool HasEvent(const GameEntity *ent, int event)
    {
        for (int e : ent->s.events)
            if (e == event)
                return true;
        return false;
    }
    // The entities that carry the event, in slot order.
    static std::vector<GameEntity *> WithEvent(int event)
    {
        std::vector<GameEntity *> found;
        for (int i = 0; i < level.num_entities; ++i)
            if (g_entities[i].inUse && HasEvent(&g_entities[i], event))
                found.push_back(&g_entities[i]);
        return found;
    }
    static std::vector<GameEntity *> Missiles()
    {
        std::vector<GameEntity *> found;
        for (int i = 0; i < level.num_entities; ++i)
            if (g_entities[i].inUse && g_entities[i].s.eType == ET_MISSILE)
                found.push_back(&g_entities[i]);
        return found;
    }
};
}   // namespace gmissiletest
