// The physics, rope, radius-damage and model built-ins: pushes on the
// clients' physics objects travel as event entities, rope changes as server
// commands to every client; damage is dealt here by the combat code; models
// are asked for their bones and physics presets.
#include <float.h>
#include <math.h>
#include <string.h>

#include "animation/animation.h"
#include "collision/collision.h"
#include "core/core.h"
#include "database/database.h"
#include "game/weapon/g_combat.h"
#include "game/weapon/g_combat_standins.h"
#include "game/g_frame.h"
#include "game/item/g_items.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/weapon/g_missile.h"
#include "game/g_phys_object.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "gameshared/gameshared.h"
#include "renderer/renderer.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    ROPE_COMMAND = '#',
    ROPE_COMMAND_CREATE = 76,
    ROPE_COMMAND_BREAK = 79,
    ROPE_COMMAND_DELETE = 80,
    RADIUS_TRACE_CONTENTS = 0x802013,
    SIGHT_TRACE_CONTENTS = 0x801,
};
static_assert((int)EV_CREATE_ROPE == (int)ROPE_COMMAND_CREATE && (int)EV_BREAK_ROPE == (int)ROPE_COMMAND_BREAK &&
                  (int)EV_DELETE_ROPE == (int)ROPE_COMMAND_DELETE,
              "the rope commands carry their event numbers");

// Far enough that no distance reaches it, small enough that its square is
// still a number.
const float kUnlimitedRadius = 1.0e18f;
const float kMaxRopeUnits = 1.0e9f;

Vec3 VectorParam(unsigned index)
{
    Vec3 v;
    Scr_GetVector(kInst, index, &v.x);
    return v;
}

bool Defined(unsigned index)
{
    return Scr_GetNumParam(kInst) > index && Scr_GetType(kInst, index) != SCR_TYPE_UNDEFINED;
}

void SetDataWord(GameEntity *ent, int word, float value)
{
    memcpy(&ent->s.lerp.u.anonymous.data[word], &value, sizeof(value));
}

// The checks every push makes; the event entity at the origin with the outer
// radius and the inner radius filled in, or null after the error.
GameEntity *PushEvent(int event)
{
    if (Scr_GetNumParam(kInst) != 4)
    {
        Scr_Error(kInst, "Incorrect number of parameters", false);
        return nullptr;
    }
    const Vec3 origin = VectorParam(0);
    const int outer = Scr_GetInt(kInst, 1);
    const float inner = Scr_GetFloat(kInst, 2);
    if (inner < 0.0f)
    {
        Scr_Error(kInst, "Radius is negative", false);
        return nullptr;
    }
    if (inner > (float)outer)
    {
        Scr_Error(kInst, "Inner radius is outside the outer radius", false);
        return nullptr;
    }
    GameEntity *ent = G_TempEntity(&origin.x, event);
    ent->s.eventParm = outer;
    SetDataWord(ent, 0, inner);
    return ent;
}

void ExplosionPush(int event)
{
    const float magnitude = Scr_GetNumParam(kInst) == 4 ? Scr_GetFloat(kInst, 3) : 0.0f;
    if (GameEntity *ent = PushEvent(event))
        SetDataWord(ent, 1, magnitude);
}

void SendToAll(const char *text)
{
    SV_GameSendServerCommand(-1, 1, text);
}

// The ropes made so far: the map's own and those of script.
int RopeCount()
{
    int start = 0, end = 0;
    CM_GetScriptRopeSlotRange(&start, &end);
    return end;
}

// A rope index argument that names a rope; false after "Bad rope index".
bool RopeIndexParam(int *index)
{
    *index = Scr_GetInt(kInst, 0);
    if (*index < 0 || *index >= RopeCount())
    {
        Scr_Error(kInst, "Bad rope index", false);
        return false;
    }
    return true;
}

// The weapon a radius damage is dealt with; 0 for a name not known.
int WeaponParam(unsigned index)
{
    const char *name = Scr_GetString(kInst, index);
    return level.initializing ? BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets)
                              : BG_FindWeaponIndexForName(name);
}

void RadiusDamage(GameEntity *self)
{
    const Vec3 origin = VectorParam(0);
    const float range = Scr_GetFloat(kInst, 1);
    // Each entity's share between the two becomes whole points.
    const float maxDamage = GScr_IntRangeFloat(2, Scr_GetFloat(kInst, 2), 1.0f, "max damage");
    const float minDamage = GScr_IntRangeFloat(3, Scr_GetFloat(kInst, 3), 1.0f, "min damage");
    GameEntity *attacker = Defined(4) ? Scr_GetEntity(4) : &g_entities[ENTITYNUM_WORLD];
    const int meansOfDeath = Defined(5) ? G_MeansOfDeathFromName(5) : MOD_EXPLOSIVE;
    const int weapon = Defined(6) ? WeaponParam(6) : -1;
    g_combatStandins.ignorePlayerRadiusDamage = level.ignorePlayerRadiusDamage;
    G_RadiusDamage(&origin.x, self, attacker, maxDamage, minDamage, range, 1.0f, nullptr, self, meansOfDeath, weapon);
    g_combatStandins.ignorePlayerRadiusDamage = 0;
}

void ConeTrace(scr_entref_t entref, int contents)
{
    GameEntity *self = GScr_EntityForRef(entref);
    if (!self)
        return;
    const Vec3 point = VectorParam(0);
    GameEntity *ignore = Defined(1) ? Scr_GetEntity(1) : nullptr;
    const int reached = G_CanRadiusDamage(ignore, self, &self->currentOrigin.x, &point.x, kUnlimitedRadius, -1.0f,
                                          nullptr, 0.0f, 1, contents);
    Scr_AddFloat(kInst, reached ? 1.0f : 0.0f);
}

// The model named by the first parameter; a missing one is the default model.
const XModel *ModelParam()
{
    const char *name = Scr_GetString(kInst, 0);
    if (Dvar_GetBool("useFastFile"))
        return static_cast<const XModel *>(DB_FindAssetHeader(ASSET_TYPE_XMODEL, name).data);
    return XModelLoad(name, R_ModelAlloc, R_ModelAlloc);
}
}   // namespace

void GScr_PhysicsExplosionSphere()
{
    ExplosionPush(EV_PHYS_EXPLOSION_SPHERE);
}

void GScr_PhysicsExplosionCylinder()
{
    ExplosionPush(EV_PHYS_EXPLOSION_CYLINDER);
}

void GScr_PhysicsJolt()
{
    Vec3 jolt = {0.0f, 0.0f, 0.0f};
    if (Scr_GetNumParam(kInst) == 4)
        jolt = VectorParam(3);
    GameEntity *ent = PushEvent(EV_PHYS_EXPLOSION_JOLT);
    if (!ent)
        return;
    // The clients read an all-zero jolt as none at all.
    if (jolt.x == 0.0f && jolt.y == 0.0f && jolt.z == 0.0f)
        jolt.x = FLT_MIN;
    SetDataWord(ent, 1, jolt.x);
    SetDataWord(ent, 2, jolt.y);
    SetDataWord(ent, 3, jolt.z);
}

void GScr_CreateRope()
{
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 3)
    {
        Scr_Error(kInst, "Incorrect number of parameters", false);
        return;
    }
    const Vec3 start = VectorParam(0);
    const Vec3 end = VectorParam(1);
    const float length = Scr_GetFloat(kInst, 2);
    // Not a number is no length either.
    if (!(length >= 0.0f))
    {
        Scr_ParamError(2, kInst, "length is negative");
        return;
    }
    const GameEntity *attached = Defined(3) ? Scr_GetEntity(3) : nullptr;
    const ScrStringId tag = Defined(4) ? Scr_GetConstLowercaseString(kInst, 4) : 0;
    const int hits = Defined(5) ? Scr_GetInt(kInst, 5) : 0;
    // A seventh and eighth argument (a second entity and its tag) are accepted and not used.
    const int entnum = attached ? attached->s.number : ENTITYNUM_NONE;
    const int index = CM_AddScriptRopeSlot(attached ? entnum : -1);
    if (index < 0)
    {
        // Every rope slot is taken: nothing is made and no index is handed out.
        Scr_AddInt(kInst, -1);
        return;
    }
    // The clients know the tag by its number for as long as the rope hangs.
    if (tag)
        Scr_AddRefToStringId(tag, kInst);
    // The clients cap the length far below this; the cap keeps the whole units a number.
    const int units = length < kMaxRopeUnits ? (int)length : (int)kMaxRopeUnits;
    SendToAll(va("%c %d %d %d %1.1f %1.1f %1.1f %1.1f %1.1f %1.1f %d %d %d", ROPE_COMMAND, ROPE_COMMAND_CREATE, index,
                 units, start.x, start.y, start.z, end.x, end.y, end.z, entnum, (int)tag, hits));
    Scr_AddInt(kInst, index);
}

void GScr_GetRope()
{
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Error(kInst, "Incorrect number of parameters.", false);
        return;
    }
    // The map's rope names are kept in lower case.
    Scr_AddInt(kInst, G_GetRopeConstraintIndex(Scr_GetConstLowercaseString(kInst, 0)));
}

void GScr_BreakRope()
{
    if (Scr_GetNumParam(kInst) != 2)
    {
        Scr_Error(kInst, "Incorrect number of parameters.", false);
        return;
    }
    int index;
    if (!RopeIndexParam(&index))
        return;
    const float fraction = Scr_GetFloat(kInst, 1);
    SendToAll(va("%c %d %d %1.1f", ROPE_COMMAND, ROPE_COMMAND_BREAK, index, fraction));
}

void GScr_DeleteRope()
{
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Error(kInst, "Incorrect number of parameters.", false);
        return;
    }
    int index;
    if (!RopeIndexParam(&index))
        return;
    SendToAll(va("%c %d %d", ROPE_COMMAND, ROPE_COMMAND_DELETE, index));
}

void GScr_RadiusDamage()
{
    RadiusDamage(nullptr);
}

void ScrCmd_RadiusDamage(scr_entref_t entref)
{
    if (GameEntity *self = GScr_EntityForRef(entref))
        RadiusDamage(self);
}

void GScr_TimedRadiusDamage()
{
    if (Scr_GetNumParam(kInst) != 6)
    {
        Scr_Error(kInst, "Incorrect usage for timedradiusdamage()", false);
        return;
    }
    const Vec3 origin = VectorParam(0);
    // The interval and the duration become whole milliseconds.
    const float interval = Scr_GetFloat(kInst, 3);
    const float duration = Scr_GetFloat(kInst, 4);
    GScr_IntRangeFloat(3, interval, 1000.0f, "interval");
    GScr_IntRangeFloat(4, duration, 1000.0f, "duration");
    G_AddTimedRadiusDamage(origin, Scr_GetFloat(kInst, 1), Scr_GetInt(kInst, 2), interval, duration,
                           Scr_GetInt(kInst, 5));
}

void GScr_SetPlayerIgnoreRadiusDamage()
{
    level.ignorePlayerRadiusDamage = Scr_GetInt(kInst, 0);
}

void ScrCmd_Detonate(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const int weapon = ent->s.weapon;
    const WeaponDef *def =
        ent->s.eType == ET_MISSILE && weapon > 0 && weapon <= BG_GetNumWeapons() && weapon < MAX_WEAPONS
            ? BG_GetWeaponDef(weapon)
            : nullptr;
    if (!def || (def->weaponType != WEAPTYPE_GRENADE && def->weaponType != WEAPTYPE_MINE))
    {
        Scr_ObjectError(kInst, "entity is not a grenade");
        return;
    }
    if (Scr_GetNumParam(kInst) > 0)
    {
        GameEntity *owner = &g_entities[ENTITYNUM_WORLD];
        if (Scr_GetType(kInst, 0) != SCR_TYPE_UNDEFINED)
        {
            owner = Scr_GetEntity(0);
            if (!owner->client)
            {
                Scr_ParamError(0, kInst, "Entity is not a player");
                return;
            }
        }
        EntHandle_SetEnt(&ent->ownerNum, owner);
    }
    G_ExplodeMissile(ent);
}

void ScrCmd_DamageConeTrace(scr_entref_t entref)
{
    ConeTrace(entref, RADIUS_TRACE_CONTENTS);
}

void ScrCmd_SightConeTrace(scr_entref_t entref)
{
    ConeTrace(entref, SIGHT_TRACE_CONTENTS);
}

void GScr_GetNumParts()
{
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Error(kInst, "Incorrect use of getnumparts()", false);
        return;
    }
    const XModel *model = ModelParam();
    Scr_AddInt(kInst, model ? model->numBones : 0);
}

void GScr_GetPartName()
{
    if (Scr_GetNumParam(kInst) != 2)
    {
        Scr_Error(kInst, "Incorrect usage for getpartname()", false);
        return;
    }
    const XModel *model = ModelParam();
    const int index = Scr_GetInt(kInst, 1);
    const int bones = model ? model->numBones : 0;
    // A negative index is as far out of the bone list as one past its end.
    if (index < 0 || index >= bones)
    {
        Scr_ParamErrorf(1, kInst, "index out of range (0 - %d)", bones - 1);
        return;
    }
    const ScrStringId name = model->boneNames ? model->boneNames[index] : 0;
    if (!name)
    {
        Scr_Error(kInst, "bad model", false);
        return;
    }
    Scr_AddConstString(kInst, name);
}

void GScr_ModelHasPhysPreset()
{
    const XModel *model = ModelParam();
    Scr_AddInt(kInst, model && model->physPreset ? 1 : 0);
}
