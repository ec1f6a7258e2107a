// The "ai" console command: lists, deletes, prints or sets one field of the
// actors a target selects (an entity number, a team, a targetname or an
// "actor_" classname, each invertible with a leading "!"). Everything goes
// to the console; nothing raises a script error, and a set goes straight to
// the record, except that the species and the grenade weapon take only the
// values their script setters accept.
#include "ai/ai.h"

#include <ctype.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "game/game.h"
#include "server/server.h"

namespace
{
// Runs the "ai" command in two steps: the field word becomes an AICmdField, then the target word
// picks the actors it is applied to. AI_ConsoleCommand reads both and sends the target to the
// entity number, team or name handler. The team and name handlers walk the actors through
// ForEachActor, as an inverted number does; a plain number goes directly to its one actor. All
// routes meet in AICmd_ApplyToActor, which lists, deletes, prints or sets. The field tables supply
// each value's offset and type, so printing and setting work on raw memory and depend on those
// rows being right.
const int kCh = CON_CHANNEL_DONT_FILTER;
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    AICMD_WORD_SIZE = 256,
    // These counts include the command word itself: "ai axis health" has 3 words, the same with a
    // value has 4, and a vector's three numbers make 6.
    AICMD_PRINT_ARGS = 3,
    AICMD_SCALAR_ARGS = 4,
    AICMD_VECTOR_ARGS = 6,
    TEAM_MASK_ALL = -1,
};

// The field word's meaning: a row of one of the three tables, or a mode.
enum AICmdMode
{
    AICMD_FIELD,
    AICMD_LIST,
    AICMD_DELETE,
};

// For a field, row says where the value lies and table says which record the offset counts from.
// Both stay null for list and delete.
struct AICmdField
{
    AICmdMode mode;
    const ActorFieldDef *row;
    const ActorFieldDef *table;
};

// The order matters: FindField takes the first match, so an actor field hides a sentient or entity
// field of the same name.
const ActorFieldDef *const kTables[] = {g_actorFields, g_actorConsoleSentientFields, g_actorConsoleEntityFields};

struct TargetTeam
{
    // These words are compared before targetnames, so an actor whose targetname is "axis" cannot
    // be picked by that name.
    const char *word;
    int mask;
};
const TargetTeam kTargetTeams[] = {
    {"all", TEAM_MASK_ALL},
    {"axis", 1 << SENTIENT_TEAM_AXIS},
    {"allies", 1 << SENTIENT_TEAM_ALLIES},
    {"neutral", 1 << SENTIENT_TEAM_NEUTRAL},
};

// Indexed by the sentient's team number, so the order must follow the team values.
const char *const kTeamNames[] = {"invalid", "axis", "allies", "neutral", "dead"};

// Type names of the usage list by GameFieldType; null: not listed.
const char *const kTypeNames[] = {
    "int",   "short",    "byte",     "float",     nullptr,    "string", "vector", "entnum", "entnum",
    "actor", "sentient", "sentient", "clientnum", "pathnode", nullptr,  "string", nullptr,  "actorgroup",
};
// Taken from the array so that TypeName's bound follows when a type is added.
const int kTypeNameCount = (int)(sizeof(kTypeNames) / sizeof(kTypeNames[0]));

const char *TypeName(int type)
{
    // Null covers both an unlisted type and a number outside the table. AICmd_Usage leaves such
    // rows out and AICmd_SetField ignores them silently.
    return type >= 0 && type < kTypeNameCount ? kTypeNames[type] : nullptr;
}

const char *StringText(ScrStringId id)
{
    return id ? Scr_StringFromId(id, kInst) : "<undefined>";
}

const char *TeamName(const Actor *actor)
{
    // An actor without a sentient gets -1, which the range test turns into "invalid".
    const int team = actor->sentient ? actor->sentient->team : -1;
    return team >= 0 && team < (int)(sizeof(kTeamNames) / sizeof(kTeamNames[0])) ? kTeamNames[team] : "invalid";
}

int EntityNumber(const Actor *actor)
{
    // With no entity the result is -1, which no entity in use has as its number.
    return actor->ent ? actor->ent->s.number : -1;
}

// A decimal integer as atoi reads it, held at the ends of int.
int ReadInt(const char *text)
{
    // Reading in 64 bits lets the clamp see values too large for int: "9999999999" becomes
    // 2147483647. Text without digits gives 0.
    const long long value = strtoll(text, nullptr, 10);
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : (int)value;
}

// A whole decimal integer and nothing else.
bool ReadStrictInt(const char *text, int *out)
{
    char *end = nullptr;
    const long long value = strtoll(text, &end, 10);
    // "12abc" stops before its end and is refused, and so is empty text, where nothing was read.
    // Values outside int are refused, not clamped as in ReadInt.
    if (end == text || *end || value < INT_MIN || value > INT_MAX)
        return false;
    *out = (int)value;
    return true;
}

float ReadFloat(const char *text)
{
    return (float)atof(text);
}

void AICmd_Usage()
{
    Com_Printf(kCh, "^5USAGE: ai (!)target field (value), or ai (!) target [list/delete]\n");
    Com_Printf(kCh, "^5target can be an entity number, a targetname, an entity classname,\n"
                    "    'all', 'axis', 'allies', or 'neutral'\n");
    Com_Printf(kCh, "^5if ! immediately precedes target, it uses AI that don't match target\n");
    Com_Printf(kCh, "^5field can be one of:\n");
    // Each table ends with a row whose name is null.
    for (const ActorFieldDef *table : kTables)
        for (const ActorFieldDef *row = table; row->name; ++row)
            if (const char *type = TypeName(row->type))
                Com_Printf(kCh, "^5  %-20s: %s\n", row->name, type);
}

bool FindField(const char *word, AICmdField *out)
{
    *out = AICmdField{AICMD_FIELD, nullptr, nullptr};
    // The mode words are tested before the tables, so they win over any row of the same name.
    if (!I_stricmp(word, "list"))
    {
        out->mode = AICMD_LIST;
        return true;
    }
    if (!I_stricmp(word, "delete"))
    {
        out->mode = AICMD_DELETE;
        return true;
    }
    for (const ActorFieldDef *table : kTables)
    {
        if (const ActorFieldDef *row = Actor_FindFieldByName(table, word))
        {
            out->row = row;
            // The table is kept because BaseForFields needs it to choose between the actor, its
            // sentient and its entity.
            out->table = table;
            return true;
        }
    }
    return false;
}

void AICmd_PrintActor(const Actor *actor)
{
    // The entity is used without a test, so the actor must have one.
    const GameEntity *ent = actor->ent;
    Com_Printf(kCh, "ent %i (%-7s) %-24s", ent->s.number, TeamName(actor), StringText(ent->classname));
    if (ent->targetname)
        Com_Printf(kCh, " targetname %s", Scr_StringFromId(ent->targetname, kInst));
    // Where it stands and how it fares, so that two listings can be compared.
    const Vec3 &o = ent->currentOrigin;
    Com_Printf(kCh, " origin (%g %g %g) health %i\n", (double)o.x, (double)o.y, (double)o.z, ent->health);
}

void PrintReferenced(int e, const char *name, const GameEntity *other)
{
    if (!other)
        Com_Printf(kCh, "ent %i: %s = (null)\n", e, name);
    else
        Com_Printf(kCh, "ent %i: %s = %i (targetname %s)\n", e, name, other->s.number, StringText(other->targetname));
}

const GameEntity *SentientEntity(const Sentient *sentient)
{
    return sentient ? sentient->ent : nullptr;
}

const GameEntity *SentientHandleEntity(const SentientHandle &handle)
{
    // Handle numbers start at 1 and 0 means none, so number 1 is g_sentients[0] and
    // SENTIENT_POOL_SIZE is the last valid one.
    if (handle.number < 1 || handle.number > SENTIENT_POOL_SIZE)
        return nullptr;
    const Sentient &sentient = g_sentients[handle.number - 1];
    // A slot that is no longer in use counts as no reference, so its old entity is not printed.
    return sentient.inUse ? sentient.ent : nullptr;
}

void AICmd_PrintField(const AICmdField &field, Actor *actor)
{
    const ActorFieldDef *row = field.row;
    const uint8_t *base = static_cast<const uint8_t *>(BaseForFields(field.table, actor));
    if (!base)
        return;   // an actor being torn down has lost its sentient
    const uint8_t *at = base + row->ofs;
    const int e = EntityNumber(actor);
    const char *name = row->name;
    // The kind is looked at before the type: for some rows the stored value is not what should be
    // shown, and the type alone would not tell.
    const int kind = ActorField_Kind(row);
    if (kind == ACTOR_FIELD_SECONDS)
    {
        // The record holds milliseconds, so a stored 1500 prints as 1.5.
        Com_Printf(kCh, "ent %i: %s = %g\n", e, name, (double)*reinterpret_cast<const int *>(at) * 0.001);
        return;
    }
    if (kind == ACTOR_FIELD_NAMED_BY_GETTER)
    {
        // The record holds an index here, not a string: the getter names it.
        const char *text = ActorField_GetterName(actor, row);
        Com_Printf(kCh, "ent %i: %s = %s\n", e, name, text ? text : "<undefined>");
        return;
    }
    // The row's type decides how the bytes at the offset are read; a wrong type in the table would
    // misread the record without any error.
    switch (row->type)
    {
    case GFT_INT:
        Com_Printf(kCh, "ent %i: %s = %i\n", e, name, *reinterpret_cast<const int *>(at));
        break;
    case GFT_SHORT:
        Com_Printf(kCh, "ent %i: %s = %i\n", e, name, (int)*reinterpret_cast<const int16_t *>(at));
        break;
    case GFT_BYTE:
        Com_Printf(kCh, "ent %i: %s = %i\n", e, name, (int)*at);
        break;
    case GFT_FLOAT:
        Com_Printf(kCh, "ent %i: %s = %g\n", e, name, (double)*reinterpret_cast<const float *>(at));
        break;
    case GFT_STRING:
        Com_Printf(kCh, "ent %i: %s = %s\n", e, name, StringText(*reinterpret_cast<const ScrStringId *>(at)));
        break;
    case GFT_VECTOR:
    {
        const Vec3 &v = *reinterpret_cast<const Vec3 *>(at);
        Com_Printf(kCh, "ent %i: %s = %g %g %g\n", e, name, (double)v.x, (double)v.y, (double)v.z);
        break;
    }
    case GFT_ENTITY:
        PrintReferenced(e, name, *reinterpret_cast<GameEntity *const *>(at));
        break;
    case GFT_ENTHANDLE:
        // Handles go through EntHandle_GetEnt, while GFT_ENTITY above holds a plain pointer.
        PrintReferenced(e, name, EntHandle_GetEnt(reinterpret_cast<const EntHandle *>(at)));
        break;
    case GFT_ACTOR:
    {
        const Actor *other = *reinterpret_cast<Actor *const *>(at);
        // An actor reference is shown by the number of its entity, the number the command also
        // takes as a target.
        PrintReferenced(e, name, other ? other->ent : nullptr);
        break;
    }
    case GFT_SENTIENT:
        PrintReferenced(e, name, SentientEntity(*reinterpret_cast<Sentient *const *>(at)));
        break;
    case GFT_SENTIENTHANDLE:
        PrintReferenced(e, name, SentientHandleEntity(*reinterpret_cast<const SentientHandle *>(at)));
        break;
    case GFT_PATHNODE:
    {
        const PathNode *node = *reinterpret_cast<PathNode *const *>(at);
        // Nodes have no entity number, so their path index is printed.
        if (node)
            Com_Printf(kCh, "ent %i: %s = node %i\n", e, name, Path_NodeIndex(node));
        else
            Com_Printf(kCh, "ent %i: %s = (null)\n", e, name);
        break;
    }
    case GFT_MODEL:
    {
        const int model = *reinterpret_cast<const uint16_t *>(at);
        char text[1024] = "";
        // The record holds a model index and the name comes from the config strings. Index 0 or
        // one out of range prints an empty name.
        if (model > 0 && model < MAX_MODELS)
            SV_GetConfigstring(CS_MODELS + model, text, sizeof(text));
        Com_Printf(kCh, "ent %i: %s = %s\n", e, name, text);
        break;
    }
    default:
        break;
    }
}

// The two rows whose script setters refuse values keep those refusals here.
bool AICmd_SetChecked(int kind, Actor *actor, const ActorFieldDef *row, const char *text)
{
    // Returns true when the kind is one of the two handled here, even if the value was refused;
    // false means nothing was done.
    int value = 0;
    if (kind == ACTOR_FIELD_SPECIES)
    {
        // Strict reading matters here: ReadInt would turn "dog" into 0 and set a valid species.
        // Actor_SetSpeciesIndex does the storing and may still refuse the number.
        if (!ReadStrictInt(text, &value) || !Actor_SetSpeciesIndex(actor, value))
            Com_PrintError(kCh, "%s %s is not a species: 0 human, 1 dog\n", row->name, text);
        return true;
    }
    if (kind == ACTOR_FIELD_WEAPON)
    {
        if (ReadStrictInt(text, &value) && Actor_IsLoadedWeapon(value))
            *reinterpret_cast<int *>(reinterpret_cast<uint8_t *>(actor) + row->ofs) = value;
        else
            Com_PrintError(kCh, "%s %s is not the index of a loaded weapon\n", row->name, text);
        return true;
    }
    return false;
}

void AICmd_SetField(const AICmdField &field, int argc, Actor *actor)
{
    const ActorFieldDef *row = field.row;
    const int kind = ActorField_Kind(row);
    // Refused before any address is worked out. For a field named by its getter the record holds
    // an index, so typed text could not be stored as it is.
    if (kind == ACTOR_FIELD_READ_ONLY || kind == ACTOR_FIELD_NAMED_BY_GETTER)
    {
        Com_PrintError(kCh, "%s is read-only\n", row->name);
        return;
    }
    uint8_t *base = static_cast<uint8_t *>(BaseForFields(field.table, actor));
    // The sentient may be gone while the actor is torn down; there is then nothing to write to.
    if (!base)
        return;
    uint8_t *at = base + row->ofs;
    const bool scalar = argc == AICMD_SCALAR_ARGS;
    const char *value = Cmd_ServerArgv(3);
    // These kinds need a conversion or a check, so they are handled before the switch, which would
    // store the number as typed.
    if (kind == ACTOR_FIELD_SECONDS || kind == ACTOR_FIELD_GOAL_RADIUS || kind == ACTOR_FIELD_SPECIES ||
        kind == ACTOR_FIELD_WEAPON)
    {
        if (!scalar)
            AICmd_Usage();
        else if (kind == ACTOR_FIELD_SECONDS)
            *reinterpret_cast<int *>(at) = ActorField_SecondsToMsec(atof(value));
        else if (kind == ACTOR_FIELD_GOAL_RADIUS)
            actor->scriptGoal.radius = ActorField_GoalRadius(ReadFloat(value));
        else
            AICmd_SetChecked(kind, actor, row, value);
        return;
    }
    switch (row->type)
    {
    case GFT_INT:
    case GFT_SHORT:
    case GFT_BYTE:
    case GFT_FLOAT:
        if (!scalar)
        {
            AICmd_Usage();
            return;
        }
        // Values are cut to the field's width: ReadInt limits them to int only, so 300 written to
        // a byte field is stored as 44.
        if (row->type == GFT_INT)
            *reinterpret_cast<int *>(at) = ReadInt(value);
        else if (row->type == GFT_SHORT)
            *reinterpret_cast<int16_t *>(at) = (int16_t)ReadInt(value);
        else if (row->type == GFT_BYTE)
            *at = (uint8_t)ReadInt(value);
        else
            *reinterpret_cast<float *>(at) = ReadFloat(value);
        return;
    case GFT_VECTOR:
        // A vector needs all three numbers; with fewer or more, nothing is written.
        if (argc != AICMD_VECTOR_ARGS)
        {
            AICmd_Usage();
            return;
        }
        *reinterpret_cast<Vec3 *>(at) =
            Vec3{ReadFloat(value), ReadFloat(Cmd_ServerArgv(4)), ReadFloat(Cmd_ServerArgv(5))};
        return;
    default:
        // Strings and references cannot be typed in. The message appears only for types that the
        // usage text lists.
        if (TypeName(row->type))
            Com_Printf(kCh, "cannot set from console\n");
        return;
    }
}

// The level's delete script, as the script library loaded it, runs on the
// actor's entity; without one nothing happens.
void AICmd_Delete(const Actor *actor)
{
    const unsigned handle = g_scr_data.deleteMain;
    if (!handle)
        return;
    // The script is started on the entity with no parameters. The thread handle is given back at
    // once because nothing here waits for the result.
    const unsigned thread = Scr_ExecEntityThread(kInst, actor->ent->s.number, handle, 0, 0);
    Scr_FreeThread(thread, kInst);
}

void AICmd_ApplyToActor(const AICmdField &field, int argc, Actor *actor)
{
    // The modes are tested first because their row is null; only AICMD_FIELD may reach the print
    // and set calls.
    if (field.mode == AICMD_LIST)
        AICmd_PrintActor(actor);
    else if (field.mode == AICMD_DELETE)
        AICmd_Delete(actor);
    else if (argc == AICMD_PRINT_ARGS)
        AICmd_PrintField(field, actor);
    else
        AICmd_SetField(field, argc, actor);
}

// The next selected actor is found before this one is handled: a delete may
// free the slot.
template <typename Selected> void ForEachActor(int teamMask, Selected selected, const AICmdField &field, int argc)
{
    for (Actor *actor = Actor_FirstActor(teamMask); actor;)
    {
        Actor *next = Actor_NextActor(actor, teamMask);
        // Actors without an entity are skipped, so on this route the selecting test and the
        // handlers can read actor->ent freely.
        if (actor->ent && selected(actor))
            AICmd_ApplyToActor(field, argc, actor);
        actor = next;
    }
}

void AICmd_ForEntityNumber(const char *text, bool invert, const AICmdField &field, int argc)
{
    const int n = ReadInt(text);
    if (invert)
    {
        // With "!" the number is not checked: one that belongs to no actor simply selects all
        // actors that have an entity.
        ForEachActor(
            TEAM_MASK_ALL, [n](const Actor *a) { return EntityNumber(a) != n; }, field, argc);
        return;
    }
    // The cast makes a negative number huge, so one comparison covers both ends before g_entities
    // is indexed.
    if ((unsigned)n >= MAX_GENTITIES)
    {
        AICmd_Usage();
        Com_PrintError(kCh, "%i is not a valid entity number\n", n);
        return;
    }
    Actor *actor = g_entities[n].actor;
    // The entity and its actor must both be in use, as either may be a leftover in its slot.
    if (!g_entities[n].inUse || !actor || !actor->inUse)
    {
        AICmd_Usage();
        Com_PrintError(kCh, "entity number %i is not an actor\n", n);
        return;
    }
    AICmd_ApplyToActor(field, argc, actor);
}

void AICmd_ForTeams(int mask, bool invert, const AICmdField &field, int argc)
{
    ForEachActor(
        invert ? ~mask : mask, [](const Actor *) { return true; }, field, argc);
}

// Names compare as script strings, exactly; a text no string has matches no
// actor.
void AICmd_ForName(const char *text, bool invert, const AICmdField &field, int argc)
{
    // The prefix decides which name is compared, so a targetname beginning with "actor_" is looked
    // up as a classname.
    const bool byClassname = !I_strnicmp(text, "actor_", 6);
    // The length passed includes the closing zero. The lookup gives 0 when no such string exists.
    const ScrStringId id = Scr_FindStringOfLength(kInst, text, (int)strlen(text) + 1);
    ForEachActor(
        TEAM_MASK_ALL,
        [=](const Actor *a)
        {
            const ScrStringId name = byClassname ? a->ent->classname : a->ent->targetname;
            // Testing id first keeps an unknown text from matching actors whose name is 0, that
            // is, unset. With "!" an unknown text therefore selects every actor.
            const bool match = id && name == id;
            return match != invert;
        },
        field, argc);
}

bool LooksLikeNumber(const char *text)
{
    // Only the first character after a sign is looked at, so "12abc" goes the number route and is
    // read as 12. The cast is needed because isdigit must not get a negative char.
    if (text[0] == '-' || text[0] == '+')
        ++text;
    return isdigit((unsigned char)text[0]) != 0;
}
}   // namespace

void AI_ConsoleCommand()
{
    const int argc = Cmd_ServerArgc();
    // Word 1 is the target, word 2 the field or mode, and values start at word 3.
    if (argc < AICMD_PRINT_ARGS)
    {
        AICmd_Usage();
        return;
    }
    char word[AICMD_WORD_SIZE];
    Cmd_ServerArgvBuffer(2, word, sizeof(word));
    AICmdField field;
    // The field is checked before the target, so a mistyped field is reported once and no actor is
    // touched.
    if (!FindField(word, &field))
    {
        AICmd_Usage();
        Com_PrintError(kCh, "%s is not an actor or entity field\n", word);
        return;
    }
    char targetText[AICMD_WORD_SIZE];
    Cmd_ServerArgvBuffer(1, targetText, sizeof(targetText));
    const bool invert = targetText[0] == '!';
    // The "!" is cut off here, and the handlers get the bare target with the invert flag beside
    // it.
    const char *target = invert ? targetText + 1 : targetText;
    if (LooksLikeNumber(target))
    {
        AICmd_ForEntityNumber(target, invert, field, argc);
        return;
    }
    for (const TargetTeam &team : kTargetTeams)
    {
        if (!I_stricmp(target, team.word))
        {
            AICmd_ForTeams(team.mask, invert, field, argc);
            return;
        }
    }
    // Whatever is neither a number nor a team word is taken as a name; if no actor has it, the
    // command ends without a message.
    AICmd_ForName(target, invert, field, argc);
}
