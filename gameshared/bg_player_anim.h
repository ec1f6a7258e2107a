// The client side of the player animation: angles, the two animation layers,
// the bone controllers and the display object of each player.
#pragma once

#include "core/core.h"
#include "gameshared/animscript/bg_animscript.h"

struct DObj;
struct XAnim;

// Swings an angle toward a destination at the record's frame time: it starts
// once it is off by more than the swing tolerance, lands on the destination
// and never trails it by more than the clamp tolerance.
void BG_SwingAngles(float destination, float swingTolerance, float clampTolerance, float speed, float *angle,
                    int *swinging);
void BG_PlayerAngles(const EntityState *es, ClientInfo *ci);

enum
{
    PLAYER_CONTROLLER_BACK_LOW,
    PLAYER_CONTROLLER_BACK_MID,
    PLAYER_CONTROLLER_BACK_UP,
    PLAYER_CONTROLLER_NECK,
    PLAYER_CONTROLLER_HEAD,
    PLAYER_CONTROLLER_PELVIS,
    PLAYER_CONTROLLER_LEGS,
    PLAYER_CONTROLLER_TRANSLATION,
};
// The eight targets: seven rotations (pitch, yaw, roll) and the translation.
void BG_GetPlayerControllerTargets(const EntityState *es, const ClientInfo *ci, Vec3 *targets);

// The playback rate of a moving animation from the distance the player
// covered, clamped by the kind of animation.
float BG_ClampAnimSpeedScale(float scale, const PlayerAnimEntry *entry);

// The tree operations the animation layers ask of a player's tree; tests swap
// them for recorders.
struct BgPlayerAnimTreeOps
{
    // Whether the animation still has weight in the tree.
    bool (*isPlaying)(const XAnimTree *tree, unsigned anim);
    int (*setGoalWeight)(DObj *obj, unsigned anim, float goal, float blendTime, float rate, bool restart);
    void (*setRate)(DObj *obj, unsigned anim, float rate, float blendTime);
    void (*setTime)(XAnimTree *tree, unsigned anim, float time);
    float (*getTime)(const XAnimTree *tree, unsigned anim);
    bool (*synchronized)(const XAnimTree *tree, unsigned oldAnim, unsigned newAnim);
    // The length in seconds of a leaf animation, 0 for a blend node.
    float (*length)(const XAnimTree *tree, unsigned anim);
    // Every animation of the tree to goal weight 0 at once.
    void (*clear)(XAnimTree *tree);
};
extern BgPlayerAnimTreeOps bgPlayerAnimTree;
extern const BgPlayerAnimTreeOps bgPlayerAnimTreeDefault;
