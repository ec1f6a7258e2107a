// Stand-in for the library's collision pass until it is merged: it only opens and closes the candidates.
#include "physics/vt_collision.h"

int VT_Collide(void *scratch, uint32_t size)
{
    VT_BeginCandidates(scratch, size);
    VT_EndCandidates();
    return 0;
}
