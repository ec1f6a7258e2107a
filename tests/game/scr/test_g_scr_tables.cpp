// The builtin tables of the server script instance: every row a level script
// may name, its developer-only mark, the lookups the compiler resolves names
// through, and what a stand-in handler does when a script calls it.
#include <gtest/gtest.h>

#include <string.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/game.h"
#include "tests/script/scr_vm_test_support.h"

namespace
{
// Every row of every table, table by table in the tables' order, as the
// guide to the tables lists them.
struct GuideRow
{
    // The table's C++ identifier as text. It has to equal the text TABLE_VIEW makes from the same
    // identifier, because View finds the table by comparing the two; a renamed table needs its
    // rows here renamed as well.
    const char *table;
    // The name as the table spells it, all lower case. It is compared with strcmp, so a difference
    // in case alone counts as a missing row.
    const char *name;
};
// A second list kept by hand beside the real tables, 904 rows in all. EveryGuideRowIsInItsTable
// looks up each row and then compares the totals, so a builtin added to or removed from a table
// needs the same change here and in the counts of RowCountsAndNames. The search accepts a row at
// any position, so a different order does not fail. A name may stand once among the functions and
// once among the methods, as spawn and radiusdamage do.
const GuideRow kGuide[] = {
    {"sentientFunctionTable", "createthreatbiasgroup"},
    {"sentientFunctionTable", "threatbiasgroupexists"},
    {"sentientFunctionTable", "getthreatbias"},
    {"sentientFunctionTable", "setthreatbias"},
    {"sentientFunctionTable", "setthreatbiasagainstall"},
    {"sentientFunctionTable", "setignoremegroup"},
    {"scriptFunctionTable", "getent"},
    {"scriptFunctionTable", "getentarray"},
    {"scriptFunctionTable", "newhudelem"},
    {"scriptFunctionTable", "newclienthudelem"},
    {"scriptFunctionTable", "newdebughudelem"},
    {"scriptFunctionTable", "newscorehudelem"},
    {"scriptFunctionTable", "target_set"},
    {"scriptFunctionTable", "target_remove"},
    {"scriptFunctionTable", "target_setshader"},
    {"scriptFunctionTable", "target_setoffscreenshader"},
    {"scriptFunctionTable", "target_isinrect"},
    {"scriptFunctionTable", "target_isincircle"},
    {"scriptFunctionTable", "target_startreticlelockon"},
    {"scriptFunctionTable", "target_clearreticlelockon"},
    {"scriptFunctionTable", "target_getarray"},
    {"scriptFunctionTable", "target_istarget"},
    {"scriptFunctionTable", "target_setattackmode"},
    {"scriptFunctionTable", "target_setjavelinonly"},
    {"scriptFunctionTable", "player_setoffscreenmaterial"},
    {"scriptFunctionTable", "player_setoffscreendownmaterial"},
    {"scriptFunctionTable", "createprintchannel"},
    {"scriptFunctionTable", "setprintchannel"},
    {"scriptFunctionTable", "print"},
    {"scriptFunctionTable", "println"},
    {"scriptFunctionTable", "iprintln"},
    {"scriptFunctionTable", "iprintlnbold"},
    {"scriptFunctionTable", "print3d"},
    {"scriptFunctionTable", "line"},
    {"scriptFunctionTable", "coopinfo"},
    {"scriptFunctionTable", "precacheturret"},
    {"scriptFunctionTable", "oktospawn"},
    {"scriptFunctionTable", "spawn"},
    {"scriptFunctionTable", "spawncollision"},
    {"scriptFunctionTable", "spawnvehicle"},
    {"scriptFunctionTable", "spawnturret"},
    {"scriptFunctionTable", "canspawnturret"},
    {"scriptFunctionTable", "assert"},
    {"scriptFunctionTable", "assertex"},
    {"scriptFunctionTable", "assertmsg"},
    {"scriptFunctionTable", "isdefined"},
    {"scriptFunctionTable", "isstring"},
    {"scriptFunctionTable", "isarray"},
    {"scriptFunctionTable", "isalive"},
    {"scriptFunctionTable", "isplayer"},
    {"scriptFunctionTable", "isai"},
    {"scriptFunctionTable", "issentient"},
    {"scriptFunctionTable", "isgodmode"},
    {"scriptFunctionTable", "getdvar"},
    {"scriptFunctionTable", "getdvarint"},
    {"scriptFunctionTable", "getdvarfloat"},
    {"scriptFunctionTable", "getdebugdvar"},
    {"scriptFunctionTable", "getdebugdvarint"},
    {"scriptFunctionTable", "getdebugdvarfloat"},
    {"scriptFunctionTable", "setdvar"},
    {"scriptFunctionTable", "setsaveddvar"},
    {"scriptFunctionTable", "gettime"},
    {"scriptFunctionTable", "getdifficulty"},
    {"scriptFunctionTable", "getentbynum"},
    {"scriptFunctionTable", "getaiarray"},
    {"scriptFunctionTable", "getaispeciesarray"},
    {"scriptFunctionTable", "getspawnerarray"},
    {"scriptFunctionTable", "getspawnerteamarray"},
    {"scriptFunctionTable", "getweaponmodel"},
    {"scriptFunctionTable", "getweaponclipmodel"},
    {"scriptFunctionTable", "getanimlength"},
    {"scriptFunctionTable", "getanimframecount"},
    {"scriptFunctionTable", "animhasnotetrack"},
    {"scriptFunctionTable", "getnotetracktimes"},
    {"scriptFunctionTable", "getbrushmodelcenter"},
    {"scriptFunctionTable", "getkeybinding"},
    {"scriptFunctionTable", "getcommandfromkey"},
    {"scriptFunctionTable", "getplayers"},
    {"scriptFunctionTable", "getnumrestarts"},
    {"scriptFunctionTable", "objective_add"},
    {"scriptFunctionTable", "objective_delete"},
    {"scriptFunctionTable", "objective_state"},
    {"scriptFunctionTable", "objective_string"},
    {"scriptFunctionTable", "objective_string_nomessage"},
    {"scriptFunctionTable", "objective_icon"},
    {"scriptFunctionTable", "objective_position"},
    {"scriptFunctionTable", "objective_additionalposition"},
    {"scriptFunctionTable", "objective_current"},
    {"scriptFunctionTable", "objective_additionalcurrent"},
    {"scriptFunctionTable", "objective_ring"},
    {"scriptFunctionTable", "battlemap_addmarker"},
    {"scriptFunctionTable", "battlemap_removemarker"},
    {"scriptFunctionTable", "getcurve"},
    {"scriptFunctionTable", "freecurve"},
    {"scriptFunctionTable", "addnodetocurve"},
    {"scriptFunctionTable", "buildcurve"},
    {"scriptFunctionTable", "setcurvesmooth"},
    {"scriptFunctionTable", "setcurverounded"},
    {"scriptFunctionTable", "setcurvebspline"},
    {"scriptFunctionTable", "drawcurve"},
    {"scriptFunctionTable", "stopcurve"},
    {"scriptFunctionTable", "startcurve"},
    {"scriptFunctionTable", "resetcurve"},
    {"scriptFunctionTable", "setcurvenotifyent"},
    {"scriptFunctionTable", "setcurvecameraent"},
    {"scriptFunctionTable", "setcurvespeed"},
    {"scriptFunctionTable", "getcurvecurpos"},
    {"scriptFunctionTable", "getcurveserverpos"},
    {"scriptFunctionTable", "bullettrace"},
    {"scriptFunctionTable", "bullettracepassed"},
    {"scriptFunctionTable", "sighttracepassed"},
    {"scriptFunctionTable", "physicstrace"},
    {"scriptFunctionTable", "playerphysicstrace"},
    {"scriptFunctionTable", "playerpositionvalid"},
    {"scriptFunctionTable", "randomint"},
    {"scriptFunctionTable", "randomfloat"},
    {"scriptFunctionTable", "randomintrange"},
    {"scriptFunctionTable", "randomfloatrange"},
    {"scriptFunctionTable", "sin"},
    {"scriptFunctionTable", "cos"},
    {"scriptFunctionTable", "tan"},
    {"scriptFunctionTable", "asin"},
    {"scriptFunctionTable", "acos"},
    {"scriptFunctionTable", "atan"},
    {"scriptFunctionTable", "int"},
    {"scriptFunctionTable", "abs"},
    {"scriptFunctionTable", "min"},
    {"scriptFunctionTable", "max"},
    {"scriptFunctionTable", "floor"},
    {"scriptFunctionTable", "ceil"},
    {"scriptFunctionTable", "sqrt"},
    {"scriptFunctionTable", "vectorfromlinetopoint"},
    {"scriptFunctionTable", "pointonsegmentnearesttopoint"},
    {"scriptFunctionTable", "distance"},
    {"scriptFunctionTable", "distance2d"},
    {"scriptFunctionTable", "distancesquared"},
    {"scriptFunctionTable", "length"},
    {"scriptFunctionTable", "lengthsquared"},
    {"scriptFunctionTable", "closer"},
    {"scriptFunctionTable", "vectordot"},
    {"scriptFunctionTable", "vectorcross"},
    {"scriptFunctionTable", "vectornormalize"},
    {"scriptFunctionTable", "vectortoangles"},
    {"scriptFunctionTable", "vectorlerp"},
    {"scriptFunctionTable", "anglestoup"},
    {"scriptFunctionTable", "anglestoright"},
    {"scriptFunctionTable", "anglestoforward"},
    {"scriptFunctionTable", "combineangles"},
    {"scriptFunctionTable", "angleclamp180"},
    {"scriptFunctionTable", "absangleclamp180"},
    {"scriptFunctionTable", "issubstr"},
    {"scriptFunctionTable", "getsubstr"},
    {"scriptFunctionTable", "tolower"},
    {"scriptFunctionTable", "strtok"},
    {"scriptFunctionTable", "getreflectionlocs"},
    {"scriptFunctionTable", "getreflectionorigin"},
    {"scriptFunctionTable", "logstring"},
    {"scriptFunctionTable", "bbprint"},
    {"scriptFunctionTable", "spawnstruct"},
    {"scriptFunctionTable", "precachemenu"},
    {"scriptFunctionTable", "precacherumble"},
    {"scriptFunctionTable", "resettimeout"},
    {"scriptFunctionTable", "setdebugorigin"},
    {"scriptFunctionTable", "setdebugangles"},
    {"scriptFunctionTable", "playrumbleonposition"},
    {"scriptFunctionTable", "playrumblelooponposition"},
    {"scriptFunctionTable", "stopallrumbles"},
    {"scriptFunctionTable", "issplitscreen"},
    {"scriptFunctionTable", "updategamerprofile"},
    {"scriptFunctionTable", "openfile"},
    {"scriptFunctionTable", "closefile"},
    {"scriptFunctionTable", "fprintln"},
    {"scriptFunctionTable", "fprintfields"},
    {"scriptFunctionTable", "freadln"},
    {"scriptFunctionTable", "fgetarg"},
    {"scriptFunctionTable", "setminimap"},
    {"scriptFunctionTable", "getarraykeys"},
    {"scriptFunctionTable", "cruncharray"},
    {"scriptFunctionTable", "clearlocalizedstrings"},
    {"scriptFunctionTable", "tablelookup"},
    {"scriptFunctionTable", "tablelookupistring"},
    {"scriptFunctionTable", "refreshhudcompass"},
    {"scriptFunctionTable", "refreshhudammocounter"},
    {"scriptFunctionTable", "reportclientdisconnected"},
    {"scriptFunctionTable", "getdate"},
    {"scriptFunctionTable", "setmapcenter"},
    {"scriptFunctionTable", "setuinextlevel"},
    {"scriptFunctionTable", "numremoteclients"},
    {"scriptFunctionTable", "iscoopepd"},
    {"scriptFunctionTable", "clientsysregister"},
    {"scriptFunctionTable", "clientsyssetstate"},
    {"scriptFunctionTable", "splitviewallowed"},
    {"scriptFunctionTable", "getnumexpectedplayers"},
    {"scriptFunctionTable", "getnumconnectedplayers"},
    {"scriptFunctionTable", "reportmtu"},
    {"scriptFunctionTable", "hascollectible"},
    {"scriptFunctionTable", "setcollectible"},
    {"scriptFunctionTable", "unsetcollectible"},
    {"scriptFunctionTable", "disabledestructiblepieces"},
    {"scriptFunctionTable", "enablealldestructiblepieces"},
    {"scriptFunctionTable", "createdynentandlaunch"},
    {"scriptFunctionTable", "ban"},
    {"scriptFunctionTable", "forcelevelend"},
    {"scriptFunctionTable", "setailimit"},
    {"scriptFunctionTable", "resetailimit"},
    {"scriptFunctionTable", "disablegrenadesuicide"},
    {"scriptFunctionTable", "enablegrenadesuicide"},
    {"scriptFunctionTable", "musicplay"},
    {"scriptFunctionTable", "musicstop"},
    {"scriptFunctionTable", "soundfade"},
    {"scriptFunctionTable", "amplify"},
    {"scriptFunctionTable", "amplifystop"},
    {"scriptFunctionTable", "playsoundatposition"},
    {"scriptFunctionTable", "ambientplay"},
    {"scriptFunctionTable", "ambientstop"},
    {"scriptFunctionTable", "soundexists"},
    {"scriptFunctionTable", "bulletspread"},
    {"scriptFunctionTable", "bullettracer"},
    {"scriptFunctionTable", "magicbullet"},
    {"scriptFunctionTable", "isturretactive"},
    {"scriptFunctionTable", "isturretfiring"},
    {"scriptFunctionTable", "setexpfog"},
    {"scriptFunctionTable", "setvolfog"},
    {"scriptFunctionTable", "setculldist"},
    {"scriptFunctionTable", "visionsetnaked"},
    {"scriptFunctionTable", "visionsetnight"},
    {"scriptFunctionTable", "visionsetvampire"},
    {"scriptFunctionTable", "visionsetberserker"},
    {"scriptFunctionTable", "visionsetlaststand"},
    {"scriptFunctionTable", "getmapsunlight"},
    {"scriptFunctionTable", "setsunlight"},
    {"scriptFunctionTable", "resetsunlight"},
    {"scriptFunctionTable", "getmapsundirection"},
    {"scriptFunctionTable", "setsundirection"},
    {"scriptFunctionTable", "lerpsundirection"},
    {"scriptFunctionTable", "resetsundirection"},
    {"scriptFunctionTable", "earthquake"},
    {"scriptFunctionTable", "setphysicsgravitydir"},
    {"scriptFunctionTable", "waterplop"},
    {"scriptFunctionTable", "precachemodel"},
    {"scriptFunctionTable", "precacheshellshock"},
    {"scriptFunctionTable", "precacheitem"},
    {"scriptFunctionTable", "precacheshader"},
    {"scriptFunctionTable", "precachestring"},
    {"scriptFunctionTable", "precachelocationselector"},
    {"scriptFunctionTable", "precacheheadicon"},
    {"scriptFunctionTable", "savegame"},
    {"scriptFunctionTable", "issavesuccessful"},
    {"scriptFunctionTable", "issaverecentlyloaded"},
    {"scriptFunctionTable", "savegamenocommit"},
    {"scriptFunctionTable", "commitsave"},
    {"scriptFunctionTable", "exitlevel"},
    {"scriptFunctionTable", "makedvarserverinfo"},
    {"scriptFunctionTable", "changelevel"},
    {"scriptFunctionTable", "missionsuccess"},
    {"scriptFunctionTable", "missionfailed"},
    {"scriptFunctionTable", "setmissiondvar"},
    {"scriptFunctionTable", "cinematic"},
    {"scriptFunctionTable", "cinematicingame"},
    {"scriptFunctionTable", "cinematicingamesync"},
    {"scriptFunctionTable", "cinematicingameloop"},
    {"scriptFunctionTable", "cinematicingameloopresident"},
    {"scriptFunctionTable", "cinematicingameloopfromfastfile"},
    {"scriptFunctionTable", "stopcinematicingame"},
    {"scriptFunctionTable", "setpersistentprofilevar"},
    {"scriptFunctionTable", "getpersistentprofilevar"},
    {"scriptFunctionTable", "weaponfiretime"},
    {"scriptFunctionTable", "weaponclipsize"},
    {"scriptFunctionTable", "weaponissemiauto"},
    {"scriptFunctionTable", "weaponisboltaction"},
    {"scriptFunctionTable", "weaponmountable"},
    {"scriptFunctionTable", "weaponissniperweapon"},
    {"scriptFunctionTable", "weaponisgasweapon"},
    {"scriptFunctionTable", "weaponhasbayonet"},
    {"scriptFunctionTable", "weapontype"},
    {"scriptFunctionTable", "weaponclass"},
    {"scriptFunctionTable", "weaponinventorytype"},
    {"scriptFunctionTable", "weaponstartammo"},
    {"scriptFunctionTable", "weaponmaxammo"},
    {"scriptFunctionTable", "weaponaltweaponname"},
    {"scriptFunctionTable", "weaponfightdist"},
    {"scriptFunctionTable", "weaponmaxdist"},
    {"scriptFunctionTable", "weaponbayonetinfo"},
    {"scriptFunctionTable", "isweaponcliponly"},
    {"scriptFunctionTable", "isweapondetonationtimed"},
    {"scriptFunctionTable", "weaponcliptype"},
    {"scriptFunctionTable", "loadfx"},
    {"scriptFunctionTable", "playfx"},
    {"scriptFunctionTable", "playfxontag"},
    {"scriptFunctionTable", "playloopedfx"},
    {"scriptFunctionTable", "spawnfx"},
    {"scriptFunctionTable", "triggerfx"},
    {"scriptFunctionTable", "getfxvisibility"},
    {"scriptFunctionTable", "activateclientexploder"},
    {"scriptFunctionTable", "deactivateclientexploder"},
    {"scriptFunctionTable", "bloodimpact"},
    {"scriptFunctionTable", "physicsexplosionsphere"},
    {"scriptFunctionTable", "physicsexplosioncylinder"},
    {"scriptFunctionTable", "physicsjolt"},
    {"scriptFunctionTable", "createrope"},
    {"scriptFunctionTable", "breakrope"},
    {"scriptFunctionTable", "getrope"},
    {"scriptFunctionTable", "deleterope"},
    {"scriptFunctionTable", "radiusdamage"},
    {"scriptFunctionTable", "setplayerignoreradiusdamage"},
    {"scriptFunctionTable", "getnumparts"},
    {"scriptFunctionTable", "getpartname"},
    {"scriptFunctionTable", "modelhasphyspreset"},
    {"scriptFunctionTable", "timedradiusdamage"},
    {"scriptFunctionTable", "getmovedelta"},
    {"scriptFunctionTable", "getangledelta"},
    {"scriptFunctionTable", "getnorthyaw"},
    {"scriptFunctionTable", "setnorthyaw"},
    {"scriptFunctionTable", "drawcompassfriendlies"},
    {"scriptFunctionTable", "badplace_delete"},
    {"scriptFunctionTable", "badplace_cylinder"},
    {"scriptFunctionTable", "badplace_arc"},
    {"scriptFunctionTable", "badplace_brush"},
    {"scriptFunctionTable", "clearallcorpses"},
    {"scriptFunctionTable", "gettimescale"},
    {"scriptFunctionTable", "settimescale"},
    {"scriptFunctionTable", "watersimenable"},
    {"scriptFunctionTable", "badplacesenable"},
    {"scriptFunctionTable", "getsnapshotindexarray"},
    {"scriptFunctionTable", "snapshotacknowledged"},
    {"scriptFunctionTable", "getstartorigin"},
    {"scriptFunctionTable", "getstartangles"},
    {"scriptFunctionTable", "getcycleoriginoffset"},
    {"scriptFunctionTable", "getatrloaded"},
    {"scriptFunctionTable", "findanimbyname"},
    {"scriptFunctionTable", "getnode"},
    {"scriptFunctionTable", "getnodearray"},
    {"scriptFunctionTable", "getallnodes"},
    {"scriptFunctionTable", "setturretnode"},
    {"scriptFunctionTable", "unsetturretnode"},
    {"scriptFunctionTable", "setnodepriority"},
    {"scriptFunctionTable", "isnodeoccupied"},
    {"scriptFunctionTable", "findpath"},
    {"scriptFunctionTable", "missile_createattractorent"},
    {"scriptFunctionTable", "missile_createattractororigin"},
    {"scriptFunctionTable", "missile_createrepulsorent"},
    {"scriptFunctionTable", "missile_createrepulsororigin"},
    {"scriptFunctionTable", "missile_deleteattractor"},
    {"scriptFunctionTable", "getvehiclenode"},
    {"scriptFunctionTable", "getvehiclenodearray"},
    {"scriptFunctionTable", "getallvehiclenodes"},
    {"scriptFunctionTable", "getnumvehicles"},
    {"scriptFunctionTable", "precachevehicle"},
    {"actorMethodTable", "startscriptedanim"},
    {"actorMethodTable", "startcoverarrival"},
    {"actorMethodTable", "starttraversearrival"},
    {"actorMethodTable", "checkcoverexitposwithpath"},
    {"actorMethodTable", "shoot"},
    {"actorMethodTable", "shootblank"},
    {"actorMethodTable", "stopshoot"},
    {"actorMethodTable", "melee"},
    {"actorMethodTable", "updateplayersightaccuracy"},
    {"actorMethodTable", "findcovernode"},
    {"actorMethodTable", "findbestcovernode"},
    {"actorMethodTable", "getcovernode"},
    {"actorMethodTable", "usecovernode"},
    {"actorMethodTable", "reacquirestep"},
    {"actorMethodTable", "findreacquirenode"},
    {"actorMethodTable", "getreacquirenode"},
    {"actorMethodTable", "usereacquirenode"},
    {"actorMethodTable", "findreacquiredirectpath"},
    {"actorMethodTable", "trimpathtoattack"},
    {"actorMethodTable", "reacquiremove"},
    {"actorMethodTable", "findreacquireproximatepath"},
    {"actorMethodTable", "flagenemyunattackable"},
    {"actorMethodTable", "setaimanims"},
    {"actorMethodTable", "aimatpos"},
    {"actorMethodTable", "enterprone"},
    {"actorMethodTable", "exitprone"},
    {"actorMethodTable", "setproneanimnodes"},
    {"actorMethodTable", "updateprone"},
    {"actorMethodTable", "clearpitchorient"},
    {"actorMethodTable", "setlookatanimnodes"},
    {"actorMethodTable", "setlookat"},
    {"actorMethodTable", "setlookatyawlimits"},
    {"actorMethodTable", "stoplookat"},
    {"actorMethodTable", "canshoot"},
    {"actorMethodTable", "cansee"},
    {"actorMethodTable", "dropweapon"},
    {"actorMethodTable", "maymovetopoint"},
    {"actorMethodTable", "maymovefrompointtopoint"},
    {"actorMethodTable", "teleport"},
    {"actorMethodTable", "forceteleport"},
    {"actorMethodTable", "withinapproxpathdist"},
    {"actorMethodTable", "ispathdirect"},
    {"actorMethodTable", "allowedstances"},
    {"actorMethodTable", "isstanceallowed"},
    {"actorMethodTable", "issuppressionwaiting"},
    {"actorMethodTable", "issuppressed"},
    {"actorMethodTable", "ismovesuppressed"},
    {"actorMethodTable", "checkgrenadethrow"},
    {"actorMethodTable", "checkgrenadelaunch"},
    {"actorMethodTable", "checkgrenadelaunchpos"},
    {"actorMethodTable", "firegrenadelauncher"},
    {"actorMethodTable", "throwgrenade"},
    {"actorMethodTable", "pickupgrenade"},
    {"actorMethodTable", "useturret"},
    {"actorMethodTable", "stopuseturret"},
    {"actorMethodTable", "canuseturret"},
    {"actorMethodTable", "traversemode"},
    {"actorMethodTable", "animmode"},
    {"actorMethodTable", "orientmode"},
    {"actorMethodTable", "getmotionangle"},
    {"actorMethodTable", "getanglestolikelyenemypath"},
    {"actorMethodTable", "setturretanim"},
    {"actorMethodTable", "getturret"},
    {"actorMethodTable", "beginprediction"},
    {"actorMethodTable", "endprediction"},
    {"actorMethodTable", "lerpposition"},
    {"actorMethodTable", "predictoriginandangles"},
    {"actorMethodTable", "predictanim"},
    {"actorMethodTable", "gethitenttype"},
    {"actorMethodTable", "gethityaw"},
    {"actorMethodTable", "getgroundenttype"},
    {"actorMethodTable", "isdeflected"},
    {"actorMethodTable", "trackscriptstate"},
    {"actorMethodTable", "dumphistory"},
    {"actorMethodTable", "animcustom"},
    {"actorMethodTable", "canattackenemynode"},
    {"actorMethodTable", "getnegotiationstartnode"},
    {"actorMethodTable", "getnegotiationendnode"},
    {"actorMethodTable", "checkprone"},
    {"actorMethodTable", "pushplayer"},
    {"actorMethodTable", "checkgrenadethrowpos"},
    {"actorMethodTable", "setgoalnode"},
    {"actorMethodTable", "setgoalpos"},
    {"actorMethodTable", "setgoalentity"},
    {"actorMethodTable", "setgoalvolume"},
    {"actorMethodTable", "getgoalvolume"},
    {"actorMethodTable", "cleargoalvolume"},
    {"actorMethodTable", "setfixednodesafevolume"},
    {"actorMethodTable", "getfixednodesafevolume"},
    {"actorMethodTable", "clearfixednodesafevolume"},
    {"actorMethodTable", "isingoal"},
    {"actorMethodTable", "setruntopos"},
    {"actorMethodTable", "nearnode"},
    {"actorMethodTable", "clearenemy"},
    {"actorMethodTable", "setentitytarget"},
    {"actorMethodTable", "clearentitytarget"},
    {"actorMethodTable", "setpotentialthreat"},
    {"actorMethodTable", "clearpotentialthreat"},
    {"actorMethodTable", "setflashbangimmunity"},
    {"actorMethodTable", "setflashbanged"},
    {"actorMethodTable", "getflashbangedstrength"},
    {"actorMethodTable", "setengagementmindist"},
    {"actorMethodTable", "setengagementmaxdist"},
    {"actorMethodTable", "isknownenemyinradius"},
    {"actorMethodTable", "isknownenemyinvolume"},
    {"actorMethodTable", "settalktospecies"},
    {"actorMethodTable", "knockback"},
    {"sentientMethodTable", "getenemysqdist"},
    {"sentientMethodTable", "getclosestenemysqdist"},
    {"sentientMethodTable", "setthreatbiasgroup"},
    {"sentientMethodTable", "getthreatbiasgroup"},
    {"sentientMethodTable", "isnotarget"},
    {"playerMethodTable", "uploadscore"},
    {"playerMethodTable", "uploadtime"},
    {"playerMethodTable", "getcurrentarcadehighscore"},
    {"playerMethodTable", "giveweapon"},
    {"playerMethodTable", "takeweapon"},
    {"playerMethodTable", "takeallweapons"},
    {"playerMethodTable", "getcurrentweapon"},
    {"playerMethodTable", "getcurrentweaponclipammo"},
    {"playerMethodTable", "getcurrentoffhand"},
    {"playerMethodTable", "hasweapon"},
    {"playerMethodTable", "switchtoweapon"},
    {"playerMethodTable", "switchtooffhand"},
    {"playerMethodTable", "givestartammo"},
    {"playerMethodTable", "givemaxammo"},
    {"playerMethodTable", "getfractionstartammo"},
    {"playerMethodTable", "getfractionmaxammo"},
    {"playerMethodTable", "playerads"},
    {"playerMethodTable", "isthrowinggrenade"},
    {"playerMethodTable", "isfiring"},
    {"playerMethodTable", "ismeleeing"},
    {"playerMethodTable", "isswitchingweapons"},
    {"playerMethodTable", "setweaponammoclip"},
    {"playerMethodTable", "setweaponammostock"},
    {"playerMethodTable", "getweaponammoclip"},
    {"playerMethodTable", "getweaponammostock"},
    {"playerMethodTable", "anyammoforweaponmodes"},
    {"playerMethodTable", "setoffhandsecondaryclass"},
    {"playerMethodTable", "getoffhandsecondaryclass"},
    {"playerMethodTable", "weaponlockstart"},
    {"playerMethodTable", "weaponlockfinalize"},
    {"playerMethodTable", "weaponlockfree"},
    {"playerMethodTable", "weaponlocktargettooclose"},
    {"playerMethodTable", "weaponlocknoclearance"},
    {"playerMethodTable", "allowads"},
    {"playerMethodTable", "setspreadoverride"},
    {"playerMethodTable", "resetspreadoverride"},
    {"playerMethodTable", "setactionslot"},
    {"playerMethodTable", "disableweapons"},
    {"playerMethodTable", "enableweapons"},
    {"playerMethodTable", "disableoffhandweapons"},
    {"playerMethodTable", "enableoffhandweapons"},
    {"playerMethodTable", "disableweaponcycling"},
    {"playerMethodTable", "enableweaponcycling"},
    {"playerMethodTable", "nightvisionforceoff"},
    {"playerMethodTable", "getweaponslist"},
    {"playerMethodTable", "getweaponslistprimaries"},
    {"playerMethodTable", "forceviewmodelanimation"},
    {"playerMethodTable", "disableturretdismount"},
    {"playerMethodTable", "enableturretdismount"},
    {"playerMethodTable", "throwdownweapon"},
    {"playerMethodTable", "setorigin"},
    {"playerMethodTable", "setvelocity"},
    {"playerMethodTable", "getvelocity"},
    {"playerMethodTable", "setplayerangles"},
    {"playerMethodTable", "getplayerangles"},
    {"playerMethodTable", "startcameratween"},
    {"playerMethodTable", "getplayerviewheight"},
    {"playerMethodTable", "getnormalizedmovement"},
    {"playerMethodTable", "usebuttonpressed"},
    {"playerMethodTable", "attackbuttonpressed"},
    {"playerMethodTable", "fragbuttonpressed"},
    {"playerMethodTable", "adsbuttonpressed"},
    {"playerMethodTable", "meleebuttonpressed"},
    {"playerMethodTable", "buttonpressed"},
    {"playerMethodTable", "notifyoncommand"},
    {"playerMethodTable", "isonground"},
    {"playerMethodTable", "setviewmodel"},
    {"playerMethodTable", "showviewmodel"},
    {"playerMethodTable", "hideviewmodel"},
    {"playerMethodTable", "allowstand"},
    {"playerMethodTable", "allowcrouch"},
    {"playerMethodTable", "allowprone"},
    {"playerMethodTable", "allowlean"},
    {"playerMethodTable", "freezecontrols"},
    {"playerMethodTable", "islookingat"},
    {"playerMethodTable", "beginlocationselection"},
    {"playerMethodTable", "endlocationselection"},
    {"playerMethodTable", "allowjump"},
    {"playerMethodTable", "allowsprint"},
    {"playerMethodTable", "allowmelee"},
    {"playerMethodTable", "spawn"},
    {"playerMethodTable", "setautopickup"},
    {"playerMethodTable", "enablehealthshield"},
    {"playerMethodTable", "enableinvulnerability"},
    {"playerMethodTable", "disableinvulnerability"},
    {"playerMethodTable", "suicide"},
    {"playerMethodTable", "finishplayerdamage"},
    {"playerMethodTable", "reviveplayer"},
    {"playerMethodTable", "getscoremultiplier"},
    {"playerMethodTable", "setscoremultiplier"},
    {"playerMethodTable", "enableberserker"},
    {"playerMethodTable", "disableberserker"},
    {"playerMethodTable", "hasperk"},
    {"playerMethodTable", "setperk"},
    {"playerMethodTable", "unsetperk"},
    {"playerMethodTable", "setrank"},
    {"playerMethodTable", "startrevive"},
    {"playerMethodTable", "stoprevive"},
    {"playerMethodTable", "allowspectateteam"},
    {"playerMethodTable", "openmenu"},
    {"playerMethodTable", "openmenunomouse"},
    {"playerMethodTable", "closemenu"},
    {"playerMethodTable", "closeingamemenu"},
    {"playerMethodTable", "setreverb"},
    {"playerMethodTable", "deactivatereverb"},
    {"playerMethodTable", "setchannelvolumes"},
    {"playerMethodTable", "deactivatechannelvolumes"},
    {"playerMethodTable", "playlocalsound"},
    {"playerMethodTable", "stoplocalsound"},
    {"playerMethodTable", "setclientdvar"},
    {"playerMethodTable", "setclientdvars"},
    {"playerMethodTable", "iprintln"},
    {"playerMethodTable", "iprintlnbold"},
    {"playerMethodTable", "clientsyssetstate"},
    {"scriptMoverMethodTable", "moveto"},
    {"scriptMoverMethodTable", "movex"},
    {"scriptMoverMethodTable", "movey"},
    {"scriptMoverMethodTable", "movez"},
    {"scriptMoverMethodTable", "movegravity"},
    {"scriptMoverMethodTable", "rotateto"},
    {"scriptMoverMethodTable", "rotatepitch"},
    {"scriptMoverMethodTable", "rotateyaw"},
    {"scriptMoverMethodTable", "rotateroll"},
    {"scriptMoverMethodTable", "vibrate"},
    {"scriptMoverMethodTable", "rotatevelocity"},
    {"scriptMoverMethodTable", "solid"},
    {"scriptMoverMethodTable", "notsolid"},
    {"scriptMoverMethodTable", "setcandamage"},
    {"scriptMoverMethodTable", "physicslaunch"},
    {"scriptMoverMethodTable", "devaddpitch"},
    {"scriptMoverMethodTable", "devaddyaw"},
    {"scriptMoverMethodTable", "devaddroll"},
    {"vehicleMethodTable", "startenginesound"},
    {"vehicleMethodTable", "stopenginesound"},
    {"vehicleMethodTable", "setenginevolume"},
    {"vehicleMethodTable", "getenginevolume"},
    {"vehicleMethodTable", "attachpath"},
    {"vehicleMethodTable", "getattachpos"},
    {"vehicleMethodTable", "startpath"},
    {"vehicleMethodTable", "setswitchnode"},
    {"vehicleMethodTable", "setwaitnode"},
    {"vehicleMethodTable", "setwaitspeed"},
    {"vehicleMethodTable", "setspeed"},
    {"vehicleMethodTable", "setspeedimmediate"},
    {"vehicleMethodTable", "getspeed"},
    {"vehicleMethodTable", "getspeedmph"},
    {"vehicleMethodTable", "getgoalspeedmph"},
    {"vehicleMethodTable", "setacceleration"},
    {"vehicleMethodTable", "setdeceleration"},
    {"vehicleMethodTable", "resumespeed"},
    {"vehicleMethodTable", "setyawspeed"},
    {"vehicleMethodTable", "setmaxpitchroll"},
    {"vehicleMethodTable", "setturningability"},
    {"vehicleMethodTable", "setairresistance"},
    {"vehicleMethodTable", "sethoverparams"},
    {"vehicleMethodTable", "joltbody"},
    {"vehicleMethodTable", "freevehicle"},
    {"vehicleMethodTable", "getwheelsurface"},
    {"vehicleMethodTable", "getvehicleowner"},
    {"vehicleMethodTable", "isvehicleusable"},
    {"vehicleMethodTable", "makevehicleusable"},
    {"vehicleMethodTable", "makevehicleunusable"},
    {"vehicleMethodTable", "usevehicle"},
    {"vehicleMethodTable", "addvehicletocompass"},
    {"vehicleMethodTable", "removevehiclefromcompass"},
    {"vehicleMethodTable", "setvehiclelookattext"},
    {"vehicleMethodTable", "setvehicleteam"},
    {"vehicleMethodTable", "setneargoalnotifydist"},
    {"vehicleMethodTable", "setvehgoalpos"},
    {"vehicleMethodTable", "setplanegoalpos"},
    {"vehicleMethodTable", "setplanebarrelroll"},
    {"vehicleMethodTable", "setgoalyaw"},
    {"vehicleMethodTable", "cleargoalyaw"},
    {"vehicleMethodTable", "settargetyaw"},
    {"vehicleMethodTable", "cleartargetyaw"},
    {"vehicleMethodTable", "setlookatent"},
    {"vehicleMethodTable", "clearlookatent"},
    {"vehicleMethodTable", "returnplayercontrol"},
    {"vehicleMethodTable", "sethealthpercent"},
    {"vehicleMethodTable", "setturrettargetvec"},
    {"vehicleMethodTable", "setturrettargetent"},
    {"vehicleMethodTable", "clearturrettarget"},
    {"vehicleMethodTable", "setgunnertargetvec"},
    {"vehicleMethodTable", "setgunnertargetent"},
    {"vehicleMethodTable", "cleargunnertarget"},
    {"vehicleMethodTable", "setvehweapon"},
    {"vehicleMethodTable", "fireweapon"},
    {"vehicleMethodTable", "firegunnerweapon"},
    {"vehicleMethodTable", "stopfireweapon"},
    {"vehicleMethodTable", "isturretready"},
    {"vehicleMethodTable", "vehforcematerialspeed"},
    {"vehicleMethodTable", "setvehmaxspeed"},
    {"vehicleMethodTable", "getvehoccupants"},
    {"vehicleMethodTable", "getseatoccupant"},
    {"vehicleMethodTable", "getoccupantseat"},
    {"vehicleMethodTable", "seathasweapon"},
    {"vehicleMethodTable", "getseatfiringorigin"},
    {"vehicleMethodTable", "getseatfiringangles"},
    {"vehicleMethodTable", "isgunnerfiring"},
    {"vehicleMethodTable", "disablegunnerfiring"},
    {"hudElemMethodTable", "settext"},
    {"hudElemMethodTable", "clearalltextafterhudelem"},
    {"hudElemMethodTable", "setshader"},
    {"hudElemMethodTable", "settargetent"},
    {"hudElemMethodTable", "cleartargetent"},
    {"hudElemMethodTable", "settimer"},
    {"hudElemMethodTable", "settimerup"},
    {"hudElemMethodTable", "settenthstimer"},
    {"hudElemMethodTable", "settenthstimerup"},
    {"hudElemMethodTable", "setclock"},
    {"hudElemMethodTable", "setclockup"},
    {"hudElemMethodTable", "setvalue"},
    {"hudElemMethodTable", "setwaypoint"},
    {"hudElemMethodTable", "fadeovertime"},
    {"hudElemMethodTable", "scaleovertime"},
    {"hudElemMethodTable", "moveovertime"},
    {"hudElemMethodTable", "reset"},
    {"hudElemMethodTable", "destroy"},
    {"hudElemMethodTable", "setpulsefx"},
    {"hudElemMethodTable", "changefontscaleovertime"},
    {"entityMethodTable", "hasusedweapon"},
    {"entityMethodTable", "shellshock"},
    {"entityMethodTable", "stopshellshock"},
    {"entityMethodTable", "setdepthoffield"},
    {"entityMethodTable", "setviewmodeldepthoffield"},
    {"entityMethodTable", "viewkick"},
    {"entityMethodTable", "getentnum"},
    {"entityMethodTable", "locklightvis"},
    {"entityMethodTable", "unlocklightvis"},
    {"entityMethodTable", "launch"},
    {"entityMethodTable", "setsoundblend"},
    {"entityMethodTable", "localtoworldcoords"},
    {"entityMethodTable", "getentitynumber"},
    {"entityMethodTable", "enablegrenadetouchdamage"},
    {"entityMethodTable", "disablegrenadetouchdamage"},
    {"entityMethodTable", "enableaimassist"},
    {"entityMethodTable", "disableaimassist"},
    {"entityMethodTable", "makefakeai"},
    {"entityMethodTable", "setlookattext"},
    {"entityMethodTable", "setspawnerteam"},
    {"entityMethodTable", "setrightarc"},
    {"entityMethodTable", "setleftarc"},
    {"entityMethodTable", "settoparc"},
    {"entityMethodTable", "setbottomarc"},
    {"entityMethodTable", "setdefaultdroppitch"},
    {"entityMethodTable", "restoredefaultdroppitch"},
    {"entityMethodTable", "turretfiredisable"},
    {"entityMethodTable", "turretfireenable"},
    {"entityMethodTable", "addaieventlistener"},
    {"entityMethodTable", "removeaieventlistener"},
    {"entityMethodTable", "missile_settarget"},
    {"entityMethodTable", "getlightcolor"},
    {"entityMethodTable", "setlightcolor"},
    {"entityMethodTable", "getlightintensity"},
    {"entityMethodTable", "setlightintensity"},
    {"entityMethodTable", "getlightradius"},
    {"entityMethodTable", "setlightradius"},
    {"entityMethodTable", "getlightfovinner"},
    {"entityMethodTable", "getlightfovouter"},
    {"entityMethodTable", "setlightfovrange"},
    {"entityMethodTable", "getlightexponent"},
    {"entityMethodTable", "setlightexponent"},
    {"entityMethodTable", "startragdoll"},
    {"entityMethodTable", "launchragdoll"},
    {"entityMethodTable", "launchvehicle"},
    {"entityMethodTable", "isragdoll"},
    {"entityMethodTable", "bloodimpact"},
    {"entityMethodTable", "getstat"},
    {"entityMethodTable", "setstat"},
    {"entityMethodTable", "setstatbit"},
    {"entityMethodTable", "setstatlbbyname"},
    {"entityMethodTable", "removeplayerfromstatslb"},
    {"entityMethodTable", "getplayerconnectionstate"},
    {"entityMethodTable", "toggleik"},
    {"entityMethodTable", "setexploderid"},
    {"entityMethodTable", "transmittargetname"},
    {"entityMethodTable", "sethudwarningtype"},
    {"entityMethodTable", "setwatersheeting"},
    {"entityMethodTable", "lookatentity"},
    {"entityMethodTable", "stopusingturret"},
    {"entityMethodTable", "haseyes"},
    {"entityMethodTable", "playrumbleonentity"},
    {"entityMethodTable", "playrumblelooponentity"},
    {"entityMethodTable", "stoprumble"},
    {"entityMethodTable", "laseron"},
    {"entityMethodTable", "laseroff"},
    {"entityMethodTable", "logstring"},
    {"entityMethodTable", "giveachievement"},
    {"entityMethodTable", "startignoringspotlight"},
    {"entityMethodTable", "stopignoringspotlight"},
    {"entityMethodTable", "attach"},
    {"entityMethodTable", "detach"},
    {"entityMethodTable", "detachall"},
    {"entityMethodTable", "getattachsize"},
    {"entityMethodTable", "getattachmodelname"},
    {"entityMethodTable", "getattachtagname"},
    {"entityMethodTable", "getattachignorecollision"},
    {"entityMethodTable", "hidepart"},
    {"entityMethodTable", "showpart"},
    {"entityMethodTable", "showallparts"},
    {"entityMethodTable", "setvisibletoplayer"},
    {"entityMethodTable", "setinvisibletoplayer"},
    {"entityMethodTable", "setvisibletoall"},
    {"entityMethodTable", "dontinterpolate"},
    {"entityMethodTable", "eqon"},
    {"entityMethodTable", "eqoff"},
    {"entityMethodTable", "haseq"},
    {"entityMethodTable", "setmodel"},
    {"entityMethodTable", "setshadowhint"},
    {"entityMethodTable", "show"},
    {"entityMethodTable", "hide"},
    {"entityMethodTable", "setcontents"},
    {"entityMethodTable", "netupdate"},
    {"entityMethodTable", "linkto"},
    {"entityMethodTable", "playersetgroundreferenceent"},
    {"entityMethodTable", "playerlinkto"},
    {"entityMethodTable", "playerlinktodelta"},
    {"entityMethodTable", "playerlinktoabsolute"},
    {"entityMethodTable", "playerlinktocamera"},
    {"entityMethodTable", "cameralinktocurve"},
    {"entityMethodTable", "setlookatorigin"},
    {"entityMethodTable", "setlookatdirection"},
    {"entityMethodTable", "setlookatcurve"},
    {"entityMethodTable", "setlookatentity"},
    {"entityMethodTable", "unlink"},
    {"entityMethodTable", "enablelinkto"},
    {"entityMethodTable", "setmovespeedscale"},
    {"entityMethodTable", "getorigin"},
    {"entityMethodTable", "getcentroid"},
    {"entityMethodTable", "getshootatpos"},
    {"entityMethodTable", "geteye"},
    {"entityMethodTable", "geteyeapprox"},
    {"entityMethodTable", "getdebugeye"},
    {"entityMethodTable", "istouching"},
    {"entityMethodTable", "getstance"},
    {"entityMethodTable", "setstance"},
    {"entityMethodTable", "gettagorigin"},
    {"entityMethodTable", "gettagangles"},
    {"entityMethodTable", "isbeingwatched"},
    {"entityMethodTable", "getaivelocity"},
    {"entityMethodTable", "playsound"},
    {"entityMethodTable", "playsoundasmaster"},
    {"entityMethodTable", "playloopsound"},
    {"entityMethodTable", "stoploopsound"},
    {"entityMethodTable", "stopsound"},
    {"entityMethodTable", "stopsounds"},
    {"entityMethodTable", "iswaitingonsound"},
    {"entityMethodTable", "setstablemissile"},
    {"entityMethodTable", "useby"},
    {"entityMethodTable", "delete"},
    {"entityMethodTable", "getnormalhealth"},
    {"entityMethodTable", "setnormalhealth"},
    {"entityMethodTable", "dodamage"},
    {"entityMethodTable", "disconnectpaths"},
    {"entityMethodTable", "connectpaths"},
    {"entityMethodTable", "setcursorhint"},
    {"entityMethodTable", "sethintstring"},
    {"entityMethodTable", "usetriggerrequirelookat"},
    {"entityMethodTable", "setfriendlychain"},
    {"entityMethodTable", "itemweaponsetammo"},
    {"entityMethodTable", "dospawn"},
    {"entityMethodTable", "forcespawn"},
    {"entityMethodTable", "precachespawner"},
    {"entityMethodTable", "magicgrenade"},
    {"entityMethodTable", "magicgrenademanual"},
    {"entityMethodTable", "magicgrenadetype"},
    {"entityMethodTable", "startfiring"},
    {"entityMethodTable", "stopfiring"},
    {"entityMethodTable", "shootturret"},
    {"entityMethodTable", "stopshootturret"},
    {"entityMethodTable", "setmode"},
    {"entityMethodTable", "getturretowner"},
    {"entityMethodTable", "settargetentity"},
    {"entityMethodTable", "setplayerspread"},
    {"entityMethodTable", "setaispread"},
    {"entityMethodTable", "setconvergencetime"},
    {"entityMethodTable", "setsuppressiontime"},
    {"entityMethodTable", "cleartargetentity"},
    {"entityMethodTable", "setturretteam"},
    {"entityMethodTable", "maketurretusable"},
    {"entityMethodTable", "maketurretunusable"},
    {"entityMethodTable", "setturretaccuracy"},
    {"entityMethodTable", "setturretignoregoals"},
    {"entityMethodTable", "getturrettarget"},
    {"entityMethodTable", "isfiringturret"},
    {"entityMethodTable", "setblur"},
    {"entityMethodTable", "startfadingblur"},
    {"entityMethodTable", "setdoublevision"},
    {"entityMethodTable", "setwaterdrops"},
    {"entityMethodTable", "setburn"},
    {"entityMethodTable", "setelectrified"},
    {"entityMethodTable", "settransported"},
    {"entityMethodTable", "depthinwater"},
    {"entityMethodTable", "starttanning"},
    {"entityMethodTable", "setwetness"},
    {"entityMethodTable", "visionsetnaked"},
    {"entityMethodTable", "getvisionsetnaked"},
    {"entityMethodTable", "visionsetnight"},
    {"entityMethodTable", "visionsetvampire"},
    {"entityMethodTable", "visionsetberserker"},
    {"entityMethodTable", "visionsetlaststand"},
    {"entityMethodTable", "setexpfog"},
    {"entityMethodTable", "setvolfog"},
    {"entityMethodTable", "getammocount"},
    {"entityMethodTable", "resetmissiledetonationtime"},
    {"entityMethodTable", "radiusdamage"},
    {"entityMethodTable", "detonate"},
    {"entityMethodTable", "damageconetrace"},
    {"entityMethodTable", "sightconetrace"},
    {"entityMethodTable", "animscripted"},
    {"entityMethodTable", "animrelative"},
    {"entityMethodTable", "stopanimscripted"},
    {"entityMethodTable", "clearanim"},
    {"entityMethodTable", "setanimknob"},
    {"entityMethodTable", "setanimknoblimited"},
    {"entityMethodTable", "setanimknobrestart"},
    {"entityMethodTable", "setanimknoblimitedrestart"},
    {"entityMethodTable", "setanimknoball"},
    {"entityMethodTable", "setanimknoballlimited"},
    {"entityMethodTable", "setanimknoballrestart"},
    {"entityMethodTable", "setanimknoballlimitedrestart"},
    {"entityMethodTable", "setanim"},
    {"entityMethodTable", "setanimlimited"},
    {"entityMethodTable", "setanimrestart"},
    {"entityMethodTable", "setanimlimitedrestart"},
    {"entityMethodTable", "getanimtime"},
    {"entityMethodTable", "getanimcurrframecount"},
    {"entityMethodTable", "getanimassettype"},
    {"entityMethodTable", "setflaggedanimknob"},
    {"entityMethodTable", "setflaggedanimknoblimited"},
    {"entityMethodTable", "setflaggedanimknobrestart"},
    {"entityMethodTable", "setflaggedanimknoblimitedrestart"},
    {"entityMethodTable", "setflaggedanimknoball"},
    {"entityMethodTable", "setflaggedanimknoballrestart"},
    {"entityMethodTable", "setflaggedanim"},
    {"entityMethodTable", "setflaggedanimlimited"},
    {"entityMethodTable", "setflaggedanimrestart"},
    {"entityMethodTable", "setflaggedanimlimitedrestart"},
    {"entityMethodTable", "useanimtree"},
    {"entityMethodTable", "stopuseanimtree"},
    {"entityMethodTable", "playeranimscriptevent"},
    {"entityMethodTable", "playeranimscripteventend"},
    {"entityMethodTable", "setanimtime"},
    {"entityMethodTable", "dumpanims"},
};

// One shape for tables whose row types differ, function rows and method rows alike. The tests loop
// over these views and read names and marks through the two function pointers, without knowing the
// row type. Handlers are not part of the view, so a test that compares them names the table
// itself.
struct TableView
{
    const char *table;
    // True for tables of plain functions, false for tables of methods called on an entity or HUD
    // element. RowCountsAndNames uses it to choose which set a name must be unique in.
    bool function;
    // The number of elements in the table's array, taken from its type. Valid arguments to nameOf
    // and markOf run from 0 to rows - 1.
    size_t rows;
    // Returns the name pointer stored in the row, not a copy. The index is not checked, so a
    // caller has to compare it with rows first.
    const char *(*nameOf)(size_t);
    // Returns the row's developerOnly value as it is stored. DeveloperOnlyRows checks that it is 0
    // or 1 and nothing else. The index is unchecked here too.
    int (*markOf)(size_t);
};

// Takes the array by reference so that its length N is deduced from the type. A plain pointer does
// not match this parameter, so a table that is visible only as a pointer fails to compile instead
// of giving a wrong count.
template <typename Row, size_t N> constexpr size_t RowsOf(const Row (&)[N])
{
    return N;
}

// This has to be a macro because it uses the table's name in two ways: as text through the #
// operator, and as the array itself inside the lambdas. The lambdas capture nothing, which is what
// lets them convert to the plain function pointers of TableView; they can still name the table
// because it is a global.
#define TABLE_VIEW(table, isFunction)                                                                                  \
    TableView                                                                                                          \
    {                                                                                                                  \
#table, isFunction, RowsOf(table),                                                                             \
            [](size_t i) { return table[i].name; }, [](size_t i) { return table[i].developerOnly; }                    \
    }

// Every check that walks the tables walks this list, so a new table has to be added here, with
// true only if it holds functions. Guide rows that name a table missing from this list fail in
// View. The first entry also serves as View's fallback.
const TableView kTables[] = {
    TABLE_VIEW(sentientFunctionTable, true), TABLE_VIEW(scriptFunctionTable, true),
    TABLE_VIEW(actorMethodTable, false),     TABLE_VIEW(sentientMethodTable, false),
    TABLE_VIEW(playerMethodTable, false),    TABLE_VIEW(scriptMoverMethodTable, false),
    TABLE_VIEW(vehicleMethodTable, false),   TABLE_VIEW(hudElemMethodTable, false),
    TABLE_VIEW(entityMethodTable, false),
};

// Finds a view by the text of its table name. The parameter is a std::string, so the comparison is
// by content and not by the address of a literal.
const TableView &View(const std::string &table)
{
    for (const TableView &t : kTables)
        if (table == t.table)
            return t;
    // ADD_FAILURE records the failure and lets the function go on. The fatal macros return without
    // a value, so they cannot be used in a function that returns a reference.
    ADD_FAILURE() << "no table " << table;
    // A reference has to be bound to something, so the first table stands in. The test has already
    // failed by then, and the rows looked up in the wrong table usually add failures of their own.
    return kTables[0];
}

// The method lookup of one table by its name; for the entity table the mark
// is read too.
BuiltinMethod MethodOfTable(const std::string &table, const char *name, int *mark)
{
    // The actor and entity lookups are the two here that take a mark. The other branches leave
    // *mark as the caller set it, so a caller can't read a mark for those tables from this
    // function.
    if (table == "actorMethodTable")
        return GScr_GetActorMethod(name, mark);
    if (table == "sentientMethodTable")
        return GScr_GetSentientMethod(name);
    // This lookup takes the address of the name pointer, so it is able to replace it. What it gets
    // is the address of this function's own parameter, which leaves the caller's pointer
    // unchanged.
    if (table == "playerMethodTable")
        return GScr_GetPlayerMethod(&name);
    if (table == "scriptMoverMethodTable")
        return GScr_GetScriptMoverMethod(name);
    if (table == "vehicleMethodTable")
        return GScr_GetVehicleMethod(name);
    if (table == "hudElemMethodTable")
        return GScr_GetHudElemMethod(name);
    if (table == "entityMethodTable")
        return GScr_GetEntityMethod(name, mark);
    // Reached with a function table or a misspelt table name. The null returned below then also
    // fails the caller's check that a method was found.
    ADD_FAILURE() << "no method table " << table;
    return nullptr;
}

TEST(ScrTablesTest, RowCountsAndNames)
{
    // Row totals written out by hand: 348 functions in the two function tables and 556 methods in
    // the other seven. They are kept apart from kGuide so that a row lost from a table and from
    // the guide together is still noticed.
    const std::map<std::string, size_t> counts = {
        {"sentientFunctionTable", 6}, {"scriptFunctionTable", 342}, {"actorMethodTable", 107},
        {"sentientMethodTable", 5},   {"playerMethodTable", 114},   {"scriptMoverMethodTable", 18},
        {"vehicleMethodTable", 68},   {"hudElemMethodTable", 20},   {"entityMethodTable", 224},
    };
    for (const TableView &t : kTables)
    {
        // at() throws for a table that has no entry in the map, which fails the test. The map is
        // const, so the [] operator, which would quietly add a zero, is not available here.
        EXPECT_EQ(counts.at(t.table), t.rows) << t.table;
        for (size_t i = 0; i < t.rows; ++i)
        {
            const std::string name = t.nameOf(i);
            EXPECT_FALSE(name.empty()) << t.table << " row " << i;
            // Lookups compare names exactly, so a row spelled with a capital letter could not be
            // reached by its lower-case name. An empty name passes this loop without a single
            // comparison, which is why it is checked separately above.
            for (char c : name)
                EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << t.table << " " << name;
        }
    }

    // No name twice among the functions (the sentient ones included), and
    // none twice among all the methods, whatever their table.
    std::set<std::string> functions, methods;
    // insert().second is false when the name is already in the set, so the message names the table
    // of the second occurrence. The compiler asks for a method by name alone, without a table, so
    // of two methods with one name it could get just one. Functions and methods are kept in
    // separate sets because names such as spawn, iprintln and clientsyssetstate are meant to exist
    // as both.
    for (const TableView &t : kTables)
        for (size_t i = 0; i < t.rows; ++i)
            EXPECT_TRUE((t.function ? functions : methods).insert(t.nameOf(i)).second)
                << t.nameOf(i) << " twice (second in " << t.table << ")";
}

// Ties the guide, the tables and the lookups together. Each guide row is searched in its table
// directly, then through the table's own lookup and the one the compiler uses, and all must agree.
// The totals at the end catch the opposite case, a row that a table has and the guide lacks.
TEST(ScrTablesTest, EveryGuideRowIsInItsTable)
{
    std::map<std::string, size_t> guideCounts;
    for (const GuideRow &g : kGuide)
    {
        // The [] operator creates the counter at zero the first time a table is seen, so the
        // tables need no set-up before the loop.
        ++guideCounts[g.table];
        const TableView &t = View(g.table);
        size_t row = 0;
        // The bound is tested before the name is read, because nameOf(t.rows) would read past the
        // end of the array. strcmp gives nonzero while the names differ, so the loop stops at the
        // match, or with row equal to rows if there is none.
        while (row < t.rows && strcmp(t.nameOf(row), g.name))
            ++row;
        // This has to be the fatal form: the lines below index the handler tables with row, and a
        // row equal to rows would be out of bounds.
        ASSERT_LT(row, t.rows) << g.name << " missing from " << g.table;

        // The table's own lookup and the compiler's finds the row.
        int mark = -1;
        // The lookups take the address of a name pointer and may replace it with the table's own.
        // They get this copy, since the guide's rows are const.
        const char *name = g.name;
        // The sentient functions have a compiler lookup of their own. The handler must come from
        // both sentient lookups, and Scr_GetFunction must not know the name at all. That is why
        // GameFunctions, further down, has to ask two lookups in turn.
        if (!strcmp(g.table, "sentientFunctionTable"))
        {
            EXPECT_EQ(sentientFunctionTable[row].handler, GScr_GetSentientFunction(g.name)) << g.name;
            EXPECT_EQ(sentientFunctionTable[row].handler, Scr_GetThreatBiasFunction(&name)) << g.name;
            EXPECT_EQ(nullptr, Scr_GetFunction(&name, &mark)) << g.name;
        }
        else if (!strcmp(g.table, "scriptFunctionTable"))
        {
            // The handler is compared with the one in the row just found, so a lookup that
            // returned a neighbouring row's handler would fail even though it returned something.
            // The second check is the mirror of the sentient one: a name belongs to one function
            // lookup, not both.
            EXPECT_EQ(scriptFunctionTable[row].handler, Scr_GetFunction(&name, &mark)) << g.name;
            EXPECT_EQ(nullptr, Scr_GetThreatBiasFunction(&name)) << g.name;
        }
        else
        {
            BuiltinMethod own = MethodOfTable(g.table, g.name, &mark);
            // Checked before the comparison below because two null results would be equal, and a
            // method missing from both lookups would then pass.
            EXPECT_NE(nullptr, own) << g.name;
            // The compiler's lookup is given no table, so it has to reach the same handler by the
            // name alone. This works because RowCountsAndNames keeps method names unique across
            // all the method tables.
            EXPECT_EQ(own, Scr_GetMethod(&name, &mark)) << g.name;
        }
    }
    // With every guide row found in its table, equal totals mean that neither side has more
    // entries than the other. A table with no guide rows at all reads as 0 here and fails.
    for (const TableView &t : kTables)
        EXPECT_EQ(t.rows, guideCounts[t.table]) << t.table;
}

TEST(ScrTablesTest, DeveloperOnlyRows)
{
    // The complete set of developer-only names for each table. A table with no entry is expected
    // to have no marked rows, so marking the first row of such a table needs a new entry here.
    // Marking a row matters to scripts: a call to it is left out when they are compiled without
    // developer script.
    const std::map<std::string, std::set<std::string>> marked = {
        {"scriptFunctionTable",
         {"createprintchannel",
          "setprintchannel",
          "print",
          "println",
          "print3d",
          "line",
          "getreflectionlocs",
          "getreflectionorigin",
          "assert",
          "assertex",
          "assertmsg",
          "getdebugdvar",
          "getdebugdvarint",
          "getdebugdvarfloat",
          "getentbynum",
          "setdebugorigin",
          "setdebugangles",
          "openfile",
          "closefile",
          "fprintln",
          "fprintfields",
          "freadln",
          "fgetarg",
          "getdate"}},
        {"entityMethodTable", {"getdebugeye", "getanimassettype", "getentnum"}},
        {"actorMethodTable", {"forceteleport"}},
        {"scriptMoverMethodTable", {"devaddpitch", "devaddyaw", "devaddroll"}},
    };
    for (const TableView &t : kTables)
    {
        std::set<std::string> found;
        for (size_t i = 0; i < t.rows; ++i)
        {
            // The mark is an int, so another nonzero value would count as marked in the test below
            // this line without being noticed. This check limits it to 0 and 1, the values the
            // lookups are expected to hand on.
            EXPECT_TRUE(t.markOf(i) == 0 || t.markOf(i) == 1) << t.nameOf(i);
            if (t.markOf(i))
                found.insert(t.nameOf(i));
        }
        // find is used because the map is const and most tables have no entry. Comparing whole
        // sets reports both a mark that is missing and one that should not be there, and the
        // failure message prints the two sets.
        auto it = marked.find(t.table);
        EXPECT_EQ(it == marked.end() ? std::set<std::string>() : it->second, found) << t.table;
    }

    // Only the function lookup and the entity methods report the mark; the
    // method lookup answers 0 for every other hit, actor rows included.
    struct Case
    {
        const char *name;
        // Chooses the lookup: true asks Scr_GetMethod, false asks Scr_GetFunction.
        bool method;
        // The value the lookup must report, which is not always the one in the table's row.
        int mark;
    };
    // forceteleport and the devadd methods are marked in their tables and are still expected to
    // report 0, because the method lookup passes on the entity table's mark alone. getentnum and
    // getdebugeye are entity methods and do report 1. getorigin, giveweapon and settext are
    // unmarked rows from three different tables.
    const Case cases[] = {
        {"print", false, 1},      {"getdate", false, 1},   {"isdefined", false, 0},    {"getentnum", true, 1},
        {"getdebugeye", true, 1}, {"getorigin", true, 0},  {"forceteleport", true, 0}, {"devaddpitch", true, 0},
        {"devaddroll", true, 0},  {"giveweapon", true, 0}, {"settext", true, 0},
    };
    for (const Case &c : cases)
    {
        // A hit has to write the mark whatever was there before. Starting from 1 shows that
        // isdefined is set back to 0, starting from 0 shows that print is raised to 1, and 7 is a
        // value no lookup reports, so leaving it untouched can't look like an answer.
        for (int before : {0, 1, 7})
        {
            int mark = before;
            // Set again for every round because a hit may replace the pointer; each round then
            // starts from the case's own text.
            const char *name = c.name;
            // The lookup is finished and its result stored before the mark is read below. Reading
            // the mark in the same expression as the call could see the value from before it.
            const bool hit =
                c.method ? Scr_GetMethod(&name, &mark) != nullptr : Scr_GetFunction(&name, &mark) != nullptr;
            EXPECT_TRUE(hit) << c.name;
            EXPECT_EQ(c.mark, mark) << c.name << " with " << before << " before";
        }
    }
    int mark = 7;
    // Asks the entity table's lookup directly, to show that it reports the mark by itself and that
    // Scr_GetMethod is not the source of it.
    EXPECT_NE(nullptr, GScr_GetEntityMethod("getanimassettype", &mark));
    EXPECT_EQ(1, mark);
}

TEST(ScrTablesTest, NamesMatchExactlyAndHitsHandOverTheTablesName)
{
    // A copy of the name, so a replaced pointer is told from the original.
    char print[] = "print";
    // The lookup gets the address of this pointer, so it can both read the name and hand back
    // another pointer. The array it points to has its own address; a literal might share one with
    // the table's text, since equal literals may be merged.
    const char *name = print;
    int mark = 7;
    BuiltinFunction handler = Scr_GetFunction(&name, &mark);
    ASSERT_NE(nullptr, handler);
    // Compares addresses, not text: after a hit the pointer must have moved away from the local
    // array. The next line compares the text, which must be the same.
    EXPECT_NE(print, name);
    EXPECT_STREQ("print", name);
    size_t row = 0;
    // There is no bound on this loop, so it depends on the table having a print row. The handler
    // found above is the sign that it has one.
    while (strcmp(scriptFunctionTable[row].name, "print"))
        ++row;
    // Both sides are plain char pointers, so this too compares addresses. The name handed back is
    // the very pointer in the row, and it therefore stays valid as long as the table does, even
    // after the caller's buffer is gone.
    EXPECT_EQ(scriptFunctionTable[row].name, name);
    EXPECT_EQ(scriptFunctionTable[row].handler, handler);

    // Misses leave both outputs alone: case, a prefix, a longer name, empty.
    for (const char *miss : {"Print", "PRINT", "prin", "printx", "print ", "", "setorigin", "createthreatbiasgroup"})
    {
        // Name and mark are set again for each miss, so that one wrong write shows up in its own
        // round. The list also holds names that exist elsewhere: setorigin is a player method and
        // createthreatbiasgroup a sentient function, and this lookup must know neither.
        name = miss;
        mark = 7;
        EXPECT_EQ(nullptr, Scr_GetFunction(&name, &mark)) << miss;
        // An address comparison again. On a miss the caller still holds its own pointer, so it can
        // report the name as the script wrote it.
        EXPECT_EQ(miss, name);
        EXPECT_EQ(7, mark);
    }
    for (const char *miss : {"GetOrigin", "setText", "print", "getorigin2"})
    {
        // The misses here cover wrong case, a name that is only a function, and an existing name
        // with a character added at the end.
        name = miss;
        mark = 7;
        EXPECT_EQ(nullptr, Scr_GetMethod(&name, &mark)) << miss;
        EXPECT_EQ(miss, name);
        // The two lookups differ on a miss. The function lookup leaves the mark at 7, while the
        // method lookup sets it to 0 even though it found nothing, so a caller can't use an
        // unchanged mark to detect an unknown method.
        EXPECT_EQ(0, mark);
    }
    int entityMark = 7;
    EXPECT_EQ(nullptr, GScr_GetEntityMethod("GetEntNum", &entityMark));
    // The entity table's own lookup leaves the mark alone when it misses, so the 0 expected from
    // Scr_GetMethod above is not written by this lookup.
    EXPECT_EQ(7, entityMark);
    EXPECT_EQ(nullptr, GScr_GetSentientFunction("CreateThreatBiasGroup"));
}

// Scripts calling the tables' handlers through the compiler and interpreter.
// "testprint" logs its arguments, "testent" gives entity n, and the other
// test builtins call the shared argument helpers; the rest of the names are
// the game's.
void Bi_TeamMask()
{
    // Combines the teams named by all arguments from index 0 on. The text teammask is the name the
    // helper puts in its error message, as the expected log of TeamMasksAndSpecies shows.
    Scr_AddInt(scrvm::g_inst, GScr_TeamMaskFromParams(0, "teammask"));
}
void Bi_TeamMaskFrom1()
{
    // Starting at index 1 leaves the first argument unread. teammask1("bogus", "allies") therefore
    // gives 4, the allies bit, and no error about bogus.
    Scr_AddInt(scrvm::g_inst, GScr_TeamMaskFromParams(1, "teammask1"));
}
void Bi_Species()
{
    // Expected to give 0 for human, 1 for dog and 2 for all. Unlike the team names, species names
    // must match in case, so "Dog" is an error and no value is added.
    Scr_AddInt(scrvm::g_inst, GScr_SpeciesFromName(Scr_GetConstString(scrvm::g_inst, 0)));
}
void Bi_WeaponError()
{
    // The helper raises a script error whose wording depends on the name. Nothing is returned to
    // the script.
    GScr_WeaponNameError(Scr_GetString(scrvm::g_inst, 0));
}
void Bi_HudElemAsEntity()
{
    // A reference built by hand that does not stand for an entity, so that the refusal can be
    // tested without making a HUD element.
    scr_entref_t hud = {2, 1, 0};
    GScr_EntityForRef(hud);
    // This marker would appear in the log if the error came back to this function as an ordinary
    // return. The expected log does not contain it, so it shows that an error raised in a helper
    // leaves the whole builtin at once.
    scrvm::g_log += "not reached\n";
}
void Me_EntNumber(scr_entref_t ref)
{
    // Subtracting the start of the array from the entity's address counts in whole entities, so
    // entity 5 gives 5 whatever the size of an entity.
    Scr_AddInt(scrvm::g_inst, (int)(GScr_EntityForRef(ref) - g_entities));
}
void Me_PlayerNumber(scr_entref_t ref)
{
    // The same as Me_EntNumber but through the player check. For an entity that is not a player,
    // the error leaves before Scr_AddInt runs, and the calling script sees undefined.
    Scr_AddInt(scrvm::g_inst, (int)(GScr_PlayerForRef(ref) - g_entities));
}

// The function lookup given to the compiler in the VM tests. It tries the test builtins, then the
// sentient functions, then all the others, and returns null when none of them knows the name. Test
// names come first, so a test builtin that shared its name with a game function would hide it.
ScrBuiltinFunc GameFunctions(const char **name, int *developer)
{
    const scrvm::BuiltinEntry tests[] = {
        {"testprint", scrvm::Bi_Print},          {"testent", scrvm::Bi_GetEnt}, {"teammask", Bi_TeamMask},
        {"teammask1", Bi_TeamMaskFrom1},         {"species", Bi_Species},       {"weaponerror", Bi_WeaponError},
        {"hudelemasentity", Bi_HudElemAsEntity},
    };
    // A hit here returns without touching *name or *developer, so the test builtins are not marked
    // developer-only by this lookup.
    for (const scrvm::BuiltinEntry &t : tests)
        if (!strcmp(*name, t.name))
            return t.func;
    // Scr_GetFunction does not know the sentient names, as EveryGuideRowIsInItsTable checks, so
    // without this step scripts could not call them. This lookup takes no mark, and *developer
    // stays as it was.
    if (BuiltinFunction f = Scr_GetThreatBiasFunction(name))
        return f;
    return Scr_GetFunction(name, developer);
}

// The method lookup given to the compiler: the two test methods first, then the game's. Like the
// test functions, the test methods leave *developer unchanged.
ScrBuiltinFunc GameMethods(const char **name, int *developer)
{
    // Methods take an entity reference, while ScrBuiltinFunc is the type the lookup has to return.
    // The cast only carries the pointer through; C++ allows the call only after it has been cast
    // back to the method's real type.
    if (!strcmp(*name, "entnumber"))
        return reinterpret_cast<ScrBuiltinFunc>(Me_EntNumber);
    if (!strcmp(*name, "playernumber"))
        return reinterpret_cast<ScrBuiltinFunc>(Me_PlayerNumber);
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetMethod(name, developer));
}

// Runs test scripts against the game's builtin tables in place of a purely test set. Each test
// loads its source, runs main and compares the complete log, so output or an error that is not
// expected fails as well.
class ScrTablesVmTest : public scrvm::VmTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, so that the two lookups chosen below stay in place whatever
        // it sets. They have to be set before a test calls Load, because names are resolved when
        // the script is compiled.
        VmTest::SetUp();
        functionLookup = GameFunctions;
        methodLookup = GameMethods;
    }
};

TEST_F(ScrTablesVmTest, MethodErrorLeavesTheBuiltin)
{
    // A thread call starts the new thread at once and returns to main when it ends or waits. The
    // error and the print of other() therefore come before main's own error. Both vehicle methods
    // fail, one where a value is assigned and one where it is not, to show that the thread goes on
    // in either case.
    ASSERT_TRUE(Load("main()\n"
                     "{\n"
                     "    testprint(\"before\");\n"
                     "    thread other();\n"
                     "    x = testent(0) attachpath();\n"
                     "    testprint(\"after\", x);\n"
                     "}\n"
                     "other()\n"
                     "{\n"
                     "    testent(0) setswitchnode();\n"
                     "    testprint(\"other goes on\");\n"
                     "}\n",
                     {"main"}, true));
    // Entity 0 is named a script vehicle but has no vehicle record.
    g_entities[0].classname = scr_const.script_vehicle;
    g_entities[0].vehicle = nullptr;
    Run("main");
    // The builtin is left at the error; the caller goes on without a value.
    EXPECT_EQ("before\n"
              "ERR entity 0 doesn't have a script_vehicle\n"
              "other goes on\n"
              "ERR entity 0 doesn't have a script_vehicle\n"
              "after undefined\n",
              scrvm::Summarize(scrvm::g_log));
}

// The mark reaches the compiler through GameFunctions, which passes the developer pointer on to
// Scr_GetFunction, and getdate reports 1 there.
TEST_F(ScrTablesVmTest, DeveloperOnlyCallIsDroppedWithoutDeveloperScript)
{
    // getdate is a developer-only stand-in: without "developer_script" its
    // call is not compiled, so nothing raises.
    ASSERT_TRUE(Load("main()\n"
                     "{\n"
                     "    getdate();\n"
                     "    testprint(\"done\");\n"
                     "}\n",
                     {"main"}, true));
    Run("main");
    // The log holds the second statement's output and no error, so dropping the call also left the
    // rest of the function in order.
    EXPECT_EQ("done\n", scrvm::Summarize(scrvm::g_log));
}
TEST_F(ScrTablesVmTest, TeamMasksAndSpecies)
{
    // The two failing calls run in threads of their own, after the good ones, to keep their errors
    // and their undefined results together at the end of the log. Team names are tried in several
    // cases, "ALLIES" and "Neutral" among them, since they match without regard to case.
    ASSERT_TRUE(
        Load("main()\n"
             "{\n"
             "    testprint(teammask(\"axis\"), teammask(\"ALLIES\"), teammask(\"Neutral\"), teammask(\"all\"));\n"
             "    testprint(teammask(\"axis\", \"neutral\"), teammask(), teammask1(\"bogus\", \"allies\"));\n"
             "    testprint(species(\"human\"), species(\"dog\"), species(\"all\"));\n"
             "    thread badteam();\n"
             "    thread badspecies();\n"
             "}\n"
             "badteam()\n"
             "{\n"
             "    testprint(teammask(\"axis\", \"team3\"));\n"
             "}\n"
             "badspecies()\n"
             "{\n"
             "    testprint(species(\"Dog\"));\n"
             "}\n",
             {"main"}, true));
    // Called before Run so that the engine's constant strings exist by the time the builtins read
    // team and species names.
    Scr_CreateConstStrings();
    Run("main");
    // Axis is 2, allies 4 and neutral 8, so all is 2 + 4 + 8 = 14, and axis with neutral is 10. A
    // call without arguments gives 0. After an error testprint still runs and prints undefined,
    // because the failed call returned no value.
    EXPECT_EQ("2 4 8 14\n"
              "10 0 4\n"
              "0 1 2\n"
              "ERR unknown team 'team3' in teammask (should be axis, allies, or neutral)\n"
              "undefined\n"
              "ERR unknown species 'Dog' (should be human, dog, or all)\n"
              "undefined\n",
              scrvm::Summarize(scrvm::g_log));
}

// Every builtin that makes an int of a float parameter (whole points,
// milliseconds) refuses one past the int range before converting it; a
// value inside the range still passes that check.
TEST_F(ScrTablesVmTest, FloatsPastTheIntRangeAreRefusedBeforeTheyBecomeInts)
{
    struct Case
    {
        // One script statement without its semicolon, which is added when the source is built. It
        // can use the variable big, set to 1e20 at the start of its function.
        const char *call;
        // The lines this case adds to the log, without the last newline. For the first case that
        // is a plain value and not an error.
        const char *error;
    };
    // 3e9 is above the int limit of 2147483647, and big * big passes the float range and becomes
    // infinity. For badplace_cylinder the duration of 3000000 would fit an int by itself; it is
    // refused because it comes to 3e9 milliseconds. The message still shows the value as the
    // script gave it. The int() cases end in undefined because testprint goes on without a value;
    // the others print nothing after their error.
    const Case cases[] = {
        {"testprint(int(2000000000.5))", "2000000000"},
        {"testprint(int(3000000000.0))", "ERR value 3e+09 is out of range\nundefined"},
        {"testprint(int(0 - big * big))", "ERR value -inf is out of range\nundefined"},
        {"badplace_cylinder(\"b\", 3000000.0, (0, 0, 0), 10, 10)", "ERR duration 3e+06 is out of range"},
        {"playloopedfx(0, big, (0, 0, 0))", "ERR repeat 1e+20 is out of range"},
        {"lerpsundirection((1, 0, 0), (0, 1, 0), big)", "ERR lerp time 1e+20 is out of range"},
        {"earthquake(1, big * big, (0, 0, 0), 100)", "ERR duration inf is out of range"},
        {"timedradiusdamage((0, 0, 0), 10, 5, big, 1, 0)", "ERR interval 1e+20 is out of range"},
        {"timedradiusdamage((0, 0, 0), 10, 5, 1, big, 0)", "ERR duration 1e+20 is out of range"},
        {"radiusdamage((0, 0, 0), 10, 3000000000.0, 1)", "ERR max damage 3e+09 is out of range"},
        {"radiusdamage((0, 0, 0), 10, 1, 0 - 3000000000.0)", "ERR min damage -3e+09 is out of range"},
        {"musicstop(big)", "ERR fade 1e+20 is out of range"},
        {"soundfade(1, big)", "ERR time 1e+20 is out of range"},
        {"visionsetnaked(\"v\", big)", "ERR time 1e+20 is out of range"},
    };
    // The source is put together from the table: main starts one thread per case, and each case
    // gets a function c0, c1 and so on. With a function each, an error in one case can't stop or
    // change the next.
    std::string text = "main()\n{\n";
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        text += "    thread c" + std::to_string(i) + "();\n";
    text += "}\n";
    std::string expected;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        // The value of big is written out in digits in each function, since script variables are
        // local to their function. The same loop builds the expected log, in the order main starts
        // the threads. As none of them waits, each finishes before the next begins and the two
        // orders agree.
        text += "c" + std::to_string(i) + "()\n{\n    big = 100000000000000000000.0;\n    " + cases[i].call + ";\n}\n";
        expected += std::string(cases[i].error) + "\n";
    }
    ASSERT_TRUE(Load(text, {"main"}, true));
    // Needed before Run here as well, because these calls go to the game's own builtins.
    Scr_CreateConstStrings();
    Run("main");
    // All cases are compared in one string. A message that is missing, added or out of place fails
    // the test, and the difference printed shows which case it belongs to.
    EXPECT_EQ(expected, scrvm::Summarize(scrvm::g_log));
}

// Covers what happens when a builtin gets the wrong kind of object or name: an entity that is not
// a player, a HUD element where an entity is needed, and weapon names. The same entity 5 is first
// accepted by entnumber, so the player error that follows is about its kind and not its number.
TEST_F(ScrTablesVmTest, EntityAndPlayerReferencesAndWeaponNames)
{
    ASSERT_TRUE(Load("main()\n"
                     "{\n"
                     "    testprint(testent(5) entnumber());\n"
                     "    thread notplayer();\n"
                     "    thread hud();\n"
                     "    thread weapon(\"None\");\n"
                     "    thread weapon(\"mp40\");\n"
                     "}\n"
                     "notplayer()\n"
                     "{\n"
                     "    testprint(testent(5) playernumber());\n"
                     "}\n"
                     "hud()\n"
                     "{\n"
                     "    hudelemasentity();\n"
                     "}\n"
                     "weapon(name)\n"
                     "{\n"
                     "    weaponerror(name);\n"
                     "}\n",
                     {"main"}, true));
    GameEntity &ent = g_entities[5];
    // Interning gives this test a reference to the string, which it has to release itself at the
    // end. The entity gets the id by plain assignment, which takes no reference of its own.
    const ScrStringId classname = Scr_InternString("script_model", scrvm::g_inst, 0);
    ent.classname = classname;
    // The fractions show how the error message prints an origin: 10.4 becomes 10 and -20.6 becomes
    // -21. That is rounding to the nearest whole number; cutting the fraction off would give -20.
    ent.currentOrigin = {10.4f, -20.6f, 300.0f};
    Run("main");
    // g_entities is global and outlives the test, so the changed fields are put back to zero. The
    // class name has to be cleared before the release below, or the entity would for a moment hold
    // the id of a string that may be gone.
    ent.classname = 0;
    ent.currentOrigin = {0, 0, 0};
    Scr_ReleaseString(classname, scrvm::g_inst);
    // The player error describes the entity so that a script writer can find it in the level; a
    // targetname that is not set prints as undefined. The HUD reference is refused without the
    // marker line from Bi_HudElemAsEntity. The two weapon names get different messages: "None" is
    // not valid as a name, while mp40 might be a weapon that was not precached, so its message
    // suggests PreCacheItem.
    EXPECT_EQ("5\n"
              "ERR only valid on players; called on entity 5 at 10 -21 300 classname script_model targetname "
              "<undefined>\n"
              "undefined\n"
              "ERR not an entity\n"
              "ERR Weapon name \"None\" is not valid.\n"
              "ERR Unknown weapon name \"mp40\": script may need to call PreCacheItem(\"mp40\") during level init.\n",
              scrvm::Summarize(scrvm::g_log));
}
}   // namespace
