// Hud elements through level scripts: the pool behind the creating
// functions, the methods with their argument checks and time conversions,
// the fields, and destroy's "death" notify.
#include "tests/game/g_hudelem_fixture.h"

#include <gtest/gtest.h>

namespace
{
using hudtest::HudElemTest;

// Runs short level scripts through the fixture's Run, compares the log summary it returns with the
// expected text, then inspects the records the script left in g_hudelems. Elem reads the element
// in a pool slot; the owner sits beside it in the pool entry and is read directly. Indices are
// handed out from 0 in creation order, so the first element a script makes is Elem(0), and the
// looping tests count on a new Run starting with an empty pool. The snippets start inside a
// function body and omit the last closing brace, which Run has to supply.
const HudElem &Elem(int index)
{
    return g_hudelems[index].elem;
}

// The 1025th element is refused and nothing is taken; after a destroy the
// lowest free index is reused.
TEST_F(HudElemTest, ThePoolHolds1024AndReusesTheLowestFreeIndex)
{
    EXPECT_EQ("1023 1023\n"
              "ERR out of hudelems\n"
              "the thread goes on\n"
              "5 0\n"
              "6\n",
              Run("    h = [];\n"
                  "    for (i = 0; i < 1024; i++)\n"
                  "        h[i] = newhudelem();\n"
                  "    log(hudnum(h[1023]), h[1023].sort + 1023);\n"
                  "    thread more();\n"
                  "    h[6] destroy();\n"
                  "    h[5] destroy();\n"
                  "    a = newhudelem();\n"
                  "    log(hudnum(a), a.x);\n"
                  "    log(hudnum(newhudelem()));\n"
                  "}\n"
                  "more()\n"
                  "{\n"
                  "    newhudelem();\n"
                  "    log(\"the thread goes on\");"));
    // Two elements were destroyed and two created since the pool was full, so no slot may be free
    // here.
    for (int i = 0; i < MAX_HUDELEMS; ++i)
        ASSERT_EQ(HE_TYPE_TEXT, Elem(i).type) << i;
    EXPECT_EQ(HUDELEM_OWNER_ALL, g_hudelems[5].ownerNum);
}

// A new or reset element is an empty white text element following nothing;
// the owner is the player for the client functions.
TEST_F(HudElemTest, DefaultsAndOwners)
{
    Player(2, "two");
    // Entity 7 is in use but was not set up with Player, so newclienthudelem refuses it.
    g_entities[7].inUse = 1;
    // Both threads fail before the log line runs, so the errors come first. The last line shows
    // that the score element got index 1 and a font scale of 1, since 1 + 2 is 3.
    EXPECT_EQ("ERR not a client\n"
              "ERR Debug hudelems are not built into this exe\n"
              "1 3\n",
              Run("    a = newclienthudelem(getent(2));\n"
                  "    a.x = 4; a.alpha = 0; a.fontscale = 2;\n"
                  "    a setvalue(3);\n"
                  "    a reset();\n"
                  "    b = newscorehudelem(getent(2));\n"
                  "    thread notclient();\n"
                  "    thread debug();\n"
                  "    log(hudnum(b), b.fontscale + 2);\n"
                  "}\n"
                  "notclient() { newclienthudelem(getent(7)); }\n"
                  "debug() { newdebughudelem(1);"));
    const HudElem &a = Elem(0);
    EXPECT_EQ(HE_TYPE_TEXT, a.type);
    EXPECT_EQ(0.0f, a.x);
    EXPECT_EQ(1.0f, a.fontScale);
    EXPECT_EQ(ENTITYNUM_NONE, a.targetEntNum);
    // As a signed int, -1 has all four colour bytes at 255: opaque white. The alpha of 0 set by
    // the script is therefore undone by reset.
    EXPECT_EQ(-1, a.color.rgba);
    EXPECT_EQ(0.0f, a.value);
    // The reset restores the defaults but keeps the owner given at creation.
    EXPECT_EQ(2, g_hudelems[0].ownerNum);
    EXPECT_EQ(HE_TYPE_PLAYERNAME_SCORE, Elem(1).type);
    EXPECT_EQ(2, g_hudelems[1].ownerNum);
    EXPECT_EQ(HE_TYPE_FREE, Elem(2).type);   // nothing taken by the refused call
}

// Late in a level a timer's or a clock's end, the level time plus its
// milliseconds, would pass the int range's end and wrap to a time long gone
// (the clients would show it run out): it stops at the last level time.
TEST_F(HudElemTest, TimersEndingPastTheLevelClocksEndEndAtItsLastTime)
{
    // In the first row the timer is cut to 1000000000 ms, and 1200000000 plus that still passes
    // 2147483647. In the second, 2147480000 + 10000 passes it too. The last row ends at
    // 2147482000, which fits and must come out unchanged.
    const struct
    {
        const char *call;
        int levelTime;
        int time;
    } cases[] = {
        {"settimer(2000000000)", 1200000000, 2147483647},
        {"settimer(10)", 2147480000, 2147483647},
        {"setclock(10, 60, \"white\")", 2147480000, 2147483647},
        {"settimer(2)", 2147480000, 2147482000},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.call);
        // The level time is set before the timer call because the method adds the current level
        // time when it runs; a later change would not move the stored end.
        EXPECT_EQ("", Run(std::string("    setleveltime(") + std::to_string(c.levelTime) +
                          ");\n    h = newhudelem();\n    h " + c.call + ";"));
        EXPECT_EQ(c.time, Elem(0).time);
    }
}

// Timers and clocks: argument counts, the rounding up to whole milliseconds
// and the smallest times each accepts.
TEST_F(HudElemTest, TimersAndClocks)
{
    struct Case
    {
        const char *call;
        const char *log;
        int type;   // -1: the element stays a text element
        int time;   // ms after level time
        int duration;
    };
    // Rounding goes up: 0.0004 s is 0.4 ms and becomes 1, 0.0015 s becomes 2. The down timers and
    // setclock need a time above 0. settimerup and setclockup also take 0 and negative times, so
    // -2 gives a time 2000 ms before the level time, while settenthstimerup refuses 0. A clock's
    // duration must be above 0, and 0.0001 s rounds up to 1 ms.
    const Case cases[] = {
        {"settimer(0.0004)", "", HE_TYPE_TIMER_DOWN, 1, 0},
        {"settimer(2)", "", HE_TYPE_TIMER_DOWN, 2000, 0},
        {"settimer(0.0015)", "", HE_TYPE_TIMER_DOWN, 2, 0},
        // Times far past any level's length stop at a billion milliseconds,
        // so that the level time added cannot overflow.
        {"settimer(2000000000)", "", HE_TYPE_TIMER_DOWN, 1000000000, 0},
        {"setclockup(2000000000, 2000000000, \"white\")", "", HE_TYPE_CLOCK_UP, 1000000000, 1000000000},
        {"settimer(0)", "ERR time 0 should be > 0\n", -1, 0, 0},
        {"settimer(-1.5)", "ERR time -1.5 should be > 0\n", -1, 0, 0},
        {"settimer()", "ERR USAGE: <hudelem> setTimer(time_in_seconds);\n", -1, 0, 0},
        {"settimerup(0)", "", HE_TYPE_TIMER_UP, 0, 0},
        {"settimerup(-2)", "", HE_TYPE_TIMER_UP, -2000, 0},
        {"settimerup(1, 2)", "ERR USAGE: <hudelem> setTimerUp(time_in_seconds);\n", -1, 0, 0},
        {"settenthstimer(0.25)", "", HE_TYPE_TENTHS_TIMER_DOWN, 250, 0},
        {"settenthstimerup(0)", "ERR time 0 should be > 0\n", -1, 0, 0},
        {"settenthstimerup(3)", "", HE_TYPE_TENTHS_TIMER_UP, 3000, 0},
        {"setclockup(0, 60, \"white\")", "", HE_TYPE_CLOCK_UP, 0, 60000},
        {"setclockup(-1.5, 60, \"white\")", "", HE_TYPE_CLOCK_UP, -1500, 60000},
        {"setclock(0, 60, \"white\")", "ERR time 0 should be > 0\n", -1, 0, 0},
        {"setclock(1, 0.0001, \"white\", 8, 9)", "", HE_TYPE_CLOCK_DOWN, 1000, 1},
        {"setclock(1, 0, \"white\")", "ERR duration 0 should be > 0\n", -1, 0, 0},
        {"setclock(1, 2, \"white\", -3, 4)", "ERR width -3 < 0\n", -1, 0, 0},
        {"setclock(1, 2, \"white\", 3, -4)", "ERR height -4 < 0\n", -1, 0, 0},
        {"setclock(1, 2, \"nothere\")", "ERR material \"nothere\" not precached\n", -1, 0, 0},
        {"setclock(1, 2)",
         "ERR USAGE: <hudelem> setClock(time_in_seconds, total_clock_time_in_seconds, shadername[, width, "
         "height]);\n",
         -1, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        // The element first gets a half alpha and the value 7. A refused call must leave the value
        // in place, while an accepted one must clear it and still keep the alpha.
        EXPECT_EQ(c.log, Run(std::string("    h = newhudelem();\n    h.alpha = 0.5;\n    h setvalue(7);\n"
                                         "    h ") +
                             c.call + ";"));
        const HudElem &h = Elem(0);
        if (c.type < 0)
        {
            // Refused before anything changed.
            EXPECT_EQ(HE_TYPE_VALUE, h.type);
            EXPECT_EQ(7.0f, h.value);
            continue;
        }
        EXPECT_EQ(c.type, h.type);
        // The stored time is absolute, so the level time is added to the offset in the table.
        EXPECT_EQ(level.time + c.time, h.time);
        EXPECT_EQ(c.duration, h.duration);
        EXPECT_EQ(0.0f, h.value);    // the content is cleared
        // An alpha of 0.5 is 127.5 on the byte scale and rounds to 128.
        EXPECT_EQ(128, h.color.a);   // the rest is kept
        // Of the accepted calls only the clocks have a duration, and only they set a material.
        if (c.duration)
        {
            EXPECT_EQ(1, h.materialIndex);
            // The one accepted clock with a time of 1000 ms is also the one that passes a size, 8
            // by 9. The others leave the optional arguments out and get 0.
            EXPECT_EQ(c.time == 1000 ? 8 : 0, h.width);
            EXPECT_EQ(c.time == 1000 ? 9 : 0, h.height);
        }
    }
}

// The over-time methods: the 0 < seconds <= 60 range, rounding to the
// nearest millisecond and the starting values each takes.
TEST_F(HudElemTest, OverTimeMethods)
{
    struct Case
    {
        const char *call;
        const char *log;
        int ms;   // -1 refused
    };
    // The limit of 60 s is inclusive. The lower limit is checked on the seconds, before rounding:
    // 0.0004 s is above 0 and is accepted, though it rounds to 0 ms, while 0.0005 s becomes 1 ms.
    // 1.2345 s is 1234.5 ms and becomes 1235.
    const Case cases[] = {
        {"fadeovertime(60)", "", 60000},
        {"fadeovertime(60.01)", "ERR fade time 60.01 > 60\n", -1},
        {"fadeovertime(0)", "ERR fade time 0 <= 0\n", -1},
        {"fadeovertime(0.0005)", "", 1},
        {"fadeovertime(0.0004)", "", 0},
        {"moveovertime(-1)", "ERR move time -1 <= 0\n", -1},
        {"moveovertime(61)", "ERR move time 61 > 60\n", -1},
        {"moveovertime(1.2345)", "", 1235},
        {"changefontscaleovertime(0)", "ERR scale time 0 <= 0\n", -1},
        {"changefontscaleovertime(0.5)", "", 500},
        {"scaleovertime(0, 1, 2)", "ERR scale time 0 <= 0\n", -1},
        {"scaleovertime(1)", "ERR hudelem scaleOverTime(time_in_seconds, new_width, new_height)\n", -1},
        {"scaleovertime(2, 30, 40)", "", 2000},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        // Position, alignment and size get values other than their defaults, so that a copied
        // starting value can be told from a field that was never written.
        EXPECT_EQ(c.log, Run(std::string("    h = newhudelem();\n    h.x = 10; h.alignx = \"right\";\n"
                                         "    h setshader(\"white\", 3, 4);\n    h ") +
                             c.call + ";"));
        const HudElem &h = Elem(0);
        // A refused call leaves the duration at the 0 of a new element.
        const int ms = c.ms < 0 ? 0 : c.ms;
        // The first letter of the method's name picks the fields to check; scaleovertime is the
        // default case.
        switch (c.call[0])
        {
        case 'f':
            EXPECT_EQ(ms, h.fadeTime);
            EXPECT_EQ(c.ms < 0 ? 0 : level.time, h.fadeStartTime);
            // The fade starts from the element's present colour, here opaque white, which reads as
            // -1.
            EXPECT_EQ(c.ms < 0 ? 0 : -1, h.fromColor.rgba);
            break;
        case 'm':
            EXPECT_EQ(ms, h.moveTime);
            EXPECT_EQ(c.ms < 0 ? 0.0f : 10.0f, h.fromX);
            // The horizontal alignment sits above the two low bits, and right is 2, so right with
            // the default vertical alignment is 2 << 2, or 8.
            EXPECT_EQ(c.ms < 0 ? 0 : 8, h.fromAlignOrg);
            break;
        case 'c':
            EXPECT_EQ(ms, h.fontScaleTime);
            EXPECT_EQ(c.ms < 0 ? 0.0f : 1.0f, h.fromFontScale);
            break;
        default:
            EXPECT_EQ(ms, h.scaleTime);
            // The new width is in place at once, while the height before the call is kept as the
            // start of the change. A refused call leaves the shader's width of 3.
            EXPECT_EQ(c.ms < 0 ? 3 : 30, h.width);
            EXPECT_EQ(c.ms < 0 ? 0 : 4, h.fromHeight);
            break;
        }
    }
}

// A new fade or font-scale change starts from what is shown at this time.
TEST_F(HudElemTest, RunningChangesGoOnFromWhereTheyAre)
{
    // Both changes last 1000 ms and are cut off 250 ms in, when the level time moves to 5250. The
    // second calls must start from the values reached by then, not from the old start or the old
    // target.
    EXPECT_EQ("", Run("    h = newhudelem();\n"
                      "    h.alpha = 0;\n"
                      "    h fadeovertime(1);\n"
                      "    h.alpha = 1;\n"
                      "    h changefontscaleovertime(1);\n"
                      "    h.fontscale = 3;\n"
                      "    setleveltime(5250);\n"
                      "    h fadeovertime(2);\n"
                      "    h changefontscaleovertime(2);"));
    const HudElem &h = Elem(0);
    // 255 * 0.25 is 63.75, stored as 63.
    EXPECT_EQ(63, h.fromColor.a);   // a quarter of the way from 0 to 255, truncated
    EXPECT_EQ(255, h.fromColor.r);
    // A quarter of the way from 1 to 3 is 1.5.
    EXPECT_FLOAT_EQ(1.5f, h.fromFontScale);
    EXPECT_EQ(2000, h.fadeTime);
    EXPECT_EQ(level.time, h.fontScaleStartTime);
}

// Content methods: what each clears and sets, and their errors.
TEST_F(HudElemTest, ContentMethods)
{
    Player(1, "one");
    g_entities[9].inUse = 1;
    // The errors follow the order of e1 to e4. A width without a height is a usage error, a
    // negative width is refused, setvalue wants a number, and an element showing a material has no
    // text slot to clear after.
    EXPECT_EQ("ERR USAGE: <hudelem> setShader(\"materialname\"[, optional_width, optional_height]);\n"
              "ERR width -1 < 0\n"
              "ERR type string is not a float\n"
              "ERR Hud elem doesn't reference any text.  Make sure to call setText before using "
              "clearAllTextAfterHudElem.\n",
              Run("    a = newhudelem();\n"
                  "    a setshader(\"white\", 5, 6);\n"
                  "    a settargetent(getent(9));\n"
                  "    b = newscorehudelem(getent(1));\n"
                  "    b setvalue(4.5);\n"
                  "    c = newhudelem();\n"
                  "    c setshader(\"white\");\n"
                  "    c setwaypoint(3, \"white\");\n"
                  "    d = newhudelem();\n"
                  "    d settext(&\"GAME_HELLO\");\n"
                  "    d settargetent(getent(9));\n"
                  "    d cleartargetent();\n"
                  "    thread bad(a);\n"
                  "}\n"
                  "bad(a)\n"
                  "{\n"
                  "    thread e1(a); thread e2(a); thread e3(a); thread e4(a);\n"
                  "}\n"
                  "e1(a) { a setshader(\"white\", 1); }\n"
                  "e2(a) { a setshader(\"white\", -1, 2); }\n"
                  "e3(a) { a setvalue(\"x\"); }\n"
                  "e4(a) { a clearalltextafterhudelem();"));
    EXPECT_EQ(HE_TYPE_MATERIAL, Elem(0).type);
    EXPECT_EQ(1, Elem(0).materialIndex);
    // The size is still 5 by 6 after the refused setshader calls on the same element.
    EXPECT_EQ(5, Elem(0).width);
    EXPECT_EQ(6, Elem(0).height);
    EXPECT_EQ(9, Elem(0).targetEntNum);
    EXPECT_EQ(HE_TYPE_PLAYERNAME_SCORE, Elem(1).type);   // score elements stay score elements
    EXPECT_EQ(4.5f, Elem(1).value);
    // The waypoint keeps what the material set and adds its own.
    EXPECT_EQ(HE_TYPE_WAYPOINT, Elem(2).type);
    EXPECT_EQ(3.0f, Elem(2).value);
    EXPECT_EQ(1, Elem(2).offscreenMaterialIdx);
    // Material and offscreen material agree because setshader and setwaypoint both named the same
    // one.
    EXPECT_EQ(1, Elem(2).materialIndex);
    EXPECT_EQ(HE_TYPE_TEXT, Elem(3).type);
    // The element stores a slot number relative to CS_LOCALIZED_STRINGS, with 0 meaning no text,
    // so the string itself has to be read back from the config strings.
    EXPECT_NE(0, Elem(3).text);
    char text[64];
    SV_GetConfigstring(CS_LOCALIZED_STRINGS + Elem(3).text, text, sizeof(text));
    EXPECT_STREQ("GAME_HELLO", text);
    EXPECT_EQ(ENTITYNUM_NONE, Elem(3).targetEntNum);
}

// Text slots after the element's are emptied up to the last, 1022; the
// element's own and those before stay.
TEST_F(HudElemTest, ClearAllTextAfterHudElem)
{
    // After slot 1022, the last, there is nothing to empty and the other slots must survive. With
    // 5, slots 6 to 1022 must become empty.
    for (const int text : {1022, 5})
    {
        SCOPED_TRACE(text);
        EXPECT_EQ("", Run("    h = newhudelem();"));
        // Slot 0 is left out, since it stands for no text.
        for (int slot = 1; slot < MAX_LOCALIZED_STRINGS; ++slot)
            SV_SetConfigstring(CS_LOCALIZED_STRINGS + slot, "t");
        // The slot is written straight into the record, because settext would pick one itself. The
        // method is then called directly on element 0.
        g_hudelems[0].elem.text = text;
        HECmd_ClearAllTextAfterHudElem(scr_entref_t{0, 1, 0});
        for (int slot = 1; slot < MAX_LOCALIZED_STRINGS; ++slot)
        {
            char value[8];
            SV_GetConfigstring(CS_LOCALIZED_STRINGS + slot, value, sizeof(value));
            ASSERT_STREQ(slot <= text ? "t" : "", value) << slot;
        }
    }
}

// Pulse sound ids run 1..31 and never 0; the arguments are checked first.
TEST_F(HudElemTest, PulseEffect)
{
    // Starting at 30, the three accepted calls get 31, then 1 after the wrap, then 2.
    g_clients[0].ps.pulseSoundIdCounter = 30;
    // Zeros are accepted, as c shows. The two refused calls are made on a, whose id and times are
    // checked below to be unchanged.
    EXPECT_EQ("ERR USAGE: <hudelem> SetPulseFX( <speed>, <decayStart>, <decayDuration> );\n"
              "ERR Time (-1) must be greater than zero.\n",
              Run("    a = newhudelem(); b = newhudelem(); c = newhudelem();\n"
                  "    a setpulsefx(40, 0, 700); b setpulsefx(1, 2, 3); c setpulsefx(0, 0, 0);\n"
                  "    thread bad(a);\n"
                  "    thread neg(a);\n"
                  "}\n"
                  "bad(h) { h setpulsefx(1, 2); }\n"
                  "neg(h) { h setpulsefx(1, 2, -1);"));
    EXPECT_EQ(31, Elem(0).soundID);
    EXPECT_EQ(1, Elem(1).soundID);
    EXPECT_EQ(2, Elem(2).soundID);
    EXPECT_EQ(level.time, Elem(0).fxBirthTime);
    EXPECT_EQ(40, Elem(0).fxLetterTime);
    EXPECT_EQ(0, Elem(0).fxDecayStartTime);
    EXPECT_EQ(700, Elem(0).fxDecayDuration);
}

// Fields: the enumerated names without regard to case, colours clamped and
// rounded, flags, styles and the refusals.
TEST_F(HudElemTest, Fields)
{
    // Colours are read back from their bytes: 0.5 is stored as 128 and returns as 128 / 255, or
    // 0.501961. Any nonzero foreground reads as 1. "middle" is valid for aligny but not for
    // alignx, and the style names, unlike the alignment names, must match in case. After
    // breakfont, the font and both alignments read as undefined instead of as a name.
    EXPECT_EQ("center middle fullscreen alignto480 objective\n"
              "1 0 0.501961 0.2\n"
              "1 0 shadowedmore 1\n"
              "ERR \"middle\" is not a valid value for hudelem field \"alignx\"\n"
              "ERR font scale was 0; should be > 0\n"
              "ERR unknown text style 'Shadowed', should be normal, shadowed, or shadowedmore\n"
              "ERR \"tiny\" is not a valid value for hudelem field \"font\"\n"
              "0 0 undefined\n",
              Run("    h = newhudelem();\n"
                  "    h.alignx = \"CENTER\"; h.aligny = \"Middle\";\n"
                  "    h.horzalign = \"fullscreen\"; h.vertalign = \"alignto480\"; h.font = \"objective\";\n"
                  "    log(h.alignx, h.aligny, h.horzalign, h.vertalign, h.font);\n"
                  "    h.color = (2, -1, 0.5); h.alpha = 0.2;\n"
                  "    c = h.color;\n"
                  "    log(c[0], c[1], c[2], h.alpha);\n"
                  "    h.foreground = 5; h.hidewhendead = 1; h.hidewhendead = 0;\n"
                  "    h.fontstyle3d = \"shadowedmore\"; h.font3duseglowcolor = 1;\n"
                  "    log(h.foreground, h.hidewhendead, h.fontstyle3d, h.font3duseglowcolor);\n"
                  "    h.glowcolor = (0.1, 0.2, 0.3); h.glowalpha = 7;\n"
                  "    h.label = &\"GAME_LABEL\"; h.sort = 2.5; h.z = 9;\n"
                  "    thread e1(h); thread e2(h); thread e3(h); thread e4(h);\n"
                  "}\n"
                  "e1(h) { h.alignx = \"middle\"; }\n"
                  "e2(h) { h.fontscale = 0; }\n"
                  "e3(h) { h.fontstyle3d = \"Shadowed\"; }\n"
                  "e4(h) { h.font = \"tiny\"; thread broken(); }\n"
                  "broken()\n"
                  "{\n"
                  "    b = newhudelem();\n"
                  "    breakfont(b);\n"
                  "    log(isdefined(b.font), isdefined(b.alignx), typeof(b.aligny));"));
    // The refusals list the names (the summary keeps each report's first line).
    EXPECT_NE(std::string::npos, scrvm::g_log.find("alignx\"\nShould be one of: left center right:"));
    EXPECT_NE(std::string::npos,
              scrvm::g_log.find("font\"\nShould be one of: default bigfixed smallfixed objective big small:"));
    const HudElem &h = Elem(0);
    // Center is 1 in the bits above the two low ones and middle is 1 in the low bits, which
    // together give 5.
    EXPECT_EQ(1 << 2 | 1, h.alignOrg);
    // The horizontal screen alignment starts at bit 3: fullscreen is 4 and alignto480 is 6,
    // together 38.
    EXPECT_EQ(4 << 3 | 6, h.alignScreen);
    // The font is stored as its place in the list of names, counted from 0, so objective is 3.
    EXPECT_EQ(3, h.font);
    EXPECT_EQ(255, h.color.r);
    EXPECT_EQ(0, h.color.g);
    EXPECT_EQ(128, h.color.b);
    EXPECT_EQ(51, h.color.a);
    // 0.1 * 255 is 25.5 and rounds to 26; in the same way 0.3 gives 76.5 and 77. The glow alpha of
    // 7 is clamped to 1 and stored as 255.
    EXPECT_EQ(26, h.glowColor.r);
    EXPECT_EQ(51, h.glowColor.g);
    EXPECT_EQ(77, h.glowColor.b);
    EXPECT_EQ(255, h.glowColor.a);
    // hidewhendead was set and then cleared, so its bit must be missing here.
    EXPECT_EQ(HUDELEM_FLAG_FOREGROUND | HUDELEM_FLAG_SHADOWEDMORE | HUDELEM_FLAG_FONT3DUSEGLOWCOLOR, h.flags);
    EXPECT_EQ(1.0f, h.fontScale);
    EXPECT_EQ(2.5f, h.sort);
    EXPECT_EQ(9.0f, h.z);
    char text[64];
    SV_GetConfigstring(CS_LOCALIZED_STRINGS + h.label, text, sizeof(text));
    EXPECT_STREQ("GAME_LABEL", text);
}

// destroy sends "death" to the element's object, which then is a removed
// object; methods on anything else are refused.
TEST_F(HudElemTest, DestroyNotifiesDeathAndRemovesTheObject)
{
    // The watcher is started before destroy, as it has to be waiting when the notify is sent. Its
    // log line is absent here because the woken thread runs only in the next frame.
    EXPECT_EQ("ERR not a hud element\n",
              Run("    h = newhudelem();\n"
                  "    thread watch(h);\n"
                  "    h destroy();\n"
                  "    thread notelem();\n"
                  "}\n"
                  "watch(h) { h waittill(\"death\"); log(\"death\"); wait 0.05; log(typeof(h)); }\n"
                  "notelem() { e = getent(3); e settext(\"x\");"));
    // The slot is already free when Run returns, before the watcher has logged anything.
    EXPECT_EQ(HE_TYPE_FREE, Elem(0).type);
    // With the log cleared, the summary below covers just the two frames.
    scrvm::g_log.clear();
    Frames(2);
    // The watcher wakes in frame 0. Its wait of 0.05 s carries it to frame 1, where the variable
    // it still holds reports a removed entity.
    EXPECT_EQ("-- frame 0\ndeath\n-- frame 1\nobject/removed entity\n", scrvm::Summarize(scrvm::g_log));
}
}   // namespace
