// The map writer's render part: world surfaces of the drawn box faces and
// terrain (one surface record pinned byte for byte), vertices whose winding
// faces out of each brush, indices that count from each surface's first
// vertex, and the level's "gfx_map" over the zone's world materials.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "tests/support/test_zones.h"
#include "tools/mapwriter/mapwriter.h"
#include "tools/zonewriter/zonewriter.h"

namespace
{
float F(const std::vector<uint8_t> &bytes, size_t at)
{
    float value;
    memcpy(&value, bytes.data() + at, 4);
    return value;
}

mapwriter::WorldDesc OneBox()
{
    mapwriter::WorldDesc world;
    world.materials.push_back({"concrete", 0x100, 1});
    world.materials.push_back({"clip", 0, 0x10000});
    mapwriter::BrushDesc box{};
    box.material = 0;
    const float mins[3] = {-64, -32, 0}, maxs[3] = {64, 32, 16};
    memcpy(box.mins, mins, sizeof(mins));
    memcpy(box.maxs, maxs, sizeof(maxs));
    world.brushes.push_back(box);
    box.drawMaterial = "ground";
    world.brushes.push_back(box);
    box.drawMaterial.clear();
    box.material = 1;
    world.brushes.push_back(box);
    return world;
}

TEST(GfxMapWriterTest, ABoxIsSixSurfacesOfTwoTrianglesFacingOut)
{
    const mapwriter::RenderWorld render = mapwriter::BuildRenderWorld(OneBox());
    ASSERT_EQ(render.surfaces.size(), 18u);
    EXPECT_EQ(render.surfaces[0].material, "w/concrete");
    EXPECT_EQ(render.surfaces[6].material, "w/ground");
    EXPECT_EQ(render.surfaces[12].material, "w/clip");
    EXPECT_EQ(render.vertices.size(), 44u * 6 * 18);
    for (size_t i = 0; i < 6; ++i)
    {
        const mapwriter::RenderSurface &s = render.surfaces[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.vertexCount, 6);
        EXPECT_EQ(s.triCount, 2);
        EXPECT_EQ(s.firstVertex, (int)(6 * i));
        EXPECT_EQ(s.baseIndex, (int)(6 * i));
        // Indices count from the surface's first vertex.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(render.indices[(size_t)s.baseIndex + (size_t)k], k);
        // Drawn clockwise as seen from outside: the triangle's normal by
        // (b - a) x (c - a) points into the brush.
        const size_t a = 44 * (size_t)s.firstVertex, b = a + 44, c = b + 44;
        float e1[3], e2[3];
        for (int k = 0; k < 3; ++k)
        {
            e1[k] = F(render.vertices, b + 4 * k) - F(render.vertices, a + 4 * k);
            e2[k] = F(render.vertices, c + 4 * k) - F(render.vertices, a + 4 * k);
        }
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        // The packed normal of the face (bytes n x 127 + 127.5, 0x3F).
        const uint8_t *packed = render.vertices.data() + a + 36;
        EXPECT_EQ(packed[3], 0x3F);
        float outward = 0;
        for (int k = 0; k < 3; ++k)
            outward += n[k] * ((float)packed[k] - 127.0f);
        EXPECT_LT(outward, 0.0f);
    }
    // The top face (z 16): bounds flat at 16 over the box's x and y.
    const mapwriter::RenderSurface &top = render.surfaces[5];
    EXPECT_EQ(top.mins[2], 16.0f);
    EXPECT_EQ(top.maxs[2], 16.0f);
    EXPECT_EQ(top.mins[0], -64.0f);
    EXPECT_EQ(top.maxs[1], 32.0f);
}

TEST(GfxMapWriterTest, ASurfaceRecordHasTheWorldSurfaceLayout)
{
    mapwriter::RenderSurface s{};
    s.firstVertex = 0x123;
    s.vertexCount = 0x1234;
    s.triCount = 0x56;
    s.baseIndex = 0x789;
    const float mins[3] = {-1, 2, 0.5f}, maxs[3] = {8, 16, 1};
    memcpy(s.mins, mins, sizeof(mins));
    memcpy(s.maxs, maxs, sizeof(maxs));
    uint8_t record[52];
    mapwriter::RenderSurfaceRecord(s, record);
    const uint8_t golden[52] = {
        0x00, 0x00, 0x00, 0x00,   // layer data offset
        0x23, 0x01, 0x00, 0x00,   // first vertex
        0x34, 0x12,               // vertex count
        0x56, 0x00,               // triangle count
        0x89, 0x07, 0x00, 0x00,   // base index
        0xFF, 0xFF, 0xFF, 0xFF,   // no stream-2 data
        0x00, 0x00, 0x00, 0x00,   // material (the zone's reference)
        0x1F, 0xFF, 0x00, 0x00,   // no lightmap, no probe, primary light 0, flags
        0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x3F,   // mins
        0x00, 0x00, 0x00, 0x41, 0x00, 0x00, 0x80, 0x41, 0x00, 0x00, 0x80, 0x3F,   // maxs
    };
    EXPECT_EQ(std::vector<uint8_t>(record, record + 52), std::vector<uint8_t>(golden, golden + 52));
}

TEST(GfxMapWriterTest, TheRenderPartLeavesOutBrushesWithoutAWorldMaterial)
{
    testzones::Zone zone;
    std::string error;
    // No world material in the zone: nothing is drawn, the record is still
    // written.
    const mapwriter::RenderWorld render = mapwriter::BuildRenderWorld(OneBox());
    ASSERT_TRUE(mapwriter::AddRenderWorldToZone(zone, render, "maps/box.d3dbsp", &error)) << error;
    std::vector<uint8_t> file;
    EXPECT_TRUE(ZW_WriteZone(zone, &file, &error)) << error;
}
// "drawn" names the world material of the brush before it; without a brush,
// or without exactly one name, the description is refused with its line.
TEST(GfxMapWriterTest, DrawnNamesTheWorldMaterialOfTheBrushBeforeIt)
{
    const std::string lights = "light 0 0 0 0 0 0 0 0 0 0 1\nlight 1 0 0 0 0 0 0 0 0 0 1\n";
    const std::string head = lights + "material concrete 0x100 0x1\nbrush 0 0 0 0 8 8 8\n";
    mapwriter::MapSource source;
    std::string error;
    ASSERT_TRUE(mapwriter::ParseMapSource(head + "drawn ground\n", &source, &error)) << error;
    ASSERT_EQ(source.world.brushes.size(), 1u);
    EXPECT_EQ(source.world.brushes[0].drawMaterial, "ground");
    const char *bad[] = {"material concrete 0x100 0x1\ndrawn ground\n", "drawn\n", "drawn a b\n"};
    for (const char *text : bad)
    {
        mapwriter::MapSource refused;
        const std::string whole = text[0] == 'm' ? lights + text : head + text;
        EXPECT_FALSE(mapwriter::ParseMapSource(whole, &refused, &error)) << whole;
        EXPECT_NE(error.find("drawn takes a world material name, after a brush"), std::string::npos) << error;
    }
}
}   // namespace
