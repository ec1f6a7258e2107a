// Runtime error reports: the message, the code position as a file, line and
// column (or a byte offset without debug information), the chain of calls
// that led there, and whether the error shows, drops the level or only goes
// to the log. Also the clock of the infinite-loop guard.
#include "script/scr_vm_local.h"

#include <stdio.h>
#include <string.h>

#include "core/core.h"
#include "script/scr_compiler_local.h"

namespace
{
// Script errors enter through Scr_ReportError or Scr_RuntimeError; Scr_PrintRuntimeError then
// writes the report, with Scr_PrintCodePos for each position, and the text goes out through
// Scr_ReportText. The frames of scr_vm supply the call chain, so a report has to be made while
// they still stand. The two hooks here are shared by all script instances and may be null.
ScrLoopClock scr_loopClock;
ScrReportCapture scr_reportCapture;

// The range is half open: the end position is outside. A null position or an instance without a
// program gives false.
bool Scr_IsProgramPos(int inst, const uint8_t *pos)
{
    const uint8_t *start = Scr_GetProgramStart(inst);
    return start && pos >= start && pos < Scr_GetProgramEnd(inst);
}

} // namespace

void Scr_ReportText(int channel, int kind, const char *text)
{
    // The capture gets the text before the colour prefix is added and before the buffer can cut
    // it.
    if (scr_reportCapture)
        scr_reportCapture(channel, text);
    char colored[1100];
    snprintf(colored, sizeof(colored), "%s%s", kind == PRINT_KIND_ERROR ? "^1" : kind == PRINT_KIND_WARNING ? "^3" : "",
             text);
    Com_PrintMessage(channel, colored, kind);
}

void Scr_SetReportCapture(ScrReportCapture capture)
{
    scr_reportCapture = capture;
}

void Scr_SetLoopClock(ScrLoopClock clock)
{
    scr_loopClock = clock;
}

unsigned Scr_LoopClockMs()
{
    // With no clock set, or after a null one is set, the system's milliseconds are used.
    return scr_loopClock ? scr_loopClock() : (unsigned)Sys_Milliseconds();
}

// A position may also be null, the removed-thread marker or a plain text, and each is sorted out
// before any source look-up. The index picks one of the source entries recorded for the position.
void Scr_PrintCodePos(int inst, const uint8_t *codePos, int channel, int index)
{
    char text[1100];
    if (!codePos)
    {
        Scr_ReportText(channel, PRINT_KIND_ERROR, "<frozen thread>\n");
        return;
    }
    // This must come before the program test: the marker lies outside the program too and would be
    // printed as a text.
    if (codePos == scr_removedThreadPos)
    {
        Scr_ReportText(channel, PRINT_KIND_ERROR, "<removed thread>\n");
        return;
    }
    // Any other pointer outside the program is taken as a zero-terminated text and printed as it
    // stands, so a caller must not pass a stray address here.
    if (!Scr_IsProgramPos(inst, codePos))
    {
        snprintf(text, sizeof(text), "%s\n\n", reinterpret_cast<const char *>(codePos));
        Scr_ReportText(channel, PRINT_KIND_ERROR, text);
        return;
    }
    int sourcePos, flags;
    // The loader keeps each file's text with the position its code starts at.
    const int bufferIndex = Scr_IsDeveloper(inst) ? Scr_GetSourceBufferIndex(inst, codePos) : -1;
    int sourceLength = -1;
    const char *sourceText = Scr_GetSourceBufferText(inst, bufferIndex, &sourceLength);
    // A position with fewer recorded entries than asked for uses its first.
    if (sourceText &&
        (Scr_FindSourcePos(inst, codePos, index, &sourcePos, &flags) ||
         Scr_FindSourcePos(inst, codePos, 0, &sourcePos, &flags)) &&
        sourcePos >= 0)
    {
        int line, column;
        char lineText[1024];
        Scr_GetLineInfo(sourceText, sourceLength, sourcePos, &line, &column, lineText, (int)sizeof(lineText));
        // Sources that a saved game carried are marked, as in compile errors.
        snprintf(text, sizeof(text), "(file '%s'%s, line %d)\n", Scr_GetSourceBufferName(inst, bufferIndex),
                 Scr_SourcesFromSaveGame(inst) ? " (savegame)" : "", line + 1);
        Scr_ReportText(channel, PRINT_KIND_ERROR, text);
        snprintf(text, sizeof(text), "%s\n", lineText);
        Scr_ReportText(channel, PRINT_KIND_ERROR, text);
        // The cap matches the 1023 characters lineText can hold and leaves room in text for the
        // star, newline and terminator. Column 4 gives four spaces, then the star under the fifth
        // character.
        const int n = column < 1023 ? column : 1023;
        memset(text, ' ', (size_t)n);
        text[n] = '*';
        text[n + 1] = '\n';
        text[n + 2] = 0;
        Scr_ReportText(channel, PRINT_KIND_ERROR, text);
        return;
    }
    // Reached when there is no source text or no recorded source position: code 300 bytes into the
    // program prints "@ 300".
    snprintf(text, sizeof(text), "@ %d\n", (int)(codePos - Scr_GetProgramStart(inst)));
    Scr_ReportText(channel, PRINT_KIND_ERROR, text);
}

// The failing position comes first, then the callers from newest to oldest. With a frameCount of
// 3, frames 2 and 1 print as "called from" and frame 0 as "started from"; with 1, only the latter
// appears.
void Scr_PrintRuntimeError(int inst, const char *message, int channel, const uint8_t *codePos, int index)
{
    char text[1100];
    snprintf(text, sizeof(text), "\n******* script runtime error *******\n%s: ", message);
    Scr_ReportText(channel, PRINT_KIND_ERROR, text);
    Scr_PrintCodePos(inst, codePos, channel, index);
    const ScrVm &vm = scr_vm[inst];
    if (vm.frameCount > 0)
    {
        // Return positions point just past their call: report the call.
        for (int k = vm.frameCount - 1; k >= 1; --k)
        {
            const ScrFrame &f = vm.frames[k];
            Scr_ReportText(channel, PRINT_KIND_ERROR, "called from:\n");
            // Stepping back is done only if it lands in the program. Null, the marker and text
            // positions go on unchanged, since Scr_PrintCodePos knows them by their exact value.
            const uint8_t *pos = f.pos && f.pos != scr_removedThreadPos && Scr_IsProgramPos(inst, f.pos - 1)
                                     ? f.pos - 1
                                     : f.pos;
            Scr_PrintCodePos(inst, pos, CON_CHANNEL_DONT_FILTER, f.localId == 0 ? 1 : 0);
        }
        Scr_ReportText(channel, PRINT_KIND_ERROR, "started from:\n");
        Scr_PrintCodePos(inst, vm.frames[0].pos, CON_CHANNEL_DONT_FILTER, 1);
    }
    Scr_ReportText(channel, PRINT_KIND_ERROR, "************************************\n");
}

// Without developer mode a non-terminal error leaves no trace. In developer mode it is reported,
// but reaches only the log unless the interpreter's developer setting is on. A terminal error is
// shown in either case.
void Scr_RuntimeError(int inst, const uint8_t *codePos, int index, const char *message, const char *dialog)
{
    const bool terminal = scr_varPub[inst].terminalError;
    if (!Scr_IsDeveloper(inst) && !terminal)
        return;
    const bool shown = Scr_IsInterpreterDeveloper() || terminal;
    Scr_PrintRuntimeError(inst, message, shown ? CON_CHANNEL_PARSERSCRIPT : CON_CHANNEL_LOGFILE_ONLY, codePos,
                          index);
    if (!shown)
        return;
    // Empty strings stand in for a missing dialog, as a null must not reach %s. Message "a" with
    // dialog "b" ends as "a", a newline and "b".
    const char *sep = dialog ? "\n" : "";
    const char *extra = dialog ? dialog : "";
    // There is no else: if Com_Error came back, the popup below would be raised as well.
    if (terminal)
        Com_Error(ERR_SCRIPT_COMPILE, ERR_LITERAL_MARKER "script runtime error\n(see console for details)\n%s%s%s",
                  message, sep, extra);
    Com_ErrorMayReturn(ERR_POPUP, ERR_LITERAL_MARKER "script runtime error\n(see console for details)\n%s%s%s",
                       message, sep, extra);
}

void Scr_ReportError(int inst, const char *message)
{
    ScrVarPub &pub = scr_varPub[inst];
    // Where every error is terminal, this one is too.
    if (pub.inNotify || (Scr_IsDeveloper(inst) && pub.levelStart))
    {
        Scr_Error(inst, message, false);
        return;
    }
    const ScrVm &vm = scr_vm[inst];
    // The slot at frameCount is the running function's own; those below it belong to its callers.
    // With no frames the position stays null and prints as a frozen thread.
    const uint8_t *pos = vm.frameCount > 0 ? vm.frames[vm.frameCount].pos : nullptr;
    Scr_RuntimeError(inst, pos && Scr_IsProgramPos(inst, pos - 1) ? pos - 1 : pos, 0, message, nullptr);
}
