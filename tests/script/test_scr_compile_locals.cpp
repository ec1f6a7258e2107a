// Local variables: which paths make a name certainly assigned, where slots
// are created and removed, and the capacity limits.
#include "tests/script/scr_compile_test_support.h"

namespace
{
// Compiles one-function scripts and checks the error text or the emitted bytes, to pin down when a
// local may be read and how long its slot lives. The sources go through ScrCompileTest_Compile,
// and the checks read the success flag, error and code from its result. The fixture adds no state
// of its own to ScrDataTest.
class ScrLocalsTest : public ScrDataTest
{
};

// Only paths that reach the read count, so a branch that returns need not set x. The body of while
// (c) may run zero times and proves nothing, but while (1) is left only by its break, after x = 1.
TEST_F(ScrLocalsTest, CertainAssignmentAcrossPaths)
{
    struct Case
    {
        const char *source;
        const char *error;   // "" compiles
    } cases[] = {
        {"f(c) { if (c) x = 1; else x = 2; y = x; }", ""},
        {"f(c) { if (c) x = 1; y = x; }", "uninitialised variable 'x'"},
        {"f(c) { if (c) { x = 1; return; } y = x; }", "uninitialised variable 'x'"},
        {"f(c) { if (c) { x = 1; return; } else x = 2; y = x; }", ""},
        {"f(c) { while (c) { x = 1; } y = x; }", "uninitialised variable 'x'"},
        {"f() { while (1) { x = 1; break; } y = x; }", ""},
        {"f(c) { for (;;) { if (c) { x = 1; break; } x = 2; break; } y = x; }", ""},
        {"f(c) { for (i = 0; i < c; i++) { x = i; } y = i; }", ""},
        {"f(c) { for (i = 0; i < c; i++) { x = i; } y = x; }", "uninitialised variable 'x'"},
        {"f(c) { while (c) { if (c) continue; x = 1; y = x; } }", ""},
        {"f(c) { /# x = 1; #/ y = x; }", "uninitialised variable 'x'"},
        {"f(e) { e waittill(\"n\", a, b); y = a + b; }", ""},
        {"f(x) { switch (x) { case 1: y = 1; break; default: y = 2; } z = y; }", ""},
        {"f(x) { switch (x) { case 1: y = 1; break; case 2: y = 2; } z = y; }", "uninitialised variable 'y'"},
        {"f(a) { a[0] = 1; b[1][2] = a; c = b; }", ""},
        {"f() { return; x = 1; }", "unreachable code"},
    };
    for (const Case &c : cases)
    {
        ScrCompileResult r = ScrCompileTest_Compile(c.source);
        EXPECT_EQ(std::string(c.error), r.error) << c.source;
    }
}

TEST_F(ScrLocalsTest, SixtyFourNamesPerBlock)
{
    // Parameters and body variables share one limit: 64 names give p0 to p31 and v32 to v63, and
    // the 65th, v64, is refused.
    auto function = [](int names) {
        std::string params, body;
        for (int i = 0; i < names; ++i)
        {
            if (i < 32)
                params += (i ? ", p" : "p") + std::to_string(i);
            else
                body += "v" + std::to_string(i) + " = 1; ";
        }
        return "f(" + params + ") { " + body + "}";
    };
    EXPECT_TRUE(ScrCompileTest_Compile(function(64)).ok);
    ScrCompileResult r = ScrCompileTest_Compile(function(65));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(ERR_DROP, Com_GetLastErrorCode());
    EXPECT_NE(std::string::npos, r.error.find("LOCAL_VAR_STACK_SIZE exceeded")) << r.error;
}

TEST_F(ScrLocalsTest, BranchSlotsAreRemovedAtTheBranchEnd)
{
    // x is the branch's own: created in it, removed (23 with 1) at its end;
    // the if is not last, so the branch does not end the function.
    ScrCompileResult r = ScrCompileTest_Compile("f(c) { if (c) { x = 1; print(x); } print(); }");
    ASSERT_TRUE(r.ok) << r.error;
    // The jump operand 0d00 is 13, low byte first: the 13 bytes from 0401 through 1701. The
    // removal is thus inside the skipped part, and a false test, which never created x, removes
    // nothing.
    EXPECT_EQ(ScrCompileTest_Expand(0, "00 30{c:c} 35 18 5e0d00 0401 16{c:x} 3c 18 3f0000 58 1701 3e0000 58 00"),
              ScrCompileTest_Hex(r.code));
}
} // namespace
