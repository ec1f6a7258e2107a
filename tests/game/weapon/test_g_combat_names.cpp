// The script helpers of damage: means of death by name and the names of
// sentient teams.
#include <gtest/gtest.h>

#include <string.h>

#include "game/weapon/g_combat.h"
#include "tests/script/scr_vm_test_support.h"

namespace
{
// Lets a small script call G_MeansOfDeathFromName and AddScrTeamName through the built-ins "mod"
// and "teamname", then compares the VM's log with the expected text. The fixture installs the
// lookup that maps those names to functions, and it must be in place before a script is loaded.
void Bi_Mod()
{
    Scr_AddInt(scrvm::g_inst, G_MeansOfDeathFromName(0));
}
void Bi_TeamName()
{
    AddScrTeamName(Scr_GetInt(scrvm::g_inst, 0));
}

// Answers null for a name that is not in the table.
ScrBuiltinFunc Functions(const char **name, int *)
{
    const scrvm::BuiltinEntry tests[] = {
        {"testprint", scrvm::Bi_Print}, {"mod", Bi_Mod}, {"teamname", Bi_TeamName}};
    for (const scrvm::BuiltinEntry &t : tests)
        if (!strcmp(*name, t.name))
            return t.func;
    return nullptr;
}

class CombatNamesTest : public scrvm::VmTest
{
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        functionLookup = Functions;
    }
};

TEST_F(CombatNamesTest, MeansOfDeathByNameAndTeamNames)
{
    // Names are matched with their case, so "mod_crush" raises an error although MOD_CRUSH is 10.
    // The error does not stop the print, which shows undefined. Team 5, one past the last name,
    // gives undefined without an error.
    ASSERT_TRUE(Load("main()\n"
                     "{\n"
                     "    testprint(mod(\"MOD_UNKNOWN\"), mod(\"MOD_CRUSH\"), mod(\"MOD_DROWN\"));\n"
                     "    testprint(teamname(0), teamname(1), teamname(2), teamname(3), teamname(4));\n"
                     "    testprint(teamname(5));\n"
                     "    thread badmod();\n"
                     "}\n"
                     "badmod()\n"
                     "{\n"
                     "    testprint(mod(\"mod_crush\"));\n"
                     "}\n",
                     {"main"}, true));
    Run("main");
    EXPECT_EQ("0 10 19\n"
              "free axis allies neutral dead\n"
              "undefined\n"
              "ERR Unknown means of death \"mod_crush\"\n"
              "undefined\n",
              scrvm::Summarize(scrvm::g_log));
}
}   // namespace
