// Vehicle methods of the vehicle as a thing players use: freeing it, its
// wheels' surfaces, its owner, whether and by whom it is used, its compass
// icon and the texts shown when looking at it.
#include "vehicles/vehicles.h"

#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "vehicles/veh_methods_local.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
// The bits a usable vehicle has beyond an ordinary one. Making a vehicle unusable removes just
// these and leaves its other contents alone.
const int kUsableContents = VEH_CONTENTS_USABLE & ~VEH_CONTENTS;
static_assert(kUsableContents == 0x200000, "the usable-vehicle contents bit");
// The highest surface number looked up in the name table; anything beyond it is answered with
// "default".
const int kLastSurfaceType = 30;

// Compass icon types (the entity state's un1).
enum
{
    kIconNone = 0,
    kIconTank = 1,
    // Only the tank has an icon for each team; the other types look the same for both.
    kIconTankAllies = 2,
    kIconTankAxis = 3,
    kIconHelicopter = 4,
    kIconPlane = 5,
    kIconAutomobile = 6,
};
// These match the numbers VehicleCmd_SetVehicleTeam stores.
const int kTeamAxis = 1;
const int kTeamAllies = 2;

// Shared by the two ways of giving no type: no argument at all, and an empty string.
void WarnNoIconType()
{
    Com_PrintWarning(CON_CHANNEL_SCRIPT,
                     "Script AddVehicleToCompass(); Was not passed a compassIconType, defaulting to \"tank\".\n");
}

int WheelIndex(ScrStringId name)
{
    // The order is the order of the record's wheelSurface array. The middle wheels must stay at 4
    // and 5, because VehicleCmd_GetWheelSurface refuses those indices on a four-wheeled vehicle.
    const ScrStringId names[VEH_WHEEL_COUNT] = {scr_const.front_left,  scr_const.front_right,
                                                scr_const.back_left,   scr_const.back_right,
                                                scr_const.middle_left, scr_const.middle_right};
    for (int w = 0; w < VEH_WHEEL_COUNT; ++w)
        if (name == names[w])
            return w;
    return -1;
}
}   // namespace

void VehicleCmd_FreeVehicle(scr_entref_t entref)
{
    GameEntity *ent;
    Vehicle *veh = VEH_MethodRecord(entref, &ent);
    if (!veh)
        return;
    if (veh->flags & VEH_FLAG_DRIVER)
    {
        Scr_Error(kInst, "Can't free vehicle that a player is using", false);
        return;
    }
    // A physics vehicle keeps its record until its own end.
    if (!veh->physVehicle)
    {
        // The entity outlives its record and stays in the world as a corpse, with type and
        // classname changed to match. The record is not used after this call.
        VEH_FreeVehicle(ent);
        ent->s.eType = ET_VEHICLE_CORPSE;
        Scr_ReplaceString(kInst, scr_const.script_vehicle_corpse, &ent->classname);
    }
    // Sent in both cases, so scripts waiting for the death are woken even when a physics vehicle
    // keeps its record.
    Scr_Notify(ent, scr_const.death, 0);
}

void VehicleCmd_GetWheelSurface(scr_entref_t entref)
{
    Vehicle *veh = VEH_MethodRecord(entref);
    if (!veh)
        return;
    const int type = VEH_MethodType(veh);
    // Checked before the name is read, so a helicopter or plane is told it has no wheels rather
    // than given a list of wheel names.
    if (type != VEH_WHEELS4 && type != VEH_TANK)
    {
        Scr_Errorf(kInst, false, "Vehicle type [%s] has no wheels\n", veh_infoTable.infos[veh->infoIndex].name);
        return;
    }
    const int wheel = WheelIndex(Scr_GetConstString(kInst, 0));
    if (wheel < 0)
    {
        Scr_ParamError(0, kInst,
                       "Valid wheel names are: [front_left, front_right, back_left, back_right, middle_left, "
                       "middle_right]\n");
        return;
    }
    if (type == VEH_WHEELS4 && wheel >= 4)
    {
        Scr_Error(kInst, "Vehicle has no middle wheels\n", false);
        return;
    }
    const int surface = veh->wheelSurface[wheel];
    // 0 means no surface and has its own answer. The range test keeps the table from being read
    // outside 1 to 30.
    if (surface == 0)
        Scr_AddString(kInst, "none");
    else if (surface > 0 && surface <= kLastSurfaceType)
        Scr_AddString(kInst, Com_SurfaceTypeNames[surface]);
    else
        Scr_AddString(kInst, "default");
}

void VehicleCmd_GetVehicleOwner(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent)
        return;
    // A vehicle without an owner returns no value.
    if (GameEntity *owner = EntHandle_GetEnt(&ent->ownerNum))
        Scr_AddEntity(owner);
}

void VehicleCmd_IsVehicleUsable(scr_entref_t entref)
{
    // Only the spawn flag is read. The two methods below change it together with the contents bit,
    // and the two must stay in step.
    if (GameEntity *ent = VEH_MethodVehicle(entref))
        Scr_AddInt(kInst, (ent->spawnflags & VEH_SPAWNFLAG_USABLE) ? 1 : 0);
}

void VehicleCmd_MakeVehicleUsable(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent)
        return;
    ent->spawnflags |= VEH_SPAWNFLAG_USABLE;
    ent->contents |= kUsableContents;
}

void VehicleCmd_MakeVehicleUnusable(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent)
        return;
    // Refused before anything is changed, so an owned vehicle keeps both its flag and its contents
    // bit.
    if (EntHandle_GetEnt(&ent->ownerNum))
    {
        Scr_Error(kInst, "Vehicle is already in use", false);
        return;
    }
    ent->spawnflags &= ~VEH_SPAWNFLAG_USABLE;
    ent->contents &= ~kUsableContents;
}

void VehicleCmd_UseVehicle(scr_entref_t entref)
{
    GameEntity *ent;
    Vehicle *veh = VEH_MethodRecord(entref, &ent);
    if (!veh)
        return;
    GameEntity *player = Scr_GetEntity(0);
    const int seat = Scr_GetInt(kInst, 1);
    // An entity that is not a player is passed over without an error from here.
    if (!player || !player->client)
        return;
    // A taken, negative or boneless seat is the script's fault: a script
    // error here rather than the link's drop error.
    const bool wasSeated = VEH_GetPlayerSeat(ent, player) == seat;
    // The seat code may fail without giving a reason, so a general message stands ready below.
    const char *refusal = nullptr;
    if (!VEH_UseVehicleSeat(ent, player, seat, &refusal))
    {
        Scr_Error(kInst, refusal ? refusal : "Can't use that vehicle seat", false);
        return;
    }
    // The seat animation starts only for a player the call put in the seat.
    if (wasSeated || VEH_GetPlayerSeat(ent, player) != seat)
        return;
    // An empty animation set name means the vehicle has no seat animations, and the player is then
    // simply seated.
    if (veh_infoTable.infos[veh->infoIndex].animSet[0])
    {
        PlayerState &ps = player->client->ps;
        ps.eFlags |= VEH_EF_CHANGING_SEAT;
        ps.vehicleAnimStage = 1;
    }
}

void VehicleCmd_AddVehicleToCompass(scr_entref_t entref)
{
    GameEntity *ent;
    Vehicle *veh = VEH_MethodRecord(entref, &ent);
    if (!veh)
        return;
    // A call without arguments still shows the vehicle, as a tank without team colours, whatever
    // its team.
    if (!Scr_GetNumParam(kInst))
    {
        WarnNoIconType();
        // A destructible entity's un1 names its destructible definition.
        if (!ent->destructible)
            ent->s.un1 = kIconTank;
    }
    else if (!ent->destructible)
    {
        const char *type = Scr_GetString(kInst, 0);
        // The team is read now, so a script should set it first: VehicleCmd_SetVehicleTeam does
        // not change an icon already chosen.
        if (!I_stricmp(type, "tank"))
            ent->s.un1 = veh->team == kTeamAllies ? kIconTankAllies : veh->team == kTeamAxis ? kIconTankAxis : kIconTank;
        else if (!I_stricmp(type, "helicopter"))
            ent->s.un1 = kIconHelicopter;
        else if (!I_stricmp(type, "plane"))
            ent->s.un1 = kIconPlane;
        else if (!I_stricmp(type, "automobile"))
            ent->s.un1 = kIconAutomobile;
        else if (!type[0])
        {
            WarnNoIconType();
            ent->s.un1 = kIconTank;
        }
        else
        {
            // Returns before the draw mark is set, so an unknown type does not put the vehicle on
            // the compass.
            Scr_Errorf(kInst, false, "Unrecognized vehicle type given, \"%s\".", type);
            return;
        }
    }
    // Reached by destructible vehicles too: they are drawn, but keep their un1 and have their type
    // argument ignored.
    ent->s.lerp.u.vehicle.drawOnCompass = 1;
}

void VehicleCmd_RemoveVehicleFromCompass(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent)
        return;
    ent->s.lerp.u.vehicle.drawOnCompass = 0;
    // The same exception as when adding: clearing un1 on a destructible would lose its definition.
    if (!ent->destructible)
        ent->s.un1 = kIconNone;
}

void VehicleCmd_SetVehicleLookAtText(scr_entref_t entref)
{
    Vehicle *veh = VEH_MethodRecord(entref);
    if (!veh)
        return;
    // Each new string gains its reference before the old one goes.
    Scr_ReplaceString(kInst, Scr_GetConstString(kInst, 0), &veh->targetNames[0]);
    // Without a second argument the second text keeps its former value. The first is taken as a
    // plain string, this one as a localized string.
    if (Scr_GetNumParam(kInst) > 1)
        Scr_ReplaceString(kInst, Scr_GetLocalizedString(1), &veh->targetNames[1]);
}
