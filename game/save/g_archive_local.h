// The game-state archive: every record of the server game stored as its
// in-memory image, with the pointers, handles, script strings and model
// indices of its save-field table rewritten into numbers that survive a
// restart. The tables, the field rules and the segment order are fixed: a
// save has no tags, only images in order.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct MemoryFile;

enum SaveFieldType
{
    SF_END = 0,
    SF_STRING = 1,          // ScrStringId: 1/0, then the text with its terminator
    SF_ENTITY = 2,          // GameEntity *: number + 1
    SF_ENTHANDLE = 3,       // EntHandle: number + 1 in all 4 bytes
    SF_CLIENT = 4,          // GameClient *
    SF_ACTOR = 5,           // Actor *
    SF_SENTIENT = 6,        // Sentient *
    SF_SENTIENTHANDLE = 7,  // SentientHandle
    SF_VEHICLE = 8,         // Vehicle *
    SF_TURRET = 9,          // TurretInfo *
    SF_DESTRUCTIBLE = 10,   // Destructible *
    SF_OBJECT = 11,         // script object id (16-bit): its save index
    SF_ANIMSCRIPT = 12,     // AnimScript *: -1 own entry, else table index + 1
    SF_PATHNODE = 13,       // PathNode *: index + 1
    SF_ANIMTREE = 14,       // XAnimTree *: 1-based script animation tree list
    SF_TAGINFO = 15,        // TagLinkInfo *: 1/0, then the record through its table
    SF_BLOCK100 = 16,       // 100-byte record: 1/0, then its bytes
    SF_MODEL16 = 17,        // model index (16-bit): through the model map
    SF_MODEL32 = 18,        // model index (32-bit): through the model map
    SF_TYPE_COUNT,
};

struct SaveField
{
    int32_t offset;
    int32_t type;
};

// The tables (g_archive_tables.cpp), each ended by a row of type SF_END.
extern const SaveField g_entitySaveFields[];
extern const SaveField g_tagInfoSaveFields[];
extern const SaveField g_clientSaveFields[];
extern const SaveField g_actorSaveFields[];
extern const SaveField g_sentientSaveFields[];
extern const SaveField g_turretSaveFields[];
extern const SaveField g_vehicleSaveFields[];
extern const SaveField g_pathNodeStateSaveFields[];
extern const SaveField g_badPlaceHeadSaveFields[];
extern const SaveField g_badPlaceBrushSaveFields[];
extern const SaveField g_threatBiasSaveFields[];
extern const SaveField g_noSaveFields[];
int SaveFields_Count(const SaveField *table);   // rows before the end row
// A missile's holder: the first word of the entity's kind state, an entity
// pointer only while the entity is a missile (ET_MISSILE); the other kinds
// keep their own data there, so it is rewritten for missiles alone.
extern const SaveField g_missileHolderField;

// The config-string ranges segment 1 holds, in their order.
struct ArchiveConfigRange
{
    int first;
    int count;
};
enum
{
    ARCHIVE_CONFIG_RANGE_COUNT = 21,
    ARCHIVE_MODEL_RANGE = 0,    // the first range: the model names
    ARCHIVE_HINT_RANGE = 16,    // the hint strings: 48, or 32 in an old save
    ARCHIVE_OLD_HINT_COUNT = 32,
};
extern const ArchiveConfigRange g_archiveConfigRanges[ARCHIVE_CONFIG_RANGE_COUNT];

// The level's scalar state of segment 2.
struct ArchiveLevelScalars
{
    int32_t frameNum;
    int32_t time;
    int32_t previousTime;
    int32_t frameTime;
    int32_t aiLimit;
    int32_t grenadeSuicideDisabled;
    int32_t ignorePlayerRadiusDamage;
    int32_t missionFailed;
    float compassNorth[2];
    float compassMapUpperLeft[2];
    float compassMapAxes[2][2];
    float mapCenter[3];
    float sunColor[3];
    float sunDirection[3];
};
void Archive_CopyLevelScalars(ArchiveLevelScalars *scalars, bool toLevel);

enum
{
    ARCHIVE_ACTOR_IMAGE_SIZE = 8652,   // the actor record up to its debug text pointer
    ARCHIVE_PATH_NODE_STATE_AT = 68,
    ARCHIVE_PATH_NODE_STATE_SIZE = 32,
    ARCHIVE_BADPLACE_HEAD_SIZE = 16,
    ARCHIVE_BADPLACE_PARMS_SIZE = 28,
    ARCHIVE_THREAT_BIAS_SIZE = 1060,
    ARCHIVE_MODEL_SLOTS = 512,
    ARCHIVE_ANIMSCRIPT_ENTRIES = 298,  // the human and the dog lists, 149 entries each
    ARCHIVE_OWN_ANIMSCRIPT_AT = 3452,  // an actor's own entry
    ARCHIVE_LONG_NAME_LIMIT = 1024,
    ARCHIVE_SAVE_VERSION_OLD = 295,
};

// The threat-bias groups as one block: 16 names, the group count, 16 x 16
// biases.
struct ThreatBiasImage
{
    uint16_t names[16];
    int32_t count;
    int32_t bias[16][16];
};
static_assert(sizeof(ThreatBiasImage) == ARCHIVE_THREAT_BIAS_SIZE, "ThreatBiasImage layout");

// One row (g_archive_fields.cpp). WriteField1 rewrites the field of the
// scratch copy `image` from the record's value; WriteFieldData appends the
// data a row of type 1, 15 or 16 carries after the image; ReadField turns
// the stored value in `record` back into the live one. Every range error
// is a drop error naming the field kind.
void WriteField1(const SaveField *field, const uint8_t *record, uint8_t *image);
void WriteFieldData(const SaveField *field, const uint8_t *record, MemoryFile *file);
void ReadField(const SaveField *field, uint8_t *record, MemoryFile *file);

// A whole record: the image through the table, then the rows' data.
void G_WriteRecord(const SaveField *table, const void *record, int size, MemoryFile *file);
void G_ReadRecord(const SaveField *table, void *record, int size, MemoryFile *file);
// The same with a range of the image stored as zeros: live code state (a
// visitor with its vtable) that a save must neither hold nor bring back.
void G_WriteRecordBlanking(const SaveField *table, const void *record, int size, int blankAt, int blankSize,
                           MemoryFile *file);

// The 1-based script animation tree list of the tree; 0 for none or a list
// outside the script trees (such a tree is not kept).
struct XAnimTree;
int32_t Archive_AnimTreeListNumber(const XAnimTree *tree);

// The model map: saved model index -> current index; the identity until a
// load's config strings build it.
void G_ResetModelMap();
void G_SetModelMapEntry(int savedIndex, int currentIndex);
int G_MapSavedModel(int savedIndex);

// Names in the memory file: a byte count, or an int16 count below 1024.
void Archive_WriteShortName(MemoryFile *file, const char *text);
void Archive_ReadShortName(MemoryFile *file, char *buffer, int size);   // size >= 256
void Archive_WriteLongName(MemoryFile *file, const char *text);
// False for a negative length or one of 1024 or more (nothing is read then).
bool Archive_ReadLongName(MemoryFile *file, char *buffer, int size);   // size >= 1024

// A save that cannot be read: the drop error every refusal ends in.
[[noreturn]] void Archive_Refuse(const char *why);
// A read that ran past the data or a sub-reader that refused its block.
void Archive_CheckFile(MemoryFile *file, const char *block);
// -1 (the end of a list) or 0..limit-1; else "G_LoadGame: <what> out of range".
int32_t Archive_ReadIndex(MemoryFile *file, int limit, const char *what);

// A client's image: whole, or in a version-295 save the pieces of the older
// layout (player state, session, client state, offset time, the rest), each
// read over the record; then the client table's fields.
struct GameClient;
void Archive_ReadClientImage(MemoryFile *file, GameClient *client, int version);

// Segment writers and readers.
void G_WriteGameHeader(MemoryFile *file);
void G_WriteGameBody(MemoryFile *file);
void G_ReadGameSegment2(MemoryFile *file);
void G_ReadGameSegment3(MemoryFile *file, int version);
void G_ReadGameSegment5(MemoryFile *file);

// The vehicles (g_archive_vehicles.cpp): the records in use with their
// definitions' names, and the definitions' sound slots after the animation
// commands. After a refused load the records are only freed.
void G_WriteVehicles(MemoryFile *file);
void G_ReadVehicles(MemoryFile *file);
void G_WriteVehicleSounds(MemoryFile *file);
void G_ReadVehicleSounds(MemoryFile *file);
void G_ForgetVehicles();

// Segment 2's difficulty block (g_archive_skill.cpp): three level words,
// then "g_gameskill" and "player_damageMultiplier" as whole numbers; a value
// outside its dvar's range refuses the save.
void G_WriteDifficulty(MemoryFile *file);
void G_ReadDifficulty(MemoryFile *file);

// Segment 3's queued AI events, level list and weapon cue
// (g_archive_lists.cpp), between the threat-bias groups and the attractors.
void G_WriteLevelLists(MemoryFile *file);
void G_ReadLevelLists(MemoryFile *file);

// The animation state of the players and actors (g_archive_clientinfo.cpp),
// after the spreading fire; a player record that the animation code could
// not use refuses the save.
void G_WriteClientInfos(MemoryFile *file);
void G_LoadClientInfos(MemoryFile *file);

// Segment 5 holds a display object's tree state and hidden parts for each
// entity in use with a model: the reader makes those objects again first.
struct GameEntity;
bool Archive_HasSavedDisplay(const GameEntity &ent);

// The server's baselines by entity number, then the entity cache (the actor
// spawners' baselines) in its order (g_archive_baselines.cpp).
void G_WriteBaselines(MemoryFile *file);
void G_LoadBaselines(MemoryFile *file);
void G_WriteEntityCache(MemoryFile *file);
void G_ReadEntityCache(MemoryFile *file);
