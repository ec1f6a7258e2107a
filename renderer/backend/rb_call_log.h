// The Direct3D call log "dx.log": while "r_logFile" counts frames down, every
// device call is preceded by a line that spells it, with readable accounts of
// techniques and render-state words.
#pragma once

#include <stdint.h>

// RB_LogPrint (the line writer) is declared in renderer/r_local.h.

// Once per presented frame: counts "r_logFile" down and opens or closes the
// file.
void RB_UpdateLogging();
// The log name of a technique type; "TECHNIQUE_COUNT" for 59, and for any
// other index out of the table.
const char *RB_TechniqueTypeName(int techType);
// RB_LogStateBits0/1 (the state words' fields, "*" on each changed one) are
// declared in renderer/r_local.h.
// True while lines are written (a count is set and the file is open).
bool RB_IsLogging();
