// Stand-in until the dynamic entities' hits exist: the hit-location bone table that ragdoll pushes use.
#include "physics/physics.h"

#include "script/script.h"

uint16_t DynEnt_BoneForHitLocation(int hitLocation)
{
    static const char *const kBones[] = {
        nullptr,        "j_head",       "j_head",     "j_neck",     "j_spineupper", "j_spinelower",
        "j_elbow_ri",   "j_elbow_le",   "j_wrist_ri", "j_wrist_le", "j_wrist_ri",   "j_wrist_le",
        "j_knee_ri",    "j_knee_le",    "j_ankle_ri", "j_ankle_le", "j_ankle_ri",   "j_ankle_le",
    };
    if (hitLocation < 1 || hitLocation >= (int)(sizeof(kBones) / sizeof(kBones[0])))
        return 0;
    return Scr_FindLowercaseString(kBones[hitLocation], SCRIPTINSTANCE_SERVER);
}
