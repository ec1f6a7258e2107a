// A level's game state built in place: two actors fighting each other
// over a small path graph with node claims, bad places, a corpse, a
// destructible, an attractor, a turret in the last slot, a tag link, a hud
// element and threat-bias groups; saved into a memory file and loaded back
// through the real entry points. The archive tests and the game-state fuzz
// program share it.
#pragma once

#include <string.h>

#include <random>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "core/dvar.h"
#include "game/g_free_seams.h"
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "game/save/g_archive_local.h"
#include "game/weapon/g_missile.h"
#include "game/weapon/g_turret.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "tests/game/g_world_entities_support.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/actor_test_support.h"
#include "tests/support/test_errors.h"
#include "vehicles/vehicles.h"

namespace gamestatelevel
{
enum
{
    AXIS_ENT = 9,
    ALLY_ENT = 12,
    VOLUME_ENT = 20,
    CORPSE_ENT = 30,
    DESTRUCTIBLE_ENT = 40,
    TURRET_ENT = 50,
    CHILD_ENT = 60,
    VEHICLE_ENT = 80,
    VEHICLE_SLOT = 5,
    VEHICLE_NODES = 2,
    LAST_TURRET = TURRET_RECORD_COUNT - 1,
    NODES = 5,
};

// Every pool the level uses empty.
inline void ClearPools()
{
    G_SetSentientPool(g_sentients, (int)sizeof(Sentient));
    EntHandle_Init();
    actortest::ClearActors();
    memset(g_sentients, 0, sizeof(g_sentients));
    memset(g_turrets, 0, sizeof(g_turrets));
    memset(g_hudelems, 0, sizeof(g_hudelems));
    for (Destructible &d : g_serverDestructibles.records)
        d = Destructible{}, d.entityNum = ENTITYNUM_NONE;
    g_serverDestructibles.inUseCount = 0;
    G_ClearMissileAttractors();
    Actor_ClearThreatBiasGroups();
    Actor_InitCorpses();
    G_InitAnimCommands();
    G_ResetModelMap();
    VEH_ClearVehicles();
    veh_infoTable.count = 0;
    g_vehicleNodeCount = 0;
    for (int c = 0; c < ANIM_CLIENT_COUNT; ++c)
        *BG_GetServerClientInfo(c) = ClientInfo{};
}

inline void Bool(const char *name, bool value)
{
    const Dvar *d = Dvar_FindVar(name);
    if (!d)
        d = Dvar_RegisterBool(name, value, 0, "test");
    Dvar_SetBool(d, value);
}

// An empty level at 5 s with the server's script instance started bare
// (strings, variables, the arena and the global objects, no level script),
// for a program without the interpreter's test host.
inline void StartBareLevel()
{
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, SCRIPTINSTANCE_SERVER);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, SCRIPTINSTANCE_SERVER);
    Scr_InitInstance(SCRIPTINSTANCE_SERVER);
    MT_InitArena(SCRIPTINSTANCE_SERVER);
    Scr_CreateGlobalObjects(SCRIPTINSTANCE_SERVER);
    BG_RegisterDvars();
    gworldtest::InstallEntityPools();
    ClearPools();
    Bool("ai_enableBadPlaces", true);
    level.time = 5000;
}
inline ScrStringId Str(const char *text) { return Scr_InternString(text, SCRIPTINSTANCE_SERVER, 0); }

inline GameEntity *Use(int num, const char *classname)
{
    GameEntity *ent = &g_entities[num];
    ent->inUse = 1;
    ent->s.number = num;
    ent->classname = Str(classname);
    ent->anglelerprate = 540.0f;
    if (level.num_entities <= num)
        level.num_entities = num + 1;
    return ent;
}

// A line of five nodes, 0-1-2-3-4, and a shortcut 0-2.
inline void BuildGraph()
{
    path_test::Begin();
    for (int i = 0; i < NODES; ++i)
        path_test::AddNode(NODE_COVER_STAND, Vec3{i * 100.0f, 0.0f, 0.0f});
    for (int i = 0; i + 1 < NODES; ++i)
        path_test::LinkBoth(i, i + 1);
    path_test::LinkBoth(0, 2);
    path_test::Finish();
}

inline void BuildActor(int slot, int entnum, int team, Vec3 at)
{
    GameEntity *ent = actortest::PlaceSentient(slot, entnum, at, team);
    ent->classname = Str(team == SENTIENT_TEAM_AXIS ? "actor_axis" : "actor_allies");
    ent->targetname = Str(team == SENTIENT_TEAM_AXIS ? "redsquad" : "bluesquad");
    ent->health = 80 + slot;
    ent->s.eType = ACTOR_ENTITY_TYPE;
    if (level.num_entities <= entnum)
        level.num_entities = entnum + 1;
    Actor *actor = actortest::MakeActor(slot, ent, &g_sentients[slot]);
    actor->name = Str(team == SENTIENT_TEAM_AXIS ? "Keller" : "Brandt");
    actor->anim_pose = Str("stand");
    actor->state.modelindex = 3;
}

inline void BuildLevel()
{
    BuildGraph();
    BuildActor(0, AXIS_ENT, SENTIENT_TEAM_AXIS, Vec3{0, 0, 0});
    BuildActor(1, ALLY_ENT, SENTIENT_TEAM_ALLIES, Vec3{400, 0, 0});
    Actor *axis = &g_actors[0];
    Actor *ally = &g_actors[1];
    // Each has the other as its enemy; the axis soldier is under fire.
    EntHandle_SetEnt(&g_sentients[0].enemy, &g_entities[ALLY_ENT]);
    EntHandle_SetEnt(&g_sentients[1].enemy, &g_entities[AXIS_ENT]);
    g_sentients[0].attacker = &g_entities[ALLY_ENT];
    EntHandle_SetSentient(&axis->favoriteenemy, &g_sentients[1]);
    axis->suppressors[0].sentient = &g_sentients[1];
    axis->sentientInfo[1].lastKnownNode = Path_NodeAt(4);
    axis->sentientInfo[1].lastKnownTime = level.time - 50;
    axis->coverCandidates[0] = Path_NodeAt(1);
    axis->codeGoal.node = Path_NodeAt(2);
    axis->damageweapon = Str("kar98k");
    ally->blockedBy = axis;
    // A path over nodes 0, 1, 2 and a corner that is no node.
    for (int i = 0; i < 4; ++i)
    {
        axis->path.points[i].position = Vec3{i * 100.0f, 0.0f, 0.0f};
        axis->path.points[i].node = i < 3 ? i : -1;
    }
    axis->path.pointCount = 4;

    // Bad places: a named cylinder and a brush of a volume entity.
    const BadPlaceArc arc{Vec3{200, 0, 0}, 64, 64, 0, 360};
    Badplace_AddCylinder(&arc, Str("mortar"), 0, 1 << SENTIENT_TEAM_AXIS);
    GameEntity *volume = Use(VOLUME_ENT, "trigger_multiple");
    volume->currentOrigin = Vec3{300, 0, 0};
    volume->mins = Vec3{-40, -40, 0};
    volume->maxs = Vec3{40, 40, 80};
    Badplace_AddBrush(volume, 0, 60000, 1 << SENTIENT_TEAM_ALLIES);

    // A corpse in slot 0.
    GameEntity *corpse = Use(CORPSE_ENT, "actor_corpse");
    corpse->s.eType = 18;
    ActorCorpseInfo *info = Actor_GetCorpseInfo(0);
    info->entnum = CORPSE_ENT;
    info->pose.groundPitch1 = 7.5f;

    // A damaged destructible and an attractor that follows the ally.
    GameEntity *barrel = Use(DESTRUCTIBLE_ENT, "script_model");
    Destructible &record = g_serverDestructibles.records[3];
    record.entityNum = DESTRUCTIBLE_ENT;
    record.pieceHealth[0] = 40;
    record.def = nullptr;
    g_serverDestructibles.inUseCount = 1;
    barrel->destructible = &record;
    MissileAttractor &attractor = g_missileAttractors[2];
    attractor = MissileAttractor{1, 1, {0, 0}, ALLY_ENT, Vec3{0, 0, 0}, 500.0f, 900.0f};
    g_entities[ALLY_ENT].flags |= MISSILE_FL_ATTRACTED;

    // The last turret, aiming at the axis soldier.
    GameEntity *gun = Use(TURRET_ENT, "misc_turret");
    TurretInfo &turret = g_turrets[LAST_TURRET];
    turret.inUse = 1;
    turret.state = 2;
    EntHandle_SetEnt(&turret.targetEnt, &g_entities[AXIS_ENT]);
    EntHandle_SetSentient(&turret.userTarget, &g_sentients[0]);
    gun->turret = &turret;

    // A helmet linked to the ally's head.
    GameEntity *helmet = Use(CHILD_ENT, "script_model");
    TagLinkInfo *link = static_cast<TagLinkInfo *>(MT_AllocBlock((int)sizeof(TagLinkInfo), SCRIPTINSTANCE_SERVER));
    memset(link, 0, sizeof(*link));
    link->parent = &g_entities[ALLY_ENT];
    link->name = Str("j_head");
    link->index = -1;
    helmet->tagInfo = link;
    g_entities[ALLY_ENT].tagChildren = helmet;

    HudElem_SetDefaults(&g_hudelems[3]);
    g_hudelems[3].ownerNum = ENTITYNUM_NONE;
    g_hudelems[3].elem.x = 12.0f;

    Actor_CreateThreatBiasGroup(Str("snipers"));
    Actor_SetThreatBias(1, 0, 250);

    // A jeep on a path of two vehicle nodes, the ally at the wheel, looking
    // at the axis soldier.
    VehicleInfo &jeepInfo = veh_infoTable.infos[0];
    memset(&jeepInfo, 0, sizeof(jeepInfo));
    strcpy(jeepInfo.name, "jeep");
    jeepInfo.soundAlias[2] = 5;
    veh_infoTable.count = 1;
    for (int i = 0; i < VEHICLE_NODES; ++i)
    {
        VehicleNode &node = g_vehicleNodes[i];
        node = VehicleNode{};
        node.index = (int16_t)i;
        node.next = (int16_t)(i + 1 < VEHICLE_NODES ? i + 1 : -1);
        node.prev = (int16_t)(i - 1);
    }
    g_vehicleNodeCount = VEHICLE_NODES;
    GameEntity *jeep = Use(VEHICLE_ENT, "script_vehicle");
    Vehicle &veh = g_vehicles[VEHICLE_SLOT];
    veh.entNum = VEHICLE_ENT;
    veh.infoIndex = 0;
    veh.pathPos.node = 0;
    veh.pathPos.frac = 0.25f;
    veh.pathPos.switchNode = g_vehicleNodes[0];
    veh.pathPos.switchNode.targetname = Str("jeep_start");
    veh.pathPos.switchNode.script_noteworthy = Str("gate");
    veh.pathPos.savedNode = g_vehicleNodes[1];
    veh.pathPos.savedNode.targetname = Str("jeep_end");
    veh.waitNode = 1;
    veh.curveIndex = -1;
    veh.speed = 220.0f;
    veh.targetNames[0] = Str("Kubelwagen");
    EntHandle_SetEnt(&veh.targetEnt, &g_entities[AXIS_ENT]);
    veh.turretTargetEnt = AXIS_ENT;
    for (int32_t &seat : veh.occupant)
        seat = VEH_ENTNUM_NONE;
    veh.occupant[0] = ALLY_ENT;
    for (VehicleGunnerTarget &target : veh.gunnerTarget)
        target.entNum = VEH_ENTNUM_NONE;
    int32_t *bones = &veh.bones.player;
    for (size_t b = 0; b < sizeof(veh.bones) / sizeof(int32_t); ++b)
        bones[b] = -1;
    veh.bones.wheel[0] = 7;
    jeep->vehicle = &veh;

    // Claims: node 1 by the axis soldier, node 3 by the ally.
    Path_NodeAt(1)->owner.number = 1;   // claims hold the owner's slot + 1
    Path_NodeAt(3)->owner.number = 2;
    g_sentients[0].node = Path_NodeAt(1);
    g_sentients[1].node = Path_NodeAt(3);
}

inline std::vector<uint8_t> Save()
{
    static uint8_t buffer[2 << 20];
    static MemoryFile file;
    MemFile_InitForWriting(&file, buffer, sizeof(buffer), false, MEMFILE_PLAIN);
    G_WriteGame(&file);
    if (file.hasError)
        return std::vector<uint8_t>();
    return std::vector<uint8_t>(buffer, buffer + file.pos);
}

// The image through the load's final step; what it raised.
inline testerrors::Raised LoadImage(const std::vector<uint8_t> &image, int version = SAVE_CURRENT_VERSION)
{
    static MemoryFile file;
    MemFile_InitForReading(&file, image.data(), (int)image.size(), false, MEMFILE_PLAIN);
    G_SetSavedGameSource(&file, version);
    testerrors::Raised raised = testerrors::RaiseOf([] { G_LoadGame(0); });
    G_SetSavedGameSource(nullptr, SAVE_CURRENT_VERSION);
    return raised;
}


// One to four damages: a flipped bit, a random byte, a small or huge int32,
// a cut or an inserted byte; a segment length may be damaged too.
inline std::vector<uint8_t> Damage(const std::vector<uint8_t> &image, std::mt19937 &rng, size_t from)
{
    std::vector<uint8_t> b = image;
    const int edits = 1 + (int)(rng() % 4);
    for (int e = 0; e < edits && b.size() > from + 4; ++e)
    {
        const size_t at = from + rng() % (b.size() - from - 4);
        switch (rng() % 6)
        {
        case 0:
            b[at] ^= (uint8_t)(1u << (rng() % 8));
            break;
        case 1:
            b[at] = (uint8_t)rng();
            break;
        case 2: {
            const int32_t values[] = {-1, -2, 0, 1, 4, 5, 32, 33, 96, 97, 512, 1023, 1024, 1025, 0x7fffffff,
                                      (int32_t)0x80000000};
            const int32_t v = values[rng() % (sizeof(values) / sizeof(values[0]))];
            memcpy(b.data() + at, &v, 4);
            break;
        }
        case 3:
            b.resize(at);
            break;
        case 4:
            b.insert(b.begin() + (long)at, (uint8_t)rng());
            break;
        default:
            b.erase(b.begin() + (long)at);
            break;
        }
    }
    return b;
}

// Segment 3's animation records of the 4 players and 32 actors, then the
// baselines, the entity cache and the timed radius damage end the segment.
enum
{
    CLIENT_INFOS_SIZE = 16 + 4 * 1246 + 32 * 974,
};
// Where the animation records start in a save of the level: the three lists
// after them are empty.
inline size_t ClientInfosAt(const std::vector<size_t> &segments)
{
    return segments[4] - CLIENT_INFOS_SIZE - 3 * 4;
}

// The offsets of the segments, walking the lengths.
inline std::vector<size_t> Segments(const std::vector<uint8_t> &image)
{
    std::vector<size_t> at;
    for (size_t pos = 0; pos + 4 <= image.size();)
    {
        int32_t length;
        memcpy(&length, image.data() + pos, 4);
        at.push_back(pos);
        if (length <= 0)
            break;
        pos += (size_t)length;
    }
    return at;
}

}   // namespace gamestatelevel
