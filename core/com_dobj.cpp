// Display-object handle tables, first layer: no object exists yet.
#include "core/com_dobj.h"

void Com_InitDObjs() {}
