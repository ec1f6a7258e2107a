// The sound methods and sound built-ins through level scripts: entity events
// and loop sounds, the missing-alias rule, music, volume and amplification
// commands to every client, and the ambience config string.
#include "tests/game/scr/g_scr_sound_fx_test_support.h"   // first: it brings the system headers

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Strings = std::vector<std::string>;

// OnEnt writes this number into the script as getent(5) and Ent() indexes g_entities with it, so
// the script and the checks look at the same slot.
const int kEnt = 5;
// One-shot entity sounds are expected to register their alias here, just past the permanent slots.
// The loop and position tests expect index 1 instead, the first permanent slot they fill.
const int kFirstTransient = SOUND_ALIAS_PERMANENT_COUNT;

class ScrSoundTest : public gsoundfxtest::SoundFxScriptTest
{
protected:
    // The body finds the entity in the script variable e. The build callback is handed to Script
    // together with the text, not called here, and it captures by reference, so it is good only
    // while this call runs.
    std::string OnEnt(const std::string &body, const std::function<void(GameEntity &)> &build = [](GameEntity &) {})
    {
        return Script("e = getent(" + std::to_string(kEnt) + ");\n" + body, [&] { build(Thing(kEnt)); });
    }
    static const GameEntity &Ent() { return g_entities[kEnt]; }
    static int LoopIndex() { return Ent().s.loopSound & 0xffff; }
    // The upper half of loopSound is a signed fade in milliseconds. The shift is done unsigned and
    // the result narrowed to 16 bits so that a fade-out reads negative: -2000 is stored as 0xF830
    // and comes back as -2000. The 32 second limit, 32000, fits those 16 bits; 33000 would not.
    static int LoopFade() { return (int16_t)((uint32_t)Ent().s.loopSound >> 16); }
};

TEST_F(ScrSoundTest, PlaySoundAddsItsEventWithTheTransientIndexUnlessTheAliasMustExist)
{
    struct Case
    {
        const char *call;
        // Sets snd_errorOnMissing: when true, an alias that is not loaded raises a script error;
        // when false, it is still given an index and its event is sent.
        bool errorOnMissing;
        bool aliasLoaded;
        const char *log;
        int event;   // EV_NONE: no event
        // True when the call names a notify string, which has to leave the entity's soundNotify
        // nonzero.
        bool notify;
    } cases[] = {
        {"e playsound(\"snd_a\");", false, false, "", EV_SOUND_ALIAS, false},
        {"e playsound(\"snd_a\");", true, false, "ERR unknown sound alias 'snd_a'", EV_NONE, false},
        {"e playsound(\"snd_a\");", true, true, "", EV_SOUND_ALIAS, false},
        {"e playsoundasmaster(\"snd_a\");", false, false, "", EV_SOUND_ALIAS_AS_MASTER, false},
        {"e playsound(\"snd_a\", \"done\"); log(e iswaitingonsound());", false, false, "1", EV_SOUND_ALIAS_NOTIFY,
         true},
        {"e playsoundasmaster(\"snd_a\", \"done\", 1);", false, false, "", EV_SOUND_ALIAS_NOTIFY_AS_MASTER, true},
        {"e playsound(\"snd_a\", \"done\", 0, 1);", false, false, "ERR Sound Error", EV_NONE, false},
        {"log(e iswaitingonsound());", false, false, "0", EV_NONE, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        gsoundfxtest::SetBoolDvar("snd_errorOnMissing", c.errorOnMissing);
        // Clearing before each case keeps the alias loaded by one case from satisfying the
        // missing-alias rule in a later one.
        SND_ClearPhysAliases();
        if (c.aliasLoaded)
        {
            ASSERT_TRUE(SND_AddPhysAlias("SND_A"));   // loaded aliases compare without case
        }
        EXPECT_EQ(c.log, OnEnt(c.call));
        if (c.event == EV_NONE)
        {
            // A refused call must add no event at all, so there is no event slot or config string
            // left to compare.
            EXPECT_EQ(0, Ent().s.eventSequence);
            continue;
        }
        EXPECT_EQ(1, Ent().s.eventSequence);
        EXPECT_EQ(c.event, Ent().s.events[0]);
        EXPECT_EQ(kFirstTransient, Ent().s.eventParms[0]);
        EXPECT_EQ("snd_a", Configstring(CS_SOUND_ALIASES + kFirstTransient));
        EXPECT_EQ(c.notify, Ent().soundNotify != 0);
    }
}

TEST_F(ScrSoundTest, SoundsOnHiddenEntitiesMakeThemSentAndMarkHiddenMovers)
{
    // The mover starts out hidden from clients. Playing the sound has to clear SVF_NOCLIENT, since
    // clients would not be sent the event otherwise, and has to set the 0x10 bit in eFlags.
    EXPECT_EQ("", OnEnt("e playsound(\"snd_a\");", [](GameEntity &e) {
                  e.s.eType = ET_SCRIPTMOVER;
                  e.svFlags = SVF_NOCLIENT;
              }));
    EXPECT_EQ(0, Ent().svFlags & SVF_NOCLIENT);
    EXPECT_EQ(0x10, Ent().s.lerp.eFlags & 0x10);

    EXPECT_EQ("", OnEnt("e playsound(\"snd_a\");", [](GameEntity &e) { e.svFlags = SVF_NOCLIENT; }));
    EXPECT_EQ(0, Ent().s.lerp.eFlags & 0x10) << "only script movers are marked";

    // Both stop calls run in one script, so their events land in slots 0 and 1 in call order.
    // Stopping everything carries no alias and has parameter 0, while stopping snd_b registers
    // that alias like a played one.
    EXPECT_EQ("", OnEnt("e stopsounds(); e stopsound(\"snd_b\");", [](GameEntity &e) { e.svFlags = SVF_NOCLIENT; }));
    EXPECT_EQ(0, Ent().svFlags & SVF_NOCLIENT);
    EXPECT_EQ(EV_STOPSOUNDS, Ent().s.events[0]);
    EXPECT_EQ(0, Ent().s.eventParms[0]);
    EXPECT_EQ(EV_STOP_SOUND_ALIAS, Ent().s.events[1]);
    EXPECT_EQ(kFirstTransient, Ent().s.eventParms[1]);
}

TEST_F(ScrSoundTest, LoopSoundFadesAreZeroToThirtyTwoSeconds)
{
    struct Case
    {
        const char *call;
        const char *log;
        // Expected halves of loopSound, the fade in milliseconds: 1.5 seconds gives 1500. Both
        // limits count as valid, and a refused call leaves both halves 0. The error prints 32.01
        // as 32.009998, the nearest float.
        int index, fade;
    } cases[] = {
        {"e playloopsound(\"loop_a\");", "", 1, 0},
        {"e playloopsound(\"loop_a\", 1.5);", "", 1, 1500},
        {"e playloopsound(\"loop_a\", 32);", "", 1, 32000},
        {"e playloopsound(\"loop_a\", 32.01);",
         "ERR playloopsound: invalid fade value 32.009998. it must be between 0 and 32 seconds.", 0, 0},
        {"e playloopsound(\"loop_a\", -1);",
         "ERR playloopsound: invalid fade value -1.000000. it must be between 0 and 32 seconds.", 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.log, OnEnt(c.call, [](GameEntity &e) { e.svFlags = SVF_NOCLIENT; }));
        EXPECT_EQ(c.index, LoopIndex());
        EXPECT_EQ(c.fade, LoopFade());
        if (c.index)
        {
            EXPECT_EQ("loop_a", Configstring(CS_SOUND_ALIASES + 1)) << "loops take a permanent slot";
            EXPECT_EQ(0, Ent().svFlags & SVF_NOCLIENT);
        }
    }
}

// A fade-out keeps the alias index and stores the time negated, so 2 seconds gives 7 and -2000. A
// time that comes to 0 ms, such as 0.0004 seconds, clears index and fade together.
TEST_F(ScrSoundTest, StopLoopSoundFadesTheLoopOutOrClearsItAtOnce)
{
    struct Case
    {
        const char *call;
        const char *log;
        int index, fade;
    } cases[] = {
        {"e stoploopsound(2);", "", 7, -2000},
        {"e stoploopsound(32);", "", 7, -32000},
        {"e stoploopsound();", "", 0, 0},
        // No time to fade in: the loop stops now rather than playing on.
        {"e stoploopsound(0);", "", 0, 0},
        {"e stoploopsound(0.0004);", "", 0, 0},
        {"e stoploopsound(33);", "ERR stoploopsound: invalid fade value 33.000000. it must be between 0 and 32 seconds.",
         7, 500},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        // Starts with alias 7 under a 500 ms fade-in. Both values are nonzero so that the refused
        // stoploopsound(33) can be seen to change neither.
        EXPECT_EQ(c.log, OnEnt(c.call, [](GameEntity &e) { e.s.loopSound = 500 << 16 | 7; }));
        EXPECT_EQ(c.index, LoopIndex());
        EXPECT_EQ(c.fade, LoopFade());
    }
}

TEST_F(ScrSoundTest, PlaySoundAtPositionSendsAPermanentAliasToEveryClient)
{
    EXPECT_EQ("", Script("playsoundatposition(\"boom\", (10.7, -20, 30));"));
    const GameEntity *carrier = Carrier(EV_SOUND_ALIAS);
    ASSERT_NE(nullptr, carrier);
    // The sound has no entity of its own, so a carrier entity holds the event, and the broadcast
    // flag is what sends it to clients wherever they are. The origin is expected in whole units:
    // 10.7 becomes 10.
    EXPECT_EQ(SVF_BROADCAST, carrier->svFlags & SVF_BROADCAST);
    EXPECT_EQ(1, carrier->s.eventParm);
    EXPECT_EQ("boom", Configstring(CS_SOUND_ALIASES + 1));
    EXPECT_EQ(10.0f, carrier->s.lerp.pos.trBase[0]);

    EXPECT_EQ("ERR playsoundatposition has 1 parameters.  There should be two.",
              Script("playsoundatposition(\"boom\");"));
    EXPECT_EQ(nullptr, Carrier(EV_SOUND_ALIAS));
}

TEST_F(ScrSoundTest, SoundExistsAsksTheLoadedAliasesWithoutCase)
{
    ASSERT_TRUE(SND_AddPhysAlias("Amb_Wind"));
    EXPECT_EQ("1 0", Script("log(soundexists(\"amb_wind\"), soundexists(\"amb_rain\"));"));
}

// With quilletCheat on, music commands are dropped silently unless the call's last optional
// argument is nonzero; soundfade and amplifystop are tried only with it off. Times differ in
// rounding: musicstop(1.2345) sends 1235, rounded, while soundfade's 2.0009 sends 2000, cut off.
// In the name, the quote, backslash and newline are removed, but the semicolon stays.
TEST_F(ScrSoundTest, MusicCommandsAndTheCheatGate)
{
    struct Case
    {
        bool cheat;
        const char *call;
        const char *log;
        Strings sent;
    } cases[] = {
        {false, "musicplay(\"mus_a\");", "", {"o mus_a 1"}},
        {false, "musicplay(\"mus_a\", 3, 0);", "", {"o mus_a 1"}},
        {true, "musicplay(\"mus_a\", 3);", "", {}},
        {true, "musicplay(\"mus_a\", 3, 0);", "", {}},
        {true, "musicplay(\"mus_a\", 3, 1);", "", {"o mus_a 1"}},
        // The name is one word of the command: nothing in it may end the
        // word or start another command.
        {false, "musicplay(\"mus\\\"a\\\\b\\n;c\");", "", {"o musab;c 1"}},
        {false, "musicplay();", "ERR Incorrect number of parameters", {}},
        {false, "musicplay(\"a\", 1, 1, 1);", "ERR Incorrect number of parameters", {}},
        {false, "musicstop();", "", {"p 0"}},
        {false, "musicstop(1.2345);", "", {"p 1235"}},
        {true, "musicstop(2);", "", {}},
        {true, "musicstop(2, 1);", "", {"p 2000"}},
        {false, "musicstop(-0.01);", "ERR musicStop: fade time must be >= 0", {}},
        {false, "musicstop(1, 1, 1);", "ERR Incorrect number of parameters", {}},
        {false, "soundfade(0.5, 2.0009);", "", {"q 0.500000 2000\n"}},
        {false, "soundfade(1);", "", {"q 1.000000 0\n"}},
        {false, "amplifystop();", "", {"R"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        gsoundfxtest::SetBoolDvar("quilletCheat", c.cheat);
        EXPECT_EQ(c.log, Script(c.call));
        // The whole list is compared, so an empty list also proves that a refused or gated call
        // sent nothing.
        EXPECT_EQ(c.sent, Broadcast());
    }
}

TEST_F(ScrSoundTest, AmplifyChecksItsRangesAndVolumesBeforeSending)
{
    struct Case
    {
        const char *args;
        const char *log;
    } cases[] = {
        {"(1, 2, 3), 10, 20, 0.5, 1", ""},
        {"(1, 2, 3), 10, 20", "ERR amplify takes 5 or 6 arguments: called with 3"},
        {"(1, 2, 3), 10, 20, 0.5, 1, -1", "ERR amplify: falloff parameter must be >= 0: -1.000000"},
        {"(1, 2, 3), -1, 20, 0.5, 1", "ERR amplify: min_range parameter must be >= 0: -1"},
        {"(1, 2, 3), 30, 20, 0.5, 1", "ERR amplify: max_range parameter must be >= min_range: 20 >= 30"},
        {"(1, 2, 3), 10, 20, -0.5, 1", "ERR amplify: min_vol parameter must be >= 0: -0.500000"},
        {"(1, 2, 3), 10, 20, 0.75, 0.25", "ERR amplify: max_vol parameter must be >= min_vol: 0.250000 >= 0.750000"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(c.log, Script(std::string("amplify(") + c.args + ");"));
        // An empty expected log marks the accepted call, which sends exactly one command ending in
        // the default falloff of 1. Every refused call must send none, even when its last argument
        // is the bad one.
        EXPECT_EQ(c.log[0] ? Strings{}
                           : Strings{"Q 1.000000 2.000000 3.000000 10 20 0.500000 1.000000 1.000000\n"},
                  Broadcast());
    }
    // Ranges and volumes may be zero and equal to each other, because each maximum only has to be
    // no smaller than its minimum. The sixth argument replaces the default falloff.
    EXPECT_EQ("", Script("amplify((0, 0, 0), 0, 0, 0, 0, 2.5);"));
    EXPECT_EQ(Strings{"Q 0.000000 0.000000 0.000000 0 0 0.000000 0.000000 2.500000\n"}, Broadcast());
}

// The t value is an absolute level time in milliseconds: at 5000, a 1.5 second stop gives 6500,
// and 2.0004 seconds gives 7000 with the fraction dropped. A stop leaves out the n key.
TEST_F(ScrSoundTest, AmbienceIsAConfigStringThatCompletesAtTheLevelTimePlusTheFade)
{
    levelTime = 5000;
    struct Case
    {
        const char *call;
        const char *log;
        const char *ambience;
    } cases[] = {
        {"ambientstop();", "", "t\\5000"},
        {"ambientstop(1.5);", "", "t\\6500"},
        {"ambientplay(\"amb_wind\");", "", "n\\amb_wind\\t\\5000"},
        {"ambientplay(\"amb_wind\", 2.0004);", "", "n\\amb_wind\\t\\7000"},
        {"ambientplay(\"\");", "ERR ambientPlay: alias name cannot be the empty string... use stop or fade version",
         ""},
        {"ambientplay(\"amb_wind\", -1);", "ERR ambientPlay: fade time must be >= 0", ""},
        {"ambientplay();", "ERR Incorrect number of parameters", ""},
        {"ambientstop(-1);", "ERR ambientStop: fade time must be >= 0", ""},
        {"ambientstop(1, 2);", "ERR Incorrect number of parameters", ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.log, Script(c.call));
        // Refused cases follow successful ones and still expect an empty string, so each Script
        // run has to begin with this config string cleared.
        EXPECT_EQ(c.ambience, Configstring(1413));
    }
    gsoundfxtest::SetBoolDvar("snd_errorOnMissing", true);
    EXPECT_EQ("ERR unknown sound alias 'amb_wind'", Script("ambientplay(\"amb_wind\");"));
    EXPECT_EQ("", Configstring(1413));
}

// The ambience is one config string: a name past it is refused as the
// script's error, which sets no ambience, and the script goes on.
TEST_F(ScrSoundTest, AnAmbienceNameTooLongForItsConfigStringIsAScriptError)
{
    levelTime = 5000;
    const std::string name(1100, 'w');
    EXPECT_EQ("ERR ambientPlay: alias name too long (1100 characters)\nafter",
              Script("ambientplay(\"" + name + "\");\nlog(\"after\");"));
    EXPECT_EQ("", Configstring(1413));
}

// A fade as long as a script may give, late in the level, completes at the
// last level time: the level time plus the fade would wrap to a time long
// gone, and the clients would take the ambience as faded already.
TEST_F(ScrSoundTest, AnAmbienceFadePastTheLevelClocksEndCompletesAtItsLastTime)
{
    // In the first case 600000 + 2147483000 is 2148083000, past the int limit of 2147483647, so
    // the limit is stored. The last case reaches 2147483000, which still fits and must be kept
    // exactly, not clamped.
    struct Case
    {
        int levelTime;
        const char *call;
        const char *ambience;
    } cases[] = {
        {600000, "ambientstop(2147483);", "t\\2147483647"},
        {600000, "ambientplay(\"amb_wind\", 2147483);", "n\\amb_wind\\t\\2147483647"},
        {2147483000, "ambientplay(\"amb_wind\", 1);", "n\\amb_wind\\t\\2147483647"},
        {2147482000, "ambientstop(1);", "t\\2147483000"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        levelTime = c.levelTime;
        EXPECT_EQ("", Script(c.call));
        EXPECT_EQ(c.ambience, Configstring(1413));
    }
}
}   // namespace
