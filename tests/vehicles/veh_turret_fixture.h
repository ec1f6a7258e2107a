// A gun vehicle for the turret and gunner tests: the model
// "vehicle_gun_test" (the tank's bones, four flash tags, the gunner with two) by
// the model writer, its definition "guntank" and the weapons "turret_mg"
// (a bullet gun as data/weapons has it) and "gun_rocket" in the test weapon
// table, a floor with a wall far ahead by the map writer, and a script that
// logs the vehicle's turret notifies in the order they come.
#pragma once

#include "tests/game/g_dobj_test_support.h"
#include "tests/script/scr_vm_test_support.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/g_local.h"
#include "tests/support/weapon_table.h"
#include "tools/mapwriter/mapwriter.h"

namespace vehturret
{
using gdobjtest::kInst;

enum
{
    MG = 1,
    ROCKET = 2,
    GRENADE = 3,
    FLAME = 4,
    VEHICLE = 100,
    TARGET = 101,
    RIDER = 0,   // a player: entity 0 with client 0
    FIRST_SPAWNED = 200,
};

// The wall's near face, ahead of the vehicle along +x.
constexpr float kWallX = 300.0f;

inline const char kWatchScript[] = "watch(name)\n"
                                   "{\n"
                                   "    for (;;)\n"
                                   "    {\n"
                                   "        self waittill(name, a);\n"
                                   "        print(name, a);\n"
                                   "    }\n"
                                   "}\n";
inline const char *const kTurretNotifies[] = {"turret_on_target",    "turret_not_on_target", "turret_on_vistarget",
                                              "turret_no_vis",       "turret_rotate_stopped", "turret_fire"};

class GunVehicleTest : public gdobjtest::DObjEntityTest
{
protected:
    void SetUp() override
    {
        DObjEntityTest::SetUp();
        StartScript();
        Scr_CreateConstStrings();
        EntHandle_Init();
        G_RegisterDvars();
        savedWeapons = bg_weaponTable;
        weapontest::ResetTestWeaponTable();
        WeaponDef &mg = weapontest::testWeaponDefs[MG];
        mg.internalName = "turret_mg";
        mg.weaponClass = WEAPCLASS_TURRET;
        mg.weaponType = WEAPTYPE_BULLET;
        mg.fireTime = 100;
        mg.leftArc = mg.rightArc = 60;
        mg.topArc = 30;
        mg.bottomArc = 20;
        mg.aiSpread = mg.playerSpread = 1;
        mg.damage = mg.playerDamage = 30;
        WeaponDef &rocket = weapontest::testWeaponDefs[ROCKET];
        rocket.internalName = "gun_rocket";
        rocket.weaponType = WEAPTYPE_PROJECTILE;
        rocket.fireTime = 500;
        weapontest::testWeaponDefs[GRENADE].internalName = "gun_grenade";
        weapontest::testWeaponDefs[GRENADE].weaponType = WEAPTYPE_GRENADE;
        weapontest::testWeaponDefs[FLAME].internalName = "gun_flame";
        weapontest::testWeaponDefs[FLAME].weaponType = WEAPTYPE_GAS;
        weapontest::testWeaponDefs[FLAME].fireTime = 50;

        using modeltest::Child;
        gdobjtest::AddModel("vehicle_gun_test",
                            {modeltest::Root("tag_origin"), Child("tag_body", 0, {0, 0, 30}),
                             Child("tag_wheel_front_left", 0, {70, 50, 16}), Child("tag_wheel_front_right", 0, {70, -50, 16}),
                             Child("tag_wheel_middle_left", 0, {0, 50, 16}), Child("tag_wheel_middle_right", 0, {0, -50, 16}),
                             Child("tag_wheel_back_left", 0, {-70, 50, 16}), Child("tag_wheel_back_right", 0, {-70, -50, 16}),
                             Child("tag_player", 1, {50, 20, 20}), Child("tag_turret", 1, {0, 0, 30}),
                             Child("tag_barrel", 9, {30, 0, 12}), Child("tag_flash", 10, {90, 0, 0}),
                             Child("tag_gunner1", 1, {-10, -20, 20}), Child("tag_gunner_turret1", 1, {10, -16, 26}),
                             Child("tag_gunner_barrel1", 13, {0, 0, 4}), Child("tag_flash_gunner1", 14, {24, 0, 2}),
                             Child("tag_flash_gunner1a", 14, {24, 0, -2}),
                             // A quad barrel's other three flashes, beside tag_flash.
                             Child("tag_flash_11", 10, {90, 4, 0}), Child("tag_flash_2", 10, {90, 0, 4}),
                             Child("tag_flash_22", 10, {90, -4, 0})});
        gdobjtest::AddModel("defaultvehicle", {modeltest::Root("tag_origin")});

        VEH_ClearVehicles();
        VEH_InitForLevel(false);
        for (const char *name : {"guntank", "defaultvehicle"})
        {
            VehicleInfo &info = veh_infoTable.infos[veh_infoTable.count++];
            info = VehicleInfo{};
            I_strncpyz(info.name, name, sizeof(info.name));
            info.type = VEH_ARTILLERY;
            info.driverControlledGunPos = -1;
        }
        VehicleInfo &tank = Info();
        tank.type = VEH_TANK;
        tank.isDrivable = 1;
        tank.numberOfSeats = 2;
        tank.numberOfGunners = 1;
        I_strncpyz(tank.turretWeapon, "turret_mg", sizeof(tank.turretWeapon));
        tank.turretHorizSpanLeft = tank.turretHorizSpanRight = 180;
        tank.turretVertSpanUp = 20;
        tank.turretVertSpanDown = 10;
        tank.turretRotRate = 30;
        I_strncpyz(tank.gunnerWeapon[0], "turret_mg", sizeof(tank.gunnerWeapon[0]));
        tank.gunnerRotRate = 60;

        mapwriter::WorldLayout layout;
        layout.materials = {{"floor", 0, 1}};
        layout.brushes.push_back(mapwriter::BoxBrush(-2000, -2000, -16, 2000, 2000, 0, 0));
        layout.brushes.push_back(mapwriter::BoxBrush(kWallX, -400, 0, kWallX + 16, 400, 400, 0));
        Load(mapwriter::BuildWorld(layout));
        level.time = 10000;
        level.previousTime = 9950;
        level.num_entities = FIRST_SPAWNED;   // shots spawn their events and missiles from here
    }
    void TearDown() override
    {
        for (GameEntity &ent : g_entities)
            ent.vehicle = nullptr;
        VEH_ClearVehicles();
        bg_weaponTable = savedWeapons;
        StopScript();
        DObjEntityTest::TearDown();
    }

    static VehicleInfo &Info() { return veh_infoTable.infos[0]; }

    // The vehicle at the origin facing +x, through its first think; the script watches its notifies.
    GameEntity *Spawn(const Vec3 &origin = {0, 0, 0})
    {
        GameEntity &ent = Modelled(VEHICLE, "vehicle_gun_test", origin);
        G_SpawnVehicle(&ent, "guntank", false);
        EXPECT_NE(nullptr, ent.vehicle);
        ent.health = 100;
        for (const char *name : kTurretNotifies)
        {
            Scr_AddString(kInst, name);
            Scr_FreeThread(Scr_ExecEntityThread(kInst, VEHICLE, watchHandle, 1, 0), kInst);
        }
        return &ent;
    }
    // The player in a seat of the vehicle.
    static GameEntity *Seat(GameEntity *vehicle, int seat)
    {
        GameEntity &player = g_entities[RIDER];
        player.inUse = 1;
        player.client = &g_clients[0];
        player.health = 100;
        vehicle->vehicle->occupant[seat] = RIDER;
        return &player;
    }
    // A new skeleton frame, so that the bones follow the guns' last angles.
    static void NewFrame()
    {
        G_StartSkeletonFrame();
        level.previousTime = level.time;
        level.time += VEH_THINK_INTERVAL;
    }
    // The notifies logged since the last call, in name order (the watchers
    // wake in their own order): "<name>" or "<name> <param>", ", " between.
    static std::string Notifies()
    {
        Scr_RunFrame(kInst);
        std::vector<std::string> lines;
        for (size_t pos = 0; pos < scrvm::g_log.size();)
        {
            size_t end = scrvm::g_log.find('\n', pos);
            if (end == std::string::npos)
                end = scrvm::g_log.size();
            std::string line = scrvm::g_log.substr(pos, end - pos);
            const size_t undefined = line.find(" undefined");
            if (undefined != std::string::npos)
                line.erase(undefined);
            lines.push_back(line);
            pos = end + 1;
        }
        scrvm::g_log.clear();
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const std::string &line : lines)
            out += (out.empty() ? "" : ", ") + line;
        return out;
    }
    // The events the entity gained since the last call (the last four at most).
    std::vector<int> NewEvents(const GameEntity *ent)
    {
        std::vector<int> out;
        const int sequence = ent->s.eventSequence;
        int first = seenSequence;
        if (((sequence - first) & 0xff) > ENTITY_STATE_EVENT_SLOTS)
            first = (sequence - ENTITY_STATE_EVENT_SLOTS) & 0xff;
        for (int n = first; n != sequence; n = (n + 1) & 0xff)
            out.push_back(ent->s.events[n & (ENTITY_STATE_EVENT_SLOTS - 1)]);
        seenSequence = sequence;
        return out;
    }
    static Vec3 Tag(GameEntity *ent, const char *tag)
    {
        Vec3 at = {0, 0, 0};
        EXPECT_TRUE(VEH_TagPosition(ent, tag, &at)) << tag;
        return at;
    }

    WeaponTable savedWeapons;
    unsigned watchHandle = 0;
    int seenSequence = 0;
    // Set before SetUp by a fixture that compiles more script functions
    // beside the watcher, and the builtin lookups its calls resolve through.
    std::string extraSource;
    std::vector<std::string> extraFunctions;   // their handles into extraHandles
    std::vector<unsigned> extraHandles;
    ScrBuiltinLookup scriptFunctions = scrvm::Functions;
    ScrBuiltinLookup scriptMethods = scrvm::Methods;

private:
    // The least level of the script machine that runs the watcher.
    void StartScript()
    {
        Scr_SetBuiltinLookups(kInst, scriptFunctions, scriptMethods);
        Scr_InitInstance(kInst);
        Scr_BeginCompile(kInst);
        static std::string source;
        source = kWatchScript + extraSource;
        Scr_FreeSourceBuffers(kInst);
        const ScrCompileResult r = ScrCompileTest_Add(kInst, source);
        ASSERT_TRUE(r.ok) << r.error;
        const uint8_t *pos = Scr_GetFunctionCodePos(kInst, "maps/test", "watch");
        ASSERT_NE(nullptr, pos);
        watchHandle = (unsigned)(pos - Scr_GetProgramStart(kInst));
        extraHandles.clear();
        for (const std::string &name : extraFunctions)
        {
            const uint8_t *at = Scr_GetFunctionCodePos(kInst, "maps/test", name.c_str());
            ASSERT_NE(nullptr, at) << name;
            extraHandles.push_back((unsigned)(at - Scr_GetProgramStart(kInst)));
        }
        Scr_EndCompile(kInst);
        Scr_CreateGlobalObjects(kInst);
        ScrClassRecord &rec = scr_varPub[kInst].classes[SCR_CLASS_ENTITY];
        if (!rec.entArrayId)
            rec.entArrayId = (uint16_t)Scr_AllocArray(kInst);
        scrvm::g_log.clear();
        Scr_SetReportCapture(scrvm::CaptureReport);
    }
    void StopScript()
    {
        scrvm::FreeLevelObjects(kInst);
        Scr_SetReportCapture(nullptr);
        Scr_FreeSourceBuffers(kInst);
    }
};
}   // namespace vehturret
