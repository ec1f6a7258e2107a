// Stand-in for the bad-place call of the goal code.
#include "ai/ai_goal_seams.h"

#include "ai/ai_actor_local.h"

// Stand-in until bad places land: no point lies in one.
bool Badplace_PointInAny(const Vec3 &) { return false; }
