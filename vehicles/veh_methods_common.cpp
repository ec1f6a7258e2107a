// The entry check and argument readers of the vehicle script methods.
#include "vehicles/veh_methods_local.h"

#include <math.h>

#include "core/core.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
}   // namespace

GameEntity *VEH_MethodVehicle(scr_entref_t entref)
{
    if (entref.classnum != 0)
    {
        Scr_ObjectError(kInst, "not an entity");
        return nullptr;
    }
    return VEH_GetVehicleEntity(entref.entnum);
}

float VEH_MethodScaledFloat(unsigned index, float scale, bool *ok)
{
    const float value = Scr_GetFloat(kInst, index) * scale;
    *ok = isfinite(value);
    if (!*ok)
        Scr_ParamError(index, kInst, "value must be a finite number");
    return *ok ? value : 0.0f;
}

float VEH_MethodFloat(unsigned index, bool *ok)
{
    return VEH_MethodScaledFloat(index, 1.0f, ok);
}

bool VEH_MethodVector(unsigned index, Vec3 *out)
{
    float v[3];
    Scr_GetVector(kInst, index, v);
    if (!isfinite(v[0]) || !isfinite(v[1]) || !isfinite(v[2]))
    {
        Scr_ParamError(index, kInst, "vector must have finite parts");
        return false;
    }
    *out = Vec3{v[0], v[1], v[2]};
    return true;
}

bool VEH_MethodEntityOrNone(unsigned index, GameEntity **out)
{
    *out = nullptr;
    if (Scr_GetType(kInst, index) == SCR_TYPE_UNDEFINED)
        return true;
    *out = Scr_GetEntity(index);
    return *out != nullptr;
}

int VEH_MethodGunnerIndex(unsigned index, const char *method)
{
    const int gunner = Scr_GetInt(kInst, index);
    if (gunner < 0 || gunner >= VEH_GUNNER_COUNT)
    {
        Scr_Error(kInst, va("Invalid gunner index set in %s", method), false);
        return -1;
    }
    return gunner;
}
