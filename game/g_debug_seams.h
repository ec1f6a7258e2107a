// What the game console commands need of the client commands.
#pragma once

// Arguments start, start + 1, ... of the server command being handled,
// joined by single blanks (at most 1022 characters).
const char *ConcatArgs(int start);
