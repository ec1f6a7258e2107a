// Display-object handle tables.
#pragma once

void Com_InitDObjs();
