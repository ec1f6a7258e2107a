// What level set-up hands to the node script built-ins.
#include "ai/ai_path_local.h"

// Stand-in until the node script variables land: the spawn keys that are not node fields are dropped.
void G_SetPathnodeScriptVariable(PathNode *, const char *, const char *) {}
