// User commands on the wire: the per-packet key, what each change costs and
// which form carries it, round trips of command sequences, the repairs of
// values a command can not hold, and the command a packet starts from.
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "gameshared/bg_records.h"
#include "net/net.h"
#include "tests/net/test_delta_env.h"
#include "tests/support/test_console.h"
#include "tests/support/test_random.h"

namespace
{
using deltatest::Written;

// Three sizes of one command. The table in EachChangeTakesTheFormThatCarriesIt ties each change to
// the form that must carry it, so moving a field between forms means changing that table too.
enum Form
{
    // Only the time follows the old command; the other values are taken over unchanged.
    FORM_COPY,
    // Carries changes to movement, pitch, yaw, the move and input values and button 0x1.
    FORM_SHORT,
    // Needed as soon as another button, the weapon, the offhand, the roll, or the melee or select
    // values change.
    FORM_LONG,
};

// Which form the writer chose, read from the bits after the time.
Form FormOf(Written &w, int key)
{
    // Works on a reader of its own, so the test can still decode the same message from its start
    // afterwards.
    Msg r = w.Reader();
    // A set bit means the time fits in one byte, a clear bit that all 32 bits follow. Neither this
    // bit nor the time is mixed with the key here, so both are skipped without it.
    if (MSG_ReadBits(&r, 1))
        MSG_ReadByte(&r);
    else
        MSG_ReadLong(&r);
    // Form bits are sent xored with the key's lowest bit, so a bit equal to that one stands for a
    // plain 0. With key 1, a raw 1 here means copy; with key 0, a raw 0 does.
    if (MSG_ReadBits(&r, 1) == (key & 1))
        return FORM_COPY;
    // This bit exists only when the copy bit said no; a plain 0 is the short form, a plain 1 the
    // long one.
    return MSG_ReadBits(&r, 1) == (key & 1) ? FORM_SHORT : FORM_LONG;
}

UserCmd BaseCommand()
{
    UserCmd cmd;
    // The tests compare whole structs with memcmp, so padding and spare bytes need a known value
    // too.
    memset(&cmd, 0, sizeof(cmd));
    cmd.serverTime = 120000;
    // These two buttons let the melee values (0x4) and the select values (0x10000) travel. Without
    // them set here, the melee and select cases of the form table would not come back changed.
    cmd.buttons = 0x4 | 0x10000;
    cmd.angles[0] = 1200;
    cmd.angles[1] = 64000;
    cmd.angles[2] = 5;
    cmd.weapon = 12;
    cmd.offHandIndex = 3;
    cmd.forwardmove = 127;
    cmd.rightmove = -128;
    cmd.moveValues[0] = 4;
    cmd.moveValues[1] = -4;
    for (int i = 0; i < 5; ++i)
        cmd.inputValues[i] = (int16_t)(100 * i - 200);
    cmd.meleeChargeYaw = 90.0f;   // a whole 65536th of a turn, so it comes back exactly
    cmd.meleeChargeDist = 40;
    cmd.selectValues[0] = 7;
    cmd.selectValues[1] = -7;
    return cmd;
}

std::string Captured(const UserCmd &from, UserCmd *cmd)
{
    // Cleared first, so the returned text belongs to this one repair and an empty string proves
    // that nothing was printed.
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    MSG_RepairUsercmd(&from, cmd);
    Sys_SetConsoleCapture(nullptr);
    return testconsole::g_console;
}

// Both values of the lowest bit, which flips the form bits, and keys with the top bit set, which
// are negative as int.
const int kKeys[] = {0, 1, (int)0x9e3779b9, (int)0x80000000, -1};

TEST(UsercmdTest, KeyHashesAtMostThirtyTwoCharacters)
{
    const std::string text = "cs 12 \"some long reliable command text that goes on\"";
    EXPECT_EQ(MSG_UsercmdKey(0x1234567, 77, text.c_str()), 0x1234567 ^ 77 ^ Com_HashKey(text.c_str(), 32));
    EXPECT_EQ(MSG_UsercmdKey(5, 6, text.c_str()), MSG_UsercmdKey(5, 6, text.substr(0, 32).c_str()));
    std::string changed = text;
    // The last character that is hashed. The text is 52 long, so both this edge and the next one
    // lie inside it.
    changed[31] = 'X';
    EXPECT_NE(MSG_UsercmdKey(5, 6, text.c_str()), MSG_UsercmdKey(5, 6, changed.c_str()));
    changed = text;
    changed[32] = 'X';
    // Index 32 is the first character past the limit, so changing it must leave the key as it was.
    EXPECT_EQ(MSG_UsercmdKey(5, 6, text.c_str()), MSG_UsercmdKey(5, 6, changed.c_str()));
    // Without a text the hash adds nothing and only the two numbers are xored: 5 ^ 6 is 3.
    EXPECT_EQ(MSG_UsercmdKey(5, 6, nullptr), 5 ^ 6);
}

// Every change arrives whole, in the form that carries it; a change the
// short form can not carry takes the long one.
TEST(UsercmdTest, EachChangeTakesTheFormThatCarriesIt)
{
    struct Case
    {
        const char *name;
        void (*change)(UserCmd *);
        Form form;
        // Short time: 1 flag bit, 8 time bits and 1 copy bit make 10. Full time: 1 + 32 + 1 make
        // 34.
        int bits;   // 0: not checked
    } cases[] = {
        {"later time alone", [](UserCmd *) {}, FORM_COPY, 10},
        {"time 300 ms later", [](UserCmd *c) { c->serverTime += 300 - 16; }, FORM_COPY, 34},
        {"earlier time", [](UserCmd *c) { c->serverTime -= 100; }, FORM_COPY, 34},
        {"forward move", [](UserCmd *c) { c->forwardmove = 3; }, FORM_SHORT, 0},
        {"held attack", [](UserCmd *c) { c->buttons |= 1; }, FORM_SHORT, 0},
        {"pitch", [](UserCmd *c) { c->angles[0] = 33; }, FORM_SHORT, 0},
        {"yaw", [](UserCmd *c) { c->angles[1] = 65535; }, FORM_SHORT, 0},
        {"input short 28", [](UserCmd *c) { c->inputValues[0] = -32768; }, FORM_SHORT, 0},
        {"move byte 25", [](UserCmd *c) { c->moveValues[0] = 100; }, FORM_SHORT, 0},
        {"move byte 26", [](UserCmd *c) { c->moveValues[1] = -100; }, FORM_SHORT, 0},
        {"input short 32", [](UserCmd *c) { c->inputValues[2] = 9; }, FORM_SHORT, 0},
        {"input short 36", [](UserCmd *c) { c->inputValues[4] = 32767; }, FORM_SHORT, 0},
        {"button 0x2", [](UserCmd *c) { c->buttons |= 2; }, FORM_LONG, 0},
        {"top button 1 << 27", [](UserCmd *c) { c->buttons |= 1 << 27; }, FORM_LONG, 0},
        {"weapon", [](UserCmd *c) { c->weapon = 127; }, FORM_LONG, 0},
        {"offhand", [](UserCmd *c) { c->offHandIndex = 0; }, FORM_LONG, 0},
        {"roll", [](UserCmd *c) { c->angles[2] = 40000; }, FORM_LONG, 0},
        {"melee yaw", [](UserCmd *c) { c->meleeChargeYaw = -45.0f; }, FORM_LONG, 0},
        {"melee distance", [](UserCmd *c) { c->meleeChargeDist = 255; }, FORM_LONG, 0},
        {"select bytes 52, 53", [](UserCmd *c) { c->selectValues[0] = -1, c->selectValues[1] = 99; }, FORM_LONG, 0},
        {"everything", [](UserCmd *c) { c->buttons = 0x0fffffff, c->weapon = 1, c->forwardmove = 0; }, FORM_LONG, 0},
    };
    for (const Case &c : cases)
    {
        for (int key : kKeys)
        {
            SCOPED_TRACE(std::string(c.name) + ", key " + std::to_string(key));
            const UserCmd from = BaseCommand();
            UserCmd to = from;
            // Applied before the change, which is why the 300 ms case adds 300 - 16. A step of 300
            // does not fit the byte, and neither does the earlier time, 16 - 100 = -84.
            to.serverTime += 16;
            c.change(&to);
            Written w;
            MSG_WriteDeltaUsercmd(&w.msg, key, &from, &to);
            EXPECT_EQ(FormOf(w, key), c.form);
            if (c.bits)
            {
                EXPECT_EQ(w.Bits(), c.bits);
            }
            Msg r = w.Reader();
            UserCmd got;
            MSG_ReadDeltaUsercmd(&r, key, &from, &got);
            EXPECT_FALSE(r.overflowed);
            // The reader must use up the message exactly; otherwise the next command in a packet
            // would start at the wrong place.
            EXPECT_EQ(r.readCount, w.msg.curSize);
            // got starts uninitialised, so this also shows that the reader fills the whole struct,
            // spare bytes included.
            EXPECT_EQ(memcmp(&got, &to, sizeof(got)), 0);
        }
    }
}

// Values a command carries only with their button keep the old command's
// values without it; bytes no form carries always do.
TEST(UsercmdTest, ValuesWithoutTheirButtonStayOld)
{
    const UserCmd from = BaseCommand();
    UserCmd to = from;
    to.serverTime += 50;
    // Clearing both buttons is itself a change that must arrive, while the values that hang on
    // them must not.
    to.buttons &= ~(0x4 | 0x10000);
    to.meleeChargeYaw = 10.0f;
    to.meleeChargeDist = 1;
    to.selectValues[0] = 1;
    to.spare24 = 9;
    to.spare45[3] = 9;
    Written w;
    MSG_WriteDeltaUsercmd(&w.msg, 77, &from, &to);
    Msg r = w.Reader();
    UserCmd got;
    MSG_ReadDeltaUsercmd(&r, 77, &from, &got);
    EXPECT_EQ(got.buttons, to.buttons);
    EXPECT_EQ(got.meleeChargeYaw, from.meleeChargeYaw);
    EXPECT_EQ(got.meleeChargeDist, from.meleeChargeDist);
    EXPECT_EQ(got.selectValues[0], from.selectValues[0]);
    EXPECT_EQ(got.spare24, from.spare24);
    EXPECT_EQ(got.spare45[3], from.spare45[3]);
}

// A packet's commands, each against the one before, under random keys; the
// reader ends where the writer did.
TEST(UsercmdTest, RandomCommandSequencesComeBack)
{
    for (int round = 0; round < 200; ++round)
    {
        testrandom::Random rng = testrandom::Stream(20261229, "usercmd sequence", (uint32_t)round);
        const int key = (int)rng.Next();
        std::vector<UserCmd> cmds(1 + rng.Below(8));
        UserCmd prev = BaseCommand();
        // A start anywhere in the 32-bit range lets the times of a sequence run across the wrap.
        prev.serverTime = (int)rng.Next();
        for (UserCmd &c : cmds)
        {
            c = prev;
            // Added as unsigned because signed overflow is undefined. Three steps in four stay
            // below 256 and fit the byte form; the fourth may be any distance.
            c.serverTime = (int)((uint32_t)c.serverTime + (rng.Below(4) ? rng.Below(256) : rng.Next()));
            // Each bit switches one group of changes, so a command may change several groups or
            // none. Buttons have to be drawn first, because the melee and select groups test the
            // new buttons. The masks and limits keep to what the wire holds: 28 button bits, 16
            // angle bits, and weapon and offhand below 128.
            const uint32_t what = rng.Next();
            if (what & 1)
                c.buttons = (int)(rng.Next() & 0x0fffffff);
            if (what & 2)
                c.angles[rng.Below(3)] = (int)(rng.Next() & 0xffff);
            if (what & 4)
                c.weapon = (uint8_t)rng.Below(128), c.offHandIndex = (uint8_t)rng.Below(128);
            if (what & 8)
                c.forwardmove = (int8_t)rng.Next(), c.rightmove = (int8_t)rng.Next();
            if (what & 16)
                c.moveValues[rng.Below(2)] = (int8_t)rng.Next();
            if (what & 32)
                c.inputValues[rng.Below(5)] = (int16_t)rng.Next();
            // Values carried only with their buttons change only with them, as
            // a client's do, so both ends keep the same old command.
            if ((what & 64) && (c.buttons & 0x4))
                c.meleeChargeYaw = (float)(int16_t)rng.Next() * (360.0f / 65536.0f),
                c.meleeChargeDist = (uint8_t)rng.Next();
            if ((what & 128) && (c.buttons & 0x10000))
                c.selectValues[rng.Below(2)] = (int8_t)rng.Next();
            prev = c;
        }

        Written w;
        // The sequence was grown from BaseCommand, so the first old command must be it as well,
        // apart from the time. Otherwise a melee or select value could differ while its button is
        // up, and it would never arrive.
        UserCmd from = BaseCommand();
        from.serverTime = (int)((uint32_t)cmds[0].serverTime - 20u);
        const UserCmd first = from;
        for (const UserCmd &c : cmds)
        {
            // All commands go into one message back to back, under a single key.
            MSG_WriteDeltaUsercmd(&w.msg, key, &from, &c);
            from = c;
        }
        Msg r = w.Reader();
        from = first;
        for (size_t i = 0; i < cmds.size(); ++i)
        {
            SCOPED_TRACE("round " + std::to_string(round) + ", command " + std::to_string(i));
            UserCmd got;
            MSG_ReadDeltaUsercmd(&r, key, &from, &got);
            EXPECT_EQ(memcmp(&got, &cmds[i], sizeof(got)), 0);
            // The decoded command becomes the next base, as on a real receiver, so an error in one
            // command carries on into those after it.
            from = got;
        }
        EXPECT_FALSE(r.overflowed);
        EXPECT_EQ(r.readCount, w.msg.curSize);
    }
}

// The ends compute the key apart: a reader with another key gets another
// command out of the same bits (the key is what makes a replayed or forged
// packet useless).
TEST(UsercmdTest, AnotherKeyGarblesTheCommand)
{
    const UserCmd from = BaseCommand();
    UserCmd to = from;
    to.serverTime += 16;
    to.buttons |= 0x2;
    to.angles[0] = 2000;
    to.weapon = 20;
    // Each value flips a single key bit. Flipping bit 0 turns the form bits around: the key here
    // is even, so the changed command sends a raw 1, which the odd key reads as copy, and the old
    // buttons, pitch and weapon come out.
    for (int other : {0x1, 0x100, 0x10000})
    {
        SCOPED_TRACE(other);
        const int key = 0x5a5a5a5a;
        Written w;
        MSG_WriteDeltaUsercmd(&w.msg, key, &from, &to);
        Msg r = w.Reader();
        UserCmd got;
        MSG_ReadDeltaUsercmd(&r, key ^ other, &from, &got);
        EXPECT_NE(memcmp(&got, &to, sizeof(got)), 0);
    }
}

TEST(UsercmdTest, ImpossibleValuesAreRepairedFromTheOldCommand)
{
    struct Case
    {
        const char *name;
        void (*spoil)(UserCmd *);
        const char *message;
    } cases[] = {
        {"buttons", [](UserCmd *c) { c->buttons = 1 << 28; }, "client sent an invalid buttons value 268435456\n"},
        {"negative buttons", [](UserCmd *c) { c->buttons = -1; }, "client sent an invalid buttons value -1\n"},
        {"weapon", [](UserCmd *c) { c->weapon = 128; }, "client sent an invalid weapon number 128\n"},
        {"offhand", [](UserCmd *c) { c->offHandIndex = 255; }, "client sent an invalid offhand index 255\n"},
    };
    const UserCmd from = BaseCommand();
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        UserCmd cmd = from;
        cmd.serverTime += 50;
        cmd.forwardmove = 1;
        c.spoil(&cmd);
        const std::string printed = Captured(from, &cmd);
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        // The spoiled field goes back to the old value as a whole and is not masked: buttons of -1
        // become 0x10004, not 0x0fffffff.
        UserCmd want = from;
        want.serverTime += 50;
        want.forwardmove = 1;   // the rest of the command is still used
        EXPECT_EQ(memcmp(&cmd, &want, sizeof(cmd)), 0);
    }
    UserCmd good = from;
    // The largest values that are still allowed, one below the spoiled 1 << 28 and 128; they must
    // pass untouched and without a message.
    good.buttons = 0x0fffffff;
    good.weapon = 127;
    good.offHandIndex = 127;
    const UserCmd before = good;
    EXPECT_EQ(Captured(from, &good), "");
    EXPECT_EQ(memcmp(&good, &before, sizeof(good)), 0);
}

TEST(UsercmdTest, FirstCommandComesFromThePlayerState)
{
    struct Case
    {
        const char *name;
        // Without 0x4 in otherFlags no button is derived, yet weapon, offhand and angles are still
        // filled in. The sign of leanf picks the side, and a small weapon fraction such as 0.1
        // already counts as aiming.
        int otherFlags, eFlags, pmFlags;
        float leanf, weaponPosFrac;
        int buttons;
    } cases[] = {
        {"nothing set", 0x4, 0, 0, 0.0f, 0.0f, 0},
        {"prone", 0x4, 0x8, 0, 0.0f, 0.0f, 0x100},
        {"crouched", 0x4, 0x4, 0, 0.0f, 0.0f, 0x200},
        {"prone wins over crouched", 0x4, 0xc, 0, 0.0f, 0.0f, 0x100},
        {"leaning right", 0x4, 0, 0, 0.5f, 0.0f, 0x80},
        {"leaning left", 0x4, 0, 0, -0.25f, 0.0f, 0x40},
        {"aiming down the sights", 0x4, 0, 0, 0.0f, 0.1f, 0x800},
        {"pm flag 0x8000", 0x4, 0, 0x8000, 0.0f, 0.0f, 0x2},
        {"all", 0x4, 0x8, 0x8000, 1.0f, 1.0f, 0x100 | 0x80 | 0x800 | 0x2},
        {"without other flag 0x4", 0x1, 0x8, 0x8000, 1.0f, 1.0f, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerState ps;
        memset(&ps, 0, sizeof(ps));
        ps.otherFlags = c.otherFlags;
        ps.eFlags = c.eFlags;
        ps.pm_flags = c.pmFlags;
        ps.leanf = c.leanf;
        ps.fWeaponPosFrac = c.weaponPosFrac;
        ps.weapon = 17;
        ps.offHandIndex = 5;
        ps.viewangles[0] = 45.0f;
        ps.delta_angles[0] = 90.0f;   // -45 degrees
        ps.viewangles[1] = 180.0f;
        ps.viewangles[2] = 30.0f;   // roll stays 0
        UserCmd cmd;
        // Filled with junk so that a field the function forgets to set, serverTime included, shows
        // up in the comparison.
        memset(&cmd, 0xcc, sizeof(cmd));
        MSG_UsercmdFromPlayerState(&ps, &cmd);
        UserCmd want;
        memset(&want, 0, sizeof(want));
        want.buttons = c.buttons;
        want.weapon = 17;
        want.offHandIndex = 5;
        // View angle minus delta is 45 - 90 = -45 degrees; times 65536 / 360 that is -8192, which
        // is 0xe000 in 16 bits. The yaw of 180 is half a turn, 0x8000.
        want.angles[0] = 0xe000;
        want.angles[1] = 0x8000;
        EXPECT_EQ(memcmp(&cmd, &want, sizeof(cmd)), 0);
    }
}
}   // namespace
