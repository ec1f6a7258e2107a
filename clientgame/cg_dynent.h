// What the dynamic entities ask of the client game: its current snapshot's
// flags and player client number, and which local client is the first
// active one. Included through clientgame/clientgame.h.
#pragma once

enum
{
    CG_SNAPSHOT_FLAG_DYNENT_OWNER = 0x2 | 0x4,   // the snapshot's player may act for the dynamic entities
};

struct CgDynEntView
{
    int snapshotFlags;
    int snapshotClientNum;
    int firstActiveLocalClient;   // -1 when no local client is active
};
// Stand-in until the client game exists: the view is set by tests; it starts with local client 0 active.
CgDynEntView *CG_GetDynEntView();
void CG_ResetDynEntView();
