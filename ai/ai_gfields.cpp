// The actor's script fields: one table of 87 named places in the Actor
// record, entered into the entity class under index 0x4000 + row, so that a
// level script reads and writes them through any entity that carries an
// actor. Rows without routines go through the game's typed reads and writes;
// the rest clamp, convert or guard the value on its way in or out.
#include "ai/ai.h"

#include <limits.h>
#include <math.h>
#include <stddef.h>
#include <string.h>

#include "core/core.h"
#include "game/game.h"

namespace
{
// Serves reads and writes of actor fields by row number. Actor_AddScriptFields gives the script
// system the names and indexes; Actor_SetField and Actor_GetField then take a bare row, look it up
// in g_actorFields and run its routine, which reaches the member through the row's offset. Setters
// take their value from script argument 0; getters push a result, or nothing when there is none to
// give. The routine pointers double as a row's identity: ActorField_Kind compares them to tell the
// console which conversion a row needs. BaseForFields picks the record that a table's offsets
// count from.
const int kInst = SCRIPTINSTANCE_SERVER;
const int SCR_CLASS_ENTITY_OBJECT = 0;

// Species by index; the setter takes these words and no others.
const char *const kSpeciesNames[] = {"human", "dog"};
// Bounds the setter's search, the getter's lookup and the check in Actor_SetSpeciesIndex, so a
// name added to the array widens all three at once.
const int kSpeciesCount = (int)(sizeof(kSpeciesNames) / sizeof(kSpeciesNames[0]));

// Indexed by the movemode byte, so the order must match the values stored in the record.
const char *const kMoveModeNames[] = {"stop", "stop_soon", "walk", "run"};

const float kMinGoalRadius = 4.0f;
const float kMinGoalHeight = 80.0f;

// The cast is unchecked: T has to be the type the record really holds at that offset, which is not
// always what the row's type says. The groundtype row says string, yet its getter reads an int.
template <typename T> T *FieldOf(Actor *actor, const ActorFieldDef *field)
{
    return reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(actor) + field->ofs);
}

// Id 0 stands for no string and becomes empty text, so that an unset pose can go through strcmp
// and into an error message.
const char *StringText(ScrStringId id)
{
    return id ? Scr_StringFromId(id, kInst) : "";
}

// Besides refusing the write, this routine marks a row: ActorField_Kind recognises read-only rows
// by this very pointer. A second refusing routine would need its own test there.
void ReadOnly(Actor *, const ActorFieldDef *field)
{
    Scr_Errorf(kInst, false, "actor field %s is read-only", field->name);
}

// A script error unwinds and leaves the field as it was; only where errors
// return does the clamped value get stored.
void ClampAtZero(Actor *actor, const ActorFieldDef *field)
{
    float value = Scr_GetFloat(kInst, 0);
    // There is no upper limit here: -2 is reported and becomes 0, while 1.5 goes in unchanged.
    if (value < 0.0f)
    {
        Scr_Errorf(kInst, false, "actor field %s clamped from %g to 0\n", field->name, (double)value);
        value = 0.0f;
    }
    *FieldOf<float>(actor, field) = value;
}

void ClampToUnit(Actor *actor, const ActorFieldDef *field)
{
    float value = Scr_GetFloat(kInst, 0);
    if (value > 1.0f)
    {
        Scr_Errorf(kInst, false, "actor field %s clamped from %g to 1\n", field->name, (double)value);
        value = 1.0f;
    }
    else if (value < 0.0f)
    {
        Scr_Errorf(kInst, false, "actor field %s clamped from %g to 0\n", field->name, (double)value);
        value = 0.0f;
    }
    *FieldOf<float>(actor, field) = value;
}

void SetSpecies(Actor *actor, const ActorFieldDef *)
{
    const char *text = Scr_GetString(kInst, 0);
    for (int species = 0; species < kSpeciesCount; ++species)
    {
        // The comparison respects case, so "Dog" is refused although "dog" is taken.
        if (!strcmp(text, kSpeciesNames[species]))
        {
            // Goes through the shared routine rather than writing the row's member, because the
            // entity must change along with the record. The result needs no test, since the loop
            // keeps the index in range.
            Actor_SetSpeciesIndex(actor, species);
            return;
        }
    }
    // The accepted words are spelled out by hand here and do not follow kSpeciesNames; a new
    // species has to be added to this text too.
    Scr_Errorf(kInst, false, "unknown type '%s', should be human, dog\n", text);
}

void GetSpecies(Actor *actor, const ActorFieldDef *)
{
    // The test guards the array index. A type outside the table pushes no value at all.
    if (actor->type >= 0 && actor->type < kSpeciesCount)
        Scr_AddString(kInst, kSpeciesNames[actor->type]);
}

// Scripts give seconds; the record keeps milliseconds.
void SetSeconds(Actor *actor, const ActorFieldDef *field)
{
    *FieldOf<int>(actor, field) = ActorField_SecondsToMsec((double)Scr_GetFloat(kInst, 0));
}

// The inverse of SetSeconds: a stored 1500 reads back as 1.5.
void GetSeconds(Actor *actor, const ActorFieldDef *field)
{
    Scr_AddFloat(kInst, (float)*FieldOf<int>(actor, field) * 0.001f);
}

// While the level starts an unknown weapon is loaded and registered; after
// that only weapons already loaded are found.
void SetWeaponByName(Actor *actor, const ActorFieldDef *field)
{
    const char *name = Scr_GetString(kInst, 0);
    const int weapon = G_LevelRegistrationAllowed() ? BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets)
                                                    : BG_FindWeaponIndexForName(name);
    // The check also refuses index 0, so this setter treats a name that resolves to 0 as not
    // found, even though the getter can report the weapon at 0.
    if (!Actor_IsLoadedWeapon(weapon))
        Scr_ParamErrorf(0, kInst, "Can't find weapon [%s].  It probably needs to be precached.", name);
    *FieldOf<int>(actor, field) = weapon;
}

// Index 0 is the "none" weapon, which has a definition of its own: an actor
// without a grenade reads "none", not nothing.
void GetWeaponName(Actor *actor, const ActorFieldDef *field)
{
    const int weapon = *FieldOf<int>(actor, field);
    // The condition groups as (weapon == 0 || loaded) before the question mark. The loaded test
    // comes before the table lookup because it also checks the bounds, so a stray index gives a
    // null definition instead of a read outside the table.
    const WeaponDef *def = weapon == 0 || Actor_IsLoadedWeapon(weapon) ? bg_weaponTable.defs[weapon] : nullptr;
    if (def && def->internalName)
        Scr_AddString(kInst, def->internalName);
}

// Shared by the script getter and, through ActorField_GetterName, the console, so both show the
// same word for a surface.
const char *GroundTypeName(Actor *actor, const ActorFieldDef *field)
{
    const int surface = *FieldOf<int>(actor, field);
    // Surface 0 means there is no ground type to name; the null makes the script getter push
    // nothing.
    if (surface == 0)
        return nullptr;
    // A negative index or one at SURF_TYPE_COUNT or above is reported as "default" and never
    // reaches the name table.
    return surface > 0 && surface < SURF_TYPE_COUNT ? Com_SurfaceTypeNames[surface] : "default";
}

void GetGroundType(Actor *actor, const ActorFieldDef *field)
{
    if (const char *name = GroundTypeName(actor, field))
        Scr_AddString(kInst, name);
}

// Prone here means the blend is in or steady and no tilt holds the body.
bool CountsAsProne(const Actor *actor)
{
    const ActorProne &prone = actor->prone;
    // A negative duration marks a blend on its way out, so an actor that is getting up already
    // counts as not prone and may take another pose word.
    return prone.active && !prone.corpseTilt && !prone.dogTilt && prone.transitionDuration >= 0;
}

// "prone" is entered and left through the prone methods, never by the pose
// alone.
void SetPose(Actor *actor, const ActorFieldDef *field)
{
    const ScrStringId pose = Scr_GetConstString(kInst, 0);
    const bool toProne = !strcmp(StringText(pose), "prone");
    const bool prone = CountsAsProne(actor);
    ScrStringId *slot = FieldOf<ScrStringId>(actor, field);
    // The write passes only when the new word and the prone state agree. A standing actor may be
    // set to "crouch" but is refused "prone", with EnterProne named; a prone actor may be set to
    // "prone" again but is refused "crouch", with ExitProne named.
    if (toProne != prone)
    {
        // The number serves the message alone; -1 stands for an actor without an entity.
        const int entnum = actor->ent ? actor->ent->s.number : -1;
        Scr_Errorf(kInst, false,
                   "entnum %d is attempting to change anim_pose from \"%s\" to \"%s\" but %s was not called", entnum,
                   StringText(*slot), StringText(pose), prone ? "ExitProne" : "EnterProne");
        // Keeps the old pose even where the error call returns.
        return;
    }
    Scr_ReplaceString(kInst, pose, slot);
}

void SetGoalRadius(Actor *actor, const ActorFieldDef *field)
{
    const float value = Scr_GetFloat(kInst, 0);
    // Only negative values are an error. From 0 up to the minimum the value is raised silently, so
    // 2 is stored as 4.
    if (value < 0.0f)
        Scr_ParamError(0, kInst, "radius must be >= 0");
    *FieldOf<float>(actor, field) = ActorField_GoalRadius(value);
}

void SetGoalHeight(Actor *actor, const ActorFieldDef *field)
{
    // Unlike the radius, a negative height is no error: -10 and 79 both become 80, and 120 stays
    // as it is.
    const float value = Scr_GetFloat(kInst, 0);
    *FieldOf<float>(actor, field) = value < kMinGoalHeight ? kMinGoalHeight : value;
}

// A change of fixed-node mode ends the exposed wait at once.
void SetFixedNode(Actor *actor, const ActorFieldDef *field)
{
    *FieldOf<uint8_t>(actor, field) = Scr_GetInt(kInst, 0) ? 1 : 0;
    // INT_MIN lies as far back as the time can go. It is written on each set, even one that
    // repeats the mode already held.
    actor->exposedStartTime = INT_MIN;
}

void GetPathGoal(Actor *actor, const ActorFieldDef *field)
{
    // Without path points the stored position belongs to no path, so nothing is pushed and the
    // script does not see a leftover goal.
    if (actor->path.pointCount > 0)
    {
        const Vec3 &pos = *FieldOf<Vec3>(actor, field);
        Scr_AddVector(kInst, pos.x, pos.y, pos.z);
    }
}

// Forgetting the position clears only the valid flag. The old vector stays in the record, and
// GetEnemySightPos hides it by testing the flag first.
void SetEnemySightPos(Actor *actor, const ActorFieldDef *field)
{
    // The count is tested before the type, since argument 0 must exist before its type can be
    // asked for. The message counts from 1, so its parameter 1 is index 0 here.
    if (!Scr_GetNumParam(kInst))
    {
        Scr_Errorf(kInst, false, "parameter %d does not exist", 1);
        actor->lastEnemySightPosValid = 0;
        return;
    }
    // Undefined is the accepted way for a script to drop the position, so it raises no error.
    if (Scr_GetType(kInst, 0) == SCR_TYPE_UNDEFINED)
    {
        actor->lastEnemySightPosValid = 0;
        return;
    }
    // The vector is written straight into the record from the address of x, which relies on x, y
    // and z lying side by side. The flag follows the read, so an error that unwinds out of the
    // read does not mark the position valid.
    Scr_GetVector(kInst, 0, &FieldOf<Vec3>(actor, field)->x);
    actor->lastEnemySightPosValid = 1;
}

void GetEnemySightPos(Actor *actor, const ActorFieldDef *field)
{
    if (actor->lastEnemySightPosValid)
    {
        const Vec3 &pos = *FieldOf<Vec3>(actor, field);
        Scr_AddVector(kInst, pos.x, pos.y, pos.z);
    }
}

const char *MoveModeName(Actor *actor, const ActorFieldDef *field)
{
    const uint8_t mode = *FieldOf<uint8_t>(actor, field);
    // The length is worked out from the array, so a byte of 4 or more gives null instead of
    // reading past the last name.
    return mode < sizeof(kMoveModeNames) / sizeof(kMoveModeNames[0]) ? kMoveModeNames[mode] : nullptr;
}

void GetMoveMode(Actor *actor, const ActorFieldDef *field)
{
    if (const char *name = MoveModeName(actor, field))
        Scr_AddString(kInst, name);
}

// An undefined value empties a string or handle row instead of being a type
// error of the typed write.
bool ClearedByUndefined(Actor *actor, const ActorFieldDef *field)
{
    // A missing argument is not the same as undefined: it returns false, and the typed write that
    // follows deals with it.
    if (!Scr_GetNumParam(kInst) || Scr_GetType(kInst, 0) != SCR_TYPE_UNDEFINED)
        return false;
    // True tells Actor_SetField that the write is done. Numbers, vectors and the other types
    // return false even for undefined, so that the typed write handles them.
    switch (field->type)
    {
    case GFT_STRING:
        // String id 0 is the empty value, the same one StringText turns into empty text.
        Scr_ReplaceString(kInst, 0, FieldOf<uint16_t>(actor, field));
        return true;
    case GFT_ENTHANDLE:
        EntHandle_SetEnt(FieldOf<EntHandle>(actor, field), nullptr);
        return true;
    case GFT_SENTIENTHANDLE:
        EntHandle_SetSentient(FieldOf<SentientHandle>(actor, field), nullptr);
        return true;
    default:
        return false;
    }
}
}   // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// offsetof follows nested members such as scriptGoal.radius, so a row keeps pointing at its member
// when the record's layout changes. Nothing checks the type column against the member: on rows
// without routines a wrong type would make the typed read or write treat the bytes as something
// else.
#define AF(name, member, type, setter, getter)                                                                         \
    {                                                                                                                  \
        name, (int)offsetof(Actor, member), type, setter, getter                                                       \
    }
// clang-format off
const ActorFieldDef g_actorFields[ACTOR_FIELD_COUNT + 1] = {
    AF("type", type, GFT_INT, SetSpecies, GetSpecies),
    AF("accuracy", accuracy, GFT_FLOAT, ClampAtZero, nullptr),
    AF("lookforward", lookforward, GFT_VECTOR, ReadOnly, nullptr),
    AF("lookright", lookright, GFT_VECTOR, ReadOnly, nullptr),
    AF("lookup", lookup, GFT_VECTOR, ReadOnly, nullptr),
    AF("fovcosine", fovcosine, GFT_FLOAT, ClampToUnit, nullptr),
    AF("maxsightdistsqrd", maxsightdistsqrd, GFT_FLOAT, nullptr, nullptr),
    AF("ignoreclosefoliage", ignoreclosefoliage, GFT_INT, nullptr, nullptr),
    AF("followmin", followmin, GFT_INT, nullptr, nullptr),
    AF("followmax", followmax, GFT_INT, nullptr, nullptr),
    AF("chainfallback", chainfallback, GFT_SHORT, nullptr, nullptr),
    AF("interval", interval, GFT_FLOAT, nullptr, nullptr),
    AF("damagetaken", damagetaken, GFT_INT, ReadOnly, nullptr),
    AF("damagedir", damagedir, GFT_VECTOR, ReadOnly, nullptr),
    AF("damageyaw", damageyaw, GFT_INT, ReadOnly, nullptr),
    AF("damagelocation", damagelocation, GFT_STRING, ReadOnly, nullptr),
    AF("damageweapon", damageweapon, GFT_STRING, ReadOnly, nullptr),
    AF("damagemod", damagemod, GFT_STRING, ReadOnly, nullptr),
    AF("proneok", proneok, GFT_INT, ReadOnly, nullptr),
    AF("walkdist", walkdist, GFT_FLOAT, nullptr, nullptr),
    AF("desiredangle", desiredangle, GFT_FLOAT, ReadOnly, nullptr),
    AF("pacifist", pacifist, GFT_INT, nullptr, nullptr),
    AF("pacifistwait", pacifistwait, GFT_INT, SetSeconds, GetSeconds),
    AF("ignoresuppression", ignoresuppression, GFT_INT, nullptr, nullptr),
    AF("suppressionwait", suppressionwait, GFT_INT, nullptr, nullptr),
    AF("suppressionduration", suppressionduration, GFT_INT, nullptr, nullptr),
    AF("suppressionstarttime", suppressionstarttime, GFT_INT, ReadOnly, nullptr),
    AF("suppressionmeter", suppressionmeter, GFT_FLOAT, ReadOnly, nullptr),
    AF("name", name, GFT_STRING, nullptr, nullptr),
    AF("weapon", weapon, GFT_STRING, nullptr, nullptr),
    AF("dontavoidplayer", dontavoidplayer, GFT_INT, nullptr, nullptr),
    AF("grenadeawareness", grenadeawareness, GFT_FLOAT, ClampToUnit, nullptr),
    AF("grenade", grenade, GFT_ENTHANDLE, ReadOnly, nullptr),
    AF("grenadeweapon", grenadeweapon, GFT_INT, SetWeaponByName, GetWeaponName),
    AF("grenadeammo", grenadeammo, GFT_INT, nullptr, nullptr),
    AF("grenadethrowback", grenadethrowback, GFT_INT, nullptr, nullptr),
    AF("favoriteenemy", favoriteenemy, GFT_SENTIENTHANDLE, nullptr, nullptr),
    AF("allowpain", allowpain, GFT_BYTE, nullptr, nullptr),
    AF("allowdeath", allowdeath, GFT_BYTE, nullptr, nullptr),
    AF("delayeddeath", delayeddeath, GFT_BYTE, nullptr, nullptr),
    AF("providecoveringfire", providecoveringfire, GFT_BYTE, nullptr, nullptr),
    AF("useable", useable, GFT_BYTE, nullptr, nullptr),
    AF("ignoretriggers", ignoretriggers, GFT_BYTE, nullptr, nullptr),
    AF("pushable", pushable, GFT_BYTE, nullptr, nullptr),
    AF("dropweapon", dropweapon, GFT_INT, nullptr, nullptr),
    AF("drawoncompass", drawoncompass, GFT_INT, nullptr, nullptr),
    AF("activatecrosshair", activatecrosshair, GFT_INT, nullptr, nullptr),
    // Typed as a string for the console; the record holds a surface index.
    AF("groundtype", physics.groundtype, GFT_STRING, ReadOnly, GetGroundType),
    AF("scriptstate", scriptstate, GFT_STRING, ReadOnly, nullptr),
    AF("lastscriptstate", lastscriptstate, GFT_STRING, ReadOnly, nullptr),
    AF("statechangereason", statechangereason, GFT_STRING, ReadOnly, nullptr),
    AF("anim_pose", anim_pose, GFT_STRING, SetPose, nullptr),
    AF("goalradius", scriptGoal.radius, GFT_FLOAT, SetGoalRadius, nullptr),
    AF("goalheight", scriptGoal.height, GFT_FLOAT, SetGoalHeight, nullptr),
    AF("goalpos", codeGoal.pos, GFT_VECTOR, ReadOnly, nullptr),
    AF("ignoreforfixednodesafecheck", ignoreforfixednodesafecheck, GFT_BYTE, nullptr, nullptr),
    AF("fixednode", fixednode, GFT_BYTE, SetFixedNode, nullptr),
    AF("fixednodesaferadius", fixednodesaferadius, GFT_FLOAT, ClampAtZero, nullptr),
    AF("pathgoalpos", path.pathgoalpos, GFT_VECTOR, ReadOnly, GetPathGoal),
    AF("stopanimdistsq", path.stopanimdistsq, GFT_FLOAT, nullptr, nullptr),
    AF("lastenemysightpos", lastenemysightpos, GFT_VECTOR, SetEnemySightPos, GetEnemySightPos),
    AF("pathenemylookahead", pathenemylookahead, GFT_FLOAT, nullptr, nullptr),
    AF("pathenemyfightdist", pathenemyfightdist, GFT_FLOAT, nullptr, nullptr),
    AF("meleeattackdist", meleeattackdist, GFT_FLOAT, nullptr, nullptr),
    AF("chainnode", chainnode, GFT_PATHNODE, ReadOnly, nullptr),
    // Typed as a string for the console; the record holds a byte.
    AF("movemode", movemode, GFT_STRING, ReadOnly, GetMoveMode),
    AF("safetochangescript", safetochangescript, GFT_BYTE, nullptr, nullptr),
    AF("keepclaimednode", keepclaimednode, GFT_BYTE, nullptr, nullptr),
    AF("keepclaimednodeingoal", keepclaimednodeingoal, GFT_BYTE, nullptr, nullptr),
    AF("keepnodeduringscriptedanim", keepnodeduringscriptedanim, GFT_BYTE, nullptr, nullptr),
    AF("nododgemove", nododgemove, GFT_BYTE, nullptr, nullptr),
    AF("leanamount", leanamount, GFT_FLOAT, nullptr, nullptr),
    AF("badplaceawareness", badplaceawareness, GFT_FLOAT, ClampToUnit, nullptr),
    AF("goodshootpos", goodshootpos, GFT_VECTOR, nullptr, nullptr),
    AF("goodshootposvalid", goodshootposvalid, GFT_INT, nullptr, nullptr),
    AF("throwbackgrenadekilledoriginalowner", throwbackgrenadekilledoriginalowner, GFT_ENTHANDLE, nullptr, nullptr),
    AF("flashbangimmunity", flashbangimmunity, GFT_INT, nullptr, nullptr),
    AF("lookaheaddir", path.lookaheaddir, GFT_VECTOR, ReadOnly, nullptr),
    AF("lookaheaddist", path.lookaheaddist, GFT_FLOAT, ReadOnly, nullptr),
    AF("exposedduration", exposedduration, GFT_INT, nullptr, nullptr),
    AF("requestarrivalnotify", requestarrivalnotify, GFT_INT, nullptr, nullptr),
    AF("engagemindist", engagemindist, GFT_FLOAT, ReadOnly, nullptr),
    AF("engageminfalloffdist", engageminfalloffdist, GFT_FLOAT, ReadOnly, nullptr),
    AF("engagemaxdist", engagemaxdist, GFT_FLOAT, ReadOnly, nullptr),
    AF("engagemaxfalloffdist", engagemaxfalloffdist, GFT_FLOAT, ReadOnly, nullptr),
    AF("finalaccuracy", finalaccuracy, GFT_FLOAT, ReadOnly, nullptr),
    AF("goalangle", scriptGoal.angles, GFT_VECTOR, ReadOnly, nullptr),
    {nullptr, 0, 0, nullptr, nullptr},
};

// The console's tables of the actor's sentient and entity: the fields worth
// inspecting while a level runs, in the actor table's row form.
#define SF(name, member, type, setter) {name, (int)offsetof(Sentient, member), type, setter, nullptr}
// Offsets count from Sentient, not Actor, so a row is only usable with the base that BaseForFields
// gives for this table. ReadOnly can stand here because it uses nothing but the row's name.
const ActorFieldDef g_actorConsoleSentientFields[ACTOR_CONSOLE_SENTIENT_FIELD_COUNT + 1] = {
    SF("threatbias", threatbias, GFT_INT, nullptr),
    SF("node", node, GFT_PATHNODE, ReadOnly),
    SF("prevnode", prevnode, GFT_PATHNODE, ReadOnly),
    SF("enemy", enemy, GFT_ENTHANDLE, ReadOnly),
    SF("syncedmeleetarget", syncedmeleetarget, GFT_ENTHANDLE, nullptr),
    SF("ignoreme", ignoreme, GFT_BYTE, nullptr),
    SF("ignoreall", ignoreall, GFT_BYTE, nullptr),
    SF("maxvisibledist", maxvisibledist, GFT_FLOAT, nullptr),
    {nullptr, 0, 0, nullptr, nullptr},
};
#undef SF
// The same row form with offsets counted from GameEntity.
#define EF(name, member, type, setter) {name, (int)offsetof(GameEntity, member), type, setter, nullptr}
const ActorFieldDef g_actorConsoleEntityFields[ACTOR_CONSOLE_ENTITY_FIELD_COUNT + 1] = {
    EF("health", health, GFT_INT, nullptr),
    EF("maxhealth", maxhealth, GFT_INT, nullptr),
    EF("targetname", targetname, GFT_STRING, nullptr),
    EF("classname", classname, GFT_STRING, ReadOnly),
    EF("spawnflags", spawnflags, GFT_INT, nullptr),
    EF("model", model, GFT_MODEL, ReadOnly),
    EF("takedamage", takedamage, GFT_BYTE, nullptr),
    {nullptr, 0, 0, nullptr, nullptr},
};
#undef EF
// clang-format on
#undef AF
#pragma GCC diagnostic pop

// Sorts rows by their routines, not their names. Setters not tested here, such as ClampToUnit or
// SetPose, come out as ACTOR_FIELD_TYPED, so a new setter that converts its value needs a branch
// of its own if the console is to know of it.
int ActorField_Kind(const ActorFieldDef *field)
{
    if (field->setter == ReadOnly)
    {
        // Only getters that turn a stored number into a word count. The pathgoalpos row also has a
        // getter, but that one pushes a vector, so the row stays plain read-only.
        if (field->getter == GetGroundType || field->getter == GetMoveMode)
            return ACTOR_FIELD_NAMED_BY_GETTER;
        return ACTOR_FIELD_READ_ONLY;
    }
    if (field->setter == SetSeconds)
        return ACTOR_FIELD_SECONDS;
    if (field->setter == SetGoalRadius)
        return ACTOR_FIELD_GOAL_RADIUS;
    if (field->setter == SetSpecies)
        return ACTOR_FIELD_SPECIES;
    if (field->setter == SetWeaponByName)
        return ACTOR_FIELD_WEAPON;
    return ACTOR_FIELD_TYPED;
}

// Null has two meanings: the row has no naming getter, or it has one and the current value has no
// name, such as surface 0.
const char *ActorField_GetterName(Actor *actor, const ActorFieldDef *field)
{
    if (field->getter == GetGroundType)
        return GroundTypeName(actor, field);
    if (field->getter == GetMoveMode)
        return MoveModeName(actor, field);
    return nullptr;
}

int ActorField_SecondsToMsec(double seconds)
{
    // Adding a half before floor sends exact halves upward: 0.0625 s is 62.5 ms and gives 63,
    // while -0.0625 s gives -62. The negated test below is also true for NaN, which compares false
    // with everything, and that case returns 0.
    const double ms = floor(seconds * 1000.0 + 0.5);
    // Out of range converts to nothing defined: keep the nearest end.
    if (!(ms > (double)INT_MIN))
        return ms != ms ? 0 : INT_MIN;
    // 3000000 s would be 3000000000 ms, past the int range, and gives INT_MAX.
    if (ms >= (double)INT_MAX)
        return INT_MAX;
    // By now the value lies strictly between the two ends, so the cast is defined.
    return (int)ms;
}

float ActorField_GoalRadius(float radius)
{
    // A negative radius comes out as 4 here as well; refusing it is left to SetGoalRadius, which
    // tests the sign before calling.
    return radius < kMinGoalRadius ? kMinGoalRadius : radius;
}

// The species also travels in the entity's network state, and the display
// object is built anew for it.
bool Actor_SetSpeciesIndex(Actor *actor, int species)
{
    // Tested before the first write, so that a refusal leaves record and entity alike untouched.
    if (species < 0 || species >= kSpeciesCount)
        return false;
    actor->type = species;
    // An actor without an entity gets the new type in its record and still returns true.
    if (GameEntity *ent = actor->ent)
    {
        // The record and the network state both hold the new species before G_DObjUpdate runs, as
        // that call is given nothing but the entity. The update is made even when the species is
        // the same as before.
        ent->s.lerp.u.actor.species = species;
        G_DObjUpdate(ent);
    }
    return true;
}

bool Actor_IsLoadedWeapon(int weapon)
{
    // The order matters: the range tests must pass before the table is indexed. Index 0 is left
    // out, so callers that accept the "none" weapon test for it themselves, as GetWeaponName does.
    return weapon >= 1 && weapon <= BG_GetNumWeapons() && weapon < MAX_WEAPONS && bg_weaponTable.defs[weapon];
}

// The field index is built from the row's position: fovcosine in row 5 becomes 0x4005, and the
// last row, 86, becomes 0x4056. Moving a row therefore changes the index of the fields it passes.
void Actor_AddScriptFields()
{
    // Stops at the null name, while Actor_SetField and Actor_GetField stop at ACTOR_FIELD_COUNT;
    // the two ends have to agree for each registered field to be served.
    for (int row = 0; g_actorFields[row].name; ++row)
        Scr_AddClassField(SCR_CLASS_ENTITY_OBJECT, kInst, g_actorFields[row].name, GFIELD_CLASS_ACTOR | row);
}

void Actor_SetField(int row, Actor *actor)
{
    // The row is expected without the class bits: a full index such as 0x4005 is beyond the count
    // and is ignored without an error, as is a null actor.
    if (row < 0 || row >= ACTOR_FIELD_COUNT || !actor)
        return;
    const ActorFieldDef *field = &g_actorFields[row];
    // A row with a setter skips ClearedByUndefined, so its setter has to deal with undefined
    // itself, as SetEnemySightPos does. The value stays at script argument 0 on each of the three
    // ways.
    if (field->setter)
        field->setter(actor, field);
    else if (!ClearedByUndefined(actor, field))
        Scr_SetGenericField(reinterpret_cast<uint8_t *>(actor), field->type, field->ofs, 0);
}

void Actor_GetField(int row, Actor *actor)
{
    if (row < 0 || row >= ACTOR_FIELD_COUNT || !actor)
        return;
    const ActorFieldDef *field = &g_actorFields[row];
    // A getter replaces the typed read entirely, so when it pushes nothing there is no fallback to
    // the raw member.
    if (field->getter)
        field->getter(actor, field);
    else
        Scr_GetGenericField(reinterpret_cast<uint8_t *>(actor), field->type, field->ofs, 0);
}

// Searches the entity array by address instead of following actor->ent, at the cost of up to
// MAX_GENTITIES steps per call. The actor must not be null, because null would match the first
// entity that carries no actor.
GameEntity *Actor_GetEntity(const Actor *actor)
{
    for (int i = 0; i < MAX_GENTITIES; ++i)
        if (g_entities[i].actor == actor)
            return &g_entities[i];
    return nullptr;
}

void *BaseForFields(const void *fields, Actor *actor)
{
    // Tables are told apart by the address of their first row, so a pointer to a later row matches
    // none of them. The actor is not tested here and must not be null for the sentient and entity
    // tables; the result is null when it lacks that record.
    if (fields == g_actorFields)
        return actor;
    if (fields == g_actorConsoleSentientFields || fields == Sentient_GetFieldTable())
        return actor->sentient;
    if (fields == g_actorConsoleEntityFields || fields == g_entityFields)
        return actor->ent;
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "BaseForFields: invalid fields[]");
}

const ActorFieldDef *Actor_FindFieldByName(const ActorFieldDef *fields, const char *name)
{
    if (!fields || !name)
        return nullptr;
    // The loop has no count to go by and relies on the closing row with a null name, so a table
    // passed in must end with one.
    for (const ActorFieldDef *field = fields; field->name; ++field)
        if (!I_stricmp(field->name, name))
            return field;
    return nullptr;
}
