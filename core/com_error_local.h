// Test hooks of the error mechanism (com_error.cpp), for core's tests only.
// Nothing outside core/ and its tests includes it.
#pragma once

#include "core/com_error.h"

// Test hook: answers whether the user interface has started in place of the
// client (null hands the question back to the client).
typedef bool (*ComUIStartedQuery)();
void Com_SetUIStartedQuery(ComUIStartedQuery query);
