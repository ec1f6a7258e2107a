// Long operator chains and deep nesting: what the grammar lets a file hold
// without limit (chains of operators, fields, calls) or up to the parser's
// own stack must compile, or fail with a compile error at a position, within
// a stack the size of a Windows main thread's (1 MB) and without crashing.
#include "tests/script/scr_vm_test_support.h"

namespace
{
using scrvm::g_log;
using scrvm::VmTest;

std::string Repeat(const std::string &piece, int n)
{
    std::string s;
    s.reserve(piece.size() * (size_t)n);
    for (int i = 0; i < n; ++i)
        s += piece;
    return s;
}

struct ChainCase
{
    const char *name;
    std::string body;   // the function "main", printing what it computes
    const char *expected;
};

// 100,000 terms: far past any frame-per-term recursion.
const int kTerms = 100000;

std::vector<ChainCase> ChainCases()
{
    const int n = kTerms;
    return {
        {"sum of a variable", "a = 1; print(a" + Repeat(" + a", n - 1) + ");", "100000\n"},
        // Constants fold all the way: one int is pushed.
        {"folded constants", "print(1" + Repeat(" + 1", n - 1) + ");", "100000\n"},
        // Each piece leaves the value as it was: a chain of "|" whose right
        // operands are short "^", "&", "+", "-", "*" and "%" trees.
        {"mixed operators", "a = 3; print(a" + Repeat(" + a * a - a * a | 0 & a ^ 0 % a", n / 8) + ");", "3\n"},
        {"constant prefix, then a variable", "a = 2; print(1 + 1" + Repeat(" + 1", n - 3) + " + a);",
         "100001\n"},
        {"and chain", "a = 1; print(a" + Repeat(" && a", n - 1) + ");", "1\n"},
        {"or chain", "a = 0; b = 1; print(a" + Repeat(" || a", n - 2) + " || b);", "1\n"},
        {"and and or mixed", "a = 1; b = 0; print(a" + Repeat(" && a || b", n / 2) + " && b);", "1\n"},
        // Comparisons and shifts chain left too.
        {"comparisons", "a = 5; print(a" + Repeat(" > 0 == 1", n / 2) + ");", "1\n"},
        // Left nesting in brackets is walked through the brackets.
        {"bracketed left nesting", "a = 1; print(" + Repeat("(", 5000) + "a" + Repeat(" + a)", 5000) + ");",
         "5001\n"},
    };
}

TEST_F(VmTest, LongOperatorChainsCompileAndCompute)
{
    for (const ChainCase &c : ChainCases())
    {
        g_log.clear();
        int used = 0;
        bool loaded = false;
        const std::string source = "main() { " + c.body + " }";
        used = ScrCompileTest_StackUsedBy([&] { loaded = Load(source, {"main"}); });
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_LT(used, kScrCompileStackAllowed) << c.name;
        Run("main");
        EXPECT_EQ(c.expected, g_log) << c.name;
        EndLevel();
    }
}

class ScrCompileNestingTest : public ScrDataTest
{
};

// Parentheses up to the parser's stack of 10,000 entries compile; more are
// the parser's syntax error at the parenthesis that did not fit.
TEST_F(ScrCompileNestingTest, DeepParenthesesUpToTheParserStack)
{
    auto source = [](int depth) { return "f() { x = " + Repeat("(", depth) + "1" + Repeat(")", depth) + "; }"; };
    ScrCompileResult r;
    int used = ScrCompileTest_StackUsedBy([&] { r = ScrCompileTest_Compile(source(9980)); });
    ASSERT_TRUE(r.ok) << r.error << " at " << r.errorPos;
    EXPECT_LT(used, kScrCompileStackAllowed);
    // The constant inside is found through every bracket.
    EXPECT_EQ(ScrCompileTest_Expand(SCRIPTINSTANCE_SERVER, "00 35 0401 16{c:x} 3c 00"), ScrCompileTest_Hex(r.code));

    const std::string deep = source(20000);
    used = ScrCompileTest_StackUsedBy([&] { r = ScrCompileTest_Compile(deep); });
    ASSERT_FALSE(r.ok);
    EXPECT_LT(used, kScrCompileStackAllowed);
    EXPECT_EQ("bad syntax", r.error);
    // The stack holds the 13 symbols before the first "(" and then one per
    // parenthesis: the one that would be entry 10,001 is refused.
    EXPECT_EQ((int)deep.find('(', 4) + 9987, r.errorPos);
    EXPECT_EQ('(', deep[(size_t)r.errorPos]);
}

struct NestingCase
{
    const char *name;
    std::string source;
    bool compiles;   // or else may be "bad syntax"
};

// Each shape nested as deep as the parser lets it, or, for chains the
// parser does not bound, 100,000 long, within the stack allowed. Blocks,
// branches, switches and unary operators compile at any depth the parser
// takes; the others compile as far as the budget goes and are otherwise
// the compile error "bad syntax" at a position in the file.
TEST_F(ScrCompileNestingTest, DeepNestingStaysWithinTheStack)
{
    const int n = kTerms;
    const NestingCase cases[] = {
        {"blocks", "f() { " + Repeat("{ ", 4990) + Repeat("} ", 4990) + "}", true},
        {"blocks in a developer block", "f() { /# " + Repeat("{ ", 4980) + Repeat("} ", 4980) + "#/ }", true},
        {"ifs", "f(a) { " + Repeat("if (a) ", 2490) + "a = 1; }", true},
        {"ifs with blocks", "f(a) { " + Repeat("if (a) { ", 1660) + Repeat("} ", 1660) + "}", true},
        {"else if chain", "f(a) { if (a) a = 1; " + Repeat("else if (a) a = 1; ", 1660) + "}", true},
        {"switches", "f(a) { " + Repeat("switch (a) { case 1: ", 1420) + Repeat("}", 1420) + "}", true},
        {"nots", "f(a) { x = " + Repeat("!", 9980) + "a; }", true},
        {"nots in brackets", "f(a) { x = " + Repeat("!(", 4990) + "a" + Repeat(")", 4990) + "; }", true},
        {"whiles", "f(a) { " + Repeat("while (a) ", 2490) + "a = 0; }", false},
        {"endless loops", "f() { " + Repeat("for (;;) ", 1420) + "break; }", false},
        {"right nesting", "f(a) { x = " + Repeat("a + (", 3320) + "a" + Repeat(")", 3320) + "; }", false},
        {"calls in calls", "f(a) { x = " + Repeat("f(", 4990) + "a" + Repeat(")", 4990) + "; }", false},
        {"indexes in indexes", "f(a) { x = " + Repeat("a[", 4990) + "0" + Repeat("]", 4990) + "; }", false},
        {"field chain", "f(a) { x = a" + Repeat(".b", n) + "; }", false},
        {"field chain assigned", "f(a) { a" + Repeat(".b", n) + " = 1; }", false},
        {"index chain", "f(a) { x = a" + Repeat("[0]", n) + "; }", false},
        {"index chain assigned", "f(a) { a" + Repeat("[0]", n) + " = 1; }", false},
        {"size chain", "f(a) { x = a" + Repeat(".size", n) + "; }", false},
        {"method chain", "f(a) { a" + Repeat(" f()", n) + "; }", false},
    };
    for (const NestingCase &c : cases)
    {
        ScrCompileResult r;
        const int used = ScrCompileTest_StackUsedBy([&] { r = ScrCompileTest_Compile(c.source); });
        EXPECT_LT(used, kScrCompileStackAllowed) << c.name;
        if (c.compiles)
            EXPECT_TRUE(r.ok) << c.name << ": " << r.error << " at " << r.errorPos;
        else if (!r.ok)
        {
            // Thousands of nested operands may also be more than a
            // function's operand stack holds.
            if (r.error != "function exceeds operand stack size")
            {
                EXPECT_EQ("bad syntax", r.error) << c.name;
            }
            EXPECT_GE(r.errorPos, 0) << c.name;
            EXPECT_LT(r.errorPos, (int)c.source.size()) << c.name;
        }
    }
    // A chain is reported at the expression it starts with.
    const std::string fields = "f(a) { x = a" + Repeat(".b", n) + "; }";
    ScrCompileResult r = ScrCompileTest_Compile(fields);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ((int)fields.find("a.b"), r.errorPos);
}
} // namespace
