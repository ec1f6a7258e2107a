// The actors' entity information ("g_entinfo"): lines to the enemy, the
// goals and the claimed node, the actor's box and look directions, and a
// block of text above its head whose lines "g_entinfo_AItext" chooses by
// category. Everything lasts one frame; nothing in the actor changes.
#include "ai/ai.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "ai/ai_actor_local.h"
#include "ai/ai_grenade_react.h"
#include "animation/animation.h"
#include "clientgame/clientgame.h"
#include "core/com_dobj.h"
#include "core/core.h"
#include "game/game.h"

namespace
{
// The modes are compared with the integer value of g_entinfo. A value not named here draws the
// lines, the box and the text block.
enum
{
    ENTINFO_SELECTED = 2,
    ENTINFO_SELECTED_INFO = 3,
    ENTINFO_ALL_GOALS = 4,
    ENTINFO_SELECTED_GOALS = 5,
    ENTINFO_SELECTED_ANIMTREE = 7,
    TEXT_LINE_CHARS = 256,
    SIGHT_FRESH_MSEC = 250,
    // RowPushPlayer shows its line when this bit is absent from the actor's clip mask.
    PUSH_PLAYER_CLIP_BIT = 0x2000000,
    PULSE_MSEC = 1000,
};

// The text categories of "g_entinfo_AItext", as bits of a row's mask.
enum
{
    // The numbers matter: DrawText shifts 1 by the category to get its bit, so the SHOW_ masks
    // must be built from the same values.
    CAT_ALL = 0,
    CAT_BRIEF = 1,
    CAT_COMBAT = 2,
    CAT_MOVEMENT = 3,
    CAT_STATE = 4,
    CAT_COUNT = 5,
    // Bits 0 to 4, one for each of the five categories. A sixth category would need a wider mask
    // here as well as a name in the table.
    SHOW_ALWAYS = 0x1F,
    SHOW_BRIEF = 1 << CAT_BRIEF,
    SHOW_COMBAT = 1 << CAT_COMBAT,
    SHOW_MOVEMENT = 1 << CAT_MOVEMENT,
    SHOW_STATE = 1 << CAT_STATE,
};
// Indexed by category, so the names must stay in the order of the enum.
const char *const kCategoryNames[CAT_COUNT] = {"all", "brief", "combat", "movement", "state"};

constexpr float kTextScaleFactor = 1.5890048f;
// The distance at which the text has its plain size. Actor_EntInfo scales by distance / 384, so
// text at 768 units is drawn twice as large in the world and looks about as big on screen.
constexpr float kTextScaleDistance = 384.0f;
constexpr float kTextSize = 0.6f;
constexpr float kLineHeight = 7.0f;
constexpr float kTextTop = 70.0f;
constexpr float kGoalNumberRise = 3.5f;
constexpr float kDirectionLength = 48.0f;
constexpr float kGoalRise = 16.0f;
constexpr float kGrenadeMarkRadius = 8.0f;
constexpr float kLookLength = 32.0f;
constexpr float kLookArcRadius = 24.0f;
constexpr float kShortPath = 128.0f;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};
const float kYellow[4] = {1, 1, 0, 1};
const float kMagenta[4] = {1, 0, 1, 1};
const float kOrange[4] = {1, 0.7f, 0, 1};
const float kCyan[4] = {0, 1, 1, 1};
const float kWhite[4] = {1, 1, 1, 1};
// Indexed by the sentient's team; TeamColour checks the range against the same 5.
const float kTeamColours[5][4] = {
    {1, 1, 1, 1}, {1, 0.4f, 0.4f, 1}, {0.5f, 0.5f, 1, 1}, {0, 1, 0, 1}, {0.5f, 0.5f, 0.5f, 1},
};
const Vec3 kUp = {0, 0, 1};

// Indexed by the orient mode's number, so an entry put in the middle would shift all the names
// after it.
const char *const kOrientModeNames[] = {
    "invalid", "dont_change", "motion", "enemy", "enemy_or_motion", "enemy_or_motion_sidestep", "goal",
};
const char *const kAnimModeNames[] = {
    "none",     "(code)",    "(pos deltas)",  "angle_deltas", "gravity",
    "(noclip)", "nogravity", "zonly_physics", "(nophysics)",  "point_relative",
};

// The table's length is deduced from the array itself, so the range check follows when names are
// added. An index outside the table gives "?" instead of reading past it.
template <size_t N> const char *NameOf(const char *const (&names)[N], int index)
{
    return index >= 0 && index < (int)N ? names[index] : "?";
}

const float *TeamColour(const Actor *actor)
{
    // An actor without a sentient gets team -1, which fails the range check and ends in yellow.
    const int team = actor->sentient ? actor->sentient->team : -1;
    return team >= 0 && team < 5 ? kTeamColours[team] : kYellow;
}

const char *Text(ScrStringId id, const char *none)
{
    // Id 0 means that no string is set; it is not looked up, and the caller's own text is shown
    // instead.
    return id ? Scr_StringFromId(id, SCRIPTINSTANCE_SERVER) : none;
}

bool DvarOn(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    return dvar && dvar->current.enabled;
}

// The direction is not normalised here, so the line has the given length only if x, y and z form a
// unit vector; a zero direction gives back the starting point.
Vec3 Along(const Vec3 &from, float x, float y, float z, float length)
{
    return Vec3{from.x + x * length, from.y + y * length, from.z + z * length};
}

Vec3 Raised(const Vec3 &point, float rise)
{
    return Vec3{point.x, point.y, point.z + rise};
}

int EntityNumberOf(const GameEntity *ent)
{
    // Null gives ENTITYNUM_NONE, so rows can print a number without checking the pointer first.
    return ent ? ent->s.number : ENTITYNUM_NONE;
}

// What one frame's drawing of an actor works from.
struct EntInfoView
{
    // Borrowed pointers: Actor_EntInfo builds the view on its stack for one call, and nothing may
    // keep it afterwards.
    GameEntity *ent;
    Actor *actor;
    Vec3 eye;
    // Multiplies the text size, the line spacing and the height above the eye together, so the
    // block keeps its proportions at any distance.
    float scale;
    int mode;
};

// ---------------------------------------------------------------------------
// Lines and circles.

void DrawEnemyLine(const EntInfoView &v)
{
    Actor *actor = v.actor;
    Sentient *enemy = Actor_GetEnemySentient(actor);
    if (enemy)
    {
        const ActorSentientInfo *info = Actor_GetSentientInfo(actor, enemy);
        const float *colour = kRed;
        // Red means not visible. A visible enemy is green if sight was checked in the last 250 ms
        // and yellow if that check is older: at time 10000, a check at 9800 is green and one at
        // 9700 yellow.
        if (info && info->visible)
            colour = G_LevelTime() - info->lastCheckTime <= SIGHT_FRESH_MSEC ? kGreen : kYellow;
        Vec3 eye;
        Sentient_GetEyePosition(enemy, &eye);
        G_DebugLine(v.eye, eye, colour, 0);
        return;
    }
    // An enemy that is an entity but not a sentient has no eye position to ask for, so the line
    // goes to its origin, in blue.
    if (const GameEntity *target = Actor_GetEnemyEntity(actor))
        G_DebugLine(v.eye, target->currentOrigin, kBlue, 0);
}

void DrawLookAt(const EntInfoView &v)
{
    const ActorLookAt &look = v.actor->lookAt;
    // The head may still be turned after the target is gone, so the look is drawn until the yaw is
    // back at exactly 0.
    if (!look.hasTarget && look.currentYaw == 0.0f)
        return;
    if (look.hasTarget)
        G_DebugLine(v.eye, look.target, kGreen, 0);
    const float bodyYaw = v.ent->currentAngles.y;
    // currentYaw is relative to the body, so the body's yaw is added before the angle becomes a
    // world direction. The arc below is centred on the body in the same way and shows how far the
    // head may turn.
    const float yaw = (bodyYaw + look.currentYaw) * kDegToRad;
    G_DebugLine(v.eye, Along(v.eye, cosf(yaw), sinf(yaw), 0, kLookLength), kCyan, 0);
    G_DebugArc(v.eye, kLookArcRadius, bodyYaw - look.yawLimit, bodyYaw + look.yawLimit, kCyan);
}

void DrawGrenade(const EntInfoView &v)
{
    GameEntity *grenade = EntHandle_GetEnt(&v.actor->grenade);
    if (!grenade)
        return;
    const Vec3 *landing = G_GrenadeClaim(grenade).landing;
    // A landing point with all three coordinates 0 counts as not known; the mark then goes to
    // where the grenade is now.
    const Vec3 point =
        landing && (landing->x != 0.0f || landing->y != 0.0f || landing->z != 0.0f) ? *landing : grenade->currentOrigin;
    G_DebugLine(v.eye, point, kOrange, 0);
    G_DebugCircle(point, kUp, kGrenadeMarkRadius, kOrange, 0, 0);
    // The small circle marks the point, and this one shows the reach of the explosion. It is left
    // out when no weapon is found for the grenade.
    if (const WeaponDef *def = Actor_GrenadeWeapon(grenade))
        G_DebugCircle(point, kUp, (float)def->explosionRadius, kOrange, 0, 0);
}

const float *CodeGoalColour(int kind)
{
    switch (kind)
    {
    case ACTOR_GOAL_KIND_ENTITY:
        return kGreen;
    case ACTOR_GOAL_KIND_FOLLOW:
        return kCyan;
    case ACTOR_GOAL_KIND_ENEMY:
        return kRed;
    default:
        return kYellow;
    }
}

// 1 down to 0 over each second, running the other way every other second.
float GoalPulse()
{
    const int now = G_LevelTime();
    const int second = now / PULSE_MSEC;
    const float p = 1.0f - (float)(now % PULSE_MSEC) / (float)PULSE_MSEC;
    // Turning the odd seconds round makes the brightness join up without a jump: it is near 0 at
    // 999 ms and starts again from 0 at 1000. At 250 ms it is 0.75 and at 1250 ms 0.25.
    return second & 1 ? 1.0f - p : p;
}

// The script's goals pulse in grey, while the code's goal has steady colours, so the two can be
// told apart where they overlap.
void DrawGoals(const EntInfoView &v, bool drawLines)
{
    Actor *actor = v.actor;
    const float p = GoalPulse();
    const float grey[4] = {p, p, p, 1};
    const Vec3 scriptGoal = Raised(actor->scriptGoal.pos, kGoalRise);
    // While the actor has a goal entity, the script goal's circle is not drawn in this step. With
    // a chain node the circle stays but its line is left out, since the chain node gets a line of
    // its own at the end.
    if (!EntHandle_GetEnt(&actor->goalEntity))
    {
        if (!actor->chainnode)
            G_DebugLine(v.eye, scriptGoal, grey, 0);
        G_DebugCircle(scriptGoal, kUp, actor->scriptGoal.radius, grey, 0, 0);
    }
    // A fixed node uses the same centre but draws the fixed node's own radius, and its line is
    // drawn whatever the goal entity or chain node.
    if (actor->fixednode)
    {
        G_DebugLine(v.eye, scriptGoal, grey, 0);
        G_DebugCircle(scriptGoal, kUp, actor->fixednodesaferadius, grey, 0, 0);
    }
    if (Actor_CodeGoalDiffers(actor))
    {
        const Vec3 codeGoal = Raised(actor->codeGoal.pos, kGoalRise);
        G_DebugLine(v.eye, codeGoal, kMagenta, 0);
        G_DebugCircle(codeGoal, kUp, actor->codeGoal.radius, CodeGoalColour(actor->codeGoalKind), 0, 0);
    }
    if (actor->codeGoal.volume && DvarOn("ai_showRegion"))
        Actor_DebugDrawGoalCover(actor);
    const PathNode *claimed = actor->sentient ? actor->sentient->node : nullptr;
    // The claimed node is left out while cover or threat selection is being debugged, even if its
    // own dvar is on.
    if (claimed && DvarOn("ai_showClaimedNode") && !DvarOn("ai_debugCoverSelection") &&
        !DvarOn("ai_debugThreatSelection"))
    {
        G_DebugLine(v.eye, claimed->origin, kBlue, 0);
        Path_DrawNode(claimed);
    }
    // Yellow tells that the actor also holds a claimed node, cyan that it holds none.
    if (drawLines && actor->chainnode)
        G_DebugLine(v.eye, actor->chainnode->origin, claimed ? kYellow : kCyan, 0);
}

// ---------------------------------------------------------------------------
// The text block.

struct TextLine
{
    char text[TEXT_LINE_CHARS];
    // Points to one of the constant colour tables and is not owned. DrawText reuses one TextLine
    // for all rows, so a row that returns true must set both the text and the colour, or those of
    // an earlier row would show.
    const float *colour;
};

// Each row fills the line and answers whether it is shown.
typedef bool (*TextRowFn)(const EntInfoView &v, TextLine *line);

bool RowHealth(const EntInfoView &v, TextLine *line)
{
    snprintf(line->text, sizeof(line->text), "health: %i", v.ent->health);
    line->colour = TeamColour(v.actor);
    return true;
}

bool RowTarget(const EntInfoView &v, TextLine *line)
{
    const GameEntity *enemy = Actor_GetEnemyEntity(v.actor);
    if (!enemy)
    {
        snprintf(line->text, sizeof(line->text), "no target");
        line->colour = kYellow;
        return true;
    }
    snprintf(line->text, sizeof(line->text), "%i : %s", enemy->s.number, Text(enemy->targetname, "<noname target>"));
    line->colour = kRed;
    return true;
}

bool RowAccuracy(const EntInfoView &v, TextLine *line)
{
    const Actor *actor = v.actor;
    const GameEntity *enemy = Actor_GetEnemyEntity(actor);
    const float range = enemy ? Vec3Distance(v.ent->currentOrigin, enemy->currentOrigin) : 0.0f;
    // While there is a run of misses the row shows MISS and its length; otherwise it shows HIT and
    // the hit count.
    const bool missing = actor->consecutiveMisses > 0;
    snprintf(line->text, sizeof(line->text), "range: %.2f ac: %.2f %s %u", (double)range, (double)actor->finalaccuracy,
             missing ? "MISS" : "HIT", (unsigned)(missing ? actor->consecutiveMisses : actor->hits));
    line->colour = kWhite;
    return true;
}

bool RowTalkTo(const EntInfoView &v, TextLine *line)
{
    snprintf(line->text, sizeof(line->text), "talkto: %d", v.actor->shareSpeciesMask);
    line->colour = kWhite;
    return true;
}

bool RowState(const EntInfoView &v, TextLine *line)
{
    const Actor *actor = v.actor;
    const int level = actor->stateLevel;
    // The level is checked before it indexes the two stacks. Outside the range it is still printed
    // as it is, with 0 for the state and the substate.
    const bool valid = level >= 0 && level < ACTOR_STATE_STACK;
    snprintf(line->text, sizeof(line->text), "(%i)%i:%i = %s", level, valid ? actor->stateStack[level] : 0,
             valid ? actor->subState[level] : 0, actor->subStateName ? actor->subStateName : "");
    line->colour = kWhite;
    return true;
}

bool RowScript(const EntInfoView &v, TextLine *line)
{
    const Actor *actor = v.actor;
    const ScrStringId entry = actor->animScriptEntry ? actor->animScriptEntry->name : 0;
    snprintf(line->text, sizeof(line->text), "%s [%s]", Text(entry, "<none>"), Text(actor->scriptstate, ""));
    line->colour = kWhite;
    return true;
}

bool RowLastScript(const EntInfoView &v, TextLine *line)
{
    snprintf(line->text, sizeof(line->text), "<-  %s [%s]", Text(v.actor->lastscriptstate, ""),
             Text(v.actor->statechangereason, ""));
    line->colour = kWhite;
    return true;
}

bool RowOrient(const EntInfoView &v, TextLine *line)
{
    const Actor *actor = v.actor;
    const int code = actor->codeOrient.mode;
    const int script = actor->scriptOrient.mode;
    const float yaw = v.ent->currentAngles.y;
    // If the script has set an orientation, its yaw is shown rather than the code's, and the line
    // is red when the two modes differ. The numbers are the wanted yaw and then the body's present
    // one.
    if (script != AI_ORIENT_NONE)
    {
        snprintf(line->text, sizeof(line->text), "orient: %s (%s <- script) [%3.2f --> %3.2f]",
                 NameOf(kOrientModeNames, code), NameOf(kOrientModeNames, script),
                 (double)actor->scriptOrient.desiredYaw, (double)yaw);
        line->colour = script != code ? kRed : kYellow;
        return true;
    }
    snprintf(line->text, sizeof(line->text), "orient: %s [%3.2f --> %3.2f]", NameOf(kOrientModeNames, code),
             (double)actor->codeOrient.desiredYaw, (double)yaw);
    line->colour = kGreen;
    return true;
}

// Returns true without fail, so a row can end in "condition && RowFixed(...)": when the condition
// fails the line is not touched and the row is skipped.
bool RowFixed(TextLine *line, const char *text, const float *colour)
{
    snprintf(line->text, sizeof(line->text), "%s", text);
    line->colour = colour;
    return true;
}

bool RowHasPath(const EntInfoView &v, TextLine *line)
{
    return v.actor->path.pointCount > 0 && RowFixed(line, "has path", kWhite);
}

bool RowShortPath(const EntInfoView &v, TextLine *line)
{
    const ActorPath &path = v.actor->path;
    // Needs a path to exist as well as to be no longer than 128 units, so an actor without a path
    // doesn't show this line.
    return path.pointCount > 0 && !Path_IsLongerThan(&path, kShortPath) &&
           RowFixed(line, "minDistForceFaceEnemy", kWhite);
}

bool RowBlocked(const EntInfoView &v, TextLine *line)
{
    const Actor *actor = v.actor;
    if (!actor->blockedBy)
        return false;
    // The first number belongs to the actor this one is blocked by, the second to the separately
    // stored blocking entity; either prints as ENTITYNUM_NONE when its pointer is null.
    snprintf(line->text, sizeof(line->text), "blockee: %d, blocker: %d", EntityNumberOf(actor->blockedBy->ent),
             EntityNumberOf(actor->blockedByEntity));
    line->colour = kWhite;
    return true;
}

bool RowCloseEnt(const EntInfoView &v, TextLine *line)
{
    const GameEntity *pusher = EntHandle_GetEnt(&v.actor->pushEnt);
    if (!pusher)
        return false;
    snprintf(line->text, sizeof(line->text), "closeEnt: %d", pusher->s.number);
    line->colour = kWhite;
    return true;
}

bool RowDontAvoidPlayer(const EntInfoView &v, TextLine *line)
{
    return v.actor->dontavoidplayer && RowFixed(line, "dontavoidplayer", kWhite);
}

bool RowPushPlayer(const EntInfoView &v, TextLine *line)
{
    // The line appears when the bit is cleared, not when it is set.
    return !(v.actor->physics.clipMask & PUSH_PLAYER_CLIP_BIT) && RowFixed(line, "pushPlayer", kWhite);
}

bool RowPhysics(const EntInfoView &v, TextLine *line)
{
    snprintf(line->text, sizeof(line->text), "physics %d", v.actor->physics.physicsMode);
    line->colour = kWhite;
    return true;
}

bool RowAnimMode(const EntInfoView &v, TextLine *line)
{
    snprintf(line->text, sizeof(line->text), "animmode %s script: %s", NameOf(kAnimModeNames, v.actor->animMode),
             NameOf(kAnimModeNames, v.actor->forcedAnimMode));
    line->colour = kWhite;
    return true;
}

bool RowInvulnerable(const EntInfoView &v, TextLine *line)
{
    return !v.ent->takedamage && RowFixed(line, "Invulnerable", kRed);
}

bool RowCoveringFire(const EntInfoView &v, TextLine *line)
{
    return v.actor->providecoveringfire && RowFixed(line, "Covering fire", kWhite);
}

bool RowIgnoreSuppression(const EntInfoView &v, TextLine *line)
{
    return v.actor->ignoresuppression && RowFixed(line, "Ignore suppression", kRed);
}

bool RowSuppressed(const EntInfoView &v, TextLine *line)
{
    const Actor *actor = v.actor;
    // Either a start time or a meter above 0 is enough. Being held up by friendly fire is shown
    // only when neither applies, so the two messages never appear together.
    if (actor->suppressionstarttime > 0 || actor->suppressionmeter > 0.0f)
    {
        snprintf(line->text, sizeof(line->text), "Suppressed %0.2f", (double)actor->suppressionmeter);
        line->colour = kRed;
        return true;
    }
    return Actor_HasFriendlyFireBlock(actor) && RowFixed(line, "Move Suppressed", kCyan);
}

bool RowBadPlace(const EntInfoView &v, TextLine *line)
{
    const int flee = v.actor->badPlaceFlee;
    // 0 and 1 have their own words; any other value, negative ones included, reads as
    // "Yes-ReallyBad".
    const char *request = flee == 0 ? "NONE" : flee == 1 ? "YES-Normal" : "Yes-ReallyBad";
    snprintf(line->text, sizeof(line->text), "IN BADPLACE: %s AWARENESS:%3.2f", request,
             (double)v.actor->badplaceawareness);
    line->colour = kWhite;
    return true;
}

bool RowIgnoreAll(const EntInfoView &v, TextLine *line)
{
    const bool on = v.actor->sentient && v.actor->sentient->ignoreall;
    snprintf(line->text, sizeof(line->text), "IGNOREALL FLAG: %s", on ? "ON" : "OFF");
    line->colour = kWhite;
    return true;
}

bool RowGoalRadius(const EntInfoView &v, TextLine *line)
{
    // The radius is cut to a whole number for display, so 127.9 shows as 127.
    snprintf(line->text, sizeof(line->text), "GoalRadius: %d", (int)v.actor->scriptGoal.radius);
    line->colour = kWhite;
    return true;
}

// DrawText runs through the table from top to bottom, so adding a line takes one fill function and
// one entry here, with no change to the drawing loop.
struct TextRow
{
    int shownFor;   // SHOW_* bits of the categories
    TextRowFn fill;
};

// The lines after the header, in the order they are drawn.
const TextRow kTextRows[] = {
    {SHOW_COMBAT, RowHealth},
    {SHOW_BRIEF | SHOW_COMBAT, RowTarget},
    {SHOW_COMBAT, RowAccuracy},
    {SHOW_COMBAT, RowTalkTo},
    {SHOW_STATE, RowState},
    {SHOW_BRIEF | SHOW_STATE, RowScript},
    {SHOW_STATE, RowLastScript},
    {SHOW_MOVEMENT, RowOrient},
    {SHOW_MOVEMENT, RowHasPath},
    {SHOW_MOVEMENT, RowShortPath},
    {SHOW_MOVEMENT, RowBlocked},
    {SHOW_MOVEMENT, RowCloseEnt},
    {SHOW_MOVEMENT, RowDontAvoidPlayer},
    {SHOW_MOVEMENT, RowPushPlayer},
    {SHOW_MOVEMENT, RowPhysics},
    {SHOW_BRIEF | SHOW_MOVEMENT, RowAnimMode},
    {SHOW_COMBAT, RowInvulnerable},
    {SHOW_COMBAT, RowCoveringFire},
    {SHOW_COMBAT, RowIgnoreSuppression},
    {SHOW_COMBAT, RowSuppressed},
    {SHOW_ALWAYS, RowBadPlace},
    {SHOW_ALWAYS, RowIgnoreAll},
    {SHOW_ALWAYS, RowGoalRadius},
};

int TextCategory(int mode)
{
    const int category = gdvar.g_entinfo_AItext ? gdvar.g_entinfo_AItext->current.integer : CAT_ALL;
    // The selected mode shows all categories whatever the text dvar says. A value outside the
    // table also falls back to all, which keeps the later index into kCategoryNames within range.
    if (mode == ENTINFO_SELECTED || category < 0 || category >= CAT_COUNT)
        return CAT_ALL;
    return category;
}

void DrawText(const EntInfoView &v)
{
    const int category = TextCategory(v.mode);
    const float size = kTextSize * v.scale;
    const float step = kLineHeight * v.scale;
    // The header goes at the top and each line that is shown moves down from there, so the block
    // grows towards the actor's head.
    Vec3 at = Raised(v.eye, kTextTop * v.scale);
    TextLine line;
    const GameEntity *ent = v.ent;
    const char *name = Text(ent->targetname, "<noname>");
    if (category == CAT_ALL)
        snprintf(line.text, sizeof(line.text), "%i : %s", ent->s.number, name);
    else
        snprintf(line.text, sizeof(line.text), "%i : %s (%s)", ent->s.number, name, kCategoryNames[category]);
    G_AddDebugString(at, TeamColour(v.actor), size, line.text);
    for (const TextRow &row : kTextRows)
    {
        // For combat, category 2, the bit is 4. The target row has the mask 2 | 4 = 6 and is
        // shown; a row with only the state bit, 16, is skipped. Category all doesn't look at the
        // masks.
        if (category != CAT_ALL && !(row.shownFor & (1 << category)))
            continue;
        // Called before the position moves down, so a row with nothing to say leaves no gap.
        if (!row.fill(v, &line))
            continue;
        at.z -= step;
        G_AddDebugString(at, line.colour, size, line.text);
    }
}

// The animation tree of the selected entity, one listing line a text line.
void DrawAnimTree(const EntInfoView &v, const DObj *obj)
{
    // Static, so the listing takes no stack space. Each call writes over it, and the loop below
    // cuts it up in place, so its contents are of no use after the call.
    static char listing[XANIM_DISPLAY_SIZE];
    char prefix[32];
    snprintf(prefix, sizeof(prefix), "Entity %d\n\n", v.ent->s.number);
    XAnimDisplay(obj->tree, prefix, listing, (int)sizeof(listing));
    Vec3 at = v.eye;
    const float size = kTextSize * v.scale;
    for (char *text = listing; *text;)
    {
        char *end = strchr(text, '\n');
        // Ends the current line where its newline was. On the last line there may be no newline;
        // end is then null, and the loop stops after drawing.
        if (end)
            *end = 0;
        char line[TEXT_LINE_CHARS * 2];
        int n = 0;
        // A '^' takes two places, so the loop stops two short of the end. With 512 characters the
        // last start is at 509, two spaces fill 509 and 510, and the closing zero goes to 511. The
        // rest of a longer line is dropped.
        for (const char *c = text; *c && n < (int)sizeof(line) - 2; ++c)
        {
            if (*c == '^')
            {
                line[n++] = ' ';
                line[n++] = ' ';
            }
            else
            {
                line[n++] = *c;
            }
        }
        line[n] = 0;
        // Empty lines move the position down too, so the blank line after the "Entity" heading
        // shows as a gap.
        at.z -= kLineHeight * v.scale;
        G_AddDebugString(at, kWhite, size, line);
        if (!end)
            break;
        text = end + 1;
    }
}
}   // namespace

bool Actor_CodeGoalDiffers(const Actor *actor)
{
    // A code goal of the script kind is taken to be the script's own goal, so nothing else is
    // compared.
    if (actor->codeGoalKind == ACTOR_GOAL_KIND_SCRIPT)
        return false;
    // With a goal entity the answer is true even if the positions happen to match at this moment.
    if (EntHandle_GetEnt(&actor->goalEntity))
        return true;
    const ActorGoal &code = actor->codeGoal, &script = actor->scriptGoal;
    // Exact comparison, so any small change in position or radius counts as different. Height and
    // volume are not compared.
    return code.pos.x != script.pos.x || code.pos.y != script.pos.y || code.pos.z != script.pos.z ||
           code.radius != script.radius;
}

// Draws everything for one actor, seen from the given origin. The order of the early returns
// decides what each mode shows: the animation tree stands alone, the goal modes end with the
// entity's number, and the rest go on to the text block.
void Actor_EntInfo(GameEntity *ent, const float *origin)
{
    Actor *actor = ent->actor;
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!actor || !obj || !gdvar.g_entinfo)
        return;
    const Vec3 viewer = {origin[0], origin[1], origin[2]};
    const float distance = Vec3Distance(viewer, ent->currentOrigin);
    // A limit of 0 or less means no limit.
    const float maxDistance = gdvar.g_entinfo_maxdist->current.value;
    if (maxDistance > 0.0f && distance > maxDistance)
        return;
    CgLocalView view;
    CG_GetLocalViewForEntInfo(&view);
    EntInfoView v;
    v.ent = ent;
    v.actor = actor;
    v.mode = gdvar.g_entinfo->current.integer;
    // At 384 units the last factor is 1 and at 192 it is 0.5. An actor right at the viewer's
    // position gets scale 0.
    v.scale = gdvar.g_entinfo_scale->current.value * view.scale * kTextScaleFactor * distance / kTextScaleDistance;
    v.eye = Actor_GetEyePosition(actor);
    // Without the dvar the index is -1, which no entity number should match, so nothing counts as
    // selected.
    const int selected = gdvar.ai_debugEntIndex ? gdvar.ai_debugEntIndex->current.integer : -1;
    // Only the selected entity's tree is listed, and the other entities draw nothing at all in
    // this mode.
    if (v.mode == ENTINFO_SELECTED_ANIMTREE)
    {
        if (ent->s.number == selected)
            DrawAnimTree(v, obj);
        return;
    }
    const bool goalLines = v.mode == ENTINFO_ALL_GOALS || v.mode == ENTINFO_SELECTED_GOALS;
    // The selected-info mode and the two goal modes leave out the lines to the enemy, the look
    // target and the grenade. The goal modes still draw goals, but without the chain node's line.
    const bool drawLines = v.mode != ENTINFO_SELECTED_INFO && !goalLines;
    if (drawLines)
        DrawEnemyLine(v);
    if (v.mode != ENTINFO_SELECTED_INFO)
        G_DebugBox(ent->currentOrigin, ent->mins, ent->maxs, ent->currentAngles.y, kMagenta, 0, 0);
    if (drawLines)
    {
        const Vec3 &dir = actor->eye.direction;
        G_DebugLine(v.eye, Along(v.eye, dir.x, dir.y, dir.z, kDirectionLength), kBlue, 0);
    }
    const Vec3 &ahead = actor->path.lookaheaddir;
    // This line and the next are drawn in every mode that gets this far: magenta for where the
    // path leads, orange for the last move direction, which has no height part.
    G_DebugLine(v.eye, Along(v.eye, ahead.x, ahead.y, ahead.z, kDirectionLength), kMagenta, 0);
    G_DebugLine(v.eye, Along(v.eye, actor->prevMoveDir[0], actor->prevMoveDir[1], 0, kDirectionLength), kOrange, 0);
    if (drawLines)
    {
        DrawLookAt(v);
        DrawGrenade(v);
    }
    // Not the same test as the one above: the goals belong to the goal modes as well, so only the
    // selected-info mode skips them.
    if (drawLines || goalLines)
        DrawGoals(v, drawLines);
    if (goalLines)
    {
        char number[16];
        snprintf(number, sizeof(number), "%i", ent->s.number);
        // The number sits just above the eye, far lower than the text block, and takes the team's
        // colour; it stands in for the block in the goal modes.
        G_AddDebugString(Raised(v.eye, kGoalNumberRise * v.scale), TeamColour(actor), kTextSize * v.scale, number);
        return;
    }
    // Only the selected actor loses its text block while ai_debugAccuracy is on; the lines drawn
    // before this point stay.
    if (DvarOn("ai_debugAccuracy") && ent->s.number == selected)
        return;
    DrawText(v);
}
