// Entity animation commands: every server change of an entity's anim tree,
// kept in a fixed array of slots that the snapshots send to the clients;
// and scripted animation playback, in which an entity's origin and angles
// follow an animation's root motion.
#pragma once

#include <stdint.h>

#include "core/core.h"

struct GameEntity;
struct XAnimTree;

enum
{
    MAX_ANIM_COMMANDS = 1024,
    ANIM_CLEAR_KEEP_MSEC = 5000,   // a clear stays at least this long, so late clients still fade out
};

enum AnimCommandType
{
    ANIMCMD_CLEAR = 1,
    ANIMCMD_CLEAR_CHILDREN = 2,
    ANIMCMD_SET = 3,
    ANIMCMD_SET_KNOB = 4,
    ANIMCMD_SET_KNOB_ALL = 5,
};

enum AnimCommandFlags
{
    ANIMCMD_FLAG_FULL = 0x1,
    ANIMCMD_FLAG_RESTART = 0x2,
};

struct AnimCommand
{
    int32_t slotIndex;
    int32_t cmdType;
    int32_t cmdTime;   // level time when stored; 0 a free slot
    int32_t cmdSequence;
    int32_t entNum;
    int32_t animIndex;
    int32_t rootAnimIndex;   // ANIMCMD_SET_KNOB_ALL only
    float weight;            // 0 .. 1
    float rate;              // 0 .. 3
    float time;              // blend time in seconds, 0 .. 1.5
    int32_t flags;           // AnimCommandFlags
};
static_assert(sizeof(AnimCommand) == 44, "AnimCommand layout");

extern AnimCommand g_animCommands[MAX_ANIM_COMMANDS];
extern int g_animCommandSequence[1024];   // per entity number

// Level start: every slot free, every entity's counter 0, the level's pointer set.
void G_InitAnimCommands();
void G_StoreAnimCommand(unsigned animIndex, int cmdType, GameEntity *ent, const XAnimTree *tree, unsigned rootAnimIndex,
                        float weight, float time, float rate, int flags);
void G_ClearEntityAnimCommands(const GameEntity *ent);
void G_ExpireAnimCommands();

// The entity's tree; a script error naming its type, classname and origin when it has none.
XAnimTree *GScr_GetEntAnimTree(GameEntity *ent);
// The anim tree changed and is to be run this frame (unless the entity's owner runs it).
void G_FlagAnimsChanged(GameEntity *ent);
// The debug line of g_dumpAnimsCommands for one operation.
void G_DumpAnimCommand(const char *op, const GameEntity *ent, const XAnimTree *tree, unsigned anim, int root,
                       float weight, float time, float rate);

// ---------------------------------------------------------------------------
// Scripted playback.

enum
{
    FL_ANIMSCRIPTED_ALLOWED = 0x2000,
    FL_ANIMS_CHANGED = 0x40000,
    FL_ANIMS_RUN_BY_OWNER = 0x1000,
};

struct AnimScriptedState
{
    Axis3 axis;
    Vec3 origin;
    Vec3 originOffset;
    Vec3 angleOffset;
    uint16_t anim;   // 0 once ended
    uint16_t root;
    uint8_t started;
    uint8_t mode;   // 0 normal, 1 deathplant
    int32_t startTime;
    float groundOffset;
    float groundPitch;
    float groundRoll;
    float tiltBlend;   // -1: the tilt follows the animation's time
};
static_assert(sizeof(AnimScriptedState) == 100, "AnimScriptedState layout");

void G_StartAnimScripted(GameEntity *ent, const Vec3 &origin, const Vec3 &angles, unsigned anim, unsigned root,
                         uint16_t notifyName, bool deathplant);
void G_RunAnimScriptedMove(GameEntity *ent);
// Returns the state to the script memory and clears the pointer.
void G_FreeAnimScripted(GameEntity *ent);
// Ends playback as stopanimscripted does (a fade of the animation out, the state freed).
void G_StopAnimScripted(GameEntity *ent);
