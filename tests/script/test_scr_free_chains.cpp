// Long chains of objects each holding the next (a list a script links up,
// nested arrays): freeing the head frees the whole chain, every object
// given back, however long the chain is.
#include "tests/script/scr_vm_test_support.h"

namespace
{
using scrvm::g_log;
using scrvm::VmTest;

struct ChainCase
{
    const char *name;
    const char *start;   // the chain's last link, in a
    const char *link;    // b, holding a
    int links;
};

// 20,000 objects in a chain: most of the object pool.
TEST_F(VmTest, LongChainsAreFreedWhole)
{
    const ChainCase cases[] = {
        {"structs linked by a field", "a = spawnstruct();", "b = spawnstruct(); b.next = a;", 20000},
        {"nested arrays", "a = [];", "b = []; b[0] = a;", 20000},
        {"arrays and structs in turn", "a = [];", "b = spawnstruct(); b.next = []; b.next[0] = a;", 10000},
    };
    for (const ChainCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        g_log.clear();
        const std::string chain = std::string(c.start) + " for (i = 0; i < " + std::to_string(c.links) + "; i++) { " + c.link + " a = b; }";
        // Freed where the head's last holder lets go, and at the level's end.
        ASSERT_TRUE(Load("main() { " + chain + " b = undefined; print(\"built\"); a = undefined; print(\"freed\"); }\n"
                         "kept() { " + chain + " level.chain = a; }\n",
                         {"main", "kept"}));
        Run("main");
        EXPECT_EQ("built\nfreed\n", g_log);
        Run("kept");
        EndLevel();
    }
}
} // namespace
