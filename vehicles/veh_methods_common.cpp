// The entry check every vehicle method makes on the object it is called on,
// and the argument readers that keep the record's numbers finite.
#include "vehicles/veh_methods_local.h"

#include <math.h>

#include "script/script.h"
#include "vehicles/vehicles.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

// A value the record must not take (infinite or not a number) is refused.
float Finite(unsigned index, float value)
{
    if (isfinite(value))
        return value;
    Scr_ParamErrorf(index, kInst, "parameter %u is not a finite number", index + 1);
    return 0.0f;
}
}   // namespace

GameEntity *VEH_MethodVehicle(scr_entref_t entref)
{
    // The entity number and class together form the object's number; any
    // class but the entity class puts it above 0xffff.
    if (entref.classnum != 0)
    {
        Scr_Error(kInst, "not an entity", false);
        return nullptr;
    }
    return VEH_GetVehicleEntity(entref.entnum);
}

float VEH_MethodFloat(unsigned index)
{
    return Finite(index, Scr_GetFloat(kInst, index));
}

float VEH_MethodMph(unsigned index)
{
    return Finite(index, Scr_GetFloat(kInst, index) * VEH_MPH_TO_UNITS);
}

Vec3 VEH_MethodVector(unsigned index)
{
    Vec3 v = {0.0f, 0.0f, 0.0f};
    Scr_GetVector(kInst, index, &v.x);
    if (!isfinite(v.x) || !isfinite(v.y) || !isfinite(v.z))
    {
        Finite(index, NAN);
        return Vec3{0.0f, 0.0f, 0.0f};
    }
    return v;
}

Vehicle *VEH_MethodRecord(scr_entref_t entref, GameEntity **ent)
{
    GameEntity *vehicle = VEH_MethodVehicle(entref);
    if (ent)
        *ent = vehicle;
    return vehicle ? vehicle->vehicle : nullptr;
}

int VEH_MethodType(const Vehicle *veh)
{
    return veh_infoTable.infos[veh->infoIndex].type;
}

bool VEH_MethodDirection(const Vec3 &from, const Vec3 &to, Vec3 *dir)
{
    const double d[3] = {(double)to.x - from.x, (double)to.y - from.y, (double)to.z - from.z};
    const double length = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(length > 0.0))
        return false;
    *dir = Vec3{(float)(d[0] / length), (float)(d[1] / length), (float)(d[2] / length)};
    return true;
}

float VEH_MethodScaledFloat(unsigned index, float scale, bool *ok)
{
    const float raw = Scr_GetFloat(kInst, index) * scale;
    *ok = isfinite(raw);
    return Finite(index, raw);
}

float VEH_MethodFloat(unsigned index, bool *ok)
{
    return VEH_MethodScaledFloat(index, 1.0f, ok);
}

bool VEH_MethodVector(unsigned index, Vec3 *out)
{
    Vec3 v = {0.0f, 0.0f, 0.0f};
    Scr_GetVector(kInst, index, &v.x);
    if (!isfinite(v.x) || !isfinite(v.y) || !isfinite(v.z))
    {
        Finite(index, NAN);
        return false;
    }
    *out = v;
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
        Scr_Errorf(kInst, false, "Invalid gunner index set in %s", method);
        return -1;
    }
    return gunner;
}
