// Byte code of statements and switches, derived by hand from the jump and
// table layouts: loops with their back jumps, break and continue landings,
// if/else closing at the end of a function or not, the thread statements,
// and switch tables sorted from the largest key with every switch error.
#include "tests/script/scr_vm_test_support.h"

namespace
{
using scrvm::g_log;
using scrvm::VmTest;

struct StatementCase
{
    const char *name;
    const char *source;
    // The whole program, in the notation of ScrCompileTest_Expand.
    const char *expected;
};

// Offsets in the comments count from the program's first byte (the file's
// leading 00); a function with one parameter starts its body at 5.
const StatementCase kStatementCases[] = {
    // Loop start 2; the back jump ends at 5.
    {"while (1)", "f() { while (1) {} }", "00 35 630300 00"},
    // The break ends at 7 and lands after the back jump at 10.
    {"for (;;) break", "f() { for (;;) { break; } }", "00 35 6203000000 630800 00"},
    {"while (1) break", "f() { while (1) { break; } }", "00 35 6203000000 630800 00"},
    // Test at 5, its jump ends at 9; the continue lands right after itself
    // (14), the back jump ends at 17.
    {"while continue", "f(c) { while (c) { continue; } }", "00 30{c:c} 35 18 5e0800 6200000000 630c00 00"},
    // The loop's test jumps past the back jump; a float constant is a truth
    // value too.
    {"while with a test", "f(c) { while (c) { print(); } }", "00 30{c:c} 35 18 5e0700 3e0000 58 630b00 00"},
    {"while (0.5)", "f() { while (0.5) {} }", "00 35 630300 00"},
    // A string constant is emitted as code and tested.
    {"while string", "f() { while (\"a\") {} }", "00 35 0a{s:a} 5e0300 630900 00"},
    {"for with all parts", "f() { for (i = 0; i < 3; i++) { print(); } }",
     "00 35 03 16{c:i} 3c 18 0403 6b 5e0a00 3e0000 58 36 64 39 631100 00"},
    // Not last: the branch's own slot goes before the jump target.
    {"if not last", "f(c) { if (c) x = 1; print(); }", "00 30{c:c} 35 18 5e0800 0401 16{c:x} 3c 1701 3e0000 58 00"},
    // Last: the branch ends the function at once.
    {"if return last", "f(c) { if (c) return 1; }", "00 30{c:c} 35 18 5e0400 0401 01 00 00"},
    {"if else last", "f(c) { if (c) x = 1; else x = 2; }",
     "00 30{c:c} 35 18 5e0b00 0401 16{c:x} 3c 00 00000000 0402 16{c:x} 3c 00 00"},
    {"if else not last", "f(c) { if (c) print(); else print2(); print(); }",
     "00 30{c:c} 35 18 5e0900 3e0000 58 62 04000000 3e0100 58 3e0000 58 00"},
    // Only developer blocks after it: still last when they are discarded.
    {"if last before a developer block", "f(c) { if (c) print(); /# print(); #/ }",
     "00 30{c:c} 35 18 5e0500 3e0000 58 00 00"},
    // Thread statements.
    {"waittill names", "f(e) { e waittill(\"n\", a, b); }",
     "00 30{c:e} 35 0a{s:n} 18 78 16{c:a} 3300 16{c:b} 3300 34 00"},
    {"waittillmatch values", "f(e) { e waittillmatch(\"n\", \"m\", 3); }",
     "00 30{c:e} 35 0a{s:m} 0403 0a{s:n} 18 77 02 34 00"},
    {"notify arguments", "f(e) { e notify(\"n\", 1, 2); }", "00 30{c:e} 35 7b 0402 0401 0a{s:n} 18 79 00"},
    {"endon", "f(e) { e endon(\"n\"); }", "00 30{c:e} 35 0a{s:n} 18 7a 00"},
    // Switches. Operand of 124 ends at 11; the count follows 125.
    {"switch without labels", "f(x) { switch (x) {} }", "00 30{c:x} 35 18 7c01000000 7d 0000 00"},
    {"switch mixing strings and ints", "f(x) { switch (x) { case \"a\": case 5: break; } }",
     "00 30{c:x} 35 18 7c06000000 6213000000 7d 0200 05008000{o:11} {s:a}0000{o:11} 00"},
    {"switch key bounds", "f(x) { switch (x) { case 0: case 8388607: } }",
     "00 30{c:x} 35 18 7c01000000 7d 0200 ffffff00{o:11} 00008000{o:11} 00"},
    // A body falling into the next label drops its own slots first.
    {"switch fall-through drops slots", "f(x) { switch (x) { case 1: y = 1; case 2: break; } }",
     "00 30{c:x} 35 18 7c0e000000 0401 16{c:y} 3c 1701 6213000000 7d 0200 02008000{o:19} 01008000{o:11} 00"},
    // Break in a switch inside a loop leaves the switch, not the loop.
    {"switch in a loop", "f(x) { while (1) { switch (x) { case 1: break; } } }",
     "00 30{c:x} 35 18 7c06000000 620b000000 7d 0100 01008000{o:11} 631900 00"},
};

class ScrCompileStatementTest : public ScrDataTest
{
};

TEST_F(ScrCompileStatementTest, SnippetsCompileToTheirBytes)
{
    for (const StatementCase &c : kStatementCases)
    {
        ScrCompileResult r = ScrCompileTest_Compile(c.source);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error << " at " << r.errorPos;
        EXPECT_EQ(ScrCompileTest_Expand(SCRIPTINSTANCE_SERVER, c.expected), ScrCompileTest_Hex(r.code)) << c.name;
    }
}

struct SwitchErrorCase
{
    const char *source;
    const char *message;
    const char *needle; // the error is at this text...
    int occurrence;     // ...at its n-th occurrence (0 first)
};

int PositionOf(const std::string &source, const std::string &needle, int occurrence)
{
    size_t at = source.find(needle);
    while (occurrence-- > 0 && at != std::string::npos)
        at = source.find(needle, at + 1);
    return at == std::string::npos ? -2 : (int)at;
}

TEST_F(ScrCompileStatementTest, SwitchErrorsAtTheirPositions)
{
    const SwitchErrorCase cases[] = {
        {"f(x) { switch (x) { case 1.5: } }", "case expression must be an int or string", "1.5", 0},
        {"f(x) { switch (x) { case &\"K\": } }", "case expression must be an int or string", "&", 0},
        {"f(x, y) { switch (x) { case y: } }", "case expression must be an int or string", "y:", 0},
        {"f(x) { switch (x) { case (1 + 1): } }", "case expression must be an int or string", "(1 + 1)", 0},
        {"f(x) { switch (x) { case 99999999: } }", "case index 99999999 out of range", "99999999", 0},
        // The newest label of a duplicated key is the one reported.
        {"f(x) { switch (x) { case 3: case 4: case 3: } }", "duplicate case expression", "3:", 1},
        {"f(x) { switch (x) { case \"a\": case \"a\": } }", "duplicate case expression", "\"a\"", 1},
        {"f(x) { switch (x) { default: break; default: } }", "duplicate case expression", "default", 1},
        // After a break or return nothing but a label may follow; the error
        // is at the end of the function.
        {"f(x) { switch (x) { case 1: break; break; } }", "missing case statement", "}", 1},
        {"f(x) { switch (x) { case 1: return; print(); } }", "missing case statement", "}", 1},
        // Inside a case body a second break is one too many.
        {"f(x) { switch (x) { case 1: if (x) { break; break; } } }", "illegal break statement", "break", 1},
        {"f(x) { switch (x) { print(); case 1: } }", "missing case statement", "}", 1},
        // Break is not allowed in a switch body before a label either.
        {"f(x) { switch (x) { break; } }", "missing case statement", "}", 1},
    };
    for (const SwitchErrorCase &c : cases)
    {
        ScrCompileResult r = ScrCompileTest_Compile(c.source);
        ASSERT_FALSE(r.ok) << c.source;
        EXPECT_EQ(c.message, r.error) << c.source;
        EXPECT_EQ(PositionOf(c.source, c.needle, c.occurrence), r.errorPos) << c.source;
    }
}

// At most 512 paths leave one switch by "break" (with a "default", the
// last case running off the end is one more); the labels themselves are
// not limited.
TEST_F(ScrCompileStatementTest, SwitchBreakPathLimit)
{
    // n labels, the first `breaks` of them ending in "break", then an
    // optional "default" that runs off the end.
    auto source = [](int n, int breaks, bool withDefault) {
        std::string s = "f(x) { switch (x) {";
        for (int i = 0; i < n; ++i)
            s += " case " + std::to_string(i) + (i < breaks ? ": break;" : ":");
        return s + (withDefault ? " default: print(); } }" : " } }");
    };
    struct LimitCase
    {
        int labels, breaks;
        bool withDefault, fits;
    };
    const LimitCase cases[] = {
        {512, 512, false, true},  {513, 513, false, false}, {511, 511, true, true},
        {512, 512, true, false},  {600, 0, false, true},    {600, 0, true, true},
        {600, 512, false, true},  {600, 513, false, false},
    };
    for (const LimitCase &c : cases)
    {
        ScrCompileResult r = ScrCompileTest_Compile(source(c.labels, c.breaks, c.withDefault));
        const std::string name = std::to_string(c.labels) + " labels, " + std::to_string(c.breaks) + " breaks" +
                                 (c.withDefault ? ", default" : "");
        if (c.fits)
        {
            EXPECT_TRUE(r.ok) << name << ": " << r.error;
            continue;
        }
        ASSERT_FALSE(r.ok) << name;
        EXPECT_NE(std::string::npos, r.error.find("MAX_SWITCH_CASES exceeded")) << name << ": " << r.error;
        EXPECT_EQ(ERR_DROP, Com_GetLastErrorCode()) << name;
    }
    // A path that breaks from inside a branch counts as well.
    std::string nested = "f(x) { switch (x) { case 0:";
    for (int i = 0; i < 513; ++i)
        nested += " if (x == " + std::to_string(i) + ") break;";
    ScrCompileResult r = ScrCompileTest_Compile(nested + " } }");
    ASSERT_FALSE(r.ok);
    EXPECT_NE(std::string::npos, r.error.find("MAX_SWITCH_CASES exceeded")) << r.error;
}

// 600 labels falling through one into the next: each entry point runs the
// rest of them.
TEST_F(VmTest, SwitchOfSixHundredFallThroughLabels)
{
    std::string f = "f(x) { n = 0; switch (x) {";
    for (int i = 0; i < 600; ++i)
        f += " case " + std::to_string(i) + ": n++;";
    f += " } print(n); }";
    ASSERT_TRUE(Load("main() { f(0); f(1); f(599); f(600); f(\"a\"); } " + f, {"main"}));
    Run("main");
    EXPECT_EQ("600\n599\n1\n0\n0\n", g_log);
}
} // namespace
