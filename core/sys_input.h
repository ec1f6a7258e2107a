// Gamepad and mouse input: controller 0 read through XInput once per frame
// into dead-zoned values and direction flags, and the mouse read as an
// absolute cursor position whose change becomes relative motion.
#pragma once

#include <stdint.h>

#include "core/com_types.h"

// ---------------------------------------------------------------------------
// Controller readings in the system's own layouts (XINPUT_GAMEPAD,
// XINPUT_STATE, XINPUT_VIBRATION, XINPUT_CAPABILITIES), so that this header
// does not pull the Windows API into every includer.

struct GPadGamepad
{
    uint16_t buttons;
    uint8_t leftTrigger;
    uint8_t rightTrigger;
    int16_t thumbLX;
    int16_t thumbLY;
    int16_t thumbRX;
    int16_t thumbRY;
};
static_assert(sizeof(GPadGamepad) == 12, "GPadGamepad layout");

struct GPadReading
{
    uint32_t packetNumber;
    GPadGamepad gamepad;
};
static_assert(sizeof(GPadReading) == 16, "GPadReading layout");

struct GPadVibration
{
    uint16_t leftMotorSpeed;
    uint16_t rightMotorSpeed;
};
static_assert(sizeof(GPadVibration) == 4, "GPadVibration layout");

struct GPadCapabilities
{
    uint8_t type;
    uint8_t subType;
    uint16_t flags;
    GPadGamepad gamepad;
    GPadVibration vibration;
};
static_assert(sizeof(GPadCapabilities) == 20, "GPadCapabilities layout");

// Input codes of the queries: a kind in the top bits and its operand.
constexpr int GPAD_CODE_BUTTON = 0x10000000;      // | XInput button bits
constexpr int GPAD_CODE_ANALOG = 0x20000000;      // | index into the analog values
constexpr int GPAD_CODE_KIND_MASK = (int)0xF0000000u;

enum
{
    GPAD_MAX_CONTROLLERS = 1,     // only controller 0 is read

    // XInput button bits.
    GPAD_DPAD_UP = 0x1,
    GPAD_DPAD_DOWN = 0x2,
    GPAD_DPAD_LEFT = 0x4,
    GPAD_DPAD_RIGHT = 0x8,
    GPAD_DPAD_MASK = 0xF,
    GPAD_START = 0x10,
    GPAD_BACK = 0x20,
    GPAD_LSTICK_CLICK = 0x40,
    GPAD_RSTICK_CLICK = 0x80,
    GPAD_LSHOULDER = 0x100,
    GPAD_RSHOULDER = 0x200,
    GPAD_A = 0x1000,
    GPAD_B = 0x2000,
    GPAD_X = 0x4000,
    GPAD_Y = 0x8000,

    // Indexes of the analog values: the triggers, their previous values, the
    // sticks (left X, left Y, right X, right Y) and their previous values.
    GPAD_ANALOG_LTRIGGER = 0,
    GPAD_ANALOG_RTRIGGER = 1,
    GPAD_ANALOG_PREV_TRIGGERS = 2,
    GPAD_ANALOG_STICKS = 4,
    GPAD_ANALOG_PREV_STICKS = 8,
    GPAD_ANALOG_COUNT = 12,

    // Stick axes, and the direction flags: two per axis, positive first.
    GPAD_STICK_LX = 0,
    GPAD_STICK_LY = 1,
    GPAD_STICK_RX = 2,
    GPAD_STICK_RY = 3,
    GPAD_STICK_AXIS_COUNT = 4,
    GPAD_STICK_DIR_COUNT = 8,
};

// The state of one controller.
struct GamePadState
{
    bool connected;                            // the last gamepad capability query succeeded
    int16_t buttons;                           // of the last reading, after the stick-click masking
    int16_t prevButtons;
    float triggers[2];                         // left, right in [0, 1] after the dead zone
    float prevTriggers[2];
    float sticks[GPAD_STICK_AXIS_COUNT];       // each in [-1, 1] after the dead zone
    float prevSticks[GPAD_STICK_AXIS_COUNT];
    bool stickDir[GPAD_STICK_DIR_COUNT];       // per axis: pushed positive, pushed negative
    bool prevStickDir[GPAD_STICK_DIR_COUNT];
    GPadVibration rumble;                      // motor speeds sent to the controller
    GPadCapabilities capabilities;             // as the last capability query returned it
};

extern GamePadState gPadStates[GPAD_MAX_CONTROLLERS];

// Gamepad. Every operation takes a controller number; the engine passes 0.
void GPad_Init();
void GPad_Poll();
void GPad_CheckConnection(int controller);
void GPad_UpdateSticks(int controller, const GPadGamepad *reading);
void GPad_UpdateStickDirections(int controller);
void GPad_UpdateButtons(int controller, const GPadGamepad *reading);
void GPad_UpdateTriggers(int controller, const GPadGamepad *reading);
Vec2 GPad_StickToUnit(int16_t rawX, int16_t rawY);
float GPad_GetAnalogValue(int controller, int index);   // 0 for an index outside the table
float GPad_GetValue(int inputCode, int controller);
bool GPad_WasPressed(int inputCode, int controller);
bool GPad_IsConnected(int controller);

// ---------------------------------------------------------------------------
// Mouse

// A screen rectangle and point in the system's layouts (RECT, POINT).
struct InRect
{
    int left;
    int top;
    int right;
    int bottom;
};

struct InPoint
{
    int x;
    int y;
};

struct InMouseState
{
    bool started;          // the mouse layer is on ("in_mouse" at start-up or "in_restart")
    bool active;           // taken by the game; releasing it shows the system cursor
    int lastButtons;       // 5 bits: left 1, right 2, middle 4, extra 8 and 16
    InPoint lastCursor;    // screen coordinates; whoever moves the cursor itself writes it too
    InPoint windowCentre;  // screen coordinates, set by IN_RecenterMouse
};

extern InMouseState in_mouseState;

void IN_Init();
void IN_StartupMouse();
void IN_Frame();
void IN_MouseMove();
void IN_MouseEvent(int buttonState);
void IN_RecenterMouse();
void IN_ActivateMouse(bool force);
void IN_DeactivateMouse();
void IN_ShowSystemCursor(bool show);
void IN_ClampCursorToWindow(InPoint *point);   // moves the cursor when the point changed

// The geometry behind the cursor placement: a point brought inside a
// rectangle (right and bottom exclusive), true when it changed; and the
// rectangle's centre, the halves rounding toward zero.
bool IN_ClampPointToRect(const InRect *rect, InPoint *point);
InPoint IN_RectCentre(const InRect *rect);

// ---------------------------------------------------------------------------
// Test hooks, not used by the program. Each null member keeps the system's
// call (XInput) or the engine's target (the client, the profile frame).
// The controller calls return 0 on success like the system's.
struct InputSystemHooks
{
    unsigned (*getState)(unsigned controller, GPadReading *reading);
    unsigned (*getCapabilities)(unsigned controller, unsigned flags, GPadCapabilities *capabilities);
    unsigned (*setState)(unsigned controller, GPadVibration *vibration);
    bool (*mouseEvent)(int x, int y, int dx, int dy);   // true: the client wants relative motion
    void (*profileFrame)();
};
void IN_SetSystemHooks(const InputSystemHooks *hooks);   // null restores all
