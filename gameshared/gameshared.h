// Shared game logic: the state and operations that the core services and the
// asset database use of it.
#pragma once

// The shared game code's current-state pointer; the error clean-up clears it.
struct BgState;
extern BgState *BG_CurrentState;

void BG_RebuildWeaponTables();      // after every asset change
struct XAnim;
XAnim *BG_GetPlayerAnimList();      // the "multiplayer" tree's list, or null

#include "gameshared/bg_records.h"
#include "gameshared/bg_dvars.h"
#include "gameshared/bg_color_pack.h"
#include "gameshared/bg_misc.h"
#include "gameshared/animscript/bg_animscript.h"
#include "gameshared/weapon/bg_weapons.h"
#include "gameshared/bg_bullet_pen.h"
#include "gameshared/pmove/bg_pmove.h"
#include "gameshared/bg_clientinfo.h"
#include "gameshared/bg_wind.h"
#include "gameshared/bg_fire.h"
#include "gameshared/bg_aim_assist.h"
