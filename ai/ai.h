// AI actors and navigation: what the core services use of it.
#pragma once

#include "collision/collision.h"
#include "physics/physics.h"
#include "ai/ai_actor.h"

struct Dvar;

// "g_connectpaths": 2 marks the unattended path-connecting run.
extern const Dvar *g_connectpaths;
int Path_GetConnectPathsMode();     // the value of "g_connectpaths", 0 before it exists

// Actors: the fixed pool of AI actor records.
enum
{
    AI_MAX_ACTORS = 32,
};

extern Actor g_actors[AI_MAX_ACTORS];
#include "ai/ai_gfields.h"
#include "ai/ai_actors.h"
#include "ai/ai_path.h"
#include "ai/ai_actor_path.h"
#include "ai/ai_goal.h"
#include "ai/ai_motion.h"
#include "ai/ai_orient.h"
#include "ai/ai_actor_probe.h"
#include "ai/ai_script_anim.h"
#include "ai/ai_anim_tree.h"
#include "ai/ai_badplace.h"
#include "ai/ai_senses.h"
#include "ai/ai_threat.h"
#include "ai/ai_aim.h"
#include "ai/ai_events.h"
#include "ai/ai_suppression.h"
#include "ai/ai_team_move.h"
#include "ai/ai_spawner.h"
#include "ai/ai_grenade.h"
#include "ai/ai_corpse.h"
#include "ai/ai_exposed.h"
#include "ai/ai_cover.h"
