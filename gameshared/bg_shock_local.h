// Shell-shock files: what the shock code's own tests reach beside the public
// calls of gameshared/bg_misc.h.
#pragma once

// BG_SaveShellShockDvars with the text built in the caller's buffer.
bool BG_SaveShellShockDvarsToBuffer(const char *name, char *buffer, int size);
// The dvars a shock file names: the 27 settings, then one volume per bus.
int BG_GetShellShockDvarNames(const char **names, int capacity);
