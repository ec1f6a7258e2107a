// The error mechanism: Com_Error records an error and unwinds the calling
// thread to its restart point; the fatal exit; quitting.
#pragma once

#include <setjmp.h>

#include "core/com_print.h"
#include "core/sys_thread.h"

enum ErrorCode
{
    ERR_FATAL = 0,          // the process ends
    ERR_DROP = 1,           // the level ends, the menus come back
    ERR_SERVER_LOST = 2,    // the player's own listen server was lost
    ERR_DISCONNECT = 3,     // disconnect with a localized reason
    ERR_POPUP = 4,          // shown while the menus run; the caller continues
    ERR_SCRIPT_COMPILE = 5, // handled as a drop
    ERR_POPUP_ALT = 6,      // as ERR_POPUP
    ERR_LOAD = 7,           // pre-game menu message, otherwise fatal
};

// Text marker: a message that begins with this byte is a literal text,
// otherwise it is a localization key.
#define ERR_LITERAL_MARKER "\x15"

// A restart point: where an error raised on this thread unwinds to. The
// frame that declares one arms it with Com_SetRestartPoint; when that frame
// returns the point is disarmed and the thread's previous point (or none)
// is in force again. With no point in force an error ends the process
// through Sys_Error with its message. A point that an error unwound to is
// disarmed by the unwind, so an error raised while handling it goes to the
// point before it; Com_SetRestartPoint arms it again.
struct ComRestartPoint
{
    jmp_buf buffer;
    ComRestartPoint *previous;
    ThreadContext *context;   // null while disarmed

    ComRestartPoint() : buffer(), previous(nullptr), context(nullptr) {}
    ~ComRestartPoint();
    ComRestartPoint(const ComRestartPoint &) = delete;
    ComRestartPoint &operator=(const ComRestartPoint &) = delete;
};

jmp_buf *Com_ArmRestartPoint(ComRestartPoint *point);
void Com_DisarmRestartPoint(ComRestartPoint *point);

// Arms a restart point declared in the calling frame. Evaluates to 0 when
// armed and to -1 when an error unwound to it. Must be used directly in an
// if or switch.
#define Com_SetRestartPoint(point) setjmp(*Com_ArmRestartPoint(&(point)))

// Records an error and unwinds to the thread's restart point; never returns.
// Popups (4, 6) and load errors (7) that may not return to their caller drop
// the level instead of showing and going on; see Com_ErrorMayReturn.
[[noreturn]] void Com_Error(int code, const char *fmt, ...) VRN_PRINTF(2, 3);
// As Com_Error, for callers that go on when the error does not unwind: a
// popup (4, 6) while the menus run, a load error (7) on the main thread while
// the menus run, and a drop (1) during the unattended cube-map generation
// return to the caller once the error is shown (or ignored).
void Com_ErrorMayReturn(int code, const char *fmt, ...) VRN_PRINTF(2, 3);
[[noreturn]] void Sys_Error(const char *fmt, ...) VRN_PRINTF(1, 2);
void Com_ErrorCleanup();
extern int com_errorEntered;
int Com_GetLastErrorCode();
const char *Com_GetErrorMessage();

void Com_SetErrorMessage(const char *message, const char *titleKey);
void Com_SetLocalizedErrorMessage(const char *text);
bool Com_IsNoticeMessage(const char *text);
void Com_Shutdown(const char *reason);
void Com_Quit_f();
[[noreturn]] void Sys_Quit();
void Sys_RestoreDesktop();
void Com_ShouldQuitOnError();
// After the clean-up of a drop on the main thread: in an unattended run the
// process ends with exit code 1 instead of waiting at the menus.
void Com_QuitUnattendedAfterDrop();
bool Com_GetQuitOnErrorFlag();
void Sys_QueueProcessAndQuit(const char *programFile);
void Sys_StartQueuedProcess();
[[noreturn]] void Sys_DirectXErrorBox();
[[noreturn]] void Sys_OutOfMemErrorInternal(const char *file, int line);
#define Sys_OutOfMemError() Sys_OutOfMemErrorInternal(__FILE__, __LINE__)
void Com_AddDeveloperErrorCommands();   // "error", "crash", "freeze", "assert"
void Com_ClearConsoleLineMark();        // at every level reset


// Message boxes: in unattended runs (VARNHOLD_UNATTENDED set) the caption and
// text go to standard output and the default answer is taken at once.
int Sys_MessageBox(void *owner, const char *text, const char *caption, unsigned type, int unattendedAnswer);
bool Sys_IsUnattended();
