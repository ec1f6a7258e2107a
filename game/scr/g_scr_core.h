// The general-purpose script builtins (printing, messages, type tests,
// dvars, time, arrays, spawning) and the stateless ones (traces, random
// numbers, maths, vectors, strings), with the message builder that every
// builtin showing text to players shares.
#pragma once

#include <stdint.h>

#include "core/core.h"
#include "game/game.h"

struct GameEntity;

// Message texts. Parameters first..last (inclusive) become one text in out:
// localized references joined by 0x14, player names and plain texts behind
// 0x15; context names the text in the length error.
char *GScr_BuildMessageString(int first, int last, const char *context, char *out, int size);
// The check of a plain (not localized) text parameter: the message separator
// bytes are an error; true when the text has letters and "loc_warnings" is on
// (a warning or, with "loc_warningsAsErrors", a popup error was raised).
bool GScr_CheckPlainText(unsigned index, const char *text, const char *context);
// The message of all parameters as the server command "<prefix> \"<text>\""
// to one client, or to every client for -1.
void GScr_SendGameMessage(int clientNum, const char *prefix);
// Script errors of the server instance with a formatted text, cut where the
// error's message ends so that a long script text still shows with its
// message (Scr_ErrorV); the parameter error blames parameter index. Neither
// returns to the builtin.
[[noreturn]] void GScr_Error(const char *fmt, ...) VRN_PRINTF(1, 2);
[[noreturn]] void GScr_ParamError(unsigned index, const char *fmt, ...) VRN_PRINTF(2, 3);
// Parameter index's value (already read) times scale, for a caller that
// makes an int of it: not a number, an infinity or a product past what an
// int holds is the parameter error "<what> %g is out of range", raised
// before any conversion, whatever rounding the caller then applies.
float GScr_IntRangeFloat(unsigned index, float value, float scale, const char *what);
// The first parameter as an array object; the script error "Parameter (%s)
// must be an array" with its type blaming it otherwise (0 after it).
unsigned GScr_ArrayParam();
// Copies text for a quoted server command: double quotes, backslashes, line
// breaks and other control bytes are left out, so that the command's words
// stay as they were meant. out holds size bytes.
void GScr_CopyQuotedCommandText(const char *text, char *out, int size);
// The dvar value of the second parameter: a message when it is a localized
// string, else its text; double quotes become single quotes. At most keep
// characters and the terminator go into out.
void GScr_DvarValueText(char *out, int keep);

// The script print channel: 24 ("script") whenever a level starts.
void GScr_ResetPrintChannel();
int GScr_GetPrintChannel();

// The spawn budget between two snapshots.
bool G_OkToSpawn();
// The script error of a spawn (kind "entity" or "vehicle") whose origin
// lies outside what entity states can send around the map centre.
void GScr_CheckSpawnRange(const char *kind, const Vec3 &origin);

// The shared game random generator (G_RandomDraw) is in game/game.h.
// A private generator of the C library's form (15-bit values: bits 16..30
// of the seed), for the code that the C library's rand served, without
// sharing the host's generator with anything else.
void G_SetCRandomSeed(uint32_t seed);
int G_CRandom();   // 0 .. 32767

float G_AngleClamp180(float angle);
float G_AbsAngleClamp180(float angle);

// The name of a surface type (bits 20..24 of a hit's surface flags).
const char *GScr_SurfaceTypeName(int surfaceFlags);

// Core builtins.
void GScr_CreatePrintChannel();
void GScr_SetPrintChannel();
void GScr_Print();
void GScr_PrintLn();
void GScr_IPrintLn();
void GScr_IPrintLnBold();
void GScr_CoopInfo();
void GScr_Print3d();
void GScr_Line();
void GScr_Assert();
void GScr_AssertEx();
void GScr_AssertMsg();
void GScr_IsDefined();
void GScr_IsString();
void GScr_IsArray();
void GScr_IsAlive();
void GScr_IsPlayer();
void GScr_IsAI();
void GScr_IsSentient();
void GScr_IsGodMode();
void GScr_GetDvar();
void GScr_GetDvarInt();
void GScr_GetDvarFloat();
void GScr_GetDebugDvar();
void GScr_GetDebugDvarInt();
void GScr_GetDebugDvarFloat();
void GScr_SetDvar();
void GScr_SetSavedDvar();
void GScr_GetTime();
void GScr_GetDifficulty();
void GScr_GetNumRestarts();
void GScr_GetEntByNum();
void GScr_GetSpawnerArray();
void GScr_GetPlayers();
void GScr_OkToSpawn();
void GScr_Spawn();
void GScr_SpawnCollision();
void GScr_GetBrushModelCenter();

// Traces.
void GScr_BulletTrace();
void GScr_BulletTracePassed();
void GScr_SightTracePassed();
void GScr_PhysicsTrace();
void GScr_PlayerPhysicsTrace();
void GScr_PlayerPositionValid();

// Random numbers and scalar maths.
void GScr_RandomInt();
void GScr_RandomFloat();
void GScr_RandomIntRange();
void GScr_RandomFloatRange();
void GScr_Sin();
void GScr_Cos();
void GScr_Tan();
void GScr_Asin();
void GScr_Acos();
void GScr_Atan();
void GScr_Int();
void GScr_Abs();
void GScr_Min();
void GScr_Max();
void GScr_Floor();
void GScr_Ceil();
void GScr_Sqrt();

// Vectors and angles.
void GScr_VectorFromLineToPoint();
void GScr_PointOnSegmentNearestToPoint();
void GScr_Distance();
void GScr_Distance2D();
void GScr_DistanceSquared();
void GScr_Length();
void GScr_LengthSquared();
void GScr_Closer();
void GScr_VectorDot();
void GScr_VectorCross();
void GScr_VectorNormalize();
void GScr_VectorToAngles();
void GScr_VectorLerp();
void GScr_AnglesToUp();
void GScr_AnglesToRight();
void GScr_AnglesToForward();
void GScr_CombineAngles();
void GScr_AngleClamp180();
void GScr_AbsAngleClamp180();

// Strings.
void GScr_IsSubStr();
void GScr_GetSubStr();
void GScr_ToLower();
void GScr_StrTok();

// The class spawn of an entity, and the map's centre that setmapcenter sets.
int G_CallSpawnEntity(GameEntity *ent);
void G_GetMapCenter(Vec3 &out);
// Hands the level's map centre to the origin coding and to the clients
// (config string 12), as setmapcenter does.
void G_PublishMapCenter();
