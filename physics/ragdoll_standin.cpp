// Stand-in until the ragdoll records exist: restarts are counted and clearing the records does nothing else.
#include "physics/physics.h"

namespace
{
int ragdoll_restartCount;
}   // namespace

void Ragdoll_RestartAll()
{
    ++ragdoll_restartCount;
}

int Ragdoll_GetRestartCount()
{
    return ragdoll_restartCount;
}

void Ragdoll_ClearRecords()
{
    ragdoll_restartCount = 0;
}
