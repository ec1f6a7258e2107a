// Byte code of compiled snippets, derived by hand from the opcode tables:
// constants and folding, merges, locals, expressions, calls, function
// references and developer code, with the checksum where it matters.
#include "tests/script/scr_compile_test_support.h"

#include <string.h>

namespace
{
// Compiles short script sources and compares what comes out with values worked out beforehand:
// program bytes, checksums, builtin numbers, string references and free object counts. A table of
// sources and expected bytes drives the first test, and the tests after it look at state that
// lasts for a whole load. ScrCompileTest_Compile handles a single source, while
// ScrCompileTest_Begin opens a load to which ScrCompileTest_Add appends files one after another.
// The expected text holds placeholders for ids and code positions, so it is expanded only after
// the source has been compiled.
struct EmitCase
{
    // Printed when a row fails. The rows share one test, so this is what tells them apart.
    const char *name;
    // A whole script file and not just a body, so a row can also define the functions it calls or
    // wrap one in a developer block.
    const char *source;
    // Decides whether developer code is compiled or dropped. With it on, devprint(1) gives 0401
    // 3f0000 58; with it off, the same call leaves no bytes at all.
    bool developerScript;
    // The whole program; {c:x} canonical id, {s:x} string id, {f:x} code
    // position of a function.
    const char *expected;
};

// Every program begins with the file's leading 00 and the function's 35
// (check parameters), and ends with the function's 00.
const EmitCase kEmitCases[] = {
    {"zero", "f() { x = 0; }", false, "00 35 03 16{c:x} 3c 00"},
    {"byte", "f() { x = 255; }", false, "00 35 04ff 16{c:x} 3c 00"},
    {"short", "f() { x = 256; }", false, "00 35 060001 16{c:x} 3c 00"},
    {"negbyte", "f() { x = -1; }", false, "00 35 0501 16{c:x} 3c 00"},
    {"negshort", "f() { x = -256; }", false, "00 35 070001 16{c:x} 3c 00"},
    {"int", "f() { x = 65536; }", false, "00 35 0800000100 16{c:x} 3c 00"},
    {"negint", "f() { x = -65536; }", false, "00 35 080000ffff 16{c:x} 3c 00"},
    {"float", "f() { x = 1.5; }", false, "00 35 090000c03f 16{c:x} 3c 00"},
    {"minus float", "f() { x = -.5; }", false, "00 35 09000000bf 16{c:x} 3c 00"},
    {"folded", "f() { x = 2 * 3 + 1; }", false, "00 35 0407 16{c:x} 3c 00"},
    {"folded shift and or", "f() { x = (1 << 4) | 3; }", false, "00 35 0413 16{c:x} 3c 00"},
    {"true false undefined", "f() { x = true; y = false; z = undefined; }", false,
     "00 35 0401 16{c:x} 3c 03 16{c:y} 3c 02 16{c:z} 3c 00"},
    {"string", "f() { x = \"Ab\"; }", false, "00 35 0a{s:Ab} 16{c:x} 3c 00"},
    {"localized string", "f() { x = &\"KEY\"; }", false, "00 35 0b{s:KEY} 16{c:x} 3c 00"},
    {"folded string", "f() { x = \"a\" + \"b\"; }", false, "00 35 0a{s:ab} 16{c:x} 3c 00"},
    {"vector", "f() { x = (1, 2, 3); }", false, "00 35 0c 0000803f 00000040 00004040 16{c:x} 3c 00"},
    {"vector at run time", "f(a) { x = (a, 2, 3); }", false,
     "00 30{c:a} 35 0403 0402 18 7e 16{c:x} 3c 00"},
    {"left constant reaches the code first", "f(a) { x = 1 + a; }", false,
     "00 30{c:a} 35 0401 18 71 16{c:x} 3c 00"},
    {"right constant emitted after the left", "f(a) { x = a - 1; }", false,
     "00 30{c:a} 35 18 0401 72 16{c:x} 3c 00"},
    // Locals: the first parameter read of two is index 1.
    {"parameters", "f(a, b) { x = a; }", false, "00 30{c:a} 30{c:b} 35 19 16{c:x} 3c 00"},
    {"or", "f(a, b) { x = a || b; }", false, "00 30{c:a} 30{c:b} 35 19 610200 18 5b 16{c:x} 3c 00"},
    {"and", "f(a, b) { x = a && b; }", false, "00 30{c:a} 30{c:b} 35 19 600200 18 5b 16{c:x} 3c 00"},
    {"not and complement", "f(a) { x = !a; y = ~a; }", false,
     "00 30{c:a} 35 18 5c 16{c:x} 3c 19 5d 16{c:y} 3c 00"},
    {"local indexed", "f(a, b, c) { x = a[0]; }", false, "00 30{c:a} 30{c:b} 30{c:c} 35 03 1f02 16{c:x} 3c 00"},
    {"local slot beyond five", "f(a, b, c, d, e, g, h) { x = a; }", false,
     "00 30{c:a} 30{c:b} 30{c:c} 30{c:d} 30{c:e} 30{c:g} 30{c:h} 35 1e06 16{c:x} 3c 00"},
    {"level field read", "f() { x = level.foo; }", false, "00 35 27{c:foo} 16{c:x} 3c 00"},
    {"level field write", "f() { level.foo = 1; }", false, "00 35 0401 38{c:foo} 00"},
    {"self and anim fields", "f() { self.a = 1; anim.b = 2; x = self.a; }", false,
     "00 35 0401 3b{c:a} 0402 3a{c:b} 29{c:a} 16{c:x} 3c 00"},
    {"local object field", "f(s) { x = s.foo; s.foo = 2; }", false,
     "00 30{c:s} 35 5a00 2a{c:foo} 16{c:x} 3c 0402 5a01 2e{c:foo} 39 00"},
    {"game element read", "f(k) { x = game[k]; }", false, "00 30{c:k} 35 18 11 20 16{c:x} 3c 00"},
    {"game element write", "f(k) { game[k] = 1; }", false, "00 30{c:k} 35 0401 18 14 23 39 00"},
    {"local element write", "f(a, k) { a[k] = 1; }", false, "00 30{c:a} 30{c:k} 35 0401 18 2201 39 00"},
    {"clear element", "f(a) { a[3] = undefined; }", false, "00 30{c:a} 35 0403 36 24 00"},
    {"clear field", "f() { level.g = undefined; }", false, "00 35 0d 2f{c:g} 00"},
    {"size", "f(a) { x = a.size; }", false, "00 30{c:a} 35 18 76 16{c:x} 3c 00"},
    {"parenthesised size", "f(a) { x = (a).size; }", false, "00 30{c:a} 35 18 76 16{c:x} 3c 00"},
    {"empty array and built-in objects", "f() { x = []; y = game; }", false,
     "00 35 25 16{c:x} 3c 11 16{c:y} 3c 00"},
    {"compound assignment", "f(a) { a += 2; }", false, "00 30{c:a} 35 18 0402 71 3c 00"},
    {"increment", "f(a) { a++; a--; }", false, "00 30{c:a} 35 36 64 39 36 65 39 00"},
    // Calls.
    {"builtin", "f() { print(); }", false, "00 35 3e0000 58 00"},
    {"builtin arguments last first", "f(a, b) { print(a, b); }", false, "00 30{c:a} 30{c:b} 35 18 19 400000 58 00"},
    {"builtin with six arguments", "f() { print(1, 2, 3, 4, 5, 6); }", false,
     "00 35 0406 0405 0404 0403 0402 0401 4406 0000 58 00"},
    {"builtin value kept", "f() { x = print2(); print(); }", false, "00 35 3e0000 16{c:x} 3c 3e0100 58 00"},
    {"builtin method", "f(e) { e setmodel(\"m\"); }", false, "00 30{c:e} 35 0a{s:m} 18 460000 58 00"},
    {"script call", "f(a, b) { g(a, b); } g(p, q) {}", false,
     "00 30{c:a} 30{c:b} 35 4e 18 19 50{f:g} 58 00 30{c:p} 30{c:q} 35 00"},
    {"self call is the plain call", "f(a) { self g(a); } g(p) {}", false,
     "00 30{c:a} 35 4e 18 50{f:g} 58 00 30{c:p} 35 00"},
    {"self call without arguments", "f() { self g(); } g() {}", false, "00 35 4f{f:g} 58 00 35 00"},
    {"call without arguments", "f() { g(); } g() {}", false, "00 35 4f{f:g} 58 00 35 00"},
    {"method call", "f(e) { e g(); } g() {}", false, "00 30{c:e} 35 4e 18 52{f:g} 58 00 35 00"},
    {"thread call", "f() { thread g(); } g() {}", false, "00 35 54{f:g}00000000 58 00 35 00"},
    {"self thread call", "f(a) { self thread g(a); } g(p) {}", false,
     "00 30{c:a} 35 18 54{f:g}01000000 58 00 30{c:p} 35 00"},
    {"method thread call", "f(e) { e thread g(); } g() {}", false, "00 30{c:e} 35 18 56{f:g}00000000 58 00 35 00"},
    {"pointer call", "f(p) { [[ p ]](); }", false, "00 30{c:p} 35 4e 18 51 58 00"},
    {"method pointer call", "f(e, p) { e [[ p ]](1); }", false, "00 30{c:e} 30{c:p} 35 4e 0401 19 18 53 58 00"},
    {"thread pointer call", "f(p) { thread [[ p ]](); }", false, "00 30{c:p} 35 18 5500000000 58 00"},
    {"method thread pointer call", "f(e, p) { e thread [[ p ]](); }", false,
     "00 30{c:e} 30{c:p} 35 19 18 5700000000 58 00"},
    {"function reference", "f() { x = ::g; } g() {}", false, "00 35 15{f:g} 16{c:x} 3c 00 35 00"},
    {"case-insensitive names", "F() { X = 1; Y = x; } G() { f(); }", false,
     "00 35 0401 16{c:x} 3c 18 16{c:y} 3c 00 35 4f{f:f} 58 00"},
    // Developer code in both modes.
    {"developer builtin discarded", "f() { devprint(1); x = 1; }", false, "00 35 0401 16{c:x} 3c 00"},
    {"developer builtin kept", "f() { devprint(1); }", true, "00 35 0401 3f0000 58 00"},
    {"developer method discarded", "f(e) { e devmethod(); }", false, "00 30{c:e} 35 00"},
    {"developer block discarded", "f() { /# x = 1; #/ y = 2; }", false, "00 35 0402 16{c:y} 3c 00"},
    {"developer block kept", "f() { /# x = 1; #/ }", true, "00 35 0401 16{c:x} 3c 1701 00"},
    {"developer function discarded", "/# g() { x = 1; } #/ f() {}", false, "00 35 00"},
    {"developer function kept", "/# g() {} #/ f() {}", true, "00 35 00 00 35 00"},
    {"developer call of a developer function", "/# g() {} #/ f() { /# g(); #/ }", true,
     "00 35 00 00 35 4f{f:g} 58 00"},
    {"profiling marks", "f() { prof_begin(\"a\"); prof_end(\"a\"); }", true, "00 35 8500 8600 00"},
    {"profiling marks without developer script", "f() { prof_begin(\"a\"); }", false, "00 35 00"},
    // Thread statements.
    {"notify", "f(e) { e notify(\"n\", 1); }", false, "00 30{c:e} 35 7b 0401 0a{s:n} 18 79 00"},
    {"waittill", "f(e) { e waittill(\"n\", a); }", false, "00 30{c:e} 35 0a{s:n} 18 78 16{c:a} 3300 34 00"},
    {"waittillmatch", "f(e) { e waittillmatch(\"n\", \"m\"); }", false,
     "00 30{c:e} 35 0a{s:m} 0a{s:n} 18 77 01 34 00"},
    {"endon wait and frame end", "f(e) { e endon(\"n\"); wait 1; waittillframeend; }", false,
     "00 30{c:e} 35 0a{s:n} 18 7a 0401 4c 4d 00"},
    // A switch: the table is sorted from the largest key; break lands after
    // it.
    {"switch", "f(x) { switch (x) { case 1: print(1); case 2: print(2); break; default: print(3); } }", false,
     "00 30{c:x} 35 18 7c18000000 0401 3f0000 58 0402 3f0000 58 6221000000 0403 3f0000 58 7d 0300"
     " 02008000{o:17} 01008000{o:11} 00000000{o:28} 00"},
    {"switch on strings", "f(x) { switch (x) { case \"a\": break; } }", false,
     "00 30{c:x} 35 18 7c06000000 620b000000 7d 0100 {s:a}0000{o:11} 00"},
    // Statements that the locals rules need.
    {"return value", "f() { return 1; }", false, "00 35 0401 01 00"},
    {"endless loop", "f() { while (1) {} }", false, "00 35 630300 00"},
    {"for with break", "f() { for (;;) { break; } }", false, "00 35 6203000000 630800 00"},
    {"not jumps if true", "f(c) { if (!c) print(); }", false, "00 30{c:c} 35 18 5f0500 3e0000 58 00 00"},
    {"slot created before the loop", "f(c) { while (c) { x = 1; } }", false,
     "00 30{c:c} 35 16{c:x} 19 5e0600 0401 3c 630a00 00"},
    {"else assigns too", "f(c) { if (c) x = 1; else x = 2; y = x; }", false,
     "00 30{c:c} 35 18 5e0b00 0401 16{c:x} 3c 62 06000000 0402 16{c:x} 3c 18 16{c:y} 3c 00"},
};

// Adds nothing to ScrDataTest and only gives these tests a suite name of their own. The fixture is
// set up once for each TEST_F, not for each compile, so a test that compiles several sources does
// so on one set-up.
class ScrCompileEmitTest : public ScrDataTest
{
};

TEST_F(ScrCompileEmitTest, SnippetsCompileToTheirBytes)
{
    // Rows run in table order on the same fixture, so a row must not count on a fresh set-up.
    for (const EmitCase &c : kEmitCases)
    {
        ScrCompileResult r = ScrCompileTest_Compile(c.source, c.developerScript);
        // A failed compile has no bytes worth comparing. This ends the test at that row and leaves
        // the later rows unchecked, while a byte mismatch below lets the loop go on.
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error << " at " << r.errorPos;
        // Both sides are hex text, so a failure prints the two programs next to each other. For
        // the row "folded", 2 * 3 + 1 must arrive as the single push 04 07, with no trace of 2, 3
        // or 1, followed by the store to x.
        EXPECT_EQ(ScrCompileTest_Expand(SCRIPTINSTANCE_SERVER, c.expected), ScrCompileTest_Hex(r.code)) << c.name;
    }
}

TEST_F(ScrCompileEmitTest, ChecksumCountsRequestedOpcodes)
{
    // 0, 53, 3, 22, 54 and 57 requested, then the closing 0.
    ScrCompileResult r = ScrCompileTest_Compile("f() { x = 0; }");
    ASSERT_TRUE(r.ok);
    // The bytes for this source, in the row "zero", end in 3c 00. The requests 54 and 57 (hex 36
    // and 39) were merged into that 3c, yet both are counted here. The sum therefore follows what
    // the compiler asked for and not the bytes that were written.
    EXPECT_EQ(1520824629u, r.checksum);

    // The method form merges to the same bytes, but its opcodes count as
    // written.
    ScrCompileResult plain = ScrCompileTest_Compile("f(a) { g(a); } g(p) {}");
    ScrCompileResult method = ScrCompileTest_Compile("f(a) { self g(a); } g(p) {}");
    ASSERT_TRUE(plain.ok && method.ok);
    // Only the lengths are compared here. The row "self call is the plain call" covers the bytes
    // themselves.
    EXPECT_EQ(plain.code.size(), method.code.size());
    EXPECT_NE(plain.checksum, method.checksum);

    // Developer blocks leave it as it was, in both modes.
    const uint32_t without = ScrCompileTest_Compile("f() { x = 1; }").checksum;
    EXPECT_EQ(without, ScrCompileTest_Compile("f() { /# y = 2; #/ x = 1; }").checksum);
    // With developer script on, the block's code does go into the program, as the row "developer
    // block kept" shows. The sum must still match, so code inside such a block has to be emitted
    // without being counted.
    EXPECT_EQ(without, ScrCompileTest_Compile("f() { /# y = 2; #/ x = 1; }", true).checksum);
    // Two builds agree.
    EXPECT_EQ(without, ScrCompileTest_Compile("f() { x = 1; }").checksum);
}

// A builtin gets its number at its first call in the load, and later calls reuse that number.
TEST_F(ScrCompileEmitTest, BuiltinsAreNumberedOncePerLoad)
{
    ScrCompileResult r = ScrCompileTest_Compile("f() { print(); print2(); print(); }");
    ASSERT_TRUE(r.ok);
    // The operand is a 16-bit number, low byte first: print is 0 (0000), print2 is 1 (0100), and
    // the third call goes back to 0000.
    EXPECT_EQ(ScrCompileTest_Expand(0, "00 35 3e0000 58 3e0100 58 3e0000 58 00"), ScrCompileTest_Hex(r.code));
    EXPECT_EQ(2u, Scr_GetBuiltinCount(SCRIPTINSTANCE_SERVER));
    // Number 0 belongs to print because it is called first. The number in the byte code and the
    // place in the handler table must agree, or a call would reach the wrong handler.
    EXPECT_EQ(reinterpret_cast<void *>(ScrCompileTest_Print), Scr_GetBuiltinHandler(SCRIPTINSTANCE_SERVER, 0));

    // A function of the file wins over a builtin of the same name.
    ScrCompileResult own = ScrCompileTest_Compile("f() { print(); } print() {}");
    ASSERT_TRUE(own.ok);
    // The call becomes 4f with a code position in place of 3e with a builtin number. The function
    // is defined after its caller, so the choice can't depend on the order of definitions.
    EXPECT_EQ(ScrCompileTest_Expand(0, "00 35 4f{f:print} 58 00 35 00"), ScrCompileTest_Hex(own.code));
}

TEST_F(ScrCompileEmitTest, FarReferenceToALaterFileWaitsAsOne)
{
    ScrCompileResult r = ScrCompileTest_Compile("f() { other::g(); }");
    // A function in a file that has not been compiled is no error at this stage, so the compile
    // must succeed.
    ASSERT_TRUE(r.ok) << r.error;
    // The placeholder holds 1 until the other file is compiled and linked.
    EXPECT_EQ("00354f0100000058" "00", ScrCompileTest_Hex(r.code));
}

// The argument count is one byte of the call, as in 4406 0000 for six arguments, so 255 is the
// largest count that fits.
TEST_F(ScrCompileEmitTest, BuiltinArgumentLimit)
{
    // Builds a call with n arguments. For n = 3 the source is f() { print(1,1,1); }.
    auto call = [](int n) {
        std::string s = "f() { print(";
        for (int i = 0; i < n; ++i)
            s += i ? ",1" : "1";
        return s + "); }";
    };
    EXPECT_TRUE(ScrCompileTest_Compile(call(255)).ok);
    ScrCompileResult r = ScrCompileTest_Compile(call(256));
    EXPECT_EQ("parameter count exceeds 256", r.error);
    // The error is at the opening parenthesis. "print(" starts at 6 and the name is 5 long, which
    // gives position 11.
    EXPECT_EQ((int)call(256).find("print(") + 5, r.errorPos);
}
} // namespace

namespace
{
TEST_F(ScrCompileEmitTest, LoadTablesAreGivenBackAtTheEnd)
{
    // One empty load is opened and closed before counting, so anything a first load sets up and
    // keeps is already part of the baseline.
    ScrCompileTest_Begin(SCRIPTINSTANCE_SERVER, false, false);
    Scr_EndCompile(SCRIPTINSTANCE_SERVER);
    const int objects = Scr_FreeObjectCount(SCRIPTINSTANCE_SERVER);
    const int children = Scr_FreeChildCount(SCRIPTINSTANCE_SERVER);
    // Several rounds, with the round printed on failure, tell a loss in one load from one that
    // grows with each.
    for (int i = 0; i < 3; ++i)
    {
        Scr_BeginCompile(SCRIPTINSTANCE_SERVER);
        // The source fills the tables in different ways: g and h are called before they are
        // defined, g is called twice, f and g call each other, and other::k stays unresolved
        // because no such file is added.
        ScrCompileResult r = ScrCompileTest_Add(SCRIPTINSTANCE_SERVER,
                                                "f(a) { g(a); g(a); h(); other::k(); } g(x) { f(x); } h() {}");
        ASSERT_TRUE(r.ok) << r.error;
        // Ending the load must also give back the entry still waiting for other::k.
        Scr_EndCompile(SCRIPTINSTANCE_SERVER);
        // The counts must be equal and not merely as high as before, so an object given back twice
        // would show up as well as one that was lost.
        EXPECT_EQ(objects, Scr_FreeObjectCount(SCRIPTINSTANCE_SERVER)) << i;
        EXPECT_EQ(children, Scr_FreeChildCount(SCRIPTINSTANCE_SERVER)) << i;
    }
}
} // namespace

namespace
{
TEST_F(ScrCompileEmitTest, LaterFilesOfALoadReuseTheTreeMemory)
{
    // Trees of several 64 KB blocks, one after another in one load: each
    // file's code is the same whatever was parsed before it.
    std::string big = "f(a) {\n";
    // The numbers run from 0 to 5999 and so pass through several push forms: 03 for zero, 04 up to
    // 255 and 06 from 256 on.
    for (int i = 0; i < 6000; ++i)
        big += "a = a + " + std::to_string(i) + " * level.k[" + std::to_string(i) + "];\n";
    big += "}\n";
    ScrCompileTest_Begin(SCRIPTINSTANCE_SERVER, false, false);
    size_t sizes[3];
    const char *names[3] = {"maps/one", "maps/two", "maps/three"};
    // The small file between the two big ones makes the third start after trees of different
    // sizes.
    const std::string texts[3] = {big, "g() { x = 1; }", big};
    for (int i = 0; i < 3; ++i)
    {
        // Files are appended to the program, so its end before the compile is where this file's
        // bytes begin. It has to be read before ScrCompileTest_Add moves it.
        const uint8_t *start = Scr_GetProgramEnd(SCRIPTINSTANCE_SERVER);
        ScrCompileResult r = ScrCompileTest_Add(SCRIPTINSTANCE_SERVER, texts[i], names[i]);
        ASSERT_TRUE(r.ok) << r.error;
        sizes[i] = (size_t)(Scr_GetProgramEnd(SCRIPTINSTANCE_SERVER) - start);
    }
    // Equal sizes also keep the memcmp below inside the third file's bytes.
    EXPECT_EQ(sizes[0], sizes[2]);
    // Both big files define f, so the file name is needed to tell the two functions apart.
    const uint8_t *three = Scr_GetFunctionCodePos(SCRIPTINSTANCE_SERVER, "maps/three", "f");
    const uint8_t *one = Scr_GetFunctionCodePos(SCRIPTINSTANCE_SERVER, "maps/one", "f");
    ASSERT_TRUE(one && three);
    // The function starts one byte into its file, after the leading 00, hence the size less one.
    // The source calls no functions, so the code holds no call targets that would differ between
    // the two places.
    EXPECT_EQ(0, memcmp(one, three, sizes[0] - 1));
}
} // namespace

namespace
{
// The zq names are there to be unlike any other string, since a reference held elsewhere would
// upset the counts.
TEST_F(ScrCompileEmitTest, StringConstantsGoWithTheScripts)
{
    const int inst = SCRIPTINSTANCE_SERVER;
    ScrCompileResult r = ScrCompileTest_Compile(
        "f() { x = \"zqKept\"; a = []; a[\"zqKey\"] = 0; a[\"zqKey\"] += 1; a[\"zqX\" + \"zqY\"] += 1;"
        " switch (x) { case \"zqCase\": break; } /# y = \"zqDev\"; switch (x) { case \"zqDevCase\": break; } #/ }");
    ASSERT_TRUE(r.ok) << r.error;
    // The program holds one reference for all its uses of a string, also the
    // twice-compiled index of a compound assignment, folded or not; the
    // operands of a fold and discarded developer code hold none.
    const ScrStringId kept = Scr_FindString("zqKept", inst);
    const ScrStringId key = Scr_FindString("zqKey", inst);
    const ScrStringId folded = Scr_FindString("zqXzqY", inst);
    const ScrStringId label = Scr_FindString("zqCase", inst);
    // An id of 0 means the string was not found, and a reference count asked for it would say
    // nothing.
    ASSERT_TRUE(kept && key && folded && label);
    EXPECT_EQ(1u, Scr_GetStringRefCount(label, inst));
    // The source was compiled without developer script, so a label seen only in the dropped block
    // must leave no string behind.
    EXPECT_EQ(0u, Scr_FindString("zqDevCase", inst));
    EXPECT_EQ(1u, Scr_GetStringRefCount(kept, inst));
    // The key is compiled three times: once for the plain assignment, then once to read and once
    // to write in the += statement. The program still holds a single reference.
    EXPECT_EQ(1u, Scr_GetStringRefCount(key, inst));
    EXPECT_EQ(1u, Scr_GetStringRefCount(folded, inst));
    // The operand is gone altogether, not just unused: once "zqXzqY" is made, nothing holds "zqX".
    EXPECT_EQ(0u, Scr_FindString("zqX", inst));
    EXPECT_EQ(0u, Scr_FindString("zqDev", inst));

    // The end of loading and the freeing of the scripts are separate steps, checked in this order
    // to show which of them lets the strings go.
    Scr_EndLoadScripts(inst);
    EXPECT_EQ(1u, Scr_GetStringRefCount(key, inst)) << "the end of loading keeps the program's strings";
    Scr_FreeScripts(inst);
    // Each string had one reference, the program's, so freeing the scripts must remove it from the
    // string table.
    EXPECT_EQ(0u, Scr_FindString("zqKept", inst));
    EXPECT_EQ(0u, Scr_FindString("zqKey", inst));
    EXPECT_EQ(0u, Scr_FindString("zqXzqY", inst));
    EXPECT_EQ(0u, Scr_FindString("zqCase", inst));
}
}   // namespace
