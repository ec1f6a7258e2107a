// The player methods that send commands to the player's own client, through
// level scripts: menus, reverb and channel volumes, local sounds, client
// dvars and printed messages, with the exact command texts and kinds.
#include "tests/game/scr/g_scr_sound_fx_test_support.h"   // first: it brings the system headers

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Strings = std::vector<std::string>;

// Also the entity number that the scripts fetch as p, and the first word of each command text that
// To() builds.
const int kPlayer = 2;

// Wraps a short script body so that it runs with p as the player, and writes the expected commands
// in the form in which ClientCommands() returns them.
class ScrClientCmdsTest : public gsoundfxtest::SoundFxScriptTest
{
protected:
    // The body with p the player in slot kPlayer (connected unless the
    // connection state is given).
    std::string OnPlayer(const std::string &body, int connected = 2,
                         const std::function<void()> &build = [] {})
    {
        // The player's slot is in the game, so that commands that may be
        // dropped reach its ring too.
        const testsvring::ActiveSlot slot(kPlayer);
        // The connection state is written after Player() has set up the slot, so the value given
        // here wins. build() comes last and can add to or change what was prepared.
        return Script("p = getent(" + std::to_string(kPlayer) + ");\n" + body, [&] {
            Player(kPlayer, "Ann").client->connected = connected;
            build();
        });
    }
    // The recorded form is client number, kind, text: To("t 1") gives "2 1 t 1". Kind 0 marks the
    // commands that may be dropped, used below for local sounds and printed messages.
    static std::string To(const std::string &text, int type = 1)
    {
        return std::to_string(kPlayer) + " " + std::to_string(type) + " " + text;
    }
};

TEST_F(ScrClientCmdsTest, MenusOpenOnlyForAConnectedPlayer)
{
    // The menu is not precached here either, yet the call returns 0 without an error: the
    // connection is tested before the menu's name.
    EXPECT_EQ("0", OnPlayer("log(p openmenu(\"pause\"));", 1));
    EXPECT_EQ(Strings{}, ClientCommands()) << "nothing for a player still connecting";
    EXPECT_EQ("0", OnPlayer("log(p openmenunomouse(\"pause\"));", 1));
    EXPECT_EQ(Strings{}, ClientCommands());
    // No menu is precached here: a connected player's menu must be.
    EXPECT_EQ("ERR Menu 'pause' was not precached", OnPlayer("p openmenu(\"pause\");"));
    EXPECT_EQ(Strings{}, ClientCommands());
    // A precached menu goes by its slot among the precached ones, its name
    // compared without case.
    const auto precached = [] {
        // These two strings are the first and second menu slots, so the numbers sent are 2658 -
        // 2658 = 0 for "main" and 2659 - 2658 = 1 for "pause".
        SV_SetConfigstring(2658, "main");
        SV_SetConfigstring(2659, "pause");
    };
    EXPECT_EQ("1", OnPlayer("log(p openmenu(\"Pause\"));", 2, precached));
    EXPECT_EQ(Strings{To("t 1")}, ClientCommands());
    // The same command letter as openmenu; the extra 1 at the end tells the client to go without
    // the mouse.
    EXPECT_EQ("1", OnPlayer("log(p openmenunomouse(\"main\"));", 2, precached));
    EXPECT_EQ(Strings{To("t 0 1")}, ClientCommands());

    EXPECT_EQ("", OnPlayer("p closemenu(); p closeingamemenu();"));
    EXPECT_EQ((Strings{To("u"), To("L")}), ClientCommands());
}

TEST_F(ScrClientCmdsTest, ReverbAndChannelVolumeCommands)
{
    // One script call, the log it should leave and the commands it should send. Rows that end in
    // an error send nothing. Left-out numbers take defaults: reverb levels of 1 and 0.5, and a
    // fade of 0. The priority names become numbers: 1 and 2 for reverb, 2 to 4 for channel
    // volumes.
    struct Case
    {
        const char *call;
        const char *log;
        Strings sent;
    } cases[] = {
        {"p setreverb(\"snd_enveffectsprio_level\", \"hall\");", "", {To("r 1 \"hall\" 1 0.5 0")}},
        {"p setreverb(\"snd_enveffectsprio_shellshock\", \"room\", 0.25, 0.75, 2);", "",
         {To("r 2 \"room\" 0.25 0.75 2")}},
        // The room type is the quoted word: nothing in it may end it.
        {"p setreverb(\"snd_enveffectsprio_level\", \"a\\\"; quit\\\\\\n\");", "", {To("r 1 \"a; quit\" 1 0.5 0")}},
        {"p setreverb(\"snd_enveffectsprio_level\");", "ERR Incorrect number of parameters", {}},
        {"p setreverb(\"level\", \"hall\");",
         "ERR priority must be 'snd_enveffectsprio_level' or 'snd_enveffectsprio_shellshock'", {}},
        {"p deactivatereverb(\"snd_enveffectsprio_shellshock\", 1.5);", "", {To("D 2 1.5")}},
        {"p deactivatereverb(\"snd_enveffectsprio_level\");", "", {To("D 1 0")}},
        {"p deactivatereverb();", "ERR Incorrect number of parameters", {}},
        {"p setchannelvolumes(\"snd_busvolprio_holdbreath\", \"unregistered\");", "", {To("E 2 0 0")}},
        {"p setchannelvolumes(\"snd_busvolprio_shellshock\", \"pain\", 0.5);", "", {To("E 4 2 0.5")}},
        {"p setchannelvolumes(\"snd_busvolprio_pain\", \"\");", "", {To("E 3 0 0")}},
        {"p setchannelvolumes(\"snd_busvolprio_pain\");", "ERR Incorrect number of parameters", {}},
        {"p setchannelvolumes(\"snd_channelvolprio_pain\", \"pain\");",
         "ERR priority must be 'snd_channelvolprio_holdbreath', 'snd_channelvolprio_pain', or "
         "'snd_channelvolprio_shellshock'",
         {}},
        {"p deactivatechannelvolumes(\"snd_busvolprio_pain\", 2);", "", {To("F 3 2")}},
        {"p deactivatechannelvolumes(\"snd_busvolprio_holdbreath\");", "", {To("F 2 0")}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        // "pain" stands in the second shell shock slot, hence the 2 in "E 4 2 0.5". A name found
        // in no slot, or an empty one, is sent as 0.
        EXPECT_EQ(c.log, OnPlayer(c.call, 2, [] {
                      SV_SetConfigstring(CS_SHELLSHOCKS + 1, "default");
                      SV_SetConfigstring(CS_SHELLSHOCKS + 2, "pain");
                  }));
        EXPECT_EQ(c.sent, ClientCommands());
    }
    // Slot 3 is the next one after those filled above, where a newly registered name would show.
    EXPECT_EQ("", Configstring(CS_SHELLSHOCKS + 3)) << "an unknown shell shock is not registered";
}

TEST_F(ScrClientCmdsTest, LocalSoundsGoUnreliablyAndMayAskForTheirEnd)
{
    // The 64 in the command is the alias's offset in the sound configstrings, where the name is
    // then found. Without a notify name the player isn't waiting on a sound.
    EXPECT_EQ("0", OnPlayer("p playlocalsound(\"ui_click\"); log(p iswaitingonsound());"));
    EXPECT_EQ(Strings{To("s 64", 0)}, ClientCommands());
    EXPECT_EQ("ui_click", Configstring(CS_SOUND_ALIASES + 64));

    // Asking for a notify adds the entity number, 2, to the command. The third argument, 1, ends
    // up in soundNotifyKeep.
    EXPECT_EQ("1", OnPlayer("p playlocalsound(\"ui_click\", \"clicked\", 1); log(p iswaitingonsound());"));
    EXPECT_EQ(Strings{To("s 64 2", 0)}, ClientCommands()) << "the player's entity reports the end";
    EXPECT_EQ(1, g_entities[kPlayer].soundNotifyKeep);

    // One argument too many is refused before anything is sent.
    EXPECT_EQ("ERR Sound Error", OnPlayer("p playlocalsound(\"ui_click\", \"clicked\", 1, 2);"));
    EXPECT_EQ(Strings{}, ClientCommands());

    // The same call as the first one now fails: with this dvar on, an alias that isn't loaded is
    // an error instead of being sent by its number.
    gsoundfxtest::SetBoolDvar("snd_errorOnMissing", true);
    EXPECT_EQ("ERR unknown sound alias 'ui_click'", OnPlayer("p playlocalsound(\"ui_click\");"));
    EXPECT_EQ(Strings{}, ClientCommands());
}

TEST_F(ScrClientCmdsTest, StopLocalSoundNeedsALoadedAlias)
{
    // Unlike playlocalsound, this raises the error without snd_errorOnMissing being set.
    EXPECT_EQ("ERR unknown sound alias 'ui_click'", OnPlayer("p stoplocalsound(\"ui_click\");"));
    EXPECT_EQ(Strings{}, ClientCommands());
    // With the alias loaded, the identical script succeeds, and its command goes as kind 1, unlike
    // the one that starts a sound.
    ASSERT_TRUE(SND_AddPhysAlias("ui_click"));
    EXPECT_EQ("", OnPlayer("p stoplocalsound(\"ui_click\");"));
    EXPECT_EQ(Strings{To("k 64")}, ClientCommands());
}

TEST_F(ScrClientCmdsTest, ClientDvarValuesStayOneQuotedWord)
{
    // A double quote and character 146 turn into an apostrophe, while backslashes, newlines and
    // tabs are dropped: a\b, newline, c, tab, d arrives as abcd. Names are refused instead of
    // altered. A bad name in a later pair, such as "b c", holds back the whole command, including
    // the valid first pair.
    struct Case
    {
        const char *call;
        const char *log;
        Strings sent;
    } cases[] = {
        {"p setclientdvar(\"cg_hint\", \"plain\");", "", {To("v cg_hint \"plain\"")}},
        {"p setclientdvar(\"cg_hint\", 12);", "", {To("v cg_hint \"12\"")}},
        {"p setclientdvar(\"cg_hint\", \"say \\\"hi\\\"\");", "", {To("v cg_hint \"say 'hi'\"")}},
        {"p setclientdvar(\"cg_hint\", \"it\" + chr(146) + \"s\");", "", {To("v cg_hint \"it's\"")}},
        {"p setclientdvar(\"cg_hint\", \"a\\\\b\\nc\" + chr(9) + \"d\");", "", {To("v cg_hint \"abcd\"")}},
        // A localized value keeps the separators the client reads it by.
        {"p setclientdvar(\"cg_hint\", &\"GAME_HINT\", \"x\\\"y\");", "", {To("v cg_hint \"GAME_HINT\x15x'y\"")}},
        {"p setclientdvar(\"cg hint\", \"plain\");", "ERR Dvar cg hint has an invalid dvar name", {}},
        {"p setclientdvar(\"cg_hint\\\" 1; quit\", \"plain\");",
         "ERR Dvar cg_hint\" 1; quit has an invalid dvar name",
         {}},
        // No name would make the command's first word the value.
        {"p setclientdvar(\"\", \"cg_hint\");", "ERR Dvar  has an invalid dvar name", {}},
        {"p setclientdvar(\"cg_hint\");", "ERR parameter 2 does not exist", {}},
        {"p setclientdvars(\"a\", 1, \"b\", \"x\\\"y\\\\\");", "", {To("v a \"1\" b \"x'y\"")}},
        {"p setclientdvars(\"a\", 1, \"b\");",
         "ERR Not enough parameters to setclientdvar() - must be an even number of parameters (dvar, value, dvar, "
         "value, etc.)",
         {}},
        {"p setclientdvars(\"a\", 1, \"b c\", 2);", "ERR Dvar b c has an invalid dvar name", {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.log, OnPlayer(c.call));
        EXPECT_EQ(c.sent, ClientCommands());
    }
}

TEST_F(ScrClientCmdsTest, PrintedMessagesGoToThePlayerAlone)
{
    EXPECT_EQ("", OnPlayer("p iprintln(\"hello \", 3); p iprintlnbold(\"bold\");"));
    // The 3 is written as \x33 and "bold" as a separate literal because a hex escape takes in
    // every hex digit after it: \x153 or \x15b would be read as one character.
    EXPECT_EQ((Strings{To("f \"\x15hello \x15\x33\"", 0), To("g \"\x15" "bold\"", 0)}), ClientCommands());
}

TEST_F(ScrClientCmdsTest, TheMethodsNeedAPlayer)
{
    // Entity 5 is in the game but has no player behind it, so the method fails before sending a
    // command.
    EXPECT_EQ("ERR entity 5 is not a player", Script("e = getent(5); e closemenu();", [] { Thing(5); }));
    EXPECT_EQ(Strings{}, ClientCommands());
}
}   // namespace
