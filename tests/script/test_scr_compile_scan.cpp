// The scanner's tokens, values and positions, and the parse tree's shape.
#include "tests/script/scr_compile_test_support.h"

#include <string.h>

namespace
{
// Runs script text through the scanner and the parser and checks what comes out. Scan collects
// tokens until the scanner returns 0 or an error jumps back to its restart point, and Describe
// flattens them into one string to compare with a table. The parse tests instead walk the node
// lists by slot index. Both need ScrCompileTest_Begin first: ScrScanTest calls it once in SetUp,
// while ScrParseTreeTest calls it in Parse and releases the nodes in TearDown.
int Scr_GetLastCompileErrorPos()
{
    int pos;
    Scr_GetLastCompileError(SCRIPTINSTANCE_SERVER, &pos);
    return pos;
}

// An entry with code -1 is a compile error rather than a token: text is then the message and pos
// is -1. The leading "+" also has pos -1, so tell the two apart by code.
struct Token
{
    int code;
    std::string text;   // name or string text; number as written by the test
    int pos;
};

std::vector<Token> Scan(const std::string &source)
{
    std::vector<Token> tokens;
    ComRestartPoint restartPoint;
    // A compile error during the scan comes back here with a nonzero result. The tokens read
    // before it are expected to remain, so the error is the last entry.
    if (Com_SetRestartPoint(restartPoint) != 0)
    {
        com_errorEntered = 0;
        tokens.push_back({-1, Scr_GetLastCompileError(SCRIPTINSTANCE_SERVER, nullptr), -1});
        return tokens;
    }
    Scr_BeginScan(SCRIPTINSTANCE_SERVER, source.data(), (int)source.size());
    for (;;)
    {
        uint32_t value;
        int pos;
        int code = Scr_ScanToken(&value, &pos);
        if (!code)
            break;
        std::string text;
        // What value holds depends on the code: a string id for these four, an integer for 287 and
        // the bits of a float for 288. For other codes it is ignored and text stays empty.
        if (code == 258 || code == 259 || code == 260 || code == 324)
            text = Scr_StringFromId((ScrStringId)value, SCRIPTINSTANCE_SERVER);
        else if (code == 287)
            text = std::to_string((int)value);
        else if (code == 288)
        {
            // The bits are copied because a cast would convert the integer's value instead of
            // reading it as a float.
            float f;
            memcpy(&f, &value, 4);
            text = std::to_string(f);
        }
        tokens.push_back({code, text, pos});
    }
    return tokens;
}

// Gives code(text)@pos with a space after each token, the last included, so expected strings end
// in a space. The brackets are left out when there is no text.
std::string Describe(const std::vector<Token> &tokens)
{
    std::string s;
    for (const Token &t : tokens)
    {
        s += std::to_string(t.code);
        if (!t.text.empty())
            s += "(" + t.text + ")";
        s += "@" + std::to_string(t.pos) + " ";
    }
    return s;
}

class ScrScanTest : public ScrDataTest
{
protected:
    void SetUp() override
    {
        ScrDataTest::SetUp();
        ScrCompileTest_Begin(SCRIPTINSTANCE_SERVER, false, false);
    }
};

TEST_F(ScrScanTest, TokensValuesAndPositions)
{
    struct Case
    {
        const char *source;
        const char *tokens;   // after the leading "+" at -1
    } cases[] = {
        {"1E5", "288(100000.000000)@0 "},
        {"1e5", "287(1)@0 258(e5)@1 "},
        {".5", "288(0.500000)@0 "},
        {"1.", "287(1)@0 289@1 "},
        {"1.5e3", "288(1.500000)@0 258(e3)@3 "},
        {"0x10", "287(0)@0 258(x10)@1 "},
        {"a.sizex", "258(a)@0 319@1 258(x)@6 "},
        {"common\\tools::f", "324(common\\tools)@0 323@12 258(f)@14 "},
        {"Foo", "258(foo)@0 "},
        {"\"A\\q\\n\\\"b\"", "259(Aq\n\"b)@0 "},
        {"&\"KEY\"", "260(KEY)@0 "},
        {"returnx return", "258(returnx)@0 295@8 "},
        {"/* a /* b */ c */", "258(c)@13 282@15 283@16 "},
        {"// x\n  y", "258(y)@7 "},
        {"<<= >>= <= << %= ++ --", "312@0 313@4 276@8 278@11 318@14 307@17 308@20 "},
        {"/# #/ $ ? :: #include #animtree #using_animtree",
         "340@0 341@3 342@6 294@8 323@10 322@13 321@22 320@32 "},
        {"waittillmatch waittillframeend breakon prof_end true",
         "326@0 327@14 343@31 339@39 336@48 "},
        {"{}()[]||&&|^&==!=<>+-*/%!~.,:;=", "261@0 262@1 263@2 264@3 265@4 266@5 267@6 268@8 269@10 270@11 "
                                           "311@12 293@14 273@15 274@17 275@18 280@19 281@20 282@21 283@22 "
                                           "284@23 285@24 286@25 289@26 290@27 291@28 292@29 293@30 "},
        {"/* open", ""},
    };
    for (const Case &c : cases)
    {
        std::vector<Token> tokens = Scan(c.source);
        ASSERT_FALSE(tokens.empty()) << c.source;
        EXPECT_EQ(280, tokens[0].code) << c.source;
        EXPECT_EQ(-1, tokens[0].pos) << c.source;
        tokens.erase(tokens.begin());
        EXPECT_EQ(c.tokens, Describe(tokens)) << c.source;
    }
}

TEST_F(ScrScanTest, StringLengthLimit)
{
    // The quotes are not counted: 8191 characters fit and 8192 do not.
    std::vector<Token> ok = Scan("\"" + std::string(8191, 'z') + "\"");
    ASSERT_EQ(2u, ok.size());
    EXPECT_EQ(259, ok[1].code);
    EXPECT_EQ(8191u, ok[1].text.size());
    std::vector<Token> tooLong = Scan("x \"" + std::string(8192, 'z') + "\"");
    ASSERT_EQ(3u, tooLong.size());
    EXPECT_EQ(-1, tooLong[2].code);
    EXPECT_EQ(0u, tooLong[2].text.find("max string length exceeded: \"zzz"));
    // The error is placed at the opening quote, after "x ". Read it before anything else is
    // compiled, as it belongs to the last error.
    EXPECT_EQ(2, Scr_GetLastCompileErrorPos());
}

TEST_F(ScrScanTest, LongFilesRefillAtNewlines)
{
    // Many refills, each stopping at a newline; tokens straddle none of them
    // wrongly and positions keep counting.
    std::string source;
    for (int i = 0; i < 5000; ++i)
        source += "name" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    std::vector<Token> tokens = Scan(source);
    // The leading "+" and four tokens a line (name, "=", number, ";") make 20001, so the fourth
    // from the end is the last name.
    ASSERT_EQ(1u + 4u * 5000u, tokens.size());
    const Token &last = tokens[tokens.size() - 4];
    EXPECT_EQ("name4999", last.text);
    EXPECT_EQ((int)source.rfind("name4999"), last.pos);
    // A token that nearly fills the buffer still scans.
    std::vector<Token> big = Scan("x\n" + std::string(16000, ' ') + "y");
    ASSERT_EQ(3u, big.size());
    EXPECT_EQ(16002, big[2].pos);
}

// Parse sets up node memory that only TearDown releases, so call it once per test and use the
// returned root before the test ends.
class ScrParseTreeTest : public ScrDataTest
{
protected:
    ScrParseRoot Parse(const std::string &source)
    {
        ScrCompileTest_Begin(SCRIPTINSTANCE_SERVER, false, false);
        Scr_InitAllocNode(SCRIPTINSTANCE_SERVER);
        ScrParseRoot root{};
        // Callers pass temporaries, so the text is kept in a member to outlive the call.
        text_ = source;
        // An ASSERT cannot be used in a function that returns a value, so after a failed parse the
        // test goes on with whatever root holds.
        EXPECT_TRUE(Scr_ParseText(SCRIPTINSTANCE_SERVER, text_.data(), (int)text_.size(), &root));
        return root;
    }
    void TearDown() override
    {
        Scr_ShutdownAllocNode(SCRIPTINSTANCE_SERVER);
        ScrDataTest::TearDown();
    }
    std::string text_;
};

TEST_F(ScrParseTreeTest, EmptyFileHasOnlyPlaceholders)
{
    ScrParseRoot root = Parse("");
    ASSERT_TRUE(root.includes && root.definitions);
    EXPECT_EQ(nullptr, Scr_ListFirst(root.includes));
    EXPECT_EQ(nullptr, Scr_ListFirst(root.definitions));
    // The list itself is not null even when empty: its head entry wraps a NODE_NOP node, which
    // Scr_ListFirst passes over.
    EXPECT_EQ((ScrSlot)NODE_NOP, Scr_NodeOf(Scr_NodeOf(root.definitions[0])[0])[0]);
}

TEST_F(ScrParseTreeTest, ArgumentsRunFromTheLast)
{
    ScrParseRoot root = Parse("#include a\\b;\nf() { g(a, b, c); h(); }");
    ScrSlot *include = Scr_NodeOf(Scr_ListFirst(root.includes)[0]);
    EXPECT_EQ((ScrSlot)NODE_INCLUDE, include[0]);
    EXPECT_STREQ("a\\b", Scr_StringFromId((ScrStringId)include[1], SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(1, Scr_GetParsePrecacheCount());

    ScrSlot *thread = Scr_NodeOf(Scr_ListFirst(root.definitions)[0]);
    ASSERT_EQ((ScrSlot)NODE_THREAD, thread[0]);
    ScrSlot *first = Scr_ListFirst(Scr_NodeOf(thread[3]));
    ScrSlot *stmt = Scr_NodeOf(first[0]);
    ASSERT_EQ((ScrSlot)NODE_CALL_EXPRESSION_STATEMENT, stmt[0]);
    ScrSlot *call = Scr_NodeOf(stmt[1]);
    std::string order;
    // Slot 0 of an entry leads to the expression and slot 1 to the next entry, with null at the
    // end. The walk meets c first, so g(a, b, c) reads "cba".
    for (ScrSlot *e = Scr_ExprListFirst(Scr_NodeOf(call[2])); e; e = Scr_NodeOf(e[1]))
    {
        ScrSlot *expr = Scr_NodeOf(Scr_NodeOf(e[0])[0]);
        ScrSlot *var = Scr_NodeOf(Scr_NodeOf(expr[1])[1]);
        order += Scr_StringFromId((ScrStringId)var[1], SCRIPTINSTANCE_SERVER);
    }
    EXPECT_EQ("cba", order);
    // From the first statement's entry, slot 1 is the next entry, its slot 0 the statement h(),
    // and that node's slot 1 the call. Slot 2 of a call is its argument list, here without a first
    // entry.
    ScrSlot *second = Scr_NodeOf(Scr_NodeOf(Scr_NodeOf(first[1])[0])[1]);
    EXPECT_EQ(nullptr, Scr_ExprListFirst(Scr_NodeOf(second[2])));
}

TEST_F(ScrParseTreeTest, LargeFilesGrowTheNodeMemory)
{
    std::string source = "f() {\n";
    for (int i = 0; i < 20000; ++i)
        source += "x = " + std::to_string(i) + " + y.z[1];\n";
    source += "}\n";
    ScrParseRoot root = Parse(source);
    ScrSlot *thread = Scr_NodeOf(Scr_ListFirst(root.definitions)[0]);
    int n = 0;
    // Following the links through all 20000 statements shows that none was lost or cut off as the
    // node memory grew.
    for (ScrSlot *e = Scr_ListFirst(Scr_NodeOf(thread[3])); e; e = Scr_NodeOf(e[1]))
        ++n;
    EXPECT_EQ(20000, n);
}
} // namespace
