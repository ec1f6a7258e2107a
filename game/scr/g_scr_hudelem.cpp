// The hud-element built-ins: the four creating functions and the methods of
// the hud-element table.
#include "game/g_local.h"

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "gameshared/gameshared.h"
#include "server/server.h"

namespace
{
// Creates hud elements for scripts and carries out the methods called on them. Creation takes an
// element from HudElem_Alloc and hands it to the script as an object; each method turns its
// reference back into that element through HudElemForRef and leaves if there is none. The content
// setters check their arguments, wipe the old content with ClearContent and then fill in the new
// type and values. The over-time methods store a starting state, a start time and a duration in
// milliseconds, all measured on level.time.
const int kInst = SCRIPTINSTANCE_SERVER;
// Used both when an element is handed to the script and when a reference is checked, so the two
// sides have to agree on it.
const int SCR_CLASS_HUDELEM_OBJECT = 1;
// The limit itself is allowed: 60 seconds passes, anything above is an error.
const float kMaxOverTimeSeconds = 60.0f;
const char kMessageContext[] = "Hud Elem String";

// The element a method acts on, or null after the object error.
GameHudElem *HudElemForRef(scr_entref_t entref)
{
    // The class is tested along with the number, since an entity of another class can carry a
    // number that would also fit g_hudelems.
    if (entref.classnum != SCR_CLASS_HUDELEM_OBJECT || entref.entnum >= MAX_HUDELEMS)
    {
        Scr_ObjectError(kInst, "not a hud element");
        return nullptr;
    }
    return &g_hudelems[entref.entnum];
}

void AddHudElem(GameHudElem *hud)
{
    // The counterpart of HudElemForRef: the index stored in the object here comes back as entnum
    // when a method is called on it.
    Scr_AddObject(kInst, Scr_GetEntityObject(HudElem_IndexOf(hud), kInst, SCR_CLASS_HUDELEM_OBJECT, 0));
}

// Seconds x 1000 as a whole millisecond count, kept well inside an int (a
// billion, 11 days; late in a level the level time plus it is still clamped
// at the int range's end); NaN counts as 0.
int ClampedMsec(float msec)
{
    const float limit = 1.0e9f;
    // Written as a negated comparison so that NaN, for which every ordering test is false, lands
    // here too. Converting NaN or an out-of-range float to int is undefined, so both must be
    // caught before the cast.
    if (!(msec > -limit))
        return msec != msec ? 0 : -(int)limit;
    if (msec > limit)
        return (int)limit;
    return (int)msec;
}

// Timers and clocks round up to the next whole millisecond.
int TimerMsec(float seconds)
{
    // A positive time can't shrink to 0 this way: 0.03125 s is 31.25 ms and gives 32. SetTimer and
    // SetClock rely on this when they refuse results below 1.
    return ClampedMsec(ceilf(seconds * 1000.0f));
}

// The over-time methods round to the nearest millisecond, halves up.
int OverTimeMsec(float seconds)
{
    // The same 0.03125 s gives 31 here. Times under half a millisecond become 0, so a duration of
    // 0 is possible although GetOverTimeSeconds accepts only positive seconds.
    return ClampedMsec(floorf(seconds * 1000.0f + 0.5f));
}

// The seconds argument of an over-time method; false after its error.
bool GetOverTimeSeconds(const char *what, float *seconds)
{
    *seconds = Scr_GetFloat(kInst, 0);
    // NaN fails both range tests, so it is caught by comparing the value with itself.
    if (*seconds <= 0.0f || *seconds != *seconds)
    {
        Scr_ParamErrorf(0, kInst, "%s time %g <= 0", what, (double)*seconds);
        return false;
    }
    if (*seconds > kMaxOverTimeSeconds)
    {
        Scr_ParamErrorf(0, kInst, "%s time %g > 60", what, (double)*seconds);
        return false;
    }
    return true;
}

// Drops what the element shows, including a running scale, but leaves its type, position, colour
// and font scale. Callers set the type themselves afterwards, and must have finished reading and
// checking their arguments, or a refused call would blank the element.
void ClearContent(HudElem *elem)
{
    elem->width = 0;
    elem->height = 0;
    elem->materialIndex = 0;
    elem->fromWidth = 0;
    elem->fromHeight = 0;
    elem->scaleStartTime = 0;
    elem->scaleTime = 0;
    elem->fromX = 0.0f;
    elem->fromY = 0.0f;
    elem->fromAlignOrg = 0;
    elem->fromAlignScreen = 0;
    elem->time = 0;
    elem->duration = 0;
    elem->value = 0.0f;
    elem->text = 0;
}

// A width or height argument; false after "<what> %i < 0".
bool GetSize(unsigned index, const char *what, int *out)
{
    *out = Scr_GetInt(kInst, index);
    // Zero passes, and it is also what SetClock and HECmd_SetShader store when the script gives no
    // size.
    if (*out < 0)
    {
        Scr_ParamErrorf(index, kInst, "%s %i < 0", what, *out);
        return false;
    }
    return true;
}

void NewClientHudElem(int type)
{
    GameEntity *ent = Scr_GetEntity(0);
    if (!ent)
        return;
    // Tested before the allocation, so a refused call doesn't use up an element.
    if (!ent->client)
    {
        Scr_ParamError(0, kInst, "not a client");
        return;
    }
    GameHudElem *hud = HudElem_Alloc(ent->s.number);
    if (!hud)
    {
        Scr_Error(kInst, "out of hudelems", false);
        return;
    }
    // Type 0 means the caller has no wish, and the type set by HudElem_Alloc stays.
    if (type)
        hud->elem.type = type;
    AddHudElem(hud);
}

// With anyStart (the up timer and up clock) a start in the past is taken too:
// it shows the time already run.
void SetTimer(scr_entref_t entref, int type, const char *methodName, bool anyStart)
{
    GameHudElem *hud = HudElemForRef(entref);
    if (!hud)
        return;
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Errorf(kInst, false, "USAGE: <hudelem> %s(time_in_seconds);\n", methodName);
        return;
    }
    const int msec = TimerMsec(Scr_GetFloat(kInst, 0));
    // The rounding up makes this refuse just zero, negative and NaN times, the last because
    // ClampedMsec turns it into 0.
    if (!anyStart && msec < 1)
    {
        Scr_ParamErrorf(0, kInst, "time %g should be > 0", (double)(msec * 0.001f));
        return;
    }
    ClearContent(&hud->elem);
    hud->elem.type = type;
    // Stored as a point in level time, not as a length. At level time 20000, 30 seconds give
    // 50000; with anyStart, -10 seconds give 10000, a timer that has run for ten seconds.
    hud->elem.time = ClampedIntSum(level.time, msec);
}

void SetClock(scr_entref_t entref, int type, const char *methodName, bool anyStart)
{
    GameHudElem *hud = HudElemForRef(entref);
    if (!hud)
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    if (count != 3 && count != 5)
    {
        Scr_Errorf(kInst, false,
                   "USAGE: <hudelem> %s(time_in_seconds, total_clock_time_in_seconds, shadername[, width, "
                   "height]);\n",
                   methodName);
        return;
    }
    const int msec = TimerMsec(Scr_GetFloat(kInst, 0));
    if (!anyStart && msec < 1)
    {
        Scr_ParamErrorf(0, kInst, "time %g should be > 0", (double)(msec * 0.001f));
        return;
    }
    const int period = TimerMsec(Scr_GetFloat(kInst, 1));
    // The full turn of the clock must be positive even with anyStart, which only relaxes the start
    // time.
    if (period < 1)
    {
        Scr_ParamErrorf(1, kInst, "duration %g should be > 0", (double)(period * 0.001f));
        return;
    }
    const int material = G_MaterialIndex(Scr_GetString(kInst, 2));
    int width = 0;
    int height = 0;
    // Sizes are read only in the five-argument form. This is the last check, and ClearContent
    // comes after it, so a bad size leaves the element showing what it did.
    if (count == 5 && (!GetSize(3, "width", &width) || !GetSize(4, "height", &height)))
        return;
    ClearContent(&hud->elem);
    hud->elem.type = type;
    hud->elem.time = ClampedIntSum(level.time, msec);
    hud->elem.duration = period;
    hud->elem.materialIndex = material;
    hud->elem.width = width;
    hud->elem.height = height;
}
}   // namespace

void GScr_NewHudElem()
{
    GameHudElem *hud = HudElem_Alloc(HUDELEM_OWNER_ALL);
    if (!hud)
    {
        Scr_Error(kInst, "out of hudelems", false);
        return;
    }
    AddHudElem(hud);
}

void GScr_NewClientHudElem()
{
    NewClientHudElem(0);
}

void GScr_NewScoreHudElem()
{
    // HECmd_SetValue recognises this type and keeps it, so the element goes on as a score line
    // when its value changes.
    NewClientHudElem(HE_TYPE_PLAYERNAME_SCORE);
}

void GScr_NewDebugHudElem()
{
    // The name stays callable, but each call ends in this error and creates nothing.
    Scr_Error(kInst, "Debug hudelems are not built into this exe", false);
}

void HECmd_SetText(scr_entref_t entref)
{
    GameHudElem *hud = HudElemForRef(entref);
    if (!hud)
        return;
    char text[1024];
    // The message may be spread over several parameters, so the range runs from the first to the
    // last one given.
    GScr_BuildMessageString(0, (int)Scr_GetNumParam(kInst) - 1, kMessageContext, text, sizeof(text));
    ClearContent(&hud->elem);
    hud->elem.type = HE_TYPE_TEXT;
    // The element holds only an index into the localized strings; the text itself lives in a
    // config string, which is what HECmd_ClearAllTextAfterHudElem empties.
    hud->elem.text = G_LocalizedStringIndex(text);
}

void HECmd_ClearAllTextAfterHudElem(scr_entref_t entref)
{
    GameHudElem *hud = HudElemForRef(entref);
    if (!hud)
        return;
    // Index 0 stands for no text. Going on with it would clear the table from slot 1 upward.
    if (!hud->elem.text)
    {
        Scr_Error(kInst,
                  "Hud elem doesn't reference any text.  Make sure to call setText before using "
                  "clearAllTextAfterHudElem.",
                  false);
        return;
    }
    // This element's own slot is kept: with text 12, clearing starts at 13. The slots are not tied
    // to one element, so others whose text has a higher index lose their strings as well.
    for (int slot = hud->elem.text + 1; slot < MAX_LOCALIZED_STRINGS; ++slot)
        SV_SetConfigstring(CS_LOCALIZED_STRINGS + slot, "");
}

void HECmd_SetShader(scr_entref_t entref)
{
    GameHudElem *hud = HudElemForRef(entref);
    if (!hud)
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    if (count != 1 && count != 3)
    {
        Scr_Error(kInst, "USAGE: <hudelem> setShader(\"materialname\"[, optional_width, optional_height]);", false);
        return;
    }
    const char *materialName = Scr_GetString(kInst, 0);
    int width = 0;
    int height = 0;
    // A size must come as a pair, hence one or three arguments. Both are checked before the
    // material is looked up and before the old content goes.
    if (count == 3 && (!GetSize(1, "width", &width) || !GetSize(2, "height", &height)))
        return;
    const int material = G_MaterialIndex(materialName);
    ClearContent(&hud->elem);
    hud->elem.type = HE_TYPE_MATERIAL;
    hud->elem.materialIndex = material;
    hud->elem.width = width;
    hud->elem.height = height;
}

void HECmd_SetTargetEnt(scr_entref_t entref)
{
    GameHudElem *hud = HudElemForRef(entref);
    if (!hud)
        return;
    if (GameEntity *ent = Scr_GetEntity(0))
        hud->elem.targetEntNum = ent->s.number;
}

void HECmd_ClearTargetEnt(scr_entref_t entref)
{
    // ENTITYNUM_NONE and not 0, because 0 is the number of a real entity.
    if (GameHudElem *hud = HudElemForRef(entref))
        hud->elem.targetEntNum = ENTITYNUM_NONE;
}

void HECmd_SetTimer(scr_entref_t entref)
{
    // The last argument decides whether a start in the past is taken; a countdown needs an end
    // still to come.
    SetTimer(entref, HE_TYPE_TIMER_DOWN, "setTimer", false);
}

void HECmd_SetTimerUp(scr_entref_t entref)
{
    SetTimer(entref, HE_TYPE_TIMER_UP, "setTimerUp", true);
}

void HECmd_SetTenthsTimer(scr_entref_t entref)
{
    SetTimer(entref, HE_TYPE_TENTHS_TIMER_DOWN, "setTenthsTimer", false);
}

void HECmd_SetTenthsTimerUp(scr_entref_t entref)
{
    SetTimer(entref, HE_TYPE_TENTHS_TIMER_UP, "setTenthsTimerUp", false);
}

void HECmd_SetClock(scr_entref_t entref)
{
    SetClock(entref, HE_TYPE_CLOCK_DOWN, "setClock", false);
}

void HECmd_SetClockUp(scr_entref_t entref)
{
    SetClock(entref, HE_TYPE_CLOCK_UP, "setClockUp", true);
}

void HECmd_SetValue(scr_entref_t entref)
{
    GameHudElem *hud = HudElemForRef(entref);
    if (!hud)
        return;
    const float value = Scr_GetFloat(kInst, 0);
    ClearContent(&hud->elem);
    // ClearContent doesn't touch the type, so it can still be tested here.
    if (hud->elem.type != HE_TYPE_PLAYERNAME_SCORE)
        hud->elem.type = HE_TYPE_VALUE;
    hud->elem.value = value;
}

void HECmd_SetWaypoint(scr_entref_t entref)
{
    GameHudElem *hud = HudElemForRef(entref);
    if (!hud)
        return;
    const int value = Scr_GetInt(kInst, 0);
    const int offscreen = Scr_GetNumParam(kInst) > 1 ? G_MaterialIndex(Scr_GetString(kInst, 1)) : 0;
    // ClearContent is left out on purpose of the result: the material and size from an earlier
    // setShader stay with the waypoint. The off-screen material is replaced each time, by 0 when
    // the script names none.
    hud->elem.type = HE_TYPE_WAYPOINT;
    hud->elem.value = (float)value;
    hud->elem.offscreenMaterialIdx = offscreen;
}

void HECmd_FadeOverTime(scr_entref_t entref)
{
    GameHudElem *hud = HudElemForRef(entref);
    float seconds;
    // The order matters: without an element the seconds are neither read nor set.
    if (!hud || !GetOverTimeSeconds("fade", &seconds))
        return;
    HudElem &elem = hud->elem;
    HudElemColor shown;
    BG_LerpHudColors(&elem, level.time, &shown);   // a running fade goes on from where it is
    // The shown colour has to be worked out before the fade fields change, since it depends on the
    // old start and duration. No target is set here; the element's current colour remains the end
    // of the fade.
    elem.fromColor = shown;
    elem.fadeStartTime = level.time;
    elem.fadeTime = OverTimeMsec(seconds);
}

void HECmd_ScaleOverTime(scr_entref_t entref)
{
    GameHudElem *hud = HudElemForRef(entref);
    if (!hud)
        return;
    if (Scr_GetNumParam(kInst) != 3)
    {
        Scr_Error(kInst, "hudelem scaleOverTime(time_in_seconds, new_width, new_height)", false);
        return;
    }
    float seconds;
    if (!GetOverTimeSeconds("scale", &seconds))
        return;
    const int width = Scr_GetInt(kInst, 1);
    const int height = Scr_GetInt(kInst, 2);
    HudElem &elem = hud->elem;
    elem.scaleStartTime = level.time;
    elem.scaleTime = OverTimeMsec(seconds);
    // The old size must be saved before the new one overwrites it two lines below.
    elem.fromWidth = elem.width;
    elem.fromHeight = elem.height;
    elem.width = width;
    elem.height = height;
}

void HECmd_MoveOverTime(scr_entref_t entref)
{
    GameHudElem *hud = HudElemForRef(entref);
    float seconds;
    if (!hud || !GetOverTimeSeconds("move", &seconds))
        return;
    HudElem &elem = hud->elem;
    elem.moveStartTime = level.time;
    elem.moveTime = OverTimeMsec(seconds);
    // Only the start is recorded. Until the script changes x, y or the alignment, start and end
    // are the same place.
    elem.fromX = elem.x;
    elem.fromY = elem.y;
    elem.fromAlignOrg = elem.alignOrg;
    elem.fromAlignScreen = elem.alignScreen;
}

void HECmd_Reset(scr_entref_t entref)
{
    if (GameHudElem *hud = HudElemForRef(entref))
        HudElem_SetDefaults(hud);
}

void HECmd_Destroy(scr_entref_t entref)
{
    GameHudElem *hud = HudElemForRef(entref);
    if (!hud)
        return;
    HudElem_Free(hud);
    // Set after HudElem_Free, so the slot ends up with this type whatever that call stored there.
    hud->elem.type = HE_TYPE_FREE;
}

void HECmd_SetPulseFX(scr_entref_t entref)
{
    if (Scr_GetNumParam(kInst) != 3)
    {
        Scr_Error(kInst, "USAGE: <hudelem> SetPulseFX( <speed>, <decayStart>, <decayDuration> );\n", false);
        return;
    }
    GameHudElem *hud = HudElemForRef(entref);
    if (!hud)
        return;
    // All three numbers are collected and checked before the element changes, so a negative one
    // leaves the old effect whole. Zero is accepted.
    int times[3];
    for (unsigned i = 0; i < 3; ++i)
    {
        times[i] = Scr_GetInt(kInst, i);
        if (times[i] < 0)
        {
            Scr_ParamErrorf(i, kInst, "Time (%i) must be greater than zero.", times[i]);
            return;
        }
    }
    HudElem &elem = hud->elem;
    elem.fxBirthTime = level.time;
    elem.fxLetterTime = times[0];
    elem.fxDecayStartTime = times[1];
    elem.fxDecayDuration = times[2];
    // One counter for the level, kept in the first client's state.
    int &counter = g_clients[0].ps.pulseSoundIdCounter;
    // Counts 1 to 31 and round again: 31 + 1 = 32 leaves 0, which the next test turns into 1. Two
    // pulses in a row thus get different ids, and 0 is never handed out. The unsigned sum avoids
    // signed overflow.
    counter = (int)(((unsigned)counter + 1u) % 32u);
    if (!counter)
        counter = 1;
    elem.soundID = counter;
}

void HECmd_ChangeFontScaleOverTime(scr_entref_t entref)
{
    GameHudElem *hud = HudElemForRef(entref);
    float seconds;
    if (!hud || !GetOverTimeSeconds("scale", &seconds))
        return;
    HudElem &elem = hud->elem;
    // Without a running change the shown scale is simply the stored one; the test below also keeps
    // a duration of 0 out of the division.
    float shown = elem.fontScale;
    if (elem.fontScaleTime && level.time - elem.fontScaleStartTime < elem.fontScaleTime)
    {
        const int elapsed = level.time > elem.fontScaleStartTime ? level.time - elem.fontScaleStartTime : 0;
        // A straight line between the two scales: from 1.0 to 2.0 over 1000 ms, 250 ms in, gives
        // 1.25. The new change starts there, so the text doesn't jump.
        shown = elem.fromFontScale + (elem.fontScale - elem.fromFontScale) * (float)elapsed / (float)elem.fontScaleTime;
    }
    elem.fromFontScale = shown;
    elem.fontScaleStartTime = level.time;
    elem.fontScaleTime = OverTimeMsec(seconds);
}
