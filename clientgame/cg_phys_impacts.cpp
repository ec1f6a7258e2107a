// Stand-in until the client game exists: the impact view tests set; the sounds and crosses are recorded.
#include "clientgame/clientgame.h"

#include <string.h>

namespace
{
// Holds the view that callers read and a record of the sounds and crosses asked for; one reset
// clears both.
CgImpactView cg_impactView;
CgImpactRecord cg_impactRecord;
}   // namespace

int CG_PlaySoundAlias(SoundAliasList *list, int localClientNum, int entityNum, const Vec3 &origin)
{
    CgImpactRecord *r = &cg_impactRecord;
    if (r->soundCount < CG_IMPACT_RECORD_MAX)
        r->sounds[r->soundCount] = CgSoundCall{list, localClientNum, entityNum, origin};
    // The handle is the count after this call, so the first sound gets 1, and handles keep rising
    // once the record is full.
    return ++r->soundCount;
}

// A null colour is recorded as zeros, and calls past the record's end are only counted.
void CG_DebugCross(const Vec3 &point, int frames, const float *colour)
{
    CgImpactRecord *r = &cg_impactRecord;
    if (r->crossCount < CG_IMPACT_RECORD_MAX)
    {
        CgCrossCall &call = r->crosses[r->crossCount];
        call.point = point;
        call.frames = frames;
        for (int i = 0; i < 4; ++i)
            call.colour[i] = colour ? colour[i] : 0.0f;
    }
    ++r->crossCount;
}

CgImpactView *CG_GetImpactView()
{
    return &cg_impactView;
}

CgImpactRecord *CG_GetImpactRecord()
{
    return &cg_impactRecord;
}

void CG_ResetImpactSeam()
{
    memset(&cg_impactView, 0, sizeof(cg_impactView));
    memset(&cg_impactRecord, 0, sizeof(cg_impactRecord));
}
