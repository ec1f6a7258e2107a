// Destructible definition files ("DESTRUCTIBLEDEF") and the piece files they
// name ("DESTRUCTIBLEPIECE"): info strings behind a header word, read into the
// same records that zones carry. The files are outside input: a name that
// could leave the content folders, a file shorter than its header, a body
// that does not read in full or that is too long, and a body that is not a
// valid info string are refused with the file's message.
#include "game/destructible/g_destructible_def.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "animation/animation.h"
#include "collision/collision.h"
#include "core/core.h"
#include "database/database.h"
#include "effects/effects.h"
#include "physics/physics.h"
#include "renderer/renderer.h"
#include "script/script.h"
#include "sound/sound.h"

namespace
{
enum
{
    DEF_FILE_DATA_KIND = 9,   // the file-data table's kind of definitions (the table releases their strings)
};

// The custom kinds of the piece table: one per state's explosiveDamageOnly.
enum
{
    PIECE_KIND_EXPLOSIVE_ONLY = FIELD_TYPE_CUSTOM,
    PIECE_KIND_MODEL = PIECE_KIND_EXPLOSIVE_ONLY + DESTRUCTIBLE_STATE_COUNT,
    PIECE_KIND_LIMIT,
};

// The definition table's per-piece groups; a key's kind is
// DEF_KIND_FIRST + group * 32 + piece index.
enum DefGroup
{
    GROUP_PIECE,
    GROUP_HEALTH,
    GROUP_ATTACH_BONE,
    GROUP_PARENT_PIECE,
    GROUP_PARENT_DAMAGE,
    GROUP_BULLET_SCALE,
    GROUP_EXPLOSIVE_SCALE,
    GROUP_PHYS_CONSTRAINT,
    GROUP_DAMAGE_SOUND,
    GROUP_BURN_EFFECT,
    GROUP_BURN_SOUND,
    GROUP_DAMAGE_ENTITY,
    GROUP_PIECE_LABEL,
    GROUP_COUNT,
};
enum
{
    DEF_KIND_FIRST = FIELD_TYPE_CUSTOM,
    DEF_KIND_MODEL = DEF_KIND_FIRST + GROUP_COUNT * DESTRUCTIBLE_PIECE_LIMIT,
    DEF_KIND_LIMIT,
    DEF_TABLE_ROWS = 2 + 3 * (DESTRUCTIBLE_PIECE_LIMIT + 1) + 10 * DESTRUCTIBLE_PIECE_LIMIT,
    PIECE_TABLE_ROWS = 9 * DESTRUCTIBLE_STATE_COUNT,
    KEY_TEXT = 32,
};
static_assert(DEF_TABLE_ROWS == 421, "definition key table");

// A key is the prefix, the piece index, then the suffix.
const struct
{
    const char *prefix;
    const char *suffix;
} kGroupKeys[GROUP_COUNT] = {
    {"piece", ""},        {"piece", "Health"},        {"piece", "AttachBone"},      {"parentPiece", ""},
    {"parentDamage", ""}, {"bulletDamageScale", ""},  {"explosiveDamageScale", ""}, {"physConstraint", ""},
    {"damageSound", ""},  {"burnEffect", ""},         {"burnSound", ""},            {"damageEntity", ""},
    {"pieceLabel", ""},
};
// The groups after the piece triples, in table order.
const DefGroup kLaterGroups[] = {GROUP_PARENT_PIECE, GROUP_PARENT_DAMAGE,   GROUP_BULLET_SCALE, GROUP_EXPLOSIVE_SCALE,
                                 GROUP_PHYS_CONSTRAINT, GROUP_DAMAGE_SOUND, GROUP_BURN_EFFECT,  GROUP_BURN_SOUND,
                                 GROUP_DAMAGE_ENTITY, GROUP_PIECE_LABEL};

struct PieceKey
{
    const char *name;
    int offset;
    int type;
};
const PieceKey kPieceKeys[9] = {
    {"model", offsetof(DestructiblePieceState, model), PIECE_KIND_MODEL},
    {"breakHealth", offsetof(DestructiblePieceState, breakHealth), FIELD_TYPE_FLOAT},
    {"explosiveDamageOnly", offsetof(DestructiblePieceState, explosiveDamageOnly), PIECE_KIND_EXPLOSIVE_ONLY},
    {"breakEffect", offsetof(DestructiblePieceState, breakEffect), FIELD_TYPE_FX},
    {"breakSound", offsetof(DestructiblePieceState, breakSound), FIELD_TYPE_SOUND},
    {"loopSound", offsetof(DestructiblePieceState, loopSound), FIELD_TYPE_STRING},
    {"breakNotify", offsetof(DestructiblePieceState, breakNotify), FIELD_TYPE_STRING},
    {"spawnModel1", offsetof(DestructiblePieceState, spawnModel), PIECE_KIND_MODEL},
    {"spawnModel2", offsetof(DestructiblePieceState, spawnModel) + 4, PIECE_KIND_MODEL},
};

struct KeyTables
{
    FieldDef def[DEF_TABLE_ROWS];
    FieldDef piece[PIECE_TABLE_ROWS];
    char defNames[DEF_TABLE_ROWS][KEY_TEXT];
    char pieceNames[PIECE_TABLE_ROWS][KEY_TEXT];
};

void AddDefRow(KeyTables *t, int *row, int group, int index)
{
    snprintf(t->defNames[*row], KEY_TEXT, "%s%d%s", kGroupKeys[group].prefix, index, kGroupKeys[group].suffix);
    t->def[*row] = {t->defNames[*row], 0, DEF_KIND_FIRST + group * DESTRUCTIBLE_PIECE_LIMIT + index};
    ++*row;
}

const KeyTables &Tables()
{
    static KeyTables t;
    static bool built;
    if (built)
        return t;
    int row = 0;
    t.def[row++] = {"clientOnly", offsetof(DestructibleDef, clientOnly), FIELD_TYPE_BOOL};
    t.def[row++] = {"pristineModel", offsetof(DestructibleDef, pristineModel), DEF_KIND_MODEL};
    for (int index = 0; index < DESTRUCTIBLE_PIECE_LIMIT; ++index)
    {
        // The triple of piece 3 stands twice; the second reading sets the same fields.
        for (int pass = 0; pass < (index == 3 ? 2 : 1); ++pass)
        {
            AddDefRow(&t, &row, GROUP_PIECE, index);
            AddDefRow(&t, &row, GROUP_HEALTH, index);
            AddDefRow(&t, &row, GROUP_ATTACH_BONE, index);
        }
    }
    for (DefGroup group : kLaterGroups)
    {
        for (int index = 0; index < DESTRUCTIBLE_PIECE_LIMIT; ++index)
            AddDefRow(&t, &row, group, index);
    }
    static const char *const kEndings[DESTRUCTIBLE_STATE_COUNT] = {"", "D1", "D2", "D3", "D4"};
    int pieceRow = 0;
    for (int state = 0; state < DESTRUCTIBLE_STATE_COUNT; ++state)
    {
        for (const PieceKey &key : kPieceKeys)
        {
            snprintf(t.pieceNames[pieceRow], KEY_TEXT, "%s%s", key.name, kEndings[state]);
            const int type = key.type == PIECE_KIND_EXPLOSIVE_ONLY ? PIECE_KIND_EXPLOSIVE_ONLY + state : key.type;
            t.piece[pieceRow] = {t.pieceNames[pieceRow],
                                 (int)(state * sizeof(DestructiblePieceState)) + key.offset, type};
            ++pieceRow;
        }
    }
    built = true;
    return t;
}

struct FileKind
{
    const char *folder;
    int pathSize;
    const char *header;
    int limit;
    const char *noun;    // in the messages
    const char *tooBig;  // "too" or the piece file's "to"
};
const FileKind kDefFile = {"destructibledef", 64, "DESTRUCTIBLEDEF", DESTRUCTIBLE_DEF_FILE_LIMIT, "destructible", "too"};
const FileKind kPieceFile = {"destructiblepiece", 128, "DESTRUCTIBLEPIECE", DESTRUCTIBLE_PIECE_FILE_LIMIT,
                             "destructible piece", "to"};

bool SegmentsFit(const char *text)
{
    int run = 0;
    for (const char *c = text; *c; ++c)
    {
        run = *c == '\\' ? 0 : run + 1;
        if (run >= BIG_INFO_KEY)
            return false;
    }
    return true;
}

// Reads the body after the header into text (kind.limit bytes); false after
// the file's message.
bool ReadDefinitionText(const FileKind &kind, const char *name, char *text)
{
    if (!name || !name[0])
        return false;
    // Names come from config strings and definition files.
    if (Com_IsUnsafeContentName(name))
    {
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: destructible name '%s' leaves the content folders\n", name);
        return false;
    }
    char path[128];
    const int written = snprintf(path, (size_t)kind.pathSize, "%s/%s", kind.folder, name);
    if (written < 0 || written >= kind.pathSize)
    {
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: filename '%s' too long\n", name);
        return false;
    }
    FileHandle f;
    const int fileLen = FS_FOpenFileRead(path, &f);
    if (fileLen < 0)
    {
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: %s '%s' not found\n", kind.noun, name);
        return false;
    }
    const int headerLen = (int)strlen(kind.header);
    char header[32];
    // A file shorter than its header is refused before anything is compared.
    if (fileLen < headerLen || FS_Read(header, headerLen, f) != headerLen || memcmp(header, kind.header, headerLen) != 0)
    {
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: file [%s] is not a %s file\n", path, kind.noun);
        FS_FCloseFile(f);
        return false;
    }
    const int bodyLen = fileLen - headerLen;
    if (bodyLen >= kind.limit)
    {
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: %s file [%s] is %s big\n", kind.noun, path, kind.tooBig);
        FS_FCloseFile(f);
        return false;
    }
    const int got = FS_Read(text, bodyLen, f);
    FS_FCloseFile(f);
    if (got != bodyLen)
    {
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: %s file [%s] is not valid\n", kind.noun, path);
        return false;
    }
    text[bodyLen] = 0;
    // A zero byte inside the body would hide the rest from the check; a key
    // or value too long for the info-string parser would end the level.
    if (strlen(text) != (size_t)bodyLen || !Info_Validate(text) || !SegmentsFit(text))
    {
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: %s file [%s] is not valid\n", kind.noun, path);
        return false;
    }
    return true;
}

const char *DestructibleDef_CopyString(const char *value)
{
    if (!value[0])
        return "";
    const size_t length = strlen(value) + 1;
    char *copy = (char *)Hunk_AllocLow((int)length);
    memcpy(copy, value, length);
    return copy;
}

// Models as the game loads them: the zone's asset with "useFastFile" set,
// else the model file (a missing one gives the default model).
void StoreModel(unsigned char *record, int offset, const char *value)
{
    XModel *model = Dvar_GetBool("useFastFile") ? (XModel *)DB_FindAssetHeader(ASSET_TYPE_XMODEL, value).data
                                                : XModelLoad(value, R_ModelAlloc, R_ModelAlloc);
    memcpy(record + offset, &model, sizeof(model));
}

bool DestructiblePiece_ParseFlag(unsigned char *record, const char *value, int type, int offset)
{
    if (type == PIECE_KIND_MODEL)
    {
        StoreModel(record, offset, value);
        return true;
    }
    DestructiblePiece *piece = (DestructiblePiece *)record;
    if (atoi(value) != 0)
        piece->states[type - PIECE_KIND_EXPLOSIVE_ONLY].explosiveDamageOnly |= 1;
    return true;
}

// The pieces of the definition being read: null in the counting pass.
DestructiblePiece *g_parsePieces;
int g_parsePieceCount;
// The piece files this definition has read, by piece: a wheel file named by
// four pieces is read once.
char g_parsePieceFiles[DESTRUCTIBLE_PIECE_LIMIT][64];

void LoadPieceOnce(const char *name, int index)
{
    for (int earlier = 0; earlier < DESTRUCTIBLE_PIECE_LIMIT; ++earlier)
    {
        if (earlier != index && g_parsePieceFiles[earlier][0] && !strcmp(g_parsePieceFiles[earlier], name))
        {
            memcpy(g_parsePieces[index].states, g_parsePieces[earlier].states, sizeof(g_parsePieces[index].states));
            return;
        }
    }
    DestructiblePiece_Load(name, &g_parsePieces[index]);
    if (strlen(name) < sizeof(g_parsePieceFiles[index]))
        strcpy(g_parsePieceFiles[index], name);
}

bool DamageSoundsSkipped()
{
    return Dvar_GetInt("g_connectpaths") == 2 || Dvar_GetBool("r_reflectionProbeGenerate");
}

bool DestructibleDef_ParseField(unsigned char *record, const char *value, int type, int offset)
{
    if (type == DEF_KIND_MODEL)
    {
        StoreModel(record, offset, value);
        return true;
    }
    const int group = (type - DEF_KIND_FIRST) / DESTRUCTIBLE_PIECE_LIMIT;
    const int index = (type - DEF_KIND_FIRST) % DESTRUCTIBLE_PIECE_LIMIT;
    if (!g_parsePieces)
    {
        if (group == GROUP_PIECE && index + 1 > g_parsePieceCount)
            g_parsePieceCount = index + 1;
        return true;
    }
    if (index >= g_parsePieceCount)
        return true;
    DestructiblePiece *piece = &g_parsePieces[index];
    switch (group)
    {
    case GROUP_PIECE:
        LoadPieceOnce(value, index);
        break;
    case GROUP_HEALTH:
        piece->maxHealth = atoi(value);
        break;
    case GROUP_ATTACH_BONE:
        piece->attachBoneName = DestructibleDef_CopyString(value);
        piece->attachBone = Scr_FindLowercaseString(value, SCRIPTINSTANCE_SERVER);
        if (!piece->attachBone)
            Com_PrintError(CON_CHANNEL_DONT_FILTER,
                           "ERROR: attach bone '%s' not found for destructiblePiece w/ model '%s'\n", value,
                           piece->states[0].model ? piece->states[0].model->name : "");
        break;
    case GROUP_PARENT_PIECE:
        piece->parentPiece = (uint8_t)atoi(value);
        break;
    case GROUP_PARENT_DAMAGE:
        piece->parentDamage = (float)atoi(value) * 0.01f;
        break;
    case GROUP_BULLET_SCALE:
        piece->bulletDamageScale = (float)atof(value);
        break;
    case GROUP_EXPLOSIVE_SCALE:
        piece->explosiveDamageScale = (float)atof(value);
        break;
    case GROUP_PHYS_CONSTRAINT:
        piece->physConstraint = Phys_LoadConstraints(value, nullptr);
        break;
    case GROUP_DAMAGE_SOUND:
        if (!DamageSoundsSkipped())
            piece->damageSound = Com_FindSoundAliasList(value);
        break;
    case GROUP_BURN_EFFECT:
        piece->burnEffect = FX_FindOrLoadEffectDef(value);
        break;
    case GROUP_BURN_SOUND:
        piece->burnSound = Com_FindSoundAliasList(value);
        break;
    case GROUP_DAMAGE_ENTITY:
        piece->damageEntity = (float)atoi(value) * 0.01f;
        break;
    case GROUP_PIECE_LABEL:
        piece->pieceLabel = Scr_InternLowercaseString(value);
        break;
    default:
        break;
    }
    return true;
}
}   // namespace

void DestructiblePiece_Load(const char *name, DestructiblePiece *piece)
{
    memset(piece, 0, sizeof(*piece));
    static char text[DESTRUCTIBLE_PIECE_FILE_LIMIT];
    if (!ReadDefinitionText(kPieceFile, name, text))
        return;
    // The parse of the piece ends before the caller's next key is read, so
    // one buffer serves every piece.
    Info_ParseFieldTable(piece, Tables().piece, PIECE_TABLE_ROWS, text, PIECE_KIND_LIMIT, DestructiblePiece_ParseFlag,
                         DestructibleDef_CopyString);
}

DestructibleDef *DestructibleDef_Load(const char *name)
{
    static char text[DESTRUCTIBLE_DEF_FILE_LIMIT];
    if (!ReadDefinitionText(kDefFile, name, text))
        return nullptr;
    const KeyTables &tables = Tables();
    DestructibleDef *def = (DestructibleDef *)Hunk_AllocLow((int)sizeof(DestructibleDef));
    memset(def, 0, sizeof(*def));
    g_parsePieces = nullptr;
    g_parsePieceCount = 0;
    if (!Info_ParseFieldTable(def, tables.def, DEF_TABLE_ROWS, text, DEF_KIND_LIMIT, DestructibleDef_ParseField,
                              DestructibleDef_CopyString) ||
        g_parsePieceCount < 1)
        return nullptr;
    def->numPieces = g_parsePieceCount;
    def->pieces = (DestructiblePiece *)Hunk_AllocLow(def->numPieces * (int)sizeof(DestructiblePiece));
    memset(def->pieces, 0, (size_t)def->numPieces * sizeof(DestructiblePiece));
    g_parsePieces = def->pieces;
    memset(g_parsePieceFiles, 0, sizeof(g_parsePieceFiles));
    const bool parsed = Info_ParseFieldTable(def, tables.def, DEF_TABLE_ROWS, text, DEF_KIND_LIMIT,
                                             DestructibleDef_ParseField, DestructibleDef_CopyString);
    g_parsePieces = nullptr;
    const bool loops = parsed && Destructible_FindParentLoop(def) >= 0;
    if (loops)
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: %s file [%s/%s] has pieces whose parents loop\n", kDefFile.noun,
                       kDefFile.folder, name);
    if (!parsed || loops || !def->pieces[0].states[0].model)
    {
        // Nothing keeps a refused definition: the labels it interned go back.
        DestructibleDef_ReleaseStrings(def);
        return nullptr;
    }
    for (int i = 0; i < def->numPieces; ++i)
    {
        for (DestructiblePieceState &state : def->pieces[i].states)
            state.breakHealth *= 0.01f;
    }
    return def;
}

void DestructibleDef_ReleaseStrings(DestructibleDef *def)
{
    if (!def || !def->pieces)
        return;
    for (int i = 0; i < def->numPieces; ++i)
    {
        DestructiblePiece &piece = def->pieces[i];
        if (piece.pieceLabel)
            Scr_ReleaseString(piece.pieceLabel, SCRIPTINSTANCE_SERVER);
        piece.pieceLabel = 0;
    }
}

DestructibleDef *DestructibleDef_LoadFromFile(const char *name)
{
    DestructibleDef *def = (DestructibleDef *)Hunk_FindDataForFile(name, DEF_FILE_DATA_KIND);
    if (def)
        return def;
    def = DestructibleDef_Load(name);
    if (def)
        def->name = Hunk_SetDataForFile(name, DEF_FILE_DATA_KIND, def, Hunk_AllocLow);
    return def;
}

DestructibleDef *DestructibleDef_Register(const char *name)
{
    if (!name || !name[0])
        return nullptr;
    if (Dvar_GetBool("useFastFile"))
        return (DestructibleDef *)DB_FindAssetHeader(ASSET_TYPE_DESTRUCTIBLEDEF, name).data;
    return DestructibleDef_LoadFromFile(name);
}
