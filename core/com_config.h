// Writing the profile's configuration and the defaults file, and dumping
// dvars.
#pragma once

// Once a frame after start-up: writes the profile's "config.cfg" when an
// archived dvar changed.
void Com_WriteConfigIfModified();
// The configuration of a local client, "players/<path>" in the per-user data
// folder. The file is written beside its place and renamed over it only when
// it was written whole, so a failed write leaves the previous file.
void Com_WriteConfigToFile(const char *path, int localClientNum);
// The defaults of every dvar that may be set, in the user's game folder.
void Com_WriteDefaultsToFile(const char *path);
// Every dvar matching the filter (null: all); on the log-only channel only
// while "logfile" is set.
void Com_DvarDump(int channel, const char *filter = nullptr);
void Com_WriteConfig_f();
void Com_WriteDefaults_f();
