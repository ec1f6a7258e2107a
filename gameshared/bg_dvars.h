// The shared game logic's dvars: the tuning of movement, view, weapons and
// shell shock that the server game and the client game both read.
#pragma once

// Registers them; an existing dvar keeps its current value.
void BG_RegisterDvars();
