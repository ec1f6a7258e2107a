// Damaged dynamic-entity blocks for the seeded mutation tests and the fuzz
// program: the damage kinds, the readers' refusal messages, and the checks
// that what a reader took leaves the props in a state the game can use.
#pragma once

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "clientgame/clientgame.h"
#include "core/core.h"
#include "game/game.h"
#include "net/net.h"
#include "physics/physics.h"
#include "tests/support/test_random.h"

namespace dynstatedamage
{
enum Kind
{
    KIND_FLIP,         // a few bytes changed
    KIND_CUT,          // cut short
    KIND_GROW,         // bytes put in
    KIND_FLOAT,        // an aligned word made a float no reader should take
    KIND_COUNT_WORD,   // a 16-bit word made 0, 0xFFFF or near it
    KIND_COUNT,
};

inline const char *KindName(int kind)
{
    static const char *const names[KIND_COUNT] = {"flip", "cut", "grow", "float", "count"};
    return kind >= 0 && kind < KIND_COUNT ? names[kind] : "?";
}

inline std::vector<uint8_t> Mutate(std::vector<uint8_t> bytes, testrandom::Random &rng, int *kindOut)
{
    int kind = (int)rng.Below(KIND_COUNT);
    if (kindOut)
        *kindOut = kind;
    if (bytes.empty())
        return bytes;
    switch (kind)
    {
    case KIND_FLIP:
        for (int n = 1 + (int)rng.Below(4); n > 0; --n)
            bytes[rng.Below((uint32_t)bytes.size())] = (uint8_t)rng.Next();
        break;
    case KIND_CUT:
        bytes.resize(rng.Below((uint32_t)bytes.size()));
        break;
    case KIND_GROW:
    {
        size_t at = rng.Below((uint32_t)bytes.size() + 1);
        std::vector<uint8_t> more(1 + rng.Below(8));
        for (uint8_t &b : more)
            b = (uint8_t)rng.Next();
        bytes.insert(bytes.begin() + (long)at, more.begin(), more.end());
        break;
    }
    case KIND_FLOAT:
    {
        const float values[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 0.0f, -1.0f, 3e38f};
        float f = values[rng.Below(8)];
        size_t at = rng.Below((uint32_t)bytes.size()) & ~(size_t)3;
        if (at + 4 <= bytes.size())
            memcpy(&bytes[at], &f, 4);
        break;
    }
    default:
    {
        const uint16_t values[] = {0, 0xFFFF, 0xFFFE, 1, 0x8000, 0x0100};
        uint16_t v = values[rng.Below(6)];
        size_t at = rng.Below((uint32_t)bytes.size());
        if (at + 2 <= bytes.size())
            memcpy(&bytes[at], &v, 2);
        break;
    }
    }
    return bytes;
}

inline bool StartsWith(const std::string &text, const char *prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// The saved-game reader refuses with the memory file's message or its own.
inline bool IsSaveRefusal(const std::string &message)
{
    return message == "\x15Trying to read corrupted file" ||
           StartsWith(message, "\x15"
                               "DynEnt_LoadState: corrupt dynamic entity state (");
}

inline bool IsGameStateRefusal(const std::string &message)
{
    return StartsWith(message, "\x15"
                               "DynEnt_ReadGameState: bad dynamic entity section (");
}

// The props after a reader took a block: finite poses, every physics object
// with a body of finite speed, links inside the sector pool, the used length
// the map's. Empty when all is well, else what is wrong.
inline std::string CheckProps()
{
    DynEntLists l = DynEnt_Lists();
    int models = l.counts[DYNENT_COUNT_MAP_MODELS];
    if (l.counts[DYNENT_COUNT_CLIENT_MODELS] < models ||
        l.counts[DYNENT_COUNT_CLIENT_MODELS] > models + DYNENT_EXTRA_SLOTS)
        return "used length " + std::to_string(l.counts[DYNENT_COUNT_CLIENT_MODELS]);
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
    {
        int n = list == DYNENT_LIST_MODEL ? models : l.counts[DYNENT_COUNT_BRUSHES];
        for (int i = 0; i < n && l.clients[list]; ++i)
        {
            const DynEntPose &pose = l.poses[list][i];
            const float *f = &pose.rotation.x;
            for (int k = 0; k < 8; ++k)
                if (!isfinite(f[k]))
                    return "pose of " + std::to_string(list) + "/" + std::to_string(i);
            if (l.colls[list][i].sector >= DYNENT_SECTOR_COUNT)
                return "sector of " + std::to_string(list) + "/" + std::to_string(i);
            const PhysObj *obj = l.clients[list][i].physObj;
            if (!obj)
                continue;
            if (!obj->body)
                return "object without a body";
            for (int k = 0; k < 3; ++k)
                if (!isfinite(obj->body->linearVelocity[k]) || !isfinite(obj->body->angularVelocity[k]))
                    return "velocity of " + std::to_string(list) + "/" + std::to_string(i);
        }
    }
    return "";
}

// The memory file and the images the readers work on; static, since a
// refusal unwinds past the reader's frames.
inline MemoryFile g_file;
inline std::vector<uint8_t> g_image;

// The engine's saved-game block of the props as they are.
inline std::vector<uint8_t> EngineSavedBlock()
{
    g_image.assign(1 << 20, 0);
    MemFile_InitForWriting(&g_file, g_image.data(), (int)g_image.size(), true, MEMFILE_PLAIN);
    DynEnt_SaveState(&g_file);
    MemFile_EndSegment(&g_file);
    int32_t length;
    memcpy(&length, g_image.data(), 4);
    return std::vector<uint8_t>(g_image.begin() + 4, g_image.begin() + length);
}

inline std::vector<uint8_t> EngineGameState()
{
    std::vector<uint8_t> buffer(1 << 16);
    Msg msg;
    MSG_Init(&msg, buffer.data(), (int)buffer.size());
    DynEnt_WriteGameState(&msg);
    buffer.resize((size_t)msg.curSize);
    return buffer;
}

// Read through the real entry points from one plain segment and from a
// message; errors are left to the caller's restart point.
inline void LoadSaved(const std::vector<uint8_t> &block, bool fatal)
{
    g_image.assign(4 + block.size(), 0);
    int32_t length = (int32_t)g_image.size();
    memcpy(g_image.data(), &length, 4);
    if (!block.empty())
        memcpy(g_image.data() + 4, block.data(), block.size());
    MemFile_InitForReading(&g_file, g_image.data(), (int)g_image.size(), fatal, MEMFILE_PLAIN);
    DynEnt_LoadState(&g_file);
}

inline void ReadGameState(const std::vector<uint8_t> &bytes)
{
    g_image = bytes;
    Msg msg;
    memset(&msg, 0, sizeof(msg));
    MSG_InitReadOnly(&msg, g_image.data(), (int)g_image.size());
    MSG_BeginReading(&msg);
    DynEnt_ReadGameState(&msg);
}

// The map constraint section the engine writes of the level's rope ends.
inline std::vector<uint8_t> EngineMapConstraintSection()
{
    std::vector<uint8_t> buffer(1 << 12);
    Msg msg;
    MSG_Init(&msg, buffer.data(), (int)buffer.size());
    CM_WriteMapConstraintEntities(&msg);
    buffer.resize((size_t)msg.curSize);
    return buffer;
}

inline void ReadMapConstraintSection(const std::vector<uint8_t> &bytes)
{
    g_image = bytes;
    Msg msg;
    memset(&msg, 0, sizeof(msg));
    MSG_InitReadOnly(&msg, g_image.data(), (int)g_image.size());
    MSG_BeginReading(&msg);
    CM_ReadMapConstraintEntities(&msg);
}

// The rope ends after the reader took a section: each script-entity end -1
// or an entity the client knows, and so each rope's entity anchors. Empty
// when all is well, else what is wrong.
inline std::string CheckRopeEnds()
{
    DynEntLists l = DynEnt_Lists();
    for (int i = 0; l.constraintCount && l.constraints && *l.constraints && i < *l.constraintCount; ++i)
    {
        const MapConstraint &c = (*l.constraints)[i];
        if (c.kind != MAP_CONSTRAINT_ROPE)
            continue;
        for (const MapConstraintEnd &end : c.ends)
            if (end.attachKind == MAP_CONSTRAINT_ATTACH_SCRIPT_ENTITY && end.id != -1 &&
                (end.id < 0 || end.id >= MAX_GENTITIES || !CG_GetEntity(0, end.id)))
                return "end of constraint " + std::to_string(i) + " on entity " + std::to_string(end.id);
        const Rope *rope = Rope_Get(c.ropeIndex);
        for (int k = 0; rope && k < rope->constraintCount; ++k)
            if (rope->constraints[k].kind == ROPE_ANCHOR_ENTITY &&
                (rope->constraints[k].id < 0 || rope->constraints[k].id >= MAX_GENTITIES))
                return "rope " + std::to_string(c.ropeIndex) + " on entity " + std::to_string(rope->constraints[k].id);
    }
    return "";
}
}   // namespace dynstatedamage
