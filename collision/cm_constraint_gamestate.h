// The gamestate section of the map's rope ends that hang from script
// entities: the server resolves each end's targetname to an entity number,
// the client takes the numbers into the records before it makes the map's
// ropes. For each rope record in record order, one signed 32-bit number for
// end 1 when it hangs from a script entity, then one for end 2; no count,
// since both sides load the same map. Included through collision/collision.h.
#pragma once

struct Msg;

// Writes the number of the lowest game entity below the level's entity
// count whose targetname is the end's name, -1 when none is. A write that
// does not fit marks the message overflowed and the rest is not written.
void CM_WriteMapConstraintEntities(Msg *msg);
// Reads the section into the rope records, then makes the map's ropes. A
// number other than -1 that names no entity the client knows becomes -1
// (with a developer warning); the ends past the end of the data get -1.
void CM_ReadMapConstraintEntities(Msg *msg);
