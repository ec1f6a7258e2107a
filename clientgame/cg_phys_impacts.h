// What the physics impact sounds and effects use of the client game: the
// sound of one alias list at a point, the impact effect of each surface
// type, the local player's position, the current time and the debug cross.
// Included through clientgame/clientgame.h.
#pragma once

#include "core/core.h"

struct EffectDef;
struct SoundAliasList;

enum
{
    CG_IMPACT_SURFACE_TYPES = 31,
    CG_IMPACT_RECORD_MAX = 64,
};

// Plays one alias of the list at the origin as a sound of the entity (1022
// for the world); returns the play handle.
int CG_PlaySoundAlias(SoundAliasList *list, int localClientNum, int entityNum, const Vec3 &origin);
// Three axis-parallel debug lines of half-length 5 through the point, for
// that many frames.
void CG_DebugCross(const Vec3 &point, int frames, const float *colour);

// The client game's view of the level that the impacts read.
struct CgImpactView
{
    int time;   // the client game's current time
    Vec3 localPlayerPosition;
    const EffectDef *impactEffects[CG_IMPACT_SURFACE_TYPES];   // by surface type; null when none
};
CgImpactView *CG_GetImpactView();

// Stand-in until the client game exists: its impact view is set by tests and the sounds and crosses are recorded.
struct CgSoundCall
{
    SoundAliasList *list;
    int localClientNum;
    int entityNum;
    Vec3 origin;
};

struct CgCrossCall
{
    Vec3 point;
    int frames;
    float colour[4];
};

struct CgImpactRecord
{
    int soundCount;   // every call; the first CG_IMPACT_RECORD_MAX are kept
    CgSoundCall sounds[CG_IMPACT_RECORD_MAX];
    int crossCount;
    CgCrossCall crosses[CG_IMPACT_RECORD_MAX];
};
CgImpactRecord *CG_GetImpactRecord();
// Clears the record and the view.
void CG_ResetImpactSeam();
