// The world's dynamic-entity bits: each cell and primary light keeps a bit
// per dynamic entity that touches it; the world's inline models that brush
// entities draw; the models added to the scene; the scene preparation's
// dynamic-entity step. Included through renderer/renderer.h.
#pragma once

#include "core/core.h"

struct XModel;

// Clears the entity's bit in every cell's / every primary light's bits.
void R_UnlinkDynEntFromCells(int index, int list);
void R_UnlinkDynEntFromPrimaryLights(int list, int index);
// Sets the entity's bit in the cells and primary lights its world bounds touch.
void R_LinkDynEnt(int list, int index, const Vec3 &mins, const Vec3 &maxs);

// The local bounds the world keeps for an inline model; false for an index
// the world has not.
bool R_GetInlineModelBounds(int inlineModel, Vec3 *mins, Vec3 *maxs);
// Stores a moved brush entity's world bounds into its inline model's record.
void R_SetInlineModelWorldBounds(int inlineModel, const Vec3 &mins, const Vec3 &maxs);
bool R_GetInlineModelWorldBounds(int inlineModel, Vec3 *mins, Vec3 *maxs);

// Adds a model to the scene at a pose.
void R_AddXModelToScene(const XModel *model, const Quat &rotation, const Vec3 &origin, float scale);

// True while reflection probes are being generated.
bool R_IsGeneratingReflectionProbes();

// The scene preparation's dynamic-entity step: the update, then the pieces.
void R_AddDynEntsToScene();

// What the calls above were asked to do, for tests.
enum
{
    R_DYNENT_SCENE_RECORD_MAX = 128,
};

struct RDynEntSceneModel
{
    const XModel *model;
    Quat rotation;
    Vec3 origin;
    float scale;
};

struct RDynEntUnlinkLog
{
    int cellUnlinks;
    int lightUnlinks;
    int lastIndex;
    int lastList;
    int links;   // R_LinkDynEnt calls
    int lastLinkList;
    int lastLinkIndex;
    Vec3 lastLinkMins, lastLinkMaxs;
    int sceneModels;   // every call; the first R_DYNENT_SCENE_RECORD_MAX are kept
    RDynEntSceneModel scene[R_DYNENT_SCENE_RECORD_MAX];
};
const RDynEntUnlinkLog *R_GetDynEntUnlinkLog();
// Clears the record and the stored world bounds.
void R_ClearDynEntUnlinkLog();
