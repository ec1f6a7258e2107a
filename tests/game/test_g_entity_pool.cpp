// The entity pool: first-in, first-out reuse, the players' slots, use
// counts, the full pool, the order in which freeing an entity lets go of
// what hangs off it, and freeing a whole level.
#include "tests/game/g_pool_test_support.h"

#include "tests/support/actor_test_support.h"

#include "animation/animation.h"
#include "core/com_dobj.h"
#include "game/g_anim_cmds.h"
#include "game/g_phys_object_local.h"
#include "game/g_taglink.h"
#include "script/script.h"

using namespace gpooltest;

namespace
{
using EntityPoolTest = PoolTest;

TEST_F(EntityPoolTest, FreedSlotsComeBackFirstInFirstOut)
{
    // Slots 0 to 3 belong to the players, so the first spawn gives 4.
    for (int i = 4; i <= 8; ++i)
        ASSERT_EQ(i, G_Spawn()->s.number);
    // Freed as 7 then 5, so getting 7 back first rules out both a stack and a search for the
    // lowest free number, either of which would give 5.
    G_FreeEntity(&g_entities[7]);
    G_FreeEntity(&g_entities[5]);
    EXPECT_EQ(7, G_Spawn()->s.number);
    EXPECT_EQ(5, G_Spawn()->s.number);
    // Both ends have to be reset when the list runs empty, or the next free would be appended
    // behind an entity that is in use again.
    EXPECT_EQ(nullptr, level.firstFreeEnt);
    EXPECT_EQ(nullptr, level.lastFreeEnt);
    EXPECT_EQ(9, G_Spawn()->s.number) << "an emptied free list falls back to the next unused slot";
}

TEST_F(EntityPoolTest, PlayerSlotsNeverEnterTheFreeList)
{
    for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
    {
        // Spawning does not hand out player slots, so they are set up directly before being freed.
        G_InitGentity(&g_entities[i]);
        G_FreeEntity(&g_entities[i]);
        EXPECT_EQ(nullptr, level.firstFreeEnt) << i;
        // One use is counted by the set-up and one by the free, even though the slot does not go
        // on the list.
        EXPECT_EQ(2, g_entities[i].s.lerp.useCount) << i;
    }
    EXPECT_EQ(4, G_Spawn()->s.number);
}

TEST_F(EntityPoolTest, SpawnPreparesTheSlotAndFreeLeavesOnlyTheUseCount)
{
    level.time = 750;
    GameEntity *ent = G_Spawn();
    EXPECT_EQ(1, ent->inUse);
    EXPECT_EQ(scr_const.noclass, ent->classname);
    EXPECT_EQ(750, ent->birthtime);
    EXPECT_EQ(540.0f, ent->anglelerprate);
    EXPECT_EQ(1, ent->s.lerp.useCount);
    // Four player slots plus this first spawn; the count covers the slots up to the highest one
    // taken.
    EXPECT_EQ(5, level.num_entities);
    EXPECT_EQ(ent, SV_GentityNum(4)) << "the server is told where the pool is";

    // Counted while the entity holds its class name, so the free must lower it by exactly one.
    const unsigned noclassRefs = Refs(scr_const.noclass);
    ent->targetname = Str("door");
    ent->health = 40;
    G_FreeEntity(ent);
    EXPECT_EQ(noclassRefs - 1, Refs(scr_const.noclass));
    // Zeroed with memset because memcmp also compares padding bytes. Everything set above,
    // targetname and health included, must be gone, and the use count is the one value left
    // standing.
    GameEntity blank;
    memset(&blank, 0, sizeof(blank));
    blank.s.lerp.useCount = 2;
    EXPECT_EQ(0, memcmp(&blank, ent, sizeof(blank)));

    // A respawn keeps the count and a free adds one: round 0 goes 2 then 3, round 1 goes 3 then 4,
    // round 2 goes 4 then 5.
    for (int round = 0; round < 3; ++round)
    {
        GameEntity *again = G_Spawn();
        ASSERT_EQ(ent, again);
        EXPECT_EQ(2 + round, again->s.lerp.useCount) << "the count is kept across the respawn";
        G_FreeEntity(again);
        EXPECT_EQ(3 + round, ent->s.lerp.useCount);
    }
}

TEST_F(EntityPoolTest, FullPoolPrintsTheListThenEndsTheLevel)
{
    // With the four player slots, 1018 spawns take the count to 1022, which is the world's own
    // slot and must not be given out.
    for (int i = 0; i < 1018; ++i)
        G_Spawn();
    ASSERT_EQ(ENTITYNUM_WORLD, level.num_entities);
    // Cleared so that the list found below can come from the failing spawn alone.
    testconsole::g_console.clear();
    Raised raised = RaiseOf([] { G_Spawn(); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "G_Spawn: no free entities", raised.message);
    // The failed spawn must raise its error before it moves the count, which would otherwise run
    // into the world's slot.
    EXPECT_EQ(ENTITYNUM_WORLD, level.num_entities);
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("   4: Type: General, Class: noclass, origin:    0.0    0.0    0.0\n"));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("1021: Type: General, Class: noclass"));

    G_FreeEntity(&g_entities[600]);
    EXPECT_EQ(600, G_Spawn()->s.number) << "a freed slot still serves a full pool";
}

TEST_F(EntityPoolTest, EntityListNamesEventsModelsAndMissingClasses)
{
    GameEntity *carrier = G_Spawn();
    // An event entity carries its event number on top of ET_EVENTS; the list has to take the sum
    // apart to name the event.
    carrier->s.eType = ET_EVENTS + EV_BULLET_HIT;
    GameEntity *model = G_Spawn();
    Scr_ReplaceString(SCRIPTINSTANCE_SERVER, scr_const.script_model, &model->classname);
    model->s.eType = ET_SCRIPTMOVER;
    model->model = 3;
    model->currentOrigin = {12.25f, -3, 100};
    // The entity stores just a model index. The list finds the name in the config string at 1422
    // plus that index, so model 3 is looked up at 1425.
    SV_SetConfigstring(1422 + 3, "crate_large");
    GameEntity *nameless = G_Spawn();
    // A class name of 0 means no string at all, and the list has to print a placeholder for it.
    Scr_ReplaceString(SCRIPTINSTANCE_SERVER, 0, &nameless->classname);
    nameless->s.eType = ET_ACTOR_CORPSE;
    testconsole::g_console.clear();
    G_PrintEntityList();
    EXPECT_NE(std::string::npos, testconsole::g_console.find("   4: Type: Event EV_BULLET_HIT (51), Class: noclass"));
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find(
                  "   5: Type: Scriptmover, Class: script_model, model 'crate_large', origin:   12.2   -3.0  100.0\n"));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("   6: Type: Actor corpse, Class: (NULL), origin:"));
}

// The observers are plain functions that cannot capture anything, so the log and what they look at
// are globals. The test fills them in before the observer is installed.
std::vector<std::string> g_observed;
EntHandle *g_watchedHandle;

// Observe looks at this entity and not at the one it is passed, because a step may concern a child
// while the question is how far the freed entity has got.
GameEntity *g_freed;

// The freed entity's link, a handle to it and its tag links, as each step
// finds them.
void Observe(const char *step, GameEntity *)
{
    // Builds a line such as "free vehicle unlinked held". The handle word is left out when no
    // handle is watched, and the tag words appear just while those links exist.
    std::string note = step;
    note += g_freed->linked ? " linked" : " unlinked";
    if (g_watchedHandle)
        note += g_watchedHandle->number ? " held" : " released";
    if (g_freed->tagInfo)
        note += " on parent";
    if (g_freed->tagChildren)
        note += " with child";
    g_observed.push_back(note);
}

// The physics library's release of the freed entity's body, as a step.
void ObserveBodyDestroyed(int, PhysObj *)
{
    // The physics hook has a different signature from the seam observer; forwarding puts its call
    // into the same log, in its place among the other steps.
    Observe("destroy physics object", g_freed);
}

TEST_F(EntityPoolTest, FreeingLetsGoOfEverythingInOrder)
{
    GameEntity *ground = G_Spawn();   // 4
    GameEntity *ent = G_Spawn();      // 5
    GameEntity *child = G_Spawn();    // 6
    GameEntity *other = G_Spawn();    // 7
    GameEntity *carrier = G_Spawn();   // 8
    // A player with a client is needed so that the cursor hint pointing at the freed entity has
    // someone to be cleared from.
    G_InitGentity(&g_entities[0]);
    g_entities[0].client = &g_clients[0];
    g_clients[0].ps.cursorHintEntIndex = ent->s.number;
    // The ground entity stands on the freed one and the other stands on the ground entity. Just
    // the first of these may be reset.
    ground->s.groundEntityNum = ent->s.number;
    other->s.groundEntityNum = ground->s.number;

    static uint8_t records[8][16];
    // The flags tell the free which references to look for. With two of them set, the sentient
    // test further down logs three steps; this test sets eight to bring out the long list.
    ent->flags = FL_DISCONNECTED_PATHS | FL_AI_EVENT_REFERENCE | FL_SUPPORTS_LINKTO | FL_CURSOR_HINT_REFERENCE |
                 FL_VEHICLE_REFERENCE | FL_WEAPON_LIST_REFERENCE | FL_TARGET_LIST_REFERENCE |
                 FL_SCRIPTED_TARGET_REFERENCE;
    // The scripted-animation blocks come from the script memory they go back to.
    ent->scriptedAnim = MT_AllocBlock(sizeof(AnimScriptedState), SCRIPTINSTANCE_SERVER);
    // The entity is made both a child and a parent, so the free has to cut a link upwards and one
    // downwards.
    ASSERT_EQ(1, G_EntLinkTo(ent, carrier, 0));
    ASSERT_EQ(1, G_EntLinkTo(child, ent, 0));
    // The child's scripted animation goes too when its parent is freed, which is why that step
    // appears twice in the log.
    child->scriptedAnim = MT_AllocBlock(sizeof(AnimScriptedState), SCRIPTINSTANCE_SERVER);
    ent->animTree = Com_AllocAnimTree(nullptr);   // goes back to the script memory
    Actor *actor = actortest::MakeActor(4, ent, nullptr);
    ent->s.eType = ET_ACTOR_CORPSE;
    ent->turret = reinterpret_cast<TurretInfo *>(records[5]);
    ent->vehicle = reinterpret_cast<Vehicle *>(records[6]);
    ent->physObjId = 12;   // a body only the observer below sees
    g_physObjectCalls.destroy = ObserveBodyDestroyed;
    ent->destructible = reinterpret_cast<Destructible *>(records[7]);
    Scr_ReplaceString(SCRIPTINSTANCE_SERVER, scr_const.script_camera, &ent->classname);
    // The class name makes the free look for a camera slot with this entity's number. Without a
    // match it raises an error, as a later test shows.
    g_scriptCameras[9].entityNum = ent->s.number;
    // Contents and a box are set before linking so that the entity really enters an area sector,
    // and leaving it can be checked afterwards.
    ent->contents = 1;
    ent->mins = {-4, -4, -4};
    ent->maxs = {4, 4, 4};
    SV_LinkEntity(ent);
    ASSERT_EQ(1, ent->linked);
    SV_SvEntityForNum(ent->s.number)->scriptSpawnerNum = 77;

    EntHandle watcher = {};
    // Two handles on the same entity, one of them inside another entity, show that the free
    // releases the handles it finds and not just the first.
    EntHandle_SetEnt(&watcher, ent);
    EntHandle_SetEnt(&other->ownerNum, ent);
    g_watchedHandle = &watcher;
    g_freed = ent;
    g_observed.clear();
    // Installed right before the free, so nothing from the set-up gets into the log.
    G_SetFreeSeamObserver(Observe);

    G_FreeEntity(ent);
    G_SetFreeSeamObserver(nullptr);
    G_ResetPhysObjectCalls();
    g_watchedHandle = nullptr;

    // The spawner word goes first, the area link after the tag links (the
    // entity's own, then each child's after its scripted animation), the
    // handles after every owned record.
    const std::vector<std::string> expected = {
        "restore path links linked held on parent with child",
        "mark ai events linked held on parent with child",
        "free scripted anim linked held on parent with child",
        "free scripted anim linked held with child",   // the child's
        "clear level entity numbers unlinked held",
        "free anim tree unlinked held",
        "cancel anim commands unlinked held",
        "clear vehicle references unlinked held",
        "clear weapon list references unlinked held",
        "remove ai event listener unlinked held",
        "drop scripted target references unlinked held",
        "release corpse slot unlinked held",
        "free turret unlinked held",
        "free vehicle unlinked held",
        "destroy physics object unlinked held",
        "free destructible unlinked held",
    };
    // The handle still reads "held" in the last step, so it names the entity for as long as owned
    // records are being let go. Its release is checked separately below, once the free has
    // returned.
    EXPECT_EQ(expected, g_observed);
    EXPECT_EQ(0, actor->inUse) << "the actor slot is given back";
    EXPECT_EQ(0, SV_SvEntityForNum(5)->scriptSpawnerNum);
    EXPECT_EQ(0, SV_SvEntityForNum(5)->sector) << "out of the area sectors";
    EXPECT_EQ(nullptr, child->tagInfo);
    EXPECT_EQ(nullptr, carrier->tagChildren);
    EXPECT_EQ(ENTITYNUM_NONE, ground->s.groundEntityNum);
    EXPECT_EQ(4, other->s.groundEntityNum) << "only what stood on the freed entity";
    EXPECT_EQ(ENTITYNUM_NONE, g_clients[0].ps.cursorHintEntIndex);
    EXPECT_EQ(ENTITYNUM_NONE, g_scriptCameras[9].entityNum);
    EXPECT_EQ(0, watcher.number);
    EXPECT_EQ(0, other->ownerNum.number);
    // With nothing held, the free count is one less than ENT_HANDLE_COUNT, so both handles have
    // gone back.
    EXPECT_EQ(ENT_HANDLE_COUNT - 1, EntHandle_FreeCount());
    EXPECT_EQ(ent, level.firstFreeEnt);
    EXPECT_EQ(2, ent->s.lerp.useCount);
}

// Entities that play animations come and go all level long (script models
// with their own tree): each free must give the tree's memory back, or the
// script memory runs out after as many as it holds.
TEST_F(EntityPoolTest, FreeingAnEntityGivesItsAnimTreeBack)
{
    // One round more than the memory has nodes: losing even a single node per round would empty it
    // before the loop ends.
    for (unsigned round = 0; round <= MT_NODE_COUNT; ++round)
    {
        // A probe that returns 0 when the memory is full, so a leak is reported with its round. It
        // is given back at once, so the probe itself uses nothing up.
        const unsigned node = MT_TryAllocIndex(SCRIPTINSTANCE_SERVER, sizeof(XAnimTree));
        ASSERT_NE(0u, node) << "the script memory ran out at round " << round;
        MT_FreeIndex(sizeof(XAnimTree), SCRIPTINSTANCE_SERVER, node);
        GameEntity *ent = G_Spawn();
        ent->animTree = Com_AllocAnimTree(nullptr);
        G_FreeEntity(ent);
        ASSERT_EQ(nullptr, ent->animTree);
    }
}

// "useturret" hands an actor a gun it walks to and mans later; when the gun
// goes first, the actor must not keep the freed slot (or whatever takes it
// next) as its turret.
TEST_F(EntityPoolTest, AnActorForgetsTheTurretItWasGivenWhenTheTurretGoes)
{
    GameEntity *soldier = G_Spawn();
    GameEntity *gun = G_Spawn();
    GameEntity *otherGun = G_Spawn();
    Actor *given = actortest::MakeActor(0, soldier, nullptr);
    // The bystander needs a place in the actor pool but no entity, since just its turret pointer
    // is of interest.
    Actor *bystander = actortest::MakeActor(1, nullptr, nullptr);
    given->turret = gun;
    bystander->turret = otherGun;
    // Both guns carry the flag, so the flag cannot be what decides whose turret is cleared. The
    // actor's pointer has to be compared with the gun being freed.
    gun->flags |= FL_SCRIPTED_TARGET_REFERENCE;
    otherGun->flags |= FL_SCRIPTED_TARGET_REFERENCE;

    G_FreeEntity(gun);
    EXPECT_EQ(nullptr, given->turret);
    EXPECT_EQ(otherGun, bystander->turret) << "only the actors given the freed gun";
    EXPECT_EQ(1, given->inUse);
    // Freeing the gun leaves both actors in use, so their slots are emptied here by hand.
    actortest::ClearActor(given);
    actortest::ClearActor(bystander);
}

TEST_F(EntityPoolTest, SentientOwnersDropTheirReferencesWithTheSentient)
{
    GameEntity *ent = G_Spawn();
    GameEntity *standing = G_Spawn();
    standing->s.groundEntityNum = ent->s.number;
    Sentient_InitPool();
    Sentient *sentient = Sentient_Alloc();
    // The two are tied in both directions: the free gets from the entity to the sentient, and the
    // sentient back to the entity whose references it drops.
    sentient->ent = ent;
    ent->sentient = sentient;
    ent->flags = FL_SUPPORTS_LINKTO | FL_VEHICLE_REFERENCE;
    // Both the sentient and the entity go in this call, yet each step may show up once in the log.
    // What the sentient has dropped must not be dropped again by the entity.
    G_FreeEntity(ent);
    // The sentient drops them on its way out.
    EXPECT_EQ((std::vector<std::string>{"clear level entity numbers", "clear vehicle references",
                                        "remove ai event listener"}),
              SeamSteps());
    EXPECT_EQ(ENTITYNUM_NONE, standing->s.groundEntityNum);
    EXPECT_EQ(nullptr, ent->sentient);
    EXPECT_EQ(0, sentient->inUse);
    // Takes the pool away again, so later tests do not start with the one made here.
    G_SetSentientPool(nullptr, 0);
}

TEST_F(EntityPoolTest, BadSlotNumberIsRefusedBeforeAnythingIsTouched)
{
    // Static so that the lambda below can use it without a capture, and outside g_entities because
    // no slot there has this number.
    static GameEntity stray;
    memset(&stray, 0, sizeof(stray));
    // One past the last valid number, 1023.
    stray.s.number = MAX_GENTITIES;
    // These flags and the scripted animation belong to the first steps of a normal free. If the
    // number were checked any later, the log would no longer be empty.
    stray.flags = FL_DISCONNECTED_PATHS | FL_AI_EVENT_REFERENCE;
    static uint8_t anim[16];
    stray.scriptedAnim = anim;
    Raised raised = RaiseOf([] { G_FreeEntity(&stray); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "SV_SvEntityForGentity: bad gEnt 1024", raised.message);
    EXPECT_EQ(0, G_GetFreeSeamCallCount()) << "nothing of the entity was let go";
    EXPECT_EQ(anim, stray.scriptedAnim);
}

TEST_F(EntityPoolTest, ScriptCameraWithoutItsSlotEndsTheLevel)
{
    GameEntity *ent = G_Spawn();
    Scr_ReplaceString(SCRIPTINSTANCE_SERVER, scr_const.script_camera, &ent->classname);
    // The entity is number 4 and this slot says 5, so the search finds no match. The slot must
    // come through the error unchanged.
    g_scriptCameras[3].entityNum = ent->s.number + 1;
    Raised raised = RaiseOf([&] { G_FreeEntity(ent); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "Unable to find camera associated with entity number: 4\n", raised.message);
    EXPECT_EQ(5, g_scriptCameras[3].entityNum);
}

TEST_F(EntityPoolTest, FreeingTheLevelEmptiesThePool)
{
    GameEntity *a = G_Spawn();
    GameEntity *b = G_Spawn();
    G_Spawn();
    // Already on the free list when the level goes, so a second free would raise its count to 3.
    G_FreeEntity(b);
    // The world's slot lies far above the seven slots in use. Setting it up by hand shows that
    // freeing the level reaches it as well.
    G_InitGentity(&g_entities[ENTITYNUM_WORLD]);
    EntHandle_SetEnt(&level.entityHandles[4], a);
    // The level's own handles are let go too, whether they name a spawned entity or the world.
    EntHandle_SetEnt(&level.entityHandles[31], &g_entities[ENTITYNUM_WORLD]);
    // Drops the steps logged by the free above, leaving those of the level.
    G_ClearFreeSeamLog();
    G_FreeEntities();
    for (int i = 0; i < MAX_GENTITIES; ++i)
        EXPECT_EQ(0, g_entities[i].inUse) << i;
    EXPECT_EQ(2, g_entities[ENTITYNUM_WORLD].s.lerp.useCount);
    EXPECT_EQ(2, b->s.lerp.useCount) << "freed once before, not again";
    EXPECT_EQ(0, level.entityHandles[4].number);
    EXPECT_EQ(0, level.entityHandles[31].number);
    EXPECT_EQ(ENT_HANDLE_COUNT - 1, EntHandle_FreeCount());
    // Back to 0 and not to the four player slots, so the pool has to be set up again before it can
    // be spawned from.
    EXPECT_EQ(0, level.num_entities);
    EXPECT_EQ(nullptr, level.firstFreeEnt);
    EXPECT_EQ(nullptr, level.lastFreeEnt);
    std::vector<std::string> steps = SeamSteps();
    // Asserted first because the next checks count back from the end of the log. These two steps
    // come last, after the entities have been freed.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ("release actor handles", steps[steps.size() - 2]);
    EXPECT_EQ("free level anim info", steps.back());
}

TEST_F(EntityPoolTest, LookUpsAndPlacement)
{
    const ScrStringId door = Str("door");
    GameEntity *a = G_Spawn();
    GameEntity *b = G_Spawn();
    GameEntity *c = G_Spawn();
    Scr_ReplaceString(SCRIPTINSTANCE_SERVER, door, &b->classname);
    Scr_ReplaceString(SCRIPTINSTANCE_SERVER, door, &c->classname);
    // Two entities now have this class, and the search returns the one in the lower slot.
    EXPECT_EQ(b, G_FindByClassname(door));
    G_FreeEntity(b);
    EXPECT_EQ(c, G_FindByClassname(door));
    EXPECT_EQ(nullptr, G_FindByClassname(Str("window")));
    EXPECT_EQ(a, G_FindByClassname(scr_const.noclass));

    const float origin[3] = {3.5f, -7.25f, 12};
    const float angles[3] = {0, 90, -45};
    // Given a moving trajectory first, so that G_SetOrigin has something to stop: type, time and
    // delta must all be reset.
    a->s.lerp.pos.trType = TR_LINEAR;
    a->s.lerp.pos.trTime = 300;
    a->s.lerp.pos.trDelta[1] = 5;
    G_SetOrigin(a, origin);
    G_SetAngle(a, angles);
    EXPECT_EQ(TR_STATIONARY, a->s.lerp.pos.trType);
    EXPECT_EQ(0, a->s.lerp.pos.trTime);
    EXPECT_EQ(0, a->s.lerp.pos.trDelta[1]);
    // The trajectory base and the current origin are written together; if they differed, the
    // entity would be in one place for clients and in another for the game.
    EXPECT_EQ(-7.25f, a->s.lerp.pos.trBase[1]);
    EXPECT_EQ(-7.25f, a->currentOrigin.y);
    EXPECT_EQ(-45.0f, a->s.lerp.apos.trBase[2]);
    EXPECT_EQ(90.0f, a->currentAngles.y);

    const char *first = vtos(origin);
    // Fractions are cut toward zero: 3.5 gives 3 where rounding would give 4, and -7.25 gives -7.
    EXPECT_STREQ("(3 -7 12)", first);
    // The first call and these seven use up the eight buffers, so the first text is still whole.
    // The ninth call takes its buffer, and a pointer kept that long then reads the new text.
    for (int i = 0; i < 7; ++i)
        vtos(angles);
    EXPECT_STREQ("(3 -7 12)", first) << "eight buffers turn before one is reused";
    vtos(angles);
    EXPECT_STREQ("(0 90 -45)", first);
}
}   // namespace
