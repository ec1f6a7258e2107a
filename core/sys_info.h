// System information and automatic configuration.
#pragma once

void Sys_GatherSystemInfo();
void Com_RunAutoConfigure(int localClientNum);
