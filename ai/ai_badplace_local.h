// The bad places' slots, their fire queue and the links each one marked.
#pragma once

#include "ai/ai.h"

struct PathLink;

// The links a bad place marked, remembered so that its removal takes back
// exactly those marks, whatever moved or changed since. Chunks of a fixed
// pool, chained per slot.
enum
{
    BADPLACE_MARK_CHUNK_LINKS = 62,
    BADPLACE_MARK_CHUNKS = 4096,
    BADPLACE_MARK_NONE = -1,
};
struct BadPlaceMarkChunk
{
    int32_t next;
    int32_t count;
    uint32_t links[BADPLACE_MARK_CHUNK_LINKS];   // indices into the level's link array
};
static_assert(sizeof(BadPlaceMarkChunk) == 256, "BadPlaceMarkChunk layout");

struct BadPlaceQueued
{
    BadPlaceParms parms;
    uint16_t name;
    int durationMs;
    int teamMask;
    int shape;
};

struct BadPlaceState
{
    BadPlace slots[BADPLACE_MAX];
    bool pendingRemoval[BADPLACE_MAX];
    int32_t firstChunk[BADPLACE_MAX];   // BADPLACE_MARK_NONE when it marked nothing
    BadPlaceQueued queue[BADPLACE_QUEUE_MAX];
    int queueCount;
    BadPlaceMarkChunk chunks[BADPLACE_MARK_CHUNKS];
    int32_t freeChunk;                  // head of the free chunks
    bool chunksReady;
    bool poolFullWarned;
};
extern BadPlaceState g_badPlaces;

// Marking (+1 on each covered link for each team of the mask, remembered)
// and unmarking (-1 on exactly the remembered links).
void Badplace_Mark(int slot);
void Badplace_Unmark(int slot);
void Badplace_ResetMarks();   // forgets every remembered link, leaving the links alone
// Drops every slot and the queue without releasing names or marks: for a
// graph and a string table that are already gone.
void Badplace_Forget();
// The sector's centroid, the point from which a marked link must not lead away.
Vec3 Badplace_ArcCentroid(const BadPlaceArc &arc);
bool Badplace_PointInArc(const BadPlaceArc &arc, const Vec3 &point);
bool Badplace_BoxTouchesVolume(GameEntity *volume, const Vec3 &mins, const Vec3 &maxs);
// The "ai_showBadPlaces" view of one live bad place, for this frame.
void Badplace_Draw(const BadPlace &bp);
