// Delta coding of network states: a record goes as its difference from a
// base record both ends hold. Each kind of record has a field table of
// NetField rows in wire order (the fields that change most often first); one
// field coder turns a row, an old and a new record into bits, with special
// codings for times, origins, angles, colours and quantised floats.
// Included through net/net.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct Msg;
struct EntityState;
struct ClientState;
struct ActorState;
struct AnimCommand;
struct ObjectiveState;
struct HudElem;

// An anim command as the snapshots' list codes it: 44 bytes, numbered by its
// slot (the game's record has the same words).
struct NetAnimCommand
{
    int32_t slotIndex;
    int32_t cmdType;
    int32_t cmdTime;
    int32_t cmdSequence;
    int32_t entNum;
    int32_t animIndex;
    int32_t rootAnimIndex;
    float weight;
    float rate;
    float time;
    int32_t flags;
};
static_assert(sizeof(NetAnimCommand) == 44 && offsetof(NetAnimCommand, cmdType) == 4 &&
                  offsetof(NetAnimCommand, weight) == 28 && offsetof(NetAnimCommand, rate) == 32 &&
                  offsetof(NetAnimCommand, time) == 36 && offsetof(NetAnimCommand, flags) == 40,
              "NetAnimCommand layout");

// One row of a field table. Every field is one 32-bit word of its record.
struct NetField
{
    const char *name;      // for debug output
    int offset;            // byte offset of the word in the record
    int bits;              // a NetFieldCode, or a bit count 1..32 (negative: signed)
    uint8_t changeHints;   // a NetFieldHint
};
static_assert(sizeof(NetField) == 16, "NetField layout");

// The codings that replace a plain bit count.
enum NetFieldCode
{
    NETF_FLOAT = 0,                 // float with a 13-bit small-integer form
    NETF_RANGED_SIGNED_100 = -77,   // -1 .. 1, precision 100
    NETF_ANIM_TIME = -78,           // 50 ms steps before the message time
    NETF_INT_DIFF = -79,            // difference in 7, 13, 24 or 32 bits
    NETF_RANGED_1_1000 = -80,       // 0 .. 1, precision 1000
    NETF_RANGED_1_100 = -81,        // 0 .. 1, precision 100
    NETF_RANGED_3_100 = -82,        // 0 .. 3, precision 100, 0 and 1 shortcuts
    NETF_RANGED_15_10 = -83,        // 0 .. 1.5, precision 10
    NETF_RANGED_1_1000_SC = -84,    // 0 .. 1, precision 1000, 0 and 1 shortcuts
    NETF_COLOR = -85,               // RGBA bytes
    NETF_FONT_SCALE = -86,          // 1.0 .. 7.3 in 0.1 steps
    NETF_ANGLE16 = -87,             // angle in 16 bits
    NETF_XOR32 = -88,               // raw 32 bits XORed with the old word
    NETF_ORIGIN_Z = -90,
    NETF_ORIGIN_Y = -91,
    NETF_ORIGIN_X = -92,
    NETF_SHORT = -93,      // 16 bits, signed on reading
    NETF_BYTE = -94,       // 8 bits, unsigned
    NETF_HUNDREDS = -95,   // units of 100 in 7 bits
    NETF_GROUND_ENTITY = -96,
    NETF_TIME = -97,   // relative to the message time
    NETF_ENTITY_FLAGS = -98,
    NETF_FLOAT_SMALL = -99,     // float with a 12-bit small-integer form
    NETF_ANGLE16_ZERO = -100,   // angle in 16 bits after a zero bit
};

enum NetFieldHint
{
    NETF_HINT_NONE = 0,
    NETF_HINT_SAME = 1,       // coded as NETF_HINT_NONE
    NETF_HINT_ALWAYS = 2,     // no changed bit: always coded
    NETF_HINT_MOTION = 3,     // player-state origin and motion fields
    NETF_HINT_NO_ZERO = 4,    // integers: no zero bit
    NETF_HINT_ZERO_TWO = 5,   // integers: a zero bit, then an is-two bit
};

// Flags of MSG_WriteDeltaEntity; the low three bits are the delta source.
enum
{
    MSG_DELTA_SOURCE_MASK = 0x7,
    MSG_DELTA_REMOVE_BIT = 0x400,   // write the not-removed bit
    MSG_DELTA_SOURCE = 0x800,       // write the source (and its base) in 3 bits
    MSG_DELTA_FORCE = 0x1000,       // send the entity even when it equals its base
    MSG_DELTA_BASE_SHIFT = 16,      // source 3: the 1-based cache index, shifted
    MSG_DELTA_REMOVED = 256,        // MSG_ReadEntityDeltaSource: the entity was removed
};

// Delta sources of a snapshot entity.
enum
{
    MSG_SOURCE_NULL = 0,       // all zeros
    MSG_SOURCE_DELTA = 1,      // the same entity in the acknowledged snapshot
    MSG_SOURCE_OTHER = 2,      // another entity of the same type, by number
    MSG_SOURCE_CACHE = 3,      // a 1-based entry of the game state's entity cache
    MSG_SOURCE_BASELINE = 4,   // the entity's baseline
};

enum
{
    MSG_ENTITY_TYPE_TABLES = 16,       // per-type entity tables; types 19 and up share the last
    MSG_ENTITY_FIELD_COUNT_BITS = 7,   // every entity table's changed-field count
    MSG_CLIENT_STATE_FIELDS = 36,
    MSG_ACTOR_STATE_FIELDS = 29,
    MSG_ANIM_COMMAND_FIELDS = 10,
    MSG_OBJECTIVE_FIELDS = 6,
    MSG_HUD_ELEM_FIELDS = 40,
    MSG_HUD_ELEM_COUNT = 31,
    MSG_WORLD_ENTITY = 1022,   // the ground entity of the world
};

// ---------------------------------------------------------------------------
// The field coder.

// Whether two words count as unchanged under a coding: equal bits, or the
// same value after the coding's quantisation (angles, origins, hundreds and
// ranged floats).
bool MSG_ValuesAreEqual(int32_t oldWord, int32_t newWord, int bits);
// Writes one field of `to` against `from` (against 0 with forceSend); an
// unchanged field costs one 0 bit unless its hint is NETF_HINT_ALWAYS.
// Returns whether the field changed.
bool MSG_WriteDeltaField(Msg *msg, int time, const void *from, const void *to, const NetField *field, bool forceSend);
// Mirrors the writer into `to`; noXor takes the old word as 0; print prints
// "name:value ".
void MSG_ReadDeltaField(Msg *msg, int time, const void *from, void *to, const NetField *field, bool print, bool noXor);

// A float quantised to (max - min) * precision steps; returns the XOR of the
// two quantised values. With no message it only computes.
int MSG_WriteRangedFloat(Msg *msg, float oldValue, float newValue, float min, float max, float precision,
                         bool shortcuts);
float MSG_ReadRangedFloat(Msg *msg, float oldValue, float min, float max, float precision, bool shortcuts);

// Numbers of one list in increasing order from msg->lastEntityRef (the
// caller starts it at -1): one bit for the next number, else 4 bits of
// difference or the whole number (10-bit lists), or indexBits bits.
void MSG_WriteEntityIndex(Msg *msg, int number, int indexBits);
// A number of 1 << indexBits or more sets `overflowed`.
int MSG_ReadEntityIndex(Msg *msg, int indexBits);

// The map centre absolute origins are sent relative to; both ends set the
// same one (the server from the level script, the client from its
// configuration string). Absolute positions reach 131,072 units from it
// across and 65,536 up and down; a position beyond is clamped to that edge.
void MSG_SetMapCenter(const float centre[3]);
void MSG_GetMapCenter(float centre[3]);

// ---------------------------------------------------------------------------
// The field tables, for code that walks them.

// The table of an entity type (types 19 and up share one); null for a
// negative type.
const NetField *MSG_GetEntityFieldTable(int eType, int *count);
const NetField *MSG_GetClientStateFields(int *count);
const NetField *MSG_GetActorStateFields(int *count);
const NetField *MSG_GetAnimCommandFields(int *count);
const NetField *MSG_GetObjectiveFields(int *count);
const NetField *MSG_GetHudElemFields(int *count);

// ---------------------------------------------------------------------------
// Records.

// A numbered record of a list (clients, actors, anim commands): nothing when
// unchanged (unless forceSend), else a 1 bit, the index, a 0 bit, and the
// changed fields up to the last one. `to` null writes the removal of
// `from`'s number. Returns the bits written.
int MSG_WriteDeltaStruct(Msg *msg, int time, const void *from, const void *to, bool forceSend, int fieldCount,
                         int indexBits, const NetField *fields);
// After the caller read the list bit and the index: 1 when removed, else 0
// and `to` holds the record. A count above the table sets `overflowed` and
// leaves `to` as the old record.
int MSG_ReadDeltaStruct(Msg *msg, int time, const void *from, void *to, int number, int fieldCount,
                        const NetField *fields);

// An entity through its type's table; `to` null writes the removal of
// `from`'s number; `from` null is the null state. With MSG_DELTA_SOURCE,
// source 2 names `from`'s number as the base and source 3 the cache index in
// flags >> MSG_DELTA_BASE_SHIFT. Trailing unchanged fields leave no bits,
// nor does an unchanged entity without MSG_DELTA_FORCE. Returns the bits
// added.
int MSG_WriteDeltaEntity(Msg *msg, int time, const EntityState *from, const EntityState *to, int flags);
int MSG_WriteDeltaEntityFields(Msg *msg, int time, const EntityState *from, const EntityState *to, int flags,
                               int fieldCount, const NetField *fields);
// After the caller read the index, the removal bit and the source. A count
// above the table sets `overflowed`; `to` is then the old record with the
// number set.
void MSG_ReadDeltaEntity(Msg *msg, int time, const EntityState *from, EntityState *to, int number);
// MSG_DELTA_REMOVED for a removal, else the 3-bit source.
int MSG_ReadEntityDeltaSource(Msg *msg);
// The base that follows source MSG_SOURCE_OTHER (an entity number below
// `limit`) or MSG_SOURCE_CACHE (a 1-based index of a cache of `limit`
// entries): -1 with `overflowed` set when it lies outside.
int MSG_ReadEntityDeltaBase(Msg *msg, int source, int limit);

int MSG_WriteDeltaClient(Msg *msg, int time, const ClientState *from, const ClientState *to, bool forceSend);
int MSG_ReadDeltaClient(Msg *msg, int time, const ClientState *from, ClientState *to, int number);
int MSG_WriteDeltaActor(Msg *msg, int time, const ActorState *from, const ActorState *to, bool forceSend);
// With no old record the base is a set command at full weight and rate.
int MSG_WriteDeltaAnimCmd(Msg *msg, int time, const AnimCommand *from, const AnimCommand *to, bool forceSend);
// The base MSG_WriteDeltaAnimCmd uses when it has no old record (44 bytes).
const AnimCommand *MSG_GetDefaultAnimCommand();

void MSG_WriteDeltaObjective(Msg *msg, int time, const ObjectiveState *from, const ObjectiveState *to);
void MSG_ReadDeltaObjective(Msg *msg, int time, const ObjectiveState *from, ObjectiveState *to);
// The MSG_HUD_ELEM_COUNT hud elements of a player state.
void MSG_WriteDeltaHudElem(Msg *msg, int time, const HudElem *from, const HudElem *to);
void MSG_ReadDeltaHudElem(Msg *msg, int time, const HudElem *from, HudElem *to);
