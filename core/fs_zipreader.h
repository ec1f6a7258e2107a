// The archive reader additions over minizip that the search path and the
// handles use. Only the file system's own units and the tests include this
// header.
#pragma once

// The archive reader: FS_ZipOpen opens an archive for reading. Reopen gives
// an independent reader of an archive whose shared reader is busy; the name
// table stays the archive's.
// Going to a stored central-directory position reads that entry's
// information, so opening the current member opens exactly that member.
void *FS_ZipOpen(const char *osPath);
// The same, keeping the central directory (up to 16 MB of it) in memory for
// the reader's life: the search path's shared readers, which go to directory
// positions on every open.
void *FS_ZipOpenKeepingDirectory(const char *osPath);
void *FS_ZipReopen(const char *osPath, void *reader);
int FS_ZipGoToPosition(void *reader, int pos);
