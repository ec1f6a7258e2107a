// The per-player record the player animation keeps for each client slot: who
// the player is, its models, its animation layers and the bone-controller
// angles that make the upper body follow the view. The game and the client
// game each keep their own four.
#pragma once

#include <stdint.h>

#include "core/core.h"

struct XAnimTree;
struct DObj;
struct EntityState;

enum
{
    CLIENTINFO_NAME_SIZE = 32,
    CLIENTINFO_MODEL_SIZE = 64,
    CLIENTINFO_ATTACHMENTS = 6,
    CLIENTINFO_CONTROLLERS = 8,   // seven rotations and one translation
};

// One animation layer (legs or torso).
struct ClientLerpFrame
{
    float yawAngle;
    int yawing;
    float pitchAngle;
    int pitching;
    int animationNumber;   // with the restart toggle bit
    void *animation;
    int blendTimeLeft;     // ms
    Vec3 oldFramePos;
    float animSpeedScale;
    int oldFrameSnapshotTime;
};

struct ClientInfo
{
    int infoValid;   // the record describes a connected player
    int spareWord0;
    int clientNum;
    char name[CLIENTINFO_NAME_SIZE];
    int team;
    int oldTeam;
    int spareWords[9];
    char model[CLIENTINFO_MODEL_SIZE];
    char attachModelNames[CLIENTINFO_ATTACHMENTS][CLIENTINFO_MODEL_SIZE];
    char attachTagNames[CLIENTINFO_ATTACHMENTS][CLIENTINFO_MODEL_SIZE];
    ClientLerpFrame legs;
    ClientLerpFrame torso;
    float lerpMoveDir;   // degrees, relative to the view
    float lerpLean;
    Vec3 playerAngles;
    int leftHandGun;
    int dobjDirty;   // the display object must be rebuilt
    Vec3 controllers[CLIENTINFO_CONTROLLERS];
    int spareWords2[3];
    uint64_t clientConditions[17];
    XAnimTree *pXAnimTree;
    int dobjWeapon;
    uint8_t dobjWeaponModel;
    int stanceTransitionTime;
};

// The server game's four records.
ClientInfo *BG_GetServerClientInfo(int clientNum);

// The client's per-frame update of a player's display object, animation
// layers and bone controllers.
void BG_UpdatePlayerDObj(DObj *obj, EntityState *es, ClientInfo *ci, uint32_t ignoreCollision);
void BG_RunPlayerAnimation(ClientInfo *ci, int frameTime, EntityState *es);
void BG_UpdatePlayerControllers(const EntityState *es, ClientInfo *ci, int frameTime);
