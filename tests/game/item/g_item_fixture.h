// A started level with player 0 spawned, a plain weapon table and a scripted
// trace in place of the world, for the weapon item tests.
#pragma once

#include "tests/game/client/g_client_fixture.h"   // first: it brings the system headers

#include <string>
#include <vector>

#include "game/g_frame.h"
#include "game/item/g_items.h"
#include "gameshared/bg_item_standins.h"
#include "server/sv_client.h"
#include "server/sv_scr_game_commands.h"
#include "tests/support/weapon_table.h"
#include "tests/support/test_sv_ring.h"

namespace gitemtest
{
// Puts player 0 into a started level with empty weapon arrays and a trace whose answers the test
// scripts, then offers helpers that write definitions, items and ammunition directly. A test
// queues results here; ScriptedTrace hands them out through g_frameHooks.trace and records its
// calls in g_traces. SetUp empties both vectors and installs the hook, and TearDown removes it
// before the base class shuts down. Reserve and Clip find their place through the weapon's
// definition, so Weapon or Grenade has to fill that definition first.
inline std::vector<TraceResult> g_traceResults;   // given in order; none left: no hit
struct TraceCall
{
    Vec3 start, end;
    int pass, mask;
};
inline std::vector<TraceCall> g_traces;

// With the queue empty, *result stays as the caller passed it, so a miss depends on the caller
// having cleared it.
inline void ScriptedTrace(TraceResult *result, const Vec3 &start, const Vec3 &, const Vec3 &, const Vec3 &end, int pass,
                          int mask)
{
    g_traces.push_back({start, end, pass, mask});
    if (!g_traceResults.empty())
    {
        *result = g_traceResults.front();
        g_traceResults.erase(g_traceResults.begin());
    }
}

// Clearing first keeps leftovers out of the fields not set here.
inline TraceResult Hit(float fraction, Vec3 normal, int entity = ENTITYNUM_WORLD, bool startsolid = false)
{
    TraceResult tr;
    CM_ClearTraceResult(&tr);
    tr.fraction = fraction;
    tr.normal = normal;
    tr.hitType = CM_TRACE_HIT_ENTITY;
    tr.hitId = (uint16_t)entity;
    tr.startsolid = startsolid;
    return tr;
}

class ItemTest : public gclienttest::ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        Spawn(player);
        player->health = 100;
        weapontest::ResetTestWeaponTable();
        BG_ResetItemStandins();
        bgItemStandin.hasFreeWeaponPlace = true;
        g_traces.clear();
        g_traceResults.clear();
        g_frameHooks.trace = ScriptedTrace;
        level.spawnVars.spawnVarsValid = 0;
        ps = &client->ps;
        // Zeroed after the spawn, so nothing that spawning may have put there reaches a test.
        memset(ps->weapons, 0, sizeof(ps->weapons));
        memset(ps->ammo, 0, sizeof(ps->ammo));
        memset(ps->ammoclip, 0, sizeof(ps->ammoclip));
        ps->weapon = 0;
        testsvring::Clear();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        G_ResetFrameHooks();
        ClientTest::TearDown();
    }

    // A primary weapon of its own ammunition and clip slots (index and slots
    // alike), displayed under its name with a capital.
    WeaponDef &Weapon(int index, const char *name, int clipSize, int maxAmmo, int ammoIndex = 0)
    {
        WeaponDef &def = weapontest::testWeaponDefs[index];
        def.internalName = name;
        def.displayName = name;
        // An ammoIndex of 0 means the weapon's own: Weapon(2, "pistol", 8, 40, 1) shares
        // ammunition slot 1 but keeps clip slot 2.
        def.ammoIndex = ammoIndex ? ammoIndex : index;
        def.clipIndex = index;
        def.clipSize = clipSize;
        def.maxAmmo = maxAmmo;
        def.inventoryType = WEAPINVENTORY_PRIMARY;
        return def;
    }
    WeaponDef &Grenade(int index, const char *name, int offhandClass, int maxAmmo)
    {
        // The maximum doubles as the clip size because a clip-only weapon keeps its rounds in the
        // clip.
        WeaponDef &def = Weapon(index, name, maxAmmo, maxAmmo);
        def.weaponType = WEAPTYPE_GRENADE;
        def.weaponClass = WEAPCLASS_GRENADE;
        def.offhandClass = offhandClass;
        def.inventoryType = WEAPINVENTORY_OFFHAND;
        def.clipOnly = 1;
        return def;
    }
    // An item at rest as scripts spawn them, with the ammunition given.
    GameEntity *Item(int weapon, int reserve, int clip, Vec3 origin = {0, 0, 0}, int variant = 0)
    {
        GameEntity *item = G_Spawn();
        item->currentOrigin = origin;
        Item_SpawnWeapon(weapon + 128 * variant, item);
        // Written after Item_SpawnWeapon, so the test's counts are the ones that stand.
        item->kind.item.slots[0] = {reserve, clip, weapon + 128 * variant};
        item->kind.item.slots[1] = {};
        return item;
    }
    void Touch(GameEntity *item) { Item_Touch(item, player, 1); }
    void Use(GameEntity *item)
    {
        // Item_TryPickup ignores an item without this mark.
        item->active = 1;
        Item_TryPickup(item, player, 0);
    }
    // One bit per weapon in 32-bit words: weapon 35 is bit 3 of word 1.
    void Own(int weapon) { ps->weapons[weapon >> 5] |= 1u << (weapon & 31); }
    bool Owns(int weapon) const { return (ps->weapons[weapon >> 5] >> (weapon & 31)) & 1u; }
    // A reference into the shared slot: weapons with the same ammoIndex read and write one count.
    int &Reserve(int weapon) { return ps->ammo[weapontest::testWeaponDefs[weapon].ammoIndex]; }
    int &Clip(int weapon) { return ps->ammoclip[weapontest::testWeaponDefs[weapon].clipIndex]; }
    // The last event of the player state, as "event parameter"; "" for none.
    std::string LastEvent(int sequenceBefore) const
    {
        if (ps->eventSequence == sequenceBefore)
            return "";
        // The sequence is one past the last event in a ring of four: at 6 the slot is (6 - 1) & 3
        // = 1.
        const int slot = (ps->eventSequence - 1) & 3;
        return std::to_string(ps->events[slot]) + " " + std::to_string(ps->eventParms[slot]);
    }
    std::vector<std::string> Sent() const
    {
        // Copies of the texts, so they outlast a later testsvring::Clear().
        std::vector<std::string> texts;
        for (int i = 0; i < testsvring::Count(); ++i)
            if (testsvring::Get(i)->clientNum == 0)
                texts.push_back(testsvring::Get(i)->text);
        return texts;
    }
    static std::vector<GameEntity *> Items()
    {
        // In the order of g_entities, which need not be the order of spawning.
        std::vector<GameEntity *> items;
        for (GameEntity &ent : g_entities)
            if (ent.inUse && ent.s.eType == ET_ITEM)
                items.push_back(&ent);
        return items;
    }

    PlayerState *ps = nullptr;
};
}   // namespace gitemtest
