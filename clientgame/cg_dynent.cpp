// Stand-in until the client game exists: the snapshot and local-client view that tests set.
#include "clientgame/clientgame.h"

namespace
{
CgDynEntView cg_dynEntView = {0, -1, 0};
}   // namespace

CgDynEntView *CG_GetDynEntView()
{
    return &cg_dynEntView;
}

void CG_ResetDynEntView()
{
    cg_dynEntView = CgDynEntView{0, -1, 0};
}
