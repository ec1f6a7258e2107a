// Script errors whose message quotes a text the script handed over: a text
// longer than any message gives the script's error, cut, and the script goes
// on after it.
#include "tests/game/scr/g_scr_entity_test_support.h"

#include <string>

namespace
{
using gscrenttest::EntityMethodTest;

class LongScriptTextTest : public EntityMethodTest
{
};

TEST_F(LongScriptTextTest, AnErrorQuotingALongTextIsTheScriptsError)
{
    const std::string text = "\"" + std::string(1100, 'q') + "\"";
    const struct
    {
        std::string call, error;
    } cases[] = {
        {"getent(1) setmodel(" + text + ");", "ERR model 'qqq"},
        {"getent(1) setthreatbiasgroup(" + text + ");", "ERR Invalid threat bias group 'qqq"},
        {"getent(1) openmenu(" + text + ");", "ERR Menu 'qqq"},
        {"getent(1) detach(" + text + ");", "ERR failed to detach model 'qqq"},
    };
    for (const auto &c : cases)
    {
        const std::string log = Level(c.call + "\nlog(\"after\");", [&] { SentientPlayer(1); });
        EXPECT_EQ(0u, log.find(c.error)) << c.call.substr(0, 40) << ": " << log.substr(0, 80);
        EXPECT_NE(std::string::npos, log.find("\nafter")) << c.call.substr(0, 40);
    }
}
}   // namespace
