// Reference tables of the game's records and their release: the script
// strings, entity handles and sentient handles a record holds are given back
// and cleared when the record goes away. Saved games walk the same tables.
#include "game/g_local.h"

#include <stddef.h>
#include <string.h>

#include <emmintrin.h>

namespace
{
template <typename Handle> void ReleaseHandle(void *field, uint16_t *heads, int slotCount)
{
    Handle *handle = static_cast<Handle *>(field);
    if (handle->number && handle->number <= slotCount)
        EntHandle_FreeInfo(handle->infoIndex, &heads[handle->number - 1]);
    handle->number = 0;
    handle->infoIndex = 0;
}
}   // namespace

constexpr RecordRefField EntRef(size_t offset, int kind)
{
    return {(int)offset, kind};
}

#define ENT_REF(field, kind) EntRef(offsetof(GameEntity, field), kind)
#define ENT_REF_AT(field, i, kind) EntRef(offsetof(GameEntity, field) + (i) * sizeof(GameEntity::field[0]), kind)
#define ENT_REF_31(field, kind)                                                                                        \
    ENT_REF_AT(field, 0, kind), ENT_REF_AT(field, 1, kind), ENT_REF_AT(field, 2, kind), ENT_REF_AT(field, 3, kind),    \
        ENT_REF_AT(field, 4, kind), ENT_REF_AT(field, 5, kind), ENT_REF_AT(field, 6, kind),                            \
        ENT_REF_AT(field, 7, kind), ENT_REF_AT(field, 8, kind), ENT_REF_AT(field, 9, kind),                            \
        ENT_REF_AT(field, 10, kind), ENT_REF_AT(field, 11, kind), ENT_REF_AT(field, 12, kind),                         \
        ENT_REF_AT(field, 13, kind), ENT_REF_AT(field, 14, kind), ENT_REF_AT(field, 15, kind),                         \
        ENT_REF_AT(field, 16, kind), ENT_REF_AT(field, 17, kind), ENT_REF_AT(field, 18, kind),                         \
        ENT_REF_AT(field, 19, kind), ENT_REF_AT(field, 20, kind), ENT_REF_AT(field, 21, kind),                         \
        ENT_REF_AT(field, 22, kind), ENT_REF_AT(field, 23, kind), ENT_REF_AT(field, 24, kind),                         \
        ENT_REF_AT(field, 25, kind), ENT_REF_AT(field, 26, kind), ENT_REF_AT(field, 27, kind),                         \
        ENT_REF_AT(field, 28, kind), ENT_REF_AT(field, 29, kind), ENT_REF_AT(field, 30, kind)

static_assert(MAX_ATTACHED_MODELS == 31, "the entity table lists 31 attached models");

// In field order.
const RecordRefField g_entityRefFields[] = {
    ENT_REF(ownerNum, REF_ENTHANDLE),
    ENT_REF(client, REF_CLIENT),
    ENT_REF(actor, REF_ACTOR),
    ENT_REF(sentient, REF_SENTIENT),
    ENT_REF(vehicle, REF_VEHICLE),
    ENT_REF(turret, REF_TURRET),
    ENT_REF(destructible, REF_DESTRUCTIBLE),
    ENT_REF(model, REF_MODEL),
    ENT_REF(classname, REF_SCRIPT_STRING),
    ENT_REF(script_linkname, REF_SCRIPT_STRING),
    ENT_REF(script_noteworthy, REF_SCRIPT_STRING),
    ENT_REF(target, REF_SCRIPT_STRING),
    ENT_REF(targetname, REF_SCRIPT_STRING),
    ENT_REF(creator, REF_ENTHANDLE),   // also a missile's parent
    ENT_REF(chainEnt, REF_ENTITY),
    ENT_REF(activator, REF_ENTITY),
    ENT_REF(missileTarget, REF_ENTHANDLE),
    ENT_REF(lookAtName, REF_SCRIPT_STRING),
    ENT_REF(lookAtText, REF_SCRIPT_STRING),
    ENT_REF(soundNotify, REF_SCRIPT_STRING),
    ENT_REF(tagInfo, REF_TAGINFO),
    ENT_REF(tagChildren, REF_ENTITY),
    ENT_REF(scriptedAnim, REF_SCRIPTED_ANIM),
    ENT_REF_31(attachModelNames, REF_MODEL),
    ENT_REF_31(attachTagNames, REF_SCRIPT_STRING),
    ENT_REF(animTree, REF_ANIMTREE),
    {0, REF_END},
};

namespace
{
void ReleaseField(int kind, void *field)
{
    switch (kind)
    {
    case REF_SCRIPT_STRING:
    {
        ScrStringId *id = static_cast<ScrStringId *>(field);
        if (*id)
            Scr_ReleaseString(*id, SCRIPTINSTANCE_SERVER);
        *id = 0;
        break;
    }
    case REF_ENTHANDLE:
        ReleaseHandle<EntHandle>(field, g_entHandleListHeads, MAX_GENTITIES);
        break;
    case REF_SENTIENTHANDLE:
        ReleaseHandle<SentientHandle>(field, g_sentientHandleListHeads, MAX_SENTIENTS);
        break;
    default:
        break;
    }
}

int ReleasedFieldSize(int kind)
{
    switch (kind)
    {
    case REF_SCRIPT_STRING:
        return (int)sizeof(ScrStringId);
    case REF_ENTHANDLE:
        return (int)sizeof(EntHandle);
    case REF_SENTIENTHANDLE:
        return (int)sizeof(SentientHandle);
    default:
        return 0;
    }
}

// Every entity is freed through the release walk, and most of the table's
// rows are kinds it skips, while most released fields are already 0. So an
// entity is walked over runs of adjacent fields of one released kind, built
// once from its table; a run that is all zero bytes has nothing to release.
struct ReleaseRun
{
    int offset;
    int count;
    int kind;
    int bytes;
};

const int ENTITY_REF_ROWS = (int)(sizeof(g_entityRefFields) / sizeof(g_entityRefFields[0]));

struct ReleaseRuns
{
    ReleaseRun runs[ENTITY_REF_ROWS];
    int count;
};

ReleaseRuns BuildReleaseRuns(const RecordRefField *fields)
{
    ReleaseRuns built = {};
    for (const RecordRefField *row = fields; row->kind != REF_END; ++row)
    {
        const int size = ReleasedFieldSize(row->kind);
        if (!size)
            continue;
        ReleaseRun *last = built.count ? &built.runs[built.count - 1] : nullptr;
        if (last && last->kind == row->kind && last->offset + last->bytes == row->offset)
        {
            ++last->count;
            last->bytes += size;
        }
        else
        {
            built.runs[built.count++] = {row->offset, 1, row->kind, size};
        }
    }
    return built;
}

// Sizes are whole fields, so at least 2 bytes; a short tail is read again
// by a last load that overlaps the one before it. Long runs (the attached
// models' tags) are read sixteen bytes at a time.
bool AllZero(const uint8_t *bytes, int size)
{
    if (size >= 16)
    {
        __m128i any = _mm_setzero_si128();
        for (int i = 0; i + 16 <= size; i += 16)
            any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i)));
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + size - 16)));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
    }
    if (size < 4)
    {
        uint16_t half;
        memcpy(&half, bytes, sizeof(half));
        return half == 0;
    }
    uint32_t any = 0;
    for (int i = 0; i + 4 <= size; i += 4)
    {
        uint32_t word;
        memcpy(&word, bytes + i, sizeof(word));
        any |= word;
    }
    uint32_t last;
    memcpy(&last, bytes + size - 4, sizeof(last));
    return (any | last) == 0;
}

// Built when the program starts (the table is a constant): the walk runs on
// every free and needs no first-use check.
const ReleaseRuns s_entityRuns = BuildReleaseRuns(g_entityRefFields);
}   // namespace

void G_FreeFieldReferences(const RecordRefField *fields, void *record)
{
    uint8_t *base = static_cast<uint8_t *>(record);
    for (const RecordRefField *row = fields; row->kind != REF_END; ++row)
        ReleaseField(row->kind, base + row->offset);
}

void G_FreeEntityFieldReferences(GameEntity *ent)
{
    const ReleaseRuns &entityRuns = s_entityRuns;
    uint8_t *base = reinterpret_cast<uint8_t *>(ent);
    for (int i = 0; i < entityRuns.count; ++i)
    {
        const ReleaseRun &run = entityRuns.runs[i];
        uint8_t *first = base + run.offset;
        if (AllZero(first, run.bytes))
            continue;
        if (run.kind == REF_SCRIPT_STRING)
        {
            for (int field = 0; field < run.count; ++field)
            {
                ScrStringId id;
                memcpy(&id, first + field * sizeof(id), sizeof(id));
                if (!id)
                    continue;
                Scr_ReleaseString(id, SCRIPTINSTANCE_SERVER);
                memset(first + field * sizeof(id), 0, sizeof(id));
            }
            continue;
        }
        const int size = run.bytes / run.count;
        for (int field = 0; field < run.count; ++field)
            ReleaseField(run.kind, first + field * size);
    }
}
