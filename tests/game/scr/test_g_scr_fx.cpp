// The effect built-ins through level scripts: effect registration, one-shot
// effects and their orientation, effects on tags and their shared slots,
// looping and placed effect entities, blood impacts and exploder commands.
#include "tests/game/scr/g_scr_sound_fx_test_support.h"   // first: it brings the system headers

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Strings = std::vector<std::string>;

// Tag slots are numbered from 1, so slot n lives at configstring kFirstTagSlot - 1 + n; an event
// parameter of 3 therefore names configstring 2389.
const int kFirstTagSlot = 2387;

class ScrFxTest : public gsoundfxtest::SoundFxScriptTest
{
protected:
    // The body with the effects "smoke" (id 1) and "fire" (id 2) loaded.
    std::string WithEffects(const std::string &body, const std::function<void()> &build = [] {})
    {
        // The two names are set before the caller's build runs, so a test can add entities or more
        // configstrings on top of them. The lambda holds build by reference, which is good for the
        // length of this call and no longer.
        return Script(body, [&] {
            SV_SetConfigstring(CS_EFFECTS + 1, "smoke");
            SV_SetConfigstring(CS_EFFECTS + 2, "fire");
            build();
        });
    }
    // The components are compared as plain numbers with no wrap at 360, so an expectation must use
    // the form the game stores: 270 passes where the equal angle -90 would fail. The looping and
    // placed effect tests also use it to compare positions.
    static void ExpectAngles(const Vec3 &expected, const float *angles)
    {
        EXPECT_NEAR(expected.x, angles[0], 0.01f);
        EXPECT_NEAR(expected.y, angles[1], 0.01f);
        EXPECT_NEAR(expected.z, angles[2], 0.01f);
    }
};

TEST_F(ScrFxTest, LoadFxRegistersNamesRelativeToTheFxFolder)
{
    // While this flag is set, loadfx may give out new ids; once it is cleared below, a name has to
    // be among the loaded effects already.
    initializingWhileRunning = true;
    EXPECT_EQ("ERR effect name should start after the 'fx' folder.", Script("loadfx(\"fx/smoke/thick\");"));
    EXPECT_EQ("", Configstring(CS_EFFECTS + 1));
    // The third name differs from the first in case alone and gets id 1 again, so lookups ignore
    // case. The configstring keeps the spelling that came first.
    EXPECT_EQ("1 2 1", Script("log(loadfx(\"smoke/thick\"), loadfx(\"fire/big\"), loadfx(\"Smoke/Thick\"));"));
    EXPECT_EQ("smoke/thick", Configstring(CS_EFFECTS + 1));

    initializingWhileRunning = false;
    EXPECT_EQ("2", WithEffects("log(loadfx(\"fire\"));")) << "a loaded effect is found after the start";
    EXPECT_EQ("ERR loadFx must be called before any wait statements in the level script, or on an already loaded "
              "effect",
              WithEffects("loadfx(\"water\");"));
    // Ids 1 and 2 are taken by WithEffects, so 3 is where "water" would have gone; the refusal
    // must leave it empty.
    EXPECT_EQ("", Configstring(CS_EFFECTS + 3));
}

TEST_F(ScrFxTest, PlayFxSendsAnEventCarrierPointingTheEffect)
{
    struct Case
    {
        // An empty log means the call is accepted and an event carrier is expected. With an error
        // text no carrier may exist, and the angles are not looked at.
        const char *call;
        const char *log;
        // Pitch, yaw and roll in degrees. With no direction given the effect points straight up,
        // which is pitch 270. Neither vector has to be of unit length, and the up vector need not
        // be square to the forward one: for forward (2, 0, 0) and up (1, 0, 1) the part of up
        // along forward drops out, which leaves (0, 0, 1) and no roll.
        Vec3 angles;
    } cases[] = {
        {"playfx(2, (10.5, 20, 30));", "", {270, 0, 0}},
        {"playfx(2, (10.5, 20, 30), (0, 1, 0));", "", {0, 90, 0}},
        {"playfx(2, (10.5, 20, 30), (1, 0, 0), (0, 0, 1));", "", {0, 0, 0}},
        {"playfx(2, (10.5, 20, 30), (2, 0, 0), (1, 0, 1));", "", {0, 0, 0}},
        {"playfx(2, (10.5, 20, 30), (1, 0, 0), (0, 1, 0));", "", {0, 0, -90}},
        {"playfx(196, (0, 0, 0));", "ERR Scr_PlayFX: invalid effect id 196", {}},
        {"playfx(0, (0, 0, 0));", "ERR Scr_PlayFX: invalid effect id 0", {}},
        {"playfx(2);", "ERR Incorrect number of parameters", {}},
        {"playfx(2, (0, 0, 0), (1, 0, 0), (0, 0, 1), 1);", "ERR Incorrect number of parameters", {}},
        {"playfx(2, (0, 0, 0), (0, 0, 0));", "ERR playFx called with (0 0 0) forward direction (effect = fire)", {}},
        {"playfx(2, (0, 0, 0), (1, 0, 0), (0, 0, 0));", "ERR playFx called with (0 0 0) up direction (effect = fire)",
         {}},
        // Parallel however long the forward given.
        {"playfx(2, (0, 0, 0), (2, 0, 0), (-3, 0, 0));",
         "ERR forward and up vectors are the same direction or exact opposite directions", {}},
        {"playfx(2, (0, 0, 0), (0, 0, 0.5), (0, 0, 4));",
         "ERR forward and up vectors are the same direction or exact opposite directions", {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.log, WithEffects(c.call));
        const GameEntity *carrier = Carrier(EV_PLAY_FX);
        if (c.log[0])
        {
            // A refused call must stop before the carrier is made, or clients would get an event
            // for an effect the script was told had failed.
            EXPECT_EQ(nullptr, carrier);
            continue;
        }
        ASSERT_NE(nullptr, carrier);
        EXPECT_EQ(2, carrier->s.eventParm);
        // The script asked for 10.5 and the carrier holds 10: the origin of the event is cut to
        // whole units.
        EXPECT_EQ(10.0f, carrier->s.lerp.pos.trBase[0]);
        ExpectAngles(c.angles, carrier->s.lerp.apos.trBase);
    }
    // Id 0 names no loaded effect, yet the zero direction is what gets reported, with a fixed text
    // in place of the effect's name.
    EXPECT_EQ("ERR spawnFx called with (0 0 0) forward direction (effect = not successfully loaded)",
              WithEffects("spawnfx(0, (0, 0, 0), (0, 0, 0));"));
}

TEST_F(ScrFxTest, EffectsOnTagsShareOneSlotPerEffectAndTag)
{
    // The slot text is the effect id in three digits followed by the tag in lower case, so
    // "tag_flash" and "TAG_Flash" with effect 1 both become "001tag_flash". Four calls thus fill
    // three slots, in the order of first use.
    const std::string log = WithEffects("a = getent(5); b = getent(6); c = getent(7);\n"
                                        "playfxontag(1, a, \"tag_flash\");\n"
                                        "playfxontag(1, b, \"TAG_Flash\");\n"
                                        "playfxontag(2, a, \"tag_flash\");\n"
                                        "playfxontag(1, c, \"tag_origin\");",
                                        [this] {
                                            Modelled(5, "gun");
                                            Modelled(6, "gun");
                                            // A model without the bone still plays on its origin.
                                            Modelled(7, "rig");
                                        });
    EXPECT_EQ("", log);
    EXPECT_EQ("001tag_flash", Configstring(kFirstTagSlot));
    EXPECT_EQ("002tag_flash", Configstring(kFirstTagSlot + 1));
    EXPECT_EQ("001tag_origin", Configstring(kFirstTagSlot + 2));
    const GameEntity &a = g_entities[5];
    const GameEntity &b = g_entities[6];
    const GameEntity &c = g_entities[7];
    // Entity 5 was used twice, with effects 1 and 2 on the same tag, so it queued two events,
    // whose parameters are slots 1 and 2.
    EXPECT_EQ(2, a.s.eventSequence);
    EXPECT_EQ(EV_PLAY_FX_ON_TAG, a.s.events[0]);
    EXPECT_EQ(1, a.s.eventParms[0]);
    EXPECT_EQ(2, a.s.eventParms[1]);
    EXPECT_EQ(EV_PLAY_FX_ON_TAG, b.s.events[0]);
    EXPECT_EQ(1, b.s.eventParms[0]) << "the second entity uses the same slot";
    EXPECT_EQ(3, c.s.eventParms[0]);
}

TEST_F(ScrFxTest, PlayFxOnTagRefusals)
{
    struct Case
    {
        // The name with a quote is escaped twice: C++ leaves a backslash and a quote in the script
        // text, and the script reads those as one quote character inside the string.
        const char *call;
        const char *log;
    } cases[] = {
        {"playfxontag(196, a, \"tag_flash\");", "ERR effect id 196 is invalid"},
        {"playfxontag(1, a);", "ERR Incorrect number of parameters"},
        {"playfxontag(1, bare, \"tag_origin\");", "ERR cannot play fx on entity with no model"},
        {"playfxontag(1, a, \"tag_\\\"flash\");", "ERR cannot use \" characters in tag names"},
        {"playfxontag(1, a, \"tag_lid\");", "ERR tag 'tag_lid' does not exist on entity with model 'gun'"},
        {"playfxontag(1, a, \"tag_nowhere\");", "ERR tag 'tag_nowhere' does not exist on entity with model 'gun'"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.log, WithEffects(std::string("a = getent(5); bare = getent(6);\n") + c.call, [this] {
                      Modelled(5, "gun");
                      Thing(6);
                  }));
        // A refusal has to come before both side effects: no event on the entity, and no slot
        // spent in the table that is shared by the whole level.
        EXPECT_EQ(0, g_entities[5].s.eventSequence);
        EXPECT_EQ("", Configstring(kFirstTagSlot));
    }
}

// A missing tag on an entity whose model has no display object yet: in
// developer mode the console says so before the refusal.
TEST_F(ScrFxTest, AMissingTagOnAnEntityWithoutItsDisplayObjectSaysNoModelInDeveloperMode)
{
    // The global pointer itself is swapped, not just its value, so it must be put back at the end.
    // The checks in between are the kind that carry on after a failure, so that line is reached.
    const Dvar *saved = developer;
    developer = Dvar_RegisterInt("developer", 0, 0, 2, 0, "Enable development options");
    for (int mode : {1, 0})
    {
        SCOPED_TRACE(mode);
        Dvar_SetInt(developer, mode, DVAR_SOURCE_INTERNAL);
        // Without this the line printed in mode 1 would still be in the buffer and would make the
        // pass for mode 0 fail.
        testconsole::g_console.clear();
        const std::string log = WithEffects("a = getent(7); playfxontag(1, a, \"tag_flash\");",
                                            [] { Thing(7).model = (uint16_t)G_ModelIndex("gun"); });
        EXPECT_EQ("ERR tag 'tag_flash' does not exist on entity with model 'gun'", log);
        EXPECT_EQ(mode ? 1 : 0, (int)(testconsole::g_console.find("no model.\n") != std::string::npos))
            << testconsole::g_console;
    }
    developer = saved;
}

TEST_F(ScrFxTest, AFullTableOfEffectsOnTagsEndsTheLevel)
{
    const testerrors::Raised raised = testerrors::RaiseOf([&] {
        // Slots 1 to 255 are filled with distinct names of effect 2, so the search for
        // "001tag_origin" finds neither a match nor an empty slot. The tag itself is valid on the
        // model, which leaves the full table as the one reason to fail.
        WithEffects("a = getent(5); playfxontag(1, a, \"tag_origin\");", [this] {
            Modelled(5, "gun");
            for (int slot = 1; slot < 256; ++slot)
                SV_SetConfigstring(kFirstTagSlot - 1 + slot, va("002tag_%d", slot));
        });
    });
    // The level's script state went with the error.
    levelUp = false;
    EXPECT_EQ(ERR_DROP, raised.code);
    // The number in the message is the base of the table, one below kFirstTagSlot. The escape ends
    // after two digits because G is not a hex digit.
    EXPECT_EQ("\x15G_FindConfigstringIndex: overflow (2386): '001tag_origin'", raised.message);
    EXPECT_EQ(0, g_entities[5].s.eventSequence);
}

TEST_F(ScrFxTest, LoopedAndPlacedEffectEntities)
{
    levelTime = 4000;
    // The looping entity is created before triggerfx refuses it, so it is still there to be
    // inspected below. This one run checks both the refusal and the fields playloopedfx fills in.
    EXPECT_EQ("ERR entity wasn't created with 'newFx'",
              WithEffects("e = playloopedfx(2, 0.2496, (1, 2, 3), 900, (0, 0, 1)); triggerfx(e);"));
    const GameEntity *loop = nullptr;
    for (int i = MAX_GAME_CLIENTS; i < level.num_entities; ++i)
        if (g_entities[i].inUse && g_entities[i].s.eType == ET_LOOP_FX)
            loop = &g_entities[i];
    ASSERT_NE(nullptr, loop);
    EXPECT_EQ(2, loop->s.un1);
    // Seconds become rounded milliseconds: 0.2496 s is 249.6 ms and is stored as 250, where
    // cutting off the fraction would give 249.
    EXPECT_EQ(250, loop->s.lerp.u.loopFx.period);
    EXPECT_EQ(900.0f, loop->s.lerp.u.loopFx.cullDist);
    ExpectAngles({270, 0, 0}, loop->s.lerp.apos.trBase);
    ExpectAngles({1, 2, 3}, loop->s.lerp.pos.trBase);
    EXPECT_EQ(TR_STATIONARY, loop->s.lerp.pos.trType);
    EXPECT_EQ(0, loop->s.time2);

    // 0.0004 s is 0.4 ms, which is below the smallest period of one millisecond.
    EXPECT_EQ("ERR playLoopedFx called with repeat < 0.001 seconds", WithEffects("playloopedfx(2, 0.0004, (0, 0, 0));"));
    EXPECT_EQ("ERR Incorrect number of parameters", WithEffects("playloopedfx(2, 1);"));
    EXPECT_EQ("ERR playLoopedFx called with (0 0 0) up direction (effect = fire)",
              WithEffects("playloopedfx(2, 1, (0, 0, 0), 0, (1, 0, 0), (0, 0, 0));"));

    struct Case
    {
        const char *trigger;
        // Without a time the trigger takes the current level time, 4000 as set above. A given time
        // is absolute and not added to it: 1.2346 s becomes 1235, not 5235.
        int time2;
    } cases[] = {{"triggerfx(e);", 4000}, {"triggerfx(e, 1.2346);", 1235}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.trigger);
        EXPECT_EQ("", WithEffects(std::string("e = spawnfx(1, (4, 5, 6));") + c.trigger));
        const GameEntity *placed = nullptr;
        for (int i = MAX_GAME_CLIENTS; i < level.num_entities; ++i)
            if (g_entities[i].inUse && g_entities[i].s.eType == ET_FX)
                placed = &g_entities[i];
        ASSERT_NE(nullptr, placed);
        EXPECT_EQ(1, placed->s.un1);
        EXPECT_EQ(c.time2, placed->s.time2);
        ExpectAngles({4, 5, 6}, placed->s.lerp.pos.trBase);
        ExpectAngles({270, 0, 0}, placed->s.lerp.apos.trBase);
    }
    EXPECT_EQ("ERR Incorrect number of parameters", WithEffects("e = spawnfx(1, (4, 5, 6)); triggerfx();"));
}

TEST_F(ScrFxTest, BloodImpactsComeOnlyFromActors)
{
    // Entity 5 needs no more than a non-null pointer here to count as an actor. The bytes hold no
    // real actor state, so a case that depends on the actor's fields would need a proper record.
    static uint8_t actorRecord[16];
    struct Case
    {
        // Both a plain entity and a number in place of an entity give 0 without a script error; a
        // missing argument does raise one.
        const char *call;
        const char *log;
        bool carrier;
    } cases[] = {
        {"log(bloodimpact(getent(5), 3));", "1", true},
        {"log(bloodimpact(getent(6), 3));", "0", false},
        {"log(bloodimpact(7, 3));", "0", false},
        {"bloodimpact(getent(5));", "ERR Incorrect number of parameters", false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.log, Script(c.call, [] {
                      Thing(5).actor = reinterpret_cast<Actor *>(actorRecord);
                      Thing(6);
                  }));
        const GameEntity *carrier = Carrier(EV_BLOOD_IMPACTS);
        EXPECT_EQ(c.carrier, carrier != nullptr);
        if (!carrier)
            continue;
        // The carrier has no field of its own for the victim, so the entity number travels in
        // trTime and the second argument in eventParm.
        EXPECT_EQ(5, carrier->s.lerp.pos.trTime);
        EXPECT_EQ(3, carrier->s.eventParm);
    }
}

TEST_F(ScrFxTest, ExplodersAndBlockerVisibility)
{
    // Activation broadcasts the id and deactivation the same id negated, under one command letter.
    // With no blocker in the level the visibility between the two points is the full 1.
    EXPECT_EQ("1", Script("activateclientexploder(7); deactivateclientexploder(7);"
                          "log(getfxvisibility((0, 0, 0), (100, 0, 0)));"));
    EXPECT_EQ((Strings{"@ 7", "@ -7"}), Broadcast());
}

// Deactivation sends the id negated: the int range's lowest id has no int
// negation, and goes out as the number it is.
TEST_F(ScrFxTest, DeactivatingTheLowestExploderIdSendsItsNegation)
{
    // The expression gives -2147483648, whose negation is one more than an int can hold; -3 shows
    // the ordinary case beside it.
    EXPECT_EQ("", Script("deactivateclientexploder(-2147483647 - 1); deactivateclientexploder(-3);"));
    EXPECT_EQ((Strings{"@ 2147483648", "@ 3"}), Broadcast());
}
}   // namespace
