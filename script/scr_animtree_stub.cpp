// Stand-ins for the animation-tree calls of script loading, until the
// animation-tree layer brings its own definitions and this file goes. They
// are plain definitions: the cross linker does not take weak definitions out
// of a static library, so a weak stand-in would never be linked in.
#include "script/scr_compiler_local.h"

void Scr_BeginLoadAnimTrees(int user, int inst)
{
    (void)user;
    (void)inst;
}

void Scr_PrecacheAnimTrees(int inst, ScrAnimTreeAlloc alloc, int user, bool checksum)
{
    (void)inst;
    (void)alloc;
    (void)user;
    (void)checksum;
}

void Scr_EndLoadAnimTrees(int inst)
{
    Scr_AnimTreesLoaded(inst);
}
