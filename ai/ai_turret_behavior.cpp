// A gunner's frame on its gun: the turret animation blended from the gun's
// yaw and the gun's height above the gunner, the gunner placed where that
// blend puts it at the gun (settling from where it mounted), the gun pitch
// held to what the blend can reach, and an obstruction that narrows the
// gun's arc until the gunner gives up.
#include "ai/ai_turret.h"

#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_phys_local.h"
#include "animation/animation.h"
#include "core/com_dobj.h"
#include "game/game.h"
#include "game/g_sentient.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const float kSettleStep = 3.0f;
const float kSettleAngleStep = 27.0f;
const float kPitchCreep = 0.1f;
const int kObstructionGraceMs = 1000;

[[noreturn]] void NoChildren(const XAnim *anims, unsigned anim)
{
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "anim '%s' has no children", XAnimGetAnimDebugName(anim, anims));
}

const unsigned kRun = 16;

// The children of the entry in runs of a fixed size: their planned weights
// (the first of the plan for an entry planned twice, 0 unplanned) against
// the tree's, then, above the yaws, the yaws of those that weigh in. A list
// whose children run past its end is never taken as playing: the blend is
// set again, which is what checking spares.
bool ChildrenPlay(unsigned parentInfo, const XAnim *anims, unsigned entry, const TurretAnimBlend &planned, int depth)
{
    const unsigned count = XAnimGetNumChildren(anims, entry);
    const unsigned first = XAnimGetChildAt(anims, entry, 0);
    if (count && (!first || first + count > (unsigned)anims->size))
        return false;
    for (unsigned from = first; from < first + count; from += kRun)
    {
        const unsigned run = first + count - from < kRun ? first + count - from : kRun;
        float want[kRun] = {};
        for (int k = planned.count; k-- > 0;)
            if (planned.anims[k] >= from && planned.anims[k] < from + run)
                want[planned.anims[k] - from] = planned.weights[k];
        unsigned infos[kRun];
        if (!XAnimChildWeightsAre(parentInfo, from, run, want, infos))
            return false;
        for (unsigned k = 0; depth > 0 && k < run; ++k)
            if (want[k] != 0.0f && !ChildrenPlay(infos[k], anims, from + k, planned, depth - 1))
                return false;
    }
    return true;
}

// Whether the tree already plays these weights under the animation, so that
// clearing and setting them again would change nothing the blend gives: each
// height child at its weight, and the yaw children of the heights that weigh
// in at theirs (those of a height at weight 0 add nothing).
bool TreePlays(const XAnimTree *tree, const XAnim *anims, unsigned anim, const TurretAnimBlend &planned)
{
    return ChildrenPlay(XAnimFindInfo(tree, anim, 0), anims, anim, planned, 1);
}

// What each gunner's slot worked out last, each part kept with the inputs it
// came from: a gunner at a gun that holds still asks the same of every frame,
// and the trigonometry and the blend plan are most of the frame's cost.
// Inputs equal bit for bit give the kept result, the one the sums would give.
struct SeatKey
{
    Vec3 turretOrigin, turretAngles, pivot, trans;
    float gunYaw;
    float rot[2];
};
struct PlanKey
{
    const XAnim *anims;
    unsigned anim;
    float gunYaw, rotateInc, height;
};
// Compared as bytes: every field is 4-byte, so there is no padding to clear.
static_assert(sizeof(SeatKey) == 60 && sizeof(PlanKey) == 20, "the keys have no padding");
struct GunnerMemo
{
    // The gun's "tag_weapon": its bone and hierarchy bits, with the object
    // they were found on and the objects' layout generation then.
    bool boneValid;
    const DObj *boneObj;
    uint64_t boneLayout;
    uint16_t boneName;
    int weaponBone;
    uint32_t weaponBits[DOBJ_PART_WORDS];

    bool yawValid;
    Quat weaponQuat;
    float gunYaw;

    bool planValid;
    PlanKey plan;
    bool planned;   // BG_PlanTurretAnimBlend's result, with childless when false
    unsigned childless;
    TurretAnimBlend blend;

    // The last blend the tree was found playing, with the tree's weight
    // generation then: the same generation means the same weights and nodes,
    // so the walk over them would find the same.
    bool playsValid;
    const XAnimTree *playsTree;
    const XAnim *playsAnims;
    unsigned playsAnim;
    uint64_t playsGeneration;
    TurretAnimBlend playsBlend;

    bool seatValid;
    SeatKey seat;
    Vec3 origin, angles;

    bool lookValid;
    float lookAngles[2];        // the pitch and yaw they were normalised from
    float lookPitch, lookYaw;   // normalised, as the actor keeps them
    Vec3 lookforward, lookright, lookup;
};
GunnerMemo g_gunnerMemo[AI_MAX_ACTORS];

// The slot's memo; null for an actor outside the pool (nothing is kept).
GunnerMemo *MemoOf(const Actor *actor)
{
    const long slot = actor - g_actors;
    return slot >= 0 && slot < AI_MAX_ACTORS ? &g_gunnerMemo[slot] : nullptr;
}

// The same heights and yaws at the same weights, what the walk compares.
bool SamePlay(const TurretAnimBlend &a, const TurretAnimBlend &b)
{
    if (a.count != b.count)
        return false;
    for (int k = 0; k < a.count; ++k)
        if (a.anims[k] != b.anims[k] || !Com_SameBits(a.weights[k], b.weights[k]))
            return false;
    return true;
}

void PlayBlend(Actor *actor, GunnerMemo *memo, XAnimTree *tree, unsigned anim, const TurretAnimBlend &kept)
{
    const uint64_t generation = XAnimGetTreeGeneration(tree);
    if (memo && memo->playsValid && generation && memo->playsGeneration == generation && memo->playsTree == tree &&
        memo->playsAnims == tree->anims && memo->playsAnim == anim && SamePlay(memo->playsBlend, kept))
        return;
    // A copy: setting the weights must not read a memo it may see forgotten.
    const TurretAnimBlend planned = kept;
    if (TreePlays(tree, tree->anims, anim, planned))
    {
        if (memo)
        {
            memo->playsValid = generation != 0;
            memo->playsTree = tree;
            memo->playsAnims = tree->anims;
            memo->playsAnim = anim;
            memo->playsGeneration = generation;
            memo->playsBlend = planned;
        }
        return;
    }
    Actor_ClearAnimStrict(actor, tree, anim);
    for (int k = 0; k < planned.count; ++k)
        Actor_SetAnimLimited(actor, tree, planned.anims[k], planned.weights[k], 0.0f);
}

// The pose of the gun's "tag_weapon" this skeleton frame; null without it.
const BoneMatrix *WeaponPose(GunnerMemo *memo, GameEntity *turretEnt)
{
    const uint16_t name = scr_const.tag_weapon;
    const DObj *obj = Com_GetServerDObj(turretEnt->s.number);
    if (!memo || !obj)
    {
        const int bone = SV_DObjGetBoneIndex(turretEnt, name);
        return bone >= 0 ? G_DObjGetLocalBoneMatrix(turretEnt, bone) : nullptr;
    }
    const uint64_t layout = DObjGetLayoutGeneration();
    if (!memo->boneValid || memo->boneObj != obj || memo->boneLayout != layout || memo->boneName != name)
    {
        memo->boneValid = false;
        const int bone = SV_DObjGetBoneIndex(turretEnt, name);
        if (bone < 0)
            return nullptr;
        memo->weaponBone = bone;
        DObjGetHierarchyBits(obj, bone, memo->weaponBits);
        memo->boneObj = obj;
        memo->boneLayout = layout;
        memo->boneName = name;
        memo->boneValid = true;
    }
    // Copies: posing runs the gun's controller, which must not see the memo change under it.
    uint32_t bits[DOBJ_PART_WORDS];
    memcpy(bits, memo->weaponBits, sizeof(bits));
    return G_DObjGetLocalBoneMatrixOfBits(turretEnt, memo->weaponBone, bits);
}

// The gun's yaw from tag_weapon's forward axis.
float GunYaw(GunnerMemo *memo, const Quat &quat)
{
    if (memo && memo->yawValid && Com_SameBits(memo->weaponQuat, quat))
        return memo->gunYaw;
    Axis3 weaponAxis;
    QuatToAxis(quat, weaponAxis);
    const Vec3 &forward = weaponAxis[0];
    const float gunYaw = forward.x == 0.0f && forward.y == 0.0f ? 0.0f : atan2f(forward.y, forward.x) * COM_RAD2DEG;
    if (memo)
    {
        memo->yawValid = true;
        memo->weaponQuat = quat;
        memo->gunYaw = gunYaw;
    }
    return gunYaw;
}

// The plan reads the animations' root motion, which holds while the list
// does: the memo is forgotten when a gunner takes a gun.
// *blend is the kept plan (read it before anything can forget the memo), or
// the one worked out in own.
bool PlanBlend(GunnerMemo *memo, const XAnim *anims, unsigned anim, float gunYaw, float rotateInc, float height,
               TurretAnimBlend *own, const TurretAnimBlend **blend, unsigned *childless)
{
    if (!memo)
    {
        *blend = own;
        return BG_PlanTurretAnimBlend(anims, anim, gunYaw, rotateInc, height, own, childless);
    }
    PlanKey key;
    key.anims = anims;
    key.anim = anim;
    key.gunYaw = gunYaw;
    key.rotateInc = rotateInc;
    key.height = height;
    if (!memo->planValid || !Com_SameBits(memo->plan, key))
    {
        memo->plan = key;
        memo->childless = 0;
        memo->planned = BG_PlanTurretAnimBlend(anims, anim, gunYaw, rotateInc, height, &memo->blend, &memo->childless);
        memo->planValid = true;
    }
    *blend = &memo->blend;
    *childless = memo->childless;
    return memo->planned;
}

void SeatPlacement(GunnerMemo *memo, const GameEntity *turretEnt, const Vec3 &pivot, float gunYaw, const Vec3 &trans,
                   const float *rot, Vec3 *origin, Vec3 *angles)
{
    SeatKey key;
    key.turretOrigin = turretEnt->currentOrigin;
    key.turretAngles = turretEnt->currentAngles;
    key.pivot = pivot;
    key.trans = trans;
    key.gunYaw = gunYaw;
    key.rot[0] = rot[0];
    key.rot[1] = rot[1];
    if (!memo)
    {
        BG_TurretSeatPlacement(key.turretOrigin, key.turretAngles, pivot, gunYaw, trans, rot, origin, angles);
        return;
    }
    if (!memo->seatValid || !Com_SameBits(memo->seat, key))
    {
        memo->seat = key;
        BG_TurretSeatPlacement(key.turretOrigin, key.turretAngles, pivot, gunYaw, trans, rot, &memo->origin,
                               &memo->angles);
        memo->seatValid = true;
    }
    *origin = memo->origin;
    *angles = memo->angles;
}

// Actor_SetLookAngles, the look vectors kept with the angles they came from.
// They are written every frame: a restored actor may carry other vectors
// with the same angles.
// The orientation as Actor_SetOrientYaw sets it and the look as
// Actor_SetLookAngles does, from the angles normalised once (both records
// keep them normalised; the same angles give the kept ones).
void SetOrientAndLook(Actor *actor, GunnerMemo *memo, const Vec3 &angles)
{
    const bool sameAngles = memo && memo->lookValid && Com_SameBits(memo->lookAngles[0], angles.x) &&
                            Com_SameBits(memo->lookAngles[1], angles.y);
    const float p = sameAngles ? memo->lookPitch : AI_Normalize360(angles.x);
    const float y = sameAngles ? memo->lookYaw : AI_Normalize360(angles.y);
    actor->codeOrient.pitch = p;
    actor->codeOrient.yaw = y;
    actor->codeOrient.desiredYaw = y;
    if (memo && memo->lookValid && Com_SameBits(memo->lookPitch, p) && Com_SameBits(memo->lookYaw, y))
    {
        actor->lookPitch = p;
        actor->lookYaw = y;
        actor->lookforward = memo->lookforward;
        actor->lookright = memo->lookright;
        actor->lookup = memo->lookup;
        memo->lookAngles[0] = angles.x;
        memo->lookAngles[1] = angles.y;
        return;
    }
    Actor_SetLookAngles(actor, angles.x, angles.y);
    if (memo)
    {
        memo->lookValid = true;
        memo->lookAngles[0] = angles.x;
        memo->lookAngles[1] = angles.y;
        memo->lookPitch = actor->lookPitch;
        memo->lookYaw = actor->lookYaw;
        memo->lookforward = actor->lookforward;
        memo->lookright = actor->lookright;
        memo->lookup = actor->lookup;
    }
}

// Moves the position by at most the step along the pending offset; the part
// applied leaves the offset.
void StepAlongOffset(Vec3 &offset, Vec3 &position, float step)
{
    if (offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f)
        return;   // length 0: settled
    const float length = Vec3Length(offset);
    if (length <= 0.0f)
        return;
    const float moved = length < step ? length : step;
    const Vec3 part = Vec3Scale(offset, moved / length);
    position = Vec3Add(position, part);
    offset = moved == length ? Vec3{0.0f, 0.0f, 0.0f} : Vec3Sub(offset, part);
}

void StepAnglesAlongOffset(Vec3 &offset, Vec3 &angles, float step)
{
    for (int i = 0; i < 3; ++i)
    {
        float &left = (&offset.x)[i];
        float &angle = (&angles.x)[i];
        if (fabsf(left) >= step)
        {
            const float part = left > 0.0f ? step : -step;
            angle = AI_Normalize360(angle + part);
            left -= part;
        }
        else
        {
            angle += left;
            left = 0.0f;
        }
    }
}

bool IsZero(const Vec3 &v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The gun's pitch limit where the gunner's height lies beyond the
// animation's heights: the tag_aim pitch turned by the angle between the
// gun and the height that the nearest child reaches.
void LimitPitchBeyondAnim(TurretInfo *turret, const BoneMatrix &weapon, const BoneMatrix &aim, float linkZ, float z,
                          bool lastReaches)
{
    const float d = G_Distance2D(aim.trans, weapon.trans);
    float a[2] = {d, weapon.trans.z - aim.trans.z};
    float b[2] = {d, linkZ - z - aim.trans.z};
    float *const vectors[2] = {a, b};
    for (float *v : vectors)
    {
        const float len = sqrtf(v[0] * v[0] + v[1] * v[1]);
        if (len > 0.0f)
        {
            v[0] /= len;
            v[1] /= len;
        }
    }
    const float dot = a[0] * b[0] + a[1] * b[1];
    const float theta = dot < 0.0f ? 90.0f : (dot > 1.0f ? 0.0f : acosf(dot) * COM_RAD2DEG);
    Vec3 aimAngles;
    QuatToAngles(aim.quat, aimAngles);
    const float p = aimAngles.x > 180.0f ? aimAngles.x - 360.0f : aimAngles.x;
    if (lastReaches)
    {
        turret->userPitchLimit = p - theta;
        turret->flags |= TURRET_USER_PITCH_LIMITED;
        turret->flags &= ~(uint32_t)TURRET_USER_PITCH_LOWER;
    }
    else
    {
        turret->userPitchLimit = p + theta;
        turret->flags |= TURRET_USER_PITCH_LIMITED | TURRET_USER_PITCH_LOWER;
    }
}

// Within the animation the limit creeps outward until the arc holds the gun.
void RelaxPitchLimit(TurretInfo *turret)
{
    if (turret->flags & TURRET_USER_PITCH_LOWER)
    {
        turret->userPitchLimit -= kPitchCreep;
        if (turret->arcMin[0] >= turret->userPitchLimit)
            turret->flags &= ~(uint32_t)TURRET_USER_PITCH_LIMITED;
    }
    else
    {
        turret->userPitchLimit += kPitchCreep;
        if (turret->userPitchLimit >= turret->arcMax[0])
            turret->flags &= ~(uint32_t)TURRET_USER_PITCH_LIMITED;
    }
}

// An obstruction of the walk to the gun: the arc on the gun's side narrows a
// degree; true while the gunner may stay.
bool NarrowArc(Actor *actor, GameEntity *turretEnt, const float *gun)
{
    TurretInfo *turret = turretEnt->turret;
    const Vec3 &at = turretEnt->currentOrigin;
    if (gun[1] >= 0.0f)
    {
        turret->arcMax[1] -= 1.0f;
        if (turret->arcMax[1] >= 0.0f)
        {
            Com_PrintWarning(CON_CHANNEL_AI, "WARNING: capping leftarc of turret at (%.2f, %.2f, %.2f) to %.2f\n",
                             at.x, at.y, at.z, turret->arcMax[1]);
            return true;
        }
        turret->arcMax[1] = 0.0f;
    }
    else
    {
        turret->arcMin[1] += 1.0f;
        if (turret->arcMin[1] <= 0.0f)
        {
            Com_PrintWarning(CON_CHANNEL_AI, "WARNING: capping rightarc of turret at (%.2f, %.2f, %.2f) to %.2f\n",
                             at.x, at.y, at.z, -turret->arcMin[1]);
            return true;
        }
        turret->arcMin[1] = 0.0f;
    }
    const Vec3 &origin = actor->ent->currentOrigin;
    Com_PrintWarning(CON_CHANNEL_AI,
                     "WARNING: AI %d at (%.2f, %.2f, %.2f) with turret angles (%.2f, %.2f) detaching from turret due "
                     "to obstruction\n",
                     actor->ent->s.number, origin.x, origin.y, origin.z, gun[0], gun[1]);
    return false;
}

bool GunWithinArcs(const TurretInfo *turret, const float *gun)
{
    return gun[0] >= turret->arcMin[0] && gun[0] <= turret->arcMax[0] && gun[1] >= turret->arcMin[1] &&
           gun[1] <= turret->arcMax[1];
}

// After the walk to the gun: 1 when what blocked it drove the gunner off.
int CheckObstruction(Actor *actor, GameEntity *turretEnt)
{
    TurretInfo *turret = turretEnt->turret;
    const int hit = actor->physics.hitEntity;
    const float *gun = Turret_GunAngles(turretEnt);
    if (hit == ENTITYNUM_NONE || hit < 0 || hit >= MAX_GENTITIES ||
        G_LevelTime() - actor->stateStartTime < kObstructionGraceMs || !GunWithinArcs(turret, gun) ||
        !IsZero(turret->userSettleOffset) || !IsZero(turret->userSettleAngles))
        return 0;
    GameEntity *blocker = &g_entities[hit];
    if (!blocker->sentient && NarrowArc(actor, turretEnt, gun))
        return 0;
    GameEntity *self = actor->ent;
    Actor_StopUsingTurret(actor);
    // Told to the level's scripts only while they run without a pending error.
    if (Scr_IsActive() && blocker->client && blocker->sentient && actor->sentient &&
        blocker->sentient->team != Actor_GetEnemyTeam(actor->sentient->team))
    {
        Scr_AddEntity(blocker);
        Scr_Notify(self, scr_const.trigger, 1);
    }
    Actor_SetState(actor, AIS_EXPOSED);
    return 1;
}
}   // namespace

int Actor_Turret_Behavior(Actor *actor)
{
    GameEntity *ent = actor->ent;
    GameEntity *turretEnt = actor->turret;
    TurretInfo *turret = turretEnt->turret;
    GunnerMemo *memo = MemoOf(actor);
    const BoneMatrix *weapon = WeaponPose(memo, turretEnt);
    if (!weapon)
    {
        Com_PrintWarning(CON_CHANNEL_AI, "WARNING: aborting turret behavior since 'tag_weapon' does not exist\n");
        return Actor_Turret_Leave(actor);
    }
    XAnimTree *tree = Actor_GetAnimTree(ent);
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!actor->turretAnimSet || !tree || !obj)
    {
        Com_PrintWarning(CON_CHANNEL_AI, "WARNING: aborting turret behavior since no turret animation specified\n");
        return Actor_Turret_Leave(actor);
    }
    const XAnim *anims = tree->anims;
    const unsigned anim = actor->turretAnim;

    // The gun's yaw, and the height of the gunner's link below the gun.
    const float gunYaw = GunYaw(memo, weapon->quat);
    const float linkZ = ent->tagInfo ? ent->tagInfo->origin.z : 0.0f;
    const float h = linkZ - weapon->trans.z;

    // The height children from the last: the first whose root reaches h, and the one examined before it.
    const float rotateInc = BG_GetWeaponDef(turretEnt->s.weapon)->animHorRotateInc;
    TurretAnimBlend ownPlan;
    const TurretAnimBlend *plan = nullptr;
    unsigned childless = 0;
    if (!PlanBlend(memo, anims, anim, gunYaw, rotateInc, h, &ownPlan, &plan, &childless))
        NoChildren(anims, childless);
    const bool between = plan->between, reached = plan->reached;
    const float reachedZ = plan->z;
    PlayBlend(actor, memo, tree, anim, *plan);
    const bool settled = (turret->flags & TURRET_USER_SETTLE_INIT) && IsZero(turret->userSettleOffset);
    if (between)
    {
        // Between two height children: blended by height, within the animation's pitch.
        if (settled && (turret->flags & TURRET_USER_PITCH_LIMITED))
            RelaxPitchLimit(turret);
        else if (!settled)
            turret->flags &= ~(uint32_t)TURRET_USER_PITCH_LIMITED;
    }
    else
    {
        actor->subStateName = (turret->flags & TURRET_AUTO) ? "auto_turret EXCEEDED ANIM PITCH"
                                                            : "manual_turret EXCEEDED ANIM PITCH";
        const int aimBone = SV_DObjGetBoneIndex(turretEnt, scr_const.tag_aim);
        const BoneMatrix *aim = aimBone >= 0 ? G_DObjGetLocalBoneMatrix(turretEnt, aimBone) : nullptr;
        if (!aim)
        {
            Com_PrintWarning(CON_CHANNEL_AI, "WARNING: aborting turret behavior since 'tag_aim' does not exist\n");
            return Actor_Turret_Leave(actor);
        }
        if (settled)
            LimitPitchBeyondAnim(turret, *weapon, *aim, linkZ, reachedZ, reached);
        else
            turret->flags &= ~(uint32_t)TURRET_USER_PITCH_LIMITED;
    }

    Vec3 origin, angles, trans;
    float rot[2];
    XAnimCalcAbsDelta(obj, anim, &trans, rot);
    SeatPlacement(memo, turretEnt, weapon->trans, gunYaw, trans, rot, &origin, &angles);
    if (!(turret->flags & TURRET_USER_SETTLE_INIT))
    {
        turret->flags |= TURRET_USER_SETTLE_INIT;
        if (G_LevelIsLoading() && !G_IsLoadingSavedGame())
        {
            // A gunner placed on its gun by the map snaps to it.
            origin = ent->currentOrigin;
            angles = ent->currentAngles;
            turret->userSettleOffset = Vec3{0.0f, 0.0f, 0.0f};
            turret->userSettleAngles = Vec3{0.0f, 0.0f, 0.0f};
        }
        else
        {
            turret->userSettleOffset = Vec3Sub(ent->currentOrigin, origin);
            AnglesSubtract(ent->currentAngles, angles, turret->userSettleAngles);
        }
    }
    StepAlongOffset(turret->userSettleOffset, origin, kSettleStep);
    StepAnglesAlongOffset(turret->userSettleAngles, angles, kSettleAngleStep);

    ent->currentAngles = angles;
    SetOrientAndLook(actor, memo, angles);

    ActorPhysics &phys = actor->physics;
    if (turretEnt->tagInfo)
    {
        // On a moving parent the gunner is put in place, never walked.
        ent->currentOrigin = origin;
        G_CalcTagLinkOffset(ent, true);
    }
    else
    {
        phys.physicsMode = AIPHYS_WALK;
        phys.moveDelta = Vec3{origin.x - ent->currentOrigin.x, origin.y - ent->currentOrigin.y, 0.0f};
        Actor_DoMove(actor);
        int touched[AIPHYS_MAX_TOUCH];
        const int count =
            phys.touchCount < 0 ? 0 : (phys.touchCount > AIPHYS_MAX_TOUCH ? AIPHYS_MAX_TOUCH : phys.touchCount);
        for (int i = 0; i < count; ++i)
            touched[i] = phys.touchList[i];
        G_ClientImpacts(ent, count, touched);
        if (!actor->ent || actor->turret != turretEnt)
            return Actor_Turret_Leave(actor);
        G_CalcTagLinkOffset(ent, false);
        if (CheckObstruction(actor, turretEnt))
            return ACTOR_THINK_AGAIN;
    }
    phys.velocity = Vec3{0.0f, 0.0f, 0.0f};
    phys.moveDelta = Vec3{0.0f, 0.0f, 0.0f};
    return ACTOR_THINK_DONE;
}

void Actor_Turret_ForgetFrame(const Actor *actor)
{
    if (GunnerMemo *memo = MemoOf(actor))
        memset(memo, 0, sizeof(*memo));
}
