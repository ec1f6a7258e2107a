// A level with one vehicle entity of a definition the test fills in, for the
// damage, crushing and jolt tests: the game's damage code, the handler rows
// and the script notifies are the real ones.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "game/g_init_seams.h"
#include "game/weapon/g_combat.h"
#include "game/weapon/g_combat_standins.h"
#include "gameshared/weapon/bg_weapons.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"
#include "server/server.h"
#include "tests/vehicles/veh_seats_fixture.h"
#include "vehicles/vehicles.h"

namespace vehdamage
{
// num(entity): its number, -1 for undefined.
inline void Bi_Num()
{
    GameEntity *ent = Scr_GetEntityOrNull();
    Scr_AddInt(scrvm::g_inst, ent ? ent->s.number : -1);
}

inline ScrBuiltinFunc Lookup(const char **name, int *developer)
{
    if (!strcmp(*name, "num"))
        return Bi_Num;
    return gscrtest::Lookup(name, developer);
}

enum
{
    kVehicleEnt = 100,
    kDriverEnt = 3,
    kSoldierEnt = 101,
};

class VehicleDamageTest : public gscrtest::GScrTest
{
protected:
    void SetUp() override
    {
        GScrTest::SetUp();
        // No entity left linked by an earlier test: a driver who leaves
        // traces for room beside the vehicle.
        SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), g_clients, (int)sizeof(GameClient),
                              nullptr, 0, nullptr, 0);
        SV_ClearWorld();
        savedWeapons = bg_weaponTable;
        bg_weaponTable = WeaponTable{};
        // 1 a rifle, 2 a grenade, 3 a heavy-explosive grenade, 4 a rocket, 5 a mine.
        static const int kTypes[] = {WEAPTYPE_BULLET,  WEAPTYPE_BULLET,     WEAPTYPE_GRENADE,
                                     WEAPTYPE_GRENADE, WEAPTYPE_PROJECTILE, WEAPTYPE_MINE};
        for (int i = 0; i < 6; ++i)
        {
            weapons[i] = WeaponDef{};
            weapons[i].internalName = "test_weapon";
            weapons[i].weaponType = kTypes[i];
            bg_weaponTable.defs[i] = &weapons[i];
        }
        weapons[3].projExplosionType = 6;
        bg_weaponTable.count = 5;
        G_ResetCombatStandins();
        EntHandle_Init();
        g_frameSeamCalls = FrameSeamCalls{};
        VEH_ClearVehicles();
        VEH_InitForLevel(false);
        VehicleInfo &def = veh_infoTable.infos[veh_infoTable.count++];
        def = VehicleInfo{};
        I_strncpyz(def.name, "test_jeep", sizeof(def.name));
        def.type = VEH_WHEELS4;
        def.maxBodyPitch = 12.0f;
        def.maxBodyRoll = 15.0f;
        def.collisionDamage = 40.0f;
        def.collisionSpeed = 264.0f;   // 15 mph
        info = &def;

        vehicle = &g_entities[kVehicleEnt];
        vehicle->inUse = 1;
        vehicle->s.eType = ET_VEHICLE;
        vehicle->handler = VEH_HANDLER_THINK;
        vehicle->takedamage = 1;
        vehicle->health = 1000;
        veh = &g_vehicles[0];
        veh->entNum = kVehicleEnt;
        veh->infoIndex = 0;
        veh->flags = 0;
        veh->speed = 0.0f;
        veh->origin = veh->angles = veh->velocity = Vec3{};
        veh->jolt = VehicleJolt{};
        veh->physVehicle = nullptr;
        vehicle->vehicle = veh;
    }
    void TearDown() override
    {
        EndLevelIfUp();
        EntHandle_SetEnt(&vehicle->ownerNum, nullptr);
        bg_weaponTable = savedWeapons;
        VEH_ClearVehicles();
        GScrTest::TearDown();
    }
    void EndLevelIfUp()
    {
        if (levelUp)
            EndLevel();
    }
    // Loads the level whose f() the test runs and runs it: its threads then
    // wait for the notifies the test provokes.
    void StartLevel(const std::string &text)
    {
        EndLevelIfUp();
        scrvm::g_log.clear();
        functionLookup = Lookup;
        ASSERT_TRUE(Load(text, {"f"}, true));
        Scr_CreateConstStrings();
        EnsureEntityArray();
        Run("f");
    }
    // The log of the level's threads woken since the last look.
    static std::string Scripts()
    {
        Scr_RunWaitingThreads(scrvm::g_inst);
        std::string log = scrvm::Summarize(scrvm::g_log);
        scrvm::g_log.clear();
        return log;
    }
    // An entity that touches or drives the vehicle.
    GameEntity &Entity(int n, int eType, Vec3 origin)
    {
        GameEntity &ent = g_entities[n];
        ent.inUse = 1;
        ent.s.eType = eType;
        ent.takedamage = 1;
        ent.health = 100;
        ent.currentOrigin = origin;
        return ent;
    }
    GameEntity &Driver()
    {
        GameEntity &driver = Entity(kDriverEnt, ET_PLAYER, {0, 0, 0});
        driver.client = &g_clients[kDriverEnt];
        info->isDrivable = 1;   // the driver's seat exists
        for (int32_t &seat : veh->occupant)
            seat = VEH_ENTNUM_NONE;
        vehseats::SeatByHand(vehicle, &driver, 0);
        return driver;
    }

    WeaponTable savedWeapons;
    WeaponDef weapons[6];
    VehicleInfo *info = nullptr;
    GameEntity *vehicle = nullptr;
    Vehicle *veh = nullptr;
};
}   // namespace vehdamage
