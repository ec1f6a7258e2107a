// The actor's look-at methods through level scripts on a soldier standing in
// a generated room: the yaw limits and their blend time.
#include <gtest/gtest.h>

#include <math.h>

#include <string>

#include "ai/ai.h"
#include "tests/game/scr/g_scr_actor_method_fixture.h"

namespace
{
class ActorLookMethodsTest : public actormethodtest::SoldierRoomTest
{
};

// A blend time that is not a number of milliseconds an int holds (not a
// number, infinite, weeks long) is a script error: as an end time it gave
// limits that are not numbers, or a level time past the int range's end.
TEST_F(ActorLookMethodsTest, AYawLimitBlendTimePastTheIntRangeIsAnError)
{
    // Script floats have no exponent: 10^40 is past the largest float.
    const std::string huge = "1" + std::string(40, '0') + ".0";
    struct Case
    {
        std::string time;
        const char *shown;
    } cases[] = {
        {"(" + huge + " * 0)", "nan"}, {huge, "inf"}, {"-" + huge, "-inf"}, {"3000000.0", "3e+06"},
        {"-3000000.0", "-3e+06"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.time);
        actor->lookAt = ActorLookAt{};
        actor->lookAt.enabled = 1;
        actor->lookAt.hasTarget = 1;
        actor->lookAt.yawLimit = actor->lookAt.yawRange = 90.0f;
        const std::string log = Run("s setlookatyawlimits(60, 30, " + c.time + ");");
        EXPECT_NE(std::string::npos, log.find("ERR blend time")) << log;
        EXPECT_NE(std::string::npos, log.find(c.shown)) << log;
        for (int frame = 0; frame < 4; ++frame)
        {
            Actor_UpdateLookAt(actor);
            level.time += 50;
        }
        EXPECT_TRUE(isfinite(actor->lookAt.currentYaw) && isfinite(actor->lookAt.yawLimitRate) &&
                    isfinite(actor->lookAt.yawRangeRate));
    }
    const std::string nan = "(" + huge + " * 0)";
    const std::string limits[] = {"s setlookatyawlimits(" + nan + ", 30, 1);",
                                  "s setlookatyawlimits(60, " + nan + ", 1);"};
    for (const std::string &call : limits)
    {
        SCOPED_TRACE(call);
        actor->lookAt = ActorLookAt{};
        actor->lookAt.enabled = 1;
        actor->lookAt.hasTarget = 1;
        actor->lookAt.yawLimit = actor->lookAt.yawRange = 90.0f;
        EXPECT_NE(std::string::npos, Run(call).find("is not a finite number"));
        Actor_UpdateLookAt(actor);
        EXPECT_TRUE(isfinite(actor->lookAt.currentYaw) && isfinite(actor->lookAt.yawLimit) &&
                    isfinite(actor->lookAt.yawRange));
    }
    EXPECT_EQ("", Run("s setlookatyawlimits(60, 30, 2);"));
    EXPECT_EQ(level.time + 2000, actor->lookAt.limitBlendEnd);
}
}   // namespace
