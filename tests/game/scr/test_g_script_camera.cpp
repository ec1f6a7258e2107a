// Script cameras: their 16 records, the camera methods that fill them, the
// hold of the first player's view, and the view the client game builds.
#include "tests/game/scr/g_scr_entity_test_support.h"

#include <math.h>

#include <string>

#include "game/scr/g_script_camera.h"
#include "tests/support/test_errors.h"

namespace
{
using gscrenttest::EntityMethodTest;
using testerrors::Raised;
using testerrors::RaiseOf;

// Writes the free state straight into each record, with ENTITYNUM_NONE as the sign of a free one.
// The tag id is overwritten without giving up a string reference, so this fits only where the
// strings themselves are gone or about to be replaced. G_FreeEntity is the path that releases a
// tag.
void FreeAllCameras()
{
    for (ScriptCamera &camera : g_scriptCameras)
        camera = ScriptCamera{ENTITYNUM_NONE, 0, 0, 0, {}, {}, 0, {}, 0, 0, 0};
}

// Scene builds a small level and runs a script in it. Its entities, records and clients stay in
// place afterwards, so a test can go on changing them from C++ and build views from them with
// View.
class ScriptCameraTest : public EntityMethodTest
{
protected:
    void SetUp() override
    {
        EntityMethodTest::SetUp();
        FreeAllCameras();
        // Curves are global like the cameras, so a curve left by one test would otherwise change
        // which slot the next one gets.
        Curve_InitAll();
    }
    void TearDown() override
    {
        FreeAllCameras();   // the tags the records held went with the instance
        Curve_InitAll();
        EntityMethodTest::TearDown();
    }

    // Player 0 as p, the camera entity 7 as c (at (0, 0, 100)), a plain entity 6 as e.
    std::string Scene(const std::string &body, const std::function<void()> &more = nullptr)
    {
        // Returns the script's log, which is empty when nothing was logged and no error was
        // raised. The setup below comes before the script body, and the extra step given by the
        // caller comes last in it, so it can override what the scene has made.
        return Level("p = getent(0);\nc = getent(7);\ne = getent(6);\n" + body,
                     [&]
                     {
                         FreeAllCameras();   // the last level's entities were not freed
                         // Must come before Camera, which takes the class name from scr_const.
                         Scr_CreateConstStrings();
                         Player(0, "P");
                         Player(1, "Q");
                         Plain(6, {50, 0, 0});
                         // The first camera made after the records were freed, so entity 7 holds
                         // record 0.
                         Camera(7, {0, 0, 100});
                         if (more)
                             more();
                     });
    }
    static GameEntity &Camera(int n, const Vec3 &origin)
    {
        GameEntity &ent = Plain(n, origin);
        Scr_ReplaceString(gdobjtest::kInst, scr_const.script_camera, &ent.classname);
        SP_script_camera(&ent);
        return ent;
    }
    static ScriptCamera &Record(int entnum) { return *ScriptCamera_ForEntity(entnum); }
    static std::string HudDvar()
    {
        const Dvar *dvar = Dvar_FindVar("cg_drawHUD");
        // The text "(none)" keeps a missing dvar apart from one that is switched off.
        return dvar ? Dvar_ValueToString(dvar, dvar->current) : "(none)";
    }
    // A running B-spline curve along x from 0 to 300, at the fraction.
    static int Curve(float fraction, float y = 0.0f)
    {
        const int curve = Curve_Alloc();
        g_scriptCurves[curve].curveType = CURVE_TYPE_BSPLINE;
        for (float x : {0.0f, 100.0f, 200.0f, 300.0f})
            Curve_AddNode(curve, Vec3{x, y, 0});
        // A stopped curve doesn't move the view, so the curve is marked as running by hand.
        g_scriptCurves[curve].stopped = false;
        // The position is a distance along the curve, not a fraction. It is set after the nodes
        // because the total length comes from them: half of 300 gives 150.
        g_scriptCurves[curve].clientPosition = fraction * g_scriptCurves[curve].totalLength;
        return curve;
    }
    static ScriptCameraView View()
    {
        ScriptCameraView view = {};
        // A filler that no test expects, so an origin the call fails to write shows up as (-1, -1,
        // -1).
        view.origin = {-1, -1, -1};
        CG_ScriptCameraView(0, &view);
        return view;
    }
};

void ExpectNear(const Vec3 &expected, const Vec3 &actual, const char *what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-3f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-3f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-3f) << what;
}

TEST_F(ScriptCameraTest, SixteenCamerasAndTheSeventeenthEndsTheLevel)
{
    EXPECT_EQ("", Scene("",
                        []
                        {
                            // Fifteen more cameras, entities 8 to 22, join entity 7 and fill all
                            // 16 records. Records are handed out in order, so entity n holds
                            // record n - 7.
                            for (int n = 8; n < 23; ++n)
                                Camera(n, {0, 0, 0});
                        }));
    EXPECT_EQ(7, g_scriptCameras[0].entityNum);
    EXPECT_EQ(22, g_scriptCameras[15].entityNum);
    EXPECT_EQ(0x800, g_entities[22].flags & 0x800) << "cameras may be linked";
    // The drop is caught so that the test can read its code and text.
    Raised raised = RaiseOf([] { SP_script_camera(&g_entities[23]); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "Hit max script_camera count [16]\n", raised.message);

    // Freeing a camera entity gives its record back for the next one.
    G_FreeEntity(&g_entities[12]);
    // Entity 12 held record 12 - 7 = 5. It is now the only free one, so entity 23 must get it,
    // with its look mode back at 0.
    EXPECT_EQ(ENTITYNUM_NONE, g_scriptCameras[5].entityNum);
    SP_script_camera(&g_entities[23]);
    EXPECT_EQ(23, g_scriptCameras[5].entityNum);
    EXPECT_EQ(0, g_scriptCameras[5].lookMode);
}

TEST_F(ScriptCameraTest, AnEntityWithoutARecordEndsTheLevel)
{
    // No scene was built, so every record is still free from SetUp and entity 9 can't have one.
    Raised raised = RaiseOf([] { ScriptCamera_SetLookAtOrigin(&g_entities[9], Vec3{0, 0, 0}); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "Unable to find camera associated with entity number: 9\n", raised.message);
}

TEST_F(ScriptCameraTest, CameraMethodsFillTheRecord)
{
    // Position and look are chosen separately, so one camera can ride a curve and watch another.
    // Neither curve exists here: the methods store the numbers as given, and the view deals with a
    // curve that isn't there.
    EXPECT_EQ("", Scene("c cameralinktocurve(3);\nc setlookatcurve(4);"));
    EXPECT_EQ(1, Record(7).positionMode);
    EXPECT_EQ(3, Record(7).positionCurve);
    EXPECT_EQ(4, Record(7).lookMode);
    EXPECT_EQ(4, Record(7).lookCurve);

    EXPECT_EQ("", Scene("c setlookatorigin((1, 2, 3));"));
    // The look modes seen in this test are 1 for an entity, 2 for a tag on an entity, 3 for a
    // point, 4 for a curve and 5 for a direction. Points and directions share lookVector, so its
    // meaning depends on the mode.
    EXPECT_EQ(3, Record(7).lookMode);
    EXPECT_EQ(2.0f, Record(7).lookVector[1]);
    EXPECT_EQ("", Scene("c setlookatdirection((0, -1, 0));"));
    EXPECT_EQ(5, Record(7).lookMode);
    EXPECT_EQ(-1.0f, Record(7).lookVector[1]);
    EXPECT_EQ(0, Record(7).positionMode) << "a new level's camera starts at its entity";

    EXPECT_EQ("", Scene("c setlookatentity(e);"));
    EXPECT_EQ(1, Record(7).lookMode);
    EXPECT_EQ(6, Record(7).lookEntity);
    EXPECT_EQ("", Scene("c setlookatentity(e, \"TAG_EYE\");"));
    EXPECT_EQ(2, Record(7).lookMode);
    // The tag name is stored in lower case, whatever case the script used.
    EXPECT_STREQ("tag_eye", Scr_StringFromId((ScrStringId)Record(7).lookTag, gdobjtest::kInst));
    EXPECT_EQ("", Scene("c setlookatentity(e, \"\");"));
    EXPECT_EQ(1, Record(7).lookMode) << "an empty tag is no tag";
}

// The record keeps its tag alive while it looks at it, and lets it go with the camera.
TEST_F(ScriptCameraTest, TheRecordHoldsItsTagUntilTheCameraIsFreed)
{
    EXPECT_EQ("", Scene(""));
    const ScrStringId tag = Scr_InternString("tag_eye", gdobjtest::kInst, 0);
    // Counted after the intern above, so any reference that call took is already part of the base
    // number.
    const unsigned refs = Scr_GetStringRefCount(tag, gdobjtest::kInst);
    ScriptCamera_SetLookAtEntityTag(&g_entities[7], 6, tag);
    // The same tag is set twice on purpose. The record must end with one reference and not two, so
    // the count is refs + 1 after both calls.
    ScriptCamera_SetLookAtEntityTag(&g_entities[7], 6, tag);
    EXPECT_EQ(refs + 1, Scr_GetStringRefCount(tag, gdobjtest::kInst));
    G_FreeEntity(&g_entities[7]);
    // Freeing the entity gives back the one reference the record held, and the record is emptied
    // along with it.
    EXPECT_EQ(refs, Scr_GetStringRefCount(tag, gdobjtest::kInst));
    EXPECT_EQ(0, g_scriptCameras[0].lookTag);
    EXPECT_EQ(ENTITYNUM_NONE, g_scriptCameras[0].entityNum);
}

TEST_F(ScriptCameraTest, CameraMethodsRefuseOtherEntities)
{
    // Each case runs in a level of its own and must log exactly this text. The first five call a
    // camera method on the plain entity e; the others give a wrong or missing argument.
    struct Case
    {
        const char *call;
        const char *log;
    };
    const Case cases[] = {
        {"e cameralinktocurve(0);", "ERR cameralinktocurve(): entity is not a script_camera\n"},
        {"e setlookatcurve(0);", "ERR setlookatcurve(): entity is not a script_camera\n"},
        {"e setlookatorigin((0, 0, 0));", "ERR setlookatorigin(): entity is not a script_camera\n"},
        {"e setlookatdirection((0, 0, 1));", "ERR setlookatdirection(): entity is not a script_camera\n"},
        {"e setlookatentity(c);", "ERR setlookatentity(): entity is not a script_camera\n"},
        {"c setlookatentity();", "ERR parameter 1 does not exist\n"},
        {"c setlookatentity(1);", "ERR not an entity\n"},
        {"p playerlinktocamera(e);", "ERR PlayerLinkToCamera(): entity is not a script_camera\n"},
        {"p playerlinktocamera();", "ERR parameter 1 does not exist\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.log, Scene(c.call)) << c.call;
    EXPECT_EQ(0, Record(7).lookMode);
    const std::string onCamera = Scene("c playerlinktocamera(c);");
    // Only the start of the text is compared: find gives 0 when the log begins with it, and
    // whatever follows is left open.
    EXPECT_EQ(0u, onCamera.find("ERR only valid on players; called on entity 7")) << onCamera;
}

// hide HUD, then the camera flag and the camera-view flag, each 1 unless given.
TEST_F(ScriptCameraTest, PlayerLinkToCameraTakesTheHold)
{
    // After the camera, the first number hides the HUD, the third sets the held bit and the fourth
    // the camera view. The second changes none of the values checked here. For example, "c, 0, 1,
    // 0" keeps the HUD and clears the held bit, while the view keeps its default of 1.
    struct Case
    {
        const char *args;
        const char *hud;
        int heldBit;
        int cameraView;
    };
    const Case cases[] = {
        {"c", "0", 1, 1},   // the camera alone hides the HUD
        {"c, 0", "1", 1, 1},
        {"c, 1, 0", "0", 1, 1},
        {"c, 0, 1, 0", "1", 0, 1},
        {"c, 0, 1, 1, 0", "1", 1, 0},
        {"c, 0, 0, 0, 0, 0", "0", 1, 1},   // more than it takes: as the camera alone
    };
    // The client game's own dvar.
    const Dvar *drawHud = Dvar_RegisterBool("cg_drawHUD", true, 0, "Draw the HUD");
    for (const Case &c : cases)
    {
        // Starts the dvar at the opposite of the expected value, so a call that leaves it alone
        // fails the case.
        Dvar_SetBool(drawHud, c.hud[0] == '0');
        // The view flag starts at 7, which is neither result, so both 0 and 1 must have been
        // written by the call.
        EXPECT_EQ(
            "", Scene(std::string("p playerlinktocamera(") + c.args + ");", [] { g_clients[0].scriptCameraView = 7; }))
            << c.args;
        EXPECT_EQ(c.hud, HudDvar()) << c.args;
        EXPECT_EQ(c.heldBit, g_clients[0].ps.otherFlags & 0x1) << c.args;
        EXPECT_EQ(c.cameraView, g_clients[0].scriptCameraView) << c.args;
        EXPECT_EQ(nullptr, g_entities[0].tagInfo) << "the camera links nothing";
    }
}

TEST_F(ScriptCameraTest, TheHoldRegistersTheHudDvarWhenItIsMissing)
{
    // No client game has registered it. Another case of the process may
    // have: the table then starts again, as a fresh process has it, with the
    // fixture's settings.
    if (Dvar_FindVar("cg_drawHUD"))
    {
        Dvar_Shutdown();
        Dvar_Init();
        Com_InitDvars();
        // Done after Com_InitDvars, since the fixture's setting was lost with the old table.
        Dvar_SetBool(useFastFile, false);
    }
    ASSERT_EQ(nullptr, Dvar_FindVar("cg_drawHUD"));
    EXPECT_EQ("", Scene("p playerlinktocamera(c);"));
    const Dvar *dvar = Dvar_FindVar("cg_drawHUD");
    ASSERT_NE(nullptr, dvar);
    // The dvar is made and switched off by the same call, as hiding the HUD is the default.
    EXPECT_EQ("0", HudDvar());
    EXPECT_EQ(DVAR_EXTERNAL, dvar->flags & DVAR_EXTERNAL);
    EXPECT_STREQ("External Dvar", dvar->description);
}

TEST_F(ScriptCameraTest, AHoldForClientOneOnlyChangesTheHud)
{
    // Both flags are given as 1, so the zeros below come from the client number and not from the
    // arguments. The HUD dvar is shared, which is why it changes all the same.
    EXPECT_EQ("", Scene("getent(1) playerlinktocamera(c, 1, 0, 1, 1);"));
    EXPECT_EQ("0", HudDvar());
    EXPECT_EQ(0, g_clients[1].ps.otherFlags);
    EXPECT_EQ(0, g_clients[1].scriptCameraView);
    EXPECT_EQ(0, g_clients[0].ps.otherFlags);
    EXPECT_FALSE(CG_IsScriptCameraActive(0));
}

TEST_F(ScriptCameraTest, UnlinkOfTheFirstPlayerReleasesTheHold)
{
    // Unlinking client 1 and the plain entity must leave the hold of client 0 in place.
    EXPECT_EQ("", Scene("p playerlinktocamera(c, 1, 0, 1, 1);\ngetent(1) unlink();\ne unlink();"));
    EXPECT_EQ("0", HudDvar()) << "only the first player's unlink releases it";
    EXPECT_TRUE(CG_IsScriptCameraActive(0));

    // The level is built anew, so this hold is a fresh one. Its release undoes all three parts:
    // the HUD dvar, the held bit and the view flag.
    EXPECT_EQ("", Scene("p playerlinktocamera(c, 1, 0, 1, 1);\np unlink();"));
    EXPECT_EQ("1", HudDvar());
    EXPECT_EQ(0, g_clients[0].ps.otherFlags & 0x1);
    EXPECT_EQ(0, g_clients[0].scriptCameraView);
    EXPECT_FALSE(CG_IsScriptCameraActive(0));
}

TEST_F(ScriptCameraTest, TheViewComesFromTheCameraEntityForTheFirstLocalClientOnly)
{
    // The angles are set after the camera was made. A yaw of 90 turns forward to +y and left to
    // -x, which are rows 0 and 1 of the axis.
    EXPECT_EQ("", Scene("p playerlinktocamera(c);", [] { g_entities[7].currentAngles = {0, 90, 0}; }));
    Record(7).thirdPerson = 1;
    EXPECT_TRUE(CG_IsScriptCameraActive(0));
    EXPECT_FALSE(CG_IsScriptCameraActive(1));
    const ScriptCameraView view = View();
    ExpectNear({0, 0, 100}, view.origin, "origin");
    ExpectNear({0, 1, 0}, view.axis[0], "forward");
    ExpectNear({-1, 0, 0}, view.axis[1], "left");
    EXPECT_EQ(1, view.thirdPerson);

    // Filled with values of its own first, to show that the call for local client 1 writes neither
    // the origin nor the third-person flag.
    ScriptCameraView other = {};
    other.origin = {5, 5, 5};
    CG_ScriptCameraView(1, &other);
    ExpectNear({5, 5, 5}, other.origin, "another local client's view is its own");
    EXPECT_EQ(0, other.thirdPerson);
}

TEST_F(ScriptCameraTest, LookModesAimTheView)
{
    EXPECT_EQ("", Scene("p playerlinktocamera(c);", [] { Modelled(8, "head", {0, 50, 100}); }));
    ScriptCamera &camera = Record(7);
    // The camera stands at (0, 0, 100), so this point lies straight along +y at the same height.
    ScriptCamera_SetLookAtOrigin(&g_entities[7], {0, 100, 100});
    ExpectNear({0, 1, 0}, View().axis[0], "a point");
    ScriptCamera_SetLookAtDirection(&g_entities[7], {0, 0, -1});
    ExpectNear({0, 0, -1}, View().axis[0], "a direction");

    ScriptCamera_SetLookAtEntity(&g_entities[7], 6);
    // Entity 6 is at (50, 0, 0), so the way from the camera is (50, 0, -100), which is 50 times
    // the square root of 5 long. Normalized, that is (s, 0, -2s).
    const float s = 1.0f / sqrtf(5.0f);
    ExpectNear({s, 0, -2 * s}, View().axis[0], "an entity");
    // An entity the client game no longer has: the last point it was at.
    g_entities[6].inUse = 0;
    // Moved while out of use: if the view still read the entity, it would look straight down. It
    // aims at the stored lookPoint instead, which stays (50, 0, 0).
    g_entities[6].currentOrigin = {0, 0, 0};
    ExpectNear({s, 0, -2 * s}, View().axis[0], "an entity gone");
    ExpectNear({50, 0, 0}, Vec3{camera.lookPoint[0], camera.lookPoint[1], camera.lookPoint[2]}, "look point");

    ScriptCamera_SetLookAtEntityTag(&g_entities[7], 8, Scr_InternString("tag_eye", gdobjtest::kInst, 0));
    // Called for its effect: lookPoint is brought up to date when a view is built, not when the
    // look target is set. The tag lies at (4, 0, 8) from the entity's origin (0, 50, 100).
    View();
    ExpectNear({4, 50, 108}, Vec3{camera.lookPoint[0], camera.lookPoint[1], camera.lookPoint[2]}, "the tag");
    // Entity 6 has no model: the view keeps looking at the tag's last point.
    g_entities[6].inUse = 1;
    // Entity 6 is in use again, so the missing tag is the only reason to keep the old point.
    ScriptCamera_SetLookAtEntityTag(&g_entities[7], 6, Scr_InternString("tag_eye", gdobjtest::kInst, 0));
    const ScriptCameraView view = View();
    ExpectNear({4, 50, 108}, Vec3{camera.lookPoint[0], camera.lookPoint[1], camera.lookPoint[2]}, "no model");
    // The last point minus the camera's position: (4, 50, 108) - (0, 0, 100).
    Vec3 forward = {4, 50, 8};
    Vec3Normalize(forward);
    ExpectNear(forward, view.axis[0], "no model: the last point");

    ScriptCamera_SetLookAtCurve(&g_entities[7], Curve(0.5f, 0.0f));
    View();
    ExpectNear({150, 0, 0}, Vec3{camera.lookPoint[0], camera.lookPoint[1], camera.lookPoint[2]}, "a curve");
    // No curve was set up under this number, so the point from the running curve, halfway at x =
    // 150, is kept.
    ScriptCamera_SetLookAtCurve(&g_entities[7], 40);
    View();
    ExpectNear({150, 0, 0}, Vec3{camera.lookPoint[0], camera.lookPoint[1], camera.lookPoint[2]}, "no such curve");
}

TEST_F(ScriptCameraTest, ACameraOnAFinishedCurveKeepsItsLastPosition)
{
    EXPECT_EQ("", Scene("p playerlinktocamera(c);"));
    // The y of 10 keeps points on the curve apart from the camera entity's own place at y = 0.
    const int curve = Curve(0.5f, 10.0f);
    ScriptCamera_SetPositionCurve(&g_entities[7], curve);
    ExpectNear({150, 10, 0}, View().origin, "half way");
    // Reaching the full length isn't the same as stopping: the curve is still read here and gives
    // its end point.
    g_scriptCurves[curve].clientPosition = g_scriptCurves[curve].totalLength;
    ExpectNear({300, 10, 0}, View().origin, "at the end");
    // Reset and freed, the curve no longer runs: the camera stays where it was.
    g_scriptCurves[curve].clientPosition = 0.0f;
    // With the distance back at 0, reading the curve again would move the camera to x = 0. The
    // expected 300 therefore shows that the last position is held.
    g_scriptCurves[curve].stopped = true;
    ExpectNear({300, 10, 0}, View().origin, "stopped");
    Curve_Init(curve);
    ExpectNear({300, 10, 0}, View().origin, "freed");
    // A number that names no curve is handled like a freed one, and the camera doesn't fall back
    // to its entity's origin at (0, 0, 100).
    ScriptCamera_SetPositionCurve(&g_entities[7], -1);
    ExpectNear({300, 10, 0}, View().origin, "no such curve");
}
}   // namespace
