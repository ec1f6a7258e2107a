// Configuration writer, first layer: nothing is written back yet.
#include "core/com_config.h"

void Com_WriteConfigIfModified() {}
void Com_DvarDump(int) {}
void Com_WriteConfig_f() {}
void Com_WriteDefaults_f() {}
