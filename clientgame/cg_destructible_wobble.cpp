// Bones of destructible pieces that shake when hit: each hit adds angular
// velocity about the bone's axes, which springs back and dies away until the
// bone settles. 32 rows of up to 32 bones, one row per destructible.
#include "clientgame/cg_destructible_local.h"

#include <string.h>

#include "physics/physics.h"

namespace
{
// Each hit adds angular velocity to the struck piece's bone, and a damped spring then turns that
// into an offset frame by frame until the bone settles. A record holds the number of its row in
// s_rows plus one, with 0 for no row. A row is free exactly when its count is 0, so both must be
// cleared together. The skeleton side reads the offset by bone and turns the bone's axes by it.
constexpr float kExplosiveWobbleScale = 10.0f;
constexpr float kBulletWobbleScale = 1.4f;
// Compared with squared lengths, so a bone settles below 0.01 in both offset and velocity.
constexpr float kSettledSq = 0.0001f;
const Vec3 kBurnWobble = {0.75f, 0.0f, 1.5f};

CgBoneWobbleRow s_rows[CG_BONE_WOBBLE_ROWS];

// Gives the record's own row or claims the first empty one, null when all are taken. The claim
// only holds once EntryOf has added an entry, since an empty row still counts as free.
CgBoneWobbleRow *RowOf(Destructible *record)
{
    if (record->boneRow)
        return &s_rows[record->boneRow - 1];
    for (int i = 0; i < CG_BONE_WOBBLE_ROWS; ++i)
    {
        if (s_rows[i].count)
            continue;
        record->boneRow = (uint8_t)(i + 1);
        return &s_rows[i];
    }
    return nullptr;
}

// A bone has one entry in its row, so repeated hits add up there and keep the piece and base
// rotation of the first hit.
CgBoneWobbleEntry *EntryOf(CgBoneWobbleRow *row, uint16_t bone, int piece, const Axis3 &axis)
{
    for (int i = 0; i < row->count; ++i)
        if (row->entries[i].bone == bone)
            return &row->entries[i];
    if (row->count >= CG_BONE_WOBBLE_ENTRIES)
        return nullptr;
    CgBoneWobbleEntry *entry = &row->entries[row->count++];
    // The slot may still hold a settled entry, because removal only lowers the count.
    memset(entry, 0, sizeof(*entry));
    entry->bone = bone;
    entry->piece = (uint16_t)piece;
    AxisToQuat(axis, entry->baseRotation);
    return entry;
}

bool IsExplosion(int meansOfDeath)
{
    return meansOfDeath == MOD_GRENADE_SPLASH || meansOfDeath == MOD_PROJECTILE_SPLASH ||
           meansOfDeath == MOD_EXPLOSIVE || meansOfDeath == MOD_BURNED;
}

// One frame of an entry's spring; true once it has settled.
bool Integrate(CgBoneWobbleEntry *entry, const PhysConstraint &shake, float dt)
{
    for (int i = 0; i < 3; ++i)
    {
        float &v = entry->velocity[i];
        float &offset = entry->offset[i];
        // Velocity changes first and the offset then moves by the new value. With power 100, damp
        // 5 and dt 0.01, velocity 10 at offset 0 becomes 9.5 and the offset 0.095.
        v -= offset * shake.power * dt;
        v -= v * shake.damp * dt;
        offset += v * dt;
    }
    // Both must be small: a bone swinging through its rest pose has almost no offset but is still
    // moving.
    return Vec3LengthSq(entry->offset) < kSettledSq && Vec3LengthSq(entry->velocity) < kSettledSq;
}
}   // namespace

// The piece must be a valid index of the record's definition, as it is used unchecked.
void CG_DestructibleWobbleHit(Destructible *record, int piece, const Vec3 &point, const Vec3 &dir, int meansOfDeath)
{
    const DestructiblePiece &def = record->def->pieces[piece];
    const PhysConstraint *shake = CG_DestructiblePieceConstraint(def, PHYS_CONSTRAINT_FAKE_SHAKE);
    if (!shake || !def.attachBone)
        return;
    Vec3 boneOrigin;
    Axis3 axis;
    if (!CG_GetDestructibleBone(record->localClientNum, record->entityNum, def.attachBone, &boneOrigin, &axis))
        return;
    CgBoneWobbleRow *row = RowOf(record);
    if (!row)
        return;
    CgBoneWobbleEntry *entry = EntryOf(row, def.attachBone, piece, axis);
    if (!entry)
        return;
    // Burning has no direction, so it adds a fixed push that ignores the point and the piece's
    // shake scale.
    if (meansOfDeath == MOD_BURNED)
    {
        entry->velocity = Vec3Add(entry->velocity, kBurnWobble);
        return;
    }
    Vec3 origin, angles;
    bool vehicle;
    CG_GetDestructibleEntityPose(record->localClientNum, record->entityNum, &origin, &angles, &vehicle);
    // The lever arm runs from the entity's origin, not the bone's. A point 10 along x hit along y
    // gives a torque of 10 about z; with world-aligned axes and shake scale 1 a bullet adds 14.
    const Vec3 torque = Vec3Cross(Vec3Sub(point, origin), dir);
    const float scale = IsExplosion(meansOfDeath) ? kExplosiveWobbleScale : kBulletWobbleScale;
    for (int i = 0; i < 3; ++i)
        entry->velocity[i] += Vec3Dot(torque, axis[i]) * shake->shakeScale[i] * scale;
}

void CG_DestructibleWobbleFrame(int msec)
{
    const float dt = (float)msec * 0.001f;
    for (Destructible &record : g_clientDestructibles.records)
    {
        if (record.entityNum == ENTITYNUM_NONE || !record.boneRow)
            continue;
        CgBoneWobbleRow &row = s_rows[record.boneRow - 1];
        // The index only advances past an entry that stays; a removed one is replaced by the last,
        // which must be integrated at the same index.
        for (int i = 0; i < row.count;)
        {
            CgBoneWobbleEntry &entry = row.entries[i];
            const PhysConstraint *shake =
                record.def && entry.piece < record.def->numPieces
                    ? CG_DestructiblePieceConstraint(record.def->pieces[entry.piece], PHYS_CONSTRAINT_FAKE_SHAKE)
                    : nullptr;
            if (shake && !Integrate(&entry, *shake, dt))
            {
                ++i;
                continue;
            }
            entry = row.entries[--row.count];
        }
        if (!row.count)
            record.boneRow = 0;
    }
}

// Must run before a record is given up, since the frame loop skips records without an entity and
// would leave their row taken.
void CG_DestructibleFreeBoneRow(Destructible *record)
{
    if (record->boneRow)
        s_rows[record->boneRow - 1].count = 0;
    record->boneRow = 0;
}

// The pointer leads into the shared rows, where a later frame may move or drop the entry, so it is
// not to be kept.
const CgBoneWobbleEntry *CG_DestructibleBoneWobble(const Destructible *record, uint16_t bone)
{
    if (!record->boneRow)
        return nullptr;
    const CgBoneWobbleRow &row = s_rows[record->boneRow - 1];
    for (int i = 0; i < row.count; ++i)
        if (row.entries[i].bone == bone)
            return &row.entries[i];
    return nullptr;
}

bool CG_DestructibleWobbleBoneAxis(const Destructible *record, uint16_t bone, Axis3 *axis)
{
    const CgBoneWobbleEntry *entry = CG_DestructibleBoneWobble(record, bone);
    if (!entry)
        return false;
    // Offsets about forward, left and up are roll, pitch and yaw; the turn
    // is in the bone's own frame, before its world axes.
    Axis3 turn, world;
    AnglesToAxis(Vec3{entry->offset.y, entry->offset.z, entry->offset.x}, turn);
    MatrixMultiply(turn, *axis, world);
    *axis = world;
    return true;
}

void CG_ResetDestructibleWobble()
{
    memset(s_rows, 0, sizeof(s_rows));
}
