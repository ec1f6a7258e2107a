// Ragdoll records and their state machine: the pool of 32, creation and
// release by display-object handle, the per-frame driver, the state table
// and its handlers, the push queue, the queries and restarts after a
// definition change.
#include "physics/physics.h"
#include "physics/ragdoll/ragdoll_local.h"

#include <string.h>

#include "animation/animation.h"
#include "clientgame/clientgame.h"
#include "core/core.h"

namespace
{
// Each ragdoll is a counted record in this array, addressed from outside by a handle that is its
// index plus 1, so 0 can stand for no ragdoll. Ragdoll_Create starts a record waiting for its
// display object; per-frame updates then capture two poses, build the bodies, simulate them and
// end in done. Ragdoll_SetState makes these moves, asking the old state's exit handler and then
// the new state's enter handler, and handlers may call it again themselves. Ragdoll_ClearRecords
// has to run before Ragdoll_UpdateAll does anything.
RagdollBody s_ragdolls[RAGDOLL_RECORD_COUNT];
bool s_initialised;
// Counts the calls of Ragdoll_RestartAll, also those that found no ragdoll to restart.
int s_restartCount;

// Returning false refuses the change: from exit the old state stays untouched, from enter it is
// put back unless the handler has already moved the record elsewhere.
typedef bool (*RagdollTransitionFn)(RagdollBody *r, int from, int to);
typedef void (*RagdollUpdateFn)(RagdollBody *r, int msec);

// A null handler means nothing to do, and a null enter or exit accepts the change.
struct RagdollStateHandlers
{
    RagdollTransitionFn enter;
    RagdollTransitionFn exit;
    RagdollUpdateFn update;
};

// The display-object index of a definition bone name; false when absent.
bool BoneIndexOf(const DObj *obj, uint16_t name, uint8_t *index)
{
    *index = DOBJ_BONE_UNKNOWN;
    // Name id 0 is refused before the lookup, and a lookup that succeeds with RAGDOLL_NO_BONE
    // still counts as absent.
    return name != 0 && DObjGetBoneIndex(obj, name, index) && *index != RAGDOLL_NO_BONE;
}

// A null self leaves nobody out, which is how Ragdoll_CountActive gets the full count.
int CountActiveBesides(const RagdollBody *self)
{
    int count = 0;
    for (const RagdollBody &r : s_ragdolls)
    {
        // Waiting, capturing and done records hold no place under the limit.
        if (&r != self && r.refCount > 0 &&
            (r.state == RAGDOLL_STATE_BUILDING || r.state == RAGDOLL_STATE_SIMULATING))
            ++count;
    }
    return count;
}

// The callers compare with >=, so a setting of 0 lets no ragdoll through.
int MaxSimulating()
{
    return Ragdoll_SettingInt(ragdoll_max_simulating, 16);
}

// Only forgets the pointers; nothing is destroyed here.
void ClearJointSlots(RagdollBody *r)
{
    for (RagdollJointSlot &slot : r->joints)
        slot.joint = nullptr;
}

// Enter handler of the idle state. The physics is freed before the wipe, which erases the bones'
// object pointers. The reference count and definition index are carried across it, so a holder's
// handle still owns the record.
bool ResetRecord(RagdollBody *r, int, int)
{
    ClearJointSlots(r);
    Ragdoll_FreePhysics(r);
    int refCount = r->refCount, defIndex = r->defIndex;
    memset(r, 0, sizeof(*r));
    r->refCount = refCount;
    r->defIndex = defIndex;
    return true;
}

// Serves as the exit of idle and is called again by EnterWaiting, so a restarted ragdoll takes the
// counts of the new definition. Without a definition both counts are 0 and the bone loops do
// nothing.
bool InitFromDef(RagdollBody *r, int, int)
{
    const RagdollDef *def = Ragdoll_DefOf(r);
    r->boneCount = def ? def->boneCount : 0;
    r->jointCount = def ? def->jointCount : 0;
    r->lerpCount = 0;
    return true;
}

// Tested before the bones are looked for, so an object that turns up on the timeout frame is too
// late. The record goes idle but keeps its reference count, and AllocRecord cannot reuse it until
// the holder releases it.
void WaitForDObj(RagdollBody *r, int)
{
    if (r->stateFrames > RAGDOLL_WAIT_FRAMES)
    {
        Com_PrintWarning(CON_CHANNEL_PHYSICS, "Ragdoll activation timed out waiting for dobj 0x%x\n",
                         r->dobj ? (unsigned)r->dobjHandle : 0u);
        Ragdoll_SetState(r, RAGDOLL_STATE_IDLE);
        return;
    }
    if (Ragdoll_HasBones(r))
        Ragdoll_SetState(r, RAGDOLL_STATE_CAPTURING);
}

// A ragdoll sent back here by a definition change may still own bodies:
// they are freed before the new definition's are built.
bool EnterWaiting(RagdollBody *r, int, int)
{
    ClearJointSlots(r);
    Ragdoll_FreePhysics(r);
    InitFromDef(r, RAGDOLL_STATE_WAITING, RAGDOLL_STATE_WAITING);
    // The wait counts its own frames, not those of the state it came from.
    r->stateTime = 0;
    // Ragdoll_SetState zeroes the counters only after this handler returns; an old count above
    // RAGDOLL_WAIT_FRAMES would make the check below time out at once.
    r->stateFrames = 0;
    // If the object is already there, this moves the record on to capturing inside the outer
    // Ragdoll_SetState, which then just clears the counters and leaves the newer state alone.
    WaitForDObj(r, 0);
    return true;
}

// Translates the definition's bone names into indexes of the current display object. A bone whose
// named ends are not all found gets RAGDOLL_NO_BONE in both fields, so it is never half bound.
void BindBones(RagdollBody *r)
{
    const RagdollDef *def = Ragdoll_DefOf(r);
    const DObj *obj = Ragdoll_GetDObj(r);
    for (int i = 0; i < r->boneCount && def && i < RAGDOLL_MAX_BONES; ++i)
    {
        RagdollBone *bone = &r->bones[i];
        const RagdollBoneDef *boneDef = &def->bones[i];
        bone->parent = boneDef->parent;
        bone->dobjBone1 = 0;
        // Stays 0, not RAGDOLL_NO_BONE, for a bone that has a first end only.
        bone->dobjBone2 = 0;
        uint8_t index = RAGDOLL_NO_BONE;
        if (!obj || !BoneIndexOf(obj, boneDef->name1Id, &index))
        {
            bone->dobjBone1 = bone->dobjBone2 = RAGDOLL_NO_BONE;
            continue;
        }
        bone->dobjBone1 = index;
        // A bone without a second end ("none") is bound by its first alone,
        // as its body is built: unbound, its pose would never be captured.
        if (!boneDef->name2Id)
            continue;
        if (!BoneIndexOf(obj, boneDef->name2Id, &index))
            bone->dobjBone1 = bone->dobjBone2 = RAGDOLL_NO_BONE;
        else
            bone->dobjBone2 = index;
    }
}

// Ragdoll_HasBones has just passed when the wait ends in capturing, so the names can be looked up
// now. Going idle wipes the record, so binding would be wasted.
bool LeaveWaiting(RagdollBody *r, int, int to)
{
    if (to != RAGDOLL_STATE_IDLE)
        BindBones(r);
    return true;
}

// Needs two updates, to have two poses a known time apart. With curPose at 0 and frames of 16 ms,
// the first update fills poses[1] and returns; the second fills poses[0], sets poseDeltaTime to 16
// and goes on to building.
void CapturePoses(RagdollBody *r, int)
{
    r->curPose ^= 1;
    if (r->stateFrames == 0)
    {
        Ragdoll_CapturePose(r, r->poses[r->curPose]);
        return;
    }
    r->poseDeltaTime = r->stateTime;
    Ragdoll_CapturePose(r, r->poses[r->curPose]);
    if (r->state == RAGDOLL_STATE_CAPTURING)
        Ragdoll_SetState(r, RAGDOLL_STATE_BUILDING);
}

// Enter handler of building, a state without an update: the record passes straight through to
// simulating, done or idle within one call of Ragdoll_SetState.
bool Activate(RagdollBody *r, int, int)
{
    if (!Ragdoll_BuildPhysics(r))
    {
        // The nested change sticks although false is returned, because Ragdoll_SetState restores
        // the old state only if the record is still in the refused one.
        Ragdoll_SetState(r, RAGDOLL_STATE_IDLE);
        return false;
    }
    // The bodies must stand in the newest pose before they get velocities and before the pose is
    // validated.
    Ragdoll_SetBodyPoses(r->poses[r->curPose], r);
    Ragdoll_SetStartVelocities(r);
    bool placed = Ragdoll_ValidatePose(r);
    Vec3 origin, angles;
    if (Ragdoll_GetEntityPose(r, &origin, &angles))
    {
        const Vec3 &first = r->poses[r->curPose][0].origin;
        // Offset from the first bone to the entity: an entity at (10, 0, 0) with that bone at (10,
        // 0, 36) gives (0, 0, -36).
        r->rootOffset = Vec3{origin.x - first.x, origin.y - first.y, origin.z - first.z};
    }
    Ragdoll_SetState(r, placed ? RAGDOLL_STATE_SIMULATING : RAGDOLL_STATE_IDLE);
    return true;
}

// The limit is on how many simulate at once: this ragdoll is one of them
// only if the others leave room for it.
bool EnterSimulating(RagdollBody *r, int, int)
{
    // With a limit of 16, fifteen others leave room and sixteen do not; the record then goes to
    // done, whose enter handler frees the bodies just built.
    if (CountActiveBesides(r) >= MaxSimulating())
    {
        Ragdoll_SetState(r, RAGDOLL_STATE_DONE);
        return false;
    }
    return true;
}

void Simulate(RagdollBody *r, int msec)
{
    // Tested first, since going to done frees the bodies that the calls below work on.
    if (Ragdoll_IsFinished(r, msec))
    {
        Ragdoll_SetState(r, RAGDOLL_STATE_DONE);
        return;
    }
    Ragdoll_ReadPoses(r, r->poses[r->curPose]);
    Ragdoll_UpdateJointDamping(r);
    Ragdoll_ApplyPushes(r);
}

bool EnterDone(RagdollBody *r, int, int)
{
    ClearJointSlots(r);
    Ragdoll_FreePhysics(r);
    return true;
}

// EnterDone freed the bodies but kept the poses, so a change to anything but idle or waiting first
// rebuilds them from the last pose. A refusal leaves the record in done.
bool LeaveDone(RagdollBody *r, int, int to)
{
    if (to == RAGDOLL_STATE_IDLE || to == RAGDOLL_STATE_WAITING)
        return true;
    // Building comes last in the chain, so a failed check leaves no bodies behind.
    if (!Ragdoll_HasBones(r) || CountActiveBesides(r) >= MaxSimulating() || !Ragdoll_BuildPhysics(r))
        return false;
    Ragdoll_SetBodyPoses(r->poses[r->curPose], r);
    return true;
}

// Indexed by the state's value: the rows must keep the order of the state enumeration.
const RagdollStateHandlers kStates[RAGDOLL_STATE_COUNT] = {
    {ResetRecord, InitFromDef, nullptr},
    {EnterWaiting, LeaveWaiting, WaitForDObj},
    {nullptr, nullptr, CapturePoses},
    {Activate, nullptr, nullptr},
    {EnterSimulating, nullptr, Simulate},
    {EnterDone, LeaveDone, nullptr},
    {nullptr, nullptr, nullptr},
};

// A state outside the table gets the inert row instead of reading past the array.
const RagdollStateHandlers *HandlersOf(int state)
{
    return state >= 0 && state < RAGDOLL_STATE_COUNT ? &kStates[state] : &kStates[RAGDOLL_STATE_INERT];
}

// Takes the first record without references, so a handle kept after its last release may later
// name another ragdoll.
RagdollBody *AllocRecord()
{
    for (RagdollBody &r : s_ragdolls)
    {
        if (r.refCount <= 0)
        {
            memset(&r, 0, sizeof(r));
            r.state = RAGDOLL_STATE_IDLE;
            r.refCount = 1;
            return &r;
        }
    }
    return nullptr;
}

void Update(RagdollBody *r, int msec)
{
    // An update that changes the state hands the frame to the next state's;
    // the table has no cycle that changes the state in every update.
    for (int guard = 0; guard < RAGDOLL_STATE_COUNT * 2; ++guard)
    {
        int state = r->state;
        RagdollUpdateFn update = HandlersOf(state)->update;
        if (update)
            update(r, msec);
        if (r->state == state)
            break;
    }
    // Advanced once per call, after the handlers, so a state's first update sees stateFrames at 0
    // even if it was entered earlier in the same frame.
    r->stateTime += msec;
    ++r->stateFrames;
}
}   // namespace

// Checks the range only. A released record is returned too, so callers test refCount or state
// themselves.
RagdollBody *Ragdoll_Get(int handle)
{
    if (handle < 1 || handle > RAGDOLL_RECORD_COUNT)
        return nullptr;
    return &s_ragdolls[handle - 1];
}

// The record must be an element of s_ragdolls, as the handle comes from pointer subtraction.
int Ragdoll_HandleOf(const RagdollBody *r)
{
    return (int)(r - s_ragdolls) + 1;
}

int Ragdoll_CountActive()
{
    return CountActiveBesides(nullptr);
}

// A display object set on the record wins over the lookup by handle. The result may be null.
DObj *Ragdoll_GetDObj(const RagdollBody *r)
{
    if (r->dobj)
        return r->dobj;
    if (r->dobjHandle < 0 || r->dobjHandle >= CLIENT_DOBJ_HANDLE_COUNT)
        return nullptr;
    return Com_GetClientDObj(r->localClient, r->dobjHandle);
}

// Handles from RAGDOLL_CLIENT_SECOND_LIMIT up are not taken as entity numbers. On false the
// outputs are left unwritten.
bool Ragdoll_GetEntityPose(const RagdollBody *r, Vec3 *origin, Vec3 *angles)
{
    if (r->dobjHandle < 0 || r->dobjHandle >= RAGDOLL_CLIENT_SECOND_LIMIT)
        return false;
    const centity *ent = CG_GetEntity(r->localClient, r->dobjHandle);
    if (!ent)
        return false;
    *origin = ent->origin;
    *angles = ent->angles;
    return true;
}

bool Ragdoll_HasBones(RagdollBody *r)
{
    const RagdollDef *def = Ragdoll_DefOf(r);
    const DObj *obj = Ragdoll_GetDObj(r);
    if (!def || !obj)
        return false;
    // The first three bones settle whether the display object is this
    // definition's character; a definition with fewer has only those.
    int count = def->boneCount < 3 ? def->boneCount : 3;
    for (int i = 0; i < count; ++i)
    {
        uint8_t index;
        if (!BoneIndexOf(obj, def->bones[i].name1Id, &index))
            return false;
        if (def->bones[i].name2Id && !BoneIndexOf(obj, def->bones[i].name2Id, &index))
            return false;
    }
    return true;
}

// Asking for the current state succeeds without running a handler or touching the counters.
bool Ragdoll_SetState(RagdollBody *r, int state)
{
    int old = r->state;
    if (old == state)
        return true;
    RagdollTransitionFn exit = HandlersOf(old)->exit;
    if (exit && !exit(r, old, state))
        return false;
    // Set before enter runs, so that an enter handler can itself move the record on.
    r->state = state;
    RagdollTransitionFn enter = HandlersOf(state)->enter;
    if (enter && !enter(r, old, state))
    {
        // Undoes the change only if enter did not choose another state. What the exit handler did
        // is not undone, and the counters keep their values.
        if (r->state == state)
            r->state = old;
        return false;
    }
    r->stateTime = 0;
    r->stateFrames = 0;
    r->restTime = 0;
    return true;
}

int Ragdoll_Create(int dobjHandle)
{
    if (!Ragdoll_ResolveDefinition())
        return 0;
    // Records still waiting or capturing are not counted, so more can be created than may
    // simulate; EnterSimulating checks the limit again.
    if (Ragdoll_CountActive() >= MaxSimulating())
        return 0;
    RagdollBody *r = nullptr;
    for (RagdollBody &other : s_ragdolls)
    {
        if (other.refCount > 0 && other.dobjHandle == dobjHandle)
        {
            // A handle that already has a ragdoll shares it, and each successful create needs its
            // own release.
            ++other.refCount;
            r = &other;
            break;
        }
    }
    if (!r)
    {
        r = AllocRecord();
        if (!r)
        {
            Com_Printf(CON_CHANNEL_PHYSICS, "Ragdoll allocation failed, out of ragdoll bodies (obj %d)\n", dobjHandle);
            return 0;
        }
    }
    if (r->state == RAGDOLL_STATE_IDLE)
    {
        // Filled in before the state change, whose handlers read the definition index and look up
        // the display object.
        r->dobjHandle = dobjHandle;
        r->defIndex = 1;
        r->localClient = 0;
        Ragdoll_SetState(r, RAGDOLL_STATE_WAITING);
    }
    return Ragdoll_HandleOf(r);
}

void Ragdoll_Release(int handle)
{
    RagdollBody *r = Ragdoll_Get(handle);
    if (!r || r->refCount <= 0)
        return;
    if (r->refCount == 1)
    {
        // No exit handler refuses idle, so the bodies are freed here. ResetRecord carries the
        // count over, which is why it is zeroed by hand afterwards.
        Ragdoll_SetState(r, RAGDOLL_STATE_IDLE);
        r->refCount = 0;
        return;
    }
    --r->refCount;
}

void Ragdoll_UpdateAll(int msec)
{
    if (!s_initialised || !ragdoll_enable || !ragdoll_enable->current.enabled)
        return;
    const Dvar *paused = Dvar_FindVar("cl_paused");
    // A missing "cl_paused" setting is treated as paused.
    if (!paused || paused->current.integer != 0)
        return;
    for (RagdollBody &r : s_ragdolls)
    {
        if (r.refCount > 0)
            Update(&r, msec);
    }
}

// The force setting is applied on queueing, so a later change does not affect waiting pushes. When
// the queue is full the push is dropped, yet the record is still returned.
RagdollBody *Ragdoll_QueuePush(int handle, const Vec3 &vector, int hitLocation)
{
    RagdollBody *r = Ragdoll_Get(handle);
    if (!r || r->refCount <= 0)
        return nullptr;
    if (r->pushCount < RAGDOLL_MAX_PUSHES)
    {
        float scale = Ragdoll_SettingFloat(ragdoll_bullet_force, 500.0f);
        // Hit location 0 shares the force among the bones: 500 over 10 bones scales the vector by
        // 50. The count test avoids dividing by 0.
        if (hitLocation == 0 && r->boneCount > 0)
            scale /= (float)r->boneCount;
        r->pushHitLocation[r->pushCount] = hitLocation;
        r->push[r->pushCount] = Vec3{vector.x * scale, vector.y * scale, vector.z * scale};
        ++r->pushCount;
    }
    return r;
}

bool Ragdoll_GetRootOrigin(int handle, Vec3 *origin)
{
    const RagdollBody *r = Ragdoll_Get(handle);
    // Relies on the order of the states: before building, the two captures are not complete. A
    // done ragdoll still answers with its last pose.
    if (!r || r->state < RAGDOLL_STATE_BUILDING)
        return false;
    *origin = r->poses[r->curPose][0].origin;
    return true;
}

PhysObj *Ragdoll_GetBoneObject(int dobjHandle, uint16_t boneNameId)
{
    for (RagdollBody &r : s_ragdolls)
    {
        if (r.refCount <= 0 || r.dobjHandle != dobjHandle)
            continue;
        const RagdollDef *def = Ragdoll_DefOf(&r);
        for (int i = 0; def && i < r.boneCount && i < RAGDOLL_MAX_BONES; ++i)
        {
            // Compares the second end's name, not the first's.
            if (def->bones[i].name2Id == boneNameId)
                return r.bones[i].obj;
        }
        return nullptr;
    }
    return nullptr;
}

// A waiting ragdoll is refused because it binds on its way out of that state. If the object lacks
// the bones, the old binding stays.
bool Ragdoll_RebindBones(int handle)
{
    RagdollBody *r = Ragdoll_Get(handle);
    if (!r || r->refCount <= 0 || r->state == RAGDOLL_STATE_IDLE || r->state == RAGDOLL_STATE_WAITING)
        return false;
    if (!Ragdoll_HasBones(r))
        return false;
    BindBones(r);
    return true;
}

void Ragdoll_ReleaseRopeJoints(int linkId)
{
    for (RagdollBody &r : s_ragdolls)
    {
        // ropeLink holds the link plus 1, so 0 can mean no rope: link 4 is stored as 5.
        if (r.refCount <= 0 || r.ropeLink != linkId + 1)
            continue;
        if (r.ropeJoint)
            VT_DestroyDistanceConstraint(r.ropeJoint);
        r.ropeLink = 0;
        r.ropeJoint = nullptr;
        r.stateTime = 0;
    }
}

// Takes done ragdolls along as well. EnterWaiting frees the old bodies, and since references are
// kept, handles stay valid.
void Ragdoll_RestartAll()
{
    ++s_restartCount;
    for (RagdollBody &r : s_ragdolls)
    {
        if (r.refCount > 0 && r.state >= RAGDOLL_STATE_CAPTURING)
            Ragdoll_SetState(&r, RAGDOLL_STATE_WAITING);
    }
}

int Ragdoll_GetRestartCount()
{
    return s_restartCount;
}

// Wipes the records directly, not through Ragdoll_SetState, so no handler runs and no physics is
// released here. Handles given out earlier no longer hold anything.
void Ragdoll_ClearRecords()
{
    memset(s_ragdolls, 0, sizeof(s_ragdolls));
    s_restartCount = 0;
    s_initialised = true;
}
