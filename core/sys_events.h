// Event queue, main window procedure and the engine clock.
#pragma once

int Sys_Milliseconds();
void Sys_Init();
void Sys_FlushEvents();
void Com_EventLoop();
void *Sys_GetMainWindow();
bool Sys_IsMainWindowMinimized();
void Sys_FocusMainWindow();
long __stdcall MainWndProc(void *hWnd, unsigned msg, unsigned wParam, long lParam);
