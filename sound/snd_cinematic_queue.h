// The cinematic player's requests that the game's scripts write: the video
// queued to start next and the current request. The queued request is
// guarded by CRITSECT_CINEMATIC, the current one by CRITSECT_CINEMATIC_TARGET;
// both are taken in that order.
#pragma once

enum
{
    CINEMATIC_NAME_SIZE = 256,   // 255 characters and a terminator
};

struct CinematicQueue
{
    char queuedName[CINEMATIC_NAME_SIZE];
    int queuedFlags;
    char currentName[CINEMATIC_NAME_SIZE];
    int stopRequested;
};
extern CinematicQueue cinematicQueue;

// Empties the queued next video (under CRITSECT_CINEMATIC).
void R_Cinematic_ClearQueued();
