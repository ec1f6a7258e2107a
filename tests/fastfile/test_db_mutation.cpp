// Thousands of damaged zones through the real loader, with every block placed
// right before a no-access page: each loads or is refused with its message;
// none may crash or hang. Most of the damage lands inside the zone's records,
// at the places the zone writer says it wrote them (pointer fields, counts
// and sizes among the plain words, the size record, the asset types), so it
// reaches the checks that guard those fields; a few cases cut or spoil the
// compressed file, which inflate refuses for nearly every zone.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/fastfile/layout_zones.h"
#include "tests/support/ff_render_device.h"
#include "tests/support/ff_zone.h"
#include "tests/support/test_random.h"
#include "tests/support/test_zones.h"
#include "tests/support/test_scr_strings.h"

using namespace ffzone;
using namespace layoutzones;

namespace
{
enum DamageKind
{
    DAMAGE_POINTER,         // a pointer field: a marker or a reference
    DAMAGE_PLAIN_WORD,      // a word of a record that is no pointer field: counts, sizes, indexes
    DAMAGE_RECORD_BITS,     // bits of one record
    DAMAGE_SIZE_RECORD,     // a block size
    DAMAGE_ASSET_TYPE,      // an entry of the asset array
    DAMAGE_TRUNCATED,       // the file cut short
    DAMAGE_COMPRESSED,      // bytes of the compressed stream
    DAMAGE_KIND_COUNT,
};

const char *const DAMAGE_NAMES[DAMAGE_KIND_COUNT] = {"pointer field", "plain word",   "record bits", "size record",
                                                     "asset type",    "cut short",    "compressed bytes"};

// Out of 16 cases.
const int DAMAGE_WEIGHTS[DAMAGE_KIND_COUNT] = {5, 5, 2, 1, 1, 1, 1};

DamageKind PickDamage(Random &rng)
{
    int roll = (int)rng.Below(16);
    for (int k = 0; k < DAMAGE_KIND_COUNT; ++k)
    {
        roll -= DAMAGE_WEIGHTS[k];
        if (roll < 0)
            return (DamageKind)k;
    }
    return DAMAGE_POINTER;
}

void Put32(std::string &s, uint32_t at, uint32_t value)
{
    if (at + 4 <= s.size())
        memcpy(&s[at], &value, 4);
}

// Values a count, size or index goes wrong with: limits, signs, and the
// sizes of the zone's own blocks.
uint32_t WrongNumber(Random &rng, const LayoutZone &z)
{
    const uint32_t values[] = {0,          1,           2,           0x7F,        0xFF,
                               0x100,      0xFFFF,      0x10000,     0x7FFFFFFF,  0x80000000u,
                               0xFFFFFFFF, 0xFFFFFFFE,  0x0CCCCCCD,  z.BlockSize(0), z.BlockSize(4),
                               z.BlockSize(4) + 1};
    return rng.Below(4) ? values[rng.Below(sizeof(values) / sizeof(values[0]))] : rng.Next();
}

// A reference a damaged pointer field may hold: the markers, the place of
// another field or record of the zone (right, or off by a little), the ends
// of the blocks, and blocks the zone does not have.
uint32_t WrongReference(Random &rng, const LayoutZone &z)
{
    switch (rng.Below(6))
    {
    case 0:
    {
        const uint32_t markers[] = {0, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD};
        return markers[rng.Below(4)];
    }
    case 1:
    case 2:
    {
        const ZwFieldOffset &f = z.fields[rng.Below((uint32_t)z.fields.size())];
        uint32_t ref = ZW_StreamRef(f.target);
        if (!ref)
            ref = testzones::Ref((uint32_t)f.block, f.blockOffset);
        return ref + (rng.Below(2) ? 0 : rng.Below(9) - 4);
    }
    case 3:
    {
        int block = (int)rng.Below(7);
        uint32_t size = z.BlockSize(block);
        return testzones::Ref((uint32_t)block, size - rng.Below(size < 8 ? size + 1 : 8) + rng.Below(3));
    }
    case 4:
        return testzones::Ref(7, rng.Below(64));
    default:
        return testzones::Ref((uint32_t)rng.Below(7), rng.Below(4096));
    }
}

bool IsPointerWord(const LayoutZone &z, uint32_t at)
{
    for (const ZwFieldOffset &f : z.fields)
        if (at < f.streamOffset + 4 && f.streamOffset < at + 4)
            return true;
    return false;
}

std::string Damage(const LayoutZone &z, Random &rng, DamageKind kind)
{
    std::string s = z.stream;
    switch (kind)
    {
    case DAMAGE_POINTER:
        if (!z.fields.empty())
            Put32(s, z.fields[rng.Below((uint32_t)z.fields.size())].streamOffset, WrongReference(rng, z));
        break;
    case DAMAGE_PLAIN_WORD:
    case DAMAGE_RECORD_BITS:
    {
        const ZwStreamSpan &span = z.spans[rng.Below((uint32_t)z.spans.size())];
        if (span.size < 4)
            break;
        if (kind == DAMAGE_RECORD_BITS)
        {
            for (uint32_t n = 1 + rng.Below(3); n; --n)
                s[span.streamOffset + rng.Below(span.size)] ^= (char)(1 << rng.Below(8));
            break;
        }
        // The first few tries for a word that is no pointer field; words
        // are damaged at any byte offset, as narrow counts sit anywhere.
        uint32_t at = span.streamOffset + rng.Below(span.size - 3);
        for (int tries = 0; tries < 8 && IsPointerWord(z, at); ++tries)
            at = span.streamOffset + rng.Below(span.size - 3);
        if (rng.Below(2))
            Put32(s, at, WrongNumber(rng, z));
        else
            s[at] = (char)WrongNumber(rng, z);
        break;
    }
    case DAMAGE_SIZE_RECORD:
    {
        int block = (int)rng.Below(7);
        uint32_t size = z.BlockSize(block);
        uint32_t value = rng.Below(2) ? size - 1 - rng.Below(16) : WrongNumber(rng, z);
        Put32(s, 8 + 4 * (uint32_t)block, value);
        break;
    }
    case DAMAGE_ASSET_TYPE:
    {
        uint32_t count = ZW_AssetCount(z.zone);
        int32_t type = (int32_t)rng.Below(48) - 6;
        Put32(s, z.AssetArray() + 8 * rng.Below(count), (uint32_t)type);
        break;
    }
    case DAMAGE_TRUNCATED:
    {
        std::string file = ZoneFile(s);
        file.resize(rng.Below((uint32_t)file.size()));
        return file;
    }
    case DAMAGE_COMPRESSED:
    {
        std::string file = ZoneFile(s);
        for (uint32_t n = 1 + rng.Below(4); n; --n)
            file[12 + rng.Below((uint32_t)file.size() - 12)] = (char)rng.Next();
        return file;
    }
    case DAMAGE_KIND_COUNT:
        break;
    }
    return ZoneFile(s);
}

struct Tally
{
    int cases = 0;
    int loaded = 0;
    int corrupt = 0;      // "is corrupt or unreadable."
    int inflate = 0;      // inflate's error code
    int other = 0;        // any other message of the loader
};

class ZoneMutationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            testscr::InitStrings(SCRIPTINSTANCE_SERVER);
    }
    // The render map's vertex data goes into buffers of a fake device.
    void SetUp() override { ffdevice::StartDevice(false); }

    void TearDown() override
    {
        ffdevice::ReleaseMapBuffers(&harness);
        FreeZone(&harness);
        ffdevice::StopDevice();
    }

    // Loads cases damaged copies of one layout zone drawn from seed; each
    // must load or be refused with a message of the loader. Every kind of
    // damage that lands in the zone's records must be refused in some case
    // and, but for the compressed bytes, loaded in another, so the damage is
    // neither always fatal nor always missed.
    void ExpectDamagedZonesLoadOrAreRefused(LayoutZoneIndex kind, uint32_t seed, int cases)
    {
        LayoutZone z(kind);
        ffdevice::ReleaseMapBuffers(&harness);
        ASSERT_TRUE(LoadBytes(&harness, ZoneFile(z.stream)).loaded);
        Tally tally[DAMAGE_KIND_COUNT];
        for (int i = 0; i < cases; ++i)
        {
            Random rng = testrandom::Stream(seed, LAYOUT_ZONES[kind].name, i);
            DamageKind damage = PickDamage(rng);
            ffdevice::ReleaseMapBuffers(&harness);
            LoadResult result = LoadBytes(&harness, Damage(z, rng, damage));
            ASSERT_TRUE(AcceptableOutcome(result))
                << LAYOUT_ZONES[kind].name << " case " << i << " (" << DAMAGE_NAMES[damage] << "): " << result.error;
            Tally &t = tally[damage];
            ++t.cases;
            if (result.loaded)
                ++t.loaded;
            else if (result.error.find("is corrupt or unreadable.") != std::string::npos)
                ++t.corrupt;
            else if (result.error.find("appears corrupt") != std::string::npos)
                ++t.inflate;
            else
                ++t.other;
        }
        std::string mix;
        for (int k = 0; k < DAMAGE_KIND_COUNT; ++k)
        {
            const Tally &t = tally[k];
            mix += std::string("  ") + DAMAGE_NAMES[k] + ": " + std::to_string(t.cases) + " cases, " +
                   std::to_string(t.loaded) + " loaded, " + std::to_string(t.corrupt) + " corrupt, " +
                   std::to_string(t.inflate) + " inflate errors, " + std::to_string(t.other) + " other\n";
        }
        for (int k : {DAMAGE_POINTER, DAMAGE_PLAIN_WORD, DAMAGE_RECORD_BITS, DAMAGE_SIZE_RECORD})
        {
            EXPECT_GT(tally[k].corrupt, 0) << LAYOUT_ZONES[kind].name << ", " << DAMAGE_NAMES[k] << "\n" << mix;
            EXPECT_LT(tally[k].corrupt + tally[k].inflate + tally[k].other, tally[k].cases)
                << LAYOUT_ZONES[kind].name << ", " << DAMAGE_NAMES[k] << "\n" << mix;
        }
        if (getenv("VRN_MUTATION_MIX"))
            printf("%s:\n%s", LAYOUT_ZONES[kind].name, mix.c_str());
    }

    Harness harness;
};

// Raw files, string tables, localized strings, a pack index and the sound
// driver globals, with script strings and entries that consume nothing.
TEST_F(ZoneMutationTest, DamagedZonesLoadOrAreRefused)
{
    ExpectDamagedZonesLoadOrAreRefused(ZONE_FILES, 20240601, 3000);
}

// Animations, models, materials, technique sets, images and sounds.
TEST_F(ZoneMutationTest, DamagedModelAndSoundZonesLoadOrAreRefused)
{
    ExpectDamagedZonesLoadOrAreRefused(ZONE_MODELS_SOUNDS, 20240602, 3000);
}

// A model the model writer wrote from its description, with its materials
// asked for by name.
TEST_F(ZoneMutationTest, DamagedDescribedModelZonesLoadOrAreRefused)
{
    ExpectDamagedZonesLoadOrAreRefused(ZONE_DESCRIBED_MODEL, 20240612, 1500);
}

// Physics, effects, weapons, fonts and menus; then each kind of map.
TEST_F(ZoneMutationTest, DamagedGameplayZonesLoadOrAreRefused)
{
    ExpectDamagedZonesLoadOrAreRefused(ZONE_GAMEPLAY, 20240603, 2000);
}

TEST_F(ZoneMutationTest, DamagedMapZonesLoadOrAreRefused)
{
    for (int kind = ZONE_COL_MAP; kind <= ZONE_GFX_MAP; ++kind)
        ExpectDamagedZonesLoadOrAreRefused((LayoutZoneIndex)kind, 20240604 + kind, 800);
}
} // namespace
