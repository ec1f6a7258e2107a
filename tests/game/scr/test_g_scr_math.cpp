// The stateless builtins through level scripts: random numbers from a known
// seed, scalar maths, angles, vectors and strings.
#include <gtest/gtest.h>
#include "tests/support/test_heap.h"

#include <string>

#include "core/core.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"

using gscrtest::GScrTest;

namespace
{
// The body is script text run as it stands, and the log is everything that run prints. A script
// error shows up in the log as a line starting with "ERR", so one table can hold results and
// refusals alike.
struct Case
{
    const char *body;
    const char *log;
};

class GScrMathTest : public GScrTest
{
protected:
    // Each body gets its own RunBody call, in table order, and the trace names the body in a
    // failure. EXPECT rather than ASSERT lets the remaining cases run after a mismatch.
    void Expect(std::initializer_list<Case> cases)
    {
        for (const Case &c : cases)
        {
            SCOPED_TRACE(c.body);
            EXPECT_EQ(c.log, RunBody(c.body));
        }
    }
};

// The game generator's draws from a seed, as levels and saved games rely on.
int NextDraw(uint32_t &seed)
{
    // Unsigned arithmetic wraps modulo 2^32, which the recurrence relies on. Dropping 17 of the 32
    // bits leaves 15, so a draw lies in 0 .. 32767, and that is why the callers scale their
    // products with >> 15.
    seed = seed * 214013u + 2531011u;
    return (int)(seed >> 17);
}

TEST_F(GScrMathTest, RandomNumbersFollowTheGameGenerator)
{
    const uint32_t start = 0x1234567u;
    uint32_t seed = start;
    // Each declarator is a full step, so the draws happen left to right. The script below must use
    // them in the same order, one for each builtin call.
    const int d0 = NextDraw(seed), d1 = NextDraw(seed), d2 = NextDraw(seed), d3 = NextDraw(seed);
    G_SetRandomSeed(start);
    // Scaling keeps the upper bound out: (100 * 32767) >> 15 is 99, and the range -5 to 5 is 10
    // wide and yields -5 .. 4. The float calls use a width of 32768, so the scaled value is the
    // draw itself, plus 7 for the second.
    std::string expected = std::to_string((100 * d0) >> 15) + " " + std::to_string(-5 + ((10 * d1) >> 15)) + " " +
                           std::to_string(d2) + " " + std::to_string(d3 + 7) + "\n";
    EXPECT_EQ(expected, RunBody("a = randomint(100); b = randomintrange(-5, 5); c = int(randomfloat(32768));\n"
                                "d = int(randomfloatrange(7, 32775)); log(a, b, c, d);"));
    // Equal seeds show that the four calls took exactly four draws. An extra draw would leave the
    // values above right but shift all later ones.
    EXPECT_EQ(seed, G_GetRandomSeed());
    // Large ranges form their products in 64 bits.
    seed = start;
    // With a range of 2000000000 a draw of 2 already exceeds a signed 32-bit product, so a
    // narrower multiplication would give a wrong or negative number.
    const int big = NextDraw(seed);
    G_SetRandomSeed(start);
    EXPECT_EQ(std::to_string((int)(((int64_t)2000000000 * big) >> 15)) + "\n",
              RunBody("log(randomint(2000000000));"));
}

TEST_F(GScrMathTest, RandomNumberErrors)
{
    // A range of 1 can only give 0, since any 15-bit draw shifted right by 15 is 0. Equal bounds
    // leave randomintrange no value to return, so 5, 5 is refused just as a reversed pair would
    // be.
    Expect({
        {"for (i = 0; i < 50; i++) if (randomint(1) != 0) log(\"bad\");", ""},
        {"randomint(0);", "ERR RandomInt parm must be positive integer.\n"},
        {"randomint(-3);", "ERR RandomInt parm must be positive integer.\n"},
        {"randomintrange(5, 5);", "ERR RandomIntRange's second parameter must be greater than the first.\n"},
        {"randomfloatrange(2, 1);", "ERR Scr_RandomFloatRange's second parameter must be greater than the first.\n"},
    });
}

TEST(GScrRandomTest, PrivateGeneratorHasTheCLibraryForm)
{
    // The first value can be checked by hand: 1 * 214013 + 2531011 is 2745024, and shifting that
    // right by 16 gives 41. The shift by 17 in NextDraw would give 20, so the two generators must
    // not be swapped.
    G_SetCRandomSeed(1);
    EXPECT_EQ(41, G_CRandom());
    EXPECT_EQ(18467, G_CRandom());
    EXPECT_EQ(6334, G_CRandom());
    EXPECT_EQ(26500, G_CRandom());
}

TEST(GScrAngleTest, AngleClamps)
{
    struct
    {
        // The clamped range leaves out -180 and includes 180, hence -180 becomes 180. The absolute
        // form drops the sign after wrapping: 270 wraps to -90 and gives 90, and -725 wraps to -5
        // and gives 5.
        float angle, clamped, absClamped;
    } cases[] = {
        {540, 180, 180}, {-190, 170, 170}, {270, -90, 90}, {0, 0, 0}, {180, 180, 180},
        {-180, 180, 180}, {725, 5, 5}, {-725, -5, 5}, {359, -1, 1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.angle);
        EXPECT_NEAR(c.clamped, G_AngleClamp180(c.angle), 1e-3);
        EXPECT_NEAR(c.absClamped, G_AbsAngleClamp180(c.angle), 1e-3);
    }
}

TEST_F(GScrMathTest, ScalarMaths)
{
    // Trigonometry works in degrees. Because int() cuts toward zero, a float result just under
    // 1000 would print as 999, so 0.5 is added to positive values and taken from the negative one.
    // Text converts by its leading number: "42abc" gives 42 and "x" gives 0.
    Expect({
        {"log(int(\"42abc\"), int(3.9), int(-3.9), int(7), int(\"x\"), int(\"-12\"));", "42 3 -3 7 0 -12\n"},
        {"int((1, 2, 3));", "ERR cannot cast vector to int\n"},
        {"int();", "ERR parameter 1 does not exist\n"},
        {"log(int(sin(90) * 1000 + 0.5), int(cos(180) * 1000 - 0.5), int(tan(45) * 1000 + 0.5));", "1000 -1000 1000\n"},
        {"log(int(asin(1) + 0.5), int(acos(0) + 0.5), int(atan(1) + 0.5));", "90 90 45\n"},
        {"asin(2);", "ERR 2 out of range\n"},
        {"acos(-1.5);", "ERR -1.5 out of range\n"},
        {"log(abs(-2), min(1, 2), max(1, 2), floor(-1.5), ceil(-1.5), sqrt(16));", "2 1 2 -2 -1 4\n"},
    });
}

TEST_F(GScrMathTest, VectorMaths)
{
    // The line result is the part of the offset at right angles to the line: from (5, 3, 4) the x
    // share falls away and (0, 3, 4) remains. The segment form stops at its ends, so x = -5
    // becomes 0 and x = 15 becomes 10. The closer builtin is strict, and equal distances give 0. A
    // zero vector normalizes to itself instead of dividing by zero.
    Expect({
        {"log(vectorfromlinetopoint((0, 0, 0), (10, 0, 0), (5, 3, 4)));", "(0, 3, 4)\n"},
        {"vectorfromlinetopoint((1, 1, 1), (1, 1, 1), (5, 3, 4));",
         "ERR The two points on the line must be different from each other\n"},
        {"log(pointonsegmentnearesttopoint((0, 0, 0), (10, 0, 0), (-5, 3, 0)), "
         "pointonsegmentnearesttopoint((0, 0, 0), (10, 0, 0), (15, 3, 0)), "
         "pointonsegmentnearesttopoint((0, 0, 0), (10, 0, 0), (4, 3, 0)));",
         "(0, 0, 0) (10, 0, 0) (4, 0, 0)\n"},
        {"pointonsegmentnearesttopoint((2, 0, 0), (2, 0, 0), (1, 0, 0));",
         "ERR Line segment must not have zero length\n"},
        {"log(distance((0, 0, 0), (3, 4, 12)), distance2d((0, 0, 0), (3, 4, 12)), "
         "distancesquared((0, 0, 0), (3, 4, 12)), length((0, 3, 4)), lengthsquared((0, 3, 4)));",
         "13 5 169 5 25\n"},
        {"log(closer((0, 0, 0), (1, 0, 0), (0, 2, 0)), closer((0, 0, 0), (0, 1, 0), (1, 0, 0)), "
         "closer((0, 0, 0), (3, 0, 0), (1, 0, 0)));",
         "1 0 0\n"},
        {"log(vectordot((1, 2, 3), (4, 5, 6)), vectorcross((1, 0, 0), (0, 1, 0)));", "32 (0, 0, 1)\n"},
        {"log(vectornormalize((0, 0, 0)), vectornormalize((0, 0, 5)));", "(0, 0, 0) (0, 0, 1)\n"},
        {"vectornormalize((1, 0, 0), 2);", "ERR wrong number of arguments to vectornormalize!\n"},
        {"log(vectortoangles((0, 1, 0))[1], vectortoangles((0, 0, -1))[0], vectortoangles((-1, 0, 0))[1]);",
         "90 90 180\n"},
        {"vectortoangles();", "ERR wrong number of arguments to vectortoangle!\n"},
        {"log(vectorlerp((0, 0, 0), (10, 20, 30), 0.5));", "(5, 10, 15)\n"},
        {"vectorlerp((0, 0, 0), (10, 20, 30));", "ERR wrong number of arguments to vectorlerp\n"},
        {"anglestoup();", "ERR wrong number of arguments to anglestoup!\n"},
    });
}

// Each result against the expected vector, within rounding.
TEST_F(GScrMathTest, AngleVectorsAndCombinedAngles)
{
    // Angles are pitch, yaw and roll in degrees. Negative pitch looks up, so -90 sends forward to
    // +z, and a yaw of 90 turns forward from +x to +y.
    struct
    {
        const char *call;
        const char *expected;
    } cases[] = {
        {"anglestoforward((0, 90, 0))", "(0, 1, 0)"},
        {"anglestoright((0, 90, 0))", "(1, 0, 0)"},
        {"anglestoup((0, 90, 0))", "(0, 0, 1)"},
        {"anglestoforward((-90, 0, 0))", "(0, 0, 1)"},
        {"anglestoup((0, 0, 90))", "(0, -1, 0)"},
        {"anglestoright((0, 0, 90))", "(0, 0, -1)"},
        {"combineangles((0, 90, 0), (0, 45, 0))", "(0, 135, 0)"},
        // The second turn is taken in the frame of the first: a yaw after a
        // pitch turns the pitch into a roll.
        {"combineangles((30, 0, 0), (0, 90, 0))", "(0, 90, 30)"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.call);
        // The script measures the distance itself because sines and cosines leave tiny remainders
        // that would spoil a text comparison. On a mismatch it logs the vector, so the failure
        // shows the real result.
        EXPECT_EQ("1\n", RunBody(std::string("v = ") + c.call + "; if (distance(v, " + c.expected +
                                  ") < 0.001) log(1); else log(v);"));
    }
}

TEST_F(GScrMathTest, Strings)
{
    // The limits differ by one between builtins: getsubstr still returns 1024 characters (1030
    // less 6) and refuses 1025, while tolower and a strtok piece are refused at 1024. Each
    // character of strtok's second argument separates on its own, and empty pieces are skipped, so
    // text of nothing but separators gives an empty array.
    Expect({
        {"log(issubstr(\"hello\", \"ell\"), issubstr(\"hello\", \"elo\"), issubstr(\"hello\", \"\"));", "1 0 1\n"},
        {"log(getsubstr(\"hello\", 1, 3), getsubstr(\"hello\", 2), getsubstr(\"hello\", 0, 5));", "el llo hello\n"},
        // Indexes outside the text stay in it; an end before the start
        // takes nothing.
        {"log(getsubstr(\"hello\", -2, 3), getsubstr(\"hello\", 2, 100), getsubstr(\"hello\", 4, 2) == \"\", "
         "getsubstr(\"hello\", 9) == \"\", getsubstr(\"hello\", -9, -1) == \"\");",
         "hel llo 1 1 1\n"},
        {"s = \"\"; for (i = 0; i < 1030; i++) s += \"1\"; log(getsubstr(s, 6).size); getsubstr(s, 5);",
         "1024\nERR string too long\n"},
        {"log(tolower(\"MiXeD 12\"));", "mixed 12\n"},
        {"s = \"\"; for (i = 0; i < 1024; i++) s += \"A\"; tolower(s);", "ERR string too long\n"},
        {"a = strtok(\",one,,two three,\", \", \"); log(a.size, a[0], a[1], a[2]);", "3 one two three\n"},
        {"a = strtok(\"\", \",\"); b = strtok(\",,,\", \",\"); log(a.size, b.size);", "0 0\n"},
        {"s = \"\"; for (i = 0; i < 1024; i++) s += \"A\"; strtok(s + \",b\", \",\");", "ERR string too long\n"},
    });
}

// A script error leaves the builtin at once: a script that keeps making the
// same mistake with a long text does not use up the process's memory.
TEST_F(GScrMathTest, RefusedStringCallsKeepNoMemory)
{
    // With s at 1100 characters each call is refused for the reason beside it, some over length
    // and some over a parameter's type.
    const char *const calls[] = {
        "tolower(s)",              // too long
        "getsubstr(s, \"x\")",     // the start is no int
        "getsubstr(s, 0, 1500)",   // too long
        "strtok(s, level)",        // the separators are no string
        "strtok(s, \",\")",        // a piece too long
    };
    for (const char *call : calls)
    {
        SCOPED_TRACE(call);
        // A level still up from the previous round is ended before the next script is loaded.
        if (levelUp)
            EndLevel();
        functionLookup = gscrtest::Lookup;
        // Without debug information the errors make no reports to keep.
        ASSERT_TRUE(Load(std::string("f()\n{\n    s = \"\";\n    for (i = 0; i < 1100; i++)\n        s += \"A\";\n"
                                     "    for (i = 0; i < 300; i++)\n        ") +
                             call + ";\n}\n",
                         {"f"}));
        EnsureEntityArray();
        // The first reading comes after loading, so the compiled script itself is not counted as
        // growth.
        const size_t before = HeapBytesInUse();
        Run("f");
        const size_t after = HeapBytesInUse();
        // One lost copy of the 1100 characters per call would add about 330000 bytes over 300
        // calls, far above the 65536 allowed. The slack covers memory the run itself may keep. The
        // subtraction in the message is printed only when after is the larger, so it cannot wrap.
        EXPECT_LT(after, before + 64 * 1024) << (after - before) << " bytes more in use";
    }
}
} // namespace
