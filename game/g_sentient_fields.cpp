// The script fields of sentients (entity field indexes 0x2000 + row).
#include "game/g_local.h"

#include <stddef.h>

#include "core/core.h"

namespace
{
// Exposes the sentient's script fields through one table, in which a field's row number is also
// its script number once GFIELD_CLASS_SENTIENT is added. Registration gives each row's name and
// number to the script system; the set and get calls bring the row back and look it up again. A
// row either names its own routine or leaves it null, and then the generic code moves the value by
// type and byte offset straight into or out of the Sentient.
const int kInst = SCRIPTINSTANCE_SERVER;

typedef void (*SentientFieldRoutine)(Sentient *sentient, int row);

struct SentientFieldDef
{
    const char *name;
    int ofs;
    int type;                      // GameFieldType
    SentientFieldRoutine setter;   // null: the typed store
    SentientFieldRoutine getter;   // null: the typed read
};

// Indexed by SentientTeam, so the order must follow that enum. Slot 0, the free team, has no name,
// and both team routines keep their index at 1 or above.
const char *const kTeamNames[] = {nullptr, "axis", "allies", "neutral", "dead"};

// Matches without regard to case against axis, allies and neutral only. "dead" can be read back
// but not set: it ends in the error like an unknown name, and the team stays as it was.
void Sentient_SetTeam(Sentient *sentient, int)
{
    const char *text = Scr_GetString(kInst, 0);
    for (int team = SENTIENT_TEAM_AXIS; team <= SENTIENT_TEAM_NEUTRAL; ++team)
    {
        if (!I_stricmp(text, kTeamNames[team]))
        {
            sentient->team = team;
            return;
        }
    }
    Scr_Errorf(kInst, false, "unknown team '%s', should be axis, allies, or neutral\n", text);
}

// Pushes nothing for a team outside 1..4, which keeps the null name of slot 0 away from
// Scr_AddString.
void Sentient_GetTeam(Sentient *sentient, int)
{
    if (sentient->team >= SENTIENT_TEAM_AXIS && sentient->team <= SENTIENT_TEAM_DEAD)
        Scr_AddString(kInst, kTeamNames[sentient->team]);
}

// Declared ahead because the table points to it while its body reads the table for the field's
// name.
void Sentient_ReadOnly(Sentient *, int row);

// The order fixes the script numbers: "enemy" is row 6, hence 0x2006. For rows without a routine
// the type must match the member's real C++ type, since the offset alone carries none: a one-byte
// flag needs GFT_BYTE, a GameEntity pointer GFT_ENTITY, an EntHandle GFT_ENTHANDLE.
const SentientFieldDef kSentientFields[] = {
    {"team", offsetof(Sentient, team), GFT_INT, Sentient_SetTeam, Sentient_GetTeam},
    {"threatbias", offsetof(Sentient, threatbias), GFT_INT, nullptr, nullptr},
    {"threatbiasgroup", offsetof(Sentient, threatbiasgroup), GFT_INT, Sentient_ReadOnly, nullptr},
    {"attacker", offsetof(Sentient, attacker), GFT_ENTITY, Sentient_ReadOnly, nullptr},
    {"node", offsetof(Sentient, node), GFT_PATHNODE, Sentient_ReadOnly, nullptr},
    {"prevnode", offsetof(Sentient, prevnode), GFT_PATHNODE, Sentient_ReadOnly, nullptr},
    {"enemy", offsetof(Sentient, enemy), GFT_ENTHANDLE, Sentient_ReadOnly, nullptr},
    {"syncedmeleetarget", offsetof(Sentient, syncedmeleetarget), GFT_ENTHANDLE, nullptr, nullptr},
    {"ignoreme", offsetof(Sentient, ignoreme), GFT_BYTE, nullptr, nullptr},
    {"ignoreall", offsetof(Sentient, ignoreall), GFT_BYTE, nullptr, nullptr},
    {"maxvisibledist", offsetof(Sentient, maxvisibledist), GFT_FLOAT, nullptr, nullptr},
    {"attackeraccuracy", offsetof(Sentient, attackeraccuracy), GFT_FLOAT, nullptr, nullptr},
    {"ignorerandombulletdamage", offsetof(Sentient, ignorerandombulletdamage), GFT_BYTE, nullptr, nullptr},
    {"turretinvulnerability", offsetof(Sentient, turretinvulnerability), GFT_BYTE, nullptr, nullptr},
    {"inmeleecharge", offsetof(Sentient, inmeleecharge), GFT_BYTE, nullptr, nullptr},
};
const int kSentientFieldCount = (int)(sizeof(kSentientFields) / sizeof(kSentientFields[0]));

void Sentient_ReadOnly(Sentient *, int row)
{
    Scr_Errorf(kInst, false, "sentient property '%s' is read-only", kSentientFields[row].name);
}
}   // namespace

void Sentient_RegisterFields()
{
    for (int row = 0; row < kSentientFieldCount; ++row)
        Scr_AddClassField(0, kInst, kSentientFields[row].name, GFIELD_CLASS_SENTIENT + row);
}

void Sentient_SetField(int row, Sentient *sentient)
{
    if (row < 0 || row >= kSentientFieldCount)
        return;
    const SentientFieldDef &def = kSentientFields[row];
    // A read-only field is simply one whose setter raises an error, so the generic store is never
    // reached for it.
    if (def.setter)
        def.setter(sentient, row);
    else
        Scr_SetGenericField(reinterpret_cast<uint8_t *>(sentient), def.type, def.ofs, 0);
}

void Sentient_GetField(int row, Sentient *sentient)
{
    if (row < 0 || row >= kSentientFieldCount)
        return;
    const SentientFieldDef &def = kSentientFields[row];
    if (def.getter)
        def.getter(sentient, row);
    else
        Scr_GetGenericField(reinterpret_cast<uint8_t *>(sentient), def.type, def.ofs, 0);
}

const void *Sentient_GetFieldTable()
{
    return kSentientFields;
}
