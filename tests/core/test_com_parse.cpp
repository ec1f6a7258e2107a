// Parse sessions and the tokenizer: the three modes, strings and escapes,
// comments and line counting, unget, the line helpers, nesting limits, the
// messages that name the file and line, saved state, comment removal and the
// per-thread records.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "tests/support/test_console.h"

namespace
{
using testconsole::CaptureConsole;
using testconsole::g_console;

// Feeds short texts to the parser and compares the tokens, the reported line and the caller's text
// pointer. A session has to be opened before its modes are set; each read then advances the
// pointer and sets it to null once the text has ended. Tokens wraps that cycle for tests that need
// just the list, while the others hold the session open to look at its state between reads.
// Expected errors unwind through Catch, which leaves the sessions as the error left them, so the
// fixture and some tests reset the parser themselves.
enum ParseMode
{
    MODE_SPACE,
    MODE_CLIKE,
    MODE_CLIKE_NEGATIVE,
    MODE_CSV,
};

// Sets the three switches each time, so nothing of an earlier mode remains. MODE_CLIKE is the
// state with all of them off. It acts on the current session and so has to follow
// Com_BeginParseSession.
void SetMode(ParseMode mode)
{
    Com_SetParseSpaceDelimited(mode == MODE_SPACE);
    Com_SetParseNegativeNumbers(mode == MODE_CLIKE_NEGATIVE);
    Com_SetParseCsv(mode == MODE_CSV);
}

// Every token of a text, read with Com_Parse until the text ends. The
// session is opened and closed around the reading.
std::vector<std::string> Tokens(const char *text, ParseMode mode, bool keepQuotes = false)
{
    std::vector<std::string> tokens;
    Com_BeginParseSession("tokens");
    SetMode(mode);
    Com_SetParseKeepQuotes(keepQuotes);
    const char *data = text;
    // The bound ends the loop should the tokenizer stop advancing, so that such a mistake fails
    // the comparison and does not hang the run.
    for (int guard = 0; guard < 10000; ++guard)
    {
        const char *token = Com_Parse(&data);
        if (!data)
        {
            // The read that finds the end sets data to null and normally gives an empty token,
            // which is no token of the text. Empty tokens before that point are real, such as an
            // empty quoted string, and are kept.
            if (token[0])
                tokens.push_back(token);
            break;
        }
        tokens.push_back(token);
    }
    Com_EndParseSession();
    return tokens;
}

// The brackets make empty tokens and token borders visible: a, an empty field and b give [a][][b].
std::string Join(const std::vector<std::string> &tokens)
{
    std::string joined;
    for (const std::string &t : tokens)
        joined += "[" + t + "]";
    return joined;
}

// Outcome of Catch. If the action returns normally, unwound stays false and code stays -1.
struct CaughtError
{
    bool unwound;
    int code;
    std::string message;
};

// Runs an action under a restart point; an error it raises is caught and its
// recorded state cleared, as the frame's clean-up would.
template <typename Action>
CaughtError Catch(Action &action)
{
    // The action is taken by non-const reference, which a temporary cannot bind to, so callers
    // store their lambda in a variable first.
    CaughtError caught;
    caught.unwound = false;
    caught.code = -1;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        action();
    }
    else
    {
        // Control comes here from within the action, so a Com_EndParseSession further on in it was
        // skipped. Sessions it opened are still open and are left for the caller to reset.
        caught.unwound = true;
        caught.code = Com_GetLastErrorCode();
        caught.message = Com_GetErrorMessage();
        com_errorEntered = 0;
    }
    return caught;
}

// Resets the parser both before and after each test, because a test that raises an error can leave
// sessions open that would nest under those of the next one.
class ParseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        com_errorEntered = 0;
        // Done before the capture is switched on, so g_console holds just what the test itself
        // prints.
        Com_InitParse();
        g_console.clear();
        Sys_SetConsoleCapture(CaptureConsole);
    }

    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        Com_InitParse();
    }
};

TEST_F(ParseTest, CLikeOperatorsAreTriedInOrderAndSingleCharactersFallBack)
{
    struct Case
    {
        const char *text;
        const char *tokens;
    };
    // Two-character operators win over single ones, from left to right: x<==y reads <= first and
    // leaves a lone =, and a+++b gives ++ and then +.
    const Case cases[] = {
        {"a+=b", "[a][+=][b]"},
        {"x<==y", "[x][<=][=][y]"},
        {"a-=b*=c", "[a][-=][b][*=][c]"},
        {"a&=b|=c", "[a][&=][b][|=][c]"},
        {"i++ j--", "[i][++][j][--]"},
        {"a+++b", "[a][++][+][b]"},
        {"a&&b||c", "[a][&&][b][||][c]"},
        {"a>=b==c!=d", "[a][>=][b][==][c][!=][d]"},
        {"!x;(y)", "[!][x][;][(][y][)]"},
        {"a-b", "[a][-][b]"},
        // A '/' starts a word, which is tried before the operators.
        {"a/=b", "[a][/][=][b]"},
        {"_name9 \\path /dir/sub", "[_name9][\\path][/dir][/sub]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.tokens, Join(Tokens(c.text, MODE_CLIKE))) << c.text;
}

TEST_F(ParseTest, NumbersInCLikeModeWithAndWithoutNegativeNumbers)
{
    struct Case
    {
        const char *text;
        const char *plain;
        const char *negative;
    };
    // With negative numbers on, a minus directly before a digit belongs to the number even after
    // an operand, so a-3 gives a and -3 with no operator between them. A blank, a letter or a
    // point after the minus keeps it separate, which is why -.5 still splits.
    const Case cases[] = {
        {"1.5e-3", "[1.5e-3]", "[1.5e-3]"},
        {"-3", "[-][3]", "[-3]"},
        {"a-3", "[a][-][3]", "[a][-3]"},
        {"- 3", "[-][3]", "[-][3]"},
        {"-x", "[-][x]", "[-][x]"},
        {".5 -.5", "[.5][-][.5]", "[.5][-][.5]"},
        {"2E+10 7e5", "[2E+10][7e5]", "[2E+10][7e5]"},
        {"1.2.3", "[1.2.3]", "[1.2.3]"},
        {"3x", "[3][x]", "[3][x]"},
        {"10,20", "[10][,][20]", "[10][,][20]"},
        // An exponent mark at the end of the text or before a blank takes
        // nothing further.
        {"1e", "[1e]", "[1e]"},
        {"1e\n2", "[1e][2]", "[1e][2]"},
    };
    for (const Case &c : cases)
    {
        // Both modes read the same text, so a row with equal columns shows that the switch leaves
        // that form alone.
        EXPECT_EQ(c.plain, Join(Tokens(c.text, MODE_CLIKE))) << c.text;
        EXPECT_EQ(c.negative, Join(Tokens(c.text, MODE_CLIKE_NEGATIVE))) << c.text;
    }
}

TEST_F(ParseTest, SpaceDelimitedWordsAndQuotedStrings)
{
    struct Case
    {
        const char *text;
        const char *tokens;
    };
    // Operators and punctuation have no meaning here: a+=b,c;d is one word. The literal with the
    // high byte is split because c and d are hex digits and would otherwise be taken into the
    // escape.
    const Case cases[] = {
        {"one\ttwo", "[one][two]"},
        {"\"a b\" c", "[a b][c]"},
        {"a+=b,c;d", "[a+=b,c;d]"},
        {"  lead\r\n trail  ", "[lead][trail]"},
        {"\"\" x", "[][x]"},
        // A high byte ends a word and starts the next token.
        {"ab\x80" "cd", "[ab][\x80" "cd]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.tokens, Join(Tokens(c.text, MODE_SPACE))) << c.text;
}

TEST_F(ParseTest, StringEscapesAndKeptQuotes)
{
    struct Case
    {
        const char *text;
        bool keepQuotes;
        const char *token;
    };
    // Just the quote and the backslash can be escaped; a backslash before n stays as two
    // characters. In the third case the pair of backslashes is taken together, so the quote after
    // it closes the string. Kept quotes are the ones found in the text: an unclosed string has the
    // opening one alone.
    const Case cases[] = {
        {"\"say \\\"hi\\\"\"", false, "say \"hi\""},
        {"\"back\\\\slash\"", false, "back\\slash"},
        {"\"a\\\\\" b", false, "a\\"},
        {"\"new\\nline\"", false, "new\\nline"},
        {"\"a b\"", true, "\"a b\""},
        {"\"q\\\"\"", true, "\"q\"\""},
        {"\"never closed", false, "never closed"},
        {"\"never closed", true, "\"never closed"},
    };
    for (ParseMode mode : {MODE_SPACE, MODE_CLIKE})
    {
        for (const Case &c : cases)
        {
            std::vector<std::string> tokens = Tokens(c.text, mode, c.keepQuotes);
            // Must stop here on an empty list, as the next line indexes the first token. Further
            // tokens are not compared; the third case has one.
            ASSERT_FALSE(tokens.empty()) << c.text;
            EXPECT_EQ(c.token, tokens[0]) << c.text;
        }
    }

    // An unclosed string ends the text.
    Com_BeginParseSession("strings");
    const char *text = "\"open\nstill open";
    const char *data = text;
    EXPECT_STREQ("open\nstill open", Com_Parse(&data));
    // The pointer stands on the terminator and is not yet null. Just the next read, which finds
    // nothing, reports the end, so a loop on data sees the last token before it stops.
    EXPECT_EQ(text + strlen(text), data);
    EXPECT_EQ(2, Com_GetCurrentParseLine());   // the line break inside counts
    EXPECT_STREQ("", Com_Parse(&data));
    EXPECT_EQ(nullptr, data);
    Com_EndParseSession();
}

TEST_F(ParseTest, CsvFieldsWithQuotedCommasDoubledQuotesAndLineBreaks)
{
    struct Case
    {
        const char *text;
        const char *fields;
    };
    // Quotes may open a field and end before it does: "ab"cd gives abcd. In the row with a
    // trailing comma the empty last field does not show, because Tokens drops an empty token that
    // comes with the end of the text. Line breaks separate fields as commas do, and leading ones
    // give no empty fields.
    const Case cases[] = {
        {"a,\"b,c\",d", "[a][b,c][d]"},
        {"\"say \"\"hi\"\"\",x", "[say \"hi\"][x]"},
        {"a,,b", "[a][][b]"},
        {"a,b\r\nc,d\r\n", "[a][b][c][d]"},
        {"one two,three", "[one two][three]"},
        {"\"multi\nline\",z", "[multi\nline][z]"},
        {"\"ab\"cd,e", "[abcd][e]"},
        {"\"unclosed,field", "[unclosed,field]"},
        {"a,", "[a]"},
        {"\n\n\nlast", "[last]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.fields, Join(Tokens(c.text, MODE_CSV))) << c.text;

    // Fields of one line at a time: a line break gives the empty field in
    // place until the line is skipped.
    Com_BeginParseSession("table.csv");
    Com_SetParseCsv(1);
    const char *data = "k1,\"v,1\"\r\nk2,v2";
    EXPECT_STREQ("k1", Com_ParseOnLine(&data));
    EXPECT_STREQ("v,1", Com_ParseOnLine(&data));
    // Remembers where the line's last field ended, to show that reading on at the line break does
    // not move the pointer or count a line.
    const char *lineEnd = data;
    EXPECT_STREQ("", Com_ParseOnLine(&data));
    EXPECT_EQ(lineEnd, data);
    EXPECT_EQ(1, Com_GetCurrentParseLine());
    // Moving on to the next row is a step of its own. Without it, Com_ParseOnLine would give the
    // empty field again and again.
    Com_SkipRestOfLine(&data);
    EXPECT_EQ(2, Com_GetCurrentParseLine());
    EXPECT_STREQ("k2", Com_ParseOnLine(&data));
    EXPECT_STREQ("v2", Com_ParseOnLine(&data));
    ASSERT_NE(nullptr, data);   // a field ends the text: the next read ends
    EXPECT_STREQ("", Com_ParseOnLine(&data));
    EXPECT_EQ(nullptr, data);
    Com_EndParseSession();
}

TEST_F(ParseTest, OverlongTokensAndFieldsAreCutButConsumed)
{
    // Longer than the 1023 characters a token can hold.
    std::string longWord(1500, 'w');
    for (ParseMode mode : {MODE_SPACE, MODE_CLIKE, MODE_CSV})
    {
        std::string text = longWord + (mode == MODE_CSV ? ",next" : " next");
        std::vector<std::string> tokens = Tokens(text.c_str(), mode);
        ASSERT_EQ(2u, tokens.size()) << mode;
        EXPECT_EQ(std::string(1023, 'w'), tokens[0]);
        // The cut characters must be read past, not left in the text; otherwise the rest of the
        // long word would come back as the second token.
        EXPECT_EQ("next", tokens[1]);
    }
    // Quoted strings are cut at the same length, and their closing quote still has to be found
    // beyond the cut.
    std::string quoted = "\"" + longWord + "\" next";
    std::vector<std::string> tokens = Tokens(quoted.c_str(), MODE_SPACE);
    ASSERT_EQ(2u, tokens.size());
    EXPECT_EQ(1023u, tokens[0].size());
}

TEST_F(ParseTest, CommentsAreSkippedAndLinesCounted)
{
    struct Case
    {
        const char *text;
        const char *tokens;
        int lines;   // the line count once the text has ended
    };
    const Case cases[] = {
        {"a // note\nb", "[a][b]", 2},
        {"a /* one\ntwo\n */ b", "[a][b]", 3},
        {"/**/x /* */ y", "[x][y]", 1},
        {"a /* never closed\n", "[a]", 2},
        {"// only\n// comments", "", 2},
        {"\n\n\na\n", "[a]", 5},
        {"\"line\nbreak\" x", "[line\nbreak][x]", 2},
    };
    for (ParseMode mode : {MODE_SPACE, MODE_CLIKE})
    {
        for (const Case &c : cases)
        {
            Com_BeginParseSession("comments");
            SetMode(mode);
            std::string joined;
            const char *data = c.text;
            // Runs until the text has ended, so that breaks after the last token are counted too.
            // The session is kept open for that, which is why Tokens does not serve here.
            while (data)
            {
                const char *token = Com_Parse(&data);
                if (token[0])
                    joined += std::string("[") + token + "]";
            }
            EXPECT_EQ(c.tokens, joined) << c.text;
            EXPECT_EQ(c.lines, Com_GetCurrentParseLine()) << c.text;
            Com_EndParseSession();
        }
    }
}

TEST_F(ParseTest, ParseOnLineStopsBeforeTheLineBreakAndCountsItOnce)
{
    for (ParseMode mode : {MODE_SPACE, MODE_CLIKE})
    {
        Com_BeginParseSession("lines");
        SetMode(mode);
        const char *text = "a b\nc /* x\ny */ d\ne";
        const char *data = text;
        EXPECT_STREQ("a", Com_ParseOnLine(&data));
        EXPECT_STREQ("b", Com_ParseOnLine(&data));
        EXPECT_STREQ("", Com_ParseOnLine(&data));
        // The pointer is left on the line break itself, at index 3. The break is counted by
        // whichever read passes it later, which keeps it from being counted twice.
        EXPECT_EQ(text + 3, data);   // before the line break
        EXPECT_EQ(1, Com_GetCurrentParseLine());
        EXPECT_STREQ("c", Com_Parse(&data));
        EXPECT_EQ(2, Com_GetCurrentParseLine());
        // A block comment across lines ends the line as well.
        EXPECT_STREQ("", Com_ParseOnLine(&data));
        EXPECT_EQ(2, Com_GetCurrentParseLine());
        // The refused read left the comment in the text, so this read passes it again and counts
        // its line break now.
        EXPECT_STREQ("d", Com_Parse(&data));
        EXPECT_EQ(3, Com_GetCurrentParseLine());
        Com_SkipRestOfLine(&data);
        EXPECT_EQ(4, Com_GetCurrentParseLine());
        EXPECT_STREQ("e", Com_ParseOnLine(&data));
        EXPECT_EQ(4, Com_GetCurrentParseLine());
        Com_EndParseSession();
    }
}

TEST_F(ParseTest, UngetReturnsTheLastTokenAgain)
{
    // Com_Parse re-reads from the saved position and line in every mode.
    for (ParseMode mode : {MODE_SPACE, MODE_CLIKE, MODE_CSV})
    {
        Com_BeginParseSession("unget");
        SetMode(mode);
        // The texts differ because a blank does not separate fields in CSV mode.
        const char *data = mode == MODE_CSV ? "x\ny,z" : "x\ny z";
        EXPECT_STREQ("x", Com_Parse(&data));
        EXPECT_STREQ("y", Com_Parse(&data));
        EXPECT_EQ(2, Com_GetCurrentParseLine());
        Com_UngetToken();
        // The position comes from the session and not from data, which already stands behind y.
        // The line goes back with it, so the break before y is passed a second time without the
        // count reaching 3.
        EXPECT_STREQ("y", Com_Parse(&data));
        EXPECT_EQ(2, Com_GetCurrentParseLine());
        EXPECT_STREQ("z", Com_Parse(&data));
        Com_EndParseSession();
    }

    // Com_ParseOnLine re-reads in space-delimited mode...
    Com_BeginParseSession("unget");
    const char *data = "p q";
    EXPECT_STREQ("p", Com_ParseOnLine(&data));
    Com_UngetToken();
    EXPECT_STREQ("p", Com_ParseOnLine(&data));
    EXPECT_STREQ("q", Com_ParseOnLine(&data));

    // ...and hands back the token still in the buffer in the other modes,
    // without moving.
    Com_SetParseSpaceDelimited(0);
    // Points data at a new text within the same session, which is allowed because the caller holds
    // the position between reads.
    data = "r s";
    EXPECT_STREQ("r", Com_ParseOnLine(&data));
    const char *after = data;
    Com_UngetToken();
    EXPECT_STREQ("r", Com_ParseOnLine(&data));
    EXPECT_EQ(after, data);
    EXPECT_STREQ("s", Com_ParseOnLine(&data));

    // An unget of the read that ended the text ends it again.
    EXPECT_STREQ("", Com_Parse(&data));
    EXPECT_EQ(nullptr, data);
    // The caller's pointer is already null here; the saved state is what lets the next read end
    // the text again in the ordinary way.
    Com_UngetToken();
    EXPECT_STREQ("", Com_Parse(&data));
    EXPECT_EQ(nullptr, data);
    Com_EndParseSession();
}

TEST_F(ParseTest, UngetTwiceIsAParseError)
{
    auto action = [] {
        Com_BeginParseSession("twice.txt");
        const char *data = "\ntoken";
        Com_Parse(&data);
        Com_UngetToken();
        // There is one saved position, so a second unget with no read between has nothing further
        // back to return to and is refused.
        Com_UngetToken();
    };
    CaughtError caught = Catch(action);
    ASSERT_TRUE(caught.unwound);
    EXPECT_EQ(ERR_DROP, caught.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "File twice.txt, line 2: UngetToken called twice", caught.message);
}

TEST_F(ParseTest, RestOfLineJoinsTokensAndSkipRestOfLineMovesPastTheBreak)
{
    Com_BeginParseSession("rest");
    const char *data = "set  name   \"two words\"\tend // note\nnext";
    EXPECT_STREQ("set", Com_Parse(&data));
    // Tokens are joined with a single blank whatever stood between them, the quotes are gone and
    // the comment is left out. The line break is not passed, so the line stays 1.
    EXPECT_STREQ("name two words end", Com_ParseRestOfLine(&data));
    EXPECT_EQ(1, Com_GetCurrentParseLine());
    EXPECT_STREQ("next", Com_Parse(&data));
    EXPECT_EQ(2, Com_GetCurrentParseLine());
    EXPECT_STREQ("", Com_ParseRestOfLine(&data));

    const char *text = "skip this\nkeep";
    data = text;
    Com_SkipRestOfLine(&data);
    // Index 10 is the k after the break. The count goes on from 2 to 3 although data was pointed
    // at another text, because lines belong to the session.
    EXPECT_EQ(text + 10, data);
    EXPECT_EQ(3, Com_GetCurrentParseLine());
    Com_SkipRestOfLine(&data);   // the end of the text: no line counted
    EXPECT_EQ(text + strlen(text), data);
    EXPECT_EQ(3, Com_GetCurrentParseLine());
    // A text that has already ended is accepted and stays ended.
    data = nullptr;
    Com_SkipRestOfLine(&data);
    EXPECT_EQ(nullptr, data);
    Com_EndParseSession();
}

TEST_F(ParseTest, SkipBracedSection)
{
    struct Case
    {
        const char *text;
        int depth;
        bool nested;
        const char *next;   // the token after the section, "" at the end
    };
    // The depth is the number of braces the caller has already read: with 0 the opening brace is
    // still in the text, with 1 the section is already open. The result tells whether a further
    // section was nested inside. In the last case the first word is no brace, so the skip ends
    // after it with the depth still 0.
    const Case cases[] = {
        {"{ a b } c", 0, false, "c"},
        {"{ a { b } c } d", 0, true, "d"},
        {"{ { { x } } } y", 0, true, "y"},
        {"a } b", 1, false, "b"},
        {"a { b } } c", 1, true, "c"},
        {"{ never closed", 0, false, ""},
        {"{a} x", 0, false, "x"},   // space-delimited: "{a}" is one word
    };
    for (const Case &c : cases)
    {
        Com_BeginParseSession("braces");
        const char *data = c.text;
        EXPECT_EQ(c.nested, Com_SkipBracedSection(&data, c.depth)) << c.text;
        EXPECT_STREQ(c.next, Com_Parse(&data)) << c.text;
        Com_EndParseSession();
    }
}

TEST_F(ParseTest, MatchTokenAndParseVec3)
{
    Com_BeginParseSession("match.txt");
    const char *data = "{ Key key";
    EXPECT_TRUE(Com_MatchToken(&data, "{", false));
    EXPECT_TRUE(Com_MatchToken(&data, "Key", false));
    // The last argument chooses between a printed warning with a false result and, as with the
    // vectors below, an error that unwinds.
    EXPECT_FALSE(Com_MatchToken(&data, "KEY", true));   // case matters; printed only
    EXPECT_NE(std::string::npos,
              g_console.find("File match.txt, line 1: MatchToken: got 'key', expected 'KEY'\n"));

    // Parentheses split from the numbers only outside space-delimited mode; there, (1 would be a
    // single word. Negative numbers are needed for the -3.
    Com_SetParseSpaceDelimited(0);
    Com_SetParseNegativeNumbers(1);
    data = "(1 2.5 -3) ( 4 5 6 )";
    float v[3];
    Com_ParseVec3(&data, v);
    EXPECT_FLOAT_EQ(1.0f, v[0]);
    EXPECT_FLOAT_EQ(2.5f, v[1]);
    EXPECT_FLOAT_EQ(-3.0f, v[2]);
    Com_ParseVec3(&data, v);
    EXPECT_FLOAT_EQ(6.0f, v[2]);
    Com_EndParseSession();

    struct Case
    {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"1 2 3 )", "File vec.txt, line 1: MatchToken: got '1', expected '('\n"},
        {"(\n1 2 3\n]", "File vec.txt, line 3: MatchToken: got ']', expected ')'\n"},
    };
    for (const Case &c : cases)
    {
        // The lambda captures this copy of the pointer, so it needs nothing else from the loop.
        const char *text = c.text;
        auto action = [text] {
            Com_BeginParseSession("vec.txt");
            Com_SetParseSpaceDelimited(0);
            const char *p = text;
            float out[3];
            Com_ParseVec3(&p, out);
        };
        CaughtError caught = Catch(action);
        ASSERT_TRUE(caught.unwound) << c.text;
        EXPECT_EQ(ERR_DROP, caught.code);
        EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + c.message, caught.message);
        // The error skipped the end of the session, so the parser is reset; otherwise the next
        // case would open its session nested in this one.
        Com_InitParse();
    }
}

TEST_F(ParseTest, ParseErrorNamesTheFileAndLine)
{
    auto inFile = [] {
        Com_BeginParseSession("maps/test.cfg");
        const char *data = "one\ntwo\nthree four";
        while (strcmp(Com_Parse(&data), "three") != 0)
        {
        }
        Com_ParseError("bad value '%s'", "four");
    };
    CaughtError caught = Catch(inFile);
    ASSERT_TRUE(caught.unwound);
    EXPECT_EQ(ERR_DROP, caught.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "File maps/test.cfg, line 3: bad value 'four'", caught.message);
    // The error clean-up ends the nested parsing.
    EXPECT_EQ(1, Com_GetParseThreadInfo()->parseInfoNum);
    // Catch stands in for the frame but does no parse clean-up, so the open session is ended here
    // as the frame's own clean-up would.
    Com_ResetParseSessions();
    EXPECT_EQ(0, Com_GetParseThreadInfo()->parseInfoNum);

    auto withPrefix = [] {
        Com_BeginParseSession("a.txt");
        // The prefix goes in front of the file name, not between the line and the message.
        Com_SetParseErrorPrefix("[shader] ");
        Com_ParseError("oops");
    };
    caught = Catch(withPrefix);
    EXPECT_EQ(ERR_LITERAL_MARKER "[shader] File a.txt, line 1: oops", caught.message);
    Com_ResetParseSessions();

    auto noSession = [] { Com_ParseError("plain %d", 5); };
    caught = Catch(noSession);
    ASSERT_TRUE(caught.unwound);
    EXPECT_EQ(ERR_DROP, caught.code);
    // With no session open there is no file or line to name, so the message is the formatted text
    // alone. It is still a drop error.
    EXPECT_EQ(ERR_LITERAL_MARKER "plain 5", caught.message);
}

TEST_F(ParseTest, PrintedErrorsAndWarningsCarryTheWarningPrefix)
{
    Com_ParsePrintWarning("no session\n");
    EXPECT_NE(std::string::npos, g_console.find("no session\n"));
    EXPECT_EQ(std::string::npos, g_console.find("File"));

    Com_BeginParseSession("fx/smoke.efx");
    const char *data = "a\nb";
    Com_Parse(&data);
    Com_Parse(&data);
    // Both prefixes are set so that the checks can show which one is taken: printed errors use the
    // warning prefix too, and the error prefix is left to Com_ParseError.
    Com_SetParseWarningPrefix("techset: ");
    Com_SetParseErrorPrefix("unused ");
    g_console.clear();
    Com_ParsePrintWarning("odd %s\n", "thing");
    EXPECT_NE(std::string::npos, g_console.find("techset: File fx/smoke.efx, line 2: odd thing\n"));
    g_console.clear();
    int errors = Com_GetErrorCount();
    Com_ParsePrintError("broken\n");
    EXPECT_NE(std::string::npos, g_console.find("techset: File fx/smoke.efx, line 2: broken\n"));
    // A printed error differs from a warning in that it is counted; parsing goes on after both.
    EXPECT_EQ(errors + 1, Com_GetErrorCount());
    EXPECT_EQ(std::string::npos, g_console.find("unused"));
    Com_EndParseSession();
}

TEST_F(ParseTest, SessionsNestToFifteenWithTheirOwnStateAndTheSixteenthIsFatal)
{
    // Sessions are numbered from 1, so the array has one element more than the depth and element 0
    // stays unused.
    static char names[MAX_PARSE_DEPTH + 1][16];
    ParseThreadInfo *info = Com_GetParseThreadInfo();
    ASSERT_NE(nullptr, info);
    for (int i = 1; i <= MAX_PARSE_DEPTH; ++i)
    {
        snprintf(names[i], sizeof(names[i]), "file%d.txt", i);
        Com_BeginParseSession(names[i]);
        EXPECT_EQ(i, info->parseInfoNum);
    }
    // A fresh session has the default modes, and ending it leaves the outer
    // session as it was.
    ParseSession *inner = &info->parseInfo[MAX_PARSE_DEPTH];
    EXPECT_EQ(1, inner->lines);
    EXPECT_EQ(1, inner->spaceDelimited);
    EXPECT_EQ(0, inner->csv);
    EXPECT_STREQ("", inner->warningPrefix);
    Com_EndParseSession();
    // Applies to the session that is now current, one level further out. It makes the two levels
    // differ before the inner one is opened again.
    Com_SetParseCsv(1);
    const char *data = "a b,c";
    EXPECT_STREQ("a b", Com_Parse(&data));
    Com_BeginParseSession(names[MAX_PARSE_DEPTH]);
    // The slot is used again, but opening it starts from the defaults, so neither its own past nor
    // the outer session's CSV mode shows through.
    EXPECT_EQ(0, info->parseInfo[MAX_PARSE_DEPTH].csv);
    data = "x y";
    EXPECT_STREQ("x", Com_Parse(&data));
    Com_EndParseSession();
    // Each session has its own token buffer, so a token read in the outer one is still there after
    // an inner session has come and gone.
    EXPECT_STREQ("a b", info->parseInfo[MAX_PARSE_DEPTH - 1].token);
    Com_BeginParseSession(names[MAX_PARSE_DEPTH]);

    auto overflow = [] { Com_BeginParseSession("one.too.many"); };
    g_console.clear();
    CaughtError caught = Catch(overflow);
    ASSERT_TRUE(caught.unwound);
    EXPECT_EQ(ERR_FATAL, caught.code);
    EXPECT_EQ("Com_BeginParseSession: session overflow trying to parse one.too.many\n", caught.message);
    // The refused session was not counted, so exactly MAX_PARSE_DEPTH calls below close the rest.
    EXPECT_EQ(MAX_PARSE_DEPTH, info->parseInfoNum);
    std::string expected = "Already parsing:\n";
    // The list goes to the console and not into the error message. It runs from the outermost
    // session inwards, numbered from 1.
    for (int i = 1; i <= MAX_PARSE_DEPTH; ++i)
        expected += std::to_string(i) + ". " + names[i] + "\n";
    EXPECT_NE(std::string::npos, g_console.find(expected)) << g_console;

    for (int i = 0; i < MAX_PARSE_DEPTH; ++i)
        Com_EndParseSession();
    auto underflow = [] { Com_EndParseSession(); };
    caught = Catch(underflow);
    ASSERT_TRUE(caught.unwound);
    EXPECT_EQ(ERR_FATAL, caught.code);
    EXPECT_EQ("Com_EndParseSession: session underflow", caught.message);
    // The failed end must not take the count below zero, or the next session would open at the
    // wrong depth.
    EXPECT_EQ(0, info->parseInfoNum);
}

TEST_F(ParseTest, StateIsSavedAndRestored)
{
    Com_BeginParseSession("state");
    const char *data = "first\nsecond\nthird";
    EXPECT_STREQ("first", Com_Parse(&data));
    ParseState saved;
    Com_ParseGetState(&saved, data);
    EXPECT_STREQ("second", Com_Parse(&data));
    EXPECT_STREQ("third", Com_Parse(&data));
    // Leaves an unget pending on purpose. The restore has to cancel it, or the next read would go
    // back to third and not give second.
    Com_UngetToken();
    EXPECT_EQ(3, Com_GetCurrentParseLine());

    Com_ParseSetState(&saved, &data);
    EXPECT_EQ(1, Com_GetCurrentParseLine());
    EXPECT_STREQ("second", Com_Parse(&data));
    EXPECT_EQ(2, Com_GetCurrentParseLine());
    // The restored backup makes an unget after the restore work as before it.
    Com_ParseSetState(&saved, &data);
    Com_UngetToken();
    // Restored to just after first, with the saved position still standing before it, so the unget
    // leads back to first.
    EXPECT_STREQ("first", Com_Parse(&data));
    Com_EndParseSession();
}

TEST_F(ParseTest, TokenStartPositionsAreRecorded)
{
    Com_BeginParseSession("positions");
    const char *text = "  alpha /* c */ beta";
    const char *data = text;
    Com_Parse(&data);
    Com_Parse(&data);
    ParseThreadInfo *info = Com_GetParseThreadInfo();
    EXPECT_EQ(text + 2, info->prevTokenPos);
    // Index 16 is the b of beta: the recorded start comes after the blanks and the comment that
    // the read skipped. The previous token's start is kept beside it.
    EXPECT_EQ(text + 16, info->tokenPos);
    Com_EndParseSession();
}

TEST_F(ParseTest, CompressRemovesCommentsInPlace)
{
    struct Case
    {
        const char *text;
        const char *result;
    };
    const Case cases[] = {
        {"a // note\nb", "a \nb"},
        {"a /* one\ntwo */ b", "a \n b"},
        {"x/**/y", "xy"},
        {"keep /* never closed\nmore", "keep \n"},
        {"// all", ""},
        {"\"http://host\" // c", "\"http://host\" "},
        {"\"esc \\\" /* in */\" z", "\"esc \\\" /* in */\" z"},
        {"a / b * c", "a / b * c"},
        {"", ""},
    };
    for (const Case &c : cases)
    {
        // A writable copy, since the text is changed in place and the literals may not be written
        // to.
        std::string buffer = c.text;
        int len = Com_Compress(&buffer[0]);
        // Compared up to the terminator through c_str, because the std::string keeps its old size
        // after the text within it has become shorter.
        EXPECT_STREQ(c.result, buffer.c_str()) << c.text;
        EXPECT_EQ((int)strlen(c.result), len) << c.text;
    }
}

// What the backend thread saw, stored for the main thread to check once that thread has ended.
// Com_Parse returns a pointer, so the token's text is copied out.
struct BackendProbe
{
    bool hadInfo;
    bool differsFromMain;
    int depth;
    char token[64];
    int lines;
};
// Global, because the thread routine gets just an unsigned argument and could not be handed a
// pointer to a local.
BackendProbe g_backend;
ParseThreadInfo *g_mainInfo;

// Runs on the backend thread and records its findings instead of checking them there. If the
// thread has no parse record it stops early, as the calls that follow need one.
void BackendRoutine(unsigned)
{
    ParseThreadInfo *info = Com_GetParseThreadInfo();
    g_backend.hadInfo = info != nullptr;
    if (!info)
        return;
    g_backend.differsFromMain = info != g_mainInfo;
    Com_BeginParseSession("backend.txt");
    g_backend.depth = info->parseInfoNum;
    const char *data = "\n\nbeta";
    strcpy(g_backend.token, Com_Parse(&data));
    g_backend.lines = Com_GetCurrentParseLine();
    Com_EndParseSession();
}

// Started with a plain CreateThread, so it stands for threads that the program has not registered
// as its own. It stores whether such a thread is refused a parse record.
DWORD WINAPI ForeignRoutine(void *result)
{
    *static_cast<bool *>(result) = Com_GetParseThreadInfo() == nullptr;
    return 0;
}

TEST_F(ParseTest, MainAndBackendThreadsHaveTheirOwnSessionsAndNoOtherThreadHasAny)
{
    g_mainInfo = Com_GetParseThreadInfo();
    ASSERT_NE(nullptr, g_mainInfo);
    Com_BeginParseSession("main.txt");
    const char *data = "alpha";
    // The main thread's session is left open with a token in it while the backend parses, so that
    // shared state would be overwritten and noticed.
    EXPECT_STREQ("alpha", Com_Parse(&data));

    // Cleared first, so that a routine which did not run cannot pass on values left from before.
    memset(&g_backend, 0, sizeof(g_backend));
    ASSERT_TRUE(Sys_CreateThread(BackendRoutine, THREAD_BACKEND));
    Sys_ResumeThread(THREAD_BACKEND);
    // The results may be read only after the thread has ended. The limit of ten seconds turns a
    // hang into a failed test.
    ASSERT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(Sys_GetThreadHandle(THREAD_BACKEND), 10000));
    EXPECT_TRUE(g_backend.hadInfo);
    EXPECT_TRUE(g_backend.differsFromMain);
    EXPECT_EQ(1, g_backend.depth);
    EXPECT_STREQ("beta", g_backend.token);
    EXPECT_EQ(3, g_backend.lines);

    // The main thread's session is untouched.
    EXPECT_EQ(1, g_mainInfo->parseInfoNum);
    EXPECT_STREQ("alpha", g_mainInfo->parseInfo[1].token);
    EXPECT_EQ(1, Com_GetCurrentParseLine());
    Com_EndParseSession();

    // Starts false, so the test passes only if the routine really ran and found no record.
    bool foreignHasNone = false;
    HANDLE foreign = CreateThread(nullptr, 0, ForeignRoutine, &foreignHasNone, 0, nullptr);
    ASSERT_NE(nullptr, foreign);
    ASSERT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(foreign, 10000));
    CloseHandle(foreign);
    EXPECT_TRUE(foreignHasNone);
}
} // namespace
