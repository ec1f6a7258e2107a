// What goals and path requests ask of senses, cover and suppression, each
// answered by the least behaviour until that topic lands.
#pragma once

#include "core/core.h"
#include "ai/ai_senses.h"
#include "ai/ai_suppression.h"

struct Actor;
struct PathNode;

// Senses: the enemy seen now, seen lately (10000 ms), and attackable from here.
// Cover: whether a node may be taken, and the search restricted to the goal
// (the best node last); returns the count written.
bool Actor_IsCoverNodeUsable(PathNode *node, Actor *actor);
int Actor_FindCoverNodes(Actor *actor, PathNode **nodes, int maxCount);
