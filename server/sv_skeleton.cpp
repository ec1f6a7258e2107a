// Skeleton memory of the server's display objects, renewed every game frame.
#include "server/sv_local.h"

// SV_SKELETON_STUB: filled by the display-object work.
void SV_AdvanceSkeletonFrame() {}
uint32_t SV_GetSkeletonFrame() { return 1; }
void *SV_AllocSkeletonMemory(int) { return nullptr; }
