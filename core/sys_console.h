// The system console window: a plain window beside the game window that
// shows the printed text and, at a fatal error, the error text with an error
// box. Main thread only.
#pragma once

void Sys_CreateConsole(void *instance);
void Sys_ShowConsole();
void Sys_HideConsole();
void Sys_DestroyConsole();          // hides, closes and destroys the window
bool Sys_ConsoleExists();           // true while the output box exists
void *Sys_GetConsoleWindow();       // the window handle, null when there is none

// Appends printed text to the output box. In unattended runs the text is also
// copied to standard output.
void Conbuf_AppendText(const char *text);
// Converts line ends to "\r\n" and drops "^<digit>" colour codes; returns the
// length written (the destination is always terminated).
int Conbuf_CleanText(char *dest, const char *source, int destSize);

// Removes the input line and shows the text in a message box titled "Error".
void Sys_ConsoleErrorBox(const char *text);
// The typed lines since the last call, each ending with "\n", or null.
const char *Sys_ConsoleInput();

// Test hook: every text handed to Conbuf_AppendText is passed to the hook
// as well (null removes it).
typedef void (*SysConsoleCaptureFn)(const char *text);
void Sys_SetConsoleCapture(SysConsoleCaptureFn capture);
