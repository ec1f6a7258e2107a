// The screen effects, fog, vision sets and the sun through level scripts:
// the server commands, config strings and event entities that carry them to
// the clients, and the scripts' errors.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "renderer/renderer.h"
#include "server/server.h"
#include "server/sv_local.h"
#include "server/sv_scr_game_commands.h"
#include "tests/game/g_target_test_support.h"
#include "tests/support/test_sv_ring.h"

namespace
{
using gtargettest::Configstring;

// Runs script text through the inherited harness and checks what the builtins leave behind: queued
// server commands, config strings and event entities. Run returns the script's log with whole
// error texts. PlayerCommands and BroadcastCommands read the capture ring that SetUp starts,
// Events and Word pick apart the event entities, and Key reads one client's value from a config
// string. The ring keeps its commands until Listen is called again, so a test with several cases
// calls Listen before each one.
class ScrVisualsTest : public gtargettest::TargetScriptTest
{
protected:
    void SetUp() override
    {
        TargetScriptTest::SetUp();
        G_RegisterDvars();
        Dvar_SetBoolByName("g_earthquakeEnable", true);
        testsvring::Listen();
    }
    void TearDown() override
    {
        // The dvar is put back because the earthquake test leaves it false, and a later test would
        // then see no shake events. The base fixture goes down last, as it came up first.
        testsvring::Unlisten();
        Dvar_SetBoolByName("g_earthquakeEnable", true);
        TargetScriptTest::TearDown();
    }

    // The run's log as Script gives it, with each error's message exact and
    // whole, in brackets: "ERR [<message>]".
    std::string Run(const std::string &body)
    {
        // Script has to run first, since the scan below reads the log that this run leaves in
        // scrvm::g_log.
        const std::string summary = Script(body);
        const std::string header = "******* script runtime error *******\n";
        std::vector<std::string> messages;
        for (size_t pos = scrvm::g_log.find(header); pos != std::string::npos; pos = scrvm::g_log.find(header, pos))
        {
            // Stepping past the header moves the next search on; without it the loop would find
            // the same header forever.
            pos += header.size();
            // The message ends where the source position starts. Without that tail, substr gets
            // npos as its length and takes the rest of the log. A message may itself end in a
            // newline, which is why many expected texts have the closing bracket after one.
            const size_t end = scrvm::g_log.find(": (file", pos);
            messages.push_back(scrvm::g_log.substr(pos, end == std::string::npos ? end : end - pos));
        }
        std::string out;
        size_t next = 0;
        // Walks the summary line by line. A last line without a newline still counts, and an empty
        // summary gives an empty result, so a quiet script compares equal to "".
        for (size_t pos = 0; pos < summary.size();)
        {
            size_t end = summary.find('\n', pos);
            if (end == std::string::npos)
                end = summary.size();
            const std::string line = summary.substr(pos, end - pos);
            pos = end + 1;
            // Errors are paired by order: the first ERR line gets the first message, the second
            // the next. Once the messages run out, a line is passed on unchanged. A script that
            // logs a line starting with "ERR " itself would use up a message and shift the rest.
            if (line.compare(0, 4, "ERR ") == 0 && next < messages.size())
                out += "ERR [" + messages[next++] + "]\n";
            else
                out += line + "\n";
        }
        return out;
    }

    // The commands queued for single players, as "<client>:<text>".
    static std::vector<std::string> PlayerCommands()
    {
        // Nothing is filtered out here, so a command queued for anyone else also shows up and
        // breaks an exact comparison. That is how the tests prove a command went to one player
        // alone.
        std::vector<std::string> out;
        for (int i = 0; i < testsvring::Count(); ++i)
            out.push_back(std::to_string(testsvring::Get(i)->clientNum) + ":" + testsvring::Get(i)->text);
        return out;
    }
    // The reliable commands sent to every client.
    static std::vector<std::string> BroadcastCommands()
    {
        std::vector<std::string> out;
        for (int i = 0; i < testsvring::Count(); ++i)
        {
            const testsvring::Queued *sent = testsvring::Get(i);
            // A command for everyone has no client pointer. Those sent with another reliable value
            // are left out.
            if (!sent->client && sent->reliable == 1)
                out.push_back(sent->text);
        }
        return out;
    }
    static std::vector<GameEntity *> Events()
    {
        std::vector<GameEntity *> out;
        // An event entity carries ET_EVENTS plus the event number as its type, so the comparison
        // catches any event. The loop variable is a reference, which keeps the collected pointers
        // aimed at g_entities itself, so callers can free them.
        for (GameEntity &ent : g_entities)
            if (ent.inUse && ent.s.eType >= ET_EVENTS)
                out.push_back(&ent);
        return out;
    }
    // The event's payload is an array of integer words, some of which hold the bits of a float.
    // Copying the bytes reads such a word back without converting the integer's value.
    static float Word(const GameEntity *ent, int word)
    {
        float f;
        memcpy(&f, &ent->s.lerp.u.anonymous.data[word], sizeof(f));
        return f;
    }
    // The keys are client numbers written as text. A key that is absent reads as an empty string,
    // so comparing with "" checks that nothing was stored for that client.
    static std::string Key(int index, const char *key) { return Info_ValueForKey(Configstring(index).c_str(), key); }
};

// The expected strings pin the unit changes. Script seconds become whole milliseconds by cutting,
// not rounding: 1.2345 gives 1234 and 0.0009 gives 0. In the setblur and setdoublevision commands
// the time comes before the strength, the reverse of the script's argument order.
TEST_F(ScrVisualsTest, OverlayCommandsGoToThePlayerAlone)
{
    Player(1, "Bob");
    struct Case
    {
        const char *call;
        const char *command;
    } cases[] = {
        {"setblur(2.5, 1.2345)", "1:A 1234 2.500000 0 1"},
        {"startfadingblur(0.5, 0.0009)", "1:| 0 0.500000"},
        {"setdoublevision(3, 2)", "1:4 2000 3.000000"},
        {"setwaterdrops(7)", "1:0 7"},
        {"setwaterdrops(0)", "1:0 0"},
        {"setburn(1.5)", "1:W 1500"},
        {"setelectrified(0)", "1:( 0"},
        {"settransported(0.25)", "1:) 250"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        // Starting the ring again drops the previous case's command, so the one-element comparison
        // below sees this call alone.
        testsvring::Listen();
        EXPECT_EQ("", Run(std::string("getent(1) ") + c.call + ";"));
        EXPECT_EQ(std::vector<std::string>{c.command}, PlayerCommands());
    }
}

// A refused call must report its error and queue nothing. Two kinds of non-player are tried:
// entity 40, which has no client, and entity 2, which has one but is not in use, so a check of the
// client pointer alone would not pass. The startfadingblur cases expect the same text as setblur.
TEST_F(ScrVisualsTest, OverlayMethodsRefuseBadValuesAndNonPlayers)
{
    Ent(40);
    g_entities[2].client = &g_clients[2];   // a client record but not in use
    struct Case
    {
        const char *call;
        const char *log;
    } cases[] = {
        {"p setblur(1, -0.1)", "ERR [Time must be positive]\n"},
        {"p setblur(-1, 1)", "ERR [Blur value must be greater than 0]\n"},
        {"p startfadingblur(-1, 1)", "ERR [Blur value must be greater than 0]\n"},
        {"p setdoublevision(1, -1)", "ERR [Time must be positive]\n"},
        {"p setdoublevision(-1, 1)", "ERR [Double vision value must be greater than 0]\n"},
        {"p setwaterdrops(-1)", "ERR [Count must be either zero, or a positive number]\n"},
        {"p setburn(-1)", "ERR [Time must be positive]\n"},
        {"p setelectrified(-1)", "ERR [Time must be positive]\n"},
        {"p settransported(-1)", "ERR [Time must be positive]\n"},
        {"getent(40) setblur(1, 1)", "ERR [setblur() called on an invalid client entity.\n]\n"},
        {"getent(40) startfadingblur(1, 1)", "ERR [setblur() called on an invalid client entity.\n]\n"},
        {"getent(2) setdoublevision(1, 1)", "ERR [setdoublevision() called on an invalid client entity.\n]\n"},
        {"getent(40) setwaterdrops(1)", "ERR [setwaterdrops() called on an invalid client entity.\n]\n"},
        {"getent(40) setburn(1)", "ERR [setburn() called on an invalid client entity.\n]\n"},
        {"getent(40) setelectrified(1)", "ERR [setelectrified() called on an invalid client entity.\n]\n"},
        {"getent(40) settransported(1)", "ERR [settransported() called on an invalid client entity.\n]\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        testsvring::Listen();
        EXPECT_EQ(c.log, Run(std::string(c.call) + ";"));
        EXPECT_TRUE(PlayerCommands().empty());
    }
}

TEST_F(ScrVisualsTest, WaterPlopAndGravityGoToEveryClient)
{
    // The plop's numbers are written with two decimals, so 3.126 becomes 3.13, while the gravity
    // direction is normalized first: (0, 0, -10) is sent as 0 0 -1.
    EXPECT_EQ("", Run("waterplop((1.5, -2, 3.126), 4, 0.5);\nsetphysicsgravitydir((0, 0, -10));"));
    EXPECT_EQ((std::vector<std::string>{"$ 1.50 -2.00 3.13 4 0.50", "2 0 0 -1"}), BroadcastCommands());
    testsvring::Listen();
    // Exactly three arguments are accepted; two and four are both refused, and neither sends a
    // command.
    EXPECT_EQ("ERR [waterplop() called with wrong params.\n]\n", Run("waterplop((1, 2, 3), 4);"));
    EXPECT_EQ("ERR [waterplop() called with wrong params.\n]\n", Run("waterplop((1, 2, 3), 4, 5, 6);"));
    EXPECT_TRUE(BroadcastCommands().empty());
}

TEST_F(ScrVisualsTest, TanningAndWetnessEventsNameTheEntity)
{
    Ent(40, 100, 200, 300);
    struct Case
    {
        const char *args;
        // The first argument is clamped to 0..1, scaled by 127 and cut: 0.5 gives 63.5, stored as
        // 63, and 0.999 gives 126. A positive second argument adds 128, so 1.5 with 7 gives 127 +
        // 128 = 255. A second argument of -3 adds nothing.
        int parm;
    } wetness[] = {
        {"1.5, 7", 255}, {"0.5, 1", 128 + 63}, {"-1, 0", 0}, {"1, 0", 127}, {"0, -3", 0}, {"0.999, 1", 128 + 126},
    };
    for (const Case &c : wetness)
    {
        SCOPED_TRACE(c.args);
        EXPECT_EQ("", Run(std::string("getent(40) setwetness(") + c.args + ");"));
        const std::vector<GameEntity *> events = Events();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(ET_EVENTS + EV_SETWETNESS, events[0]->s.eType);
        EXPECT_EQ(c.parm, events[0]->s.eventParm);
        // The event sits at the world origin although entity 40 stands at (100, 200, 300), so this
        // number is what ties it to its entity.
        EXPECT_EQ(40, events[0]->s.otherEntityNum);
        EXPECT_EQ(0.0f, events[0]->currentOrigin.x) << "at the world origin";
        // Freed so that the count of one in the next round covers that round's event alone.
        G_FreeEntity(events[0]);
    }
    EXPECT_EQ("", Run("p starttanning();"));
    const std::vector<GameEntity *> events = Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(ET_EVENTS + EV_TANNING, events[0]->s.eType);
    EXPECT_EQ(0, events[0]->s.otherEntityNum);
    EXPECT_EQ(0.0f, events[0]->currentOrigin.z);
}

// With the surface at 80, an origin at height 30 is 50 deep. An origin at 100 lies above the
// surface and gives 0, not -20. The water record is global, so it is reset before use, and the
// second reset covers the case without water.
TEST_F(ScrVisualsTest, DepthInWaterIsTheSurfaceAboveTheOriginOrNothing)
{
    R_ResetStandInWater();
    R_GetStandInWater()->height = 80.0f;
    Ent(40, 10, 20, 30);
    Ent(41, 10, 20, 100);
    EXPECT_EQ("50 0\n", Run("log(getent(40) depthinwater(), getent(41) depthinwater());"));
    R_ResetStandInWater();
    EXPECT_EQ("0\n", Run("log(getent(40) depthinwater());")) << "no water";
}

// The payload holds the scale in word 0 and the radius in word 1, both as floats, and the duration
// in word 2 as integer milliseconds. Each event is freed before the next call because every step
// expects exactly one.
TEST_F(ScrVisualsTest, EarthquakeCarriesScaleRadiusAndDuration)
{
    Player(1, "Bob");
    EXPECT_EQ("", Run("earthquake(0.3, 1.0006, (10, 20, 30), 500);"));
    std::vector<GameEntity *> events = Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(ET_EVENTS + EV_EARTHQUAKE, events[0]->s.eType);
    EXPECT_EQ(0.3f, Word(events[0], 0));
    EXPECT_EQ(500.0f, Word(events[0], 1));
    EXPECT_EQ(1001, events[0]->s.lerp.u.anonymous.data[2]) << "rounded to the nearest ms";
    EXPECT_EQ(30.0f, events[0]->currentOrigin.z);
    EXPECT_EQ(0u, events[0]->clientMask[0]);
    G_FreeEntity(events[0]);

    EXPECT_EQ("", Run("earthquake(0.3, 1, (0, 0, 0), 500, getent(1));"));
    events = Events();
    ASSERT_EQ(1u, events.size());
    // A set bit hides the event from that client. With bit 1 alone clear, the first word is
    // 0xfffffffd, and the second word is fully set because player 1 has no bit there. A mask of
    // zero shows the event to everyone.
    EXPECT_EQ(0xfffffffdu, events[0]->clientMask[0]) << "hidden from all but player 1";
    EXPECT_EQ(0xffffffffu, events[0]->clientMask[1]);
    G_FreeEntity(events[0]);

    Ent(40);
    EXPECT_EQ("", Run("earthquake(0.3, 1, (0, 0, 0), 500, getent(40));"));
    events = Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(0u, events[0]->clientMask[0]) << "an entity that is no player hides it from nobody";
    G_FreeEntity(events[0]);

    // An undefined fifth argument acts as if it had been left out: no error, and no client is
    // masked.
    EXPECT_EQ("", Run("earthquake(0.3, 1, (0, 0, 0), 500, undefined);"));
    events = Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(0u, events[0]->clientMask[0]);
}

TEST_F(ScrVisualsTest, EarthquakeValidatesEvenWhenShakesAreOff)
{
    struct Case
    {
        const char *args;
        const char *log;
    } cases[] = {
        {"0, 1, (0, 0, 0), 10", "ERR [Scale must be greater than 0]\n"},
        {"1, 0.0004, (0, 0, 0), 10", "ERR [duration must be greater than 0]\n"},
        {"1, 1, (0, 0, 0), 0", "ERR [Radius must be greater than 0]\n"},
        {"1, 0.0005, (0, 0, 0), 10", ""},
    };
    for (bool enabled : {true, false})
    {
        // The same errors are expected for both settings, so the arguments must be checked before
        // the dvar is looked at. Turning shakes off only drops the event.
        Dvar_SetBoolByName("g_earthquakeEnable", enabled);
        for (const Case &c : cases)
        {
            SCOPED_TRACE(c.args);
            EXPECT_EQ(c.log, Run(std::string("earthquake(") + c.args + ");"));
            const std::vector<GameEntity *> events = Events();
            // The condition covers the whole "enabled and no error expected" part: one event if
            // shakes are on and the call is valid, otherwise none.
            EXPECT_EQ(enabled && !*c.log ? 1u : 0u, events.size());
            for (GameEntity *ent : events)
                G_FreeEntity(ent);
        }
    }
}

// ---------------------------------------------------------------------------
// Vision sets

TEST_F(ScrVisualsTest, VisionSetFunctionsWriteEveryClientsKey)
{
    // The stored value is the set's name or mode, a space and the time in milliseconds. The time
    // is rounded, so 0.0004 gives 0 and 0.0006 gives 1, and a call without one uses 1000.
    struct Case
    {
        const char *call;
        int index;
        const char *value;
    } cases[] = {
        {"visionsetnaked(\"cheat_bw\", 0.0004)", 1416, "cheat_bw 0"},
        {"visionsetnaked(\"cheat_bw\")", 1416, "cheat_bw 1000"},
        {"visionsetnight(\"night-1\", 2.5)", 1417, "night-1 2500"},
        {"visionsetvampire(3, 0.0006)", 2995, "3 1"},
        {"visionsetberserker(1)", 2996, "1 1000"},
        {"visionsetlaststand(\"laststand\", 0.5)", 2997, "laststand 500"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ("", Run(std::string(c.call) + ";"));
        for (const char *key : {"0", "1", "2", "3"})
            EXPECT_EQ(c.value, Key(c.index, key)) << key;
        // The functions fill keys 0 to 3 without this test adding players for them. Key 4 must
        // stay absent, which pins the number of client slots written.
        EXPECT_EQ("", Key(c.index, "4"));
    }
}

// Every client's key must fit one config string: a set whose info string
// would not is refused whole and the config string is left as it was (cut
// on its next read, the last client's value would be another set's name).
TEST_F(ScrVisualsTest, AVisionSetNameTooLongForEveryClientsKeyIsRefusedWhole)
{
    // Four pairs "\\<n>\\<name> 1000" fill 1023 characters at 247.
    for (const int length : {247, 248, 1000, 2000})
    {
        // A pair takes three characters for the two backslashes and the digit, then the name, then
        // five for " 1000". At 247 that is 255 a pair and 1020 for four, which fits in 1023. At
        // 248 it is 1024, one too many.
        SCOPED_TRACE(length);
        const std::string name(length, 'v');
        // Both sets are made in one run so that the refused call has an earlier value to preserve.
        // Finding "before" under all four keys afterwards shows that no key was partly updated.
        const std::string log = Run("visionsetnaked(\"before\", 1);\nvisionsetnaked(\"" + name + "\", 1);");
        if (length <= 247)
        {
            EXPECT_EQ("", log);
            for (const char *key : {"0", "1", "2", "3"})
                EXPECT_EQ(name + " 1000", Key(1416, key)) << key;
            continue;
        }
        EXPECT_EQ("ERR [config string 1416 cannot hold the value for its clients (at most 1023 characters)]\n", log);
        for (const char *key : {"0", "1", "2", "3"})
            EXPECT_EQ("before 1000", Key(1416, key)) << key;
    }
}

// A method replaces the caller's key and leaves the others: key 0 still holds what the function
// wrote for everyone, while key 2 has the caller's own set. In the night string, which no function
// call filled, key 0 stays absent.
TEST_F(ScrVisualsTest, VisionSetMethodsWriteTheCallersKey)
{
    Player(2, "Cy");
    EXPECT_EQ("", Run("visionsetnaked(\"base\", 0);\ngetent(2) visionsetnaked(\"mine\", 1.25);\n"
                      "getent(2) visionsetnight(\"dark\");\ngetent(2) visionsetvampire(2, 0);\n"
                      "getent(2) visionsetberserker(5, 3);"));
    EXPECT_EQ("base 0", Key(1416, "0"));
    EXPECT_EQ("mine 1250", Key(1416, "2"));
    EXPECT_EQ("dark 1000", Key(1417, "2"));
    EXPECT_EQ("", Key(1417, "0"));
    EXPECT_EQ("2 0", Key(2995, "2"));
    EXPECT_EQ("5 3000", Key(2996, "2"));
    // The set is made again in the same run because each run starts with empty config strings. The
    // next line relies on that too: player 0 reads an empty name although "base" was stored
    // earlier. Only the name comes back, without the time.
    EXPECT_EQ("mine\n", Run("getent(2) visionsetnaked(\"mine\", 1.25); log(getent(2) getvisionsetnaked());"));
    EXPECT_EQ("[]\n", Run("log(\"[\" + p getvisionsetnaked() + \"]\");")) << "no set yet";
}

// The value ends in a one-byte marker that moves on by 2 with each call, so repeating the same
// arguments still changes the config string. Being odd, the marker can never be the terminator
// (0), a quote (34) or the backslash (92) that separates info string pairs.
TEST_F(ScrVisualsTest, LastStandMethodChangesOnEveryCall)
{
    std::vector<std::string> values;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ("", Run("p visionsetlaststand(\"down\", 1);"));
        values.push_back(Key(2997, "0"));
    }
    for (const std::string &value : values)
    {
        // Four characters for the name, a space, "1000", another space and the marker make 11,
        // with the marker at index 10.
        ASSERT_EQ(11u, value.size()) << value;
        EXPECT_EQ("down 1000 ", value.substr(0, 10));
        EXPECT_EQ(1, value[10] & 1) << "the marker is odd";
    }
    EXPECT_NE(values[0], values[1]);
    EXPECT_NE(values[1], values[2]);
    // The casts keep the difference right when the marker is above 127, where a signed char would
    // be negative.
    EXPECT_EQ(2, (uint8_t)values[1][10] - (uint8_t)values[0][10]);
}

TEST_F(ScrVisualsTest, FirstClientsCollectibleKeepsTheNakedSet)
{
    // One bit in the first client's collectibles blocks the naked set for everybody, even when
    // another player's method asks for it. No error is raised.
    g_clients[0].ps.collectibles = 0x2;
    Player(1, "Bob");
    EXPECT_EQ("", Run("visionsetnaked(\"a\", 1);\ngetent(1) visionsetnaked(\"b\", 1);\nvisionsetnight(\"c\", 1);"));
    EXPECT_EQ("", Configstring(1416));
    EXPECT_EQ("c 1000", Key(1417, "1")) << "only the naked set is kept";
    // Every bit except that one is set, so the set going through shows that the other collectibles
    // do not block it.
    g_clients[0].ps.collectibles = ~0x2;
    EXPECT_EQ("", Run("getent(1) visionsetnaked(\"b\", 1);"));
    EXPECT_EQ("b 1000", Key(1416, "1"));
}

// Each call takes one or two arguments, so none and three both give the usage text. The texts do
// not always use the script's own name for the builtin: setexpfog on a non-player is reported as
// setexponentialfog, for instance. Search for the text, not the call, when changing one.
TEST_F(ScrVisualsTest, VisionSetUsageAndInvalidClientTexts)
{
    Ent(40);
    struct Case
    {
        const char *call;
        const char *log;
    } cases[] = {
        {"visionsetnaked()", "ERR [USAGE: VisionSetNaked( <visionset name>, <transition time> )\n]\n"},
        {"visionsetnight(\"a\", 1, 2)", "ERR [USAGE: VisionSetNight( <visionset name>, <transition time> )\n]\n"},
        {"visionsetvampire()", "ERR [USAGE: VisionSetVampire( <mode>, <transition time> )\n]\n"},
        {"visionsetberserker()", "ERR [USAGE: VisionSetBerserker( <mode>, <transition time> )\n]\n"},
        {"visionsetlaststand()", "ERR [USAGE: CS_VISIONSET_LASTSTAND( <visionset name>, <transition time> )\n]\n"},
        {"p visionsetnaked()", "ERR [USAGE: player VisionSetNaked( <visionset name>, <transition time> )\n]\n"},
        {"p visionsetnight()", "ERR [USAGE: player VisionSetNight( <visionset name>, <transition time> )\n]\n"},
        {"p visionsetvampire()", "ERR [USAGE: player VisionSetVampire( <mode>, <transition time> )\n]\n"},
        {"p visionsetberserker(1, 2, 3)", "ERR [USAGE: player VisionSetBerserker( <mode>, <transition time> )\n]\n"},
        {"p visionsetlaststand()", "ERR [USAGE: player visionsetlaststand( <visionset name>, <transition time> )\n]\n"},
        {"getent(40) visionsetnaked(\"a\")", "ERR [visionsetnaked() called on an invalid client entity.\n]\n"},
        {"getent(40) getvisionsetnaked()", "ERR [getvisionsetnaked() called on an invalid client entity.\n]\n"},
        {"getent(40) visionsetnight(\"a\")", "ERR [visionsetnight() called on an invalid client entity.\n]\n"},
        {"getent(40) visionsetvampire(1)", "ERR [VisionSetVampire() called on an invalid client entity.\n]\n"},
        {"getent(40) visionsetberserker(1)", "ERR [VisionSetBerserker() called on an invalid client entity.\n]\n"},
        {"getent(40) visionsetlaststand(\"a\")", "ERR [visionsetlaststand() called on an invalid client entity.\n]\n"},
        {"getent(40) setexpfog(0, 1, 0, 0, 0, 0)", "ERR [setexponentialfog() called on an invalid client entity.\n]\n"},
        {"getent(40) setvolfog(0, 1, 0, 0, 0, 0, 0, 0)",
         "ERR [setvolumetricfog() called on an invalid client entity.\n]\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.log, Run(std::string(c.call) + ";"));
    }
}

// ---------------------------------------------------------------------------
// Fog

TEST_F(ScrVisualsTest, FogRecordsGoUnderTheClientsKeys)
{
    Player(1, "Bob");
    EXPECT_EQ("", Run("setexpfog(100, 400, 0.5, 0.25, 1, 2.5);"));
    // The record is start distance, 1 / halfway distance, 1 / halfway height, base height, the
    // three colors and the time in milliseconds. Here 1 / 400 = 0.0025, and exponential fog has no
    // height part, so both height fields are 0.
    EXPECT_EQ("100 0.0025 0 0 0.5 0.25 1 2500", Key(9, "0"));
    EXPECT_EQ("", Key(9, "1")) << "the function sets the first player's fog only";

    EXPECT_EQ("", Run("getent(1) setexpfog(0, 2, 0, 0, 0, 0.0004);"));
    EXPECT_EQ("0 0.5 0 0 0 0 0 0", Key(9, "1"));
    EXPECT_EQ("", Key(9, "0"));

    EXPECT_EQ("", Run("setvolfog(10, 100, 4, -50, 1, 1, 1, 1);"));
    for (const char *key : {"0", "1", "2", "3"})
        EXPECT_EQ("10 0.01 0.25 -50 1 1 1 1000", Key(9, key)) << key;

    // The function runs first and the method then replaces key 1 only. A halfway height of 0.5 is
    // stored as 0, not as its inverse 2.
    EXPECT_EQ("", Run("setvolfog(10, 100, 4, 0, 1, 1, 1, 1);\ngetent(1) setvolfog(0, 1, 0.5, 8, 0, 0, 0, 0);"));
    EXPECT_EQ("0 1 0 8 0 0 0 0", Key(9, "1")) << "a halfway height below 1 gives no height falloff";
    EXPECT_EQ("10 0.01 0.25 0 1 1 1 1000", Key(9, "0"));
}

TEST_F(ScrVisualsTest, FogIsNotStoredWhileASavedGameLoads)
{
    // While loadType is 2 all four calls succeed quietly but leave the config string empty. The
    // hook sets the value ahead of the script.
    beforeRun = [] { level.loadType = 2; };
    EXPECT_EQ("", Run("setexpfog(1, 2, 0, 0, 0, 0);\nsetvolfog(1, 2, 3, 4, 0, 0, 0, 0);\n"
                      "p setexpfog(1, 2, 0, 0, 0, 0);\np setvolfog(1, 2, 3, 4, 0, 0, 0, 0);"));
    EXPECT_EQ("", Configstring(9));
    EXPECT_EQ("ERR [setVolFog: transition time must be >= 0 seconds]\n", Run("setvolfog(1, 2, 3, 4, 0, 0, 0, -1);"))
        << "still checked";
    beforeRun = [] { level.loadType = 1; };
    EXPECT_EQ("", Run("setexpfog(1, 2, 0, 0, 0, 0);"));
    EXPECT_EQ("1 0.5 0 0 0 0 0 0", Key(9, "0"));
}

// Both argument counts, one too few and one too many, give the usage text, and the function and
// method forms share it. A halfway distance of 0 is refused, since the record stores its inverse,
// but a halfway height of 0 is allowed. Color limits are inclusive. The volumetric start distance
// expects the exponential fog's text.
TEST_F(ScrVisualsTest, FogErrors)
{
    const std::string expUsage = "ERR [Incorrect number of parameters\nUSAGE: setExpFog(<startDist>, <halfwayDist>, "
                                 "<red>, <green>, <blue>, <transition time>)\n]\n";
    const std::string volUsage = "ERR [Incorrect number of parameters\nUSAGE: setVolFog(<startDist>, <halfwayDist>, "
                                 "<halfwayHeight>, <baseHeight>, <red>, <green>, <blue>, <transition time>)\n]\n";
    struct Case
    {
        const char *call;
        std::string log;
    } cases[] = {
        {"setexpfog(0, 1, 0, 0, 0)", expUsage},
        {"p setexpfog(0, 1, 0, 0, 0, 0, 0)", expUsage},
        {"setvolfog(0, 1, 0, 0, 0, 0, 0)", volUsage},
        {"p setvolfog(0, 1, 0, 0, 0, 0, 0, 0, 0)", volUsage},
        {"setexpfog(-1, 1, 0, 0, 0, 0)", "ERR [setExpFog: startDist must be greater or equal to 0]\n"},
        {"setvolfog(-1, 1, 0, 0, 0, 0, 0, 0)", "ERR [setExpFog: startDist must be greater or equal to 0]\n"},
        {"setexpfog(0, 0, 0, 0, 0, 0)", "ERR [setExpFog: halfwayDist must be greater than 0]\n"},
        {"p setvolfog(0, 0, 0, 0, 0, 0, 0, 0)", "ERR [setVolFog: halfwayDist must be greater than 0]\n"},
        {"setvolfog(0, 1, -1, 0, 0, 0, 0, 0)", "ERR [setVolFog: halfwayHeight must be greater or equal to 0]\n"},
        {"setexpfog(0, 1, 1.1, 0, 0, 0)",
         "ERR [setExpFog: red/green/blue color components must be in the range [0, 1]]\n"},
        {"p setvolfog(0, 1, 0, 0, 0, 0, -0.1, 0)",
         "ERR [setVolFog: red/green/blue color components must be in the range [0, 1]]\n"},
        {"p setexpfog(0, 1, 0, 0, 0, -0.5)", "ERR [setExpFog: transition time must be >= 0 seconds]\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.log, Run(std::string(c.call) + ";"));
        // A refused call must store nothing, not even a partial record.
        EXPECT_EQ("", Configstring(9));
    }
}

// ---------------------------------------------------------------------------
// Sun and cull distance

TEST_F(ScrVisualsTest, SunAndCullConfigStrings)
{
    // The sun lerp is stored with absolute start and end times, so the clock is fixed: 1.5 s gives
    // 5000 to 6500 and 0.002 s gives 5000 to 5002. Directions are normalized, which turns (2, 0,
    // 0) into 1 0 0. The reset cases set a value first in the same run, so the empty string is the
    // reset's doing.
    level.time = 5000;
    struct Case
    {
        const char *call;
        int index;
        const char *text;
    } cases[] = {
        {"setculldist(2500.5)", 6, "2500.5"},
        {"setsunlight(1, 0.5, 0.25)", 7, "1 0.5 0.25"},
        {"setsunlight(1, 0.5, 0.25); resetsunlight()", 7, ""},
        {"setsundirection((0, 0, -2))", 8, "0 0 -1"},
        {"lerpsundirection((2, 0, 0), (0, 3, 0), 0.002)", 8, "1 0 0 0 1 0 5000 5002"},
        {"lerpsundirection((2, 0, 0), (0, 3, 0), 1.5)", 8, "1 0 0 0 1 0 5000 6500"},
        {"setsundirection((0, 0, -2)); resetsundirection()", 8, ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ("", Run(std::string(c.call) + ";"));
        EXPECT_EQ(c.text, Configstring(c.index));
    }
    // The limit is exclusive: exactly 1 ms is refused and, as the case above shows, 2 ms is
    // accepted.
    EXPECT_EQ("ERR [Lerp time must be greater than 1 ms\n]\n", Run("lerpsundirection((1, 0, 0), (0, 1, 0), 0.001);"));
    EXPECT_EQ("", Configstring(8));
}

TEST_F(ScrVisualsTest, MapSunIsWhatTheWorldSpawnComputed)
{
    // The values are put straight into the level record, so the test covers only the reading. The
    // direction already has length 1 and comes back as it was stored.
    level.sunColor = {0.75f, 0.5f, 0.25f};
    level.sunDirection = {0.0f, 0.6f, -0.8f};
    EXPECT_EQ("3 0.75 0.5 0.25\n0 0.6 -0.8\n", Run("c = getmapsunlight(); log(c.size, c[0], c[1], c[2]);\n"
                                                   "d = getmapsundirection(); log(d[0], d[1], d[2]);"));
}

TEST_F(ScrVisualsTest, SunAndCullArgumentCounts)
{
    // A vector counts as one argument, so setsundirection((1, 0, 0), 1) has two and is refused.
    // The lerp needs its time as a third, and both resets take none.
    for (const char *call : {"setculldist()", "setculldist(1, 2)", "setsunlight(1, 2)", "setsunlight(1, 2, 3, 4)",
                             "resetsunlight(1)", "setsundirection()", "setsundirection((1, 0, 0), 1)",
                             "lerpsundirection((1, 0, 0), (0, 1, 0))", "resetsundirection(1)"})
    {
        SCOPED_TRACE(call);
        EXPECT_EQ("ERR [Incorrect number of parameters\n]\n", Run(std::string(call) + ";"));
    }
}
}   // namespace
