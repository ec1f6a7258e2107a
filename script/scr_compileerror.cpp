// Compile errors: the message with the file, line and column of the source
// offset, printed on the script parser channel, then the compile error that
// unwinds the whole load.
#include "script/scr_compiler_local.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace
{
// Keeps the source being compiled and the last compile error for each script instance, and turns
// source offsets into a printed line and column. Scr_CompileError locates an error by source
// offset in the current source, Scr_CompileErrorAtCode by a code address looked up in the recorded
// positions and source buffers. Both format the message first, store it as the last error, print a
// report and leave through Com_Error. The exception is an error raised while inNotify is set,
// which Scr_CompileError only records before it returns.
struct ScrCompileSource
{
    const char *fileName;
    const char *text;
    int length;
};
ScrCompileSource scr_compileSource[SCRIPTINSTANCE_COUNT];

struct ScrLastCompileError
{
    // An empty message means that no error is recorded; the inNotify path of Scr_CompileError
    // relies on this.
    char message[1024];
    int pos;
};
ScrLastCompileError scr_lastCompileError[SCRIPTINSTANCE_COUNT];

const char *Scr_InstanceName(int inst)
{
    return inst == SCRIPTINSTANCE_SERVER ? "Server" : "Client";
}
} // namespace

void Scr_SetCompileSource(int inst, const char *fileName, const char *text, int length)
{
    // Only the pointers are kept, so the name and text must outlive their use here, including any
    // time spent in a saved state.
    scr_compileSource[inst] = {fileName, text, length};
}

void Scr_SaveCompileSource(int inst, ScrCompileSourceState *out)
{
    const ScrCompileSource &src = scr_compileSource[inst];
    *out = {src.fileName, src.text, src.length};
}

void Scr_RestoreCompileSource(int inst, const ScrCompileSourceState &saved)
{
    scr_compileSource[inst] = {saved.fileName, saved.text, saved.length};
}

const char *Scr_GetLastCompileError(int inst, int *sourcePos)
{
    if (sourcePos)
        *sourcePos = scr_lastCompileError[inst].pos;
    // Points into the instance's static record, so the next stored error or a clear changes the
    // text under the caller.
    return scr_lastCompileError[inst].message;
}

void Scr_ClearLastCompileError(int inst)
{
    scr_lastCompileError[inst].message[0] = 0;
    scr_lastCompileError[inst].pos = -1;
}

// A line ends at "\n" or at a "\r" not followed by "\n". The line text has
// tabs as spaces, is cut at size - 1 and loses a trailing carriage return.
void Scr_GetLineInfo(const char *text, int length, int sourcePos, int *line, int *column, char *lineText, int lineSize)
{
    if (sourcePos > length)
        sourcePos = length;
    // An unknown position of -1 becomes offset 0 and so reports the first line.
    if (sourcePos < 0)
        sourcePos = 0;
    int lineNumber = 0;
    int lineStart = 0;
    for (int i = 0; i < sourcePos; ++i)
    {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= length || text[i + 1] != '\n')))
        {
            ++lineNumber;
            lineStart = i + 1;
        }
    }
    *line = lineNumber;
    *column = sourcePos - lineStart;
    int n = 0;
    for (int i = lineStart; i < length && n < lineSize - 1; ++i)
    {
        char c = text[i];
        if (c == '\n' || c == 0 || (c == '\r' && (i + 1 >= length || text[i + 1] != '\n')))
            break;
        // A tab becomes exactly one space because the column counts characters; a wider one would
        // shift the marker away from its place.
        lineText[n++] = c == '\t' ? ' ' : c;
    }
    // The "\r" of a "\r\n" pair was copied by the loop, which stops only at the "\n".
    if (n > 0 && lineText[n - 1] == '\r')
        --n;
    lineText[n] = 0;
}

// The location goes out as plain text after the message so that it reads as
// one report: the file and line, the line itself, and a marker under the
// column. The marker stops at the width of the line buffer, as the line does.
void Scr_PrintSourcePos(int channel, const char *fileName, const char *text, int length, int sourcePos,
                        char *lineText, int lineSize, bool fromSaveGame)
{
    int line, column;
    Scr_GetLineInfo(text, length, sourcePos, &line, &column, lineText, lineSize);
    char buffer[1100];
    snprintf(buffer, sizeof(buffer), "(file '%s'%s, line %d)\n", fileName ? fileName : "",
             fromSaveGame ? " (savegame)" : "", line + 1);
    Com_PrintMessage(channel, buffer, PRINT_KIND_ERROR);
    char shown[1100];
    snprintf(shown, sizeof(shown), "%s\n", lineText);
    Com_PrintMessage(channel, shown, PRINT_KIND_ERROR);
    // Leaves room in the buffer for the marker, newline and terminator, the last at index 1025 at
    // most. Column 5 gives five spaces, then the star.
    const int n = column < 1023 ? column : 1023;
    memset(buffer, ' ', (size_t)n);
    buffer[n] = '*';
    buffer[n + 1] = '\n';
    buffer[n + 2] = 0;
    Com_PrintMessage(channel, buffer, PRINT_KIND_ERROR);
}

void Scr_CompileError(int inst, int sourcePos, const char *fmt, ...)
{
    char message[1024];
    va_list args;
    va_start(args, fmt);
    // Formatted into a local buffer before anything is stored or freed, since an argument may
    // point at the last error's own text.
    vsnprintf(message, sizeof(message), fmt, args);
    va_end(args);

    ScrLastCompileError &last = scr_lastCompileError[inst];
    // Errors are only recorded here and control goes back to the caller, which must cope with
    // that. The first message stays as the last error until it is cleared, so follow-on errors
    // don't hide the cause.
    if (scr_varPub[inst].inNotify)
    {
        Scr_SetErrorMessage(inst, message);
        if (!last.message[0])
        {
            snprintf(last.message, sizeof(last.message), "%s", message);
            last.pos = sourcePos;
        }
        return;
    }
    snprintf(last.message, sizeof(last.message), "%s", message);
    last.pos = sourcePos;

    // Com_Error below does not come back, so the parse tree and compile memory are released now.
    // Nothing after this may touch a node.
    Scr_ShutdownAllocNode(inst);
    Scr_FreeCompileMemory();

    Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "\n");
    Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "******* %s script compile error *******\n", Scr_InstanceName(inst));
    char lineText[1024];
    // Stays empty when no source line is printed, as the final error text uses it either way.
    lineText[0] = 0;
    const ScrCompileSource &src = scr_compileSource[inst];
    if (Scr_IsDeveloper(inst) && src.text)
    {
        Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "%s: ", message);
        Scr_PrintSourcePos(CON_CHANNEL_PARSERSCRIPT, src.fileName, src.text, src.length, sourcePos, lineText,
                           (int)sizeof(lineText), Scr_SourcesFromSaveGame(inst));
    }
    else
    {
        Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "%s\n", message);
    }
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "************************************\n");
    Com_Error(ERR_SCRIPT_COMPILE, ERR_LITERAL_MARKER " %s script compile error\n%s\n%s\n(see console for details)\n",
              Scr_InstanceName(inst), message, lineText);
}

// Has no recording path: it is declared noreturn and ends in Com_Error even while inNotify is set.
void Scr_CompileErrorAtCode(int inst, const uint8_t *codePos, const char *fmt, ...)
{
    char message[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(message, sizeof(message), fmt, args);
    va_end(args);

    // The opcode whose operand the position lies in names the source.
    int sourcePos = -1, flags = 0;
    // A position of -1 later rules out the source line and leaves the program offset as the
    // location.
    if (!Scr_FindSourcePos(inst, codePos, 0, &sourcePos, &flags))
        sourcePos = -1;
    ScrLastCompileError &last = scr_lastCompileError[inst];
    snprintf(last.message, sizeof(last.message), "%s", message);
    last.pos = sourcePos;

    Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "\n");
    Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "******* %s script compile error *******\n", Scr_InstanceName(inst));
    Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "%s: ", message);
    char lineText[1024];
    lineText[0] = 0;
    const int index = Scr_GetSourceBufferIndex(inst, codePos);
    int length = -1;
    const char *text = Scr_GetSourceBufferText(inst, index, &length);
    // The location continues the message's line, as plain text.
    char where[64];
    // The order matters: a null position gets its own text before the index is looked at, and the
    // program offset is printed only for an address inside a known source buffer.
    if (!codePos)
        Com_PrintMessage(CON_CHANNEL_PARSERSCRIPT, "<frozen thread>\n", PRINT_KIND_ERROR);
    else if (index < 0)
        Com_PrintMessage(CON_CHANNEL_PARSERSCRIPT, "<not a script position>\n", PRINT_KIND_ERROR);
    else if (Scr_IsDeveloper(inst) && text && sourcePos >= 0)
        Scr_PrintSourcePos(CON_CHANNEL_PARSERSCRIPT, Scr_GetSourceBufferName(inst, index), text, length, sourcePos,
                           lineText, (int)sizeof(lineText), Scr_SourcesFromSaveGame(inst));
    else
    {
        // An address 64 bytes past the program start prints as "@ 64".
        snprintf(where, sizeof(where), "@ %d\n", (int)(codePos - Scr_GetProgramStart(inst)));
        Com_PrintMessage(CON_CHANNEL_PARSERSCRIPT, where, PRINT_KIND_ERROR);
    }
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "************************************\n");
    Com_Error(ERR_SCRIPT_COMPILE, ERR_LITERAL_MARKER "%s script compile error\n%s\n%s\n(see console for details)\n",
              Scr_InstanceName(inst), message, lineText);
}
