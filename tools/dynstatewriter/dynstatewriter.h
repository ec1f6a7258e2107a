// Our writer and reader of the dynamic entities' two break records, from
// their field lists:
//  - the saved-game block: per list (models, then brushes) a 16-bit count,
//    the n client records (16 bytes), the n poses (32 bytes), then per entry
//    an awake byte and, when 1, the 104-byte physics state; n is the level's
//    map model count for the model list and the count for the brush list;
//  - the gamestate section: per entry a 16-bit id, three 32-bit origin
//    floats, four rotation bytes, one awake bit and, when awake, six 32-bit
//    velocity floats; a 16-bit -1 ends it. The awake bits share the message's
//    bit byte as every bit field of a message does;
//  - the map constraint section: for each rope record in record order, a
//    signed 32-bit little-endian entity number for end 1 when that end hangs
//    from a script entity, then one for end 2 the same way; no count, so the
//    reader is told which ends hang from script entities.
// The decoders check every length and say where a block goes wrong.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace dsw
{
// The physics state of an awake entry, 26 little-endian words.
struct PhysState
{
    float origin[3] = {0, 0, 0};
    float axis[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float velocity[3] = {0, 0, 0};
    float angularVelocity[3] = {0, 0, 0};
    float mass = 1, friction = 0.5f, bounce = 0;
    int32_t time = 0, presetKind = 0, ownerId = -1, floatForce = 0, waterState = 0;
};

struct SavedEntry
{
    uint32_t physRef = 0;   // written as it was; a reader ignores it
    uint16_t flags = 0;
    uint16_t unused = 0;
    int32_t health = 0;
    uint16_t burnTime = 0, fadeTime = 0;
    float rotation[4] = {0, 0, 0, 1};
    float origin[3] = {0, 0, 0};
    float radius = 0;
    uint8_t awake = 0;   // 1: phys follows
    PhysState phys;
};

struct SavedList
{
    uint16_t count = 0;                // the list's used length (model list: extras in use included)
    std::vector<SavedEntry> entries;   // written only when count is not 0
};

struct SavedBlock
{
    SavedList lists[2];   // models, brushes
};

std::vector<uint8_t> WriteSavedBlock(const SavedBlock &block);
// Reads a block of a level with mapModelCount map models; false (and the
// field where it stops in *error) for a block cut short or an awake byte
// other than 0 and 1. *used receives the bytes the block took.
bool ReadSavedBlock(const std::vector<uint8_t> &bytes, int mapModelCount, SavedBlock *block, std::string *error,
                    size_t *used = nullptr);
std::string DumpSavedBlock(const SavedBlock &block);

struct GameStateEntry
{
    uint16_t id = 0;
    float origin[3] = {0, 0, 0};
    uint8_t rotation[4] = {128, 128, 128, 255};
    bool awake = false;
    float velocity[3] = {0, 0, 0};
    float angularVelocity[3] = {0, 0, 0};
};

// The rotation byte of a component: (128 + trunc(128 c)) mod 256.
uint8_t RotationByte(float c);

// The section as it lies in a message that has no partly used bit byte
// before it; terminated unless told otherwise.
std::vector<uint8_t> WriteGameState(const std::vector<GameStateEntry> &entries, bool terminate = true);
// Reads entries up to the terminator; false (with *error) for data that ends
// before it.
bool ReadGameState(const std::vector<uint8_t> &bytes, std::vector<GameStateEntry> *entries, std::string *error);
std::string DumpGameState(const std::vector<GameStateEntry> &entries);

// One rope record's two ends: whether each hangs from a script entity, and
// the entity number sent for it (-1: none matched).
struct RopeEnds
{
    bool scriptEntity[2] = {false, false};
    int32_t entity[2] = {-1, -1};
};

std::vector<uint8_t> WriteMapConstraintEntities(const std::vector<RopeEnds> &ropes);
// Fills the numbers of the script-entity ends of the ropes given; false
// (with *error naming the rope and end) for data that ends before them, the
// ends past the data keeping -1 as the client takes them.
// *used receives the bytes the section took.
bool ReadMapConstraintEntities(const std::vector<uint8_t> &bytes, std::vector<RopeEnds> *ropes, std::string *error,
                               size_t *used = nullptr);
// The ropes' layout from its text: one word a rope of two letters, 's' for
// an end on a script entity, 'w' for any other ("ws sw ss"); false for
// another letter or a word of another length.
bool ParseRopeEnds(const std::string &text, std::vector<RopeEnds> *ropes);
std::string DumpMapConstraintEntities(const std::vector<RopeEnds> &ropes);
}   // namespace dsw
