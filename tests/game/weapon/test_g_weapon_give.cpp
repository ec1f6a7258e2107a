// Giving weapons: the refusals, the alternate-mode chain, the offhand choice
// with its 'C' command, and the weapon a mounted player uses.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "game/g_local.h"
#include "game/weapon/g_weapons.h"
#include "gameshared/gameshared.h"
#include "tests/support/test_sv_ring.h"

namespace
{
int g_modelStorage;
XModel *const kModel = reinterpret_cast<XModel *>(&g_modelStorage);

enum
{
    RIFLE = 1,
    RIFLE_GL,     // the rifle's alternate mode
    RIFLE_GL2,    // and that one's
    TURRET,
    FRAG,
    SMOKE_A,
    SMOKE_B,
    BINOCULARS,   // an item
    NO_MODELS,    // a weapon that loads no models at all
    TEST_WEAPONS,
};

class WeaponGiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedTable = bg_weaponTable;
        bg_weaponTable = WeaponTable{};
        for (int i = 1; i < TEST_WEAPONS; ++i)
        {
            defs[i] = WeaponDef{};
            defs[i].gunModel[0] = kModel;
            defs[i].gunModel[2] = kModel;
            bg_weaponTable.defs[i] = &defs[i];
            // Each weapon its own clip and reserve slot.
            defs[i].ammoIndex = i;
            defs[i].clipIndex = i;
        }
        bg_weaponTable.defs[0] = &defs[0];
        bg_weaponTable.count = TEST_WEAPONS - 1;
        defs[RIFLE].altWeaponIndex = RIFLE_GL;
        defs[RIFLE_GL].altWeaponIndex = RIFLE_GL2;
        defs[RIFLE_GL2].altWeaponIndex = RIFLE;   // a loop ends at the first weapon met again
        defs[TURRET].weaponClass = WEAPCLASS_TURRET;
        defs[FRAG].offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
        defs[SMOKE_A].offhandClass = OFFHAND_CLASS_SMOKE_GRENADE;
        defs[SMOKE_B].offhandClass = OFFHAND_CLASS_SMOKE_GRENADE;
        defs[BINOCULARS].weaponClass = WEAPCLASS_ITEM;
        defs[BINOCULARS].offhandClass = OFFHAND_CLASS_FRAG_GRENADE;   // an item is done before the offhand rules
        memset(defs[NO_MODELS].gunModel, 0, sizeof(defs[NO_MODELS].gunModel));
        memset(&ps, 0, sizeof(ps));
        ps.clientNum = 1;
        testsvring::Clear();
    }
    void TearDown() override
    {
        bg_weaponTable = savedTable;
        testsvring::Clear();
    }
    bool Owns(int w) const { return (ps.weapons[w >> 5] >> (w & 31)) & 1u; }
    static bool Bit(const uint32_t *bits, int w) { return (bits[w >> 5] >> (w & 31)) & 1u; }
    static void Set(uint32_t *bits, int w) { bits[w >> 5] |= 1u << (w & 31); }
    void ClearOwned(int w) { ps.weapons[w >> 5] &= ~(1u << (w & 31)); }

    WeaponTable savedTable;
    WeaponDef defs[TEST_WEAPONS];
    PlayerState ps;
};

TEST_F(WeaponGiveTest, OwnedTurretAndModelLessWeaponsAreRefusedAndNothingChanges)
{
    const struct
    {
        int weapon;
        int model;
        bool owned;
        int weaponClass;
    } cases[] = {
        {RIFLE, 0, true, -1},  {TURRET, 0, false, -1}, {RIFLE, 0, false, WEAPCLASS_NON_PLAYER},
        {RIFLE, 1, false, -1}, {RIFLE, 16, false, -1},  {RIFLE, 255, false, -1}, {RIFLE, -1, false, -1},
        {0, 0, false, -1},     {TEST_WEAPONS, 0, false, -1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "weapon " << c.weapon << " model " << c.model);
        memset(&ps, 0, sizeof(ps));
        if (c.owned)
            Set(ps.weapons, c.weapon);
        Set(ps.weaponrechamber, RIFLE);
        ps.weaponmodels[RIFLE] = 7;
        const int savedClass = defs[RIFLE].weaponClass;
        if (c.weaponClass >= 0)
            defs[RIFLE].weaponClass = c.weaponClass;
        const PlayerState before = ps;
        EXPECT_EQ(0, G_GivePlayerWeapon(&ps, c.weapon, c.model));
        EXPECT_EQ(0, memcmp(&before, &ps, sizeof(ps)));
        defs[RIFLE].weaponClass = savedClass;
    }
    // Model 2 is a slot the weapon has; one without any models is given until
    // weapon models load.
    EXPECT_EQ(1, G_GivePlayerWeapon(&ps, RIFLE_GL2, 2));
    EXPECT_EQ(1, G_GivePlayerWeapon(&ps, NO_MODELS, 5));
}

TEST_F(WeaponGiveTest, AWeaponBringsItsAlternateChainUpToTheFirstOwned)
{
    Set(ps.weaponrechamber, RIFLE);
    Set(ps.weaponold, RIFLE);
    Set(ps.weaponrechamber, RIFLE_GL);
    Set(ps.weaponold, RIFLE_GL);
    EXPECT_EQ(1, G_GivePlayerWeapon(&ps, RIFLE, 2));
    for (int w : {RIFLE, RIFLE_GL, RIFLE_GL2})
    {
        EXPECT_TRUE(Owns(w)) << w;
        EXPECT_EQ(2, ps.weaponmodels[w]) << w;
        EXPECT_FALSE(Bit(ps.weaponrechamber, w)) << w;
    }
    EXPECT_FALSE(Bit(ps.weaponold, RIFLE));
    EXPECT_TRUE(Bit(ps.weaponold, RIFLE_GL)) << "the chain clears only the rechamber bit";
    EXPECT_EQ(0, ps.offHandIndex);

    // The chain stops at an alternate already owned.
    memset(&ps, 0, sizeof(ps));
    Set(ps.weapons, RIFLE_GL2);
    ps.weaponmodels[RIFLE_GL2] = 9;
    EXPECT_EQ(1, G_GivePlayerWeapon(&ps, RIFLE_GL, 0));
    EXPECT_FALSE(Owns(RIFLE));
    EXPECT_EQ(9, ps.weaponmodels[RIFLE_GL2]);

    // An item is given and no more.
    EXPECT_EQ(1, G_GivePlayerWeapon(&ps, BINOCULARS, 0));
    EXPECT_EQ(0, ps.offHandIndex);
}

TEST_F(WeaponGiveTest, TheOffhandIsChosenAndTheClientTold)
{
    testsvring::ActiveSlot slot(1);
    auto sent = [] {
        const std::vector<std::string> texts = testsvring::Texts(1);
        testsvring::Clear();
        return texts;
    };
    // No offhand yet: the new one.
    EXPECT_EQ(1, G_GivePlayerWeapon(&ps, SMOKE_A, 0));
    EXPECT_EQ(SMOKE_A, ps.offHandIndex);
    EXPECT_EQ(std::vector<std::string>{"C " + std::to_string(SMOKE_A)}, sent());
    // The current one still has ammunition: it stays, nothing is sent.
    ps.ammoclip[SMOKE_A] = 1;
    EXPECT_EQ(1, G_GivePlayerWeapon(&ps, FRAG, 0));
    EXPECT_EQ(SMOKE_A, ps.offHandIndex);
    EXPECT_EQ(std::vector<std::string>{}, sent());
    // Used up: the first owned offhand of its class with ammunition ...
    ps.ammoclip[SMOKE_A] = 0;
    ClearOwned(FRAG);
    Set(ps.weapons, SMOKE_B);
    ps.ammo[SMOKE_B] = 2;
    EXPECT_EQ(1, G_GivePlayerWeapon(&ps, FRAG, 0));
    EXPECT_EQ(SMOKE_B, ps.offHandIndex);
    EXPECT_EQ(std::vector<std::string>{"C " + std::to_string(SMOKE_B)}, sent());
    // ... or the new weapon when none has any.
    ps.ammo[SMOKE_B] = 0;
    ps.offHandIndex = SMOKE_A;
    ClearOwned(FRAG);
    EXPECT_EQ(1, G_GivePlayerWeapon(&ps, FRAG, 0));
    EXPECT_EQ(FRAG, ps.offHandIndex);
    EXPECT_EQ(std::vector<std::string>{"C " + std::to_string(FRAG)}, sent());
}

TEST_F(WeaponGiveTest, AMountedPlayerUsesHisTurretsWeapon)
{
    ps.weapon = RIFLE;
    ps.offHandIndex = FRAG;
    EXPECT_EQ(RIFLE, G_GetPlayerActiveWeapon(&ps, 0));
    ps.weapFlags = 0x2;
    EXPECT_EQ(FRAG, G_GetPlayerActiveWeapon(&ps, 0));
    ps.weapFlags = 0;
    GameEntity &turret = g_entities[100];
    const int savedWeapon = turret.s.weapon;
    turret.s.weapon = TURRET;
    ps.eFlags = EF_TURRET_DUCK;
    ps.viewlocked_entNum = 100;
    EXPECT_EQ(RIFLE, G_GetPlayerActiveWeapon(&ps, 0)) << "not locked to it";
    ps.viewlocked = 1;
    EXPECT_EQ(TURRET, G_GetPlayerActiveWeapon(&ps, 0));
    ps.viewlocked_entNum = 5000;
    EXPECT_EQ(RIFLE, G_GetPlayerActiveWeapon(&ps, 0)) << "an entity number out of range names no turret";
    // A vehicle seat gives no weapon of its own yet: the held one.
    ps.eFlags = EF_VEHICLE_ACTIVE;
    EXPECT_EQ(RIFLE, G_GetPlayerActiveWeapon(&ps, 0));
    turret.s.weapon = savedWeapon;
}
}   // namespace
