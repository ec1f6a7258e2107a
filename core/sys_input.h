// Gamepad and mouse input.
#pragma once

void IN_Frame();
void IN_ShowSystemCursor(bool show);
