// Internals of aim assist for its tests.
#pragma once

#include "gameshared/bg_aim_assist.h"

struct AimRegions
{
    float slowdownHalfWidth, slowdownHalfHeight;
    float autoAimHalfWidth, autoAimHalfHeight;
    float autoMeleeHalfWidth, autoMeleeHalfHeight;
    float lockOnHalfWidth, lockOnHalfHeight;
};

struct AimAssistState
{
    bool enabled;
    AimRegions regions;
    Vec3 viewOrigin;
    Vec3 viewAngles;
    Axis3 viewAxis;
    float fovTurnRateScale;   // the first field-of-view factor
    float fovScaleInv;        // the second
    float realWidth, realHeight;
    float tanHalfFovX, tanHalfFovY;
    float adsLerp;
    float pitchDelta, yawDelta;   // the current turn rates
    int slowdownEnt;
    bool slowdownFound;
    int lockOnEnt;
    int autoMeleeEnt;
    Vec3 autoMeleeStartAngles;
    float autoMeleeProgress;
    bool autoAimActive;
    int screenTargetCount;
    AimScreenTarget screenTargets[AIM_SCREEN_TARGET_MAX];
};

AimAssistState *AimAssist_GetState(int localClientNum);
GraphFloat *AimAssist_GetInputGraph(int index);
// The published aim-target list.
int AimTarget_GetList(int localClientNum, const AimTarget **targets);
// The frame's list still being gathered.
int AimTarget_GetPendingList(int localClientNum, const AimTarget **targets);
void AimAssist_UpdateRegions(AimAssistState *state);
const AimScreenTarget *AimAssist_FindScreenTarget(const AimAssistState *state, float halfWidth, float halfHeight,
                                                  float range);
const AimScreenTarget *AimAssist_FindScreenTargetPreferring(const AimAssistState *state, int entIndex,
                                                            float halfWidth, float halfHeight, float range);
// Projects a world point; false when it lies behind the view.
bool AimAssist_Project(const AimAssistState *state, const Vec3 &world, float *x, float *y, float *depth);
