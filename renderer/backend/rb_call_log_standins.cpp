// What the state cache asks of the Direct3D call log before it exists.
#include "renderer/r_local.h"

// Stand-in: the call log's account of new state words, until the call log prints it.
void RB_LogStateBits0(uint32_t, uint32_t) {}
// Stand-in: the call log's account of new state words, until the call log prints it.
void RB_LogStateBits1(uint32_t, uint32_t) {}
