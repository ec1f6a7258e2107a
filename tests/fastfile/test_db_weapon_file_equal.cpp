// A weapon read from its weapon file by the game's loader and the same file
// written into a zone by the zone writer and loaded back give equal records:
// every row of the loader's key table compared field by field, pointers by
// what they name, and the derived fields. Sounds are compared by the alias
// the file names (or the loader's default alias): the zone's record names it
// and the loaded file holds what the sound system answers for it.
#include "tests/fastfile/gameplay_zone_fixture.h"

#include <math.h>

#include <set>

#include "core/com_info.h"
#include "core/com_main.h"
#include "core/universal/com_memory.h"
#include "gameshared/weapon/bg_weapons_local.h"
#include "sound/sound.h"
#include "tests/support/test_fs.h"
#include "tools/defwriter/defwriter.h"

using namespace gameplayzone;

namespace
{
const char kAnimTypes[] = "none rifle pistol grenade flamethrower revivee sniper briefcase\n";

// A sound looked up by name gives a record whose first field is its name.
std::set<std::string> g_names;
XAssetHeader NamedLookup(XAssetType type, const char *name)
{
    g_lookups.push_back({type, name});
    static std::vector<std::unique_ptr<const char *>> records;
    const char *kept = g_names.insert(name).first->c_str();
    records.push_back(std::unique_ptr<const char *>(new const char *(kept)));
    XAssetHeader header;
    header.data = records.back().get();
    return header;
}
const DbLoaderHooks g_namedHooks = {ffzone::GuardAlloc, ffzone::KeepAsset, NamedLookup, ffzone::KeepPackIndex, nullptr};

std::string NameOf(const void *record)
{
    const char *name = record ? *(const char *const *)record : nullptr;
    return name ? name : "";
}

std::string TextOf(const void *record, int offset)
{
    const char *text = At<const char *>(record, (uint32_t)offset);
    return text ? text : "<null>";
}

class WeaponFileEqualTest : public GameplayZoneTest
{
protected:
    std::string root;
    std::string base;
    std::string graphLines;   // the zone source's rawfiles of the accuracy graphs

    void SetUp() override
    {
        GameplayZoneTest::SetUp();
        root = fstest::MakeRoot("weapeq");
        base = root + "\\base";
        testfiles::MakeFolders(root + "\\appdata\\mods\\mymod\\weapons\\sp");   // the mod folder exists at start
        fstest::StartFileSystem(root, "", "mods/mymod");   // a game folder set: weapons come from files
        if (!Dvar_FindVar("g_connectpaths"))
            Dvar_RegisterInt("g_connectpaths", 0, 0, 2, 0, "Connect paths");
        fstest::SetDvar("g_connectpaths", "0");
        Com_InitHunkMemoryOfSize(16 << 20);
        SetAnimTypes(kAnimTypes);
        // The shipped AI accuracy graphs, which the shipped weapons name.
        for (const afw::ShippedGraph &g : afw::ShippedAccuracyGraphs())
        {
            const std::string text = afw::WriteAccuracyFile(g.graph);
            fstest::WriteText(base + "\\main_shared\\accuracy\\" + g.folder + "\\" + g.name, text);
            fstest::WriteText(root + "\\zonesrc\\accuracy\\" + g.folder + "\\" + g.name, text);
            graphLines += std::string("rawfile accuracy/") + g.folder + "/" + g.name + " accuracy/" + g.folder + "/" +
                          g.name + "\n";
        }
    }
    void TearDown() override
    {
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        FS_Shutdown();
        testfiles::RemoveTree(root);
        GameplayZoneTest::TearDown();
    }

    // The list of player animation types, for the loader and the zone.
    void SetAnimTypes(const std::string &text)
    {
        fstest::WriteText(base + "\\main_shared\\mp\\playeranimtypes.txt", text);
        fstest::WriteText(root + "\\zonesrc\\playeranimtypes.txt", text);
        BG_LoadPlayerAnimTypes();
    }

    // The built file in the game tree and in the zone's source folder.
    void WriteBoth(const std::string &name, const std::string &text)
    {
        fstest::WriteText(root + "\\appdata\\mods\\mymod\\weapons\\sp\\" + name, text);
        fstest::WriteText(root + "\\zonesrc\\" + name, text);
    }

    const void *ZoneRecord(const std::string &name)
    {
        testzones::Zone zone;
        std::string error;
        std::string source =
            "rawfile mp/playeranimtypes.txt playeranimtypes.txt\n" + graphLines + "weapon " + name + " " + name + "\n";
        EXPECT_TRUE(ZW_ReadSourceText(zone, (root + "\\zonesrc\\test.zone").c_str(), source, nullptr, &error)) << error;
        std::vector<uint8_t> file;
        EXPECT_TRUE(ZW_WriteZone(zone, &file, &error)) << error;
        ffzone::WriteFile("equal.ff", std::string(file.begin(), file.end()));
        ffzone::LoadResult result =
            ffzone::LoadFile(&harness, "equal.ff", "equal", INVALID_HANDLE_VALUE, &g_namedHooks);
        EXPECT_TRUE(result.loaded) << result.error;
        const ffzone::AddedAsset *asset = Find(ASSET_TYPE_WEAPON, name.c_str());
        return asset ? asset->header : nullptr;
    }

    // The alias a sound field of the file names: the value of the last row
    // of the field that the file gives.
    static std::string FileSound(const FieldDef *rows, int count, const std::string &info, int offset)
    {
        std::string name;
        for (int i = 0; i < count; ++i)
        {
            if (rows[i].offset == offset && rows[i].type == FIELD_TYPE_SOUND)
            {
                const char *value = Info_ValueForKey(info.c_str(), rows[i].name);
                if (value && *value)
                    name = value;
            }
        }
        return name;
    }

    static void ExpectSound(const void *file, const void *zone, int offset, const std::string &name)
    {
        EXPECT_EQ(NameOf(PtrAt(zone, (uint32_t)offset)), name);
        EXPECT_EQ(PtrAt(file, (uint32_t)offset), name.empty() ? nullptr : (void *)Com_FindSoundAliasList(name.c_str()));
    }

    void ExpectEqualFlameTables(const void *file, const void *zone, const std::string &info)
    {
        ASSERT_EQ(file == nullptr, zone == nullptr);
        if (!file)
            return;
        for (const FieldDef &row : flameTableFields)
        {
            SCOPED_TRACE(row.name);
            if (row.type == FIELD_TYPE_STRING)
                EXPECT_EQ(TextOf(file, row.offset), TextOf(zone, row.offset));
            else if (row.type == FIELD_TYPE_SOUND)
                ExpectSound(file, zone, row.offset,
                            FileSound(flameTableFields, FLAME_TABLE_FIELD_COUNT, info, row.offset));
            else
                EXPECT_EQ(0, memcmp((const char *)file + row.offset, (const char *)zone + row.offset, 4));
        }
    }

    // `info` and `flameInfo`: the built files' text after their header words.
    void ExpectEqual(const WeaponDef *file, const void *zone, const std::string &info, const std::string &flameInfo)
    {
        const bool defaults = file && strcmp(file->internalName, "defaultweapon") != 0;
        const std::map<int, std::string> defaultSounds = {
            {(int)offsetof(WeaponDef, raiseSound), "weap_raise"},
            {(int)offsetof(WeaponDef, putawaySound), "weap_putaway"},
            {(int)offsetof(WeaponDef, pickupSound), "weap_pickup"},
            {(int)offsetof(WeaponDef, ammoPickupSound), "weap_ammo_pickup"},
            {(int)offsetof(WeaponDef, emptyFireSound), "player_out_of_ammo"},
        };
        ASSERT_NE(nullptr, file);
        ASSERT_NE(nullptr, zone);
        for (const FieldDef &row : weaponDefFields)
        {
            SCOPED_TRACE(row.name);
            const uint32_t at = (uint32_t)row.offset;
            switch (row.type)
            {
            case FIELD_TYPE_STRING:
                EXPECT_EQ(TextOf(file, row.offset), TextOf(zone, row.offset));
                break;
            case FIELD_TYPE_SOUND:
            {
                std::string name = FileSound(weaponDefFields, WEAPON_FIELD_COUNT, info, row.offset);
                if (name.empty() && defaults && defaultSounds.count(row.offset))
                    name = defaultSounds.at(row.offset);
                ExpectSound(file, zone, row.offset, name);
                break;
            }
            case FIELD_TYPE_FX:
            case FIELD_TYPE_XMODEL:
            case FIELD_TYPE_MATERIAL:
                EXPECT_EQ(PtrAt(file, at), nullptr);
                EXPECT_EQ(PtrAt(zone, at), nullptr);
                break;
            case WFT_BOUNCE_SOUND:
            {
                const void *const *a = (const void *const *)PtrAt(file, at);
                const void *const *b = (const void *const *)PtrAt(zone, at);
                ASSERT_EQ(a == nullptr, b == nullptr);
                const std::string prefix = Info_ValueForKey(info.c_str(), row.name);
                for (int s = 0; b && s < 31; ++s)
                    EXPECT_EQ(NameOf(b[s]).substr(0, prefix.size() + 1), prefix + "_") << "surface " << s;
                break;
            }
            case WFT_HIDETAGS:
                for (uint32_t i = 0; i < MAX_WEAPON_HIDE_TAGS; ++i)
                    EXPECT_EQ(ScriptStringAt(file, at + 2 * i), ScriptStringAt(zone, at + 2 * i));
                break;
            case WFT_NOTETRACKSOUNDMAP:
                for (uint32_t i = 0; i < 2 * MAX_NOTETRACK_SOUND_MAPS; ++i)
                    EXPECT_EQ(ScriptStringAt(file, at + 2 * i), ScriptStringAt(zone, at + 2 * i));
                break;
            default:   // numbers, booleans, times and enumeration indexes
                EXPECT_EQ(At<uint32_t>(file, at), At<uint32_t>(zone, at));
                break;
            }
        }
        // What no key sets: the name, the derived scales and the flame tables.
        EXPECT_EQ(TextOf(file, 0), TextOf(zone, 0));
        EXPECT_EQ(TextOf(file, 80), TextOf(zone, 80));
        EXPECT_EQ(At<uint32_t>(file, 2316), At<uint32_t>(zone, 2316));
        EXPECT_EQ(At<uint32_t>(file, 2320), At<uint32_t>(zone, 2320));
        EXPECT_EQ(PtrAt(zone, 456), nullptr);
        EXPECT_EQ(PtrAt(file, 456), nullptr);
        EXPECT_EQ(At<uint32_t>(file, 2200), At<uint32_t>(zone, 2200));   // knot counts
        EXPECT_EQ(At<uint32_t>(file, 2204), At<uint32_t>(zone, 2204));
        EXPECT_EQ(file->flameTableFirstPersonPtr == file->flameTableThirdPersonPtr,
                  PtrAt(zone, 2460) == PtrAt(zone, 2464));
        ExpectEqualFlameTables(file->flameTableFirstPersonPtr, PtrAt(zone, 2460), flameInfo);
        ExpectEqualFlameTables(file->flameTableThirdPersonPtr, PtrAt(zone, 2464), flameInfo);
    }
};

TEST_F(WeaponFileEqualTest, FileAndZoneGiveEqualRecords)
{
    for (const char *s : {"tag_scope", "tag_clip", "bolt_open", "weap_bolt"})
        Scr_InternString(s, SCRIPTINSTANCE_SERVER, SCR_STRING_USER_CONST);
    const std::string rifle = "WEAPONFILE\\displayName\\Rifle\\playerAnimType\\Rifle\\weaponClass\\pistol\\fireType\\"
                       "3-Round Burst\\hideTags\\tag_scope tag_clip\\notetrackSoundMap\\BOLT_OPEN Weap_Bolt\\"
                       "crackSound\\crack\\whizbySound\\whizby\\bounceSound\\brass\\ammoName\\RifleAmmo\\"
                       "clipName\\RifleClip\\clipSize\\5\\fireTime\\0.0333\\reloadTime\\-0.5\\boltAction\\7\\"
                       "adsZoomFov\\32.5\\adsTransInTime\\0.25\\maxDamageRange\\1500\\locHead\\2.5\\"
                       "parallelMetalBounce\\0.25\\flameTableFirstPerson\\fire_a\\flameTableThirdPerson\\FIRE_A";
    const std::string fire = "FLAMETABLEFILE\\flameVar_streamChunkGravityEnd\\-300\\flameIgniteSound\\ignite";
    WriteBoth("rifle", rifle);
    WriteBoth("fire_a", fire);
    const WeaponDef *file = BG_LoadWeaponDef("rifle");
    ExpectEqual(file, ZoneRecord("rifle"), rifle.substr(10), fire.substr(14));
}

// The shipped weapons read the same both ways.
TEST_F(WeaponFileEqualTest, ShippedWeaponsGiveEqualRecords)
{
    SetAnimTypes(testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main_shared/mp/playeranimtypes.txt"));
    for (const char *name : {"boltrifle", "burstrifle", "shotgun", "fraggrenade", "flamer", "rocketlauncher",
                             "grenadelauncher", "smoke_grenade", "flash_grenade"})
    {
        SCOPED_TRACE(name);
        const std::string text =
            testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main_shared/weapons/sp/" + name);
        const std::string fire =
            testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main_shared/weapons/sp/flamer_table");
        ASSERT_GT(text.size(), 10u);
        ASSERT_GT(fire.size(), 14u);
        WriteBoth(name, text);
        WriteBoth("flamer_table", fire);
        const WeaponDef *file = BG_LoadWeaponDef(name);
        ExpectEqual(file, ZoneRecord(name), text.substr(10), fire.substr(14));
    }
}

// An actor hit where a shipped weapon names no multiplier would take no
// damage at all: every weapon of the default game names each location, and
// only a hit on the gun does nothing.
TEST_F(WeaponFileEqualTest, ShippedWeaponsHurtActorsWhereverTheyHit)
{
    SetAnimTypes(testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main_shared/mp/playeranimtypes.txt"));
    WriteBoth("flamer_table",
              testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main_shared/weapons/sp/flamer_table"));
    for (const char *name :
         {"boltrifle", "burstrifle", "defaultweapon", "driftrocket", "flamer", "flash_grenade", "fraggrenade",
          "grenadelauncher", "guidedrocket", "rocketlauncher", "shotgun", "smoke_grenade", "turret_mg"})
    {
        SCOPED_TRACE(name);
        const std::string text =
            testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main_shared/weapons/sp/" + name);
        ASSERT_GT(text.size(), 10u);
        WriteBoth(name, text);
        const WeaponDef *def = BG_LoadWeaponDef(name);
        ASSERT_NE(nullptr, def);
        // The locations in their order: the gun comes last.
        const int gun = (int)(sizeof(def->locationDamageMultipliers) / sizeof(def->locationDamageMultipliers[0])) - 1;
        for (int loc = 0; loc < gun; ++loc)
            EXPECT_GT(def->locationDamageMultipliers[loc], 0.0f) << "location " << loc;
        EXPECT_EQ(0.0f, def->locationDamageMultipliers[gun]);
    }
}

// The shipped grenades and launchers carry what their missiles read: the
// kind of weapon and of explosion, the launch speed, the blast, and the
// fuse (thrown grenades go off on it, in the air or at rest) or the
// distance a launched one flies before it arms (sooner it is a dud).
TEST_F(WeaponFileEqualTest, ShippedGrenadesAndLaunchersCarryTheirMissileFields)
{
    SetAnimTypes(testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main_shared/mp/playeranimtypes.txt"));
    enum
    {
        EXPLODE_GRENADE = 0,
        EXPLODE_ROCKET = 1,
        EXPLODE_FLASHBANG = 2,
        EXPLODE_SMOKE = 5,
    };
    const struct
    {
        const char *name;
        int type, weaponClass, offhand, explosion;
        int speed, speedUp, radius, radiusMin, inner, outer;
        int fuse, timed, activateDist, impactExplode;
    } cases[] = {
        {"fraggrenade", WEAPTYPE_GRENADE, WEAPCLASS_GRENADE, OFFHAND_CLASS_FRAG_GRENADE, EXPLODE_GRENADE, 900, 180, 256,
         0, 300, 25, 3500, 1, 0, 0},
        {"smoke_grenade", WEAPTYPE_GRENADE, WEAPCLASS_GRENADE, OFFHAND_CLASS_SMOKE_GRENADE, EXPLODE_SMOKE, 800, 160, 0, 0,
         0, 0, 2000, 1, 0, 0},
        {"flash_grenade", WEAPTYPE_GRENADE, WEAPCLASS_GRENADE, OFFHAND_CLASS_FLASH_GRENADE, EXPLODE_FLASHBANG, 900, 180,
         600, 100, 0, 0, 1500, 1, 0, 0},
        {"rocketlauncher", WEAPTYPE_PROJECTILE, WEAPCLASS_ROCKETLAUNCHER, OFFHAND_CLASS_NONE, EXPLODE_ROCKET, 1000, 0,
         200, 0, 300, 40, 0, 0, 64, 1},
        {"grenadelauncher", WEAPTYPE_PROJECTILE, WEAPCLASS_GRENADE, OFFHAND_CLASS_NONE, EXPLODE_GRENADE, 1200, 120, 220,
         0, 250, 30, 0, 0, 150, 1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text =
            testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main_shared/weapons/sp/" + c.name);
        ASSERT_GT(text.size(), 10u);
        WriteBoth(c.name, text);
        const WeaponDef *def = BG_LoadWeaponDef(c.name);
        ASSERT_NE(nullptr, def);
        EXPECT_STREQ(c.name, def->internalName);
        EXPECT_EQ(c.type, def->weaponType);
        EXPECT_EQ(c.weaponClass, def->weaponClass);
        EXPECT_EQ(c.offhand, def->offhandClass);
        EXPECT_EQ(c.offhand ? WEAPINVENTORY_OFFHAND : WEAPINVENTORY_PRIMARY, def->inventoryType);
        EXPECT_EQ(c.explosion, def->projExplosionType);
        EXPECT_EQ(c.speed, def->projectileSpeed);
        EXPECT_EQ(c.speedUp, def->projectileSpeedUp);
        EXPECT_EQ(c.radius, def->explosionRadius);
        EXPECT_EQ(c.radiusMin, def->explosionRadiusMin);
        EXPECT_EQ(c.inner, def->explosionInnerDamage);
        EXPECT_EQ(c.outer, def->explosionOuterDamage);
        EXPECT_EQ(c.fuse, def->fuseTime);
        EXPECT_EQ(c.fuse, def->aifuseTime);
        EXPECT_EQ(c.timed, def->timedDetonation);
        EXPECT_EQ(c.activateDist, def->projectileActivateDist);
        EXPECT_EQ(c.impactExplode, def->projImpactExplode);
        // A blast that hurts reaches all round.
        EXPECT_EQ(c.inner ? 180.0f : 0.0f, def->damageConeAngle);
        // Thrown grenades tumble; every grenade (thrown or, as a dud,
        // launched) bounces off the default surface, keeping more of its
        // speed at a glancing hit than head-on.
        EXPECT_EQ(c.type == WEAPTYPE_GRENADE ? 1 : 0, def->rotate);
        if (c.type == WEAPTYPE_GRENADE || c.weaponClass == WEAPCLASS_GRENADE)
        {
            EXPECT_GT(def->parallelBounce[0], def->perpendicularBounce[0]);
            EXPECT_GT(def->perpendicularBounce[0], 0.0f);
        }
        // No graphs named: a rocket launcher and a grenade launcher load
        // without, and grenades never open theirs.
        EXPECT_EQ(0, def->accuracyGraphKnotCount[0]);
        EXPECT_EQ(0, def->accuracyGraphKnotCount[1]);
    }
}
}   // namespace
