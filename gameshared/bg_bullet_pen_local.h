// Internals of the bullet penetration table for its tests.
#pragma once

#include "gameshared/bg_bullet_pen.h"

bool BG_BulletPenetrationTableLoaded();
// Clears the table and its loaded flag, so that a test process can load
// another file; the game never unloads the table.
void BG_ForgetBulletPenetrationTable();
