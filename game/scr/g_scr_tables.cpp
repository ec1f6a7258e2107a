// The builtin function and method tables of the server script instance and
// the lookups that the compiler resolves every builtin and method name
// through, once per compile; the interpreter then calls the handlers directly.
#include "game/scr/g_scr_tables.h"

#include <string.h>

#include "core/core.h"
#include "ai/ai.h"
#include "game/item/g_items.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "vehicles/vehicles.h"

namespace
{
// The script instance used for the error, parameter and string calls below. The sound, string and
// save builtins use the same one, so a handler reads its parameters from the instance its errors
// are raised in.
const int kInst = SCRIPTINSTANCE_SERVER;
// These three are bit positions, not masks: GScr_TeamMaskFromName shifts 1 by them, giving 2 for
// axis, 4 for allies and 8 for neutral. They must stay distinct, or two teams would share a bit.
// Bit 0 is set by no team name.
const int TEAM_AXIS = 1;
const int TEAM_ALLIES = 2;
const int TEAM_NEUTRAL = 3;

// Scans a table from the top and returns the first row whose name matches, or null. N is deduced
// from the array reference, so the bound follows the declared size of the table and a plain
// pointer does not compile here. The name must not be null; callers that take a pointer to a name
// check this before they get here.
template <typename Row, size_t N> const Row *FindRow(const Row (&table)[N], const char *name)
{
    // The bound is the declared array size, not the number of rows written. If a table is declared
    // larger than its list, the spare rows are zeroed, and a scan that reaches one hands a null
    // name to strcmp. When adding or removing a row, change the number in brackets with it; too
    // small a number does not compile.
    for (size_t i = 0; i < N; ++i)
    {
        // The comparison is exact and case-sensitive over the whole string. The rows are in lower
        // case, so "GetEnt" does not match "getent"; the caller has to pass the name already
        // lowered. A prefix is no match either: "setspeed" and "setspeedimmediate" stay separate
        // whichever row comes first.
        if (!strcmp(table[i].name, name))
            return &table[i];
    }
    // A miss is an ordinary answer and raises no script error here, because a method lookup is
    // expected to miss in several tables before it hits in one.
    return nullptr;
}

// The short form of the lookup, for callers that need neither the developer mark nor the table's
// copy of the name. The return type is taken from the row type, so one template serves both the
// function rows and the method rows.
template <typename Row, size_t N> decltype(Row::handler) FindHandler(const Row (&table)[N], const char *name)
{
    const Row *row = FindRow(table, name);
    // The row has to be tested before its handler is read, as FindRow gives null for an unknown
    // name. The null returned here lets Scr_GetMethod go on to its next table.
    return row ? row->handler : nullptr;
}
}   // namespace

// Names are one name space within the functions and one across every method
// table, so the order of the rows and of the method tables decides nothing
// but the time a lookup takes.
const BuiltinDef sentientFunctionTable[6] = {
    {"createthreatbiasgroup", GScr_CreateThreatBiasGroup, 0},
    {"threatbiasgroupexists", GScr_ThreatBiasGroupExists, 0},
    {"getthreatbias", GScr_GetThreatBias, 0},
    {"setthreatbias", GScr_SetThreatBias, 0},
    {"setthreatbiasagainstall", GScr_SetThreatBiasAgainstAll, 0},
    {"setignoremegroup", GScr_SetIgnoreMeGroup, 0},
};

// The third value in a row is the developer mark, which Scr_GetFunction passes to its caller. A
// mark does not hide the row: "println" (1) and "iprintln" (0) are both found and both return a
// handler, and what the mark means for the call is up to the caller. The threat bias functions are
// not in this table, so looking up "createthreatbiasgroup" through Scr_GetFunction gives null. The
// declared size must equal the number of rows.
const BuiltinDef scriptFunctionTable[342] = {
    {"getent", GScr_GetEnt, 0},
    {"getentarray", GScr_GetEntArray, 0},
    {"newhudelem", GScr_NewHudElem, 0},
    {"newclienthudelem", GScr_NewClientHudElem, 0},
    {"newdebughudelem", GScr_NewDebugHudElem, 0},
    {"newscorehudelem", GScr_NewScoreHudElem, 0},
    {"target_set", GScr_Target_Set, 0},
    {"target_remove", GScr_Target_Remove, 0},
    {"target_setshader", GScr_Target_SetShader, 0},
    {"target_setoffscreenshader", GScr_Target_SetOffscreenShader, 0},
    {"target_isinrect", GScr_Target_IsInRect, 0},
    {"target_isincircle", GScr_Target_IsInCircle, 0},
    {"target_startreticlelockon", GScr_Target_StartReticleLockOn, 0},
    {"target_clearreticlelockon", GScr_Target_ClearReticleLockOn, 0},
    {"target_getarray", GScr_Target_GetArray, 0},
    {"target_istarget", GScr_Target_IsTarget, 0},
    {"target_setattackmode", GScr_Target_SetAttackMode, 0},
    {"target_setjavelinonly", GScr_Target_SetJavelinOnly, 0},
    {"player_setoffscreenmaterial", GScr_Player_SetOffscreenMaterial, 0},
    {"player_setoffscreendownmaterial", GScr_Player_SetOffscreenDownMaterial, 0},
    {"createprintchannel", GScr_CreatePrintChannel, 1},
    {"setprintchannel", GScr_SetPrintChannel, 1},
    {"print", GScr_Print, 1},
    {"println", GScr_PrintLn, 1},
    {"iprintln", GScr_IPrintLn, 0},
    {"iprintlnbold", GScr_IPrintLnBold, 0},
    {"print3d", GScr_Print3d, 1},
    {"line", GScr_Line, 1},
    {"coopinfo", GScr_CoopInfo, 0},
    {"precacheturret", GScr_PrecacheTurret, 0},
    {"oktospawn", GScr_OkToSpawn, 0},
    {"spawn", GScr_Spawn, 0},
    {"spawncollision", GScr_SpawnCollision, 0},
    {"spawnvehicle", GScr_SpawnVehicle, 0},
    {"spawnturret", GScr_SpawnTurret, 0},
    {"canspawnturret", GScr_CanSpawnTurret, 0},
    {"assert", GScr_Assert, 1},
    {"assertex", GScr_AssertEx, 1},
    {"assertmsg", GScr_AssertMsg, 1},
    {"isdefined", GScr_IsDefined, 0},
    {"isstring", GScr_IsString, 0},
    {"isarray", GScr_IsArray, 0},
    {"isalive", GScr_IsAlive, 0},
    {"isplayer", GScr_IsPlayer, 0},
    {"isai", GScr_IsAI, 0},
    {"issentient", GScr_IsSentient, 0},
    {"isgodmode", GScr_IsGodMode, 0},
    {"getdvar", GScr_GetDvar, 0},
    {"getdvarint", GScr_GetDvarInt, 0},
    {"getdvarfloat", GScr_GetDvarFloat, 0},
    {"getdebugdvar", GScr_GetDebugDvar, 1},
    {"getdebugdvarint", GScr_GetDebugDvarInt, 1},
    {"getdebugdvarfloat", GScr_GetDebugDvarFloat, 1},
    {"setdvar", GScr_SetDvar, 0},
    {"setsaveddvar", GScr_SetSavedDvar, 0},
    {"gettime", GScr_GetTime, 0},
    {"getdifficulty", GScr_GetDifficulty, 0},
    {"getentbynum", GScr_GetEntByNum, 1},
    {"getaiarray", GScr_GetAIArray, 0},
    {"getaispeciesarray", GScr_GetAISpeciesArray, 0},
    {"getspawnerarray", GScr_GetSpawnerArray, 0},
    {"getspawnerteamarray", GScr_GetSpawnerTeamArray, 0},
    {"getweaponmodel", GScr_GetWeaponModel, 0},
    {"getweaponclipmodel", GScr_GetWeaponClipModel, 0},
    {"getanimlength", GScr_GetAnimLength, 0},
    {"getanimframecount", GScr_GetAnimFrameCount, 0},
    {"animhasnotetrack", GScr_AnimHasNotetrack, 0},
    {"getnotetracktimes", GScr_GetNotetrackTimes, 0},
    {"getbrushmodelcenter", GScr_GetBrushModelCenter, 0},
    {"getkeybinding", GScr_GetKeyBinding, 0},
    {"getcommandfromkey", GScr_GetCommandFromKey, 0},
    {"getplayers", GScr_GetPlayers, 0},
    {"getnumrestarts", GScr_GetNumRestarts, 0},
    {"objective_add", GScr_Objective_Add, 0},
    {"objective_delete", GScr_Objective_Delete, 0},
    {"objective_state", GScr_Objective_State, 0},
    {"objective_string", GScr_Objective_String, 0},
    {"objective_string_nomessage", GScr_Objective_String_NoMessage, 0},
    {"objective_icon", GScr_Objective_Icon, 0},
    {"objective_position", GScr_Objective_Position, 0},
    {"objective_additionalposition", GScr_Objective_AdditionalPosition, 0},
    {"objective_current", GScr_Objective_Current, 0},
    {"objective_additionalcurrent", GScr_Objective_AdditionalCurrent, 0},
    {"objective_ring", GScr_Objective_Ring, 0},
    {"battlemap_addmarker", GScr_BattleMap_AddMarker, 0},
    {"battlemap_removemarker", GScr_BattleMap_RemoveMarker, 0},
    {"getcurve", GScr_GetCurve, 0},
    {"freecurve", GScr_FreeCurve, 0},
    {"addnodetocurve", GScr_AddNodeToCurve, 0},
    {"buildcurve", GScr_BuildCurve, 0},
    {"setcurvesmooth", GScr_SetCurveSmooth, 0},
    {"setcurverounded", GScr_SetCurveRounded, 0},
    {"setcurvebspline", GScr_SetCurveBSpline, 0},
    {"drawcurve", GScr_DrawCurve, 0},
    {"stopcurve", GScr_StopCurve, 0},
    {"startcurve", GScr_StartCurve, 0},
    {"resetcurve", GScr_ResetCurve, 0},
    {"setcurvenotifyent", GScr_SetCurveNotifyEnt, 0},
    {"setcurvecameraent", GScr_SetCurveCameraEnt, 0},
    {"setcurvespeed", GScr_SetCurveSpeed, 0},
    {"getcurvecurpos", GScr_GetCurveCurPos, 0},
    {"getcurveserverpos", GScr_GetCurveServerPos, 0},
    {"bullettrace", GScr_BulletTrace, 0},
    {"bullettracepassed", GScr_BulletTracePassed, 0},
    {"sighttracepassed", GScr_SightTracePassed, 0},
    {"physicstrace", GScr_PhysicsTrace, 0},
    {"playerphysicstrace", GScr_PlayerPhysicsTrace, 0},
    {"playerpositionvalid", GScr_PlayerPositionValid, 0},
    {"randomint", GScr_RandomInt, 0},
    {"randomfloat", GScr_RandomFloat, 0},
    {"randomintrange", GScr_RandomIntRange, 0},
    {"randomfloatrange", GScr_RandomFloatRange, 0},
    {"sin", GScr_Sin, 0},
    {"cos", GScr_Cos, 0},
    {"tan", GScr_Tan, 0},
    {"asin", GScr_Asin, 0},
    {"acos", GScr_Acos, 0},
    {"atan", GScr_Atan, 0},
    {"int", GScr_Int, 0},
    {"abs", GScr_Abs, 0},
    {"min", GScr_Min, 0},
    {"max", GScr_Max, 0},
    {"floor", GScr_Floor, 0},
    {"ceil", GScr_Ceil, 0},
    {"sqrt", GScr_Sqrt, 0},
    {"vectorfromlinetopoint", GScr_VectorFromLineToPoint, 0},
    {"pointonsegmentnearesttopoint", GScr_PointOnSegmentNearestToPoint, 0},
    {"distance", GScr_Distance, 0},
    {"distance2d", GScr_Distance2D, 0},
    {"distancesquared", GScr_DistanceSquared, 0},
    {"length", GScr_Length, 0},
    {"lengthsquared", GScr_LengthSquared, 0},
    {"closer", GScr_Closer, 0},
    {"vectordot", GScr_VectorDot, 0},
    {"vectorcross", GScr_VectorCross, 0},
    {"vectornormalize", GScr_VectorNormalize, 0},
    {"vectortoangles", GScr_VectorToAngles, 0},
    {"vectorlerp", GScr_VectorLerp, 0},
    {"anglestoup", GScr_AnglesToUp, 0},
    {"anglestoright", GScr_AnglesToRight, 0},
    {"anglestoforward", GScr_AnglesToForward, 0},
    {"combineangles", GScr_CombineAngles, 0},
    {"angleclamp180", GScr_AngleClamp180, 0},
    {"absangleclamp180", GScr_AbsAngleClamp180, 0},
    {"issubstr", GScr_IsSubStr, 0},
    {"getsubstr", GScr_GetSubStr, 0},
    {"tolower", GScr_ToLower, 0},
    {"strtok", GScr_StrTok, 0},
    {"getreflectionlocs", GScr_GetReflectionLocs, 1},
    {"getreflectionorigin", GScr_GetReflectionOrigin, 1},
    {"logstring", GScr_LogString, 0},
    {"bbprint", GScr_BBPrint, 0},
    {"spawnstruct", GScr_SpawnStruct, 0},
    {"precachemenu", GScr_PrecacheMenu, 0},
    {"precacherumble", GScr_PrecacheRumble, 0},
    {"resettimeout", GScr_ResetTimeout, 0},
    {"setdebugorigin", GScr_SetDebugOrigin, 1},
    {"setdebugangles", GScr_SetDebugAngles, 1},
    {"playrumbleonposition", GScr_PlayRumbleOnPosition, 0},
    {"playrumblelooponposition", GScr_PlayRumbleLoopOnPosition, 0},
    {"stopallrumbles", GScr_StopAllRumbles, 0},
    {"issplitscreen", GScr_IsSplitScreen, 0},
    {"updategamerprofile", GScr_UpdateGamerProfile, 0},
    {"openfile", GScr_OpenFile, 1},
    {"closefile", GScr_CloseFile, 1},
    {"fprintln", GScr_FPrintLn, 1},
    {"fprintfields", GScr_FPrintFields, 1},
    {"freadln", GScr_FReadLn, 1},
    {"fgetarg", GScr_FGetArg, 1},
    {"setminimap", GScr_SetMiniMap, 0},
    {"getarraykeys", GScr_GetArrayKeys, 0},
    {"cruncharray", GScr_CrunchArray, 0},
    {"clearlocalizedstrings", GScr_ClearLocalizedStrings, 0},
    {"tablelookup", GScr_TableLookup, 0},
    {"tablelookupistring", GScr_TableLookupIString, 0},
    {"refreshhudcompass", GScr_RefreshHudCompass, 0},
    {"refreshhudammocounter", GScr_RefreshHudAmmoCounter, 0},
    {"reportclientdisconnected", GScr_ReportClientDisconnected, 0},
    {"getdate", GScr_GetDate, 1},
    {"setmapcenter", GScr_SetMapCenter, 0},
    {"setuinextlevel", GScr_SetUINextLevel, 0},
    {"numremoteclients", GScr_NumRemoteClients, 0},
    {"iscoopepd", GScr_IsCoopEPD, 0},
    {"clientsysregister", GScr_ClientSysRegister, 0},
    {"clientsyssetstate", GScr_ClientSysSetState, 0},
    {"splitviewallowed", GScr_SplitViewAllowed, 0},
    {"getnumexpectedplayers", GScr_GetNumExpectedPlayers, 0},
    {"getnumconnectedplayers", GScr_GetNumConnectedPlayers, 0},
    {"reportmtu", GScr_ReportMTU, 0},
    {"hascollectible", GScr_HasCollectible, 0},
    {"setcollectible", GScr_SetCollectible, 0},
    {"unsetcollectible", GScr_UnsetCollectible, 0},
    {"disabledestructiblepieces", GScr_DisableDestructiblePieces, 0},
    {"enablealldestructiblepieces", GScr_EnableAllDestructiblePieces, 0},
    {"createdynentandlaunch", GScr_CreateDynEntAndLaunch, 0},
    {"ban", GScr_Ban, 0},
    {"forcelevelend", GScr_ForceLevelEnd, 0},
    {"setailimit", GScr_SetAILimit, 0},
    {"resetailimit", GScr_ResetAILimit, 0},
    {"disablegrenadesuicide", GScr_DisableGrenadeSuicide, 0},
    {"enablegrenadesuicide", GScr_EnableGrenadeSuicide, 0},
    {"musicplay", GScr_MusicPlay, 0},
    {"musicstop", GScr_MusicStop, 0},
    {"soundfade", GScr_SoundFade, 0},
    {"amplify", GScr_Amplify, 0},
    {"amplifystop", GScr_AmplifyStop, 0},
    {"playsoundatposition", GScr_PlaySoundAtPosition, 0},
    {"ambientplay", GScr_AmbientPlay, 0},
    {"ambientstop", GScr_AmbientStop, 0},
    {"soundexists", GScr_SoundExists, 0},
    {"bulletspread", GScr_BulletSpread, 0},
    {"bullettracer", GScr_BulletTracer, 0},
    {"magicbullet", GScr_MagicBullet, 0},
    {"isturretactive", GScr_IsTurretActive, 0},
    {"isturretfiring", GScr_IsTurretFiring, 0},
    {"setexpfog", GScr_SetExpFog, 0},
    {"setvolfog", GScr_SetVolFog, 0},
    {"setculldist", GScr_SetCullDist, 0},
    {"visionsetnaked", GScr_VisionSetNaked, 0},
    {"visionsetnight", GScr_VisionSetNight, 0},
    {"visionsetvampire", GScr_VisionSetVampire, 0},
    {"visionsetberserker", GScr_VisionSetBerserker, 0},
    {"visionsetlaststand", GScr_VisionSetLastStand, 0},
    {"getmapsunlight", GScr_GetMapSunLight, 0},
    {"setsunlight", GScr_SetSunLight, 0},
    {"resetsunlight", GScr_ResetSunLight, 0},
    {"getmapsundirection", GScr_GetMapSunDirection, 0},
    {"setsundirection", GScr_SetSunDirection, 0},
    {"lerpsundirection", GScr_LerpSunDirection, 0},
    {"resetsundirection", GScr_ResetSunDirection, 0},
    {"earthquake", GScr_Earthquake, 0},
    {"setphysicsgravitydir", GScr_SetPhysicsGravityDir, 0},
    {"waterplop", GScr_WaterPlop, 0},
    {"precachemodel", GScr_PrecacheModel, 0},
    {"precacheshellshock", GScr_PrecacheShellShock, 0},
    {"precacheitem", GScr_PrecacheItem, 0},
    {"precacheshader", GScr_PrecacheShader, 0},
    {"precachestring", GScr_PrecacheString, 0},
    {"precachelocationselector", GScr_PrecacheLocationSelector, 0},
    {"precacheheadicon", GScr_PrecacheHeadIcon, 0},
    {"savegame", GScr_SaveGame, 0},
    {"issavesuccessful", GScr_IsSaveSuccessful, 0},
    {"issaverecentlyloaded", GScr_IsSaveRecentlyLoaded, 0},
    {"savegamenocommit", GScr_SaveGameNoCommit, 0},
    {"commitsave", GScr_CommitSave, 0},
    {"exitlevel", GScr_ExitLevel, 0},
    {"makedvarserverinfo", GScr_MakeDvarServerInfo, 0},
    {"changelevel", GScr_ChangeLevel, 0},
    {"missionsuccess", GScr_MissionSuccess, 0},
    {"missionfailed", GScr_MissionFailed, 0},
    {"setmissiondvar", GScr_SetMissionDvar, 0},
    {"cinematic", GScr_Cinematic, 0},
    {"cinematicingame", GScr_CinematicInGame, 0},
    {"cinematicingamesync", GScr_CinematicInGameSync, 0},
    {"cinematicingameloop", GScr_CinematicInGameLoop, 0},
    {"cinematicingameloopresident", GScr_CinematicInGameLoopResident, 0},
    {"cinematicingameloopfromfastfile", GScr_CinematicInGameLoopFromFastFile, 0},
    {"stopcinematicingame", GScr_StopCinematicInGame, 0},
    {"setpersistentprofilevar", GScr_SetPersistentProfileVar, 0},
    {"getpersistentprofilevar", GScr_GetPersistentProfileVar, 0},
    {"weaponfiretime", GScr_WeaponFireTime, 0},
    {"weaponclipsize", GScr_WeaponClipSize, 0},
    {"weaponissemiauto", GScr_WeaponIsSemiAuto, 0},
    {"weaponisboltaction", GScr_WeaponIsBoltAction, 0},
    {"weaponmountable", GScr_WeaponMountable, 0},
    {"weaponissniperweapon", GScr_WeaponIsSniperWeapon, 0},
    {"weaponisgasweapon", GScr_WeaponIsGasWeapon, 0},
    {"weaponhasbayonet", GScr_WeaponHasBayonet, 0},
    {"weapontype", GScr_WeaponType, 0},
    {"weaponclass", GScr_WeaponClass, 0},
    {"weaponinventorytype", GScr_WeaponInventoryType, 0},
    {"weaponstartammo", GScr_WeaponStartAmmo, 0},
    {"weaponmaxammo", GScr_WeaponMaxAmmo, 0},
    {"weaponaltweaponname", GScr_WeaponAltWeaponName, 0},
    {"weaponfightdist", GScr_WeaponFightDist, 0},
    {"weaponmaxdist", GScr_WeaponMaxDist, 0},
    {"weaponbayonetinfo", GScr_WeaponBayonetInfo, 0},
    {"isweaponcliponly", GScr_IsWeaponClipOnly, 0},
    {"isweapondetonationtimed", GScr_IsWeaponDetonationTimed, 0},
    {"weaponcliptype", GScr_WeaponClipType, 0},
    {"loadfx", GScr_LoadFX, 0},
    {"playfx", GScr_PlayFX, 0},
    {"playfxontag", GScr_PlayFXOnTag, 0},
    {"playloopedfx", GScr_PlayLoopedFX, 0},
    {"spawnfx", GScr_SpawnFX, 0},
    {"triggerfx", GScr_TriggerFX, 0},
    {"getfxvisibility", GScr_GetFXVisibility, 0},
    {"activateclientexploder", GScr_ActivateClientExploder, 0},
    {"deactivateclientexploder", GScr_DeactivateClientExploder, 0},
    {"bloodimpact", GScr_BloodImpact, 0},
    {"physicsexplosionsphere", GScr_PhysicsExplosionSphere, 0},
    {"physicsexplosioncylinder", GScr_PhysicsExplosionCylinder, 0},
    {"physicsjolt", GScr_PhysicsJolt, 0},
    {"createrope", GScr_CreateRope, 0},
    {"breakrope", GScr_BreakRope, 0},
    {"getrope", GScr_GetRope, 0},
    {"deleterope", GScr_DeleteRope, 0},
    {"radiusdamage", GScr_RadiusDamage, 0},
    {"setplayerignoreradiusdamage", GScr_SetPlayerIgnoreRadiusDamage, 0},
    {"getnumparts", GScr_GetNumParts, 0},
    {"getpartname", GScr_GetPartName, 0},
    {"modelhasphyspreset", GScr_ModelHasPhysPreset, 0},
    {"timedradiusdamage", GScr_TimedRadiusDamage, 0},
    {"getmovedelta", GScr_GetMoveDelta, 0},
    {"getangledelta", GScr_GetAngleDelta, 0},
    {"getnorthyaw", GScr_GetNorthYaw, 0},
    {"setnorthyaw", GScr_SetNorthYaw, 0},
    {"drawcompassfriendlies", GScr_DrawCompassFriendlies, 0},
    {"badplace_delete", GScr_BadPlace_Delete, 0},
    {"badplace_cylinder", GScr_BadPlace_Cylinder, 0},
    {"badplace_arc", GScr_BadPlace_Arc, 0},
    {"badplace_brush", GScr_BadPlace_Brush, 0},
    {"clearallcorpses", GScr_ClearAllCorpses, 0},
    {"gettimescale", GScr_GetTimeScale, 0},
    {"settimescale", GScr_SetTimeScale, 0},
    {"watersimenable", GScr_WaterSimEnable, 0},
    {"badplacesenable", GScr_BadPlacesEnable, 0},
    {"getsnapshotindexarray", GScr_GetSnapshotIndexArray, 0},
    {"snapshotacknowledged", GScr_SnapshotAcknowledged, 0},
    {"getstartorigin", GScr_GetStartOrigin, 0},
    {"getstartangles", GScr_GetStartAngles, 0},
    {"getcycleoriginoffset", GScr_GetCycleOriginOffset, 0},
    {"getatrloaded", GScr_GetATRLoaded, 0},
    {"findanimbyname", GScr_FindAnimByName, 0},
    {"getnode", GScr_GetNode, 0},
    {"getnodearray", GScr_GetNodeArray, 0},
    {"getallnodes", GScr_GetAllNodes, 0},
    {"setturretnode", GScr_SetTurretNode, 0},
    {"unsetturretnode", GScr_UnsetTurretNode, 0},
    {"setnodepriority", GScr_SetNodePriority, 0},
    {"isnodeoccupied", GScr_IsNodeOccupied, 0},
    {"findpath", GScr_FindPath, 0},
    {"missile_createattractorent", GScr_Missile_CreateAttractorEnt, 0},
    {"missile_createattractororigin", GScr_Missile_CreateAttractorOrigin, 0},
    {"missile_createrepulsorent", GScr_Missile_CreateRepulsorEnt, 0},
    {"missile_createrepulsororigin", GScr_Missile_CreateRepulsorOrigin, 0},
    {"missile_deleteattractor", GScr_Missile_DeleteAttractor, 0},
    {"getvehiclenode", GScr_GetVehicleNode, 0},
    {"getvehiclenodearray", GScr_GetVehicleNodeArray, 0},
    {"getallvehiclenodes", GScr_GetAllVehicleNodes, 0},
    {"getnumvehicles", GScr_GetNumVehicles, 0},
    {"precachevehicle", GScr_PrecacheVehicle, 0},
};

// Scr_GetMethod searches this method table first, so a name added here hides the same name in any
// of the other method tables. The mark on "forceteleport" is visible to a direct caller of
// GScr_GetActorMethod that passes a flag pointer, but Scr_GetMethod drops it.
const BuiltinMethodDef actorMethodTable[107] = {
    {"startscriptedanim", ActorCmd_StartScriptedAnim, 0},
    {"startcoverarrival", ActorCmd_StartCoverArrival, 0},
    {"starttraversearrival", ActorCmd_StartTraverseArrival, 0},
    {"checkcoverexitposwithpath", ActorCmd_CheckCoverExitPosWithPath, 0},
    {"shoot", ActorCmd_Shoot, 0},
    {"shootblank", ActorCmd_ShootBlank, 0},
    {"stopshoot", ActorCmd_StopShoot, 0},
    {"melee", ActorCmd_Melee, 0},
    {"updateplayersightaccuracy", ActorCmd_UpdatePlayerSightAccuracy, 0},
    {"findcovernode", ActorCmd_FindCoverNode, 0},
    {"findbestcovernode", ActorCmd_FindBestCoverNode, 0},
    {"getcovernode", ActorCmd_GetCoverNode, 0},
    {"usecovernode", ActorCmd_UseCoverNode, 0},
    {"reacquirestep", ActorCmd_ReacquireStep, 0},
    {"findreacquirenode", ActorCmd_FindReacquireNode, 0},
    {"getreacquirenode", ActorCmd_GetReacquireNode, 0},
    {"usereacquirenode", ActorCmd_UseReacquireNode, 0},
    {"findreacquiredirectpath", ActorCmd_FindReacquireDirectPath, 0},
    {"trimpathtoattack", ActorCmd_TrimPathToAttack, 0},
    {"reacquiremove", ActorCmd_ReacquireMove, 0},
    {"findreacquireproximatepath", ActorCmd_FindReacquireProximatePath, 0},
    {"flagenemyunattackable", ActorCmd_FlagEnemyUnattackable, 0},
    {"setaimanims", ActorCmd_SetAimAnims, 0},
    {"aimatpos", ActorCmd_AimAtPos, 0},
    {"enterprone", ActorCmd_EnterProne, 0},
    {"exitprone", ActorCmd_ExitProne, 0},
    {"setproneanimnodes", ActorCmd_SetProneAnimNodes, 0},
    {"updateprone", ActorCmd_UpdateProne, 0},
    {"clearpitchorient", ActorCmd_ClearPitchOrient, 0},
    {"setlookatanimnodes", ActorCmd_SetLookAtAnimNodes, 0},
    {"setlookat", ActorCmd_SetLookAt, 0},
    {"setlookatyawlimits", ActorCmd_SetLookAtYawLimits, 0},
    {"stoplookat", ActorCmd_StopLookAt, 0},
    {"canshoot", ActorCmd_CanShoot, 0},
    {"cansee", ActorCmd_CanSee, 0},
    {"dropweapon", ActorCmd_DropWeapon, 0},
    {"maymovetopoint", ActorCmd_MayMoveToPoint, 0},
    {"maymovefrompointtopoint", ActorCmd_MayMoveFromPointToPoint, 0},
    {"teleport", ActorCmd_Teleport, 0},
    {"forceteleport", ActorCmd_ForceTeleport, 1},
    {"withinapproxpathdist", ActorCmd_WithinApproxPathDist, 0},
    {"ispathdirect", ActorCmd_IsPathDirect, 0},
    {"allowedstances", ActorCmd_AllowedStances, 0},
    {"isstanceallowed", ActorCmd_IsStanceAllowed, 0},
    {"issuppressionwaiting", ActorCmd_IsSuppressionWaiting, 0},
    {"issuppressed", ActorCmd_IsSuppressed, 0},
    {"ismovesuppressed", ActorCmd_IsMoveSuppressed, 0},
    {"checkgrenadethrow", ActorCmd_CheckGrenadeThrow, 0},
    {"checkgrenadelaunch", ActorCmd_CheckGrenadeLaunch, 0},
    {"checkgrenadelaunchpos", ActorCmd_CheckGrenadeLaunchPos, 0},
    {"firegrenadelauncher", ActorCmd_FireGrenadeLauncher, 0},
    {"throwgrenade", ActorCmd_ThrowGrenade, 0},
    {"pickupgrenade", ActorCmd_PickupGrenade, 0},
    {"useturret", ActorCmd_UseTurret, 0},
    {"stopuseturret", ActorCmd_StopUseTurret, 0},
    {"canuseturret", ActorCmd_CanUseTurret, 0},
    {"traversemode", ActorCmd_TraverseMode, 0},
    {"animmode", ActorCmd_AnimMode, 0},
    {"orientmode", ActorCmd_OrientMode, 0},
    {"getmotionangle", ActorCmd_GetMotionAngle, 0},
    {"getanglestolikelyenemypath", ActorCmd_GetAnglesToLikelyEnemyPath, 0},
    {"setturretanim", ActorCmd_SetTurretAnim, 0},
    {"getturret", ActorCmd_GetTurret, 0},
    {"beginprediction", ActorCmd_BeginPrediction, 0},
    {"endprediction", ActorCmd_EndPrediction, 0},
    {"lerpposition", ActorCmd_LerpPosition, 0},
    {"predictoriginandangles", ActorCmd_PredictOriginAndAngles, 0},
    {"predictanim", ActorCmd_PredictAnim, 0},
    {"gethitenttype", ActorCmd_GetHitEntType, 0},
    {"gethityaw", ActorCmd_GetHitYaw, 0},
    {"getgroundenttype", ActorCmd_GetGroundEntType, 0},
    {"isdeflected", ActorCmd_IsDeflected, 0},
    {"trackscriptstate", ActorCmd_TrackScriptState, 0},
    {"dumphistory", ActorCmd_DumpHistory, 0},
    {"animcustom", ActorCmd_AnimCustom, 0},
    {"canattackenemynode", ActorCmd_CanAttackEnemyNode, 0},
    {"getnegotiationstartnode", ActorCmd_GetNegotiationStartNode, 0},
    {"getnegotiationendnode", ActorCmd_GetNegotiationEndNode, 0},
    {"checkprone", ActorCmd_CheckProne, 0},
    {"pushplayer", ActorCmd_PushPlayer, 0},
    {"checkgrenadethrowpos", ActorCmd_CheckGrenadeThrowPos, 0},
    {"setgoalnode", ActorCmd_SetGoalNode, 0},
    {"setgoalpos", ActorCmd_SetGoalPos, 0},
    {"setgoalentity", ActorCmd_SetGoalEntity, 0},
    {"setgoalvolume", ActorCmd_SetGoalVolume, 0},
    {"getgoalvolume", ActorCmd_GetGoalVolume, 0},
    {"cleargoalvolume", ActorCmd_ClearGoalVolume, 0},
    {"setfixednodesafevolume", ActorCmd_SetFixedNodeSafeVolume, 0},
    {"getfixednodesafevolume", ActorCmd_GetFixedNodeSafeVolume, 0},
    {"clearfixednodesafevolume", ActorCmd_ClearFixedNodeSafeVolume, 0},
    {"isingoal", ActorCmd_IsInGoal, 0},
    {"setruntopos", ActorCmd_SetRunToPos, 0},
    {"nearnode", ActorCmd_NearNode, 0},
    {"clearenemy", ActorCmd_ClearEnemy, 0},
    {"setentitytarget", ActorCmd_SetEntityTarget, 0},
    {"clearentitytarget", ActorCmd_ClearEntityTarget, 0},
    {"setpotentialthreat", ActorCmd_SetPotentialThreat, 0},
    {"clearpotentialthreat", ActorCmd_ClearPotentialThreat, 0},
    {"setflashbangimmunity", ActorCmd_SetFlashbangImmunity, 0},
    {"setflashbanged", ActorCmd_SetFlashbanged, 0},
    {"getflashbangedstrength", ActorCmd_GetFlashbangedStrength, 0},
    {"setengagementmindist", ActorCmd_SetEngagementMinDist, 0},
    {"setengagementmaxdist", ActorCmd_SetEngagementMaxDist, 0},
    {"isknownenemyinradius", ActorCmd_IsKnownEnemyInRadius, 0},
    {"isknownenemyinvolume", ActorCmd_IsKnownEnemyInVolume, 0},
    {"settalktospecies", ActorCmd_SetTalkToSpecies, 0},
    {"knockback", ActorCmd_Knockback, 0},
};

// Searched second, after the 107 actor rows. Its lookup returns just the handler, so a developer
// mark set on a row here would reach no caller until GScr_GetSentientMethod is given a way to
// report it.
const BuiltinMethodDef sentientMethodTable[5] = {
    {"getenemysqdist", SentientCmd_GetEnemySqDist, 0},
    {"getclosestenemysqdist", SentientCmd_GetClosestEnemySqDist, 0},
    {"setthreatbiasgroup", SentientCmd_SetThreatBiasGroup, 0},
    {"getthreatbiasgroup", SentientCmd_GetThreatBiasGroup, 0},
    {"isnotarget", SentientCmd_IsNoTarget, 0},
};

// "spawn", "iprintln", "iprintlnbold" and "clientsyssetstate" also stand in scriptFunctionTable
// with other handlers. They do not clash, since functions and methods are resolved by separate
// lookups: a plain call goes through Scr_GetFunction and a call on an object through
// Scr_GetMethod. A hit in this table also replaces the caller's name pointer with the row's own
// string, so the strings must live as long as the program, as literals do.
const BuiltinMethodDef playerMethodTable[114] = {
    {"giveweapon", PlayerCmd_GiveWeapon, 0},
    {"takeweapon", PlayerCmd_TakeWeapon, 0},
    {"takeallweapons", PlayerCmd_TakeAllWeapons, 0},
    {"getcurrentweapon", PlayerCmd_GetCurrentWeapon, 0},
    {"getcurrentweaponclipammo", PlayerCmd_GetCurrentWeaponClipAmmo, 0},
    {"getcurrentoffhand", PlayerCmd_GetCurrentOffhand, 0},
    {"hasweapon", PlayerCmd_HasWeapon, 0},
    {"switchtoweapon", PlayerCmd_SwitchToWeapon, 0},
    {"switchtooffhand", PlayerCmd_SwitchToOffhand, 0},
    {"givestartammo", PlayerCmd_GiveStartAmmo, 0},
    {"givemaxammo", PlayerCmd_GiveMaxAmmo, 0},
    {"getfractionstartammo", PlayerCmd_GetFractionStartAmmo, 0},
    {"getfractionmaxammo", PlayerCmd_GetFractionMaxAmmo, 0},
    {"setorigin", PlayerCmd_SetOrigin, 0},
    {"setvelocity", PlayerCmd_SetVelocity, 0},
    {"getvelocity", PlayerCmd_GetVelocity, 0},
    {"setplayerangles", PlayerCmd_SetPlayerAngles, 0},
    {"getplayerangles", PlayerCmd_GetPlayerAngles, 0},
    {"startcameratween", PlayerCmd_StartCameraTween, 0},
    {"getplayerviewheight", PlayerCmd_GetPlayerViewHeight, 0},
    {"getnormalizedmovement", PlayerCmd_GetNormalizedMovement, 0},
    {"usebuttonpressed", PlayerCmd_UseButtonPressed, 0},
    {"attackbuttonpressed", PlayerCmd_AttackButtonPressed, 0},
    {"fragbuttonpressed", PlayerCmd_FragButtonPressed, 0},
    {"adsbuttonpressed", PlayerCmd_ADSButtonPressed, 0},
    {"meleebuttonpressed", PlayerCmd_MeleeButtonPressed, 0},
    {"buttonpressed", PlayerCmd_ButtonPressed, 0},
    {"notifyoncommand", PlayerCmd_NotifyOnCommand, 0},
    {"playerads", PlayerCmd_PlayerADS, 0},
    {"isonground", PlayerCmd_IsOnGround, 0},
    {"setviewmodel", PlayerCmd_SetViewModel, 0},
    {"showviewmodel", PlayerCmd_ShowViewModel, 0},
    {"hideviewmodel", PlayerCmd_HideViewModel, 0},
    {"allowstand", PlayerCmd_AllowStand, 0},
    {"allowcrouch", PlayerCmd_AllowCrouch, 0},
    {"allowprone", PlayerCmd_AllowProne, 0},
    {"allowlean", PlayerCmd_AllowLean, 0},
    {"openmenu", PlayerCmd_OpenMenu, 0},
    {"openmenunomouse", PlayerCmd_OpenMenuNoMouse, 0},
    {"closemenu", PlayerCmd_CloseMenu, 0},
    {"closeingamemenu", PlayerCmd_CloseInGameMenu, 0},
    {"freezecontrols", PlayerCmd_FreezeControls, 0},
    {"setreverb", PlayerCmd_SetReverb, 0},
    {"deactivatereverb", PlayerCmd_DeactivateReverb, 0},
    {"setchannelvolumes", PlayerCmd_SetChannelVolumes, 0},
    {"deactivatechannelvolumes", PlayerCmd_DeactivateChannelVolumes, 0},
    {"islookingat", PlayerCmd_IsLookingAt, 0},
    {"isthrowinggrenade", PlayerCmd_IsThrowingGrenade, 0},
    {"isfiring", PlayerCmd_IsFiring, 0},
    {"ismeleeing", PlayerCmd_IsMeleeing, 0},
    {"isswitchingweapons", PlayerCmd_IsSwitchingWeapons, 0},
    {"playlocalsound", PlayerCmd_PlayLocalSound, 0},
    {"stoplocalsound", PlayerCmd_StopLocalSound, 0},
    {"setautopickup", PlayerCmd_SetAutoPickup, 0},
    {"setweaponammoclip", PlayerCmd_SetWeaponAmmoClip, 0},
    {"setweaponammostock", PlayerCmd_SetWeaponAmmoStock, 0},
    {"getweaponammoclip", PlayerCmd_GetWeaponAmmoClip, 0},
    {"getweaponammostock", PlayerCmd_GetWeaponAmmoStock, 0},
    {"anyammoforweaponmodes", PlayerCmd_AnyAmmoForWeaponModes, 0},
    {"enablehealthshield", PlayerCmd_EnableHealthShield, 0},
    {"setclientdvar", PlayerCmd_SetClientDvar, 0},
    {"setclientdvars", PlayerCmd_SetClientDvars, 0},
    {"setoffhandsecondaryclass", PlayerCmd_SetOffhandSecondaryClass, 0},
    {"getoffhandsecondaryclass", PlayerCmd_GetOffhandSecondaryClass, 0},
    {"beginlocationselection", PlayerCmd_BeginLocationSelection, 0},
    {"endlocationselection", PlayerCmd_EndLocationSelection, 0},
    {"weaponlockstart", PlayerCmd_WeaponLockStart, 0},
    {"weaponlockfinalize", PlayerCmd_WeaponLockFinalize, 0},
    {"weaponlockfree", PlayerCmd_WeaponLockFree, 0},
    {"weaponlocktargettooclose", PlayerCmd_WeaponLockTargetTooClose, 0},
    {"weaponlocknoclearance", PlayerCmd_WeaponLockNoClearance, 0},
    {"allowads", PlayerCmd_AllowADS, 0},
    {"allowjump", PlayerCmd_AllowJump, 0},
    {"allowsprint", PlayerCmd_AllowSprint, 0},
    {"allowmelee", PlayerCmd_AllowMelee, 0},
    {"setspreadoverride", PlayerCmd_SetSpreadOverride, 0},
    {"resetspreadoverride", PlayerCmd_ResetSpreadOverride, 0},
    {"setactionslot", PlayerCmd_SetActionSlot, 0},
    {"disableweapons", PlayerCmd_DisableWeapons, 0},
    {"enableweapons", PlayerCmd_EnableWeapons, 0},
    {"disableoffhandweapons", PlayerCmd_DisableOffhandWeapons, 0},
    {"enableoffhandweapons", PlayerCmd_EnableOffhandWeapons, 0},
    {"disableweaponcycling", PlayerCmd_DisableWeaponCycling, 0},
    {"enableweaponcycling", PlayerCmd_EnableWeaponCycling, 0},
    {"nightvisionforceoff", PlayerCmd_NightVisionForceOff, 0},
    {"getweaponslist", PlayerCmd_GetWeaponsList, 0},
    {"getweaponslistprimaries", PlayerCmd_GetWeaponsListPrimaries, 0},
    {"enableinvulnerability", PlayerCmd_EnableInvulnerability, 0},
    {"disableinvulnerability", PlayerCmd_DisableInvulnerability, 0},
    {"forceviewmodelanimation", PlayerCmd_ForceViewModelAnimation, 0},
    {"disableturretdismount", PlayerCmd_DisableTurretDismount, 0},
    {"enableturretdismount", PlayerCmd_EnableTurretDismount, 0},
    {"spawn", PlayerCmd_Spawn, 0},
    {"uploadscore", PlayerCmd_UploadScore, 0},
    {"uploadtime", PlayerCmd_UploadTime, 0},
    {"suicide", PlayerCmd_Suicide, 0},
    {"throwdownweapon", PlayerCmd_ThrowDownWeapon, 0},
    {"finishplayerdamage", PlayerCmd_FinishPlayerDamage, 0},
    {"reviveplayer", PlayerCmd_RevivePlayer, 0},
    {"iprintln", PlayerCmd_IPrintLn, 0},
    {"iprintlnbold", PlayerCmd_IPrintLnBold, 0},
    {"clientsyssetstate", PlayerCmd_ClientSysSetState, 0},
    {"getcurrentarcadehighscore", PlayerCmd_GetCurrentArcadeHighScore, 0},
    {"getscoremultiplier", PlayerCmd_GetScoreMultiplier, 0},
    {"setscoremultiplier", PlayerCmd_SetScoreMultiplier, 0},
    {"enableberserker", PlayerCmd_EnableBerserker, 0},
    {"disableberserker", PlayerCmd_DisableBerserker, 0},
    {"hasperk", PlayerCmd_HasPerk, 0},
    {"setperk", PlayerCmd_SetPerk, 0},
    {"unsetperk", PlayerCmd_UnsetPerk, 0},
    {"setrank", PlayerCmd_SetRank, 0},
    {"startrevive", PlayerCmd_StartRevive, 0},
    {"stoprevive", PlayerCmd_StopRevive, 0},
    {"allowspectateteam", PlayerCmd_AllowSpectateTeam, 0},
};

// The marks on "devaddpitch", "devaddyaw" and "devaddroll" have no effect on a lookup:
// GScr_GetScriptMoverMethod returns the handler alone, and Scr_GetMethod then reports 0 for them.
const BuiltinMethodDef scriptMoverMethodTable[18] = {
    {"moveto", ScriptEntCmd_MoveTo, 0},
    {"movex", ScriptEntCmd_MoveX, 0},
    {"movey", ScriptEntCmd_MoveY, 0},
    {"movez", ScriptEntCmd_MoveZ, 0},
    {"movegravity", ScriptEntCmd_MoveGravity, 0},
    {"rotateto", ScriptEntCmd_RotateTo, 0},
    {"rotatepitch", ScriptEntCmd_RotatePitch, 0},
    {"rotateyaw", ScriptEntCmd_RotateYaw, 0},
    {"rotateroll", ScriptEntCmd_RotateRoll, 0},
    {"vibrate", ScriptEntCmd_Vibrate, 0},
    {"rotatevelocity", ScriptEntCmd_RotateVelocity, 0},
    {"solid", ScriptEntCmd_Solid, 0},
    {"notsolid", ScriptEntCmd_NotSolid, 0},
    {"setcandamage", ScriptEntCmd_SetCanDamage, 0},
    {"physicslaunch", ScriptEntCmd_PhysicsLaunch, 0},
    {"devaddpitch", ScriptEntCmd_DevAddPitch, 1},
    {"devaddyaw", ScriptEntCmd_DevAddYaw, 1},
    {"devaddroll", ScriptEntCmd_DevAddRoll, 1},
};

// Being in this table does not tie a method to vehicles. The lookup sees a name and not the
// object, so "setspeed" resolves to its handler whatever it is called on, and it is for the
// handler to reject an object of the wrong kind.
const BuiltinMethodDef vehicleMethodTable[68] = {
    {"startenginesound", VehicleCmd_StartEngineSound, 0},
    {"stopenginesound", VehicleCmd_StopEngineSound, 0},
    {"setenginevolume", VehicleCmd_SetEngineVolume, 0},
    {"getenginevolume", VehicleCmd_GetEngineVolume, 0},
    {"attachpath", VehicleCmd_AttachPath, 0},
    {"getattachpos", VehicleCmd_GetAttachPos, 0},
    {"startpath", VehicleCmd_StartPath, 0},
    {"setswitchnode", VehicleCmd_SetSwitchNode, 0},
    {"setwaitnode", VehicleCmd_SetWaitNode, 0},
    {"setwaitspeed", VehicleCmd_SetWaitSpeed, 0},
    {"setspeed", VehicleCmd_SetSpeed, 0},
    {"setspeedimmediate", VehicleCmd_SetSpeedImmediate, 0},
    {"getspeed", VehicleCmd_GetSpeed, 0},
    {"getspeedmph", VehicleCmd_GetSpeedMph, 0},
    {"getgoalspeedmph", VehicleCmd_GetGoalSpeedMph, 0},
    {"setacceleration", VehicleCmd_SetAcceleration, 0},
    {"setdeceleration", VehicleCmd_SetDeceleration, 0},
    {"resumespeed", VehicleCmd_ResumeSpeed, 0},
    {"setyawspeed", VehicleCmd_SetYawSpeed, 0},
    {"setmaxpitchroll", VehicleCmd_SetMaxPitchRoll, 0},
    {"setturningability", VehicleCmd_SetTurningAbility, 0},
    {"setairresistance", VehicleCmd_SetAirResistance, 0},
    {"sethoverparams", VehicleCmd_SetHoverParams, 0},
    {"joltbody", VehicleCmd_JoltBody, 0},
    {"freevehicle", VehicleCmd_FreeVehicle, 0},
    {"getwheelsurface", VehicleCmd_GetWheelSurface, 0},
    {"getvehicleowner", VehicleCmd_GetVehicleOwner, 0},
    {"isvehicleusable", VehicleCmd_IsVehicleUsable, 0},
    {"makevehicleusable", VehicleCmd_MakeVehicleUsable, 0},
    {"makevehicleunusable", VehicleCmd_MakeVehicleUnusable, 0},
    {"usevehicle", VehicleCmd_UseVehicle, 0},
    {"addvehicletocompass", VehicleCmd_AddVehicleToCompass, 0},
    {"removevehiclefromcompass", VehicleCmd_RemoveVehicleFromCompass, 0},
    {"setvehiclelookattext", VehicleCmd_SetVehicleLookAtText, 0},
    {"setvehicleteam", VehicleCmd_SetVehicleTeam, 0},
    {"setneargoalnotifydist", VehicleCmd_SetNearGoalNotifyDist, 0},
    {"setvehgoalpos", VehicleCmd_SetVehGoalPos, 0},
    {"setplanegoalpos", VehicleCmd_SetPlaneGoalPos, 0},
    {"setplanebarrelroll", VehicleCmd_SetPlaneBarrelRoll, 0},
    {"setgoalyaw", VehicleCmd_SetGoalYaw, 0},
    {"cleargoalyaw", VehicleCmd_ClearGoalYaw, 0},
    {"settargetyaw", VehicleCmd_SetTargetYaw, 0},
    {"cleartargetyaw", VehicleCmd_ClearTargetYaw, 0},
    {"setlookatent", VehicleCmd_SetLookAtEnt, 0},
    {"clearlookatent", VehicleCmd_ClearLookAtEnt, 0},
    {"returnplayercontrol", VehicleCmd_ReturnPlayerControl, 0},
    {"sethealthpercent", VehicleCmd_SetHealthPercent, 0},
    {"setturrettargetvec", VehicleCmd_SetTurretTargetVec, 0},
    {"setturrettargetent", VehicleCmd_SetTurretTargetEnt, 0},
    {"clearturrettarget", VehicleCmd_ClearTurretTarget, 0},
    {"setgunnertargetvec", VehicleCmd_SetGunnerTargetVec, 0},
    {"setgunnertargetent", VehicleCmd_SetGunnerTargetEnt, 0},
    {"cleargunnertarget", VehicleCmd_ClearGunnerTarget, 0},
    {"setvehweapon", VehicleCmd_SetVehWeapon, 0},
    {"fireweapon", VehicleCmd_FireWeapon, 0},
    {"firegunnerweapon", VehicleCmd_FireGunnerWeapon, 0},
    {"stopfireweapon", VehicleCmd_StopFireWeapon, 0},
    {"isturretready", VehicleCmd_IsTurretReady, 0},
    {"vehforcematerialspeed", VehicleCmd_VehForceMaterialSpeed, 0},
    {"setvehmaxspeed", VehicleCmd_SetVehMaxSpeed, 0},
    {"getvehoccupants", VehicleCmd_GetVehOccupants, 0},
    {"getseatoccupant", VehicleCmd_GetSeatOccupant, 0},
    {"getoccupantseat", VehicleCmd_GetOccupantSeat, 0},
    {"seathasweapon", VehicleCmd_SeatHasWeapon, 0},
    {"getseatfiringorigin", VehicleCmd_GetSeatFiringOrigin, 0},
    {"getseatfiringangles", VehicleCmd_GetSeatFiringAngles, 0},
    {"isgunnerfiring", VehicleCmd_IsGunnerFiring, 0},
    {"disablegunnerfiring", VehicleCmd_DisableGunnerFiring, 0},
};

// Hud element handlers share the row type of the entity methods, so the type system does not keep
// the two apart. As the lookup knows nothing about the object, "settext" called on an entity still
// resolves to the handler here. For entity methods the opposite mistake is caught by the class
// number test in GScr_EntityForRef.
const BuiltinMethodDef hudElemMethodTable[20] = {
    {"settext", HECmd_SetText, 0},
    {"clearalltextafterhudelem", HECmd_ClearAllTextAfterHudElem, 0},
    {"setshader", HECmd_SetShader, 0},
    {"settargetent", HECmd_SetTargetEnt, 0},
    {"cleartargetent", HECmd_ClearTargetEnt, 0},
    {"settimer", HECmd_SetTimer, 0},
    {"settimerup", HECmd_SetTimerUp, 0},
    {"settenthstimer", HECmd_SetTenthsTimer, 0},
    {"settenthstimerup", HECmd_SetTenthsTimerUp, 0},
    {"setclock", HECmd_SetClock, 0},
    {"setclockup", HECmd_SetClockUp, 0},
    {"setvalue", HECmd_SetValue, 0},
    {"setwaypoint", HECmd_SetWaypoint, 0},
    {"fadeovertime", HECmd_FadeOverTime, 0},
    {"scaleovertime", HECmd_ScaleOverTime, 0},
    {"moveovertime", HECmd_MoveOverTime, 0},
    {"reset", HECmd_Reset, 0},
    {"destroy", HECmd_Destroy, 0},
    {"setpulsefx", HECmd_SetPulseFX, 0},
    {"changefontscaleovertime", HECmd_ChangeFontScaleOverTime, 0},
};

// Scr_GetMethod searches this table last, and it is the one table whose developer marks it
// reports: "getentnum", "getdebugeye" and "getanimassettype" give 1 there. Some names, such as
// "radiusdamage", "setexpfog", "logstring" and "bloodimpact", exist as functions too, with
// separate handlers. A new row must not repeat a name from the six tables searched earlier, or it
// would not be reached through Scr_GetMethod.
const BuiltinMethodDef entityMethodTable[224] = {
    {"hasusedweapon", ScrCmd_HasUsedWeapon, 0},
    {"shellshock", ScrCmd_ShellShock, 0},
    {"stopshellshock", ScrCmd_StopShellShock, 0},
    {"setdepthoffield", ScrCmd_SetDepthOfField, 0},
    {"setviewmodeldepthoffield", ScrCmd_SetViewModelDepthOfField, 0},
    {"viewkick", ScrCmd_ViewKick, 0},
    {"getentnum", ScrCmd_GetEntNum, 1},
    {"locklightvis", ScrCmd_LockLightVis, 0},
    {"unlocklightvis", ScrCmd_UnlockLightVis, 0},
    {"launch", ScrCmd_Launch, 0},
    {"setsoundblend", ScrCmd_SetSoundBlend, 0},
    {"localtoworldcoords", ScrCmd_LocalToWorldCoords, 0},
    {"getentitynumber", ScrCmd_GetEntityNumber, 0},
    {"enablegrenadetouchdamage", ScrCmd_EnableGrenadeTouchDamage, 0},
    {"disablegrenadetouchdamage", ScrCmd_DisableGrenadeTouchDamage, 0},
    {"enableaimassist", ScrCmd_EnableAimAssist, 0},
    {"disableaimassist", ScrCmd_DisableAimAssist, 0},
    {"makefakeai", ScrCmd_MakeFakeAI, 0},
    {"setlookattext", ScrCmd_SetLookAtText, 0},
    {"setspawnerteam", ScrCmd_SetSpawnerTeam, 0},
    {"setrightarc", ScrCmd_SetRightArc, 0},
    {"setleftarc", ScrCmd_SetLeftArc, 0},
    {"settoparc", ScrCmd_SetTopArc, 0},
    {"setbottomarc", ScrCmd_SetBottomArc, 0},
    {"setdefaultdroppitch", ScrCmd_SetDefaultDropPitch, 0},
    {"restoredefaultdroppitch", ScrCmd_RestoreDefaultDropPitch, 0},
    {"turretfiredisable", ScrCmd_TurretFireDisable, 0},
    {"turretfireenable", ScrCmd_TurretFireEnable, 0},
    {"addaieventlistener", ScrCmd_AddAIEventListener, 0},
    {"removeaieventlistener", ScrCmd_RemoveAIEventListener, 0},
    {"missile_settarget", ScrCmd_Missile_SetTarget, 0},
    {"getlightcolor", ScrCmd_GetLightColor, 0},
    {"setlightcolor", ScrCmd_SetLightColor, 0},
    {"getlightintensity", ScrCmd_GetLightIntensity, 0},
    {"setlightintensity", ScrCmd_SetLightIntensity, 0},
    {"getlightradius", ScrCmd_GetLightRadius, 0},
    {"setlightradius", ScrCmd_SetLightRadius, 0},
    {"getlightfovinner", ScrCmd_GetLightFovInner, 0},
    {"getlightfovouter", ScrCmd_GetLightFovOuter, 0},
    {"setlightfovrange", ScrCmd_SetLightFovRange, 0},
    {"getlightexponent", ScrCmd_GetLightExponent, 0},
    {"setlightexponent", ScrCmd_SetLightExponent, 0},
    {"startragdoll", ScrCmd_StartRagdoll, 0},
    {"launchragdoll", ScrCmd_LaunchRagdoll, 0},
    {"launchvehicle", ScrCmd_LaunchVehicle, 0},
    {"isragdoll", ScrCmd_IsRagdoll, 0},
    {"bloodimpact", ScrCmd_BloodImpact, 0},
    {"getstat", ScrCmd_GetStat, 0},
    {"setstat", ScrCmd_SetStat, 0},
    {"setstatbit", ScrCmd_SetStatBit, 0},
    {"setstatlbbyname", ScrCmd_SetStatLBByName, 0},
    {"removeplayerfromstatslb", ScrCmd_RemovePlayerFromStatsLB, 0},
    {"getplayerconnectionstate", ScrCmd_GetPlayerConnectionState, 0},
    {"toggleik", ScrCmd_ToggleIK, 0},
    {"setexploderid", ScrCmd_SetExploderId, 0},
    {"transmittargetname", ScrCmd_TransmitTargetName, 0},
    {"sethudwarningtype", ScrCmd_SetHudWarningType, 0},
    {"setwatersheeting", ScrCmd_SetWaterSheeting, 0},
    {"lookatentity", ScrCmd_LookAtEntity, 0},
    {"stopusingturret", ScrCmd_StopUsingTurret, 0},
    {"haseyes", ScrCmd_HasEyes, 0},
    {"playrumbleonentity", ScrCmd_PlayRumbleOnEntity, 0},
    {"playrumblelooponentity", ScrCmd_PlayRumbleLoopOnEntity, 0},
    {"stoprumble", ScrCmd_StopRumble, 0},
    {"laseron", ScrCmd_LaserOn, 0},
    {"laseroff", ScrCmd_LaserOff, 0},
    {"logstring", ScrCmd_LogString, 0},
    {"giveachievement", ScrCmd_GiveAchievement, 0},
    {"startignoringspotlight", ScrCmd_StartIgnoringSpotlight, 0},
    {"stopignoringspotlight", ScrCmd_StopIgnoringSpotlight, 0},
    {"attach", ScrCmd_Attach, 0},
    {"detach", ScrCmd_Detach, 0},
    {"detachall", ScrCmd_DetachAll, 0},
    {"getattachsize", ScrCmd_GetAttachSize, 0},
    {"getattachmodelname", ScrCmd_GetAttachModelName, 0},
    {"getattachtagname", ScrCmd_GetAttachTagName, 0},
    {"getattachignorecollision", ScrCmd_GetAttachIgnoreCollision, 0},
    {"hidepart", ScrCmd_HidePart, 0},
    {"showpart", ScrCmd_ShowPart, 0},
    {"showallparts", ScrCmd_ShowAllParts, 0},
    {"setvisibletoplayer", ScrCmd_SetVisibleToPlayer, 0},
    {"setinvisibletoplayer", ScrCmd_SetInvisibleToPlayer, 0},
    {"setvisibletoall", ScrCmd_SetVisibleToAll, 0},
    {"dontinterpolate", ScrCmd_DontInterpolate, 0},
    {"eqon", ScrCmd_EQOn, 0},
    {"eqoff", ScrCmd_EQOff, 0},
    {"haseq", ScrCmd_HasEQ, 0},
    {"setmodel", ScrCmd_SetModel, 0},
    {"setshadowhint", ScrCmd_SetShadowHint, 0},
    {"show", ScrCmd_Show, 0},
    {"hide", ScrCmd_Hide, 0},
    {"setcontents", ScrCmd_SetContents, 0},
    {"netupdate", ScrCmd_NetUpdate, 0},
    {"linkto", ScrCmd_LinkTo, 0},
    {"playersetgroundreferenceent", ScrCmd_PlayerSetGroundReferenceEnt, 0},
    {"playerlinkto", ScrCmd_PlayerLinkTo, 0},
    {"playerlinktodelta", ScrCmd_PlayerLinkToDelta, 0},
    {"playerlinktoabsolute", ScrCmd_PlayerLinkToAbsolute, 0},
    {"playerlinktocamera", ScrCmd_PlayerLinkToCamera, 0},
    {"cameralinktocurve", ScrCmd_CameraLinkToCurve, 0},
    {"setlookatorigin", ScrCmd_SetLookAtOrigin, 0},
    {"setlookatdirection", ScrCmd_SetLookAtDirection, 0},
    {"setlookatcurve", ScrCmd_SetLookAtCurve, 0},
    {"setlookatentity", ScrCmd_SetLookAtEntity, 0},
    {"unlink", ScrCmd_Unlink, 0},
    {"enablelinkto", ScrCmd_EnableLinkTo, 0},
    {"setmovespeedscale", ScrCmd_SetMoveSpeedScale, 0},
    {"getorigin", ScrCmd_GetOrigin, 0},
    {"getcentroid", ScrCmd_GetCentroid, 0},
    {"getshootatpos", ScrCmd_GetShootAtPos, 0},
    {"geteye", ScrCmd_GetEye, 0},
    {"geteyeapprox", ScrCmd_GetEyeApprox, 0},
    {"getdebugeye", ScrCmd_GetDebugEye, 1},
    {"istouching", ScrCmd_IsTouching, 0},
    {"getstance", ScrCmd_GetStance, 0},
    {"setstance", ScrCmd_SetStance, 0},
    {"gettagorigin", ScrCmd_GetTagOrigin, 0},
    {"gettagangles", ScrCmd_GetTagAngles, 0},
    {"isbeingwatched", ScrCmd_IsBeingWatched, 0},
    {"getaivelocity", ScrCmd_GetAIVelocity, 0},
    {"playsound", ScrCmd_PlaySound, 0},
    {"playsoundasmaster", ScrCmd_PlaySoundAsMaster, 0},
    {"playloopsound", ScrCmd_PlayLoopSound, 0},
    {"stoploopsound", ScrCmd_StopLoopSound, 0},
    {"stopsound", ScrCmd_StopSound, 0},
    {"stopsounds", ScrCmd_StopSounds, 0},
    {"iswaitingonsound", ScrCmd_IsWaitingOnSound, 0},
    {"setstablemissile", ScrCmd_SetStableMissile, 0},
    {"useby", ScrCmd_UseBy, 0},
    {"delete", ScrCmd_Delete, 0},
    {"getnormalhealth", ScrCmd_GetNormalHealth, 0},
    {"setnormalhealth", ScrCmd_SetNormalHealth, 0},
    {"dodamage", ScrCmd_DoDamage, 0},
    {"disconnectpaths", ScrCmd_DisconnectPaths, 0},
    {"connectpaths", ScrCmd_ConnectPaths, 0},
    {"setcursorhint", ScrCmd_SetCursorHint, 0},
    {"sethintstring", ScrCmd_SetHintString, 0},
    {"usetriggerrequirelookat", ScrCmd_UseTriggerRequireLookAt, 0},
    {"setfriendlychain", ScrCmd_SetFriendlyChain, 0},
    {"itemweaponsetammo", ScrCmd_ItemWeaponSetAmmo, 0},
    {"dospawn", ScrCmd_DoSpawn, 0},
    {"forcespawn", ScrCmd_ForceSpawn, 0},
    {"precachespawner", ScrCmd_PrecacheSpawner, 0},
    {"magicgrenade", ScrCmd_MagicGrenade, 0},
    {"magicgrenademanual", ScrCmd_MagicGrenadeManual, 0},
    {"magicgrenadetype", ScrCmd_MagicGrenadeType, 0},
    {"startfiring", ScrCmd_StartFiring, 0},
    {"stopfiring", ScrCmd_StopFiring, 0},
    {"shootturret", ScrCmd_ShootTurret, 0},
    {"stopshootturret", ScrCmd_StopShootTurret, 0},
    {"setmode", ScrCmd_SetMode, 0},
    {"getturretowner", ScrCmd_GetTurretOwner, 0},
    {"settargetentity", ScrCmd_SetTargetEntity, 0},
    {"setplayerspread", ScrCmd_SetPlayerSpread, 0},
    {"setaispread", ScrCmd_SetAISpread, 0},
    {"setconvergencetime", ScrCmd_SetConvergenceTime, 0},
    {"setsuppressiontime", ScrCmd_SetSuppressionTime, 0},
    {"cleartargetentity", ScrCmd_ClearTargetEntity, 0},
    {"setturretteam", ScrCmd_SetTurretTeam, 0},
    {"maketurretusable", ScrCmd_MakeTurretUsable, 0},
    {"maketurretunusable", ScrCmd_MakeTurretUnusable, 0},
    {"setturretaccuracy", ScrCmd_SetTurretAccuracy, 0},
    {"setturretignoregoals", ScrCmd_SetTurretIgnoreGoals, 0},
    {"getturrettarget", ScrCmd_GetTurretTarget, 0},
    {"isfiringturret", ScrCmd_IsFiringTurret, 0},
    {"setblur", ScrCmd_SetBlur, 0},
    {"startfadingblur", ScrCmd_StartFadingBlur, 0},
    {"setdoublevision", ScrCmd_SetDoubleVision, 0},
    {"setwaterdrops", ScrCmd_SetWaterDrops, 0},
    {"setburn", ScrCmd_SetBurn, 0},
    {"setelectrified", ScrCmd_SetElectrified, 0},
    {"settransported", ScrCmd_SetTransported, 0},
    {"depthinwater", ScrCmd_DepthInWater, 0},
    {"starttanning", ScrCmd_StartTanning, 0},
    {"setwetness", ScrCmd_SetWetness, 0},
    {"visionsetnaked", ScrCmd_VisionSetNaked, 0},
    {"getvisionsetnaked", ScrCmd_GetVisionSetNaked, 0},
    {"visionsetnight", ScrCmd_VisionSetNight, 0},
    {"visionsetvampire", ScrCmd_VisionSetVampire, 0},
    {"visionsetberserker", ScrCmd_VisionSetBerserker, 0},
    {"visionsetlaststand", ScrCmd_VisionSetLastStand, 0},
    {"setexpfog", ScrCmd_SetExpFog, 0},
    {"setvolfog", ScrCmd_SetVolFog, 0},
    {"getammocount", ScrCmd_GetAmmoCount, 0},
    {"resetmissiledetonationtime", ScrCmd_ResetMissileDetonationTime, 0},
    {"radiusdamage", ScrCmd_RadiusDamage, 0},
    {"detonate", ScrCmd_Detonate, 0},
    {"damageconetrace", ScrCmd_DamageConeTrace, 0},
    {"sightconetrace", ScrCmd_SightConeTrace, 0},
    {"animscripted", ScrCmd_AnimScripted, 0},
    {"animrelative", ScrCmd_AnimRelative, 0},
    {"stopanimscripted", ScrCmd_StopAnimScripted, 0},
    {"clearanim", ScrCmd_ClearAnim, 0},
    {"setanimknob", ScrCmd_SetAnimKnob, 0},
    {"setanimknoblimited", ScrCmd_SetAnimKnobLimited, 0},
    {"setanimknobrestart", ScrCmd_SetAnimKnobRestart, 0},
    {"setanimknoblimitedrestart", ScrCmd_SetAnimKnobLimitedRestart, 0},
    {"setanimknoball", ScrCmd_SetAnimKnobAll, 0},
    {"setanimknoballlimited", ScrCmd_SetAnimKnobAllLimited, 0},
    {"setanimknoballrestart", ScrCmd_SetAnimKnobAllRestart, 0},
    {"setanimknoballlimitedrestart", ScrCmd_SetAnimKnobAllLimitedRestart, 0},
    {"setanim", ScrCmd_SetAnim, 0},
    {"setanimlimited", ScrCmd_SetAnimLimited, 0},
    {"setanimrestart", ScrCmd_SetAnimRestart, 0},
    {"setanimlimitedrestart", ScrCmd_SetAnimLimitedRestart, 0},
    {"getanimtime", ScrCmd_GetAnimTime, 0},
    {"getanimcurrframecount", ScrCmd_GetAnimCurrFrameCount, 0},
    {"getanimassettype", ScrCmd_GetAnimAssetType, 1},
    {"setflaggedanimknob", ScrCmd_SetFlaggedAnimKnob, 0},
    {"setflaggedanimknoblimited", ScrCmd_SetFlaggedAnimKnobLimited, 0},
    {"setflaggedanimknobrestart", ScrCmd_SetFlaggedAnimKnobRestart, 0},
    {"setflaggedanimknoblimitedrestart", ScrCmd_SetFlaggedAnimKnobLimitedRestart, 0},
    {"setflaggedanimknoball", ScrCmd_SetFlaggedAnimKnobAll, 0},
    {"setflaggedanimknoballrestart", ScrCmd_SetFlaggedAnimKnobAllRestart, 0},
    {"setflaggedanim", ScrCmd_SetFlaggedAnim, 0},
    {"setflaggedanimlimited", ScrCmd_SetFlaggedAnimLimited, 0},
    {"setflaggedanimrestart", ScrCmd_SetFlaggedAnimRestart, 0},
    {"setflaggedanimlimitedrestart", ScrCmd_SetFlaggedAnimLimitedRestart, 0},
    {"useanimtree", ScrCmd_UseAnimTree, 0},
    {"stopuseanimtree", ScrCmd_StopUseAnimTree, 0},
    {"playeranimscriptevent", ScrCmd_PlayerAnimScriptEvent, 0},
    {"playeranimscripteventend", ScrCmd_PlayerAnimScriptEventEnd, 0},
    {"setanimtime", ScrCmd_SetAnimTime, 0},
    {"dumpanims", ScrCmd_DumpAnims, 0},
};
// Looks in the small threat bias table alone. The name goes straight to strcmp and so must not be
// null; Scr_GetThreatBiasFunction does that check for callers holding a pointer to a name.
BuiltinFunction GScr_GetSentientFunction(const char *name)
{
    return FindHandler(sentientFunctionTable, name);
}

// Returns the handler and, when asked, the row's developer mark. developerOnly may be null, which
// is how Scr_GetMethod calls it in order to ignore the mark. On a miss the flag is not written, so
// a caller that reads it regardless must set it beforehand.
BuiltinMethod GScr_GetActorMethod(const char *name, int *developerOnly)
{
    // The full row is fetched, not just the handler as in GScr_GetSentientMethod, because the mark
    // is stored beside the handler.
    const BuiltinMethodDef *row = FindRow(actorMethodTable, name);
    if (!row)
        return nullptr;
    // Written on a hit with 0 as well as 1, so a stale value in the caller's variable is replaced.
    // "forceteleport" yields 1 here and "teleport" yields 0.
    if (developerOnly)
        *developerOnly = row->developerOnly;
    return row->handler;
}

// Null means no sentient method has this name; the object the method is called on is not examined.
BuiltinMethod GScr_GetSentientMethod(const char *name)
{
    return FindHandler(sentientMethodTable, name);
}

// Takes the address of the caller's pointer, because a hit changes it. Both name and *name must be
// non-null, as *name is compared at once; Scr_GetMethod has checked both by the time it calls
// this.
BuiltinMethod GScr_GetPlayerMethod(const char **name)
{
    const BuiltinMethodDef *row = FindRow(playerMethodTable, *name);
    // The return on a miss must come before the name is replaced. The caller's pointer then still
    // holds the original text, and Scr_GetMethod can carry on with the remaining tables.
    if (!row)
        return nullptr;
    // The compiler keeps the name it was given: hand it the table's own copy.
    *name = row->name;
    // By now *name points at a string literal in playerMethodTable. Its characters equal those
    // passed in, since the match was exact; what changes is which storage the pointer refers to.
    return row->handler;
}

// The handler is the whole result, so a caller cannot learn from this function that a mover method
// carries a developer mark.
BuiltinMethod GScr_GetScriptMoverMethod(const char *name)
{
    return FindHandler(scriptMoverMethodTable, name);
}

// A plain table search that raises no error for an unknown name; null leaves the decision to the
// caller.
BuiltinMethod GScr_GetVehicleMethod(const char *name)
{
    return FindHandler(vehicleMethodTable, name);
}

// Finds a name among the hud element methods. Null covers both a misspelled name and one that
// belongs to another method table, such as "playsound".
BuiltinMethod GScr_GetHudElemMethod(const char *name)
{
    return FindHandler(hudElemMethodTable, name);
}

// Works as GScr_GetActorMethod does, down to the optional flag and leaving it untouched on a miss.
// The difference lies in the caller: Scr_GetMethod passes its own flag pointer through to this
// one.
BuiltinMethod GScr_GetEntityMethod(const char *name, int *developerOnly)
{
    const BuiltinMethodDef *row = FindRow(entityMethodTable, name);
    if (!row)
        return nullptr;
    // The caller of Scr_GetMethod may have passed no flag, and that null arrives here unchanged,
    // so the test is needed on that path too.
    if (developerOnly)
        *developerOnly = row->developerOnly;
    return row->handler;
}

// The checked entry to the threat bias functions. It is separate from Scr_GetFunction, and neither
// consults the other's table, so a caller that wants both sets has to ask both. It has no way to
// report a developer mark; the rows it searches carry 0.
BuiltinFunction Scr_GetThreatBiasFunction(const char **name)
{
    // name is tested before *name so that a null address is not dereferenced. On a hit the
    // caller's pointer is left as it was, unlike in Scr_GetFunction.
    return name && *name ? GScr_GetSentientFunction(*name) : nullptr;
}

// Resolves a plain function name to its handler. A hit has up to two further results: *name is
// redirected to the table's string, and *developerOnly, if given, receives the row's mark. On a
// miss neither is touched. That differs from Scr_GetMethod, which clears the flag first, so a
// caller here must set its own default or test the returned handler before reading the flag.
BuiltinFunction Scr_GetFunction(const char **name, int *developerOnly)
{
    // Both levels are checked because FindRow passes the text straight to strcmp. A missing name
    // gives the same null as an unknown one.
    if (!name || !*name)
        return nullptr;
    // The search covers scriptFunctionTable alone. For "getent" the first comparison succeeds,
    // while an unknown name is compared with all 342 declared rows.
    const BuiltinDef *row = FindRow(scriptFunctionTable, *name);
    if (!row)
        return nullptr;
    // The compiler keeps the name it was given: hand it the table's own copy.
    *name = row->name;
    // The flag is optional here as well. "openfile" stores 1 and "getdvar" stores 0, and the
    // handler is returned in either case.
    if (developerOnly)
        *developerOnly = row->developerOnly;
    return row->handler;
}

// Tries the seven method tables in a fixed order and returns the first handler found, or null.
// With the declared sizes, 107 + 5 + 114 + 18 + 68 + 20 = 332 rows come before the entity table,
// so "hasusedweapon", its first row, is found on the 333rd comparison, and an unknown name costs
// 556. The object is not known here, so a handler found may still be called on something it does
// not apply to and has to check its own reference.
BuiltinMethod Scr_GetMethod(const char **name, int *developerOnly)
{
    // Cleared before anything can return, so the flag is defined on every path: a null name, an
    // unknown method, or a hit in one of the six tables whose marks are not passed on. Without
    // this, such a call would leave the caller's old value standing.
    if (developerOnly)
        *developerOnly = 0;
    // Must come after the flag is cleared and before *name is read. The table lookups below do not
    // check for null themselves.
    if (!name || !*name)
        return nullptr;
    // A copy of the pointer as it came in. The player lookup may redirect *name, while the other
    // lookups go on using this one.
    const char *text = *name;
    // The actor and mover rows' marks are not reported: those calls compile
    // as ordinary calls, so level scripts that call "forceteleport" keep
    // working in every build.
    BuiltinMethod handler = GScr_GetActorMethod(text, nullptr);
    // Each further table is tried only while nothing has been found. The chain therefore settles
    // duplicates in favour of the earlier table, and once a handler is set the remaining tests
    // simply fall through.
    if (!handler)
        handler = GScr_GetSentientMethod(text);
    // This call gets name and not text, because a player method hit replaces the caller's pointer
    // with the table's string. On a miss the pointer is unchanged, so the order of the lookups
    // after it does not depend on this one.
    if (!handler)
        handler = GScr_GetPlayerMethod(name);
    if (!handler)
        handler = GScr_GetScriptMoverMethod(text);
    if (!handler)
        handler = GScr_GetVehicleMethod(text);
    if (!handler)
        handler = GScr_GetHudElemMethod(text);
    // The last table, and the only call handed the caller's flag pointer. "getentnum" turns the 0
    // stored at the top into 1; when nothing matches, the 0 stays.
    if (!handler)
        handler = GScr_GetEntityMethod(text, developerOnly);
    // Null here means that no method table holds the name. No script error has been raised, so
    // reporting the unknown method is left to the caller.
    return handler;
}

// Sets up the script-visible fields in two stages: storage for the classes first, then the fields
// registered by the engine's subsystems and finally those read from script data. A new class needs
// the loop bound raised as well as its own registration call.
void GScr_AddFieldsForClasses()
{
    // Covers class numbers 0 to 3. Class 0 is the entity class, the number GScr_EntityForRef
    // insists on. The loop finishes before the first field is registered, so no registration runs
    // while some class is still without its arrays.
    for (int classNum = 0; classNum < 4; ++classNum)
        Scr_AllocClassArrays(kInst, classNum);
    G_RegisterScriptFields();
    HudElem_AddClassFields();
    Path_AddScriptFields();
    VEH_AddNodeFields();
    // The pointer is tested before its value, so this may run while the dvar does not exist; that
    // case takes the folder route, the same as a disabled dvar. Both routes use the same name and
    // extension and differ in where the field list is read from.
    if (useFastFile && useFastFile->current.enabled)
        Scr_AddFieldsFromFile(kInst, "dezodaz", "txt");
    else
        Scr_AddFieldsFromFolder(kInst, "dezodaz", "txt");
}

// Turns a script reference into the entity it names, or raises an object error and returns null.
// Callers still test the result, as the sound methods do before they touch the entity. It does not
// look at inUse, so a reference to a free slot also yields a pointer; a caller that needs a live
// entity must test that itself, as GScr_ClientEntityForRef does.
GameEntity *GScr_EntityForRef(scr_entref_t entref)
{
    // The class is checked as well as the number, because entnum is an entity index only for class
    // 0. Entity 5 and object 5 of another class have the same entnum, and without the class test
    // the second would be taken for the first. The last valid index is MAX_GENTITIES - 1, so a
    // number equal to the limit is refused.
    if (entref.classnum != 0 || entref.entnum >= MAX_GENTITIES)
    {
        Scr_ObjectError(kInst, "not an entity");
        // Keeps an invalid number from reaching the array index below if the error call comes
        // back.
        return nullptr;
    }
    return &g_entities[entref.entnum];
}

// Like GScr_EntityForRef, but returns the attached actor, and uses one message for all failures:
// wrong class, number out of range, or an entity without an actor. A script that calls an actor
// method on a plain model therefore sees "not an actor" and not "not an entity".
Actor *GScr_ActorForRef(scr_entref_t entref)
{
    // The order of the tests matters. The actor pointer is read from the array last, after the
    // class and the range have passed; placed earlier, an out-of-range number would read past the
    // end of g_entities.
    if (entref.classnum != 0 || entref.entnum >= MAX_GENTITIES || !g_entities[entref.entnum].actor)
    {
        Scr_ObjectError(kInst, "not an actor");
        return nullptr;
    }
    // Non-null whenever this line is reached, since an entity with no actor was turned away above.
    return g_entities[entref.entnum].actor;
}

// For callers that need an entity in use with a client attached and want their own wording for the
// error. invalidText is used for those two conditions; a reference that is no entity at all still
// gets the "not an entity" error from GScr_EntityForRef.
GameEntity *GScr_ClientEntityForRef(scr_entref_t entref, const char *invalidText)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    // The error for this case has already been raised, so it returns without raising a second one.
    if (!ent)
        return nullptr;
    // inUse is tested in addition to client, which makes this stricter than GScr_PlayerForRef and
    // GScr_PlayerMethodEntity: a slot that still has a client pointer but is not in use is refused
    // here and accepted by those two.
    if (!ent->inUse || !ent->client)
    {
        // Raised as a general script error, where the other lookups here raise an object error.
        // The text is passed as it stands and not as a format with arguments.
        Scr_Error(SCRIPTINSTANCE_SERVER, invalidText, false);
        return nullptr;
    }
    return ent;
}

// Returns the entity if it has a client. Otherwise the error describes the entity in detail, so
// that a level script's author can find the object that was wrongly used as a player: number,
// position, classname and targetname.
GameEntity *GScr_PlayerForRef(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    // A null ent skips the block and falls to the final return, so a bad reference gives null with
    // just the error GScr_EntityForRef raised.
    if (ent && !ent->client)
    {
        // classname and targetname are string ids, where 0 means none was set. An id of 0 is not
        // looked up: the classname then prints as nothing and the targetname as "<undefined>".
        const char *classname = ent->classname ? Scr_StringFromId(ent->classname, kInst) : "";
        const char *targetname = ent->targetname ? Scr_StringFromId(ent->targetname, kInst) : "<undefined>";
        // The position is rounded to whole units for reading: an origin of 100.4, -20.6, 64 prints
        // as "100 -21 64".
        Scr_ObjectErrorf(
            kInst, "only valid on players; called on entity %i at %.0f %.0f %.0f classname %s targetname %s\n",
            entref.entnum, ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z, classname, targetname);
        return nullptr;
    }
    // Either an entity with a client or, after an entity error, null. Callers have to test for
    // null in both the bad-reference and the not-a-player case.
    return ent;
}

// Makes the same decision as GScr_PlayerForRef but names just the entity number in its error. The
// reference checks are written out here instead of calling GScr_EntityForRef, so a change to what
// counts as a valid entity reference has to be made in both places, and in GScr_ActorForRef.
GameEntity *GScr_PlayerMethodEntity(scr_entref_t entref)
{
    // Has to precede the array access below, which trusts entnum to be an index within g_entities.
    if (entref.classnum != 0 || entref.entnum >= MAX_GENTITIES)
    {
        Scr_ObjectError(kInst, "not an entity");
        return nullptr;
    }
    GameEntity *ent = &g_entities[entref.entnum];
    // Having a client is the whole test for a player here. Neither inUse nor health is considered,
    // so a dead player still passes.
    if (!ent->client)
    {
        Scr_ObjectErrorf(kInst, "entity %i is not a player", entref.entnum);
        return nullptr;
    }
    return ent;
}

// Reads the script parameter at index as a weapon name and returns the weapon's index. Because the
// lookup depends on level.initializing, the same name can succeed during level start and fail
// later: a weapon first named after the start is reported as unknown instead of being loaded in
// the middle of play.
int GScr_WeaponIndexParam(unsigned index)
{
    const char *name = Scr_GetString(kInst, index);
    // While the level starts an unknown weapon is loaded; afterwards only the
    // weapons already loaded are known.
    const int weapon =
        level.initializing ? BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets) : BG_FindWeaponIndexForName(name);
    // Index 0 stands for no weapon and is treated as a failed lookup in both modes. A caller
    // therefore gets a non-zero index unless the error call returns, in which case it gets 0.
    if (!weapon)
        GScr_WeaponNameError(name);
    return weapon;
}

// Raises the parameter error for a weapon name that gave no index. GScr_WeaponIndexParam calls it,
// and it is a function of its own so that other code with a weapon name can report it in the same
// words.
void GScr_WeaponNameError(const char *weaponName)
{
    // I_stricmp gives 0 for equal strings and ignores case, so "None" and "NONE" take this branch
    // too. "none" has its own message because the advice in the other one, to precache the item
    // during level init, would not help with it.
    if (!I_stricmp(weaponName, "none"))
        Scr_ParamErrorf(0, kInst, "Weapon name \"%s\" is not valid.\n", weaponName);
    else
        Scr_ParamErrorf(0, kInst,
                        "Unknown weapon name \"%s\": script may need to call PreCacheItem(\"%s\") during level init.\n",
                        weaponName, weaponName);
}

// Converts one team name, in any case, to a mask with a bit per team: axis 2, allies 4, neutral 8,
// and all 2 + 4 + 8 = 14. builtinName is used for the error text alone, so that the script's
// author sees which call had the bad name.
int GScr_TeamMaskFromName(const char *teamName, const char *builtinName)
{
    // The zero result means equal, hence the negation in each of these tests. The names do not
    // overlap, so the order of the tests does not affect the result.
    if (!I_stricmp(teamName, "axis"))
        return 1 << TEAM_AXIS;
    if (!I_stricmp(teamName, "allies"))
        return 1 << TEAM_ALLIES;
    if (!I_stricmp(teamName, "neutral"))
        return 1 << TEAM_NEUTRAL;
    // Built from the three team bits and not written as a number, so it follows a change of any
    // team constant. A newly added team would have to be added here by hand.
    if (!I_stricmp(teamName, "all"))
        return (1 << TEAM_AXIS) | (1 << TEAM_ALLIES) | (1 << TEAM_NEUTRAL);
    Scr_Errorf(kInst, false, "unknown team '%s' in %s (should be axis, allies, or neutral)", teamName, builtinName);
    // The empty mask adds nothing when it is combined with others, so if the error call returns,
    // GScr_TeamMaskFromParams keeps the bits of the valid names.
    return 0;
}

// Combines the team names from parameter firstParam up to the last one into a single mask. With
// firstParam 1 and the parameters (origin, "axis", "neutral") the result is 2 | 8 = 10. Naming a
// team twice changes nothing, and "all" together with any other name is still 14.
int GScr_TeamMaskFromParams(unsigned firstParam, const char *builtinName)
{
    // Stays 0 when the script gave no team names, that is when firstParam is at or past the
    // parameter count. No error is raised for that, so a caller that wants a default, such as
    // every team, must handle 0 itself.
    int mask = 0;
    const unsigned count = Scr_GetNumParam(kInst);
    // Both values are unsigned, and the loop compares before its first read, so a firstParam
    // beyond the count reads no parameter.
    for (unsigned i = firstParam; i < count; ++i)
        mask |= GScr_TeamMaskFromName(Scr_GetString(kInst, i), builtinName);
    return mask;
}

// Maps a species string to 0 for human, 1 for dog and 2 for all. These are plain numbers and not
// bits like the team masks, so they must not be combined with |: 0 | 1 would read as dog alone.
int GScr_SpeciesFromName(ScrStringId species)
{
    // Ids are compared and not text. This relies on a string having one id within the instance, so
    // the argument must be an id from the script system, and the constants in scr_const must have
    // been set up before the first call.
    if (species == scr_const.human)
        return 0;
    if (species == scr_const.dog)
        return 1;
    if (species == scr_const.all)
        return 2;
    // The id is turned back into text here, on the failure path, as the message is the one place
    // that needs the characters.
    Scr_Errorf(kInst, false, "unknown species '%s' (should be human, dog, or all)", Scr_StringFromId(species, kInst));
    // The same value as human. It is reached if the error call returns, so a caller cannot tell a
    // failed lookup from "human" by the result.
    return 0;
}
