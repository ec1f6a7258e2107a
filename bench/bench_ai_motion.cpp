// Actor motion against its budgets: the walking race of 32 actors over a
// generated graph (bench_ai_motion_walk.h).
#include "bench/bench_ai_motion_walk.h"
