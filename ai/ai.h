// AI actors and navigation: what the core services use of it.
#pragma once

struct Dvar;

// "g_connectpaths": 2 marks the unattended path-connecting run.
extern const Dvar *g_connectpaths;
int Path_GetConnectPathsMode();     // the value of "g_connectpaths", 0 before it exists
