// Areas that hurt every entity inside them at an interval until their end
// time (burning ground, gas). A record is free once the level time reaches
// its end time; the count is one past the highest record that may be live.
#include <string.h>

#include "core/core.h"
#include "game/g_frame.h"
#include "game/g_init_seams.h"

namespace
{
enum
{
    TIMED_RADIUS_DAMAGE_FLAGS = 1,
};

// The end time itself no longer counts, so a record ending at 5000 is free at 5000, and a zeroed
// record is free from level time 0.
bool G_TimedRadiusDamageLive(const TimedRadiusDamage &record)
{
    return level.time < record.endTime;
}

// Drops free records from the tail only. With live records at 0 and 3 the count stays 4, and the
// free slots between them are reused by G_AddTimedRadiusDamage.
void G_ShrinkTimedRadiusDamageCount()
{
    int count = g_timedRadiusDamageCount;
    while (count > 0 && !G_TimedRadiusDamageLive(g_timedRadiusDamage[count - 1]))
        --count;
    g_timedRadiusDamageCount = count;
}

// A saved list that cannot be this program's is refused as a corrupt file.
bool G_RefuseTimedRadiusDamageBlock(MemoryFile *file, int count)
{
    file->hasError = true;
    if (file->errorIsFatal)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Saved game has %d timed radius damage records; at most %d fit", count,
                  (int)MAX_TIMED_RADIUS_DAMAGE);
    Com_PrintError(CON_CHANNEL_FILES, "Saved game has %d timed radius damage records; at most %d fit\n", count,
                   (int)MAX_TIMED_RADIUS_DAMAGE);
    return false;
}
}   // namespace

void G_ClearTimedRadiusDamage()
{
    memset(g_timedRadiusDamage, 0, sizeof(g_timedRadiusDamage));
    g_timedRadiusDamageCount = 0;
}

// Takes the first free slot. When all are live the new area is dropped without a message, and
// nothing is added while no server runs.
void G_AddTimedRadiusDamage(const Vec3 &origin, float radius, int damage, float intervalSeconds, float durationSeconds,
                            int meansOfDeath)
{
    if (!Dvar_GetBool("sv_running"))
        return;
    for (int i = 0; i < MAX_TIMED_RADIUS_DAMAGE; ++i)
    {
        TimedRadiusDamage &record = g_timedRadiusDamage[i];
        if (G_TimedRadiusDamageLive(record))
            continue;
        record.origin = origin;
        record.endTime = ClampedIntSum(level.time, (int)(durationSeconds * 1000.0f));
        // Squared once here so that the distance test needs no square root.
        record.radiusSquared = radius * radius;
        record.damage = damage;
        record.interval = (int)(intervalSeconds * 1000.0f);
        record.meansOfDeath = meansOfDeath;
        record.spare = -1;
        if (i >= g_timedRadiusDamageCount)
            g_timedRadiusDamageCount = i + 1;
        return;
    }
}

// One timer per entity covers all areas. Overlapping areas all hurt it in the same pass, and the
// last one in the list sets the wait: intervals of 500 and then 1000 give 1000.
void G_ApplyTimedRadiusDamage(GameEntity *ent)
{
    if (level.time < ent->nextTimedRadiusDamageTime)
        return;
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < g_timedRadiusDamageCount; ++i)
    {
        const TimedRadiusDamage &record = g_timedRadiusDamage[i];
        if (!G_TimedRadiusDamageLive(record))
            continue;
        const float dx = ent->currentOrigin.x - record.origin.x;
        const float dy = ent->currentOrigin.y - record.origin.y;
        const float dz = ent->currentOrigin.z - record.origin.z;
        if (dx * dx + dy * dy + dz * dz > record.radiusSquared)
            continue;
        // Written before the damage, since G_Damage may free the entity.
        ent->nextTimedRadiusDamageTime = ClampedIntSum(level.time, record.interval);
        G_Damage(ent, nullptr, nullptr, &zero.x, &zero.x, record.damage, TIMED_RADIUS_DAMAGE_FLAGS, record.meansOfDeath,
                 -1, 0, 0, 0);
        // A freed entity must not be hurt by the remaining records.
        if (!ent->inUse)
            break;
    }
    G_ShrinkTimedRadiusDamageCount();
}

bool G_LoadTimedRadiusDamage(MemoryFile *file)
{
    if (file->isWriting)
    {
        G_ArchiveTimedRadiusDamage(file);
        return true;
    }
    const int count = MemFile_ReadInt(file);
    if (file->hasError)
        return false;
    // Checked before the count sizes the read into the fixed array.
    if (count < 0 || count > MAX_TIMED_RADIUS_DAMAGE)
        return G_RefuseTimedRadiusDamageBlock(file, count);
    // Read whole before anything is kept, so that a short block changes nothing.
    static TimedRadiusDamage loaded[MAX_TIMED_RADIUS_DAMAGE];
    MemFile_ReadData(file, count * (int)sizeof(TimedRadiusDamage), loaded);
    if (file->hasError)
        return false;
    // Clears the whole array first, so slots past the loaded count are free.
    memset(g_timedRadiusDamage, 0, sizeof(g_timedRadiusDamage));
    memcpy(g_timedRadiusDamage, loaded, (size_t)count * sizeof(TimedRadiusDamage));
    g_timedRadiusDamageCount = count;
    return true;
}

// Loading and saving each hand over to the other when the file runs the opposite way; the
// isWriting tests keep them from calling each other endlessly.
void G_ArchiveTimedRadiusDamage(MemoryFile *file)
{
    if (!file->isWriting)
    {
        G_LoadTimedRadiusDamage(file);
        return;
    }
    // The count goes before the records, because loading needs it to know how many bytes follow.
    MemFile_WriteData(file, (int)sizeof(int), &g_timedRadiusDamageCount);
    MemFile_WriteData(file, g_timedRadiusDamageCount * (int)sizeof(TimedRadiusDamage), g_timedRadiusDamage);
}
