// Gamepad and mouse input: the dead zones, hysteresis and trigger rules on
// scripted controller readings, press edges, an absent or unplugged pad, the
// debug sampling, the cursor geometry, button events and the cursor display
// counter, and a real window whose cursor the frame recentres and clamps.
#include <gtest/gtest.h>

#include <windows.h>
#include <xinput.h>

#include <string>
#include <vector>

#include "core/core.h"

namespace
{
// ---------------------------------------------------------------------------
// A scripted controller behind the input hooks

struct FakePad
{
    // While false, both query hooks report ERROR_DEVICE_NOT_CONNECTED and leave their output
    // untouched. FakeSetState does not look at it.
    bool connected;
    // Stays as last written, so a test that calls GPad_Poll directly gets the same reading again
    // until it changes the fields itself.
    GPadReading reading;
    // Counts attempts, not successes: the hook adds one before it looks at connected, so a poll of
    // an absent pad shows up here too.
    int stateReads;
    int capabilityQueries;
    // Vibrations in the order they were sent. SetUp clears the list just before GPad_Init, so
    // index 0 is what the initialisation sent.
    std::vector<GPadVibration> sent;
};
// The hooks are plain functions with no context argument, so their script and their counters have
// to be global. SetUp replaces the whole object before each test.
FakePad g_pad;

unsigned FakeGetState(unsigned controller, GPadReading *reading)
{
    EXPECT_EQ(0u, controller);
    ++g_pad.stateReads;
    if (!g_pad.connected)
        return ERROR_DEVICE_NOT_CONNECTED;
    *reading = g_pad.reading;
    return ERROR_SUCCESS;
}

// Follows the same connected flag as FakeGetState, so a scripted pad cannot be present for one
// query and absent for the other.
unsigned FakeGetCapabilities(unsigned controller, unsigned flags, GPadCapabilities *capabilities)
{
    EXPECT_EQ(0u, controller);
    EXPECT_EQ((unsigned)XINPUT_FLAG_GAMEPAD, flags);
    ++g_pad.capabilityQueries;
    if (!g_pad.connected)
        return ERROR_DEVICE_NOT_CONNECTED;
    *capabilities = GPadCapabilities();
    // The type is checked through gPadStates[0].capabilities in the unplugging test, which shows
    // that the poll stores the answer of this query.
    capabilities->type = XINPUT_DEVTYPE_GAMEPAD;
    capabilities->subType = XINPUT_DEVSUBTYPE_GAMEPAD;
    return ERROR_SUCCESS;
}

// Copies the vibration by value, so the recorded speeds stay valid after the caller's structure is
// gone.
unsigned FakeSetState(unsigned controller, GPadVibration *vibration)
{
    EXPECT_EQ(0u, controller);
    g_pad.sent.push_back(*vibration);
    return ERROR_SUCCESS;
}

struct MouseCall
{
    int x, y, dx, dy;
};
std::vector<MouseCall> g_mouseCalls;
// Answer that RecordMouse gives to the frame. True asks for relative motion, after which the frame
// puts the cursor back in the middle of the window; false leaves it where it went.
bool g_wantRelative;
int g_profileFrames;

bool RecordMouse(int x, int y, int dx, int dy)
{
    g_mouseCalls.push_back({x, y, dx, dy});
    return g_wantRelative;
}

// Stands in for the profile frame. Because it polls the pad, g_pad.stateReads tells whether
// IN_Frame got as far as the pad without looking at the frame code.
void CountProfileFrame()
{
    ++g_profileFrames;
    GPad_Poll();   // as the profile frame does
}

// Filled by position, so the order must match the members of InputSystemHooks. It has static
// storage because the input layer is given its address and uses it through the whole test.
const InputSystemHooks FAKE_HOOKS = {FakeGetState, FakeGetCapabilities, FakeSetState, RecordMouse,
                                     CountProfileFrame};

// SetUp puts these back to their defaults before each test. A dvar that a test changes must be
// listed here or restored by hand, or its value carries over to the next test. The names must be
// registered before the list is walked.
const char *const GPAD_DVARS[] = {
    "gpad_debug",
    "gpad_button_lstick_deflect_max",
    "gpad_button_rstick_deflect_max",
    "gpad_button_deadzone",
    "gpad_stick_deadzone_min",
    "gpad_stick_deadzone_max",
    "gpad_stick_pressed",
    "gpad_stick_pressed_hysteresis",
    "gpad_rumble",
    "gpad_menu_scroll_delay_first",
    "gpad_menu_scroll_delay_rest",
    "gpad_buttonsConfig",
    "gpad_sticksConfig",
    "gpad_present",
};

void SetFloat(const char *name, float value)
{
    Dvar_SetFloat(Dvar_FindVar(name), value, DVAR_SOURCE_INTERNAL);
}

// Turns a fraction of full travel into a raw thumb value, cutting toward zero: Raw(0.5f) is 16383.
// The argument must stay within -1 to 1 to fit 16 bits. Raw(-1.0f) gives -32767, so the tables
// write -32768 out where they need the lowest value.
int16_t Raw(float unit)
{
    return (int16_t)(unit * 32767.0f);
}

// Gives each test a connected fake pad at rest, default gamepad dvars and an empty pad record.
// Tests then script g_pad, poll, and look at gPadStates[0] or at the query functions.
class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        // The fake state is reset before the hooks are installed, because the initialisation below
        // already calls through them.
        g_pad = FakePad();
        g_pad.connected = true;
        g_mouseCalls.clear();
        g_wantRelative = false;
        g_profileFrames = 0;
        IN_SetSystemHooks(&FAKE_HOOKS);
        // Starts the mouse layer with "in_mouse" on, which registers the pad's dvars.
        Dvar_SetBool(Dvar_RegisterBool("in_mouse", true, DVAR_ARCHIVE | DVAR_LATCHED, "Initialize the mouse drivers"),
                     true);
        // Taken before IN_Init, which changes the mouse state, so that TearDown can put back what
        // was there before the test.
        savedMouse = in_mouseState;
        IN_Init();
        // Drops anything sent during IN_Init, so that only the output of the explicit GPad_Init
        // call is left for the registration test to count.
        g_pad.sent.clear();
        GPad_Init();
        // Has to follow the initialisation: the lookup result goes straight to Dvar_Reset, so each
        // name must exist by now.
        for (const char *name : GPAD_DVARS)
            Dvar_Reset(Dvar_FindVar(name), DVAR_SOURCE_INTERNAL);
        // One plain poll leaves the debug sampling at its start.
        GPad_Poll();
        // The poll above marked the pad as connected and counted one read and one query. Wiping
        // the record and then the counters lets tests expect exact numbers and zero previous
        // values.
        gPadStates[0] = GamePadState();
        g_pad.stateReads = 0;
        g_pad.capabilityQueries = 0;
    }

    void TearDown() override
    {
        // A negative gpad_debug makes the poll count frames. Resetting it and polling once ends
        // that count here instead of in the next test, and it must happen while the fake hooks are
        // still installed.
        Dvar_Reset(Dvar_FindVar("gpad_debug"), DVAR_SOURCE_INTERNAL);
        GPad_Poll();
        gPadStates[0] = GamePadState();
        in_mouseState = savedMouse;
        // A null table brings back the system's own functions. It comes last so that the poll
        // above still reaches the fake pad.
        IN_SetSystemHooks(nullptr);
    }

    // Sets the fake reading and polls it.
    static void Poll(uint16_t buttons, uint8_t left = 0, uint8_t right = 0, int16_t lx = 0, int16_t ly = 0,
                     int16_t rx = 0, int16_t ry = 0)
    {
        // Each call writes all the controls, so an argument left out puts that control back to
        // rest. A button stays held only if it is passed again.
        GPadGamepad &g = g_pad.reading.gamepad;
        g.buttons = buttons;
        g.leftTrigger = left;
        g.rightTrigger = right;
        g.thumbLX = lx;
        g.thumbLY = ly;
        g.thumbRX = rx;
        g.thumbRY = ry;
        // XInput changes this number when the controller's state changes. Here it moves on with
        // each call, so a repeated reading also arrives under a new number.
        ++g_pad.reading.packetNumber;
        GPad_Poll();
    }

    InMouseState savedMouse;
};

// ---------------------------------------------------------------------------
// Registration

TEST_F(InputTest, InitRegistersTheGamepadDvarsAndStopsTheMotors)
{
    // The value is kept as text and compared through Dvar_ValueToString, so one table can hold
    // integers, floats, bools and strings.
    struct Expected
    {
        const char *name;
        DvarType type;
        uint16_t flags;
        const char *value;
    };
    const Expected table[] = {
        {"gpad_debug", DVAR_TYPE_INT, 0, "0"},
        {"gpad_button_lstick_deflect_max", DVAR_TYPE_FLOAT, 0, "1"},
        {"gpad_button_rstick_deflect_max", DVAR_TYPE_FLOAT, 0, "1"},
        {"gpad_button_deadzone", DVAR_TYPE_FLOAT, DVAR_CHEAT_PROTECTED, "0.13"},
        {"gpad_stick_deadzone_min", DVAR_TYPE_FLOAT, DVAR_CHEAT_PROTECTED, "0.2"},
        {"gpad_stick_deadzone_max", DVAR_TYPE_FLOAT, DVAR_CHEAT_PROTECTED, "0.01"},
        {"gpad_stick_pressed", DVAR_TYPE_FLOAT, DVAR_CHEAT_PROTECTED, "0.4"},
        {"gpad_stick_pressed_hysteresis", DVAR_TYPE_FLOAT, DVAR_CHEAT_PROTECTED, "0.1"},
        {"gpad_rumble", DVAR_TYPE_BOOL, DVAR_ARCHIVE | DVAR_MENU_WRITABLE, "1"},
        {"gpad_menu_scroll_delay_first", DVAR_TYPE_INT, DVAR_ARCHIVE, "420"},
        {"gpad_menu_scroll_delay_rest", DVAR_TYPE_INT, DVAR_ARCHIVE, "210"},
        {"gpad_buttonsConfig", DVAR_TYPE_STRING, DVAR_ARCHIVE | DVAR_MENU_WRITABLE, "buttons_default"},
        {"gpad_sticksConfig", DVAR_TYPE_STRING, DVAR_ARCHIVE | DVAR_MENU_WRITABLE, "thumbstick_default"},
        {"gpad_present", DVAR_TYPE_BOOL, DVAR_READ_ONLY, "0"},
    };
    for (const Expected &e : table)
    {
        const Dvar *dvar = Dvar_FindVar(e.name);
        // An assertion, not an expectation, because the lines below read through the pointer.
        ASSERT_NE(nullptr, dvar) << e.name;
        EXPECT_EQ(e.type, dvar->type) << e.name;
        EXPECT_EQ(e.flags, dvar->flags) << e.name;
        EXPECT_STREQ(e.value, Dvar_ValueToString(dvar, dvar->current)) << e.name;
    }
    // The range takes in all integers, negative ones included, because a negative value has its
    // own meaning: it sets how many frames pass between samples.
    const Dvar *debug = Dvar_FindVar("gpad_debug");
    EXPECT_EQ(INT_MIN, debug->domain.integer.min);
    EXPECT_EQ(INT_MAX, debug->domain.integer.max);

    // Exactly one vibration with both speeds at zero: the initialisation stops motors that may
    // have been left running.
    ASSERT_EQ(1u, g_pad.sent.size());
    EXPECT_EQ(0, g_pad.sent[0].leftMotorSpeed);
    EXPECT_EQ(0, g_pad.sent[0].rightMotorSpeed);
    EXPECT_EQ(0, gPadStates[0].rumble.leftMotorSpeed);
}

// ---------------------------------------------------------------------------
// Sticks

TEST_F(InputTest, StickDeadZoneIsRadial)
{
    const float d = 0.70710678f;   // a diagonal's component per unit of radius
    struct Case
    {
        int16_t x, y;
        float expectX, expectY;
        float tolerance;
    };
    // With the defaults the usable span runs from 0.2 to 1 - 0.01 = 0.99, which is 0.79 long. A
    // radius of 0.595 gives (0.595 - 0.2) / 0.79 = 0.5, and the direction is kept. Zero tolerance
    // marks the results that must be exactly zero; the halfway cases allow for the rounding in
    // Raw.
    const Case table[] = {
        {0, 0, 0.0f, 0.0f, 0.0f},
        {Raw(0.19f), 0, 0.0f, 0.0f, 0.0f},                           // inside 0.2
        {Raw(0.19f * d), Raw(-0.19f * d), 0.0f, 0.0f, 0.0f},         // the radius, not each axis
        {Raw(0.995f), 0, 1.0f, 0.0f, 1e-6f},                         // beyond 0.99: unit
        {0, Raw(-0.995f), 0.0f, -1.0f, 1e-6f},
        {32767, 32767, d, d, 1e-5f},                                 // corner: unit vector
        {-32768, -32768, -d, -d, 1e-5f},
        {-32768, 0, -1.0f, 0.0f, 1e-6f},
        {Raw(0.595f), 0, 0.5f, 0.0f, 1e-3f},                         // halfway through the span
        {Raw(0.595f * d), Raw(0.595f * d), 0.5f * d, 0.5f * d, 1e-3f},
        {0, Raw(-0.595f), 0.0f, -0.5f, 1e-3f},
    };
    for (const Case &c : table)
    {
        Vec2 v = GPad_StickToUnit(c.x, c.y);
        EXPECT_NEAR(c.expectX, v.x, c.tolerance) << c.x << "," << c.y;
        EXPECT_NEAR(c.expectY, v.y, c.tolerance) << c.x << "," << c.y;
    }
    // Each axis alone is at 0.15, below 0.2, but the radius is 0.15 * 1.414 = 0.212. A dead zone
    // applied to each axis would return zero here.
    Vec2 inner = GPad_StickToUnit(Raw(0.15f), Raw(0.15f));   // radius 0.212: just outside
    EXPECT_GT(inner.x, 0.0f);
    EXPECT_NEAR(inner.x, inner.y, 1e-6f);
}

TEST_F(InputTest, StickDeadZonesThatLeaveNoSpanGiveFullDeflection)
{
    // The inner edge is 0.5 and the outer edge is 1 - 0.5 = 0.5, so the span is zero and scaling
    // by it would divide by zero. Any radius past the inner edge must then count as full
    // deflection.
    SetFloat("gpad_stick_deadzone_min", 0.5f);
    SetFloat("gpad_stick_deadzone_max", 0.5f);
    Vec2 atEdge = GPad_StickToUnit(16384, 0);   // about the inner radius
    // Only a NaN differs from itself, so this catches a zero divided by zero before the value is
    // compared.
    EXPECT_FALSE(atEdge.x != atEdge.x) << "not a number";
    EXPECT_FLOAT_EQ(1.0f, atEdge.x);
    // 10000 is about 0.31 of full travel, still inside the 0.5 radius.
    Vec2 inside = GPad_StickToUnit(10000, 0);
    EXPECT_FLOAT_EQ(0.0f, inside.x);
}

// The limits are gpad_stick_pressed plus and minus its hysteresis: 0.4 + 0.1 = 0.5 to switch on,
// 0.4 - 0.1 = 0.3 to stay on. Between the two the answer depends on the step before, which is why
// 0.45 reads off at the start while 0.35 reads on after 0.55.
TEST_F(InputTest, StickDirectionsUseHysteresis)
{
    // Each step sets one axis and shows the positive and negative flags that follow.
    struct Step
    {
        float value;
        bool positive, negative;
    };
    const Step table[] = {
        {0.45f, false, false}, {0.55f, true, false},   // on above 0.5
        {0.35f, true, false},  {0.31f, true, false},   // kept above 0.3
        {0.25f, false, false},                         // off at 0.3 or below
        {0.45f, false, false}, {-0.45f, false, false}, {-0.51f, false, true},
        {-0.35f, false, true}, {0.6f, true, false},    // straight across: both flip
    };
    for (int axis = 0; axis < GPAD_STICK_AXIS_COUNT; ++axis)
    {
        // The flags carry over from one step to the next, so each axis must start from a cleared
        // record.
        gPadStates[0] = GamePadState();
        bool prevPositive = false, prevNegative = false;
        for (const Step &s : table)
        {
            // Writes the processed value straight into the record, past the polling and the dead
            // zone, so that the steps test the direction limits alone.
            gPadStates[0].sticks[axis] = s.value;
            GPad_UpdateStickDirections(0);
            const GamePadState &pad = gPadStates[0];
            // Each axis owns two neighbouring flags, positive at axis * 2 and negative at axis * 2
            // + 1.
            EXPECT_EQ(s.positive, pad.stickDir[axis * 2]) << "axis " << axis << " at " << s.value;
            EXPECT_EQ(s.negative, pad.stickDir[axis * 2 + 1]) << "axis " << axis << " at " << s.value;
            // The update must save the old flags before it works out the new ones. Done the other
            // way round, both sets would be equal and no change could be seen.
            EXPECT_EQ(prevPositive, pad.prevStickDir[axis * 2]);
            EXPECT_EQ(prevNegative, pad.prevStickDir[axis * 2 + 1]);
            // Dividing a flag's index by two gives its axis. The other axes rest at zero, so a
            // flag set there would mean that the update wrote to the wrong index.
            for (int other = 0; other < GPAD_STICK_DIR_COUNT; ++other)
            {
                if (other / 2 != axis)
                {
                    EXPECT_FALSE(pad.stickDir[other]);
                }
            }
            prevPositive = s.positive;
            prevNegative = s.negative;
        }
    }
}

TEST_F(InputTest, PolledSticksKeepTheirOrderPreviousValuesAndDirections)
{
    // 0.6345 of full travel comes out as 0.55 after the dead zone.
    Poll(0, 0, 0, Raw(0.6345f), 0, 0, Raw(0.995f));
    // A reference into the live record, so the checks after the second poll see the new values
    // through it.
    const GamePadState &pad = gPadStates[0];
    EXPECT_NEAR(0.55f, pad.sticks[GPAD_STICK_LX], 1e-3f);
    EXPECT_FLOAT_EQ(0.0f, pad.sticks[GPAD_STICK_LY]);
    EXPECT_TRUE(pad.stickDir[GPAD_STICK_LX * 2]);
    EXPECT_FLOAT_EQ(0.0f, pad.sticks[GPAD_STICK_RX]);
    EXPECT_FLOAT_EQ(1.0f, pad.sticks[GPAD_STICK_RY]);
    EXPECT_TRUE(pad.stickDir[GPAD_STICK_RY * 2]);
    // Copied out because the next poll overwrites the field; the copy is what prevSticks must then
    // hold.
    float firstLX = pad.sticks[GPAD_STICK_LX];

    // Releases both deflected axes and pushes a third one, so old and new values differ on each
    // axis checked below.
    Poll(0, 0, 0, 0, 0, Raw(-0.995f), 0);
    EXPECT_FLOAT_EQ(firstLX, pad.prevSticks[GPAD_STICK_LX]);
    EXPECT_FLOAT_EQ(1.0f, pad.prevSticks[GPAD_STICK_RY]);
    EXPECT_FLOAT_EQ(-1.0f, pad.sticks[GPAD_STICK_RX]);
    EXPECT_TRUE(pad.stickDir[GPAD_STICK_RX * 2 + 1]);
    EXPECT_FALSE(pad.stickDir[GPAD_STICK_RY * 2]);
    EXPECT_TRUE(pad.prevStickDir[GPAD_STICK_RY * 2]);

    // The analog values index the same fields.
    EXPECT_FLOAT_EQ(-1.0f, GPad_GetValue(GPAD_CODE_ANALOG | (GPAD_ANALOG_STICKS + GPAD_STICK_RX), 0));
    // An analog code is the kind bit combined with an index into the analog values. The previous
    // sticks have their own start index and use the same axis order as the current ones.
    EXPECT_FLOAT_EQ(1.0f, GPad_GetValue(GPAD_CODE_ANALOG | (GPAD_ANALOG_PREV_STICKS + GPAD_STICK_RY), 0));
}

// ---------------------------------------------------------------------------
// Triggers

TEST_F(InputTest, TriggerDeadZone)
{
    struct Case
    {
        uint8_t raw;
        float expect;
    };
    // The result is rescaled to start at zero at the edge of the dead zone: 34 / 255 = 0.1333, and
    // (0.1333 - 0.13) / 0.87 is about 0.004. Without the rescaling the value would jump from 0 to
    // 0.13.
    const Case table[] = {
        {0, 0.0f},
        {33, 0.0f},                                         // 33/255 is below 0.13
        {34, (34.0f / 255.0f - 0.13f) / 0.87f},
        {128, (128.0f / 255.0f - 0.13f) / 0.87f},
        {255, 1.0f},
    };
    float prevLeft = 0.0f, prevRight = 0.0f;
    for (const Case &c : table)
    {
        // The right trigger gets the opposite travel, 255 while the left is at 0, so mixing up the
        // two sides would show.
        Poll(0, c.raw, (uint8_t)(255 - c.raw));
        const GamePadState &pad = gPadStates[0];
        EXPECT_NEAR(c.expect, pad.triggers[0], 1e-6f) << (int)c.raw;
        EXPECT_GE(pad.triggers[1], 0.0f);
        EXPECT_FLOAT_EQ(prevLeft, pad.prevTriggers[0]);
        EXPECT_FLOAT_EQ(prevRight, pad.prevTriggers[1]);
        EXPECT_FLOAT_EQ(pad.triggers[0], GPad_GetValue(GPAD_CODE_ANALOG | GPAD_ANALOG_LTRIGGER, 0));
        EXPECT_FLOAT_EQ(pad.prevTriggers[1], GPad_GetValue(GPAD_CODE_ANALOG | (GPAD_ANALOG_PREV_TRIGGERS + 1), 0));
        prevLeft = pad.triggers[0];
        prevRight = pad.triggers[1];
    }
}

TEST_F(InputTest, TriggerDeadZoneOfTheWholeTravelReadsZero)
{
    // A dead zone of 1 leaves a span of 1 - 1 = 0. Even a full pull must then read zero instead of
    // the result of a division by zero.
    SetFloat("gpad_button_deadzone", 1.0f);
    Poll(0, 255, 128);
    EXPECT_FLOAT_EQ(0.0f, gPadStates[0].triggers[0]);
    EXPECT_FLOAT_EQ(0.0f, gPadStates[0].triggers[1]);
    // The other end of the range: without a dead zone the raw fraction comes through unchanged, 51
    // / 255 = 0.2.
    SetFloat("gpad_button_deadzone", 0.0f);
    Poll(0, 51, 0);
    EXPECT_FLOAT_EQ(0.2f, gPadStates[0].triggers[0]);
}

TEST_F(InputTest, TriggerPressesOnTheReadingThatLeavesZero)
{
    const int left = GPAD_CODE_ANALOG | GPAD_ANALOG_LTRIGGER;
    const int right = GPAD_CODE_ANALOG | GPAD_ANALOG_RTRIGGER;
    struct Step
    {
        uint8_t left, right;
        bool leftPressed, rightPressed;
    };
    // A press needs a previous value of zero and a current one above it. 30 / 255 = 0.118 is still
    // zero after the 0.13 dead zone, so the press comes with 200. 40 / 255 = 0.157 is already
    // enough for the right trigger. The left one must fall back to 0 before 90 counts as a new
    // press.
    const Step table[] = {
        {0, 0, false, false},   {30, 0, false, false},    // inside the dead zone
        {200, 0, true, false},  {255, 40, false, true},   // held: one press
        {0, 255, false, false}, {90, 255, true, false},
    };
    for (const Step &s : table)
    {
        Poll(0, s.left, s.right);
        EXPECT_EQ(s.leftPressed, GPad_WasPressed(left, 0)) << (int)s.left;
        EXPECT_EQ(s.rightPressed, GPad_WasPressed(right, 0)) << (int)s.right;
    }
    // Indexes without a previous value two places on, or outside the table.
    for (int index : {GPAD_ANALOG_COUNT - 2, GPAD_ANALOG_COUNT - 1, (int)GPAD_ANALOG_COUNT, 0x0FFFFFFF})
        EXPECT_FALSE(GPad_WasPressed(GPAD_CODE_ANALOG | index, 0)) << index;
    EXPECT_FLOAT_EQ(0.0f, GPad_GetValue(GPAD_CODE_ANALOG | GPAD_ANALOG_COUNT, 0));
}

// ---------------------------------------------------------------------------
// Buttons

TEST_F(InputTest, ButtonPressAndReleaseEdges)
{
    // A button code is the kind bit combined with the button's mask. The bare mask, without the
    // kind bit, is tested at the end and reads as zero.
    const int a = GPAD_CODE_BUTTON | GPAD_A;
    const int y = GPAD_CODE_BUTTON | GPAD_Y;
    struct Step
    {
        uint16_t buttons;
        bool aPressed, yPressed;
        float aValue, yValue;
    };
    const Step table[] = {
        {0, false, false, 0, 0},
        {GPAD_A, true, false, 1, 0},                    // pressed
        {GPAD_A, false, false, 1, 0},                   // held: no second press
        {GPAD_A | GPAD_Y, false, true, 1, 1},           // Y is the sign bit
        {GPAD_Y, false, false, 0, 1},                   // A released
        {0, false, false, 0, 0},
        {GPAD_A, true, false, 1, 0},                    // pressed again
    };
    // Starts at zero to match the record that SetUp wiped.
    int16_t prev = 0;
    for (const Step &s : table)
    {
        Poll(s.buttons);
        // The record keeps the mask as a signed 16-bit value, so Y, 0x8000, is stored as -32768.
        // Without the cast the comparison would be 32768 against -32768 and fail.
        EXPECT_EQ((int16_t)s.buttons, gPadStates[0].buttons);
        EXPECT_EQ(prev, gPadStates[0].prevButtons);
        EXPECT_EQ(s.aPressed, GPad_WasPressed(a, 0)) << s.buttons;
        EXPECT_EQ(s.yPressed, GPad_WasPressed(y, 0)) << s.buttons;
        EXPECT_FLOAT_EQ(s.aValue, GPad_GetValue(a, 0));
        EXPECT_FLOAT_EQ(s.yValue, GPad_GetValue(y, 0));
        prev = (int16_t)s.buttons;
    }
    // A code of another kind names nothing.
    EXPECT_FLOAT_EQ(0.0f, GPad_GetValue(GPAD_A, 0));
    EXPECT_FALSE(GPad_WasPressed(0x40000000 | GPAD_A, 0));
    EXPECT_FLOAT_EQ(0.0f, GPad_GetValue(a, 1));   // no such controller
}

TEST_F(InputTest, DpadDirectionsCountOnlyWhenHeldAlone)
{
    const int up = GPAD_CODE_BUTTON | GPAD_DPAD_UP;
    const int left = GPAD_CODE_BUTTON | GPAD_DPAD_LEFT;
    struct Step
    {
        uint16_t buttons;
        bool upPressed, leftPressed;
    };
    // What counts is whether a direction was the only one held, before and now. From left to left
    // with up, neither is alone, so there is no press. When left is let go, up becomes the only
    // one and counts as pressed, although its bit was already set in the reading before.
    const Step table[] = {
        {GPAD_DPAD_LEFT, false, true},
        {GPAD_DPAD_LEFT | GPAD_DPAD_UP, false, false},   // up while left is held: no press
        {GPAD_DPAD_UP, true, false},                     // left released, up kept: a press of up
        {GPAD_DPAD_UP, false, false},
        {GPAD_DPAD_UP | GPAD_DPAD_LEFT, false, false},
        {GPAD_DPAD_LEFT, false, true},                   // left alone after the diagonal
        {GPAD_DPAD_LEFT | GPAD_A, false, false},         // other buttons do not make a diagonal
        {GPAD_A, false, false},
        {GPAD_DPAD_UP | GPAD_A, true, false},
    };
    for (const Step &s : table)
    {
        Poll(s.buttons);
        EXPECT_EQ(s.upPressed, GPad_WasPressed(up, 0)) << s.buttons;
        EXPECT_EQ(s.leftPressed, GPad_WasPressed(left, 0)) << s.buttons;
    }
}

TEST_F(InputTest, StickClicksAreDroppedBeyondTheDeflectMaximum)
{
    // GPAD_A is in the mask to show that only the stick clicks are filtered and the other buttons
    // pass through.
    const uint16_t clicks = GPAD_LSTICK_CLICK | GPAD_RSTICK_CLICK | GPAD_A;
    Poll(clicks, 0, 0, Raw(0.995f), 0, Raw(0.995f), 0);
    EXPECT_EQ((int16_t)clicks, gPadStates[0].buttons);   // the default maximum of 1 drops nothing

    SetFloat("gpad_button_rstick_deflect_max", 0.5f);
    // 0.7 of the travel is (0.7 - 0.2) / 0.79 = 0.63 after the dead zone, over the maximum of 0.5.
    // The pull is downward and on the Y axis, so neither the sign nor the choice of axis may
    // matter. The left stick is at full deflection but still has its maximum of 1.
    Poll(clicks, 0, 0, Raw(0.995f), 0, 0, Raw(-0.7f));
    EXPECT_EQ((int16_t)(GPAD_LSTICK_CLICK | GPAD_A), gPadStates[0].buttons);

    SetFloat("gpad_button_lstick_deflect_max", 0.5f);
    Poll(clicks, 0, 0, 0, Raw(0.7f), 0, Raw(0.3f));      // right stick within its maximum
    EXPECT_EQ((int16_t)(GPAD_RSTICK_CLICK | GPAD_A), gPadStates[0].buttons);
    // The press queries see the filtered buttons. The left click was in the previous reading and
    // is dropped from this one, so it is not a press.
    EXPECT_FALSE(GPad_WasPressed(GPAD_CODE_BUTTON | GPAD_LSTICK_CLICK, 0));
    // The fake pad held this click all along, but the previous poll dropped it. Its return to the
    // filtered buttons counts as a fresh press.
    EXPECT_TRUE(GPad_WasPressed(GPAD_CODE_BUTTON | GPAD_RSTICK_CLICK, 0));
}

// ---------------------------------------------------------------------------
// Connection

TEST_F(InputTest, NoPadConnectedLeavesTheRecordAlone)
{
    g_pad.connected = false;
    // A reading with everything pressed or pushed, so that any part of it reaching the record
    // would show.
    Poll(GPAD_A, 255, 255, 32767, 32767, 32767, 32767);
    const GamePadState &pad = gPadStates[0];
    EXPECT_FALSE(pad.connected);
    EXPECT_FALSE(GPad_IsConnected(0));
    EXPECT_EQ(0, pad.buttons);
    EXPECT_FLOAT_EQ(0.0f, pad.triggers[0]);
    EXPECT_FLOAT_EQ(0.0f, pad.sticks[GPAD_STICK_LX]);
    EXPECT_FALSE(GPad_WasPressed(GPAD_CODE_BUTTON | GPAD_A, 0));
    // One poll of an absent pad still makes one query and one read attempt. A failed query does
    // not skip the read.
    EXPECT_EQ(1, g_pad.capabilityQueries);
    EXPECT_EQ(1, g_pad.stateReads);
}

TEST_F(InputTest, UnpluggedPadKeepsItsLastValuesUntilTheNextReading)
{
    Poll(GPAD_B, 255, 0, Raw(0.995f));
    EXPECT_TRUE(gPadStates[0].connected);
    EXPECT_EQ(XINPUT_DEVTYPE_GAMEPAD, gPadStates[0].capabilities.type);

    g_pad.connected = false;
    // Neither of these readings gets through, because FakeGetState fails before it copies. Two
    // polls show that a second failure does not move the kept values into the previous ones
    // either.
    Poll(GPAD_X);
    Poll(0);
    const GamePadState &pad = gPadStates[0];
    EXPECT_FALSE(pad.connected);
    EXPECT_EQ(GPAD_B, pad.buttons);
    EXPECT_FLOAT_EQ(1.0f, pad.triggers[0]);
    EXPECT_FLOAT_EQ(1.0f, pad.sticks[GPAD_STICK_LX]);

    g_pad.connected = true;
    Poll(GPAD_Y);
    EXPECT_TRUE(pad.connected);
    EXPECT_EQ((int16_t)GPAD_Y, pad.buttons);
    EXPECT_EQ(GPAD_B, pad.prevButtons);   // the reading from before the unplugging
    EXPECT_FLOAT_EQ(1.0f, pad.prevTriggers[0]);
    EXPECT_FLOAT_EQ(0.0f, pad.triggers[0]);
    EXPECT_FLOAT_EQ(1.0f, pad.prevSticks[GPAD_STICK_LX]);
    // Counts as a press because the previous buttons are still B alone, without Y.
    EXPECT_TRUE(GPad_WasPressed(GPAD_CODE_BUTTON | GPAD_Y, 0));
}

TEST_F(InputTest, SystemReadingAgreesWithTheCapabilityQuery)
{
    // Goes to the real XInput. The machine may or may not have a controller, so the test only asks
    // that the poll and a direct query agree.
    IN_SetSystemHooks(nullptr);
    GPad_Poll();
    XINPUT_CAPABILITIES capabilities;
    bool present = XInputGetCapabilities(0, XINPUT_FLAG_GAMEPAD, &capabilities) == ERROR_SUCCESS;
    EXPECT_EQ(present, gPadStates[0].connected);
    if (!present)
    {
        // Holds because SetUp wiped the record and a failed read leaves it alone.
        EXPECT_EQ(0, gPadStates[0].buttons);
    }
}

TEST_F(InputTest, NegativeDebugValueSamplesEveryNFrames)
{
    Dvar_SetInt(Dvar_FindVar("gpad_debug"), -3, DVAR_SOURCE_INTERNAL);
    const GamePadState &pad = gPadStates[0];
    // Set directly and not through the Poll helper, because each GPad_Poll call counts as a frame
    // and the test needs exact control over their number.
    g_pad.reading.gamepad.buttons = GPAD_A;
    GPad_Poll();
    GPad_Poll();
    EXPECT_EQ(0, g_pad.stateReads);
    GPad_Poll();   // the third frame reads, into the saved state only
    EXPECT_EQ(1, g_pad.stateReads);
    EXPECT_EQ(1, g_pad.capabilityQueries);
    EXPECT_TRUE(pad.connected);
    EXPECT_EQ(0, pad.buttons);
    // Changed between the read and the frame that folds it. The A expected next shows that the
    // fold uses the saved state and not a fresh reading.
    g_pad.reading.gamepad.buttons = GPAD_B;
    GPad_Poll();   // the next frame folds what was read
    EXPECT_EQ((int16_t)GPAD_A, pad.buttons);
    // The folding frame counts as the first of the next three, so the second read falls on the
    // sixth poll and B reaches the record on the seventh.
    GPad_Poll();
    GPad_Poll();
    EXPECT_EQ(2, g_pad.stateReads);
    EXPECT_EQ((int16_t)GPAD_A, pad.buttons);
    GPad_Poll();
    EXPECT_EQ((int16_t)GPAD_B, pad.buttons);
    EXPECT_EQ((int16_t)GPAD_A, pad.prevButtons);
    EXPECT_EQ(2, g_pad.stateReads);
}

// ---------------------------------------------------------------------------
// Cursor geometry

TEST(InputGeometryTest, ClampBringsThePointInsideTheRectangle)
{
    // Given as left, top, right, bottom. The right and bottom edges lie just outside, so the
    // largest point inside is (419, 289).
    const InRect rect = {100, 50, 420, 290};
    struct Case
    {
        InPoint in, out;
        bool changed;
    };
    const Case table[] = {
        {{200, 100}, {200, 100}, false},
        {{100, 50}, {100, 50}, false},     // left and top are inside
        {{419, 289}, {419, 289}, false},
        {{420, 100}, {419, 100}, true},    // right and bottom are outside
        {{200, 290}, {200, 289}, true},
        {{99, 100}, {100, 100}, true},
        {{200, 49}, {200, 50}, true},
        {{-5000, 9000}, {100, 289}, true},
        {{5000, -9000}, {419, 50}, true},
    };
    for (const Case &c : table)
    {
        // The function moves the point in place, so it works on a copy and the table stays intact
        // for the failure messages.
        InPoint p = c.in;
        EXPECT_EQ(c.changed, IN_ClampPointToRect(&rect, &p)) << c.in.x << "," << c.in.y;
        EXPECT_EQ(c.out.x, p.x) << c.in.x << "," << c.in.y;
        EXPECT_EQ(c.out.y, p.y) << c.in.x << "," << c.in.y;
    }
}

TEST(InputGeometryTest, CentreHalvesRoundTowardZero)
{
    struct Case
    {
        InRect rect;
        InPoint centre;
    };
    // An odd sum loses its half: (100 + 421) / 2 = 260. For a negative sum this means rounding up,
    // so -401 / 2 is -200, where a shift or a floor would give -201.
    const Case table[] = {
        {{100, 100, 420, 340}, {260, 220}},
        {{100, 100, 421, 341}, {260, 220}},
        {{-301, -3, -100, 0}, {-200, -1}},   // -401 / 2 and -3 / 2
        {{-1920, 0, 0, 1080}, {-960, 540}},
    };
    for (const Case &c : table)
    {
        InPoint p = IN_RectCentre(&c.rect);
        EXPECT_EQ(c.centre.x, p.x);
        EXPECT_EQ(c.centre.y, p.y);
    }
}

// ---------------------------------------------------------------------------
// Mouse buttons and the system cursor

TEST_F(InputTest, ButtonChangesQueueKeyEventsInBitOrder)
{
    // Removes events left by earlier work, since the checks below expect the queue to hold only
    // what this test adds.
    Sys_DiscardPendingEvents();
    // Set by hand because IN_MouseEvent ignores calls while started is false. With lastButtons at
    // zero, each bit in the first mask counts as newly pressed.
    in_mouseState.started = true;
    in_mouseState.lastButtons = 0;
    IN_MouseEvent(1 | 2);        // left and right in one message
    IN_MouseEvent(1 | 2);        // no change
    IN_MouseEvent(1 | 16);       // right up, second extra down
    IN_MouseEvent(0);
    in_mouseState.started = false;
    IN_MouseEvent(4);            // ignored while the mouse layer is off

    // Only bits that differ from the last mask make events, lowest bit first. From 1 | 2 to 1 |
    // 16, bit 2 goes off and bit 16 comes on, which gives the release of K_MOUSE1 + 1 and then the
    // press of K_MOUSE5. The left button did not change and gives nothing.
    const int expected[][2] = {
        {K_MOUSE1, 1}, {K_MOUSE1 + 1, 1}, {K_MOUSE1 + 1, 0}, {K_MOUSE5, 1}, {K_MOUSE1, 0}, {K_MOUSE5, 0},
    };
    for (const auto &e : expected)
    {
        SysEvent event;
        Sys_GetEvent(&event);
        EXPECT_EQ(SE_KEY, event.evType);
        EXPECT_EQ(e[0], event.evValue);
        EXPECT_EQ(e[1], event.evValue2);
    }
    SysEvent last;
    Sys_GetEvent(&last);
    // An empty queue after six events shows that the repeated mask and the call with the mouse off
    // added nothing.
    EXPECT_EQ(SE_NONE, last.evType);
    // The ignored call must not store its mask of 4 either, or the next real message would report
    // a release that had no press.
    EXPECT_EQ(0, in_mouseState.lastButtons);
}

// The display counter after a call, found by stepping it and back.
int CursorCounter()
{
    // ShowCursor returns the counter after its step, so taking one off gives the value before the
    // call. The second call undoes the step.
    int counter = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return counter;
}

// Windows shows the cursor while this counter is zero or more, and each ShowCursor call moves it
// by one. A single call is therefore not enough from an unknown start; the function has to step
// until it reaches 0 or -1 exactly.
TEST_F(InputTest, SystemCursorCounterIsBroughtToExactlyShownOrHidden)
{
    // Starting points on both sides of the two targets, so the counter has to be moved up as well
    // as down.
    for (int start : {-4, -1, 0, 3})
    {
        // Brings the counter to 0 first, as a known base for the loops. At most one of them runs,
        // depending on the sign of start.
        IN_ShowSystemCursor(true);
        for (int i = 0; i < start; ++i)
            ShowCursor(TRUE);
        for (int i = 0; i > start; --i)
            ShowCursor(FALSE);
        ASSERT_EQ(start, CursorCounter());
        IN_ShowSystemCursor(false);
        EXPECT_EQ(-1, CursorCounter()) << start;
        IN_ShowSystemCursor(true);
        EXPECT_EQ(0, CursorCounter()) << start;
    }
}

TEST_F(InputTest, DeactivationShowsTheCursorOnlyForAnActiveMouse)
{
    // Leaves the counter at -2, a value that neither showing nor hiding would produce. Finding -2
    // afterwards shows that the inactive mouse caused no cursor call.
    IN_ShowSystemCursor(false);
    ShowCursor(FALSE);
    in_mouseState.started = true;
    in_mouseState.active = false;
    IN_DeactivateMouse();
    EXPECT_EQ(-2, CursorCounter());

    in_mouseState.active = true;
    IN_DeactivateMouse();
    EXPECT_FALSE(in_mouseState.active);
    EXPECT_EQ(0, CursorCounter());

    // With the mouse layer off the call must return before it touches anything: active stays true
    // and the cursor stays hidden.
    in_mouseState.started = false;
    in_mouseState.active = true;
    IN_ShowSystemCursor(false);
    IN_DeactivateMouse();
    EXPECT_TRUE(in_mouseState.active);
    EXPECT_EQ(-1, CursorCounter());
    // The display counter lives outside the fixture's saved state, so the test brings it back to
    // shown itself.
    IN_ShowSystemCursor(true);
}

// ---------------------------------------------------------------------------
// Start-up

std::string g_printed;

void CapturePrint(const char *text)
{
    // Appends, so that a message printed in several pieces can still be found as a whole.
    g_printed += text;
}

TEST_F(InputTest, MouseOffAtStartUpStopsTheFramePoll)
{
    const Dvar *inMouse = Dvar_RegisterBool("in_mouse", true, DVAR_ARCHIVE | DVAR_LATCHED, "Initialize the mouse drivers");
    Dvar_SetBool(inMouse, false);
    g_printed.clear();
    Sys_SetConsoleCapture(CapturePrint);
    IN_StartupMouse();
    Sys_SetConsoleCapture(nullptr);
    EXPECT_FALSE(in_mouseState.started);
    EXPECT_NE(std::string::npos, g_printed.find("Mouse control not active.\n")) << g_printed;
    // The start-up takes note of the new value and clears the flag, so the change does not count
    // as pending.
    EXPECT_FALSE(inMouse->modified);
    EXPECT_NE(nullptr, Dvar_FindVar("gpad_sticksConfig"));   // the gamepad dvars either way

    // The start-up may have polled the pad, so the counter is cleared to measure the frame alone.
    // With the mouse off, the frame calls neither the mouse hook nor the profile frame, and so the
    // pad is not read.
    g_pad.stateReads = 0;
    IN_Frame();
    EXPECT_EQ(0, g_profileFrames);
    EXPECT_EQ(0, g_pad.stateReads);
    EXPECT_TRUE(g_mouseCalls.empty());

    Dvar_SetBool(inMouse, true);
    g_printed.clear();
    Sys_SetConsoleCapture(CapturePrint);
    IN_Init();
    Sys_SetConsoleCapture(nullptr);
    EXPECT_TRUE(in_mouseState.started);
    EXPECT_EQ(std::string::npos, g_printed.find("Mouse control not active."));
    EXPECT_EQ(DVAR_ARCHIVE | DVAR_LATCHED, Dvar_FindVar("in_mouse")->flags);
}

// ---------------------------------------------------------------------------
// A real main window (needs a display: the test runs under a virtual X server)

LRESULT CALLBACK PlainWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Default handling only, so the game's own window procedure takes no part and the tests see
    // just what the input functions do.
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

// Adds a real foreground window to the fake pad and the recorded mouse calls. The cursor, the
// window rectangle and the message queue are the system's own; tests are skipped where no such
// window can be had.
class InputWindowTest : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // Saved before any check that can skip, and put back in TearDown, which also runs after a
        // skipped set-up.
        savedWindow = Sys_GetMainWindow();
        savedActive = sys_windowState.activeApp;
        hWnd = TestWindow();
        if (!hWnd)
            GTEST_SKIP() << "no window without a display, error " << GetLastError();
        // The frame takes the mouse only while the main window is in the foreground. Pumping lets
        // the activation messages through before the result is checked.
        SetForegroundWindow(hWnd);
        Pump();
        if (GetForegroundWindow() != hWnd)
            GTEST_SKIP() << "the window did not come to the foreground";
        // Replaced only after the skip checks, so a skipped test has not touched the game's main
        // window.
        Sys_SetMainWindow(hWnd);
        sys_windowState.activeApp = true;
        ASSERT_TRUE(GetWindowRect(hWnd, &rect));
        // Uses the dvar if something has already registered it. Otherwise the test registers it,
        // since the clamping depends on it.
        fullscreen = Dvar_FindVar("r_fullscreen");
        if (!fullscreen)
            fullscreen = Dvar_RegisterBool("r_fullscreen", false, DVAR_ARCHIVE | DVAR_LATCHED, "Fullscreen");
        Dvar_SetBool(fullscreen, false);
        in_mouseState.started = true;
        // Starts released, so that the frame has to take the mouse by itself.
        in_mouseState.active = false;
    }

    void TearDown() override
    {
        // Still null when SetUp skipped, and then the main window and the active flag were not
        // changed and need no restoring.
        if (fullscreen)
        {
            Dvar_SetBool(fullscreen, false);
            // Left non-zero, it would make each later frame post another click.
            Dvar_SetFromStringByName("ClickToContinue", "0", DVAR_SOURCE_INTERNAL);
            Sys_SetMainWindow(savedWindow);
            sys_windowState.activeApp = savedActive;
            Pump();
        }
        // Done even after a skip. The base class comes last because it restores in_mouseState and
        // removes the hooks.
        IN_ShowSystemCursor(true);
        InputTest::TearDown();
    }

    // One window for the whole run: without a window manager, taking a
    // window off the screen waits for the X server for seconds.
    static HWND TestWindow()
    {
        static HWND window;
        // The handle outlives single tests, so it is checked in case the window has been destroyed
        // in between.
        if (window && IsWindow(window))
            return window;
        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PlainWndProc;
        wc.hInstance = instance;
        wc.lpszClassName = "VrnInputTest";
        // The result is ignored: if the window has to be made again, the class is already
        // registered, the call fails and the existing class serves.
        RegisterClassA(&wc);
        // Placed away from the screen's corner, because a test moves the cursor 20 pixels left of
        // the window and 10 above it, and the system keeps the cursor on the screen.
        window = CreateWindowExA(0, "VrnInputTest", "input", WS_OVERLAPPEDWINDOW, 200, 150, 400, 300, nullptr,
                                 nullptr, instance, nullptr);
        if (window)
            ShowWindow(window, SW_SHOW);
        return window;
    }

    static void Pump()
    {
        MSG msg;
        // PeekMessageA returns at once on an empty queue, where GetMessageA would wait and hang
        // the test.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    static POINT Cursor()
    {
        POINT p = {};
        GetCursorPos(&p);
        return p;
    }

    HWND hWnd = nullptr;
    HWND__ *savedWindow = nullptr;
    bool savedActive = false;
    // The outer rectangle in screen coordinates, borders and title included. The centre and the
    // clamping limits are taken from it.
    RECT rect = {};
    const Dvar *fullscreen = nullptr;
};

// One test moves the shared pointer, so that no two runs race for it.
TEST_F(InputWindowTest, FrameReadsRecentresAndClampsTheCursor)
{
    const InPoint centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};

    // Recentring puts the cursor in the middle of the window's rectangle.
    SetCursorPos(rect.left + 3, rect.top + 3);
    IN_RecenterMouse();
    EXPECT_EQ(centre.x, Cursor().x);
    EXPECT_EQ(centre.y, Cursor().y);
    // The centre is stored as well as applied.
    EXPECT_EQ(centre.x, in_mouseState.windowCentre.x);
    EXPECT_EQ(centre.y, in_mouseState.windowCentre.y);

    // The frame takes the mouse and hands client coordinates and motion over.
    in_mouseState.lastCursor = centre;
    g_wantRelative = true;
    // lastCursor was set to the centre, so the expected motion is exactly 7 and -4.
    SetCursorPos(centre.x + 7, centre.y - 4);
    IN_Frame();
    EXPECT_TRUE(in_mouseState.active);
    ASSERT_EQ(1u, g_mouseCalls.size());
    POINT client = {centre.x + 7, centre.y - 4};
    // Converts in place. The hook gets its position in client coordinates, while the motion is the
    // plain difference of two screen positions.
    ScreenToClient(hWnd, &client);
    EXPECT_EQ(client.x, g_mouseCalls[0].x);
    EXPECT_EQ(client.y, g_mouseCalls[0].y);
    EXPECT_EQ(7, g_mouseCalls[0].dx);
    EXPECT_EQ(-4, g_mouseCalls[0].dy);
    // Relative motion puts the cursor back in the middle.
    EXPECT_EQ(centre.x, Cursor().x);
    EXPECT_EQ(centre.y, Cursor().y);
    // lastCursor must follow the recentring. If it kept the old position, the next frame would
    // report the jump back as motion of -7 and 4.
    EXPECT_EQ(centre.x, in_mouseState.lastCursor.x);
    EXPECT_EQ(centre.y, in_mouseState.lastCursor.y);
    // The profile frame polls the pad while the window is in the foreground.
    EXPECT_EQ(1, g_profileFrames);
    EXPECT_EQ(1, g_pad.stateReads);

    // No motion: nothing to recentre.
    IN_Frame();
    ASSERT_EQ(2u, g_mouseCalls.size());
    EXPECT_EQ(0, g_mouseCalls[1].dx);
    EXPECT_EQ(0, g_mouseCalls[1].dy);

    // Without relative motion the cursor stays where it went, even outside.
    g_wantRelative = false;
    SetCursorPos(rect.left - 20, rect.top - 10);
    IN_Frame();
    ASSERT_EQ(3u, g_mouseCalls.size());
    // Motion is measured from the last cursor position, here the centre. For a window 400 wide at
    // 200 that is 180 - 400 = -220.
    EXPECT_EQ(rect.left - 20 - centre.x, g_mouseCalls[2].dx);
    EXPECT_EQ(rect.left - 20, Cursor().x);
    EXPECT_EQ(rect.top - 10, Cursor().y);
    EXPECT_EQ(rect.left - 20, in_mouseState.lastCursor.x);

    // Full screen keeps it inside the window's rectangle.
    Dvar_SetBool(fullscreen, true);
    IN_Frame();
    EXPECT_EQ(rect.left, Cursor().x);
    EXPECT_EQ(rect.top, Cursor().y);
    ASSERT_EQ(4u, g_mouseCalls.size());
    // The cursor is clamped before the motion is worked out, so the pull from 20 left of the edge
    // and 10 above it is reported as motion of 20 and 10.
    EXPECT_EQ(20, g_mouseCalls[3].dx);
    EXPECT_EQ(10, g_mouseCalls[3].dy);
    SetCursorPos(rect.right + 5, rect.bottom + 5);
    IN_Frame();
    // The right and bottom edges are outside the rectangle, so the cursor stops one pixel before
    // them.
    EXPECT_EQ(rect.right - 1, Cursor().x);
    EXPECT_EQ(rect.bottom - 1, Cursor().y);
    Dvar_SetBool(fullscreen, false);

    // A game that is not active releases the mouse and reads nothing.
    IN_ShowSystemCursor(false);
    sys_windowState.activeApp = false;
    size_t calls = g_mouseCalls.size();
    int frames = g_profileFrames;
    IN_Frame();
    EXPECT_FALSE(in_mouseState.active);
    // The cursor was hidden just before, so a counter of 0 shows that releasing the mouse made it
    // visible again.
    EXPECT_EQ(0, CursorCounter());
    EXPECT_EQ(calls, g_mouseCalls.size());
    EXPECT_EQ(frames, g_profileFrames);

    // Activation takes it again only with the window in the foreground.
    sys_windowState.activeApp = true;
    IN_ActivateMouse(true);
    EXPECT_TRUE(in_mouseState.active);
    const Dvar *inMouse = Dvar_FindVar("in_mouse");
    if (inMouse)
    {
        // Turning in_mouse off makes the next frame release the mouse, and a direct request to
        // activate it is then refused as well.
        Dvar_SetBool(inMouse, false);
        IN_Frame();
        EXPECT_FALSE(in_mouseState.active);
        IN_ActivateMouse(true);
        EXPECT_FALSE(in_mouseState.active);
        Dvar_SetBool(inMouse, true);
    }
}

TEST_F(InputWindowTest, ClickToContinuePostsALeftClickEveryFrame)
{
    in_mouseState.started = false;   // posted whether or not the mouse is on
    Dvar_SetFromStringByName("ClickToContinue", "0.5", DVAR_SOURCE_INTERNAL);   // any non-zero number
    // Two rounds, because the click must be posted again in each frame and not only when the value
    // changes.
    for (int frame = 0; frame < 2; ++frame)
    {
        IN_Frame();
        MSG msg;
        ASSERT_TRUE(PeekMessageA(&msg, hWnd, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE)) << frame;
        // The message carries what a real left press would: the left button flag, and a position
        // of (0, 0) in the client area.
        EXPECT_EQ((WPARAM)MK_LBUTTON, msg.wParam);
        EXPECT_EQ(0, msg.lParam);
        // The first peek removed its message, so a second one here would mean that the frame
        // posted more than one click.
        EXPECT_FALSE(PeekMessageA(&msg, hWnd, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    }
    Dvar_SetFromStringByName("ClickToContinue", "0", DVAR_SOURCE_INTERNAL);
    IN_Frame();
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, hWnd, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
}
} // namespace
