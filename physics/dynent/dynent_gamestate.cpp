// The gamestate section of the dynamic entities: each map entity that moved
// from where the map placed it, with its pose and, when awake, its body's
// velocities, so that a client joining late sees the props where they lie.
#include <math.h>
#include <string.h>

#include <vector>

#include "core/core.h"
#include "net/net.h"
#include "physics/dynent/dynent_local.h"

namespace
{
// Coordinates beyond this lie outside every level.
constexpr float kMaxCoordinate = 262144.0f;
// Speeds a received body is given at most, per component.
constexpr float kMaxLinearSpeed = 20000.0f;
constexpr float kMaxAngularSpeed = 100.0f;

int FloatBits(float value)
{
    int bits;
    memcpy(&bits, &value, 4);
    return bits;
}

float BitsFloat(int bits)
{
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

int MapLength(const DynEntLists &l, int list)
{
    int length = list == DYNENT_LIST_MODEL ? l.counts[DYNENT_COUNT_MAP_MODELS] : l.counts[DYNENT_COUNT_BRUSHES];
    return l.defs[list] && l.clients[list] && l.poses[list] ? length : 0;
}

bool Moved(const DynEntDef &def, const DynEntPose &pose)
{
    for (int k = 0; k < 3; ++k)
    {
        float d = pose.origin[k] - def.origin[k];
        if (d * d > 0.0001f)
            return true;
    }
    return false;
}

// Writes one entry; false once the message has run out of room.
bool WriteEntry(Msg *msg, DynEntId id, const DynEntPose &pose, const PhysObj *obj)
{
    MSG_WriteShort(msg, id);
    for (int k = 0; k < 3 && !msg->overflowed; ++k)
        MSG_WriteLong(msg, FloatBits(pose.origin[k]));
    if (msg->overflowed)
        return false;
    DynEnt_WriteQuat(msg, pose.rotation);
    if (msg->overflowed)
        return false;
    const VT_Body *body = obj ? obj->body : nullptr;
    if (body)
        MSG_WriteBit1(msg);
    else
        MSG_WriteBit0(msg);
    for (int k = 0; body && k < 3 && !msg->overflowed; ++k)
        MSG_WriteLong(msg, FloatBits(body->linearVelocity[k]));
    for (int k = 0; body && k < 3 && !msg->overflowed; ++k)
        MSG_WriteLong(msg, FloatBits(body->angularVelocity[k]));
    return !msg->overflowed;
}

[[noreturn]] void BadSection(const char *reason, int id)
{
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "DynEnt_ReadGameState: bad dynamic entity section (%s, entity %i)", reason,
              id);
}

float Clamp(float value, float bound)
{
    return value > bound ? bound : value < -bound ? -bound : value;
}

// The map entity an id names: model ids below the map's models, brush ids
// past the extra slots and below the map's brushes.
bool MapEntityOf(const DynEntLists &l, int id, int *list, int *index)
{
    int models = MapLength(l, DYNENT_LIST_MODEL);
    if (id >= 0 && id < models)
    {
        *list = DYNENT_LIST_MODEL;
        *index = id;
        return true;
    }
    int brush = id - l.counts[DYNENT_COUNT_MAP_MODELS] - DYNENT_EXTRA_SLOTS;
    if (brush >= 0 && brush < MapLength(l, DYNENT_LIST_BRUSH))
    {
        *list = DYNENT_LIST_BRUSH;
        *index = brush;
        return true;
    }
    return false;
}
}   // namespace

void DynEnt_WriteQuat(Msg *msg, const Quat &quat)
{
    for (int k = 0; k < 4; ++k)
    {
        // A component outside -1..1 (or not a number) is not a rotation's:
        // it goes as the nearest one that is.
        float c = quat[k];
        c = c >= -1.0f && c <= 1.0f ? c : c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : 0.0f;
        MSG_WriteByte(msg, (128 + (int)(128.0f * c)) & 0xFF);
    }
}

void DynEnt_ReadQuat(Msg *msg, Quat *quat)
{
    for (int k = 0; k < 4; ++k)
        (*quat)[k] = (float)(MSG_ReadByte(msg) - 128) / 128.0f;
}

void DynEnt_WriteGameState(Msg *msg)
{
    int start = msg->curSize;
    DynEntLists l = DynEnt_Lists();
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
    {
        for (int i = 0; i < MapLength(l, list); ++i)
        {
            const DynEntClient &client = l.clients[list][i];
            if (!(client.flags & DYNENT_CL_ACTIVE) || !Moved(l.defs[list][i], l.poses[list][i]))
                continue;
            if (msg->overflowed || !WriteEntry(msg, DynEnt_MakeId(list, (uint16_t)i), l.poses[list][i], client.physObj))
                return;
        }
    }
    if (msg->overflowed)
        return;
    MSG_WriteShort(msg, -1);
    if (msg->overflowed)
        return;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "--\nDynEnt_WriteGameState wrote %i bytes\n--\n", msg->curSize - start);
}

void DynEnt_ReadGameState(Msg *msg)
{
    DynEntLists l = DynEnt_Lists();
    // Kept between reads: a refusal unwinds past this frame.
    static std::vector<uint8_t> seen[DYNENT_LIST_COUNT];
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
        seen[list].assign((size_t)MapLength(l, list), 0);
    for (;;)
    {
        int id = MSG_ReadShort(msg);
        if (id == -1)
            return;   // the terminator, or the end of the data
        int list, index;
        if (!MapEntityOf(l, (uint16_t)id, &list, &index))
            BadSection("no such entity", (uint16_t)id);
        if (seen[list][index])
            BadSection("sent twice", id);
        seen[list][index] = 1;

        Vec3 origin;
        for (int k = 0; k < 3; ++k)
            origin[k] = BitsFloat(MSG_ReadLong(msg));
        Quat rotation;
        DynEnt_ReadQuat(msg, &rotation);
        int awake = MSG_ReadBit(msg);
        Vec3 velocity = {0, 0, 0}, angular = {0, 0, 0};
        for (int k = 0; awake == 1 && k < 3; ++k)
            velocity[k] = BitsFloat(MSG_ReadLong(msg));
        for (int k = 0; awake == 1 && k < 3; ++k)
            angular[k] = BitsFloat(MSG_ReadLong(msg));
        if (msg->overflowed)
            BadSection("cut short", id);
        for (int k = 0; k < 3; ++k)
        {
            if (!isfinite(origin[k]) || fabsf(origin[k]) > kMaxCoordinate)
                BadSection("origin", id);
            if (!isfinite(velocity[k]) || !isfinite(angular[k]))
                BadSection("velocity", id);
            velocity[k] = Clamp(velocity[k], kMaxLinearSpeed);
            angular[k] = Clamp(angular[k], kMaxAngularSpeed);
        }
        float lengthSq =
            rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
        if (lengthSq <= 0.0f)
            BadSection("rotation", id);
        float scale = 1.0f / sqrtf(lengthSq);
        for (int k = 0; k < 4; ++k)
            rotation[k] *= scale;

        DynEntDef &def = l.defs[list][index];
        DynEntPose &pose = l.poses[list][index];
        DynEntClient &client = l.clients[list][index];
        pose.origin = origin;
        pose.rotation = rotation;
        // A body already simulated moves with the pose, or the next update
        // would put the prop back where the body was; a linked prop is
        // linked where it now stands.
        if (client.physObj && client.physObj->body)
            Phys_ObjSetPose(rotation, client.physObj, origin);
        if (client.flags & DYNENT_CL_LINKED)
            DynEntCl_LinkEntity(list, (uint16_t)index);
        if (awake != 1)
            continue;
        // Only a prop that can be simulated is woken.
        if (!client.physObj && def.physPreset && DynEnt_TypeHasPhysics(def.type))
            DynEntCl_CreatePhysObj(&def, &client, &pose);
        VT_Body *body = client.physObj ? client.physObj->body : nullptr;
        if (!body)
            continue;
        for (int k = 0; k < 3; ++k)
        {
            body->linearVelocity[k] = velocity[k];
            body->angularVelocity[k] = angular[k];
        }
    }
}
