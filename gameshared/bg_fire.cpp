// The fire manager: a burn map of 384-unit cells of 16 x 16 sub-cells over
// the level, up to 256 fires that pass three timed stages and spread to
// burnable neighbours with the wind, and four directional ambient sounds.
#include <math.h>
#include <string.h>

#include "collision/collision.h"
#include "core/core.h"
#include "gameshared/bg_fire_local.h"

// Ties a bitmap of ground that has already burned to a fixed table of records for the fires still
// running, both in one global state. A start sets the ground's bit and takes a free record; the
// periodic update moves due records on a stage, and the step into the second stage tries to start
// fires on neighbouring ground through the same start function. The bit outlives its record, so
// burned ground refuses a new fire until the bit is cleared. Registration of the dvars has to come
// before the first start, then set-up once per level. Cell -1 marks a free record, and a null burn
// map means the level has no fires.
FireManager fireMgr;

namespace
{
// Null until FireMgr_RegisterDvars has run. The start delay and the stage changes read the burn
// times directly, so registration must come first.
const Dvar *fire_stage1_burn_time;
const Dvar *fire_stage2_burn_time;
const Dvar *fire_stage3_burn_time;
const Dvar *fire_spread_probability;
const Dvar *DebugFireManager;

// Looked up by name at each call, so a dvar registered late is still found; one that does not
// exist counts as off.
bool FireMgr_DvarSet(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    return dvar && dvar->current.integer != 0;
}

// Either dvar turns off scorch marks and charring when a fire starts. The burn bit, effect, record
// and damage do not depend on it.
bool FireMgr_WorldMarksBurned()
{
    return !FireMgr_DvarSet("zombiemode") && !FireMgr_DvarSet("burnZombieTerrain");
}

// A float cell coordinate as an index in 0 .. count - 1; NaN lands on 0.
int FireMgr_ClampIndex(float value, int count)
{
    if (!(value >= 0.0f))
        return 0;
    // Compared as floats before the cast, because converting a float too large for an int is
    // undefined. With count 16, 15.0 and above give 15. A count of 0 would give -1 for values from
    // 0 up, so callers of FireMgr_GetCell test the burn map first.
    if (value >= (float)(count - 1))
        return count - 1;
    return (int)value;
}

bool FireMgr_BitSet(const uint8_t *mask, int subX, int subY)
{
    // Two bytes a row, the leftmost sub-cell in the highest bit: subX 10, subY 3 is byte 7, mask
    // 0x20. The burn map and the world's burnable bitmaps share this layout, and the places that
    // set or clear a bit must match it.
    return (mask[subY * 2 + (subX >> 3)] & (0x80 >> (subX & 7))) != 0;
}

uint8_t *FireMgr_CellBits(int cell)
{
    return fireMgr.burnMap + (size_t)cell * FIRE_CELL_BYTES;
}

// The reverse of FireMgr_GetCell: cells run row by row, and 12 is half a sub-cell, so subX 2 of
// column 0 lies at originX + 60. It divides by cellsAcross and so needs a map.
Vec3 FireMgr_SubCellCentre(int cell, int subX, int subY, float z)
{
    int cx = cell % fireMgr.cellsAcross;
    int cy = cell / fireMgr.cellsAcross;
    return Vec3{fireMgr.originX + (float)(cx * FIRE_CELL_SIZE + subX * FIRE_SUBCELL_SIZE) + 12.0f,
                fireMgr.originY + (float)(cy * FIRE_CELL_SIZE + subY * FIRE_SUBCELL_SIZE) + 12.0f, z};
}

// Searches 100 units up and down only, which also limits spreading: a neighbour whose ground is
// farther above or below does not catch.
bool FireMgr_GroundNear(const Vec3 &point, Vec3 *ground)
{
    return FireMgr_TraceGround(Vec3{point.x, point.y, point.z + 100.0f}, Vec3{point.x, point.y, point.z - 100.0f},
                               ground);
}

// After a load or a reset: every burned sub-cell with ground below is charred
// again. The height of a cell's ground is not kept, so the search starts well
// above the world.
void FireMgr_RecharWorld()
{
    // Without a map cellCount is 0 and nothing happens.
    for (int cell = 0; cell < fireMgr.cellCount; ++cell)
    {
        const uint8_t *bits = FireMgr_CellBits(cell);
        for (int subY = 0; subY < FIRE_SUBCELLS; ++subY)
        {
            for (int subX = 0; subX < FIRE_SUBCELLS; ++subX)
            {
                if (!FireMgr_BitSet(bits, subX, subY))
                    continue;
                Vec3 top = FireMgr_SubCellCentre(cell, subX, subY, 65536.0f);
                Vec3 ground;
                if (FireMgr_TraceGround(top, Vec3{top.x, top.y, -65536.0f}, &ground))
                    FireMgr_CharWorld(ground, false);
            }
        }
    }
}

void FireMgr_FreeAllFires()
{
    // Zeroed records alone would read as fires in cell 0, so each one must also be marked free.
    memset(fireMgr.fires, 0, sizeof(fireMgr.fires));
    for (FireRecord &fire : fireMgr.fires)
        fire.cell = -1;
}

// The start delay: a draw modulo half the three stage times, 0 when that
// half is 0.
int FireMgr_StartDelay()
{
    // Drawn before the test, so the shared generator advances even when the delay is 0. With the
    // default times 3000, 0 and 0 the half is 1500, and a non-negative draw gives 0 to 1499 ms.
    int draw = FireMgr_Random();
    int half = (fire_stage1_burn_time->current.integer + fire_stage2_burn_time->current.integer +
                fire_stage3_burn_time->current.integer) /
               2;
    return half > 0 ? draw % half : 0;
}
}   // namespace

void FireMgr_RegisterDvars()
{
    const uint16_t saved = 0x1000;
    fire_stage1_burn_time = Dvar_RegisterInt("fire_stage1_burn_time", 3000, 0, 60000, saved,
                                             "the duration in ms that the smoldering pre burn phase will last");
    fire_stage2_burn_time = Dvar_RegisterInt("fire_stage2_burn_time", 0, 0, 60000, saved,
                                             "the duration in ms that the active burn phase will last");
    fire_stage3_burn_time = Dvar_RegisterInt("fire_stage3_burn_time", 0, 0, 60000, saved,
                                             "the duration in ms that the smoldering post burn phase will last");
    fire_spread_probability = Dvar_RegisterFloat("fire_spread_probability", 0.2f, 0.0f, 1.0f, saved,
                                                 "the probability that the fire will spread (rerolled each time tick)");
    // The pointers to the three damage dvars are not kept, as nothing in the fire logic here reads
    // them.
    Dvar_RegisterInt("fire_world_damage", 5, 0, 10000, saved,
                     "the amount of damage to apply from a damage volume caused by world fire");
    Dvar_RegisterFloat("fire_world_damage_rate", 1.0f, 0.0f, 100.0f, saved,
                       "the number of seconds interval over which wolrd fire damage is applied");
    Dvar_RegisterFloat("fire_world_damage_duration", 5.0f, 0.0f, 100.0f, saved,
                       "the number of seconds over which world fire damage is applied");
    DebugFireManager = Dvar_RegisterBool("DebugFireManager", false, 0x80, "Display fire manager cell information.");
}

void FireMgr_SetUpMap(const float mins[2], const float maxs[2], const ComWorldRecord *world)
{
    // Cleared first, so that each early return below leaves a consistent state without a map,
    // which the other functions recognise by the null burnMap or the zero cellCount.
    fireMgr.world = world;
    fireMgr.burnMap = nullptr;
    fireMgr.burnableIndex = nullptr;
    fireMgr.cellCount = 0;
    fireMgr.cellsAcross = 0;
    fireMgr.cellsDown = 0;
    // The negated comparisons also turn away bounds that are NaN.
    if (!world || !world->burnCellCount || !(maxs[0] >= mins[0]) || !(maxs[1] >= mins[1]))
        return;
    // The map starts on the 384-unit grid below the level's lower corner so
    // that its cells are the compiled map's burnable cells.
    double cornerX = floor((double)mins[0] / FIRE_CELL_SIZE);
    double cornerY = floor((double)mins[1] / FIRE_CELL_SIZE);
    // The 1 counts the cell holding the upper bound. For mins -100 and maxs 800 the corner is -1
    // and the upper cell 2, which makes 4 cells from -384 to 1152.
    double across = floor((double)maxs[0] / FIRE_CELL_SIZE) - cornerX + 1.0;
    double down = floor((double)maxs[1] / FIRE_CELL_SIZE) - cornerY + 1.0;
    if (!(across >= 1.0 && down >= 1.0 && fabs(cornerX) < 1e7 && fabs(cornerY) < 1e7))
        return;
    // 1048576 / 32 = 32768 cells, the same limit that sizes the load buffer in FireMgr_LoadGame.
    const double maxCells = FIRE_MAP_MAX_BYTES / FIRE_CELL_BYTES;
    // Shrinking the longer side a cell at a time passes through every side
    // longer than the map holds, so such a side starts one cell over it: the
    // cells kept are the same, and bounds far past any level end within twice
    // that many passes (a side of 2^54 cells or more would never move).
    across = fmin(across, maxCells + 1.0);
    down = fmin(down, maxCells + 1.0);
    while (across * down > maxCells)
    {
        Com_PrintWarning(CON_CHANNEL_FX,
                         "WARNING!  Map too large for complete burn map coverage.  reducing burn map size\n");
        // Taking from the longer side keeps the map near square: 200 x 200 ends at 181 x 181, or
        // 32761 cells. The origin stays, so the cells lost are those at the upper x and y ends.
        if (across >= down)
            across -= 1.0;
        else
            down -= 1.0;
    }
    fireMgr.originX = (float)(cornerX * FIRE_CELL_SIZE);
    fireMgr.originY = (float)(cornerY * FIRE_CELL_SIZE);
    fireMgr.cellsAcross = (int)across;
    fireMgr.cellsDown = (int)down;
    fireMgr.cellCount = fireMgr.cellsAcross * fireMgr.cellsDown;
    // Both blocks belong to the level's hunk and are not freed here; FireMgr_Shutdown only forgets
    // the pointers.
    fireMgr.burnMap = (uint8_t *)Hunk_AllocLowAlign(4, fireMgr.cellCount * FIRE_CELL_BYTES);
    fireMgr.burnableIndex = (int32_t *)Hunk_AllocLowAlign(4, fireMgr.cellCount * (int)sizeof(int32_t));
    // 0 is a valid index into the world's burnable cells, so "none" has to be -1.
    for (int i = 0; i < fireMgr.cellCount; ++i)
        fireMgr.burnableIndex[i] = -1;
    for (uint32_t i = 0; i < world->burnCellCount; ++i)
    {
        // World cells are numbered from the world's origin, map cells from the corner: with a
        // corner of -1, world column 2 is map column 3. Cells cut off by a reduced map are
        // skipped, so their ground does not burn.
        int64_t cx = (int64_t)world->burnCells[i].column - (int64_t)cornerX;
        int64_t cy = (int64_t)world->burnCells[i].row - (int64_t)cornerY;
        if (cx >= 0 && cx < fireMgr.cellsAcross && cy >= 0 && cy < fireMgr.cellsDown)
            fireMgr.burnableIndex[cx + cy * fireMgr.cellsAcross] = (int32_t)i;
    }
}

void FireMgr_Init()
{
    // Lets FireMgr_Reset and FireMgr_LoadGame call this freely, and keeps a repeated call from
    // allocating the map on the hunk again.
    if (fireMgr.initialized)
        return;
    for (int i = 0; i < FIRE_EFFECT_COUNT; ++i)
        fireMgr.effects[i] = FireMgr_FindEffect(va("misc/fx_fire_manager%d", i + 1));
    fireMgr.flameEffects[0] = FireMgr_FindEffect("misc/fx_fire_fthrow_vert_short");
    fireMgr.flameEffects[1] = FireMgr_FindEffect("misc/fx_fire_fthrow_vert_short");
    float mins[3] = {0.0f, 0.0f, 0.0f};
    float maxs[3] = {0.0f, 0.0f, 0.0f};
    // Without a world in use the record is null, and FireMgr_SetUpMap then leaves the level
    // without a map.
    const ComWorldRecord *world = CM_IsWorldInUse() ? CM_GetWorldRecord() : nullptr;
    if (CM_IsCollisionMapInUse())
        CM_ModelBounds(0, mins, maxs);
    FireMgr_SetUpMap(mins, maxs, world);
    FireMgr_FreeAllFires();
    for (int &entity : fireMgr.soundEntities)
        entity = -1;
    fireMgr.lastUpdateTime = 0;
    fireMgr.lastFlameEffectTime = 0;
    fireMgr.initialized = true;
}

void FireMgr_Shutdown()
{
    // Zero is not "free" for records or "none" for sound entities, but with initialized false the
    // update and the sounds return before reading them, and the next FireMgr_Init sets both to -1.
    memset(&fireMgr, 0, sizeof(fireMgr));
}

void FireMgr_Reset()
{
    FireMgr_Init();
    if (fireMgr.burnMap)
        memset(fireMgr.burnMap, 0, (size_t)fireMgr.cellCount * FIRE_CELL_BYTES);
    FireMgr_FreeAllFires();
    FireMgr_RecharWorld();
}

void FireMgr_ResetClient(int)
{
    // Only the entity numbers are dropped, and FireMgr_UpdateSounds allocates new ones. Burn map
    // and fires stay, so the charring can be drawn again from the bits.
    for (int &entity : fireMgr.soundEntities)
        entity = -1;
    FireMgr_RecharWorld();
}

// Needs a burn map. Positions off the map land in the nearest edge cell and sub-cell. With originX
// -384, x = 100 is 1.26 cells in: column 1, and 0.26 x 16 gives subX 4, which covers 96 to 120.
void FireMgr_GetCell(const Vec3 &position, int *cell, int *subX, int *subY)
{
    float x = (position.x - fireMgr.originX) / FIRE_CELL_SIZE;
    float y = (position.y - fireMgr.originY) / FIRE_CELL_SIZE;
    int cx = FireMgr_ClampIndex(x, fireMgr.cellsAcross);
    int cy = FireMgr_ClampIndex(y, fireMgr.cellsDown);
    *cell = cx + cy * fireMgr.cellsAcross;
    *subX = FireMgr_ClampIndex((x - (float)cx) * FIRE_SUBCELLS, FIRE_SUBCELLS);
    *subY = FireMgr_ClampIndex((y - (float)cy) * FIRE_SUBCELLS, FIRE_SUBCELLS);
}

bool FireMgr_IsBurnable(const Vec3 &position)
{
    if (!fireMgr.burnMap)
        return false;
    float x = (position.x - fireMgr.originX) / FIRE_CELL_SIZE;
    float y = (position.y - fireMgr.originY) / FIRE_CELL_SIZE;
    // Ground past the map's cells is not burnable (unlike fires, which land on
    // the nearest edge cell).
    if (!(x >= 0.0f && y >= 0.0f && x < (float)fireMgr.cellsAcross && y < (float)fireMgr.cellsDown))
        return false;
    int cell, subX, subY;
    FireMgr_GetCell(position, &cell, &subX, &subY);
    int index = fireMgr.burnableIndex[cell];
    // Asks the compiled world, not the burn map: ground that has already burned still counts as
    // burnable, and it is FireMgr_StartFire that refuses it.
    return index >= 0 && FireMgr_BitSet(fireMgr.world->burnCells[index].bitmap, subX, subY);
}

void FireMgr_ClearExpiredBurnMark(const Vec3 &position)
{
    if (!fireMgr.burnMap)
        return;
    int cell, subX, subY;
    FireMgr_GetCell(position, &cell, &subX, &subY);
    // A mark stays while a record still burns on its sub-cell; clearing it then would let a second
    // fire start on the same spot. Free records hold cell -1 and cannot match.
    for (const FireRecord &fire : fireMgr.fires)
    {
        if (fire.cell == cell && fire.subX == subX && fire.subY == subY)
            return;
    }
    FireMgr_CellBits(cell)[subY * 2 + (subX >> 3)] &= (uint8_t) ~(0x80 >> (subX & 7));
}

void FireMgr_PlayFlameThrowerEffect(const Vec3 &position)
{
    int now = FireMgr_Time();
    // Limits the effect to one per period however often the flame thrower calls. The time is
    // stored even when the effect is missing.
    if (now - fireMgr.lastFlameEffectTime < FIRE_FLAME_EFFECT_PERIOD)
        return;
    fireMgr.lastFlameEffectTime = now;
    // Both handles hold the same effect; the draw keeps the generator's
    // sequence whichever is played.
    int which = (FireMgr_Random() & 0x20000) ? 1 : 0;
    if (fireMgr.flameEffects[which])
        FireMgr_PlayEffect(fireMgr.flameEffects[which], position, now);
}

bool FireMgr_StartFire(int localClient, const Vec3 &position, float spreadProbability, bool flameThrower)
{
    if (localClient != 0 || !fireMgr.burnMap)
        return false;
    int cell, subX, subY;
    FireMgr_GetCell(position, &cell, &subX, &subY);
    bool marksWorld = FireMgr_WorldMarksBurned();
    // Comes before the test for burned ground, so a refused start still leaves its scorch mark.
    if (marksWorld)
        FireMgr_AddScorchMark(position, flameThrower ? 60.0f : 24.0f);
    int delay = FireMgr_StartDelay();
    uint8_t *bits = FireMgr_CellBits(cell);
    if (FireMgr_BitSet(bits, subX, subY))
        return false;
    // Set before the effect is looked up: if that effect is missing, the start fails but the
    // ground stays burned and gets no record.
    bits[subY * 2 + (subX >> 3)] |= (uint8_t)(0x80 >> (subX & 7));
    int now = FireMgr_Time();
    EffectDef *effect = fireMgr.effects[FireMgr_Random() & 7];
    if (!effect)
        return false;
    FireMgr_PlayEffect(effect, position, now);
    if (marksWorld)
        FireMgr_CharWorld(position, true);
    // Exactly 1 is the marker for the dvar's value. Spreading passes on 0.85 of a fire's own
    // chance, so a chance of up to 1 does not hit the marker by accident.
    if (spreadProbability == 1.0f)
        spreadProbability = fire_spread_probability->current.value;
    // With all records taken the fire still shows its effect, marks the ground and does its
    // damage, and the function returns true, but it has no stages and does not spread.
    for (FireRecord &fire : fireMgr.fires)
    {
        if (fire.cell != -1)
            continue;
        fire.position[0] = position.x;
        fire.position[1] = position.y;
        fire.position[2] = position.z;
        fire.stage = 0;
        fire.nextTime = now + delay;
        fire.cell = cell;
        fire.spreadProbability = spreadProbability;
        fire.subX = (uint8_t)subX;
        fire.subY = (uint8_t)subY;
        fire.pad = 0;
        break;
    }
    // Damage and the bad place for the AI belong to the server, so they are made only when one
    // runs in this process.
    if (FireMgr_DvarSet("sv_running"))
    {
        FireMgr_AddDamage(position);
        Vec3 ground;
        if (FireMgr_GroundNear(position, &ground))
            FireMgr_QueueFireBadPlace(ground);
    }
    return true;
}

int FireMgr_SpreadNeighbours(const Vec3 &wind)
{
    float lengthSq = wind.x * wind.x + wind.y * wind.y + wind.z * wind.z;
    // A wind of length up to about 1.73, or one that is NaN, has no useful direction: all eight
    // neighbours are candidates. It also keeps the division below away from zero.
    if (!(lengthSq > 3.0f))
        return 0xff;
    // The vertical part counts in the length, so a mostly vertical wind brings d close to 0. A
    // wind of (10, 0, 0) gives d = 0 and the mask 4 | 16 | 128, the three neighbours on the +x
    // side.
    float d = wind.y / sqrtf(lengthSq);
    bool east = wind.x >= 0.0f;
    if (d > 0.67f)
        return 1 | 2 | 4;
    if (d > 0.33f)
        return east ? (2 | 4 | 16) : (1 | 2 | 8);
    if (d > -0.33f)
        return east ? (4 | 16 | 128) : (1 | 8 | 32);
    if (d > -0.66f)
        return east ? (16 | 64 | 128) : (8 | 32 | 64);
    return 32 | 64 | 128;
}

void FireMgr_Spread(const FireRecord *fire, const Vec3 &wind, int parent)
{
    // Probability 0 never spreads and 1 always does: the draw runs 0 .. 100.
    int roll = FireMgr_Random() % 101;
    // A chance of 0.2 passes for rolls 0 to 20, which is 21 of 101. One roll decides for all the
    // chosen neighbours together.
    if (!(fire->spreadProbability > 0.0f) || (float)roll > fire->spreadProbability * 100.0f)
        return;
    // One sub-cell away in each direction. The order is that of the bits from
    // FireMgr_SpreadNeighbours, bit i for entry i, so the two must change together.
    static const float offsets[8][2] = {{-24, -24}, {0, -24},  {24, -24}, {-24, 0},
                                        {24, 0},    {-24, 24}, {0, 24},   {24, 24}};
    int neighbours = FireMgr_SpreadNeighbours(wind);
    // Each generation is less likely to spread than its parent, 0.2 then 0.17 then 0.1445, which
    // lets a chain of fires die out.
    float probability = fire->spreadProbability * 0.85f;
    for (int i = 0; i < 8; ++i)
    {
        if (!(neighbours & (1 << i)))
            continue;
        Vec3 point = {fire->position[0] + offsets[i][0], fire->position[1] + offsets[i][1], fire->position[2]};
        Vec3 ground;
        // The order matters: the burnable test spares a ground trace, and the start must come
        // before the debug tests, or fires would spread only while debugging.
        if (FireMgr_IsBurnable(point) && FireMgr_GroundNear(point, &ground) &&
            FireMgr_StartFire(0, ground, probability, false) && DebugFireManager && DebugFireManager->current.enabled)
            Com_Printf(CON_CHANNEL_FX, "fire %d at (%.0f %.0f %.0f) spreads to (%.0f %.0f %.0f)\n", parent,
                       fire->position[0], fire->position[1], fire->position[2], ground.x, ground.y, ground.z);
    }
}

namespace
{
void FireMgr_DrawDebug(int localClient)
{
    Vec3 view;
    if (!FireMgr_ViewOrigin(localClient, &view))
        return;
    for (int cell = 0; cell < fireMgr.cellCount; ++cell)
    {
        Vec3 corner = FireMgr_SubCellCentre(cell, 0, 0, view.z);
        // Taking off 12 goes back from the sub-cell's centre to the cell's corner, from which the
        // 200-unit limit is measured. It keeps the 256 traces per cell to a few cells.
        float dx = corner.x - 12.0f - view.x;
        float dy = corner.y - 12.0f - view.y;
        if (dx * dx + dy * dy > 200.0f * 200.0f)
            continue;
        const uint8_t *bits = FireMgr_CellBits(cell);
        for (int subY = 0; subY < FIRE_SUBCELLS; ++subY)
        {
            for (int subX = 0; subX < FIRE_SUBCELLS; ++subX)
            {
                Vec3 point = FireMgr_SubCellCentre(cell, subX, subY, view.z);
                Vec3 ground;
                if (FireMgr_GroundNear(point, &ground))
                    FireMgr_DrawSubCell(ground, FireMgr_BitSet(bits, subX, subY));
            }
        }
    }
}
}   // namespace

void FireMgr_Update(int localClient)
{
    if (localClient != 0 || !fireMgr.initialized)
        return;
    int now = FireMgr_Time();
    if (now - fireMgr.lastUpdateTime < FIRE_UPDATE_PERIOD)
        return;
    fireMgr.lastUpdateTime = now;
    bool debug = DebugFireManager && DebugFireManager->current.enabled;
    for (int n = 0; n < FIRE_RECORD_COUNT; ++n)
    {
        FireRecord *fire = &fireMgr.fires[n];
        // A record moves on by one stage per update at most. With the default times, stages 2 and
        // 3 last 0 ms, yet each still takes an update of its own.
        if (fire->cell == -1 || now < fire->nextTime)
            continue;
        switch (fire->stage)
        {
        case 0:
            fire->stage = 1;
            // Added to the planned time, not to now, so that late updates do not lengthen a fire's
            // life.
            fire->nextTime += fire_stage1_burn_time->current.integer;
            break;
        case 1:
            fire->stage = 2;
            fire->nextTime += fire_stage2_burn_time->current.integer;
            // The stage is set before this call. New fires may take free records further on in
            // this loop, and one with a delay of 0 can then reach stage 1 in the same pass.
            // Records 16 apart use the same wind channel.
            FireMgr_Spread(fire, FireMgr_WindVector(n % 16), n);
            break;
        case 2:
            fire->stage = 3;
            fire->nextTime += fire_stage3_burn_time->current.integer;
            break;
        default:
            // Frees the record only; the burn bit stays and keeps the ground from catching again.
            fire->cell = -1;
            break;
        }
        if (debug)
            Com_Printf(CON_CHANNEL_FX, "fire %d at (%.0f %.0f %.0f): %s\n", n, fire->position[0], fire->position[1],
                       fire->position[2], fire->cell == -1 ? "out" : va("stage %d", fire->stage));
    }
    if (debug)
        FireMgr_DrawDebug(localClient);
}

void FireMgr_UpdateSounds(int localClient)
{
    Vec3 listener;
    if (!fireMgr.initialized || localClient < 0 || !FireMgr_ViewOrigin(localClient, &listener))
        return;
    static const float s = 0.70710678f;
    // Unit directions 45 degrees apart, opposite ones four slots apart.
    static const Vec3 axes[FIRE_SOUND_SLOTS] = {{1, 0, 0},  {s, s, 0},   {0, 1, 0},  {-s, s, 0},
                                                {-1, 0, 0}, {-s, -s, 0}, {0, -1, 0}, {s, -s, 0}};
    float sums[FIRE_SOUND_SLOTS] = {};
    for (const FireRecord &fire : fireMgr.fires)
    {
        if (fire.cell == -1)
            continue;
        Vec3 d = {fire.position[0] - listener.x, fire.position[1] - listener.y, fire.position[2] - listener.z};
        float distance = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
        if (!(distance <= 500.0f))
            continue;
        // 0.002 is 1 / 500, so the weight falls to 0 at the edge of the range: at 250 units the
        // falloff is 0.5 and the weight 0.25.
        float falloff = 1.0f - fminf(fmaxf(distance * 0.002f, 0.0f), 1.0f);
        float weight = falloff * falloff;
        // A fire exactly at the listener has no direction; its vector stays zero and it adds to no
        // slot.
        if (distance > 0.0f)
        {
            d.x /= distance;
            d.y /= distance;
            d.z /= distance;
        }
        // The dot product shares a fire among the directions it lies towards: one straight along
        // +x gives its full weight to slot 0 and about 0.71 of it to slots 1 and 7. Directions
        // facing away add nothing.
        for (int k = 0; k < FIRE_SOUND_SLOTS; ++k)
            sums[k] += fmaxf(0.0f, d.x * axes[k].x + d.y * axes[k].y + d.z * axes[k].z) * weight;
    }
    for (int k = 0; k < FIRE_SOUND_SLOTS; ++k)
    {
        int &entity = fireMgr.soundEntities[k];
        // Allocated on first use and kept. If none is to be had, the slot stays silent and the
        // next call tries again.
        if (entity < 0)
            entity = FireMgr_AllocSoundEntity(localClient);
        if (entity < 0)
            continue;
        // Summed weights of 4 reach full volume. One fire 250 units away, straight along an axis,
        // gives 0.25 x 0.25 = 0.0625.
        float volume = fminf(sums[k] * 0.25f, 1.0f);
        // Written as a negation so that a NaN volume stops the sound too.
        if (!(volume >= 0.0000152879f))
        {
            FireMgr_StopSound(entity);
            continue;
        }
        Vec3 place = {listener.x + axes[k].x * 128.0f, listener.y + axes[k].y * 128.0f, listener.z};
        Vec3 ground;
        if (FireMgr_GroundNear(place, &ground))
            place = Vec3{ground.x, ground.y, ground.z + 16.0f};
        // Only four aliases serve the eight slots, so opposite directions such as 0 and 4 play the
        // same one.
        FireMgr_PlaceSound(entity, place, va("fire_manager_%d", k % 4), volume);
    }
}

bool FireMgr_IsRecordSound(const FireRecord *fire, int cellCount)
{
    // The other fields of a free record do not matter, so they are not checked.
    if (fire->cell == -1)
        return true;
    return fire->cell >= 0 && fire->cell < cellCount && fire->subX < FIRE_SUBCELLS && fire->subY < FIRE_SUBCELLS &&
           fire->stage <= 3;
}

void FireMgr_SaveGame(MemoryFile *file)
{
    // A level without a map writes just a 0, which FireMgr_LoadGame expects from such a level.
    MemFile_AppendInt(file, fireMgr.burnMap ? fireMgr.cellCount : 0);
    if (!fireMgr.burnMap)
        return;
    MemFile_AppendBytes(file, fireMgr.cellCount * FIRE_CELL_BYTES, fireMgr.burnMap);
    MemFile_AppendBytes(file, FIRE_RECORDS_BYTES, fireMgr.fires);
}

void FireMgr_LoadGame(MemoryFile *file)
{
    // The level's own map must exist before its cell count can be compared with the saved one.
    FireMgr_Init();
    int count = MemFile_ReadInt(file);
    int levelCount = fireMgr.burnMap ? fireMgr.cellCount : 0;
    // These checks rely on the drop error not returning; otherwise the reads and copies below
    // would go on with refused data.
    if (file->hasError || count != levelCount)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Fire manager:  Load Game cell count doesn't match level cell count");
    if (!count)
        return;
    // Everything is read and checked before the live map and records change.
    static uint8_t map[FIRE_MAP_MAX_BYTES];
    // Static because the map buffer is 1 MB, too large for the stack. The count has matched the
    // level's by now, so it is at most 32768 cells and fits.
    static FireRecord fires[FIRE_RECORD_COUNT];
    MemFile_ReadData(file, count * FIRE_CELL_BYTES, map);
    MemFile_ReadData(file, FIRE_RECORDS_BYTES, fires);
    if (file->hasError)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Fire manager:  Load Game block is truncated");
    for (int i = 0; i < FIRE_RECORD_COUNT; ++i)
    {
        if (!FireMgr_IsRecordSound(&fires[i], count))
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Fire manager:  Load Game fire record %d is damaged", i);
    }
    memcpy(fireMgr.burnMap, map, (size_t)count * FIRE_CELL_BYTES);
    // The records hold nextTime as a point on the clock, not as time left, so they carry on as
    // planned only if the clock does too.
    memcpy(fireMgr.fires, fires, sizeof(fires));
    // Has to follow the copies, as it reads the live burn map.
    FireMgr_RecharWorld();
}

void FireMgr_SaveSoundEntities(MemoryFile *file)
{
    // Writes all eight numbers, -1 included, because the loader reads a fixed count.
    for (int entity : fireMgr.soundEntities)
        MemFile_AppendInt(file, entity);
}

void FireMgr_LoadSoundEntities(MemoryFile *file)
{
    int entities[FIRE_SOUND_SLOTS];
    // All eight are read before the error flag is tested, so a block that ends early resets each
    // slot to -1 instead of keeping a part of them.
    for (int &entity : entities)
        entity = MemFile_ReadInt(file);
    // An entity number outside the entity range is forgotten; the sound's
    // entity is made again when it is next needed.
    for (int k = 0; k < FIRE_SOUND_SLOTS; ++k)
        fireMgr.soundEntities[k] = !file->hasError && entities[k] >= 0 && entities[k] < 1024 ? entities[k] : -1;
}
