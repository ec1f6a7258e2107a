// Damaged trees of script files through the loader: each tree compiles and
// links, or stops with a compile or capacity error; none may crash or hang.
#include "tests/script/scr_load_test_support.h"
#include "tests/support/scr_source_damage.h"

namespace
{
// Three client files: an include, references by file name both ways, a
// developer function and a cycle back to the first file. The texts stand in
// for the files as a saved game's would, so no file is written per case.
const char *const kTree[] = {
    "#include clientscripts\\b;\nmain(a)\n{\n\thelper(a);\n\tclientscripts\\c::far(1);\n}\nown() { return 1; }\n",
    "helper(x)\n{\n\tif (x) clientscripts\\top::own();\n\t/# dev(); #/\n}\n/#\ndev() { }\n#/\n",
    "#include clientscripts\\b;\nfar(x) { switch (x) { case 1: helper(x); break; default: break; } }\n",
};

std::string Damage(scrdamage::Random &rng, std::string s)
{
    static const char *const pieces[] = {"#include clientscripts\\b;\n", "#include clientscripts\\top;\n",
                                         "clientscripts\\c::", "clientscripts\\nope::f();", "::", "/#", "#/",
                                         "{", "}", ";", "own() {}\n", "helper();", "\\"};
    const int edits = (int)rng.Below(4);
    for (int e = 0; e < edits && !s.empty(); ++e)
    {
        const size_t at = rng.Below((uint32_t)s.size());
        switch (rng.Below(4))
        {
        case 0:
            s[at] = (char)rng.Below(256);
            break;
        case 1:
            s.insert(at, pieces[rng.Below(sizeof(pieces) / sizeof(pieces[0]))]);
            break;
        case 2:
            s.erase(at, 1 + rng.Below(20));
            break;
        default:
            s.resize(at);
            break;
        }
    }
    return s;
}

class ScrLinkMutationTest : public scrload::ScrLoadTest
{
};

TEST_F(ScrLinkMutationTest, DamagedTreesLinkOrAreRefused)
{
    const int inst = SCRIPTINSTANCE_CLIENT;
    scrdamage::Random rng(20261227);
    int linked = 0;
    const int cases = 600;
    for (int i = 0; i < cases; ++i)
    {
        scrload::BeginLoad(inst, (i & 1) != 0, (i & 2) != 0);
        // Taken from the last: the top file first. Spare missing entries
        // answer files that damage brought in.
        for (int k = 0; k < 4; ++k)
            Scr_AddSavedSourceText(inst, nullptr, -1);
        for (int k = 2; k >= 0; --k)
        {
            const std::string text = i ? Damage(rng, kTree[k]) : std::string(kTree[k]);
            Scr_AddSavedSourceText(inst, text.data(), (int)text.size());
        }
        scrload::LoadResult r = scrload::Load(inst, "clientscripts/top");
        scrdamage::Outcome o{r.ok, r.code, r.ok ? "" : Com_GetErrorMessage()};
        ASSERT_TRUE(scrdamage::AcceptableOutcome(o)) << "case " << i << ": " << o.errorCode << " " << o.message;
        if (i == 0)
        {
            ASSERT_TRUE(r.ok && r.table) << r.error;
        }
        linked += r.ok && r.table;
        Scr_FreeScripts(inst);
    }
    EXPECT_GT(linked, 1);
    EXPECT_LT(linked, cases);
}
} // namespace
