// The system console window: a plain window beside the game window that
// shows the printed text, takes typed command lines and, at a fatal error,
// shows the error text with an error box. Main thread only.
#pragma once

enum
{
    CONSOLE_OUTPUT_LIMIT = 16384,        // characters the output box holds before it is emptied
    CONSOLE_APPEND_LIMIT = 16383,        // characters of one appended text that are used
    CONSOLE_CLEAN_BUFFER = 32768,        // converted text of one append
    CONSOLE_INPUT_SIZE = 512,            // pending typed lines, terminator included
    CONSOLE_INPUT_TEXT_ROOM = 507,       // characters of typed text the pending input takes
    CONSOLE_INPUT_LINE_MAX = 1023,       // characters read from the input line
    CONSOLE_ID_LOGO = 1,
    CONSOLE_ID_OUTPUT = 100,
    CONSOLE_ID_INPUT = 101,
};

#define CONSOLE_WINDOW_CLASS "Varnhold WinConsole"
#define CONSOLE_WINDOW_TITLE "Varnhold\xAE Console"
#define CONSOLE_LOGO_FILE "vrnlogo.bmp"

void Sys_CreateConsole(void *instance);
void Sys_ShowConsole();             // creates the window when there is none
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
// The output box's length rule: adds the converted length to the count of
// characters since the box was last emptied. True when the text goes at the
// end of the box; false when the box is to be emptied first (the count then
// restarts at the converted length).
bool Conbuf_AddOutputLength(int *outputLength, int addedLength);

// Removes the input line and shows the text in a message box titled "Error".
void Sys_ConsoleErrorBox(const char *text);
// The typed lines since the last call, each ending with "\n", or null.
const char *Sys_ConsoleInput();
// Adds one typed line and its "\n" to a pending-input buffer of
// CONSOLE_INPUT_SIZE bytes; what does not fit is cut off.
void Sys_AddConsoleInputLine(char *pending, const char *line);

// Test hook: every text handed to Conbuf_AppendText is passed to the hook
// as well (null removes it).
typedef void (*SysConsoleCaptureFn)(const char *text);
void Sys_SetConsoleCapture(SysConsoleCaptureFn capture);
