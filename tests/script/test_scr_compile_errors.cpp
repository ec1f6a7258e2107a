// Front-end compile errors: every message at its file position, from the
// scanner and parser through locals, expressions, calls and statements.
#include "tests/script/scr_compile_test_support.h"

namespace
{
struct ErrorCase
{
    std::string source;
    std::string message;   // exact, or a prefix when it ends with "..."
    std::string needle;    // the error is at this text...
    int occurrence;        // ...at its n-th occurrence (0 first)
};

int PositionOf(const std::string &source, const std::string &needle, int occurrence)
{
    size_t at = source.find(needle);
    while (occurrence-- > 0 && at != std::string::npos)
        at = source.find(needle, at + 1);
    return at == std::string::npos ? -2 : (int)at;
}

std::string Repeat(const std::string &text, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += text;
    return s;
}

// Fall-through labels 0 to n - 1.
std::string SwitchLabels(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += " case " + std::to_string(i) + ":";
    return s;
}

std::vector<ErrorCase> ErrorCases()
{
    std::vector<ErrorCase> cases = {
        // Scanner and parser.
        {"f() { x = 1 @ 2; }", "bad token '@'", "@", 0},
        {"f() { x = 'a'; }", "bad token '''", "'", 0},
        {"f() { x = \"open\n\"; }", "bad token '\"'", "\"", 0},
        {"f() { x = 1;", "unexpected end of file found", ";", 0},
        {"f() { x = 1 }", "bad syntax", "}", 0},
        {"f() { x = a ? b : c; }", "bad syntax", "?", 0},
        {"f() { x; }", "bad syntax", ";", 0},
        {"f() { a = b = 1; }", "bad syntax", "=", 1},
        {"f() { x = -a; }", "bad syntax", "a", 0},
        {"f() { game = 1; }", "bad syntax", "=", 0},
        {"f(c) { while (c) ; }", "bad syntax", ";", 0},
        {"f() {} #include a;", "bad syntax", "#include", 0},
        {"f() { common\\tools; }", "bad syntax", ";", 0},
        // Locals.
        {"f(c) { if (c) x = 1; y = x; }", "uninitialised variable 'x'", "x", 1},
        {"f(c) { if (c) { x = 1; return; } y = x; }", "uninitialised variable 'x'", "x", 1},
        {"f(c) { while (c) { x = 1; } y = x; }", "uninitialised variable 'x'", "x", 1},
        {"f() { x++; }", "uninitialised variable 'x'", "x", 0},
        {"f() { X = Y; }", "uninitialised variable 'y'", "Y", 0},
        {"f() { return; x = 1; }", "unreachable code", "x", 0},
        // Expressions.
        {"f() { x = (1, 2); }", "expression list must have 1 or 3 parameters", "(", 1},
        {"f() { x = %idle; }", "#using_animtree was not specified", "idle", 0},
        {"f() { x = #animtree; }", "#using_animtree was not specified", "#animtree", 0},
        {"f() { x = 1.foo; }", "not an object", "1", 0},
        {"f() { game.x = 1; }", "not an object", "game", 0},
        {"f() { (1)[0] = 1; }", "not an lvalue", "(", 1},
        {"f(a) { x = a.self; }", "self field can only be used in the script debugger", "a.", 0},
        {"f() { x = $foo; }", "$ can only be used in the script debugger", "$", 0},
        {"f() { $foo = 1; }", "$ and self field can only be used in the script debugger", "$", 0},
        {"f(a) { x = a breakon(1); }", "illegal function name", "breakon", 0},
        {"f() { x = 1 / 0; }", "divide by 0", "/", 0},
        {"f() { x = (1, \"a\", 3); }", "type string is not a float", "\"a\"", 0},
        {"f(a) { x = " + Repeat("1 + (", 33) + "a" + Repeat(")", 33) + "; }", "VALUE_STACK_SIZE exceeded", "1", 32},
        // Calls.
        {"f() { x = devprint(); }",
         "return value of developer command can not be accessed if not in a /# ... #/ comment", "(", 1},
        // Statements.
        {"f() { while (0) {} }", "conditional expression cannot be always false", "0", 0},
        {"f() { break; }", "illegal break statement", "break", 0},
        {"f() { continue; }", "illegal continue statement", "continue", 0},
        {"f() { case 1: }", "illegal case statement", "1", 0},
        {"f() { default: }", "illegal default statement", "default", 0},
        {"f() { /# /# #/ #/ }", "cannot recurse /#", "/#", 1},
        {"f(x) { switch (x) { case -1: } }", "case expression must be an int or string", "-1", 0},
        {"f(x) { switch (x) { case 8388608: } }", "case index 8388608 out of range", "8388608", 0},
        {"f(x) { switch (x) {" + SwitchLabels(65536) + " } }", "switch has more than 65535 case labels", "65535:", 0},
        {"f(x) { switch (x) { case 3: case 3: } }", "duplicate case expression", "3", 1},
        {"f(x) { switch (x) { print(); } }", "missing case statement", "}", 1},
        // Files.
        {"f() {} F() {}", "function 'f' already defined", "F", 0},
        {"/# f() {}", "/# has no matching #/", "/#", 0},
        {"#/ f() {}", "#/ has no matching /#", "#/", 0},
        {"/# #using_animtree(\"a\"); #/", "cannot put #using_animtree inside /# ... #/ comment", "#using", 0},
    };
    // A string body of 8,192 characters is one too many.
    cases.push_back({"f() { x = \"" + std::string(8192, 'a') + "\"; }", "max string length exceeded: \"aaaa...",
                     "\"", 0});
    // Tokens longer than the scanner's buffer are errors where they begin.
    cases.push_back({"f() { x = \"" + std::string(16384, 'b') + "\"; }", "token too long for the scanner buffer",
                     "\"", 0});
    cases.push_back({"f() {}\n//" + std::string(16400, 'c') + "\ng() {}", "token too long for the scanner buffer",
                     "//", 0});
    cases.push_back({"f() {" + std::string(17000, ' ') + "}", "token too long for the scanner buffer", " ", 1});
    // A path no file can have is the script's error where it is written.
    cases.push_back({"f() { " + std::string(1100, 'p') + "::g(); }", "Filename 'pppp...", "ppp", 0});
    cases.push_back({"#include " + std::string(1100, 'p') + ";", "Filename 'pppp...", "#include", 0});
    // A waittillmatch's count of values is one byte: 256 of them would match
    // none and wake the thread on any notify of the name.
    cases.push_back({"f() { level waittillmatch(\"m\", " + Repeat("1, ", 255) + "1); }",
                     "waittillmatch has more than 255 values to match", "waittillmatch", 0});
    // Jumps whose distance does not fit their 16-bit operand.
    cases.push_back({"f(a) { x = a || g(" + Repeat("a,", 70000) + "a); } g() {}", "jump too long", "||", 0});
    cases.push_back({"f(a) { while (1) { g(" + Repeat("a,", 70000) + "a); } } g() {}", "jump too long", "while", 0});
    cases.push_back({"f(a) { if (a) { g(" + Repeat("a,", 70000) + "a); } } g() {}", "jump too long", "a) { g", 0});
    return cases;
}

class ScrCompileErrorTest : public ScrDataTest
{
};

TEST_F(ScrCompileErrorTest, EachMessageAtItsPosition)
{
    for (const ErrorCase &c : ErrorCases())
    {
        const std::string label = c.message.substr(0, 60) + " in " + c.source.substr(0, 60);
        ScrCompileResult r = ScrCompileTest_Compile(c.source);
        ASSERT_FALSE(r.ok) << label;
        if (c.message.size() > 3 && c.message.compare(c.message.size() - 3, 3, "...") == 0)
            EXPECT_EQ(c.message.substr(0, c.message.size() - 3), r.error.substr(0, c.message.size() - 3)) << label;
        else
            EXPECT_EQ(c.message, r.error) << label;
        EXPECT_EQ(PositionOf(c.source, c.needle, c.occurrence), r.errorPos) << label;
    }
}

// A file that ends inside a function body: the error is at the last token,
// whatever blanks or comments follow it.
TEST_F(ScrCompileErrorTest, EndOfFileAtTheLastToken)
{
    const std::string body = "f()\n{\n\tx = 1;";
    const char *const endings[] = {
        "", "   ", "\t \r", "\n\n\n", "\n  \n\t", "// a comment", "\n// a comment\n", "/* a comment */",
        "\n/* a\ncomment */\n  ", "/* not closed", "\n\t/* not\nclosed\n", "// one\n/* two */ // three\n",
    };
    for (const char *ending : endings)
    {
        const std::string source = body + ending;
        ScrCompileResult r = ScrCompileTest_Compile(source);
        ASSERT_FALSE(r.ok) << ending;
        EXPECT_EQ("unexpected end of file found", r.error) << ending;
        EXPECT_EQ((int)body.size() - 1, r.errorPos) << ending;
        int line, column;
        char lineText[1024];
        Scr_GetLineInfo(source.c_str(), (int)source.size(), r.errorPos, &line, &column, lineText, sizeof(lineText));
        EXPECT_EQ(2, line) << ending;
        EXPECT_EQ(6, column) << ending;
        // The line as shown, its tab as a space.
        EXPECT_EQ(0, strncmp(" x = 1;", lineText, 7)) << lineText;
    }
    // With nothing after the opening brace, the brace is the last token.
    ScrCompileResult r = ScrCompileTest_Compile("f() {  // body\n\n");
    ASSERT_FALSE(r.ok);
    EXPECT_EQ("unexpected end of file found", r.error);
    EXPECT_EQ(4, r.errorPos);
}

TEST_F(ScrCompileErrorTest, CompileErrorDropsTheLevelWithTheLine)
{
    ScrCompileTest_Begin(SCRIPTINSTANCE_CLIENT, true, false);
    ScrCompileResult r = ScrCompileTest_Add(SCRIPTINSTANCE_CLIENT, "f()\n{\n\tx = y;\n}\n");
    ASSERT_FALSE(r.ok);
    // A compile error is handled as a drop.
    EXPECT_EQ(ERR_DROP, Com_GetLastErrorCode());
    const std::string text = Com_GetErrorMessage();
    EXPECT_NE(std::string::npos, text.find("Client script compile error")) << text;
    EXPECT_NE(std::string::npos, text.find("uninitialised variable 'y'")) << text;
    // The line, its tab shown as a space.
    EXPECT_NE(std::string::npos, text.find(" x = y;")) << text;
}

TEST_F(ScrCompileErrorTest, LineAndColumnOfAPosition)
{
    struct LineCase
    {
        const char *text;
        int pos, line, column;
        const char *lineText;
    } cases[] = {
        {"abc", 1, 0, 1, "abc"},
        {"a\nbc\nd", 3, 1, 1, "bc"},
        {"a\r\nbc\r\nd", 4, 1, 1, "bc"},
        {"a\rbc\rd", 3, 1, 1, "bc"},
        {"\t\tx", 2, 0, 2, "  x"},
    };
    for (const LineCase &c : cases)
    {
        int line, column;
        char lineText[1024];
        Scr_GetLineInfo(c.text, (int)strlen(c.text), c.pos, &line, &column, lineText, sizeof(lineText));
        EXPECT_EQ(c.line, line) << c.text;
        EXPECT_EQ(c.column, column) << c.text;
        EXPECT_STREQ(c.lineText, lineText) << c.text;
    }
    std::string longLine(2000, 'x');
    int line, column;
    char lineText[1024];
    Scr_GetLineInfo(longLine.c_str(), (int)longLine.size(), 1500, &line, &column, lineText, sizeof(lineText));
    EXPECT_EQ(1023u, strlen(lineText));
}
} // namespace

#include "tests/support/test_console.h"

namespace
{
// The whole report: the banner naming the instance, the message (with the
// console's error prefix) followed on its line by the file and the 1-based
// line, the line with tabs as spaces, a marker under
// the column and the closing stars; then the drop with the message and the
// line for the dialog.
TEST_F(ScrCompileErrorTest, ReportShowsTheLineAndMarksTheColumn)
{
    struct ReportCase
    {
        const char *name;
        int inst;
        std::string source;
        std::string lineText; // as printed
        int line;
        int column;
    };
    const std::string longTail(1100, 'z');
    const ReportCase cases[] = {
        {"tabs", SCRIPTINSTANCE_SERVER, "f()\n{\n\tx = y;\n}\n", " x = y;", 3, 5},
        {"client", SCRIPTINSTANCE_CLIENT, "f()\n{\n\tx = y;\n}\n", " x = y;", 3, 5},
        {"crlf", SCRIPTINSTANCE_SERVER, "f()\r\n{\r\n\t\tx = y;\r\n}\r\n", "  x = y;", 3, 6},
        {"lone cr", SCRIPTINSTANCE_SERVER, "f()\r{\r\tx = y;\r}\r", " x = y;", 3, 5},
        {"first line", SCRIPTINSTANCE_SERVER, "f() { x = y; }", "f() { x = y; }", 1, 10},
        // A line longer than the line buffer prints cut at 1,023 characters.
        {"long line", SCRIPTINSTANCE_SERVER, "f() { x = y; } //" + longTail + "\n",
         ("f() { x = y; } //" + longTail).substr(0, 1023), 1, 10},
    };
    for (const ReportCase &c : cases)
    {
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        ScrCompileTest_Begin(c.inst, true, false);
        ScrCompileResult r = ScrCompileTest_Add(c.inst, c.source);
        Sys_SetConsoleCapture(nullptr);
        ASSERT_FALSE(r.ok) << c.name;
        const std::string who = c.inst == SCRIPTINSTANCE_SERVER ? "Server" : "Client";
        const std::string report = "******* " + who + " script compile error *******\n" +
                                   "Error: uninitialised variable 'y': (file 'maps/test', line " +
                                   std::to_string(c.line) + ")\n" + c.lineText + "\n" +
                                   std::string((size_t)c.column, ' ') + "*\n" +
                                   "************************************\n";
        EXPECT_NE(std::string::npos, testconsole::g_console.find(report)) << c.name << "\n"
                                                                          << testconsole::g_console;
        EXPECT_EQ(ERR_DROP, Com_GetLastErrorCode()) << c.name;
        const std::string dialog = std::string(Com_GetErrorMessage());
        EXPECT_NE(std::string::npos, dialog.find(who + " script compile error\nuninitialised variable 'y'\n" +
                                                 c.lineText + "\n(see console for details)\n"))
            << c.name << "\n"
            << dialog;
    }
}
} // namespace
