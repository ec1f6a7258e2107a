// A function called in line keeps its first parameter in the interpreter
// until something out of line may look at its local object, where the
// parameter is then placed as the plain call places it. A method call on
// level (the self a level thread has anyway) takes the plain path: each
// case runs the same code both ways, and the two logs (error reports with
// their positions, waits, saves, threads) must be the same, with every
// variable given back at the level's end.
#include "tests/script/scr_vm_test_support.h"

#include <string>

namespace
{
using scrvm::g_log;
using scrvm::VmTest;

struct HeldCase
{
    const char *name;
    const char *callee;   // defines f, with its first parameter p
    const char *args;     // what the calls pass
};

// The callees, each read by calls with every kind of first argument.
const HeldCase kCases[] = {
    {"read", "f(p) { return p; }", ""},
    {"worked", "f(p) { q = p + 1; return q * 2; }", ""},
    {"assigned", "f(p) { p = p + \"x\"; return p; }", ""},
    {"counted", "f(p) { p++; p--; p++; return p; }", ""},
    {"made an array", "f(p) { p[0] = 5; p[1] = p[0] + 1; return p[1]; }", ""},
    {"field of", "f(p) { p.v = 3; return p.v; }", ""},
    {"block locals", "f(p) { if (1) { t = p; u = t; print(u); } return p; }", ""},
    {"second parameter", "f(p, q) { return q; }", ", 4"},
    {"missing second", "f(p, q) { print(p, q); return p; }", ""},
    {"too many", "f(p) { return p; }", ", 1, 2"},
    {"wait inside", "f(p) { wait 0.05; print(p); return p; }", ""},
    {"wait two calls down", "f(p) { return g(p) + p; } g(q) { wait 0.05; return q; }", ""},
    {"waittill inside", "f(p) { level waittill(\"go\", v); return p + v; }", ""},
    {"endon inside", "f(p) { self endon(\"never\"); return p; }", ""},
    {"thread from inside", "f(p) { thread g(p); return p; } g(q) { wait 0.05; print(\"thread\", q); }", ""},
    {"error inside", "f(p) { z = 0; x = p / z; return p; }", ""},
    {"error two calls down", "f(p) { return g(p); } g(q) { return q.nofield.x; }", ""},
    {"builtin inside", "f(p) { print(typeof(p)); return p; }", ""},
    {"recursion", "f(p) { if (!isdefined(p) || p < 1) return p; return f(p - 1) + p; }", ""},
    {"returns nothing", "f(p) { p = 2; }", ""},
    // A self that only the caller's local object holds: the in-line calls
    // take no reference of their own on it until something is placed.
    {"struct self", "f(p) { return spawnstruct() h(p); } h(q) { return k(q) + k(q); } k(r) { self.v = r; return self.v; }",
     ""},
    {"struct self waits", "f(p) { return spawnstruct() h(p); } h(q) { return k(q); } k(r) { self.v = r; wait 0.05; return self.v; }",
     ""},
};

const char *const kArgs[] = {"3", "\"s\"", "0.5", "undefined", "spawnstruct()", "(1, 2, 3)", "[]", "::g0"};

// The same calls in line (fused) or as methods of level (plain): padded so
// that every position reports the same line and column.
std::string Program(const HeldCase &c, bool plain)
{
    std::string text = std::string(c.callee) + "\ng0() {}\nmain() {\n";
    for (const char *arg : kArgs)
        text += std::string("  print(") + (plain ? "level " : "      ") + "f(" + arg + c.args + "));\n";
    text += "}\nnotifier() { wait 0.05; level notify(\"go\", 10); }\n";
    // A thread waiting with an end-on registration: while it waits no
    // return is made in line.
    text += "holder() { level endon(\"never\"); wait 0.1; }\n";
    return text;
}

class HeldParamTest : public VmTest, public ::testing::WithParamInterface<HeldCase>
{
protected:
    std::string RunBoth(bool plain, bool holder)
    {
        g_log.clear();
        if (!Load(Program(GetParam(), plain), {"main", "notifier", "holder"}, true))
        {
            ADD_FAILURE() << "does not compile";
            return g_log;
        }
        if (holder)
            Run("holder");
        Run("notifier");
        Run("main");
        Frames(3);
        EndLevel();
        return g_log;
    }
};

TEST_P(HeldParamTest, HeldAndPlacedParametersGiveWhatThePlainCallGives)
{
    // Returns in line, and (with a thread holding an end-on) the general ones.
    for (const bool holder : {false, true})
    {
        const std::string fused = RunBoth(false, holder);
        std::string plain = RunBoth(true, holder);
        // The reports quote the call's line: the same but for its "level".
        for (size_t at; (at = plain.find("level f(")) != std::string::npos;)
            plain.replace(at, 5, "     ");
        EXPECT_EQ(plain, fused) << (holder ? "with a thread holding an end-on" : "");
        EXPECT_FALSE(fused.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, HeldParamTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HeldCase> &param) {
                             std::string name;
                             for (const char *p = param.param.name; *p; ++p)
                                 name += isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });
} // namespace
