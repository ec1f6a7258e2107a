// Gamepad and mouse input. Everything here runs on the main thread: the
// per-frame poll from the client's input step and the window procedure's
// calls from the message pump.
#include "core/sys_input.h"

#include <windows.h>
#include <xinput.h>

#include <limits.h>
#include <math.h>
#include <stddef.h>
#include <stdlib.h>

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/sys_events.h"
#include "client/client.h"
#include "party/party.h"

// The mirrors in the header must match the system's records byte for byte:
// readings are handed to the system calls through them.
static_assert(sizeof(GPadGamepad) == sizeof(XINPUT_GAMEPAD), "XINPUT_GAMEPAD mirror");
// Equal sizes alone would not catch two fields that changed places, so a few offsets are pinned as
// well.
static_assert(offsetof(GPadGamepad, leftTrigger) == offsetof(XINPUT_GAMEPAD, bLeftTrigger), "XINPUT_GAMEPAD mirror");
static_assert(offsetof(GPadGamepad, thumbLX) == offsetof(XINPUT_GAMEPAD, sThumbLX), "XINPUT_GAMEPAD mirror");
static_assert(offsetof(GPadGamepad, thumbRY) == offsetof(XINPUT_GAMEPAD, sThumbRY), "XINPUT_GAMEPAD mirror");
static_assert(sizeof(GPadReading) == sizeof(XINPUT_STATE), "XINPUT_STATE mirror");
static_assert(offsetof(GPadReading, gamepad) == offsetof(XINPUT_STATE, Gamepad), "XINPUT_STATE mirror");
static_assert(sizeof(GPadVibration) == sizeof(XINPUT_VIBRATION), "XINPUT_VIBRATION mirror");
static_assert(sizeof(GPadCapabilities) == sizeof(XINPUT_CAPABILITIES), "XINPUT_CAPABILITIES mirror");
static_assert(offsetof(GPadCapabilities, gamepad) == offsetof(XINPUT_CAPABILITIES, Gamepad),
              "XINPUT_CAPABILITIES mirror");
static_assert(offsetof(GPadCapabilities, vibration) == offsetof(XINPUT_CAPABILITIES, Vibration),
              "XINPUT_CAPABILITIES mirror");
static_assert(sizeof(InRect) == sizeof(RECT) && sizeof(InPoint) == sizeof(POINT), "RECT and POINT mirrors");

// Static storage starts zeroed: until the first reading is folded in, the controller counts as
// disconnected, with no button held and the sticks and triggers at 0.
GamePadState gPadStates[GPAD_MAX_CONTROLLERS];
// Starts zeroed too, so "started" is false and IN_Frame's mouse part and IN_MouseEvent do nothing
// until IN_StartupMouse has run.
InMouseState in_mouseState;

namespace
{
// ---------------------------------------------------------------------------
// System calls and engine targets

unsigned IN_SystemGetState(unsigned controller, GPadReading *reading)
{
    return XInputGetState(controller, reinterpret_cast<XINPUT_STATE *>(reading));
}

unsigned IN_SystemGetCapabilities(unsigned controller, unsigned flags, GPadCapabilities *capabilities)
{
    return XInputGetCapabilities(controller, flags, reinterpret_cast<XINPUT_CAPABILITIES *>(capabilities));
}

unsigned IN_SystemSetState(unsigned controller, GPadVibration *vibration)
{
    return XInputSetState(controller, reinterpret_cast<XINPUT_VIBRATION *>(vibration));
}

// The initialisers are positional and must follow the member order of InputSystemHooks.
const InputSystemHooks in_systemHooks = {
    IN_SystemGetState, IN_SystemGetCapabilities, IN_SystemSetState, CL_MouseEvent, GamerProfile_Frame,
};

// The table that the code below calls through. IN_SetSystemHooks replaces it as a whole, while
// in_systemHooks keeps the defaults to fall back on.
InputSystemHooks in_hooks = in_systemHooks;

// ---------------------------------------------------------------------------
// Gamepad dvars and the debug capture

const Dvar *gpad_debug;
// These pointers are null until GPad_Init. The conversions below test each one they read and take
// 0 for a null, so they can run before registration.
const Dvar *gpad_button_deadzone;
const Dvar *gpad_stick_deadzone_min;
const Dvar *gpad_stick_deadzone_max;
const Dvar *gpad_stick_pressed;
const Dvar *gpad_stick_pressed_hysteresis;
const Dvar *gpad_rumble;
const Dvar *gpad_menu_scroll_delay_first;
const Dvar *gpad_menu_scroll_delay_rest;
const Dvar *gpad_buttonsConfig;
const Dvar *gpad_sticksConfig;
const Dvar *gpad_present;

// While "gpad_debug" is negative the controller is sampled every N frames.
int gpad_debugFrame;
// The reading taken at the end of one debug countdown, held back until the next countdown starts.
// It is folded in only while the flag below says that its read succeeded.
GPadReading gpad_debugSavedState;
bool gpad_debugSavedStateValid;

const Dvar *in_mouse;

GamePadState *GPad_State(int controller)
{
    // With GPAD_MAX_CONTROLLERS at 1, only controller 0 passes; -1 and 1 both give null, which the
    // callers have to test for.
    if (controller < 0 || controller >= GPAD_MAX_CONTROLLERS)
        return nullptr;
    return &gPadStates[controller];
}

// A float dvar looked up on every call: a missing one counts as 0, one of
// another type by its text taken as a number.
float GPad_FloatByName(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (!dvar)
        return 0.0f;
    if (dvar->type == DVAR_TYPE_FLOAT)
        return dvar->current.value;
    return (float)atof(Dvar_ValueToString(dvar, dvar->current));
}

// Each update moves the current values to the previous ones before it stores new ones. Fold a
// reading in once: a second fold of the same reading would make both sets equal and lose the press
// that GPad_WasPressed looks for.
void GPad_FoldReading(int controller, const GPadGamepad *reading)
{
    // The button masking reads the sticks of this reading.
    GPad_UpdateSticks(controller, reading);
    GPad_UpdateButtons(controller, reading);
    GPad_UpdateTriggers(controller, reading);
}

float GPad_TriggerValue(uint8_t raw, float deadZone)
{
    // A dead zone of the whole travel leaves nothing to scale.
    if (deadZone >= 1.0f)
        return 0.0f;
    // The travel past the dead zone is stretched back to 0..1. With a dead zone of 0.13, raw 255
    // gives 0.87 / 0.87 = 1, raw 128 gives about 0.372 / 0.87 = 0.43, and raw 33 (0.129) comes out
    // negative and is cut to 0.
    float value = ((float)raw / 255.0f - deadZone) / (1.0f - deadZone);
    return value > 0.0f ? value : 0.0f;
}

// ---------------------------------------------------------------------------
// Mouse helpers

HWND IN_MainWindow()
{
    return (HWND)Sys_GetMainWindow();
}

bool IN_MainWindowIsForeground()
{
    HWND hWnd = IN_MainWindow();
    // GetForegroundWindow can return null, for instance while activation changes hands. Without
    // the test of hWnd, a missing main window would then compare equal and count as being in
    // front.
    return hWnd && GetForegroundWindow() == hWnd;
}

bool IN_MouseDvarEnabled()
{
    return in_mouse && in_mouse->current.enabled;
}

// Nothing registers "ClickToContinue": a "set" makes it, usually as text.
bool IN_ClickToContinue()
{
    const Dvar *dvar = Dvar_FindVar("ClickToContinue");
    if (!dvar)
        return false;
    if (dvar->type == DVAR_TYPE_BOOL)
        return dvar->current.enabled;
    // Text counts by its leading number: "1" is on, while "0" and a word such as "true" both read
    // as 0 and are off.
    return atof(Dvar_ValueToString(dvar, dvar->current)) != 0.0;
}

// Steps the system's cursor display counter to exactly the target (0 shows
// the cursor, -1 hides it), starting from the first call's result.
void IN_StepCursorCounterTo(int counter, int target)
{
    // ShowCursor moves the counter by one and returns the new value, so at most one of the two
    // loops has work to do. From 2 to a target of 0, the second loop makes two calls.
    while (counter < target)
        counter = ShowCursor(TRUE);
    while (counter > target)
        counter = ShowCursor(FALSE);
}
} // namespace

// ---------------------------------------------------------------------------
// Test hooks

void IN_SetSystemHooks(const InputSystemHooks *hooks)
{
    // Merging starts from the defaults and not from the hooks in use, so a second call drops
    // whatever the first one set and does not add to it.
    InputSystemHooks merged = in_systemHooks;
    if (hooks)
    {
        if (hooks->getState)
            merged.getState = hooks->getState;
        if (hooks->getCapabilities)
            merged.getCapabilities = hooks->getCapabilities;
        if (hooks->setState)
            merged.setState = hooks->setState;
        if (hooks->mouseEvent)
            merged.mouseEvent = hooks->mouseEvent;
        if (hooks->profileFrame)
            merged.profileFrame = hooks->profileFrame;
    }
    in_hooks = merged;
}

// ---------------------------------------------------------------------------
// Gamepad

void GPad_Init()
{
    // For 0 and above, GPad_Poll takes a reading on every call; the size of the value matters only
    // when it is negative. GPad_Poll also takes a null pointer here as the sign that the dvars are
    // not registered yet.
    gpad_debug = Dvar_RegisterInt("gpad_debug", 0, INT_MIN, INT_MAX, 0, "coder use only");
    // The pointers of the two deflect limits are not kept, because GPad_UpdateButtons looks them
    // up by name. At the default of 1 no click is masked, since a converted stick component does
    // not exceed 1.
    Dvar_RegisterFloat("gpad_button_lstick_deflect_max", 1.0f, 0.0f, 1.0f, 0,
                       "Game pad maximum pad stick pressed value");
    Dvar_RegisterFloat("gpad_button_rstick_deflect_max", 1.0f, 0.0f, 1.0f, 0,
                       "Game pad maximum pad stick pressed value");
    gpad_button_deadzone = Dvar_RegisterFloat("gpad_button_deadzone", 0.13f, 0.0f, 1.0f, DVAR_CHEAT_PROTECTED,
                                              "Game pad button deadzone threshhold");
    gpad_stick_deadzone_min = Dvar_RegisterFloat("gpad_stick_deadzone_min", 0.2f, 0.0f, 1.0f, DVAR_CHEAT_PROTECTED,
                                                 "Game pad minimum stick deadzone");
    gpad_stick_deadzone_max = Dvar_RegisterFloat("gpad_stick_deadzone_max", 0.01f, 0.0f, 1.0f, DVAR_CHEAT_PROTECTED,
                                                 "Game pad maximum stick deadzone");
    gpad_stick_pressed = Dvar_RegisterFloat("gpad_stick_pressed", 0.4f, 0.0f, 1.0f, DVAR_CHEAT_PROTECTED,
                                            "Game pad stick pressed threshhold");
    gpad_stick_pressed_hysteresis = Dvar_RegisterFloat(
        "gpad_stick_pressed_hysteresis", 0.1f, 0.0f, 1.0f, DVAR_CHEAT_PROTECTED,
        "Game pad stick pressed no-change-zone around gpad_stick_pressed to prevent bouncing");
    gpad_rumble = Dvar_RegisterBool("gpad_rumble", true, DVAR_ARCHIVE | DVAR_MENU_WRITABLE, "Enable game pad rumble");
    gpad_menu_scroll_delay_first =
        Dvar_RegisterInt("gpad_menu_scroll_delay_first", 420, 0, 1000, DVAR_ARCHIVE,
                         "Menu scroll key-repeat delay, for the first repeat, in milliseconds");
    gpad_menu_scroll_delay_rest =
        Dvar_RegisterInt("gpad_menu_scroll_delay_rest", 210, 0, 1000, DVAR_ARCHIVE,
                         "Menu scroll key-repeat delay, for repeats after the first, in milliseconds");
    gpad_buttonsConfig = Dvar_RegisterString("gpad_buttonsConfig", "buttons_default",
                                             DVAR_ARCHIVE | DVAR_MENU_WRITABLE, "Game pad button configuration");
    gpad_sticksConfig = Dvar_RegisterString("gpad_sticksConfig", "thumbstick_default",
                                            DVAR_ARCHIVE | DVAR_MENU_WRITABLE, "Game pad stick configuration");
    gpad_present = Dvar_RegisterBool("gpad_present", false, DVAR_READ_ONLY, "Game pad present");

    // Each start-up sends zero speeds to stop the motors. The result is ignored, so a missing
    // controller does not hold up the start.
    GamePadState *pad = &gPadStates[0];
    pad->rumble.leftMotorSpeed = 0;
    pad->rumble.rightMotorSpeed = 0;
    in_hooks.setState(0, &pad->rumble);
}

void GPad_CheckConnection(int controller)
{
    GamePadState *pad = GPad_State(controller);
    if (!pad)
        return;
    // The flag limits the query to gamepads. "connected" is as fresh as the last call: GPad_Poll
    // makes one just before each read, which in debug sampling is not on every frame.
    pad->connected = in_hooks.getCapabilities((unsigned)controller, XINPUT_FLAG_GAMEPAD, &pad->capabilities) ==
                     ERROR_SUCCESS;
}

bool GPad_IsConnected(int controller)
{
    const GamePadState *pad = GPad_State(controller);
    return pad && pad->connected;
}

void GPad_Poll()
{
    // The dvars come with the mouse layer's start-up; nothing is read before.
    if (!gpad_debug)
        return;

    // Trace for gpad_debug = -3, starting at frame 0: the first call folds in the saved reading
    // and counts to -1, the second counts to -2, and the third reaches -3, samples again and
    // returns to 0. Each sample therefore takes effect one call after it was read. With -1 every
    // call folds and samples, still one call behind.
    if (gpad_debug->current.integer < 0)
    {
        if (gpad_debugFrame == 0 && gpad_debugSavedStateValid)
            GPad_FoldReading(0, &gpad_debugSavedState.gamepad);
        --gpad_debugFrame;
        // Between two folds neither the current nor the previous values move, so a press query
        // gives the same answer until the next fold.
        if (gpad_debugFrame > gpad_debug->current.integer)
            return;
        GPad_CheckConnection(0);
        // A failed read clears the flag, so the next countdown starts without a fold and the
        // controller's record stays as it was.
        gpad_debugSavedStateValid = in_hooks.getState(0, &gpad_debugSavedState) == ERROR_SUCCESS;
        gpad_debugFrame = 0;
        return;
    }

    GPad_CheckConnection(0);
    GPadReading reading = {};
    // A failed read keeps the record as it was; consumers look at connected.
    if (in_hooks.getState(0, &reading) == ERROR_SUCCESS)
        GPad_FoldReading(0, &reading.gamepad);
    // Keeps the countdown at its start, so that switching to a negative value later begins with a
    // full interval.
    gpad_debugFrame = 0;
}

Vec2 GPad_StickToUnit(int16_t rawX, int16_t rawY)
{
    float deadZoneMin = gpad_stick_deadzone_min ? gpad_stick_deadzone_min->current.value : 0.0f;
    float deadZoneMax = gpad_stick_deadzone_max ? gpad_stick_deadzone_max->current.value : 0.0f;

    // Raw -32768 lands slightly below -1. That does no harm, because x and y are reduced to a
    // direction and the size is worked out separately, with 1 as its top.
    float x = (float)rawX / 32767.0f;
    float y = (float)rawY / 32767.0f;
    float length = sqrtf(x * x + y * y);
    // A centred stick has length 0. Dividing by 1 instead keeps x and y at 0 and avoids a NaN that
    // would spread into the stick values.
    float scale = length > 0.0f ? length : 1.0f;
    x /= scale;
    y /= scale;

    // The dead zone is radial: the whole vector is scaled.
    float magnitude;
    // With the defaults 0.2 and 0.01 the span is 0.79. Raw (16384, 0) has length 0.5 and gives
    // (0.5 - 0.2) / 0.79 = 0.38. Raw (32767, 32767) has length 1.41, is held at 1 and gives about
    // 0.71 on each axis.
    float span = 1.0f - (deadZoneMin + deadZoneMax);
    // The inner zone is tested first, so a stick near its centre still reads 0 when the two zones
    // leave no span. The span test in the next branch also keeps the division from meeting zero.
    if (length < deadZoneMin)
        magnitude = 0.0f;
    else if (length > 1.0f - deadZoneMax || span <= 0.0f)
        magnitude = 1.0f;   // no span left between the zones: past the inner one is full deflection
    else
        magnitude = (length - deadZoneMin) / span;

    Vec2 result;
    result.x = magnitude * x;
    result.y = magnitude * y;
    return result;
}

void GPad_UpdateSticks(int controller, const GPadGamepad *reading)
{
    GamePadState *pad = GPad_State(controller);
    if (!pad)
        return;
    Vec2 left = GPad_StickToUnit(reading->thumbLX, reading->thumbLY);
    Vec2 right = GPad_StickToUnit(reading->thumbRX, reading->thumbRY);
    // The old values must be saved before the new ones are stored, or the previous values would
    // equal the current ones.
    for (int axis = 0; axis < GPAD_STICK_AXIS_COUNT; ++axis)
        pad->prevSticks[axis] = pad->sticks[axis];
    pad->sticks[GPAD_STICK_LX] = left.x;
    pad->sticks[GPAD_STICK_LY] = left.y;
    pad->sticks[GPAD_STICK_RX] = right.x;
    pad->sticks[GPAD_STICK_RY] = right.y;
    // Comes last because the direction flags are worked out from the values just stored.
    GPad_UpdateStickDirections(controller);
}

void GPad_UpdateStickDirections(int controller)
{
    GamePadState *pad = GPad_State(controller);
    if (!pad)
        return;
    float pressed = gpad_stick_pressed ? gpad_stick_pressed->current.value : 0.0f;
    float hysteresis = gpad_stick_pressed_hysteresis ? gpad_stick_pressed_hysteresis->current.value : 0.0f;
    for (int axis = 0; axis < GPAD_STICK_AXIS_COUNT; ++axis)
    {
        float value = pad->sticks[axis];
        for (int negative = 0; negative < 2; ++negative)
        {
            // The positive flag comes first: right X (axis 2) uses flag 4 for a push to the right
            // and flag 5 for a push to the left.
            int dir = axis * 2 + negative;
            bool wasOn = pad->stickDir[dir];
            pad->prevStickDir[dir] = wasOn;
            // A flag that is on needs a smaller push to stay on than to turn on.
            float threshold = wasOn ? pressed - hysteresis : pressed + hysteresis;
            // With 0.4 pressed and 0.1 hysteresis, a flag turns on above 0.5 and stays on while
            // the value is above 0.3. A stick resting at 0.45 therefore leaves the flag as it was
            // and does not flicker.
            pad->stickDir[dir] = negative ? value < -threshold : value > threshold;
        }
    }
}

void GPad_UpdateButtons(int controller, const GPadGamepad *reading)
{
    GamePadState *pad = GPad_State(controller);
    if (!pad)
        return;
    pad->prevButtons = pad->buttons;
    // GPAD_Y is the sign bit of the 16-bit value, so holding it makes the number negative. Test
    // bits with &, as the queries do, and do not compare the value with 0.
    pad->buttons = (int16_t)reading->buttons;

    // A stick pushed further than its maximum does not also click.
    float rightMax = GPad_FloatByName("gpad_button_rstick_deflect_max");
    float leftMax = GPad_FloatByName("gpad_button_lstick_deflect_max");
    // Compares the dead-zoned values of this reading. With a limit of 0.5, a stick at 0.6 loses
    // its click. The masked value also becomes the next prevButtons, so a click still held when
    // the stick eases back under the limit counts as a new press.
    if (fabsf(pad->sticks[GPAD_STICK_RX]) > rightMax || fabsf(pad->sticks[GPAD_STICK_RY]) > rightMax)
        pad->buttons = (int16_t)(pad->buttons & ~GPAD_RSTICK_CLICK);
    if (fabsf(pad->sticks[GPAD_STICK_LX]) > leftMax || fabsf(pad->sticks[GPAD_STICK_LY]) > leftMax)
        pad->buttons = (int16_t)(pad->buttons & ~GPAD_LSTICK_CLICK);
}

void GPad_UpdateTriggers(int controller, const GPadGamepad *reading)
{
    GamePadState *pad = GPad_State(controller);
    if (!pad)
        return;
    float deadZone = gpad_button_deadzone ? gpad_button_deadzone->current.value : 0.0f;
    pad->prevTriggers[0] = pad->triggers[0];
    pad->triggers[0] = GPad_TriggerValue(reading->leftTrigger, deadZone);
    pad->prevTriggers[1] = pad->triggers[1];
    pad->triggers[1] = GPad_TriggerValue(reading->rightTrigger, deadZone);
}

float GPad_GetAnalogValue(int controller, int index)
{
    const GamePadState *pad = GPad_State(controller);
    // The one range check for the chain below, where each branch subtracts the start of its block.
    // Index 9, for example, becomes 9 - 8 = 1, the previous left Y.
    if (!pad || index < 0 || index >= GPAD_ANALOG_COUNT)
        return 0.0f;
    if (index < GPAD_ANALOG_PREV_TRIGGERS)
        return pad->triggers[index];
    if (index < GPAD_ANALOG_STICKS)
        return pad->prevTriggers[index - GPAD_ANALOG_PREV_TRIGGERS];
    if (index < GPAD_ANALOG_PREV_STICKS)
        return pad->sticks[index - GPAD_ANALOG_STICKS];
    return pad->prevSticks[index - GPAD_ANALOG_PREV_STICKS];
}

float GPad_GetValue(int inputCode, int controller)
{
    const GamePadState *pad = GPad_State(controller);
    if (!pad)
        return 0.0f;
    // Splits a code into kind and operand: 0x10001000 is kind GPAD_CODE_BUTTON with operand
    // 0x1000, GPAD_A.
    int operand = inputCode & ~GPAD_CODE_KIND_MASK;
    switch (inputCode & GPAD_CODE_KIND_MASK)
    {
    case GPAD_CODE_BUTTON:
        // An operand with several button bits reads as 1 when at least one of them is held.
        return ((int)pad->buttons & operand) ? 1.0f : 0.0f;
    case GPAD_CODE_ANALOG:
        return GPad_GetAnalogValue(controller, operand);
    default:
        return 0.0f;
    }
}

bool GPad_WasPressed(int inputCode, int controller)
{
    const GamePadState *pad = GPad_State(controller);
    if (!pad)
        return false;
    int operand = inputCode & ~GPAD_CODE_KIND_MASK;
    switch (inputCode & GPAD_CODE_KIND_MASK)
    {
    case GPAD_CODE_BUTTON:
    {
        int buttons = pad->buttons;
        int prevButtons = pad->prevButtons;
        // Zero for a code without d-pad bits, which switches off both of the d-pad rules below.
        int dpad = operand & GPAD_DPAD_MASK;
        // A d-pad direction counts only when it is held alone: a diagonal is
        // no press of either of its directions.
        if (dpad && (buttons & operand) && (buttons & GPAD_DPAD_MASK) != dpad)
            return false;
        bool now = (buttons & operand) != 0;
        bool before = (prevButtons & operand) != 0;
        // The same rule applied to the previous reading: a diagonal did not count as holding this
        // direction. Going from up and right (0x9) to up alone (0x1) is therefore a fresh press of
        // up.
        if (dpad && (prevButtons & GPAD_DPAD_MASK) != dpad)
            before = false;
        return now && !before;
    }
    case GPAD_CODE_ANALOG:
        // The previous value lies two places further (the triggers' layout);
        // an index without one is never pressed.
        if (operand < 0 || operand + 2 >= GPAD_ANALOG_COUNT)
            return false;
        // Values inside the dead zone are exactly 0, so leaving it is what counts as the press.
        // For the left trigger, index 0 is compared with index 2.
        return GPad_GetAnalogValue(controller, operand) > 0.0f &&
               !(GPad_GetAnalogValue(controller, operand + 2) > 0.0f);
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Mouse

bool IN_ClampPointToRect(const InRect *rect, InPoint *point)
{
    InPoint clamped = *point;
    // The right edge lies outside: in a rectangle from 0 to 1920, x = 1920 becomes 1919 while 1919
    // stays.
    if (clamped.x < rect->left)
        clamped.x = rect->left;
    else if (clamped.x >= rect->right)
        clamped.x = rect->right - 1;
    if (clamped.y < rect->top)
        clamped.y = rect->top;
    else if (clamped.y >= rect->bottom)
        clamped.y = rect->bottom - 1;
    // Must be worked out before the caller's point is overwritten. IN_ClampCursorToWindow moves
    // the system cursor only when this is true.
    bool changed = clamped.x != point->x || clamped.y != point->y;
    *point = clamped;
    return changed;
}

InPoint IN_RectCentre(const InRect *rect)
{
    InPoint centre;
    // Truncation example: a rectangle from -3 to 0 has its centre at -1, not -2.
    centre.x = (rect->left + rect->right) / 2;
    centre.y = (rect->top + rect->bottom) / 2;
    return centre;
}

void IN_ClampCursorToWindow(InPoint *point)
{
    RECT rect;
    HWND hWnd = IN_MainWindow();
    if (!hWnd || !GetWindowRect(hWnd, &rect))
        return;
    // The caller's point and the system cursor are corrected together, so the position that
    // IN_MouseMove remembers matches where the cursor was put. Without a window or its rectangle,
    // both are left alone.
    if (IN_ClampPointToRect(reinterpret_cast<const InRect *>(&rect), point))
        SetCursorPos(point->x, point->y);
}

void IN_RecenterMouse()
{
    RECT rect;
    HWND hWnd = IN_MainWindow();
    if (!hWnd || !GetWindowRect(hWnd, &rect))
        return;
    // Stores the centre but does not touch lastCursor. A caller that tracks motion has to copy the
    // centre there, as IN_MouseMove does, or the jump counts as movement.
    in_mouseState.windowCentre = IN_RectCentre(reinterpret_cast<const InRect *>(&rect));
    SetCursorPos(in_mouseState.windowCentre.x, in_mouseState.windowCentre.y);
}

void IN_ActivateMouse(bool force)
{
    if (!in_mouseState.started)
        return;
    // A disabled dvar wins even over "force". Otherwise "force" checks the foreground window again
    // for a mouse that is already active; without it an active mouse stays as it is.
    if (!IN_MouseDvarEnabled())
        in_mouseState.active = false;
    else if (force || !in_mouseState.active)
        in_mouseState.active = IN_MainWindowIsForeground();
}

void IN_DeactivateMouse()
{
    if (!in_mouseState.started || !in_mouseState.active)
        return;
    in_mouseState.active = false;
    // The call that reads the counter also raises it. From -1 it returns 0 and nothing is left to
    // do; from 0 it returns 1 and the loop steps back once.
    IN_StepCursorCounterTo(ShowCursor(TRUE), 0);
}

void IN_ShowSystemCursor(bool show)
{
    // The first call already steps toward the wanted state: hiding from 0 returns -1 at once,
    // while hiding from 2 returns 1 and needs two more steps.
    IN_StepCursorCounterTo(ShowCursor(show ? TRUE : FALSE), show ? 0 : -1);
}

void IN_MouseEvent(int buttonState)
{
    if (!in_mouseState.started || buttonState == in_mouseState.lastButtons)
        return;
    for (int bit = 0; bit < 5; ++bit)
    {
        int mask = 1 << bit;
        // The XOR picks the buttons that changed. Going from 1 to 2 queues a release of K_MOUSE1
        // and then a press of K_MOUSE1 + 1, both with the same message time.
        if ((buttonState ^ in_mouseState.lastButtons) & mask)
            Sys_QueEvent(Sys_GetLastMessageTime(), SE_KEY, K_MOUSE1 + bit, (buttonState & mask) ? 1 : 0, 0, nullptr);
    }
    // Stored after the loop, which still needs the old bits for its comparison.
    in_mouseState.lastButtons = buttonState;
}

void IN_MouseMove()
{
    if (!IN_MainWindowIsForeground())
        return;
    HWND hWnd = IN_MainWindow();

    POINT cursor;
    if (!GetCursorPos(&cursor))
        return;
    InPoint position = {cursor.x, cursor.y};
    if (Dvar_GetBool("r_fullscreen"))
        IN_ClampCursorToWindow(&position);

    // Taken after the clamp, so in fullscreen a push beyond the window's edge adds no motion.
    int dx = position.x - in_mouseState.lastCursor.x;
    int dy = position.y - in_mouseState.lastCursor.y;
    in_mouseState.lastCursor = position;

    // The client gets its position relative to the window's client area, while dx and dy remain
    // differences between screen positions.
    POINT client = {position.x, position.y};
    ScreenToClient(hWnd, &client);
    bool relative = in_hooks.mouseEvent(client.x, client.y, dx, dy);
    if (relative && (dx || dy))
    {
        // A still mouse is not recentred. After a move, the centre becomes the new reference: with
        // the centre at 960 and the cursor at 970, dx is 10, and an unmoved cursor then reads 960
        // - 960 = 0. Keeping 970 as the reference would report -10 on the next frame.
        IN_RecenterMouse();
        in_mouseState.lastCursor = in_mouseState.windowCentre;
    }
}

void IN_StartupMouse()
{
    // "in_restart" registers the dvar again before it comes here.
    in_mouse = Dvar_FindVar("in_mouse");
    // Cleared first, so that a restart with the dvar switched off turns the mouse layer off.
    in_mouseState.started = false;
    if (IN_MouseDvarEnabled())
        in_mouseState.started = true;
    else
        Com_Printf(CON_CHANNEL_SYSTEM, "Mouse control not active.\n");
    // Runs whether or not the mouse is on, so the gamepad dvars are registered in both cases.
    GPad_Init();
    if (in_mouse)
        Dvar_ClearModified(in_mouse);
}

void IN_Init()
{
    // Must come before IN_StartupMouse, which finds the dvar by name and treats a missing one as
    // off.
    in_mouse = Dvar_RegisterBool("in_mouse", true, DVAR_ARCHIVE | DVAR_LATCHED, "Initialize the mouse drivers");
    IN_StartupMouse();
}

void IN_Frame()
{
    // A "set" command can create this to click through the screens of an
    // unattended run.
    if (IN_ClickToContinue())
    {
        // Posted on each frame while the dvar is on, and ahead of the test of "started", so it
        // works with the mouse layer off. The message waits in the window's queue until the pump
        // takes it; a position of 0 is the client area's top left corner.
        HWND hWnd = IN_MainWindow();
        if (hWnd)
            PostMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    }

    // With the mouse layer off the frame ends here, before the profile frame at the bottom.
    if (!in_mouseState.started)
        return;
    // An inactive game gives the cursor back and returns, so neither the mouse nor the gamepad is
    // read until it is active again.
    if (!Sys_IsGameActive())
    {
        IN_DeactivateMouse();
        return;
    }
    // The same steps as IN_ActivateMouse(false): an active mouse stays active, and an inactive one
    // is taken once the main window is in front.
    if (!IN_MouseDvarEnabled())
        in_mouseState.active = false;
    else if (!in_mouseState.active)
        in_mouseState.active = IN_MainWindowIsForeground();

    IN_MouseMove();

    // Tested afresh, since IN_MouseMove returns nothing that would tell whether the window was in
    // front.
    if (IN_MainWindowIsForeground())
        in_hooks.profileFrame();   // polls the gamepad
}
