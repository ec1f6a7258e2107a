// Writing the profile's configuration and dumping dvars.
#pragma once

void Com_WriteConfigIfModified();
void Com_DvarDump(int channel);
void Com_WriteConfig_f();
void Com_WriteDefaults_f();
