// Entity debug information: the crosshair selection and how long it lasts,
// the entities each mode shows, the text and its scale, and the entity boxes,
// all observed through the client's recording debug pools.
#include <stdio.h>

#include "client/client.h"
#include "clientgame/clientgame.h"
#include "tests/game/g_frame_fixture.h"

using namespace gframetest;

namespace
{
// Handler rows the tests hand to Shown. Entities given ENTITY_HANDLER_DEFAULT instead are the ones
// whose row has nothing to show.
enum
{
    HANDLER_ACTOR_CORPSE = 3,
    HANDLER_RELEASED_VEHICLE = 11,
    HANDLER_SCRIPT_MODEL = 13,
};

// One call as the game made it. The two middle vectors of the trace are not kept, so tests can
// check the ray, the skipped entity and the mask, but not those.
struct TraceCall
{
    Vec3 start, end;
    int passEntityNum;
    int mask;
};
// Grows by one entry per trace. A test that counts traces clears it right before the call it
// measures.
std::vector<TraceCall> g_traces;
TraceResult g_traceResult;   // what every trace reports

// Installed as g_frameHooks.trace. It answers any ray with g_traceResult whatever the start and
// end, so AimAt alone decides what the crosshair hits and no collision world is needed.
void RecordedTrace(TraceResult *result, const Vec3 &start, const Vec3 &, const Vec3 &, const Vec3 &end,
                   int passEntityNum, int contentMask)
{
    g_traces.push_back({start, end, passEntityNum, contentMask});
    *result = g_traceResult;
}

// The crosshair on an entity (1022 the world), or on nothing.
void AimAt(int entityNum)
{
    // Clearing comes first so that nothing of an earlier aim survives. For ENTITYNUM_NONE the
    // cleared result is already the answer: a ray that hit nothing.
    CM_ClearTraceResult(&g_traceResult);
    if (entityNum == ENTITYNUM_NONE)
        return;
    // Any hit will do for the selection, so the ray is simply said to stop halfway.
    g_traceResult.fraction = 0.5f;
    g_traceResult.hitType = CM_TRACE_HIT_ENTITY;
    // The world is reported the same way as an ordinary entity, by its number in hitId. The code
    // under test therefore has to tell 1022 apart by the number and not by the hit type.
    g_traceResult.hitId = (uint16_t)entityNum;
}

class EntInfoTest : public GameFrameTest
{
protected:
    void BeforeInit() override { Scr_CreateConstStrings(); }
    // The base set-up runs first, and the recording trace, the empty pools and the default view
    // are then laid over it. The aim starts at nothing, so a test that never calls AimAt selects
    // no entity.
    void SetUp() override
    {
        GameFrameTest::SetUp();
        g_traces.clear();
        AimAt(ENTITYNUM_NONE);
        g_frameHooks.trace = RecordedTrace;
        CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
        CG_ResetStandInLocalView();
    }
    // The actor and vehicle pointers are cleared before the base tear-down. Tests point them at an
    // int local to a test body that has already ended, so tear-down must not find them still set
    // and treat them as real records.
    void TearDown() override
    {
        for (GameEntity &ent : g_entities)
        {
            ent.actor = nullptr;   // borrowed markers, nothing to free
            ent.vehicle = nullptr;
        }
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
        CG_ResetStandInLocalView();
        GameFrameTest::TearDown();
    }

    // Both dvars are written on every call, so leaving out the type puts it back to 0 and does not
    // keep the type of an earlier case.
    static void SetMode(int mode, int type = 0)
    {
        Dvar_SetInt(gdvar.g_entinfo, mode, DVAR_SOURCE_INTERNAL);
        Dvar_SetInt(gdvar.g_entinfo_type, type, DVAR_SOURCE_INTERNAL);
    }
    // A linked entity whose handler row shows information; broadcast
    // entities link without a world's clusters.
    static GameEntity *Shown(int handler = HANDLER_SCRIPT_MODEL, const char *classname = "script_model",
                             uint16_t svFlags = SVF_BROADCAST)
    {
        GameEntity *ent = G_Spawn();
        Scr_SetStringFromText(classname, &ent->classname);
        ent->handler = (uint8_t)handler;
        ent->svFlags = svFlags;
        // A box of 16 by 16 by 32 standing on its origin. The expected corners in the box tests
        // are worked out from (-8, -8, 0).
        ent->mins = {-8, -8, 0};
        ent->maxs = {8, 8, 32};
        // Linking comes last because it works from the flags and the box set above. A test that
        // later moves the entity has to link it again.
        SV_LinkEntity(ent);
        return ent;
    }
    static const ClDebugStringPool &Strings() { return *CL_GetServerDebugStringPool(); }
    static const ClDebugLinePool &Lines() { return *CL_GetServerDebugLinePool(); }
    // Texts come out in the order they were added, so comparing the whole vector checks the order
    // of the entities as well as their wording.
    static std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < Strings().count; ++i)
            texts.push_back(Strings().strings[i].text);
        return texts;
    }
    // Empties what was drawn and leaves the mode, the aim and the current selection alone. The
    // next call can then be counted by itself while still acting on the earlier selection.
    static void ClearPools()
    {
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
    }
    // Builds the expected line from the entity as it is now, so health must be set before this is
    // called. Entity 9 with health 25 and no targetname gives "9 : <noname> : 25 : script_model".
    static std::string Generic(const GameEntity *ent, const char *targetname, const char *classname)
    {
        char text[128];
        snprintf(text, sizeof(text), "%i : %s : %i : %s", ent->s.number, targetname, ent->health, classname);
        return text;
    }
    // The selected entity number lives in this dvar. Tests read it to see the selection and also
    // write it, as someone at the console could.
    static int DebugEntIndex() { return gdvar.ai_debugEntIndex->current.integer; }
};

TEST_F(EntInfoTest, TheCrosshairTraceRunsFromTheViewPastTheFirstPlayerWithTheTypesMask)
{
    // Looking along +y from (10, 20, 30), a ray of 16000 units ends at (10, 16020, 30). The end's
    // y thus checks the length, and its z that the ray follows the view direction.
    CG_SetStandInLocalView({10, 20, 30}, {0, 1, 0}, 1.0f);
    // Modes 2 and 7 share type 0 and expect the same mask, while types 1 and 2 each bring their
    // own.
    const struct
    {
        int mode, type, mask;
    } cases[] = {{2, 0, 0x806080}, {3, 1, 0x4000}, {5, 2, 0x800000}, {7, 0, 0x806080}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " type " << c.type);
        g_traces.clear();
        SetMode(c.mode, c.type);
        G_ShowEntityInfo();
        ASSERT_EQ(1u, g_traces.size());
        // Entity 0 is the first player, whose eyes the ray starts from; without passing over it
        // the trace could stop at once on the viewer.
        EXPECT_EQ(0, g_traces[0].passEntityNum);
        EXPECT_EQ(c.mask, g_traces[0].mask);
        EXPECT_FLOAT_EQ(10.0f, g_traces[0].start.x);
        EXPECT_FLOAT_EQ(20.0f, g_traces[0].start.y);
        EXPECT_FLOAT_EQ(16020.0f, g_traces[0].end.y);
        EXPECT_FLOAT_EQ(30.0f, g_traces[0].end.z);
    }
    // These modes do not select by crosshair, so they must not spend a trace at all.
    for (int mode : {0, 1, 4, 6})
    {
        g_traces.clear();
        SetMode(mode);
        G_ShowEntityInfo();
        EXPECT_TRUE(g_traces.empty()) << "mode " << mode << " traces nothing";
    }
}

TEST_F(EntInfoTest, TheSelectionOutlivesTheCrosshairOnTheWorldForThirtySeconds)
{
    SetMode(2);
    GameEntity *model = Shown();
    model->health = 25;
    // The trace can hit this entity like any other, but its row has no information routine, so it
    // must not replace the model as the selection.
    GameEntity *plain = Shown(ENTITY_HANDLER_DEFAULT, "info_notnull");
    level.time = 1000;
    AimAt(model->s.number);
    G_ShowEntityInfo();
    EXPECT_EQ(model->s.number, DebugEntIndex());
    EXPECT_EQ(std::vector<std::string>{Generic(model, "<noname>", "script_model")}, Texts());

    // Neither the world, nothing, nor an entity without information takes the selection.
    for (int aim : {(int)ENTITYNUM_WORLD, (int)ENTITYNUM_NONE, plain->s.number})
    {
        SCOPED_TRACE(aim);
        ClearPools();
        // The pick was made at 1000, so this is 29999 ms later, the last millisecond at which the
        // selection still shows.
        level.time = 30999;
        AimAt(aim);
        G_ShowEntityInfo();
        EXPECT_EQ(model->s.number, DebugEntIndex());
        EXPECT_EQ(std::vector<std::string>{Generic(model, "<noname>", "script_model")}, Texts());
    }
    ClearPools();
    // Exactly 30000 ms after the pick, so the limit itself is already too late. It also proves
    // that the three looks at 30999 did not renew the time. The dvar keeps the number; just the
    // drawing stops.
    level.time = 31000;
    G_ShowEntityInfo();
    EXPECT_EQ(0, Strings().count) << "30000 ms after the selection it is no longer shown";
    EXPECT_EQ(model->s.number, DebugEntIndex());

    AimAt(model->s.number);
    G_ShowEntityInfo();
    EXPECT_EQ(1, Strings().count) << "aiming again renews the selection";

    // A level started afresh runs its clock from the start again.
    ClearPools();
    // The selection was renewed at 31000, so its age is now 50 - 31000 = -30950 ms. That is below
    // 30000, and a plain age comparison would go on showing it; a selection time ahead of the
    // clock has to count as expired too.
    level.time = 50;
    AimAt(ENTITYNUM_WORLD);
    G_ShowEntityInfo();
    EXPECT_EQ(0, Strings().count) << "a selection made later on an earlier level's clock";
}

TEST_F(EntInfoTest, ASelectionThatCannotShowAnythingIsSkipped)
{
    SetMode(3);
    GameEntity *model = Shown();
    level.time = 500;
    AimAt(model->s.number);
    G_ShowEntityInfo();
    ASSERT_EQ(1, Strings().count);

    // Freed after it was picked, and then an index typed at the console
    // naming an entity whose row has no routine: neither is run.
    G_FreeEntity(model);
    // With the crosshair on the world nothing new is picked, and level.time is still 500, so the
    // old selection has not run out. Being freed is the one reason left for showing nothing.
    AimAt(ENTITYNUM_WORLD);
    ClearPools();
    G_ShowEntityInfo();
    EXPECT_EQ(0, Strings().count);
    // Spawning takes freed slots before new ones, so this entity can carry the very number that
    // was selected. The handler row has to be looked up again at the time of drawing.
    GameEntity *plain = Shown(ENTITY_HANDLER_DEFAULT, "info_notnull");
    Dvar_SetInt(gdvar.ai_debugEntIndex, plain->s.number, DVAR_SOURCE_INTERNAL);
    G_ShowEntityInfo();
    EXPECT_EQ(0, Strings().count);
    EXPECT_EQ(0, Lines().count);
}

TEST_F(EntInfoTest, ASelectedActorBecomesTheCoverDebugEntityOnlyWhenThatIsOn)
{
    SetMode(2);
    // The address of an int serves as the actor pointer. It may be tested for null but not read
    // through, since an Actor is not there.
    int actorMarker = 0;
    GameEntity *actor = Shown(HANDLER_ACTOR_CORPSE, "actor_corpse");
    actor->actor = reinterpret_cast<Actor *>(&actorMarker);
    GameEntity *model = Shown();
    AimAt(actor->s.number);
    G_ShowEntityInfo();
    EXPECT_EQ(-1, gdvar.ai_debugCoverEntityNum->current.integer) << "off (-1) stays off";

    // Any value other than -1 turns the feature on. Entity 1 is a player slot, which G_Spawn does
    // not hand out, so it cannot be mistaken for the actor's number.
    Dvar_SetInt(gdvar.ai_debugCoverEntityNum, 1, DVAR_SOURCE_INTERNAL);
    G_ShowEntityInfo();
    EXPECT_EQ(actor->s.number, gdvar.ai_debugCoverEntityNum->current.integer);

    // Put back to 1, because the step before left the actor's number here and an untouched value
    // could not be told from a rewritten one.
    Dvar_SetInt(gdvar.ai_debugCoverEntityNum, 1, DVAR_SOURCE_INTERNAL);
    AimAt(model->s.number);
    G_ShowEntityInfo();
    EXPECT_EQ(1, gdvar.ai_debugCoverEntityNum->current.integer) << "not an actor";
}

TEST_F(EntInfoTest, ModesThatShowManyPickTheirEntities)
{
    int marker = 0;
    GameEntity *model = Shown();
    GameEntity *hidden = Shown(HANDLER_SCRIPT_MODEL, "script_model", SVF_NOCLIENT);
    GameEntity *unsent = Shown(HANDLER_SCRIPT_MODEL, "script_model", SVF_BROADCAST | 0x80);
    // Still in use and with a row that shows information, but no longer linked; its absence from
    // the lists below is due to the link alone.
    GameEntity *unlinked = Shown();
    SV_UnlinkEntity(unlinked);
    GameEntity *actor = Shown(HANDLER_ACTOR_CORPSE, "actor_corpse");
    actor->actor = reinterpret_cast<Actor *>(&marker);
    GameEntity *vehicle = Shown(HANDLER_RELEASED_VEHICLE, "script_vehicle");
    vehicle->vehicle = reinterpret_cast<Vehicle *>(&marker);
    // Same class name as the model but a row without information. Its absence shows that the row
    // decides and not the class.
    GameEntity *silent = Shown(ENTITY_HANDLER_DEFAULT, "script_model");
    (void)silent;

    auto numbers = [](std::initializer_list<const GameEntity *> ents)
    {
        std::vector<std::string> texts;
        for (const GameEntity *ent : ents)
            texts.push_back(std::to_string(ent->s.number));
        return texts;
    };
    // Modes 1 and 4 take the same entities and differ in text: the full line against the bare
    // number. Type 1 narrows them to the actor and, in mode 1, type 2 to the vehicle. Mode 6
    // leaves just the plain model, dropping those with the extra flags, and type 1 makes no
    // difference to it. The texts stand in spawn order.
    const struct
    {
        int mode, type;
        std::vector<std::string> texts;
    } cases[] = {
        {1,
         0,
         {Generic(model, "<noname>", "script_model"), Generic(hidden, "<noname>", "script_model"),
          Generic(unsent, "<noname>", "script_model"), Generic(actor, "<noname>", "actor_corpse"),
          Generic(vehicle, "<noname>", "script_vehicle")}},
        {1, 1, {Generic(actor, "<noname>", "actor_corpse")}},
        {1, 2, {Generic(vehicle, "<noname>", "script_vehicle")}},
        {4, 0, numbers({model, hidden, unsent, actor, vehicle})},
        {4, 1, numbers({actor})},
        {6, 0, {Generic(model, "<noname>", "script_model")}},
        {6, 1, {Generic(model, "<noname>", "script_model")}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " type " << c.type);
        ClearPools();
        SetMode(c.mode, c.type);
        G_ShowEntityInfo();
        EXPECT_EQ(c.texts, Texts());
    }
}

TEST_F(EntInfoTest, TheGenericInformationIsAMagentaBoxAndAGreyLine)
{
    SetMode(1);
    GameEntity *ent = Shown();
    Scr_SetStringFromText("gate", &ent->targetname);
    ent->health = -3;
    ent->currentOrigin = {100, 0, 0};
    ent->currentAngles = {0, 90, 0};
    SV_LinkEntity(ent);
    // Set after the link, which writes these bounds itself. The text belongs at their middle, z =
    // (0 + 40) / 2 = 20, while the origin stays at z = 0.
    ent->absmin = {90, -10, 0};   // world bounds whose centre is not the origin
    ent->absmax = {110, 10, 40};
    const float viewOrigin[3] = {0, 0, 0};
    G_EntInfoGeneric(ent, viewOrigin);

    // Twelve lines are the edges of one box. Asserted, since the checks below index into the pool.
    ASSERT_EQ(12, Lines().count);
    const ClDebugLine &first = Lines().lines[0];
    // Turned by 90 degrees, the corner (-8, -8, 0) lies at (8, -8, 0) from the origin.
    EXPECT_NEAR(108.0f, first.start.x, 1e-3f);
    EXPECT_NEAR(-8.0f, first.start.y, 1e-3f);
    EXPECT_FLOAT_EQ(1.0f, first.colour[0]);
    EXPECT_FLOAT_EQ(0.0f, first.colour[1]);
    EXPECT_FLOAT_EQ(1.0f, first.colour[2]);
    EXPECT_EQ(1, first.depthTest);
    EXPECT_EQ(0, first.duration);

    ASSERT_EQ(1, Strings().count);
    const ClDebugString &text = Strings().strings[0];
    EXPECT_EQ(Generic(ent, "gate", "script_model"), text.text);
    EXPECT_FLOAT_EQ(0.5f, text.colour[0]);
    EXPECT_FLOAT_EQ(0.5f, text.colour[2]);
    EXPECT_FLOAT_EQ(1.0f, text.colour[3]);
    EXPECT_FLOAT_EQ(100.0f, text.origin.x);
    EXPECT_FLOAT_EQ(20.0f, text.origin.z) << "the centre of the world bounds";
    // The distance is taken to the origin, 100 units, and not to the text at (100, 0, 20), which
    // is about 101.98 away. The 0.75 is the product of the scale dvar and the view's factor as
    // they stand when a test sets neither. The result is about 0.3104.
    EXPECT_NEAR(0.75f * 100.0f * 1.5890048f / 384.0f, text.scale, 1e-6f);
    EXPECT_EQ(0, text.duration);
    EXPECT_TRUE(Strings().used);
}

TEST_F(EntInfoTest, TheTextScaleGrowsWithDistanceExceptFarAwayInTheAllEntitiesMode)
{
    CG_SetStandInLocalView({0, 0, 0}, {1, 0, 0}, 0.5f);
    Dvar_SetFloat(gdvar.g_entinfo_scale, 2.0f, DVAR_SOURCE_INTERNAL);
    // The scale dvar times the view's factor times the constant. Here 2.0 and 0.5 cancel out, so
    // base is 1.5890048.
    const float base = 2.0f * 0.5f * 1.5890048f;
    GameEntity *ent = Shown();
    // A limit of 100 matters in mode 1 alone: at 200 the scale is base, at 50 it is 50 * 1.5890048
    // / 384, about 0.207. A limit of 0 means none, so 200 gives about 0.828, as do modes 2 and 5
    // whatever the limit.
    const struct
    {
        int mode;
        float maxDistance, distance, scale;
    } cases[] = {
        {1, 100, 200, base},               // beyond the limit: the base scale
        {1, 100, 50, 50 * base / 384},     // within it: by distance
        {1, 0, 200, 200 * base / 384},     // no limit
        {2, 100, 200, 200 * base / 384},   // selecting modes always scale by distance
        {5, 100, 200, 200 * base / 384},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " distance " << c.distance);
        SetMode(c.mode);
        Dvar_SetFloat(gdvar.g_entinfo_maxdist, c.maxDistance, DVAR_SOURCE_INTERNAL);
        ent->currentOrigin = {0, c.distance, 0};
        // The entity is not linked again, so its world bounds are moved by hand along with the
        // origin.
        ent->absmin = {-10, c.distance - 10, 0};
        ent->absmax = {10, c.distance + 10, 32};
        Vec3 textOrigin;
        float scale = 0, distance = 0;
        G_EntInfoTextPlacement(&textOrigin, {0, 0, 0}, &scale, ent, &distance);
        // Measured to the origin: the text sits 16 units higher, and the distance to it would be
        // about 200.64 for the far cases.
        EXPECT_FLOAT_EQ(c.distance, distance);
        EXPECT_NEAR(c.scale, scale, 1e-5f);
        EXPECT_FLOAT_EQ(c.distance, textOrigin.y);
        EXPECT_FLOAT_EQ(16.0f, textOrigin.z);
    }
}

TEST_F(EntInfoTest, DebugStringsNeedThePoolAndRoomInIt)
{
    const float white[4] = {1, 1, 1, 1};
    CL_ResetServerDebugStringStandIn(false, CL_DEBUG_STRING_POOL_CAPACITY);
    G_AddDebugString({1, 2, 3}, white, 1.0f, "none");
    EXPECT_EQ(0, Strings().count);
    EXPECT_FALSE(Strings().used);

    // Room for one string: the first call fills it, and the second must be counted as dropped
    // without disturbing the first. The 200 characters are cut to the pool's maximum length.
    CL_ResetServerDebugStringStandIn(true, 1);
    G_AddDebugString({1, 2, 3}, white, 1.0f, std::string(200, 'x').c_str());
    G_AddDebugString({1, 2, 3}, white, 1.0f, "refused");
    EXPECT_EQ(1, Strings().count);
    EXPECT_EQ(1, Strings().dropped);
    EXPECT_EQ(std::string(CL_DEBUG_STRING_MAX_CHARS, 'x'), Strings().strings[0].text);
    EXPECT_TRUE(Strings().used);
}

// Boxes: value, depth test, what a plain entity and a vehicle each add.
struct BoxCase
{
    // Line counts are built from 3 for the origin marks and 12 for each box: 24 is both boxes, 27
    // is the marks and both boxes.
    int value;
    int depthTest;
    int plainLines;   // origin marks and boxes of a plain entity
    int vehicleLines;
    bool marks;
};

TEST_F(EntInfoTest, EntityBoxesFollowTheirValue)
{
    GameEntity *plain = Shown();
    plain->currentOrigin = {10, 20, 30};
    plain->currentAngles = {0, 90, 0};
    SV_LinkEntity(plain);
    GameEntity *vehicle = Shown(HANDLER_RELEASED_VEHICLE, "script_vehicle");
    // No Vehicle record is attached, so the entity type and handler row are all that set this
    // entity apart from the plain one.
    vehicle->s.eType = ET_VEHICLE;
    // In this table odd values draw with the depth test and even ones without. Values 3 and 4
    // reduce a plain entity to its marks and 12 to nothing, while the vehicle keeps both boxes in
    // each of them.
    const BoxCase cases[] = {
        {0, 0, 0, 0, false}, {1, 1, 24, 24, false}, {2, 0, 24, 24, false},  {3, 1, 3, 27, true},
        {4, 0, 3, 27, true}, {12, 0, 0, 24, false}, {13, 1, 24, 24, false}, {20, 0, 24, 24, false},
    };
    for (const BoxCase &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "g_drawEntBBoxes " << c.value);
        ClearPools();
        Dvar_SetInt(gdvar.g_drawEntBBoxes, c.value, DVAR_SOURCE_INTERNAL);
        G_DrawEntityBBoxes();
        ASSERT_EQ(c.plainLines + c.vehicleLines, Lines().count);
        for (int i = 0; i < Lines().count; ++i)
        {
            EXPECT_EQ(c.depthTest, Lines().lines[i].depthTest) << i;
            EXPECT_EQ(0, Lines().lines[i].duration) << i;
            for (int k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(1.0f, Lines().lines[i].colour[k]) << i;
        }
        if (c.marks)
        {
            // The plain entity was spawned first, so its three marks lead the pool. Each runs 4
            // units either side of the origin (10, 20, 30) along one axis, for x from 6 to 14.
            const ClDebugLine *mark = Lines().lines;
            const Vec3 expected[3][2] = {
                {{6, 20, 30}, {14, 20, 30}}, {{10, 16, 30}, {10, 24, 30}}, {{10, 20, 26}, {10, 20, 34}}};
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_FLOAT_EQ(expected[axis][0].x, mark[axis].start.x) << axis;
                EXPECT_FLOAT_EQ(expected[axis][0].y, mark[axis].start.y) << axis;
                EXPECT_FLOAT_EQ(expected[axis][0].z, mark[axis].start.z) << axis;
                EXPECT_FLOAT_EQ(expected[axis][1].x, mark[axis].end.x) << axis;
                EXPECT_FLOAT_EQ(expected[axis][1].y, mark[axis].end.y) << axis;
                EXPECT_FLOAT_EQ(expected[axis][1].z, mark[axis].end.z) << axis;
            }
        }
        if (c.plainLines == 24)
        {
            // The local box turned by the yaw, then the world bounds as they are.
            const ClDebugLine &local = Lines().lines[0];
            // A yaw of 90 degrees takes (x, y) to (-y, x), so the corner (-8, -8, 0) becomes (8,
            // -8, 0), and adding the origin gives (18, 12, 30).
            EXPECT_NEAR(18.0f, local.start.x, 1e-3f);
            EXPECT_NEAR(12.0f, local.start.y, 1e-3f);
            EXPECT_NEAR(30.0f, local.start.z, 1e-3f);
            const ClDebugLine &world = Lines().lines[12];
            EXPECT_FLOAT_EQ(plain->absmin.x, world.start.x);
            EXPECT_FLOAT_EQ(plain->absmin.y, world.start.y);
            EXPECT_FLOAT_EQ(plain->absmin.z, world.start.z);
            EXPECT_FLOAT_EQ(plain->absmax.x, world.end.x);
            EXPECT_FLOAT_EQ(plain->absmin.y, world.end.y);
        }
    }
}

TEST_F(EntInfoTest, TheFrameDrawsBoxesAndInformationAfterTheEntitiesRan)
{
    GameEntity *ent = Shown();
    Dvar_SetInt(gdvar.g_drawEntBBoxes, 2, DVAR_SOURCE_INTERNAL);
    SetMode(1);
    // Goes through a whole frame instead of calling the two drawing functions, so it also checks
    // that the frame calls them, and in which order.
    RunFrame();
    EXPECT_EQ(24 + 12, Lines().count) << "the entity's two boxes, then its information box";
    EXPECT_EQ(std::vector<std::string>{Generic(ent, "<noname>", "script_model")}, Texts());
    EXPECT_FLOAT_EQ(1.0f, Lines().lines[23].colour[1]) << "white boxes first";
    EXPECT_FLOAT_EQ(0.0f, Lines().lines[24].colour[1]) << "then the magenta one";
}
}   // namespace
