// System information, first layer: nothing is measured and the recommended
// settings are the registered defaults.
#include "core/sys_info.h"

void Sys_GatherSystemInfo() {}
void Com_RunAutoConfigure(int) {}
