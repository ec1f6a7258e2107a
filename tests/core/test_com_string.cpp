// Shared string routines: va, bounded formatting and copying, compares,
// wildcard and filter matching, colour codes, paths, hash, byte order,
// memory fill, surface types and lean placement.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "core/core.h"

namespace
{
// Runs fn under a restart point; true when it raised an error of the given
// code instead of returning.
template <typename Fn>
bool RaisesError(int code, Fn fn)
{
    ComRestartPoint restartPoint;
    // The first pass gets 0 and runs fn. An error raised inside fn resumes here with a nonzero
    // value, so the code below the block is reached only by way of an error.
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        fn();
        return false;
    }
    com_errorEntered = 0;   // what the error clean-up would do; lets the next error be raised
    // An error of another code gives false, the same answer as no error at all.
    return Com_GetLastErrorCode() == code;
}
} // namespace

// ---------------------------------------------------------------------------
// va

TEST(ComString, VaKeepsSixteenResultsAndTheSeventeenthReusesTheFirst)
{
    char *results[16];
    for (int i = 0; i < 16; ++i)
        results[i] = va("value %d", i);
    // The texts are checked only after all sixteen calls, so a result overwritten by a later call
    // would show here. The inner loop also makes sure that no two results share a buffer.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(std::string("value ") + std::to_string(i), results[i]);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(results[i], results[j]);
    }
    char *seventeenth = va("%s", "again");
    // A va result therefore lasts through fifteen further calls. The sixteenth after it writes
    // over the text while the old pointer still looks good; results[1] is the next to go.
    EXPECT_EQ(results[0], seventeenth);
    EXPECT_STREQ("again", results[0]);
    EXPECT_STREQ("value 1", results[1]);
}

TEST(ComString, VaOverrunIsADropError)
{
    // With its terminator this text takes 1024 bytes, the most va accepts. One more character
    // raises an error, where Com_sprintf would cut the text.
    std::string fits(1023, 'x');
    EXPECT_EQ(fits, va("%s", fits.c_str()));

    std::string tooLong(1024, 'y');
    EXPECT_TRUE(RaisesError(ERR_DROP, [&] { va("%s", tooLong.c_str()); }));
    EXPECT_NE(nullptr, strstr(Com_GetErrorMessage(), "Attempted to overrun string in call to va()"));
}

// ---------------------------------------------------------------------------
// Com_sprintf, Com_sprintfPos

TEST(ComString, SprintfTruncatesAndReportsCutText)
{
    struct Case
    {
        // The size passed to Com_sprintf, not that of the real buffer. The buffer has 32 bytes and
        // the largest size here is 16, so buf[size] can be read as a guard byte.
        int size;
        const char *text;
        int result;
        const char *stored;
    } cases[] = {
        {16, "hello", 5, "hello"},
        {6, "hello", 5, "hello"},    // exactly fits with its terminator
        {5, "hello", -1, "hell"},    // one too long
        {3, "hello", -1, "he"},
        {1, "hello", -1, ""},
        {4, "", 0, ""},
    };
    for (const Case &c : cases)
    {
        // For size 5 and "hello", buf[0] to buf[3] take "hell", buf[4] the terminator, the result
        // is -1 and buf[5] must still be '#'.
        char buf[32];
        memset(buf, '#', sizeof(buf));
        EXPECT_EQ(c.result, Com_sprintf(buf, c.size, "%s", c.text)) << c.size << " " << c.text;
        EXPECT_STREQ(c.stored, buf) << c.size << " " << c.text;
        EXPECT_EQ('#', buf[c.size]) << "wrote past the size";
    }
}

TEST(ComString, SprintfPosAppendsAndClampsThePosition)
{
    // Ten bytes make 9 the highest position: nine characters, with the terminator in buf[9].
    char buf[10];
    int pos = 0;
    EXPECT_EQ(3, Com_sprintfPos(buf, sizeof(buf), &pos, "%s", "abc"));
    EXPECT_EQ(3, pos);
    // The result counts what this call added, 2, while pos holds the running total, 3 + 2 = 5. The
    // new text starts on the old terminator.
    EXPECT_EQ(2, Com_sprintfPos(buf, sizeof(buf), &pos, "%d", 12));
    EXPECT_EQ(5, pos);
    EXPECT_STREQ("abc12", buf);

    // Exactly filling the rest puts the position at size - 1.
    EXPECT_EQ(4, Com_sprintfPos(buf, sizeof(buf), &pos, "%s", "wxyz"));
    EXPECT_EQ(9, pos);
    EXPECT_STREQ("abc12wxyz", buf);
    // Already at the end: nothing is written.
    EXPECT_EQ(-1, Com_sprintfPos(buf, sizeof(buf), &pos, "%s", "more"));
    EXPECT_EQ(9, pos);
    EXPECT_STREQ("abc12wxyz", buf);

    // Text that does not fit is cut and the position clamped.
    pos = 7;
    // From position 7 there is room for two characters and the terminator, so "lo" replaces "yz".
    // The -1 reports the cut, but pos still moves on to 9, which keeps later appends in bounds.
    EXPECT_EQ(-1, Com_sprintfPos(buf, sizeof(buf), &pos, "%s", "long text"));
    EXPECT_EQ(9, pos);
    EXPECT_STREQ("abc12wxlo", buf);
}

// ---------------------------------------------------------------------------
// Copy and concatenation

TEST(ComString, StrncpyzAndStrncatStayInTheBuffer)
{
    char buf[8];
    memset(buf, '#', sizeof(buf));
    // A size of 5 means four characters and a terminator in buf[4], so buf[5] is the first byte
    // that must stay untouched.
    I_strncpyz(buf, "abcdefghij", 5);
    EXPECT_STREQ("abcd", buf);
    EXPECT_EQ('#', buf[5]);

    I_strncpyz(buf, "ab", sizeof(buf));
    // The size is that of the whole buffer, not the room left. "ab" plus the first five characters
    // make seven, and the terminator takes buf[7].
    I_strncat(buf, sizeof(buf), "cdefghij");
    EXPECT_STREQ("abcdefg", buf);
    I_strncat(buf, sizeof(buf), "");   // full but not overflowed: allowed
    EXPECT_STREQ("abcdefg", buf);
}

TEST(ComStringDeathTest, StrncatOnAnOverflowedBufferIsFatal)
{
    // The statement runs in a child process, so the fatal error cannot end the test run. The
    // buffer holds six characters but is passed as 4 bytes long, so its text already lies past the
    // limit before anything is added. The predicate accepts any exit status: what counts is that
    // the process ends. A plain return from I_strncat, or an error of another code, would run off
    // the end of the statement and fail the test.
    EXPECT_EXIT(
        {
            char buf[16] = "abcdef";
            ComRestartPoint restartPoint;
            if (Com_SetRestartPoint(restartPoint) == 0)
                I_strncat(buf, 4, "x");
            else if (Com_GetLastErrorCode() == ERR_FATAL)
                _exit(3);   // a fatal error that unwound still never returns
        },
        [](int) { return true; }, "");
}

// ---------------------------------------------------------------------------
// Compares

TEST(ComString, ComparesGiveMinusOneZeroOrOne)
{
    struct Case
    {
        const char *a;
        const char *b;
        // Upper limit on the characters compared. With 3, "abcX" and "ABCy" differ only in case:
        // folded they are equal, while exactly 'a' (0x61) sorts after 'A' (0x41) and gives 1.
        int n;
        int icase;   // I_strnicmp
        int exact;   // I_strncmp
    } cases[] = {
        {"abc", "abc", I_STRNICMP_WHOLE, 0, 0},
        {"ABC", "abc", I_STRNICMP_WHOLE, 0, -1},
        {"abc", "abd", I_STRNICMP_WHOLE, -1, -1},
        {"abd", "ABC", I_STRNICMP_WHOLE, 1, 1},
        {"ab", "abc", I_STRNICMP_WHOLE, -1, -1},
        {"abcX", "ABCy", 3, 0, 1},
        {"abcX", "abcy", 3, 0, 0},
        // Folding goes to lower case: '_' (0x5F) sorts before 'a' (0x61).
        {"_", "A", I_STRNICMP_WHOLE, -1, 1},
        // Only A-Z fold.
        {"\xC4", "\xE4", I_STRNICMP_WHOLE, -1, -1},
        {"", "", I_STRNICMP_WHOLE, 0, 0},
        {"x", "y", 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.icase, I_strnicmp(c.a, c.b, c.n)) << c.a << " / " << c.b;
        EXPECT_EQ(c.exact, I_strncmp(c.a, c.b, c.n)) << c.a << " / " << c.b;
        // I_stricmp and I_strcmp take no length, so only the rows that compare whole texts apply
        // to them. They must agree with the bounded versions there.
        if (c.n == I_STRNICMP_WHOLE)
        {
            EXPECT_EQ(c.icase, I_stricmp(c.a, c.b));
            EXPECT_EQ(c.exact, I_strcmp(c.a, c.b));
        }
    }
}

TEST(ComString, StristrFindsTheFirstPlaceWithoutRegardToCase)
{
    const char *text = "The Fog of FOG";
    // The answer points into the searched text. "FOG" at offset 11 would match as well, but the
    // first place, offset 4, is the one returned.
    EXPECT_EQ(text + 4, I_stristr(text, "fog"));
    EXPECT_EQ(text + 4, I_stristr(text, "FOG OF"));
    EXPECT_EQ(nullptr, I_stristr(text, "fogs"));
    EXPECT_EQ(text, I_stristr(text, ""));
    EXPECT_EQ(nullptr, I_stristr("", "a"));
}

TEST(ComString, StricmpwildMatchesStarsAndQuestionMarks)
{
    struct Case
    {
        const char *pattern;
        const char *text;
        bool matches;
    } cases[] = {
        {"mp_*", "MP_Crash", true},
        {"*", "", true},
        {"*", "anything", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*.cfg", "config.cfg", true},
        {"*.cfg", "config.cfg.bak", false},
        {"*a*a", "banana", true},      // needs going back past a first match
        {"?", "x", true},
        {"?", "", false},              // '?' never matches the end
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"abc", "ABC", true},
        {"abc", "abcd", false},
        {"abcd", "abc", false},
        {"", "", true},
        {"", "a", false},
        {"**x", "yyx", true},
    };
    for (const Case &c : cases)
    {
        // Zero means a match, as with the other compares, so the result must not be used as a
        // truth value. For a mismatch the test accepts either sign. In "*a*a" against "banana" the
        // last 'a' of the pattern has to reach the final letter; settling for the 'a' at index 3
        // would leave "na" over.
        int r = I_stricmpwild(c.pattern, c.text);
        if (c.matches)
            EXPECT_EQ(0, r) << c.pattern << " / " << c.text;
        else
            EXPECT_TRUE(r == -1 || r == 1) << c.pattern << " / " << c.text << " gave " << r;
    }
}

TEST(ComString, CaseChangeTouchesOnlyAsciiLetters)
{
    // An array and not a pointer to a literal, because both routines change the text in place and
    // return the same pointer. The byte 0xC4 is a letter in Latin-1 and has to come through both
    // directions unchanged.
    char a[] = "Mixed_Case 09 \xC4z";
    EXPECT_EQ(a, I_strlwr(a));
    EXPECT_STREQ("mixed_case 09 \xC4z", a);
    EXPECT_EQ(a, I_strupr(a));
    EXPECT_STREQ("MIXED_CASE 09 \xC4Z", a);
}

// ---------------------------------------------------------------------------
// Colour codes

TEST(ComString, CleanStrRemovesColourCodesAndUnprintables)
{
    struct Case
    {
        const char *in;
        const char *out;
        // This can differ from the length of the cleaned text. "tab\there\n" is cleaned to 7
        // characters but counts 9, since only colour codes are left out of the count. In "^^11"
        // the count skips one "^1" and keeps the other two characters, while cleaning removes
        // everything.
        int drawLen;   // I_DrawStrlen of the input
    } cases[] = {
        {"^1Hello^7 World", "Hello World", 11},
        {"plain", "plain", 5},
        {"tab\there\n", "tabhere", 9},
        {"^^1x", "^x", 2},    // "^^" is no code, the "^1" after it is
        {"^^11", "", 2},      // removing "^1" leaves a new "^1"
        {"^a^", "^a^", 3},    // not colour codes
        {"^", "^", 1},
        {"\x7F\x80~", "~", 3},
    };
    for (const Case &c : cases)
    {
        char buf[64];
        I_strncpyz(buf, c.in, sizeof(buf));
        EXPECT_EQ(buf, I_CleanStr(buf));
        EXPECT_STREQ(c.out, buf) << c.in;
        // Takes the original text, because buf has already been cleaned in place.
        EXPECT_EQ(c.drawLen, I_DrawStrlen(c.in)) << c.in;
    }
}

TEST(ComString, ColorIndexAndWordChars)
{
    EXPECT_EQ(0, ColorIndex('0'));
    EXPECT_EQ(9, ColorIndex('9'));
    // Characters that are not digits share index 7 in these checks, even the '^' that starts a
    // code.
    EXPECT_EQ(7, ColorIndex('a'));
    EXPECT_EQ(7, ColorIndex('^'));
    for (int c : {'a', 'Z', '0', '9', '-', '_'})
        EXPECT_TRUE(Com_IsWordChar(c)) << (char)c;
    // The casts give the list a single element type; a mix of char and int would not deduce and
    // would not compile.
    for (int c : {(int)' ', (int)'.', (int)'/', (int)'^', 0, 0xC4})
        EXPECT_FALSE(Com_IsWordChar(c)) << c;
}

// ---------------------------------------------------------------------------
// Com_Filter, Com_FilterPath

TEST(ComString, FilterMatchesNamesThatBeginWithAMatch)
{
    // The filter comes first and decides when matching stops: once it is used up, the rest of the
    // name does not matter, so "r_" accepts "r_fullbright". A name that ends first fails, as "r"
    // does. Plain characters and sets ignore case, unlike the text searched for after '*'. In
    // "*b?d" against "aabcd", '*' passes over "aa" and '?' takes the 'c'.
    struct Case
    {
        const char *filter;
        const char *name;
        bool matches;
    } cases[] = {
        {"r_", "r_fullbright", true},
        {"r_", "R_Fog", true},
        {"r_", "cg_fov", false},
        {"r_", "r", false},
        {"*fog*", "r_fogColor", true},
        {"*fog*", "fog", true},
        {"*fog*", "r_FOG", false},     // the part after '*' is found case-sensitively
        {"*fog*", "r_flag", false},
        {"[a-c]x", "ax", true},
        {"[a-c]x", "Bx", true},
        {"[a-c]x", "cx", true},
        {"[a-c]x", "dx", false},
        {"[a-c]x", "", false},
        {"[xyz]1", "y1", true},
        {"[xyz]1", "w1", false},
        {"[]]]", "]", true},          // "]]" is a ']' member
        {"[[ab]", "b", true},         // "[[" opens the set as one '['
        {"[ab", "a", true},           // an unclosed set ends the filter
        {"sv_*", "sv_anything", true},
        {"sv_*", "sv_", true},
        {"*", "", true},
        {"", "whatever", true},
        {"a?c", "abc", true},
        {"a?", "a", false},
        {"*b?d", "aabcd", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.matches, Com_Filter(c.filter, c.name)) << c.filter << " / " << c.name;
}

TEST(ComString, FilterPathTreatsColonsAndBackslashesAsSlashes)
{
    EXPECT_TRUE(Com_FilterPath("maps/*.ff", "maps\\mp_crash.ff"));
    EXPECT_TRUE(Com_FilterPath("c:/game/*", "c:\\game\\x"));
    // Both arguments have to be converted: here the backslash is in the filter and the colon is in
    // the name, and they meet only as slashes.
    EXPECT_TRUE(Com_FilterPath("a\\b", "a:b"));
    EXPECT_FALSE(Com_FilterPath("maps/*.ff", "sound\\x.ff"));
}

// ---------------------------------------------------------------------------
// Hash

TEST(ComString, HashKeyUsesAtMostMaxlenSignedCharacters)
{
    // The expected values agree with a sum of each character times 119 plus its index, then folded
    // by xor with the sum shifted right by 10 and by 20. For "ab" that is 97 * 119 + 98 * 120 =
    // 23303, and 23303 ^ 22 = 23313.
    EXPECT_EQ(23313, Com_HashKey("ab", 32));
    EXPECT_EQ(Com_HashKey("ab", 32), Com_HashKey("abc", 2));
    EXPECT_EQ(35312, Com_HashKey("abc", 32));
    // As signed bytes these are -1 and -2, so the sum is -119 - 240 = -359. Both shifts then give
    // -1 and cancel out. Unsigned bytes would lead to a different, positive key.
    EXPECT_EQ(-359, Com_HashKey("\xFF\xFE", 32));   // characters are signed bytes
    EXPECT_EQ(0, Com_HashKey("", 32));
    EXPECT_EQ(0, Com_HashKey("abc", 0));
}

// ---------------------------------------------------------------------------
// Paths

TEST(ComString, GetExtensionLooksOnlyAtTheLastComponent)
{
    struct Case
    {
        const char *path;
        const char *ext;
    } cases[] = {
        {"maps/mp_crash.d3dbsp", ".d3dbsp"},
        {"archive.tar.gz", ".gz"},
        {"my.folder/file", ""},        // the folder's dot does not count
        {"my.folder\\file", ""},
        {"noext", ""},
        {"", ""},
        {"dir/.hidden", ".hidden"},
    };
    for (const Case &c : cases)
    {
        const char *e = Com_GetExtension(c.path);
        EXPECT_STREQ(c.ext, e) << c.path;
        // The result is never a copy: it points into the path itself, at the terminator when there
        // is no extension. It lasts only as long as the path does and is not to be freed.
        EXPECT_TRUE(e >= c.path && e <= c.path + strlen(c.path));
    }
}

TEST(ComString, DefaultExtensionAddsOnlyWhenMissing)
{
    struct Case
    {
        const char *in;
        int size;
        const char *out;
    } cases[] = {
        {"autoexec", 64, "autoexec.cfg"},
        {"autoexec.cfg", 64, "autoexec.cfg"},
        {"config.txt", 64, "config.txt"},
        {"my.dir/config", 64, "my.dir/config.cfg"},
        {".", 64, "..cfg"},              // the first character is not a dot
        {"abcdef", 9, "abcdef.c"},       // cut to the size
    };
    for (const Case &c : cases)
    {
        char buf[128];
        I_strncpyz(buf, c.in, sizeof(buf));
        // The size limits the finished text and its terminator. With 9, "abcdef" leaves room for
        // two characters of ".cfg", giving "abcdef.c".
        Com_DefaultExtension(buf, c.size, ".cfg");
        EXPECT_STREQ(c.out, buf) << c.in;
    }

    // A long path keeps all of its characters.
    char path[128];
    // Seventy characters do not fit in 64 bytes, so a scratch copy of that size inside the routine
    // would show up here as lost text.
    std::string longName = std::string(70, 'p');
    I_strncpyz(path, longName.c_str(), sizeof(path));
    Com_DefaultExtension(path, sizeof(path), ".cfg");
    EXPECT_EQ(longName + ".cfg", path);
}

TEST(ComString, ImagePathAndItsLengthLimit)
{
    char path[COM_IMAGE_PATH_LEN];
    Com_GetImagePath("concrete_wall", path);
    EXPECT_STREQ("images/concrete_wall.zqi", path);

    std::string longest(63 - 11, 'n');   // 7 + 52 + 4 = 63 characters
    Com_GetImagePath(longest.c_str(), path);
    EXPECT_EQ("images/" + longest + ".zqi", path);

    // One character more than the longest name: 7 + 53 + 4 = 64.
    std::string tooLong(53, 'n');
    EXPECT_TRUE(RaisesError(ERR_DROP, [&] { Com_GetImagePath(tooLong.c_str(), path); }));
    // The message has to quote all 64 characters of the refused path, not a version cut to the
    // limit.
    std::string expected = "filepath 'images/" + tooLong + ".zqi' is longer than 63 characters";
    EXPECT_NE(nullptr, strstr(Com_GetErrorMessage(), expected.c_str())) << Com_GetErrorMessage();
}

TEST(ComString, XModelPaths)
{
    EXPECT_TRUE(Com_IsXModelPath("xmodel/tree"));
    EXPECT_TRUE(Com_IsXModelPath("XModel\\tree"));
    // The separator must follow "xmodel" directly; here an 's' stands in its place. Either slash
    // will do.
    EXPECT_FALSE(Com_IsXModelPath("xmodels/tree"));
    EXPECT_FALSE(Com_IsXModelPath("xmodel"));
    EXPECT_FALSE(Com_IsXModelPath("models/xmodel/tree"));
}

// ---------------------------------------------------------------------------
// Byte order

TEST(ComString, ByteOrderAccessorsFollowTheInstalledChoice)
{
    Swap_InitForHost();   // this host is little-endian
    EXPECT_EQ(0x1234, LittleShort(0x1234));
    EXPECT_EQ(0x3412, BigShort(0x1234));
    EXPECT_EQ(0x11223344, LittleLong(0x11223344));
    EXPECT_EQ(0x44332211, BigLong(0x11223344));
    EXPECT_EQ(0x8899AABBu, LittleULong(0x8899AABBu));
    EXPECT_EQ(0x0102030405060708ll, LittleLong64(0x0102030405060708ll));
    EXPECT_EQ(1.5f, LittleFloat(1.5f));

    // The choice is shared by all the accessors and stays until the next Swap call. From here the
    // Little accessors reverse the bytes and the Big ones pass values through, the opposite of the
    // block above.
    Swap_InitSwapped();
    EXPECT_EQ(0x3412, LittleShort(0x1234));
    EXPECT_EQ(0x1234, BigShort(0x1234));
    EXPECT_EQ(0x44332211, LittleLong(0x11223344));
    EXPECT_EQ(0x11223344, BigLong(0x11223344));
    EXPECT_EQ(0xBBAA9988u, LittleULong(0x8899AABBu));
    EXPECT_EQ(0x0807060504030201ll, LittleLong64(0x0102030405060708ll));
    float swapped = LittleFloat(1.5f);   // 0x3FC00000 -> 0x0000C03F
    uint32_t bits;
    // The bits are compared because the swapped pattern has a zero exponent: it is a denormal
    // number, which is awkward to check as a float.
    memcpy(&bits, &swapped, sizeof(bits));
    EXPECT_EQ(0x0000C03Fu, bits);
    // -2 is 0xFFFE, swapped 0xFEFF, and swapped again 0xFFFE. The widening to int must keep the
    // sign and give -2, not 65534.
    EXPECT_EQ(-2, (int)LittleShort(LittleShort(-2)));

    // Puts the host's order back for whatever runs later in this process. The checks above are
    // EXPECT and not ASSERT, so a failed one does not return before this line.
    Swap_Init();
    EXPECT_EQ(0x11223344, LittleLong(0x11223344));
}

// ---------------------------------------------------------------------------
// Calendar time, memory fill

TEST(ComString, RealTimeGivesSecondsAndLocalFields)
{
    // The two clock readings are taken one after the other and may fall in different seconds,
    // hence the tolerance.
    EXPECT_NEAR((double)time(nullptr), (double)Com_RealTime(nullptr), 2.0);

    ComTime t;
    // Filled with junk so that a field Com_RealTime leaves unset does not pass by being zero.
    memset(&t, 0xCD, sizeof(t));
    int seconds = Com_RealTime(&t);
    // Converts the very second that was returned. A fresh call to time() could land in the next
    // minute and make the fields disagree.
    time_t now = seconds;
    struct tm expected = *localtime(&now);
    EXPECT_EQ(expected.tm_year, t.tm_year);
    EXPECT_EQ(expected.tm_yday, t.tm_yday);
    EXPECT_EQ(expected.tm_min, t.tm_min);
    EXPECT_TRUE(t.tm_mon >= 0 && t.tm_mon <= 11);
    EXPECT_TRUE(t.tm_wday >= 0 && t.tm_wday <= 6);
    EXPECT_TRUE(t.tm_mday >= 1 && t.tm_mday <= 31);
}

TEST(ComString, MemsetFillsExactlyTheSize)
{
    // Four offsets with sizes 0 to 21 cover every start within a four-byte word, combined with
    // every leftover length. The fill ends at byte 24 at the latest, so guard bytes remain behind
    // it in the 40.
    for (int offset = 0; offset < 4; ++offset)
    {
        for (int size = 0; size <= 21; ++size)
        {
            unsigned char buf[40];
            memset(buf, 0x11, sizeof(buf));
            Com_Memset(buf + offset, 0xAB, size);
            for (int i = 0; i < (int)sizeof(buf); ++i)
            {
                bool inside = i >= offset && i < offset + size;
                ASSERT_EQ(inside ? 0xAB : 0x11, buf[i]) << "offset " << offset << " size " << size;
            }
        }
    }

    uint32_t words[5] = {0, 0, 0, 0, 0};
    // The count is in 32-bit words, not bytes: 4 fills 16 bytes, up to words[3]. Counted in bytes,
    // only words[0] would change.
    Com_Memset4(words, 0xDEADBEEFu, 4);
    EXPECT_EQ(0xDEADBEEFu, words[0]);
    EXPECT_EQ(0xDEADBEEFu, words[3]);
    EXPECT_EQ(0u, words[4]);
}

// ---------------------------------------------------------------------------
// Surface types

TEST(ComString, SurfaceTypeNamesAndLookups)
{
    EXPECT_STREQ("bark", Com_SurfaceTypeNames[1]);
    EXPECT_STREQ("tallgrass", Com_SurfaceTypeNames[30]);
    EXPECT_EQ(0, Com_SurfaceTypeFromName("default"));
    EXPECT_EQ(1, Com_SurfaceTypeFromName("BARK"));
    EXPECT_EQ(28, Com_SurfaceTypeFromName("paintedmetal"));
    EXPECT_EQ(30, Com_SurfaceTypeFromName("TallGrass"));
    EXPECT_EQ(-1, Com_SurfaceTypeFromName("lava"));
    EXPECT_EQ(-1, Com_SurfaceTypeFromName(""));
    // The round trip also shows that no two names are equal when case is ignored, since both would
    // then find the same index.
    for (int i = 0; i < SURF_TYPE_COUNT; ++i)
        EXPECT_EQ(i, Com_SurfaceTypeFromName(Com_SurfaceTypeNames[i]));

    const int impact[] = {SURF_TYPE_BARK, SURF_TYPE_CARPET, SURF_TYPE_CLOTH, SURF_TYPE_FLESH,
                          SURF_TYPE_FOLIAGE, SURF_TYPE_GRASS, SURF_TYPE_PAPER, SURF_TYPE_WOOD,
                          SURF_TYPE_CERAMIC, SURF_TYPE_PLASTIC, SURF_TYPE_RUBBER};
    for (int i = 0; i < SURF_TYPE_COUNT; ++i)
    {
        // Checked for every type, so a type wrongly added to the set fails as surely as one left
        // out.
        bool expected = std::find(std::begin(impact), std::end(impact), i) != std::end(impact);
        EXPECT_EQ(expected, Com_SurfaceTypeIsImpactSet(i)) << Com_SurfaceTypeNames[i];
    }

    EXPECT_FLOAT_EQ(0.3f, Com_SurfaceContactScale(Com_SurfaceTypeFromName("plaster")));
    EXPECT_FLOAT_EQ(0.5f, Com_SurfaceContactScale(Com_SurfaceTypeFromName("wood")));
    EXPECT_FLOAT_EQ(0.25f, Com_SurfaceContactScale(Com_SurfaceTypeFromName("plastic")));
    EXPECT_FLOAT_EQ(0.6f, Com_SurfaceContactScale(Com_SurfaceTypeFromName("rubber")));
    EXPECT_FLOAT_EQ(0.2f, Com_SurfaceContactScale(Com_SurfaceTypeFromName("cushion")));
    EXPECT_FLOAT_EQ(0.15f, Com_SurfaceContactScale(Com_SurfaceTypeFromName("fruit")));
    // Metal keeps the full contact scale. The secondary scale is a separate choice: wood has 0.5
    // as its contact scale but 1 as its secondary one.
    EXPECT_FLOAT_EQ(1.0f, Com_SurfaceContactScale(Com_SurfaceTypeFromName("metal")));
    EXPECT_FLOAT_EQ(0.4f, Com_SurfaceSecondaryScale(Com_SurfaceTypeFromName("ice")));
    EXPECT_FLOAT_EQ(0.7f, Com_SurfaceSecondaryScale(Com_SurfaceTypeFromName("mud")));
    EXPECT_FLOAT_EQ(0.5f, Com_SurfaceSecondaryScale(Com_SurfaceTypeFromName("snow")));
    EXPECT_FLOAT_EQ(1.0f, Com_SurfaceSecondaryScale(Com_SurfaceTypeFromName("wood")));
}

// ---------------------------------------------------------------------------
// Lean and orientations

TEST(ComString, LeanMovesToTheRightRolledByTheEasedFraction)
{
    // The three values fit x * (2 - |x|): 0.5 * 1.5 = 0.75, with the sign kept and a full lean
    // staying at 1.
    EXPECT_FLOAT_EQ(0.75f, LeanEase(0.5f));
    EXPECT_FLOAT_EQ(-0.75f, LeanEase(-0.5f));
    EXPECT_FLOAT_EQ(1.0f, LeanEase(1.0f));

    const float deg = 3.14159265f / 180.0f;
    Vec3 pos = {1, 2, 3};
    AddLeanToPosition(pos, 0.0f, 0.0f);
    EXPECT_EQ(1.0f, pos.x);
    EXPECT_EQ(2.0f, pos.y);
    EXPECT_EQ(3.0f, pos.z);

    // Facing +x, right is -y; a roll of 16 degrees tips it downwards.
    pos = {0, 0, 0};
    // A full lean moves 20 units, about 19.23 sideways and 5.51 down. The length stays 20 because
    // the roll only turns the offset.
    AddLeanToPosition(pos, 0.0f, 1.0f);
    EXPECT_NEAR(0.0f, pos.x, 1e-4f);
    EXPECT_NEAR(-20.0f * cosf(16 * deg), pos.y, 1e-4f);
    EXPECT_NEAR(-20.0f * sinf(16 * deg), pos.z, 1e-4f);
    EXPECT_NEAR(20.0f, sqrtf(pos.x * pos.x + pos.y * pos.y + pos.z * pos.z), 1e-4f);

    // Facing +y, right is +x; half a lean eases to 0.75.
    pos = {0, 0, 0};
    // The eased fraction scales both the distance and the roll: 0.75 * 20 = 15 units and 0.75 * 16
    // = 12 degrees.
    AddLeanToPosition(pos, 90.0f, 0.5f);
    EXPECT_NEAR(15.0f * cosf(12 * deg), pos.x, 1e-4f);
    EXPECT_NEAR(0.0f, pos.y, 1e-4f);
    EXPECT_NEAR(-15.0f * sinf(12 * deg), pos.z, 1e-4f);

    // Leaning left mirrors it.
    pos = {0, 0, 0};
    AddLeanToPosition(pos, 0.0f, -1.0f);
    EXPECT_NEAR(20.0f * cosf(16 * deg), pos.y, 1e-4f);
    // Still downwards: the offset and the roll both change sign, and in the height the two cancel.
    EXPECT_NEAR(-20.0f * sinf(16 * deg), pos.z, 1e-4f);
}

TEST(ComString, OrientConcatenateExpressesBInA)
{
    // A: turned 90 degrees to the left about z, at (10, 0, 0).
    Orientation a = {{10, 0, 0}, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}};
    // B: one unit forward and two up, pitched so its forward is A's up.
    Orientation b = {{1, 0, 2}, {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}};
    Orientation out;
    // B's origin is measured along A's axes: (10, 0, 0) + 1 * (0, 1, 0) + 2 * (0, 0, 1) = (10, 1,
    // 2). Its axes are turned the same way: B's third axis, (-1, 0, 0), becomes minus A's first,
    // (0, -1, 0).
    Orient_Concatenate(a, b, out);
    EXPECT_FLOAT_EQ(10.0f, out.origin.x);
    EXPECT_FLOAT_EQ(1.0f, out.origin.y);
    EXPECT_FLOAT_EQ(2.0f, out.origin.z);
    const float expectedAxis[3][3] = {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(expectedAxis[i][k], out.axis[i][k]) << i << "," << k;

    // The result may be written over either input.
    Orientation aliased = a;
    // Works only if A's values are used before they are overwritten; a row stored too early would
    // spoil the rows after it.
    Orient_Concatenate(aliased, b, aliased);
    EXPECT_EQ(0, memcmp(&aliased, &out, sizeof(out)));
}

namespace
{
// Comparing doubles with == would take 0 and -0 for equal and a NaN for different from itself.
// Both kinds of text are among the cases, so the bit patterns are compared instead.
uint64_t BitsOf(double d)
{
    uint64_t bits;
    memcpy(&bits, &d, sizeof(bits));
    return bits;
}
}   // namespace

// The quick decimal readers give the C runtime's answer to the bit: on the
// texts they convert themselves (plain decimals up to 15 digits, up to 22
// after the point), at their limits, and on the texts they hand back.
TEST(ComString, QuickAtofAndAtoiAgreeWithTheRuntime)
{
    // Many entries come in pairs around a limit: 15 and 16 digits, 22 and 23 places after the
    // point, 2147483647 and 2147483648. 9007199254740993 is 2^53 + 1, which no double holds
    // exactly, so it tests the rounding.
    const char *const cases[] = {
        "0", "-0", "+0", "1", "-1", "30", "0.1", "0.2", "0.3", "1.5", "-12.5", "528", "2.5", ".5", "5.", "-.75",
        "007", "0.000001", "123456789012345", "1234567890123456", "12345678901234567890", "0.1234567890123456789012",
        "0.12345678901234567890123", "9007199254740993", "3.14159265358979", "1e5", "1E-3", " 42", "42 ", "12abc",
        "-", "+", ".", "", "abc", "inf", "nan", "0x10", "1,5", "--1", "999999999", "1000000000", "2147483647",
        "2147483648", "-2147483648", "-2147483649", "99999999999", "0000000000001", "1.000000000000000000001",
        "340282346638528859811704183484516925440", "1e39", "-1e-50", "\t7", "3.0e", "100000000000000000000000",
    };
    for (const char *text : cases)
    {
        EXPECT_EQ(BitsOf(atof(text)), BitsOf(I_atof(text))) << "\"" << text << "\"";
        // The runtime's own answer is the expected value, also for numbers too large for an int,
        // where the C standard does not fix a result.
        EXPECT_EQ(atoi(text), I_atoi(text)) << "\"" << text << "\"";
    }
    // Random plain decimals of every shape the quick path takes and just past.
    uint32_t seed = 12345;
    // A fixed seed gives the same texts on every run, so a failure can be repeated. The low bits
    // of such a generator repeat after a few draws, which is why the digits below are taken from
    // bit 8 upwards.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 200000; ++i)
    {
        std::string text = (next() & 3) == 0 ? "-" : "";
        // Up to 17 digits before the point and, below, up to 24 after it, so the texts fall on
        // both sides of the limits of 15 and 22.
        const int whole = (int)(next() % 18);
        const int fraction = (int)(next() % 25);
        for (int d = 0; d < whole; ++d)
            text += (char)('0' + (next() >> 8) % 10);
        // A text without digits before the point always gets one, so "." and "-." occur. Whole
        // numbers get a bare point on some draws, as in "12.".
        if (fraction || !whole || (next() & 1))
        {
            text += '.';
            for (int d = 0; d < fraction; ++d)
                text += (char)('0' + (next() >> 8) % 10);
        }
        // ASSERT stops at the first mismatch and prints its text, instead of reporting thousands
        // of related failures.
        ASSERT_EQ(BitsOf(atof(text.c_str())), BitsOf(I_atof(text.c_str()))) << "\"" << text << "\"";
        ASSERT_EQ(atoi(text.c_str()), I_atoi(text.c_str())) << "\"" << text << "\"";
    }
}
