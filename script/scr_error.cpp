// Script runtime errors: the pending message of an instance (the first one
// wins), the blamed parameter, and leaving the running script code: into
// the innermost interpreter activation, or, outside script code, as a drop
// error.
#include "script/scr_local.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/core.h"

jmp_buf *scr_errorJump[SCRIPTINSTANCE_COUNT];

namespace
{
// One buffer serves both instances: only one error is reported at a time.
char scr_errorBuffer[1024];

const char *const scr_typeNames[SCR_TYPE_COUNT] = {
    "undefined", "object", "string", "localized string", "vector", "float", "int", "codepos",
    "precodepos", "function", "stack", "animation", "developer codepos", "thread", "thread", "thread",
    "thread", "struct", "removed entity", "entity", "array", "removed thread",
};
} // namespace

const char *Scr_GetTypeName(unsigned type)
{
    return type < SCR_TYPE_COUNT ? scr_typeNames[type] : "unknown type";
}

void Scr_SetErrorMessage(int inst, const char *message)
{
    ScrVarPub &pub = scr_varPub[inst];
    if (pub.errorMessage)
        return;
    strncpy(scr_errorBuffer, message, sizeof(scr_errorBuffer) - 1);
    scr_errorBuffer[sizeof(scr_errorBuffer) - 1] = 0;
    pub.errorMessage = scr_errorBuffer;
}

void Scr_Error(int inst, const char *message, bool terminal)
{
    ScrVarPub &pub = scr_varPub[inst];
    Scr_SetErrorMessage(inst, message);
    pub.terminalError = terminal;
    Scr_ThrowError(inst);
}

void Scr_ParamError(unsigned index, int inst, const char *message)
{
    scr_varPub[inst].errorIndex = (int)index + 1;
    Scr_Error(inst, message, false);
}

void Scr_ObjectError(int inst, const char *message)
{
    scr_varPub[inst].errorIndex = -1;
    Scr_Error(inst, message, false);
}

void Scr_ErrorV(int inst, bool terminal, const char *fmt, va_list args)
{
    char message[sizeof(scr_errorBuffer)];   // as long as the pending message it becomes
    vsnprintf(message, sizeof(message), fmt, args);
    Scr_Error(inst, message, terminal);
}

void Scr_ParamErrorV(unsigned index, int inst, const char *fmt, va_list args)
{
    scr_varPub[inst].errorIndex = (int)index + 1;
    Scr_ErrorV(inst, false, fmt, args);
}

void Scr_Errorf(int inst, bool terminal, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    Scr_ErrorV(inst, terminal, fmt, args);
    va_end(args);
}

void Scr_ParamErrorf(unsigned index, int inst, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    Scr_ParamErrorV(index, inst, fmt, args);
    va_end(args);
}

void Scr_ObjectErrorf(int inst, const char *fmt, ...)
{
    scr_varPub[inst].errorIndex = -1;
    va_list args;
    va_start(args, fmt);
    Scr_ErrorV(inst, false, fmt, args);
    va_end(args);
}

void Scr_ThrowError(int inst)
{
    // An error's report and recovery look at the running thread's frames.
    Scr_MakeDeferredLocals(inst);
    ScrVarPub &pub = scr_varPub[inst];
    if (pub.inNotify)
    {
        if (pub.terminalError)
            Sys_Error("%s", pub.errorMessage);
        return;
    }
    if (Scr_IsDeveloper(inst) && pub.levelStart)
        pub.terminalError = true;
    if (scr_errorJump[inst])
        longjmp(*scr_errorJump[inst], 1);
    // Outside script code (game code, or the memory tree or string table
    // running out while no script runs) the level drops; the process goes on.
    char message[1024];
    snprintf(message, sizeof(message), "%s", pub.errorMessage ? pub.errorMessage : "");
    Scr_ClearErrorMessage(inst);
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s", message);
}

void Scr_ClearErrorMessage(int inst)
{
    ScrVarPub &pub = scr_varPub[inst];
    pub.errorMessage = nullptr;
    pub.errorIndex = 0;
    pub.errorPos = 0;
    pub.terminalError = false;
}
