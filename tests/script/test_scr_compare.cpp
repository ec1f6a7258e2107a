// Comparisons by every route the interpreter takes: numbers paired and
// compared at run time, two floats worked inline, constants folded by the
// compiler, and int operands (constants and locals) compared at once with
// the int under them, in values and in the conditions of "if", "while" and
// "for".
#include "tests/script/scr_vm_test_support.h"

#include <limits.h>

#include <string>
#include <vector>

namespace
{
using scrvm::g_log;
using scrvm::VmTest;

typedef VmTest ScrCompareTest;

const char *const kOperators[] = {"==", "!=", "<", ">", "<=", ">="};

// Floats are equal when they differ by less than a millionth (after an int
// is made a float); the ordered operators compare exactly, so a pair can be
// equal and less at once. The float texts are chosen to be whole steps of
// single precision away from their partner: 1 + 8 steps lies 9.5e-7 from 1,
// 1 + 9 steps 1.07e-6.
TEST_F(ScrCompareTest, FloatsWithinAMillionthAreEqualAndOrderedExactly)
{
    struct Pair
    {
        const char *left, *right;
        const char *results;   // ==, !=, <, >, <=, >=
    } pairs[] = {
        {"1", "1.00000095", "101010"},
        {"1", "1.00000107", "011010"},
        {"1.00000095", "1", "100101"},
        {"1.00000107", "1", "010101"},
        {"-1", "-1.00000095", "100101"},
        {"-1", "-1.00000107", "010101"},
        {"0", "0.000000999", "101010"},
        // Exactly the tolerance is not below it.
        {"0", "0.000001", "011010"},
        {"0.000001", "0", "010101"},
        // The int is made a float first: 16777217 becomes 16777216.
        {"16777217", "16777216.0", "100011"},
        // The tolerance is absolute: the next float after 100000 is not equal.
        {"100000", "100000.008", "011010"},
        {"2.0", "2.00000095", "101010"},
        {"2.0", "2.0000012", "011010"},
        {"0.0000005", "-0.0000004", "100101"},
        {"-0.0000005", "0.0000005", "011010"},
        {"3", "3.0", "100011"},
    };
    std::string source = "main() {\n";
    std::string expected;
    for (const Pair &p : pairs)
    {
        // Through locals (paired at run time, or two floats worked inline),
        // then as constants folded when compiling.
        source += std::string("a = ") + p.left + "; b = " + p.right + "; print(";
        for (const char *op : kOperators)
            source += std::string(op == kOperators[0] ? "" : ", ") + "a " + op + " b";
        source += "); print(";
        for (const char *op : kOperators)
            source += std::string(op == kOperators[0] ? "" : ", ") + "(" + p.left + ") " + op + " (" + p.right + ")";
        source += ");\n";
        std::string line;
        for (const char *r = p.results; *r; ++r)
            line += std::string(r == p.results ? "" : " ") + *r;
        expected += std::string(p.left) + " against " + p.right + ": " + line + "\n";
        expected += std::string(p.left) + " against " + p.right + ": " + line + "\n";
    }
    source += "}\n";
    ASSERT_TRUE(Load(source, {"main"}));
    Run("main");
    // Each printed line is named for its pair so that a difference shows which.
    std::string got, log = g_log;
    size_t row = 0, pos = 0;
    while (pos < log.size() && row < 2 * (sizeof(pairs) / sizeof(pairs[0])))
    {
        size_t end = log.find('\n', pos);
        const Pair &p = pairs[row / 2];
        got += std::string(p.left) + " against " + p.right + ": " + log.substr(pos, end - pos) + "\n";
        pos = end + 1;
        ++row;
    }
    got += log.substr(pos < log.size() ? pos : log.size());
    EXPECT_EQ(expected, got);
}

// Signed comparisons wherever the operands are ints: a local against a
// constant of every push width and sign (the smallest and largest ints
// among them), and the constant against the local, as values and as the
// conditions of "if", "while" and "for".
TEST_F(ScrCompareTest, IntComparisonsAreSignedInEveryContext)
{
    const int values[] = {INT_MIN, -100000, -300, -5, -1, 0, 1, 5, 300, 100000, INT_MAX};
    auto text = [](int v)
    {
        if (v == INT_MIN)
            return std::string("(-2147483647 - 1)");
        return v < 0 ? "(" + std::to_string(v) + ")" : std::to_string(v);
    };
    auto holds = [](int a, int op, int b)
    {
        switch (op)
        {
        case 0:
            return a == b;
        case 1:
            return a != b;
        case 2:
            return a < b;
        case 3:
            return a > b;
        case 4:
            return a <= b;
        default:
            return a >= b;
        }
    };
    // The comparisons of one function, each written by form (x is the local).
    struct Context
    {
        const char *name;
        const char *before, *after;   // around the comparison
    } contexts[] = {
        {"values", "s = s + (", ");\n"},
        {"ifs", "if (", ") s = s + 1; else s = s + 0;\n"},
        {"whiles", "n = 0; while (", ") { n = 1; break; } s = s + n;\n"},
        {"fors", "n = 0; for (i = 0; ", "; i++) { n = 1; break; } s = s + n;\n"},
    };
    std::string source;
    for (const Context &c : contexts)
    {
        source += std::string(c.name) + "(x) {\ns = \"\";\n";
        for (int v : values)
            for (int op = 0; op < 6; ++op)
            {
                source += c.before + ("x " + std::string(kOperators[op]) + " " + text(v)) + c.after;
                source += c.before + (text(v) + " " + kOperators[op] + " x") + c.after;
            }
        source += "return s;\n}\n";
    }
    source += "main() {\n";
    for (int x : values)
        source += "print(" + text(x) + ", values(" + text(x) + "), ifs(" + text(x) + "), whiles(" + text(x) +
                  "), fors(" + text(x) + "));\n";
    source += "}\n";

    std::string expected;
    for (int x : values)
    {
        std::string row;
        for (int v : values)
            for (int op = 0; op < 6; ++op)
                row += std::string(holds(x, op, v) ? "1" : "0") + (holds(v, op, x) ? "1" : "0");
        expected += std::to_string(x) + " " + row + " " + row + " " + row + " " + row + "\n";
    }
    ASSERT_TRUE(Load(source, {"main"}));
    Run("main");
    EXPECT_EQ(expected, g_log);
}
}   // namespace
