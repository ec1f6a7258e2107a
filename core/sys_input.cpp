// Gamepad and mouse, first layer: no device is polled.
#include "core/sys_input.h"

#include <windows.h>

void IN_Frame() {}

void IN_ShowSystemCursor(bool show)
{
    ShowCursor(show ? TRUE : FALSE);
}
