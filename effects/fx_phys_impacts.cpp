// Stand-in until the effects system exists: a record of the effects asked for at a point.
#include "effects/effects.h"

#include <string.h>

namespace
{
FxImpactRecord fx_impactRecord;
}   // namespace

void FX_PlayEffectAt(const EffectDef *effect, const Vec3 &origin, const Axis3 &axis, int time)
{
    FxImpactRecord *r = &fx_impactRecord;
    if (r->count < FX_IMPACT_RECORD_MAX)
        r->calls[r->count] = FxEffectCall{effect, origin, axis, time};
    ++r->count;
}

FxImpactRecord *FX_GetImpactRecord()
{
    return &fx_impactRecord;
}

void FX_ResetImpactRecord()
{
    memset(&fx_impactRecord, 0, sizeof(fx_impactRecord));
}
