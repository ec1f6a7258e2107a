// What the wind needs of the renderer before it exists. The viewer is the
// client game's (clientgame/cg_shared_frame.cpp).
#include "gameshared/bg_wind.h"

namespace
{
WindInputs windInputs;
}   // namespace

// Stand-in: the renderer keeps its wind inputs here until its foliage and grass shading read them.
WindInputs *R_GetWindInputs()
{
    return &windInputs;
}
