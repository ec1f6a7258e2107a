// Services that other subsystems use of models and animation: display-object
// construction and release, the animation-name table and the animation-list
// operations of the script animation trees. Objects are built with their
// bookkeeping only until models and animations load.
#include "animation/animation.h"

#include <string.h>

void DObjSaveModelList(DObj *obj)
{
    DObjArchive(obj);
}

void DObjRebuildFromModelList(DObj *obj)
{
    DObjUnarchive(obj);
}

void XAnim_ResetNameTable() {}

void XAnim_ReleaseEmptyName() {}
