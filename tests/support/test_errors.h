// Runs an action under a restart point of its own and tells what it raised:
// the error code (-1 for nothing) and its message. The error is cleared as
// the error clean-up would clear it.
#pragma once

#include <string>

#include "core/core.h"

namespace testerrors
{
struct Raised
{
    int code = -1;   // -1: nothing raised
    std::string message;
};

template <typename Fn> Raised RaiseOf(Fn fn)
{
    Raised result;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
        fn();
    else
    {
        result.code = Com_GetLastErrorCode();
        result.message = Com_GetErrorMessage();
    }
    com_errorEntered = 0;
    return result;
}
} // namespace testerrors
