// Seeded damage of delta-coded records, shared by the mutation test and the
// fuzz program fuzz_net_delta: a good stream of one reader's records is
// written against random old records, damaged once (netdamage::Damage) and
// read back from buffers fenced by no-access pages into records that are
// fenced too, so a read past the stream or a write past a record faults.
// Each case gives what was unsound about the outcome (empty when nothing):
// a damaged stream may give any records, or `overflowed`, but an undamaged
// one must read back whole. The readers are a table; each row builds its
// own stream.
#pragma once

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "game/g_anim_cmds.h"
#include "gameshared/gameshared.h"
#include "net/net.h"
#include "tests/net/net_damage.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

namespace deltadamage
{
// The message time handed to both writers and readers. Time fields are coded relative to it, so
// the two sides must pass the same value, or an undamaged stream would decode to other times.
const int kTime = 70000;

// Random words for a record, a quarter of them zero; what the codings make
// of them does not matter here.
inline void RandomWords(testrandom::Random &rng, void *record, int size)
{
    for (int off = 0; off + 4 <= size; off += 4)
    {
        uint32_t w = rng.Below(4) ? rng.Next() : 0;
        if (rng.Below(2))
            w &= 0x3FF;
        memcpy((uint8_t *)record + off, &w, 4);
    }
}

// A record near the old one: some fields changed, the rest as they were.
inline void NearWords(testrandom::Random &rng, const void *old, void *record, int size)
{
    memcpy(record, old, (size_t)size);
    for (uint32_t n = rng.Below(8); n; --n)
    {
        uint32_t w = rng.Next();
        // Picks word 1 or later, so word 0 keeps its old value: with size 16, Below(3) gives 0 to
        // 2 and the offsets 4, 8 and 12. ListCase keeps a record's number in word 0. The size must
        // be at least 8, and a word may be picked twice.
        memcpy((uint8_t *)record + 4 * (1 + rng.Below((uint32_t)(size / 4 - 1))), &w, 4);
    }
}

// The damaged stream, split over two fenced read-only buffers now and then.
struct Received
{
    std::vector<uint8_t> head;
    std::vector<uint8_t> tail;
    // Owned here, and null until Open has run, so the destructor may also run after an Open that
    // was never called.
    testguard::GuardedBuffer *first = nullptr;
    testguard::GuardedBuffer *second = nullptr;
    Msg msg;
    bool damaged = false;

    bool Open(testrandom::Random &rng, const Msg &written)
    {
        std::vector<uint8_t> bytes(written.data, written.data + written.curSize);
        damaged = netdamage::Damage(rng, bytes);
        // Two times in three the whole stream stays in the first buffer. Otherwise the cut falls
        // anywhere from 0 to the size inclusive, so either part may be empty; the + 1 also keeps
        // the bound above zero for a stream of no bytes.
        const size_t cut = rng.Below(3) ? bytes.size() : rng.Below((uint32_t)bytes.size() + 1);
        head.assign(bytes.begin(), bytes.begin() + (long)cut);
        tail.assign(bytes.begin() + (long)cut, bytes.end());
        first = new testguard::GuardedBuffer(head);
        second = new testguard::GuardedBuffer(tail);
        if (!first->ok || !second->ok || !first->MakeReadOnly() || !second->MakeReadOnly())
            return false;
        memset(&msg, 0, sizeof(msg));
        MSG_InitReadOnly(&msg, first->data, (int)head.size());
        // With 10 bytes cut at 7, curSize is 7 and splitSize 3, and ReadWhole expects readCount to
        // reach 10.
        msg.splitData = tail.empty() ? nullptr : second->data;
        msg.splitSize = (int)tail.size();
        MSG_BeginReading(&msg);
        // Must match the value the writers start from, because entity numbers are coded relative
        // to the last one. From -1, entity 0 counts as the next number.
        msg.lastEntityRef = -1;
        return true;
    }
    // An undamaged stream is read to its end exactly.
    bool ReadWhole() const { return !msg.overflowed && msg.readCount == msg.curSize + msg.splitSize; }
    ~Received()
    {
        delete first;
        delete second;
    }
};

// Records fenced at one end or the other, holding a copy of the old ones.
template <typename T> struct FencedRecords
{
    testguard::GuardedBuffer buffer;
    // One draw decides which end is fenced, so over many seeds writes before the first record and
    // after the last one both get caught. Callers check buffer.ok before using data().
    FencedRecords(testrandom::Random &rng, const std::vector<T> &old)
        : buffer(old.data(), old.size() * sizeof(T), rng.Below(2) ? testguard::GUARD_END : testguard::GUARD_START)
    {
    }
    T *data() { return (T *)buffer.data; }
};

// Writes entities in ascending order, each against a randomly chosen kind of base, and reads them
// back as a snapshot reader would. The bases (olds, baselines, cache) stay in place between the
// two halves, since the reader must decode against the very values the writer used.
inline std::string EntityListCase(testrandom::Random &rng)
{
    const int kEntities = 1024;
    const int cacheCount = 1 + (int)rng.Below(40);
    std::vector<EntityState> olds((size_t)kEntities), baselines((size_t)kEntities), cache((size_t)cacheCount);
    for (EntityState &entry : cache)
        RandomWords(rng, &entry, (int)sizeof(entry));
    std::vector<int> written;
    std::vector<uint8_t> buffer(65536);
    Msg out;
    MSG_Init(&out, buffer.data(), (int)buffer.size());
    out.lastEntityRef = -1;
    const int lead = 1 + (int)rng.Below(8);   // bits of the message before the list
    MSG_WriteBits(&out, (int)rng.Next(), lead);
    int number = -1;
    for (uint32_t n = rng.Below(60); n; --n)
    {
        // Steps of 1 to 3 or 1 to 40 keep the numbers strictly rising and reach the different
        // index forms: the next number, a short difference and the full number.
        number += 1 + (int)rng.Below(rng.Below(2) ? 3 : 40);
        // Index 1023 is kept free as the end mark, so the last entity sent can be 1022 at most.
        if (number >= kEntities - 1)
            break;
        EntityState &old = olds[(size_t)number];
        RandomWords(rng, &old, (int)sizeof(old));
        old.number = number;
        old.eType = (int)rng.Below(40);
        if (rng.Below(8) == 0)
        {
            MSG_WriteDeltaEntity(&out, kTime, &old, nullptr, 0);
            written.push_back(number);
            continue;
        }
        const int source = (int)rng.Below(5);
        int flags = MSG_DELTA_REMOVE_BIT | MSG_DELTA_SOURCE | source;
        // Against another base, equality says nothing about the receiver's old state, so the
        // entity must be sent even when it equals that base.
        if (source != MSG_SOURCE_DELTA)
            flags |= MSG_DELTA_FORCE;
        const EntityState *base = nullptr;
        EntityState other = {};
        switch (source)
        {
        case MSG_SOURCE_DELTA:
            base = &old;
            break;
        case MSG_SOURCE_OTHER:
        {
            // k never exceeds the current number. Slots above it may still be refilled with random
            // words later in this loop, and the reader, which runs afterwards, would then decode
            // against a base other than the one the writer used.
            const int k = (int)rng.Below((uint32_t)number + 1);
            other = olds[(size_t)k];
            other.number = k;
            // The reader uses the slot itself as base, not this copy, so the slot's number must be
            // set here too; a slot not visited so far still holds 0.
            olds[(size_t)k].number = k;
            base = &other;
            break;
        }
        case MSG_SOURCE_CACHE:
        {
            // One-based in the stream: index 1 means cache[0]. The reading half subtracts one in
            // the same way.
            const int index = 1 + (int)rng.Below((uint32_t)cacheCount);
            base = &cache[(size_t)index - 1];
            flags |= index << MSG_DELTA_BASE_SHIFT;
            break;
        }
        case MSG_SOURCE_BASELINE:
            RandomWords(rng, &baselines[(size_t)number], (int)sizeof(EntityState));
            base = &baselines[(size_t)number];
            break;
        default:
            break;
        }
        EntityState sent;
        NearWords(rng, base ? (const void *)base : (const void *)&olds[0], &sent, (int)sizeof(sent));
        if (!base)
            RandomWords(rng, &sent, (int)sizeof(sent));
        sent.number = number;
        sent.eType = (int)rng.Below(40);
        // An unchanged entity against its old state leaves no trace.
        if (MSG_WriteDeltaEntity(&out, kTime, base, &sent, flags))
            written.push_back(number);
    }
    MSG_WriteEntityIndex(&out, kEntities - 1, 10);
    if (out.overflowed)
        return "the good entity list overflowed";

    Received in;
    if (!in.Open(rng, out))
        return "no fenced buffer";
    FencedRecords<EntityState> to(rng, olds);
    if (!to.buffer.ok)
        return "no fenced records";
    std::vector<int> read;
    MSG_ReadBits(&in.msg, lead);
    // A bound for damaged streams, which may never show the end mark; a good list has at most 59
    // entities and stops long before 4096 rounds.
    for (int guard = 0; guard < 4 * kEntities; ++guard)
    {
        // An index that decodes past the list raises overflowed, so after the next check n is a
        // valid slot in olds, baselines and the fenced records.
        const int n = MSG_ReadEntityIndex(&in.msg, 10);
        if (in.msg.overflowed || n == kEntities - 1)
            break;
        read.push_back(n);
        const int source = MSG_ReadEntityDeltaSource(&in.msg);
        if (source == MSG_DELTA_REMOVED)
            continue;
        const EntityState *base = nullptr;
        if (source == MSG_SOURCE_DELTA)
            base = &olds[(size_t)n];
        else if (source == MSG_SOURCE_BASELINE)
            base = &baselines[(size_t)n];
        else if (source == MSG_SOURCE_OTHER || source == MSG_SOURCE_CACHE)
        {
            const int b = MSG_ReadEntityDeltaBase(&in.msg, source, source == MSG_SOURCE_CACHE ? cacheCount : kEntities);
            if (b < 0)
                break;
            base = source == MSG_SOURCE_CACHE ? &cache[(size_t)b - 1] : &olds[(size_t)b];
        }
        else if (source != MSG_SOURCE_NULL)
        {
            // Sources 5 to 7 name no base: the message is refused as the
            // snapshot reader refuses it.
            break;
        }
        MSG_ReadDeltaEntity(&in.msg, kTime, base, &to.data()[n], n);
        if (in.msg.overflowed)
            break;
        if (to.data()[n].number != n)
            return "an entity read under another number";
    }
    // Equal number lists alone could hide a reader that stopped a few bytes early or late, so the
    // byte count is checked as well. The field values are not compared.
    if (!in.damaged && (read != written || !in.ReadWhole()))
        return "an undamaged entity list did not read back whole: " + std::to_string(read.size()) + " of " +
               std::to_string(written.size()) + " entities, " + std::to_string(in.msg.readCount) + " of " +
               std::to_string(in.msg.curSize + in.msg.splitSize) + " bytes" + (in.msg.overflowed ? ", overflowed" : "");
    return "";
}

// A list of numbered records (clients, actors, anim commands).
struct ListKind
{
    const char *name;
    int limit;
    int indexBits;
    int recordSize;
    const NetField *(*table)(int *count);
};

// Handles a record of any kind as plain words and leaves its layout to the field table. Each entry
// is read as a 1 bit, an index and the delta; a 0 bit ends the list.
inline std::string ListCase(testrandom::Random &rng, const ListKind &kind)
{
    int fieldCount;
    const NetField *fields = kind.table(&fieldCount);
    const size_t words = (size_t)kind.recordSize / 4;
    std::vector<uint32_t> olds((size_t)kind.limit * words, 0);
    std::vector<int> written;
    std::vector<uint8_t> buffer(65536);
    Msg out;
    MSG_Init(&out, buffer.data(), (int)buffer.size());
    out.lastEntityRef = -1;
    const int lead = 1 + (int)rng.Below(8);
    MSG_WriteBits(&out, (int)rng.Next(), lead);
    int number = -1;
    for (uint32_t n = rng.Below(40); n; --n)
    {
        number += 1 + (int)rng.Below(kind.limit > 64 ? 40 : 3);
        if (number >= kind.limit)
            break;
        uint32_t *old = &olds[(size_t)number * words];
        RandomWords(rng, old, kind.recordSize);
        old[0] = (uint32_t)number;
        std::vector<uint32_t> sent(words);
        NearWords(rng, old, sent.data(), kind.recordSize);
        sent[0] = (uint32_t)number;
        const bool removed = rng.Below(8) == 0;
        // The number is recorded below without looking at a result, so an entry must be written
        // even when sent equals old, which calls for the true passed here.
        MSG_WriteDeltaStruct(&out, kTime, old, removed ? nullptr : sent.data(), true, fieldCount, kind.indexBits,
                             fields);
        written.push_back(number);
    }
    MSG_WriteBit0(&out);
    if (out.overflowed)
        return std::string("the good ") + kind.name + " overflowed";

    Received in;
    if (!in.Open(rng, out))
        return "no fenced buffer";
    FencedRecords<uint32_t> to(rng, olds);
    if (!to.buffer.ok)
        return "no fenced records";
    std::vector<int> read;
    MSG_ReadBits(&in.msg, lead);
    // The cap stops a damaged stream from running on. Good lists rise strictly and so hold at most
    // limit records, a quarter of the cap.
    while (MSG_ReadBit(&in.msg) == 1 && read.size() < (size_t)kind.limit * 4)
    {
        const int n = MSG_ReadEntityIndex(&in.msg, kind.indexBits);
        if (in.msg.overflowed || n >= kind.limit)
            break;
        read.push_back(n);
        uint32_t *record = &to.data()[(size_t)n * words];
        const int removed =
            MSG_ReadDeltaStruct(&in.msg, kTime, &olds[(size_t)n * words], record, n, fieldCount, fields);
        if (in.msg.overflowed)
            break;
        // Removed records are exempt, since a removal sends no new record to carry a number.
        if (!removed && (int)record[0] != n)
            return std::string("a record of the ") + kind.name + " read under another number";
    }
    if (!in.damaged && (read != written || !in.ReadWhole()))
        return std::string("an undamaged ") + kind.name + " did not read back whole";
    return "";
}

inline std::string ClientListCase(testrandom::Random &rng)
{
    return ListCase(rng, {"client list", 4, 2, (int)sizeof(ClientState), MSG_GetClientStateFields});
}

inline std::string ActorListCase(testrandom::Random &rng)
{
    return ListCase(rng, {"actor list", 32, 5, (int)sizeof(ActorState), MSG_GetActorStateFields});
}

inline std::string AnimCommandListCase(testrandom::Random &rng)
{
    return ListCase(rng, {"anim command list", 1024, 10, (int)sizeof(AnimCommand), MSG_GetAnimCommandFields});
}

// This code sends no index and no end mark: both loops run over all MAX_OBJECTIVES slots in the
// same order, and that order alone pairs a record with its old state.
inline std::string ObjectivesCase(testrandom::Random &rng)
{
    std::vector<ObjectiveState> olds(MAX_OBJECTIVES), sent(MAX_OBJECTIVES);
    std::vector<uint8_t> buffer(16384);
    Msg out;
    MSG_Init(&out, buffer.data(), (int)buffer.size());
    const int lead = 1 + (int)rng.Below(8);
    MSG_WriteBits(&out, (int)rng.Next(), lead);
    for (int i = 0; i < MAX_OBJECTIVES; ++i)
    {
        RandomWords(rng, &olds[(size_t)i], (int)sizeof(ObjectiveState));
        NearWords(rng, &olds[(size_t)i], &sent[(size_t)i], (int)sizeof(ObjectiveState));
        MSG_WriteDeltaObjective(&out, kTime, &olds[(size_t)i], &sent[(size_t)i]);
    }
    if (out.overflowed)
        return "the good objectives overflowed";
    Received in;
    if (!in.Open(rng, out))
        return "no fenced buffer";
    FencedRecords<ObjectiveState> to(rng, olds);
    if (!to.buffer.ok)
        return "no fenced records";
    MSG_ReadBits(&in.msg, lead);
    for (int i = 0; i < MAX_OBJECTIVES; ++i)
        MSG_ReadDeltaObjective(&in.msg, kTime, &olds[(size_t)i], &to.data()[i]);
    if (!in.damaged && !in.ReadWhole())
        return "undamaged objectives did not read back whole";
    return "";
}

inline std::string HudElemsCase(testrandom::Random &rng)
{
    std::vector<HudElem> olds(MSG_HUD_ELEM_COUNT), sent(MSG_HUD_ELEM_COUNT);
    // In use from the first element on, as a player's elements are.
    const int count = (int)rng.Below(MSG_HUD_ELEM_COUNT + 1);
    // Drawn apart from count, so the list may grow, shrink or stay as long as it was.
    const int oldCount = (int)rng.Below(MSG_HUD_ELEM_COUNT + 1);
    for (int i = 0; i < MSG_HUD_ELEM_COUNT; ++i)
    {
        RandomWords(rng, &olds[(size_t)i], (int)sizeof(HudElem));
        // Type 0 marks a free element, so used ones take 1 to 15. It is set after the random fill,
        // which would overwrite it.
        olds[(size_t)i].type = i < oldCount ? 1 + (int)rng.Below(15) : 0;
        NearWords(rng, &olds[(size_t)i], &sent[(size_t)i], (int)sizeof(HudElem));
        sent[(size_t)i].type = i < count ? 1 + (int)rng.Below(15) : 0;
    }
    std::vector<uint8_t> buffer(65536);
    Msg out;
    MSG_Init(&out, buffer.data(), (int)buffer.size());
    MSG_WriteDeltaHudElem(&out, kTime, olds.data(), sent.data());
    if (out.overflowed)
        return "the good hud elements overflowed";
    Received in;
    if (!in.Open(rng, out))
        return "no fenced buffer";
    FencedRecords<HudElem> to(rng, olds);
    if (!to.buffer.ok)
        return "no fenced records";
    MSG_ReadDeltaHudElem(&in.msg, kTime, olds.data(), to.data());
    if (!in.damaged && !in.ReadWhole())
        return "undamaged hud elements did not read back whole";
    // The output starts as a copy of the old elements, so the reader must clear the leftovers:
    // with oldCount 5 and count 2, slots 2 to 4 hold nonzero types until it sets them to 0.
    for (int i = count; !in.damaged && i < MSG_HUD_ELEM_COUNT; ++i)
    {
        if (to.data()[i].type != 0)
            return "a hud element past the count was kept";
    }
    return "";
}

struct Reader
{
    const char *name;   // also the name of its case streams
    std::string (*run)(testrandom::Random &rng);
};

// Every delta reader of what a peer sends.
inline const Reader kReaders[] = {
    {"entity list", EntityListCase}, {"client list", ClientListCase},
    {"actor list", ActorListCase},   {"anim command list", AnimCommandListCase},
    {"objectives", ObjectivesCase},  {"hud elements", HudElemsCase},
};
inline const int kReaderCount = (int)(sizeof(kReaders) / sizeof(kReaders[0]));
}   // namespace deltadamage
