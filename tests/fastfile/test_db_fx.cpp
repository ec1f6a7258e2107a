// Effect definitions and impact-effect tables: written by the zone writer and
// rebuilt by the loader; the element layouts by element type and visual count.
#include "tests/fastfile/gameplay_zone_fixture.h"

using namespace gameplayzone;

namespace
{
class FxLayoutTest : public GameplayZoneTest
{
};

ZwEffectElem Elem(uint8_t type, std::vector<ZwEffectVisual> visuals = {})
{
    ZwEffectElem e;
    e.type = type;
    e.visuals = std::move(visuals);
    return e;
}

ZwEffectVisual Text(const char *text)
{
    ZwEffectVisual v;
    v.text = text;
    return v;
}

TEST_F(FxLayoutTest, ElementsTakeTheirVisualsByTypeAndCount)
{
    testzones::Zone zone;
    std::vector<ZwEffectElem> elems;
    elems.push_back(Elem(9, {Text("in_place")}));                  // one text in place
    elems.push_back(Elem(11, {Text("fx/a"), Text("fx/b")}));      // effect names, an array
    elems.push_back(Elem(7, {ZwEffectVisual(), ZwEffectVisual(), ZwEffectVisual()}));   // plain visuals
    elems.push_back(Elem(10));                                       // material pairs even for one
    elems.back().materialPairs.resize(2);
    elems.push_back(Elem(6));                                        // no visual: nothing in place
    elems[0].countA = 3;
    elems[0].countB = 1;
    elems[0].effects[1] = "fx/spawned";
    elems[4].trail = true;
    elems[4].trailCount12 = 2;
    elems[4].trailCount20 = 3;
    const int groups[3] = {2, 0, 3};
    ZW_AddEffectDef(zone, "fx/test", elems, groups);

    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const ffzone::AddedAsset *fx = Find(ASSET_TYPE_FX, "fx/test");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(At<int32_t>(fx->header, 16), 2);
    EXPECT_EQ(At<int32_t>(fx->header, 24), 3);
    const char *e = (const char *)PtrAt(fx->header, 32);
    ASSERT_TRUE(InVirtual(e, 4));
    auto elem = [&](int i) { return e + 256 * i; };

    // The counts at 182 and 183 are one less than the elements read.
    EXPECT_EQ(At<uint8_t>(elem(0), 182), 2);
    const char *a96 = (const char *)PtrAt(elem(0), 184);
    const char *b48 = (const char *)PtrAt(elem(0), 188);
    ASSERT_TRUE(InVirtual(a96, 4));
    EXPECT_EQ(b48 - a96, 3 * 96);
    EXPECT_STREQ(TextAt(elem(0), 192), "in_place");
    EXPECT_EQ(PtrAt(elem(0), 220), nullptr);
    EXPECT_EQ(PtrAt(elem(0), 224), g_defaultHeaders[ASSET_TYPE_FX]);

    const void *const *names = (const void *const *)PtrAt(elem(1), 192);
    ASSERT_TRUE(InVirtual(names, 4));
    EXPECT_EQ(names[0], g_defaultHeaders[ASSET_TYPE_FX]);
    EXPECT_EQ(names[1], g_defaultHeaders[ASSET_TYPE_FX]);

    EXPECT_EQ(At<uint8_t>(elem(2), 181), 3);
    EXPECT_TRUE(InVirtual(PtrAt(elem(2), 192), 4));

    EXPECT_EQ(At<uint8_t>(elem(3), 181), 1);
    const void *const *pair = (const void *const *)PtrAt(elem(3), 192);
    ASSERT_TRUE(InVirtual(pair, 4));
    EXPECT_EQ(pair[0], nullptr);
    EXPECT_EQ(pair[1], nullptr);

    EXPECT_EQ(PtrAt(elem(4), 192), nullptr);
    const char *trail = (const char *)PtrAt(elem(4), 248);
    ASSERT_TRUE(InVirtual(trail, 4));
    const char *verts = (const char *)PtrAt(trail, 16);
    const char *indices = (const char *)PtrAt(trail, 24);
    EXPECT_TRUE(InVirtual(verts, 4));
    EXPECT_EQ(indices - verts, 2 * 20);
    EXPECT_TRUE(InVirtual(indices, 2));

    // Names are looked up while the zone loads, in walk order.
    EXPECT_EQ(LookupNames(ASSET_TYPE_FX), (std::vector<std::string>{"fx/spawned", "fx/a", "fx/b"}));
}

TEST_F(FxLayoutTest, ElementStreamBytesFollowTheTable)
{
    // One element of type 7, one 96-byte and one 48-byte element: the counts
    // stored minus one are 0, the two pointers -1, then the two arrays.
    testzones::Zone zone;
    ZwRec fx = ZW_BuildEffectDef(zone, "f", {Elem(7)});
    ZW_AddAsset(zone, ZW_TYPE_FX, fx);
    std::vector<uint8_t> stream = testzones::Stream(zone);
    // Alignment moves the block position only: the stream holds the record,
    // the name, the element and its two arrays back to back.
    testzones::Bytes want;
    want.u32(0xFFFFFFFFu).zeros(12).u32(1).u32(0).u32(0).zeros(4).u32(0xFFFFFFFFu).text("f");
    want.zeros(180).u8(7).u8(0).u8(0).u8(0).u32(0xFFFFFFFFu).u32(0xFFFFFFFFu).zeros(64);
    want.zeros(96).zeros(48);
    EXPECT_EQ(StreamBytes(stream, fx, (uint32_t)want.data.size()), want.data);
}

TEST_F(FxLayoutTest, ImpactTableRefersToEffectsThroughTheirAliasSlots)
{
    testzones::Zone zone;
    std::vector<ZwLinkedAsset> table(ZW_IMPACT_FX_COUNT);
    ZwRec concrete = ZW_BuildEffectDef(zone, "impacts/concrete", {});
    table[0] = ZW_Follows(concrete, true);
    table[34] = ZW_Earlier(concrete);
    table[35] = ZW_Follows(ZW_BuildEffectDef(zone, "impacts/metal", {}));
    table[559] = ZW_Earlier(concrete);
    ZW_AddImpactFx(zone, "default", table.data());
    ZW_AddImpactFx(zone, "empty");

    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const ffzone::AddedAsset *impact = Find(ASSET_TYPE_IMPACTFX, "default");
    const ffzone::AddedAsset *first = Find(ASSET_TYPE_FX, "impacts/concrete");
    const ffzone::AddedAsset *metal = Find(ASSET_TYPE_FX, "impacts/metal");
    ASSERT_NE(impact, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(metal, nullptr);
    const void *const *effects = (const void *const *)PtrAt(impact->header, 4);
    ASSERT_TRUE(InVirtual(effects, 4));
    EXPECT_EQ(effects[0], first->header);
    EXPECT_EQ(effects[34], first->header);
    EXPECT_EQ(effects[35], metal->header);
    EXPECT_EQ(effects[559], first->header);
    EXPECT_EQ(effects[1], nullptr);
    EXPECT_EQ(PtrAt(Find(ASSET_TYPE_IMPACTFX, "empty")->header, 4), nullptr);
}
} // namespace
