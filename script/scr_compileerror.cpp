// Compile errors: the message with the file, line and column of the source
// offset, printed on the script parser channel, then the compile error that
// unwinds the whole load.
#include "script/scr_compiler_local.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace
{
struct ScrCompileSource
{
    const char *fileName;
    const char *text;
    int length;
};
ScrCompileSource scr_compileSource[SCRIPTINSTANCE_COUNT];

struct ScrLastCompileError
{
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
    scr_compileSource[inst] = {fileName, text, length};
}

const char *Scr_GetLastCompileError(int inst, int *sourcePos)
{
    if (sourcePos)
        *sourcePos = scr_lastCompileError[inst].pos;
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
        lineText[n++] = c == '\t' ? ' ' : c;
    }
    if (n > 0 && lineText[n - 1] == '\r')
        --n;
    lineText[n] = 0;
}

void Scr_CompileError(int inst, int sourcePos, const char *fmt, ...)
{
    char message[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(message, sizeof(message), fmt, args);
    va_end(args);

    ScrLastCompileError &last = scr_lastCompileError[inst];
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

    Scr_ShutdownAllocNode(inst);
    Scr_FreeCompileMemory();

    Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "\n");
    Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "******* %s script compile error *******\n", Scr_InstanceName(inst));
    char lineText[1024];
    lineText[0] = 0;
    const ScrCompileSource &src = scr_compileSource[inst];
    if (Scr_IsDeveloper(inst) && src.text)
    {
        int line, column;
        Scr_GetLineInfo(src.text, src.length, sourcePos, &line, &column, lineText, sizeof(lineText));
        Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "%s: ", message);
        Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "(file '%s', line %d)\n", src.fileName ? src.fileName : "", line + 1);
        Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "%s\n", lineText);
        char marker[1100];
        int n = column < 1024 ? column : 1024;
        memset(marker, ' ', (size_t)n);
        marker[n] = '*';
        marker[n + 1] = 0;
        Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "%s\n", marker);
    }
    else
    {
        Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "%s\n", message);
    }
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "************************************\n");
    Com_Error(ERR_SCRIPT_COMPILE, ERR_LITERAL_MARKER " %s script compile error\n%s\n%s\n(see console for details)\n",
              Scr_InstanceName(inst), message, lineText);
}
