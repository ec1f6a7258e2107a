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
// The fields of the two state words; `changed` has a 1 in every bit that
// differs from the words in force before, and marks those fields with "*".
void RB_LogStateBits0(uint32_t changed, uint32_t bits);
void RB_LogStateBits1(uint32_t changed, uint32_t bits);
// True while lines are written (a count is set and the file is open).
bool RB_IsLogging();
