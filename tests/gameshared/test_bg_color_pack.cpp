// Packing float colours into entity-state bytes: rounding, ties and the ends
// of the byte.
#include <gtest/gtest.h>

#include <math.h>

#include "gameshared/gameshared.h"

namespace
{
TEST(ColorPackTest, ComponentsRoundToTheNearestByteHeldToItsEnds)
{
    const struct
    {
        float colour[4];
        uint8_t packed[4];
    } cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.2f}, {255, 128, 0, 255}},
        {{0.25f, 0.1f, 1.0f, -0.3f}, {64, 26, 255, 0}},
        {{0.0f, 1.0f / 255.0f, 1e30f, 0.5f}, {0, 1, 255, 128}},   // 127.5: the tie goes to the even byte
        {{-1e30f, NAN, 0.999f, 0.002f}, {0, 0, 255, 1}},
    };
    for (const auto &c : cases)
    {
        uint8_t out[4] = {7, 7, 7, 7};
        Byte4PackRgba(c.colour, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.packed[i], out[i]) << "component " << i << " of " << c.colour[i];
    }
}
}   // namespace
