// What the state cache's topics share: the call-log lines written before each
// device call while "r_logFile" is on.
#pragma once

#include "core/com_print.h"
#include "renderer/device/r_dvars.h"
#include "renderer/backend/rb_call_log.h"
#include "renderer/r_local.h"

inline void RB_LogCall(const char *text)
{
    if (RB_IsLogging())
        RB_LogPrint(text);
}

// A formatted call-log line; nothing while the log is off.
void RB_LogCallf(const char *fmt, ...) VRN_PRINTF(1, 2);

// Float render-state values go to the device as their bit patterns.
inline DWORD R_FloatAsDword(float value)
{
    DWORD bits;
    static_assert(sizeof(bits) == sizeof(value), "float size");
    __builtin_memcpy(&bits, &value, sizeof(bits));
    return bits;
}
