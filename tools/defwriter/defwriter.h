// Definition-file writer: the game's definition files (a header word, then an
// info string "\key\value...") from readable sources, and the bullet
// penetration table from its list of depths.
//
// Readable sources (data/weapons/sp/<name>, data/vehicles/<name>): the first
// line that is not blank or a comment is the file's header word,
// "WEAPONFILE", "FLAMETABLEFILE" or "VEHICLEFILE";
// every other such line is "key value": the key is the first word, the value
// the rest of the line with the spaces around it removed (so "fireType
// 3-Round Burst" sets fireType to "3-Round Burst"). A line whose first
// non-blank character is '#' is a comment. Times are written in seconds, as in
// the built file. The writer refuses a key that is not in the file's key
// table or that is given twice, a key without a value, a value holding a
// double quote, a semicolon or a backslash, a value that does not read as its
// field's type (integers, numbers, the names of an enumeration compared
// without regard to case, vehicle names of at most 63 characters), and a
// built file whose text after the header word is 10240 bytes or more (8192
// for vehicle files). Keys are written in the order of the key table.
//
// The key tables are the layout of the weapon definition record (2476 bytes)
// and of the flame table (476 bytes) that zones carry; every field takes 4
// bytes (booleans are 32-bit 0 or 1, enumerations their value's index, times
// int milliseconds), in the order of the weapon file's fields, except:
//   80     the 35 view animation names as one array (slot 0 has no key)
//   224    the 8 hide tags, 16-bit script strings
//   240    the notetrack map's 20 notetracks, then at 280 its 20 sounds
//   388    the sounds, to 620, with one slot kept null at 456 right before
//          whizbySound (460), which crackSound also sets
//   1304   4 reserved bytes, 2160 16 reserved bytes, 2444 8 reserved bytes
//   2184   after aiVsPlayerAccuracyGraph (2180): the knot pointers of the two
//          accuracy graphs (2184, 2188), their original knots (2192, 2196),
//          the knot counts (2200, 2204) and the original counts (2208, 2212)
//   2460   after flameTableThirdPerson (2456): the two flame-table pointers
//          (2460 first person, 2464 third person)
// Three keys stand twice in the weapon table, each time naming the same
// field: deployAnim, breakdownAnim and guidedMissileType.
//
// Bullet penetration table ("info/bullet_penetration_sp"): the word
// "BULLET_PEN_TABLE" and then an info string: one key per penetration size
// and surface type, "<size>_<surface>", with the depth in world units as its
// decimal value. Sizes, in order: "small", "medium", "large". Surfaces, in
// surface-type order from 0: "default", "bark", "brick", "carpet", "cloth",
// "concrete", "dirt", "flesh", "foliage", "glass", "grass", "gravel", "ice",
// "metal", "mud", "paper", "plaster", "rock", "sand", "snow", "water", "wood",
// "asphalt", "ceramic", "plastic", "rubber", "cushion", "fruit",
// "paintedmetal", "player", "tallgrass". A key left out reads as 0.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dfw
{
// Field types of the key tables (the type numbers of the files' field tables).
enum FieldType
{
    T_STRING = 0,
    T_INT = 4,
    T_BOOL = 5,
    T_FLOAT = 6,
    T_TIME = 7,
    T_EFFECT = 8,
    T_MODEL = 9,
    T_MATERIAL = 10,
    T_SOUND = 11,
    T_WEAPONTYPE = 12,
    T_WEAPONCLASS,
    T_OVERLAYRETICLE,
    T_PENETRATETYPE,
    T_IMPACTTYPE,
    T_STANCE,
    T_PROJEXPLOSION,
    T_OFFHANDCLASS,
    T_ANIMTYPE,   // 20: a name of "mp/playeranimtypes.txt"
    T_ACTIVERETICLE,
    T_GUIDEDMISSILE,
    T_BOUNCESOUND,   // 23: a sound alias prefix
    T_STICKINESS,
    T_OVERLAYINTERFACE,
    T_INVENTORYTYPE,
    T_FIRETYPE,
    T_CLIPTYPE,
    T_AMMOCOUNTERCLIP,
    T_ICONRATIO_HUD,
    T_ICONRATIO_AMMOCOUNTER,
    T_ICONRATIO_KILL,
    T_ICONRATIO_DPAD,   // 33
    T_HIDETAGS,         // 34: tag names separated by white space
    T_NOTETRACKMAP,     // 35: notetrack and sound names in pairs
    // Vehicle files: their own types (the game's field table numbers them
    // 12 to 16).
    T_VEHICLETYPE,   // 36: "4 wheel", "tank", "plane", "boat", "artillery", "helicopter"
    T_TRACTION,      // "TRACTION_TYPE_FRONT", "TRACTION_TYPE_BACK", "TRACTION_TYPE_ALL_WD"
    T_MPH,           // a speed in miles per hour, kept as units per second
    T_THOUSANDTH,    // a number kept as its thousandth
    T_TAGNAME,       // 40: a model tag's name
};

enum
{
    WEAPON_RECORD_SIZE = 2476,
    FLAME_RECORD_SIZE = 476,
    WEAPON_KEY_COUNT = 565,
    FLAME_KEY_COUNT = 119,
    MAX_FILE_TEXT = 10240,   // the text after the header word stays below this
    VEHICLE_RECORD_SIZE = 2268,
    VEHICLE_KEY_COUNT = 134,
    VEHICLE_MAX_FILE_TEXT = 8192,   // the vehicle file's reader takes less
    VEHICLE_STRING_SIZE = 64,       // its names are char[64]: 63 characters
    SURFACE_COUNT = 31,
    ANIM_NAME_COUNT = 35,
    HIDE_TAG_COUNT = 8,
    NOTETRACK_COUNT = 20,
};

struct Field
{
    const char *key;
    int offset;
    int type;
};
extern const Field weaponFields[WEAPON_KEY_COUNT];
extern const Field flameFields[FLAME_KEY_COUNT];
// The vehicle definition record (VEHICLE_RECORD_SIZE bytes): the name
// char[64] at 0, the 16-bit type at 64, char[64] names (turretWeapon at 172,
// the four gunner weapons from 260, the 20 sound aliases from 524, animSet
// at 1928), the rest 4-byte fields; the physics block from 2028. "maxSpeed"
// and "accel" stand twice: the path-following speed at 136 and 140 and the
// physics block's at 2028 and 2032.
extern const Field vehicleFields[VEHICLE_KEY_COUNT];

// The value names of an enumeration type, by index; null for types that are
// not enumerations (and for the player animation type and bounce sounds).
struct EnumNames
{
    const char *const *names;
    int count;
};
const EnumNames *EnumNamesFor(int type);
// The surface names in surface-type order ("default" .. "tallgrass").
extern const char *const surfaceNames[SURFACE_COUNT];

enum FileKind
{
    FILE_WEAPON,
    FILE_FLAME,
    FILE_VEHICLE,
};
const char *HeaderWord(FileKind kind);   // "WEAPONFILE", "FLAMETABLEFILE", "VEHICLEFILE"
// The bytes after the header word stay below this.
int TextLimit(FileKind kind);
const Field *KeyTable(FileKind kind, int *count);
// The first row of the table with that key (exact case), or null.
const Field *FindField(FileKind kind, const std::string &key);

typedef std::vector<std::pair<std::string, std::string>> Pairs;

// The statements of a readable source: one a line, blank lines and lines
// starting '#' left out; each is its first word (the key) and the rest
// (the value), both trimmed. False with `error` for a line holding a NUL.
struct SourceLine
{
    int line;
    std::string key, value, row;
};
bool SplitSource(const std::string &name, const std::string &source, std::vector<SourceLine> *lines,
                 std::string *error);
// The statements after the header line into pairs, written one more at a
// time with `write` so that a refusal names its line ("<name>:<line>: ").
bool WriteLines(const std::string &name, const std::vector<SourceLine> &lines,
                const std::function<bool(const Pairs &, std::string *, std::string *)> &write, Pairs *pairs,
                std::string *text, std::string *error);
// A readable source into the built file's text; false with `error` (the
// source line first, "<name>:<line>: ") on anything the format refuses.
bool ConvertSource(const std::string &name, const std::string &source, FileKind *kind, std::string *text,
                   std::string *error);
// The same for pairs already split: the built file's text in key-table order.
bool WriteFile(FileKind kind, const Pairs &pairs, std::string *text, std::string *error);
// Reads a built file's text back into its pairs (in file order), with the
// checks a reader makes: the header word, the length, no double quote or
// semicolon, keys of the table only.
bool ReadFile(FileKind kind, const std::string &text, Pairs *pairs, std::string *error);
// The value a lookup finds first, empty when the key is absent.
std::string Value(const Pairs &pairs, const std::string &key);
// Reads a value as a field's type; false when it does not.
bool ParseInt(const std::string &value, int *out);
bool ParseFloat(const std::string &value, float *out);
// A float as text that reads back to the same value ("%.9g").
std::string FloatText(float value);
// Seconds into int milliseconds, truncated toward zero.
bool ParseTime(const std::string &value, int *out);
// The index of the value among the enumeration's names (no regard to case),
// -1 when none.
int EnumIndex(int type, const std::string &value);
}   // namespace dfw

namespace bpw
{
enum
{
    SIZE_COUNT = 3,
    SURFACE_COUNT = 31,
};

extern const char *const sizeNames[SIZE_COUNT];
extern const char *const surfaceNames[SURFACE_COUNT];

// Raw key and value pairs written after the table's keys, as they are:
// unknown keys, or damaged values for tests.
typedef std::vector<std::pair<std::string, std::string>> Pairs;

// depth[size][surface]; an absent depth leaves its key out of the file.
struct Table
{
    std::optional<float> depth[SIZE_COUNT][SURFACE_COUNT];
    Pairs extra;
};

// Every key of a file in the order the writer writes them.
std::vector<std::string> KeyNames();
// The file's text; depths are written so that they read back exactly.
std::string WriteTableFile(const Table &table);
// The depths the default game folder ships: every key set, deeper for each
// larger size; thin and soft surfaces deep, metal and stone shallow.
Table DefaultTable();
}   // namespace bpw

// Hit-location damage table ("info/ai_lochit_dmgtable"): the word
// "LOCDMGTABLE" and then an info string: one key per hit location, in
// hit-location order from 0: "none", "helmet", "head", "neck", "torso_upper",
// "torso_lower", "right_arm_upper", "left_arm_upper", "right_arm_lower",
// "left_arm_lower", "right_hand", "left_hand", "right_leg_upper",
// "left_leg_upper", "right_leg_lower", "left_leg_lower", "right_foot",
// "left_foot", "gun", with the damage multiplier of hits there as its
// decimal value. A key left out keeps the game's default: 1, and 0 for "gun".
namespace ldw
{
enum
{
    LOCATION_COUNT = 19,
};

extern const char *const locationNames[LOCATION_COUNT];

typedef std::vector<std::pair<std::string, std::string>> Pairs;

// multiplier[location]; an absent one leaves its key out of the file.
struct Table
{
    std::optional<float> multiplier[LOCATION_COUNT];
    Pairs extra;   // written after the table's keys, as they are
};

std::vector<std::string> KeyNames();
// The file's text; multipliers are written so that they read back exactly.
std::string WriteTableFile(const Table &table);
// The multipliers the default game folder ships: the head hurts most, the
// limbs least, the gun not at all.
Table DefaultTable();
}   // namespace ldw

// Float graph files ("aim_assist/view_input_<number>.graph"): the word
// "GRAPH_FLOAT_FILE", then white-space separated tokens: the knot count as an
// integer, then each knot as its x and y, in increasing x; at most 32 knots.
namespace gfw
{
enum
{
    MAX_KNOTS = 32,
    VIEW_INPUT_GRAPH_COUNT = 4,
};

struct Knot
{
    float x, y;
};

struct Graph
{
    std::vector<Knot> knots;
    std::optional<int> count;   // the count written; the number of knots when unset
    std::string extra;          // written after the knots, as it is
};

// The file's text; numbers are written so that they read back exactly.
std::string WriteGraphFile(const Graph &graph);
// The stick-response curve of "aim_assist/view_input_<index>.graph" that the
// default game folder ships (index 0 to 3): from (0, 0) to (1, 1), steeper at
// the high end for higher indexes.
Graph DefaultViewInputGraph(int index);
}   // namespace gfw

// AI accuracy graphs ("accuracy/aivsai/<name>" against actors,
// "accuracy/aivsplayer/<name>" against players): the word "WEAPONACCUFILE",
// a line break, the knot count, then one knot a line as its x (the distance
// as a share of the weapon's range) and y (the chance to hit); x rises from
// exactly 0 to exactly 1, at most 15 knots.
namespace afw
{
enum
{
    MAX_KNOTS = 15,
    FOLDER_COUNT = 2,
};

extern const char *const folderNames[FOLDER_COUNT];   // "aivsai", "aivsplayer"

struct Knot
{
    float x, y;
};

struct Graph
{
    std::vector<Knot> knots;
    std::optional<int> count;   // the count written; the number of knots when unset
    std::string extra;          // written after the knots, as it is
};

// The file's text; numbers are written so that they read back exactly.
std::string WriteAccuracyFile(const Graph &graph);

// Reads a file's text back with the checks the game's reader makes: the
// header word, a body below 8192 bytes, tokens split at white space with //
// and /* */ comments skipped, the list ended by its end or a "}", a half knot
// dropped, at most 15 knots, as many as the count says, x rising from exactly
// 0 to exactly 1. False with `error` on the first that fails.
bool ReadAccuracyFile(const std::string &text, Graph *graph, std::string *error);

// The graphs the default game folder ships, by folder and file name:
// "noweapon.accu" (named by the weapon "none"; no chance at any range) and
// one per rifle, better against actors than against players.
struct ShippedGraph
{
    const char *folder;
    const char *name;
    Graph graph;
};
std::vector<ShippedGraph> ShippedAccuracyGraphs();
// The shipped graph of that folder and name; false when none is shipped.
bool FindShippedAccuracyGraph(const std::string &folder, const std::string &name, Graph *graph);
}   // namespace afw

// Destructible files. A definition ("destructibledef/<name>") is the word
// "DESTRUCTIBLEDEF" and an info string of "clientOnly", "pristineModel" and,
// for each piece index N from 0 to 31: "pieceN" (the piece file's name),
// "pieceNHealth", "pieceNAttachBone", "parentPieceN", "parentDamageN" and
// "damageEntityN" (integer percentages), "bulletDamageScaleN",
// "explosiveDamageScaleN", "physConstraintN", "damageSoundN", "burnEffectN",
// "burnSoundN" and "pieceLabelN"; its text after the word stays below 16384
// bytes. A piece ("destructiblepiece/<name>") is the word "DESTRUCTIBLEPIECE"
// and an info string of nine keys per damage state, the plain keys for state
// 0 and the keys ending "D1" to "D4" for the others: "model", "breakHealth"
// (a percentage of the piece's health), "explosiveDamageOnly" (an integer),
// "breakEffect", "breakSound", "loopSound", "breakNotify", "spawnModel1",
// "spawnModel2"; its text stays below 8192 bytes.
namespace ddw
{
enum Kind
{
    KIND_DEF,
    KIND_PIECE,
};

enum
{
    DEF_TEXT_LIMIT = 16384,
    PIECE_TEXT_LIMIT = 8192,
};

typedef std::vector<std::pair<std::string, std::string>> Pairs;

const char *HeaderWord(Kind kind);   // "DESTRUCTIBLEDEF", "DESTRUCTIBLEPIECE"
// Every key of a file kind, in the order the writer writes them.
std::vector<std::string> KeyNames(Kind kind);
// The file's text with the pairs in key order; false with `error` for a key
// not of the kind or given twice, an empty value, a value holding a double
// quote, a semicolon or a backslash, an integer key whose value is not one,
// or a text at or past the kind's limit.
bool WriteFile(Kind kind, const Pairs &pairs, std::string *text, std::string *error);
// The pairs as they are, after the header word: damaged files for tests.
std::string WriteRawFile(Kind kind, const Pairs &pairs);
// A readable source (the header word on its first line, then "key value"
// lines, '#' comments) into the built file's text; false with `error` (the
// source line first, "<name>:<line>: ") on anything the format refuses.
bool ConvertSource(const std::string &name, const std::string &source, Kind *kind, std::string *text,
                   std::string *error);
// Whether a readable source begins with either destructible header word.
bool IsDestructibleSource(const std::string &source);
}   // namespace ddw
