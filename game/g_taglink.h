// An entity's link to a tag (or the origin) of a parent entity.
#pragma once

#include <stdint.h>

#include "core/com_types.h"
#include "script/script.h"

struct GameEntity;

struct TagLinkInfo
{
    GameEntity *parent;
    GameEntity *next;   // the next child of the same parent; the parent's tagChildren is the first
    ScrStringId name;   // the tag; 0 for the parent's origin
    int index;          // bone of the tag in the parent's display object; -1 for the origin
    Axis3 axis;         // the child's placement relative to the tag
    Vec3 origin;
    Axis3 animAxis;   // the placement while the child plays a scripted animation
    Vec3 animOrigin;
};
static_assert(sizeof(TagLinkInfo) == 112, "TagLinkInfo layout");
