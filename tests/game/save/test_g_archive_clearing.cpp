// The clearing before a load: freeing the level's actors one by one skips
// the threat updates each free asks of the actors still waiting to be freed.
// A load with that skip and one after frees that make every update must
// leave the same game: the same random sequence, the same bytes saved
// again, and the same next frames.
#include "tests/game/save/g_archive_fixture.h"

#include <vector>

#include "core/dvar.h"

namespace archivetest
{
namespace
{
const int kFirstExtraActor = 2;
const int kExtraActors = 8;
const int kFirstExtraEnt = 100;
const int kFrames = 6;

int g_eventsRaised;
void CountEvent(GameEntity *, int, int, const float *, const float *)
{
    ++g_eventsRaised;
}

// Soldiers on both sides, each seeing every soldier of the other team and
// holding one of them as its enemy for over a second: every free leaves the
// others a new enemy to choose, and each choice raises an event.
void AddSoldiersWhoSeeEachOther()
{
    for (int slot = kFirstExtraActor; slot < kFirstExtraActor + kExtraActors; ++slot)
    {
        const int team = (slot & 1) ? SENTIENT_TEAM_ALLIES : SENTIENT_TEAM_AXIS;
        BuildActor(slot, kFirstExtraEnt + slot, team, Vec3{slot * 40.0f, team == SENTIENT_TEAM_AXIS ? 0.0f : 300.0f, 0});
    }
    for (Actor &actor : g_actors)
    {
        if (!actor.inUse)
            continue;
        const int team = actor.sentient->team;
        for (int s = 0; s < kFirstExtraActor + kExtraActors; ++s)
        {
            Sentient &other = g_sentients[s];
            if (!other.inUse || other.team == team || other.team == SENTIENT_TEAM_DEAD)
                continue;
            ActorSentientInfo &info = actor.sentientInfo[s];
            info.lastKnownTime = level.time - 20;
            info.lastVisibleTime = level.time - 20;
            info.lastKnownPos = other.ent->currentOrigin;
            if (!EntHandle_GetEnt(&actor.sentient->enemy))
                Sentient_SetEnemy(actor.sentient, other.ent, false);
        }
        actor.sentient->enemyAcquiredTime = level.time - 1500;
        actor.nextThreatUpdate = 0;
    }
}

// What a load leaves and what the next frames make of it.
struct Outcome
{
    int eventsWhileLoading;
    uint32_t seedAfterLoad;
    std::vector<uint8_t> savedAfterLoad;
    std::vector<uint32_t> frames;   // per frame: the seed, then each actor's enemy
    std::vector<uint8_t> savedAfterFrames;
};

// A frame of what the loaded actors decide that draws on the game's
// sequence: the enemy choice and the bad-place test.
void RunFrames(Outcome *out)
{
    for (int f = 0; f < kFrames; ++f)
    {
        level.time += 50;
        for (Actor &actor : g_actors)
        {
            if (!actor.inUse)
                continue;
            Actor_UpdateThreat(&actor);
            Actor_IsInBadPlace(&actor);
        }
        out->frames.push_back(G_GetRandomSeed());
        for (const Actor &actor : g_actors)
        {
            const GameEntity *enemy = actor.inUse ? Actor_GetEnemyEntity(&actor) : nullptr;
            out->frames.push_back(enemy ? (uint32_t)enemy->s.number : 0xffffffffu);
        }
    }
}

Outcome LoadAndPlay(const std::vector<uint8_t> &image, bool freeFirst)
{
    Outcome out{};
    EXPECT_EQ(-1, LoadImage(image).code);   // the saved level again, whatever ran before
    G_SetRandomSeed(77);
    g_eventsRaised = 0;
    Actor_SetEventWatcher(CountEvent);
    if (freeFirst)
        G_FreeEntities();   // the plain frees, each making the others' threat updates
    EXPECT_EQ(-1, LoadImage(image).code);
    Actor_SetEventWatcher(nullptr);
    out.eventsWhileLoading = g_eventsRaised;
    out.seedAfterLoad = G_GetRandomSeed();
    out.savedAfterLoad = Save();
    RunFrames(&out);
    out.savedAfterFrames = Save();
    return out;
}
} // namespace

TEST_F(ArchiveTest, ALoadsClearingWithoutTheFreedActorsThreatUpdatesLeavesTheSameGame)
{
    const Dvar *interval = Dvar_FindVar("ai_threatUpdateInterval");
    if (!interval)
        interval = Dvar_RegisterInt("ai_threatUpdateInterval", 0, 0, 100000, 0, "test");
    Dvar_SetInt(interval, 0, DVAR_SOURCE_INTERNAL);   // every update scores in full
    BuildLevel();
    AddSoldiersWhoSeeEachOther();
    const std::vector<uint8_t> image = Save();
    ASSERT_FALSE(image.empty());

    const Outcome plain = LoadAndPlay(image, true);
    const Outcome skipped = LoadAndPlay(image, false);
    // The plain frees come after a load: the skip ended with the load's own.
    EXPECT_GT(plain.eventsWhileLoading, 0) << "the plain frees made threat updates that chose enemies";
    EXPECT_EQ(0, skipped.eventsWhileLoading);
    EXPECT_EQ(77u, plain.seedAfterLoad) << "the updates draw nothing of the game's sequence";
    EXPECT_EQ(plain.seedAfterLoad, skipped.seedAfterLoad);
    ASSERT_FALSE(plain.savedAfterLoad.empty());
    EXPECT_TRUE(plain.savedAfterLoad == image);
    EXPECT_TRUE(plain.savedAfterLoad == skipped.savedAfterLoad);
    EXPECT_EQ(plain.frames, skipped.frames);
    EXPECT_NE(77u, plain.frames[0]) << "the frames draw on the sequence";
    ASSERT_FALSE(plain.savedAfterFrames.empty());
    EXPECT_TRUE(plain.savedAfterFrames == skipped.savedAfterFrames);
    EXPECT_FALSE(plain.savedAfterFrames == image) << "the frames changed the game";
}

} // namespace archivetest
