// Bullets in a started level with player 0 as the shooter, over a generated
// world of thin walls: lanes along +x at z 50, the level's bullet
// penetration table (medium wood 12 units deep), impact events sent for
// world hits, and a plain weapon table whose weapons the tests fill.
#pragma once

#include "tests/game/weapon/g_weapon_world_fixture.h"

#include <string.h>

#include <string>
#include <vector>

#include "game/weapon/g_bullet.h"
#include "game/client/g_client_think_standins.h"
#include "game/g_sentient.h"
#include "gameshared/bg_bullet_pen.h"
#include "tests/support/actor_test_support.h"

namespace gbullettest
{
namespace mw = mapwriter;
using gweapontest::Box;

enum
{
    MAT_WOOD = 0,
    MAT_GLASS_PASS = 1,   // simple bullets pass it
    MAT_NO_TYPE = 2,      // surface flag 0x100
    MAT_PLAIN = 3,        // surface type 0
    MAT_WATER = 4,
    RIFLE = 5,   // weapon indexes of the tests
    PISTOL = 6,
    SHOTGUN = 7,
};

// The lanes, at z 50.
const float LANE_WALLS = 0;        // wood 2 thick at x 200, 400, 600
const float LANE_SHEETS = 1000;    // pass-through sheets 1 thick from x 100, 50 apart
const float LANE_OPEN = 2000;      // nothing but the back wall
const float LANE_PLAIN = 3000;     // a wall of surface type 0 at x 300
const float LANE_NO_TYPE = 3200;   // a wall with surface flag 0x100 at x 300
const float LANE_SPREAD = -2000;   // a wide wall at x 900
const float LANE_WATER = 3400;     // water at x 300
const float LANE_Z = 50;
const int SHEET_COUNT = 12;

class BulletTest : public gweapontest::WeaponWorldTest
{
protected:
    void SetUp() override
    {
        WeaponWorldTest::SetUp();
        Dvar_RegisterInt("penetrationCount", 2, 0, 5, DVAR_SERVERINFO, "Maximum number penetrations");
        Dvar_RegisterBool("sv_clientSideBullets", true, DVAR_SYSTEMINFO, "");
        Dvar_RegisterBool("r_watersim_debug", false, 0, "");
        fstest::SetDvar("penetrationCount", "2");
        fstest::SetDvar("sv_clientSideBullets", "0");
        fstest::SetDvar("bullet_penetrationEnabled", "1");
        fstest::SetDvar("ai_friendlySuppression", "1");
        Dvar_SetFloat(gdvar.player_damageMultiplier, 1.0f, DVAR_SOURCE_INTERNAL);

        WeaponDef &rifle = Weapon(RIFLE);
        rifle.rifleBullet = 1;
        rifle.penetrateType = PENETRATE_TYPE_MEDIUM;
        rifle.damage = 60;
        rifle.minDamage = 60;
        rifle.playerDamage = 60;
        rifle.maxDamageRange = 8192;
        rifle.minDamageRange = 8192;
        WeaponDef &pistol = Weapon(PISTOL);
        pistol.damage = 30;
        pistol.minDamage = 30;
        pistol.playerDamage = 30;

        player->client->ps.origin[0] = 0;
        player->client->ps.origin[1] = LANE_OPEN;
        player->client->ps.origin[2] = 0;
        player->currentOrigin = {0, LANE_OPEN, 0};
        SV_LinkEntity(player);
        G_ResetClientThinkStandins();
        memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
    }
    // The shooter's sentient, the pool's first, for the shots that tell the AI.
    void GiveShooterSentient(int team = SENTIENT_TEAM_ALLIES)
    {
        Sentient &sentient = g_sentients[0];
        memset(&sentient, 0, sizeof(sentient));
        sentient.team = team;
        sentient.inUse = 1;
        sentient.ent = player;
        player->sentient = &sentient;
    }
    // An actor of the team standing at the point, to hear what a shot tells
    // the AI: actor slot n with sentient 10 + n, on an entity left unlinked so
    // that bullets pass it.
    Actor *Hearer(int n, int team, const Vec3 &at)
    {
        GameEntity *ent = G_Spawn();
        ent->currentOrigin = at;
        Sentient *sentient = &g_sentients[10 + n];
        memset(sentient, 0, sizeof(*sentient));
        sentient->team = team;
        sentient->inUse = 1;
        ent->sentient = sentient;
        hearers.push_back(ent);
        return actortest::MakeActor(n, ent, sentient);
    }
    // What the actor knows of the shooter (sentient 0) since the last Forget:
    // a shot heard refreshes where it was; a bullet passing also counts as an
    // attack.
    bool HeardShot(const Actor *actor) const { return actor->sentientInfo[0].lastKnownTime == level.time; }
    bool HeardBullet(const Actor *actor) const { return actor->sentientInfo[0].lastAttackTime == level.time; }
    void Forget()
    {
        for (GameEntity *ent : hearers)
        {
            Actor *actor = ent->actor;
            memset(&actor->sentientInfo[0], 0, sizeof(actor->sentientInfo[0]));
            memset(actor->suppressors, 0, sizeof(actor->suppressors));
            actor->suppressionmeter = 0;
        }
    }
    void TearDown() override
    {
        for (GameEntity *ent : hearers)
        {
            actortest::ClearActor(ent->actor);
            memset(ent->sentient, 0, sizeof(*ent->sentient));
            ent->actor = nullptr;
            ent->sentient = nullptr;
        }
        if (player->sentient == &g_sentients[0])
            memset(&g_sentients[0], 0, sizeof(g_sentients[0]));
        player->sentient = nullptr;
        WeaponWorldTest::TearDown();
    }

    const char *MapName() const override { return "maps/bullets.d3dbsp"; }
    mw::World BuildWorld() override
    {
        mw::WorldLayout layout;
        layout.materials = {{"wood", (uint32_t)SURF_TYPE_WOOD << 20, 1},
                            {"glass", ((uint32_t)SURF_TYPE_GLASS << 20) | BULLET_SURF_PASS_SIMPLE, 1},
                            {"notype", ((uint32_t)SURF_TYPE_METAL << 20) | BULLET_SURF_NO_TYPE, 1},
                            {"plain", 0, 1},
                            {"water", (uint32_t)SURF_TYPE_WATER << 20, 1}};
        for (float x : {200.0f, 400.0f, 600.0f})
            layout.brushes.push_back(Box(x, LANE_WALLS - 100, 0, x + 2, LANE_WALLS + 100, 100, MAT_WOOD));
        for (int k = 0; k < SHEET_COUNT; ++k)
        {
            const float x = 100.0f + 50.0f * (float)k;
            layout.brushes.push_back(Box(x, LANE_SHEETS - 100, 0, x + 1, LANE_SHEETS + 100, 100, MAT_GLASS_PASS));
        }
        layout.brushes.push_back(Box(300, LANE_PLAIN - 50, 0, 302, LANE_PLAIN + 50, 100, MAT_PLAIN));
        layout.brushes.push_back(Box(300, LANE_NO_TYPE - 50, 0, 302, LANE_NO_TYPE + 50, 100, MAT_NO_TYPE));
        layout.brushes.push_back(Box(-100, -1100, -32, 1000, -900, -16, MAT_WOOD));   // a floor under the prop lane
        layout.brushes.push_back(Box(900, LANE_SPREAD - 400, -400, 902, LANE_SPREAD + 400, 500, MAT_WOOD));
        layout.brushes.push_back(Box(300, LANE_WATER - 50, 0, 302, LANE_WATER + 50, 100, MAT_WATER));
        // The far wall of every lane, 10000 units out.
        layout.brushes.push_back(Box(10000, -2500, 0, 10064, 3600, 100, MAT_WOOD));
        mw::World world = mw::BuildWorld(layout);
        world.entities += ExtraEntities();
        return world;
    }

    // Entity blocks the map holds besides its world.
    virtual std::string ExtraEntities() { return ""; }

    // Player 0 shoots along +x from x 0 in the lane, at z 50.
    void Shoot(float lane, int weapon, float spread = 0, int gameTime = 5000)
    {
        BulletWeaponParams wp;
        wp.weapDef = &Weapon(weapon);
        wp.muzzleTrace = {0, lane, LANE_Z};
        wp.forward = {1, 0, 0};
        wp.right = {0, -1, 0};
        wp.up = {0, 0, 1};
        Bullet_Fire(player, spread, &wp, player, gameTime);
    }

    // The event carriers of kind event, in spawn order.
    static std::vector<GameEntity *> Events(int event)
    {
        std::vector<GameEntity *> found;
        for (int i = 0; i < level.num_entities; ++i)
            if (g_entities[i].inUse && g_entities[i].s.eType == ET_EVENTS + event)
                found.push_back(&g_entities[i]);
        return found;
    }

    // Frees the event carriers the shots made.
    static void FreeEvents()
    {
        for (int i = 0; i < level.num_entities; ++i)
            if (g_entities[i].inUse && g_entities[i].s.eType >= ET_EVENTS)
                G_FreeEventCarrier(&g_entities[i]);
    }

    std::vector<GameEntity *> hearers;
};
}   // namespace gbullettest
