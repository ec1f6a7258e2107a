// Impact sounds and effects of the touching bodies of each collision pass:
// the alias list of the two materials' classes and the effect of the
// material that prefers it, at the strongest approaching contact of a pair.
#include "physics/physics.h"

#include <float.h>
#include <stdio.h>

#include "clientgame/clientgame.h"
#include "core/core.h"
#include "effects/effects.h"
#include "sound/sound.h"

// Turns the contact pairs of one collision pass into sounds and effects. Material types map to a
// few classes, and each unordered pair of classes has one slot in a shared sound table that must
// be filled before anything can sound. Phys_ObjUpdatePriority keeps a near-player bit on each
// object. Phys_PlayImpacts then walks the live pairs, drops those whose object is silent or far
// away, finds the fastest closing contact, and plays a sound and an effect there while the
// per-pass caps allow. The settings have built-in fallbacks, so the pass also works before they
// are registered.
const char *const physImpactClassNames[PHYS_IMPACT_CLASS_COUNT] = {"hard",  "soft", "metal",   "glass",
                                                                   "water", "wood", "foliage", "flesh"};

// Slots can be null when neither the pair's own list nor a fallback was found; Phys_PlayImpacts
// tests for that.
SoundAliasList *physImpactSounds[PHYS_IMPACT_SOUND_PAIRS];

// These pointers stay null until Phys_RegisterImpactDvars runs, so the code here reads them
// through the Setting helpers.
const Dvar *phys_impact_intensity_limit;
const Dvar *phys_impact_silence_window;
const Dvar *phys_impact_distance_cutoff;
const Dvar *phys_impact_render;
const Dvar *phys_impact_fx;
const Dvar *phys_reeval_frequency;
const Dvar *phys_impact_max_pfx_per_frame;
const Dvar *phys_impact_max_sfx_per_frame;

namespace
{
// Indexed directly by surface type, so the row order must follow the surface numbering. Go through
// Phys_ImpactClassOfSurface, which does the range check.
const PhysImpactClass kClassOfSurface[PHYS_SURFACE_TYPE_COUNT] = {
    PHYS_IMPACT_SOFT,      // 0 none
    PHYS_IMPACT_HARD,      // 1 bark
    PHYS_IMPACT_HARD,      // 2 brick
    PHYS_IMPACT_SOFT,      // 3 carpet
    PHYS_IMPACT_SOFT,      // 4 cloth
    PHYS_IMPACT_HARD,      // 5 concrete
    PHYS_IMPACT_HARD,      // 6 dirt
    PHYS_IMPACT_FLESH,     // 7 flesh
    PHYS_IMPACT_FOLIAGE,   // 8 foliage
    PHYS_IMPACT_GLASS,     // 9 glass
    PHYS_IMPACT_SOFT,      // 10 grass
    PHYS_IMPACT_HARD,      // 11 gravel
    PHYS_IMPACT_HARD,      // 12 ice
    PHYS_IMPACT_METAL,     // 13 metal
    PHYS_IMPACT_SOFT,      // 14 mud
    PHYS_IMPACT_SOFT,      // 15 paper
    PHYS_IMPACT_SOFT,      // 16 plaster
    PHYS_IMPACT_HARD,      // 17 rock
    PHYS_IMPACT_SOFT,      // 18 sand
    PHYS_IMPACT_SOFT,      // 19 snow
    PHYS_IMPACT_WATER,     // 20 water
    PHYS_IMPACT_WOOD,      // 21 wood
    PHYS_IMPACT_HARD,      // 22 asphalt
    PHYS_IMPACT_GLASS,     // 23 ceramic
    PHYS_IMPACT_HARD,      // 24 plastic
    PHYS_IMPACT_SOFT,      // 25 rubber
    PHYS_IMPACT_SOFT,      // 26 cushion
    PHYS_IMPACT_SOFT,      // 27 fruit
    PHYS_IMPACT_METAL,     // 28 paintedmetal
    PHYS_IMPACT_SOFT,      // 29 player
    PHYS_IMPACT_SOFT,      // 30 tallgrass
};

// Which of two materials shows its effect: the lower number (water first).
const int kEffectPreference[PHYS_SURFACE_TYPE_COUNT] = {
    10000, 4000, 8000, 600, 500, 9000, 900,  350,  100,  9700, 300, 800, 3000, 7000, 200, 550,
    5100,  9500, 700,  125, 0,   5000, 9800, 5550, 5600, 5500, 400, 150, 6000, 350,  300,
};

const float kCrossColour[4] = {1.0f, 0.0f, 0.0f, 1.0f};

bool ValidSurface(int surfaceType)
{
    return surfaceType >= 0 && surfaceType < PHYS_SURFACE_TYPE_COUNT;
}

// The fallback stands in while the setting is unregistered. The values passed by callers repeat
// the registered defaults, so a changed default has to be changed in both places.
float SettingFloat(const Dvar *dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

int SettingInt(const Dvar *dvar, int fallback)
{
    return dvar ? dvar->current.integer : fallback;
}

bool SettingOn(const Dvar *dvar, bool fallback)
{
    return dvar ? dvar->current.enabled : fallback;
}

// The order of the names matters here: "impact_hard_soft" and "impact_soft_hard" are different
// aliases. The longest name the class table can give, "impact_foliage_foliage", fits the buffer
// easily.
SoundAliasList *ClassPairSound(const char *first, const char *second)
{
    char name[64];
    snprintf(name, sizeof(name), "impact_%s_%s", first, second);
    return SND_FindAliasListNoDefault(name);
}

// p (world) relative to a body's centre, and the velocity of that point.
void PointVelocity(const VT_Body *body, const float *p, float *out)
{
    // The offset keeps world axes; row 3 of the transform is the body's position. The spin part of
    // the velocity depends on this offset, so passing p itself would give a wrong speed away from
    // the origin.
    const float r[3] = {p[0] - body->transform[3][0], p[1] - body->transform[3][1], p[2] - body->transform[3][2]};
    VT_PointVelocity(body->linearVelocity, body->angularVelocity, r, out);
}

void TransformPoint(const VT_Transform t, const float *local, float *out)
{
    VT_RotateVector(t, local, out);
    for (int i = 0; i < 3; ++i)
        out[i] += t[3][i];
}

struct Contact
{
    // Closing speed along the normal, positive when the bodies approach.
    float speed;
    Vec3 point;    // world
    Vec3 normal;   // world, from A to B
    // Null as long as speed is 0, so check the speed before using it.
    const VT_Manifold *manifold;
};

// The contact of the pair that closes in fastest (the first on ties), with
// its speed; speed 0 when every contact separates or rests.
Contact StrongestContact(const VT_ContactPair *pair)
{
    // Zeroed, so only a contact with a speed above 0 can replace it, and the strict comparison
    // below keeps the earlier of two equal contacts.
    Contact best = {};
    const VT_Body *a = pair->bodyA, *b = pair->bodyB;
    for (const VT_Manifold *m = pair->currentManifolds; m; m = m->next)
    {
        const float(*pointsB)[4] = VT_ManifoldPointsB(m);
        for (int i = 0; i < m->pointCount; ++i)
        {
            float p[3], va[3], vb[3];
            // B's copy of the point is used for both bodies, so the two velocities are compared at
            // one place in the world.
            TransformPoint(b->transform, pointsB[i], p);
            PointVelocity(a, p, va);
            PointVelocity(b, p, vb);
            const float relative[3] = {va[0] - vb[0], va[1] - vb[1], va[2] - vb[2]};
            // The normal runs from A to B, so A moving along it or B moving against it counts as
            // closing. With normal (1, 0, 0), A at 30 and B at -25 along x, the speed is 30 + 25 =
            // 55, which passes the default limit of 50.
            float speed = VT_Dot3(m->normal, relative);
            if (speed > best.speed)
            {
                best.speed = speed;
                best.point = Vec3{p[0], p[1], p[2]};
                best.normal = Vec3{m->normal[0], m->normal[1], m->normal[2]};
                best.manifold = m;
            }
        }
    }
    return best;
}

// The surface type of the world piece (or object-less body) a contact
// touches: that of the manifold's partner proxy, the one on body B's side.
int PieceSurface(const Contact &contact)
{
    // Needs a contact with a manifold. Phys_PlayImpacts ensures this by going on only when the
    // speed is above a limit that is itself at least 0.
    const VT_Proxy *partner = (const VT_Proxy *)contact.manifold->partnerProxy;
    return partner ? partner->surfaceType : PHYS_SURFACE_METAL;
}

int GeomSurface(const PhysObj *obj)
{
    return obj->geom ? obj->geom->surface_type : PHYS_SURFACE_METAL;
}

// The client game's impact effect of a surface type; null when it has none.
const EffectDef *ImpactEffect(int surfaceType)
{
    return ValidSurface(surfaceType) ? CG_GetImpactView()->impactEffects[surfaceType] : nullptr;
}

// Forward along the contact normal.
void PlayEffect(const EffectDef *effect, const Contact &contact)
{
    Axis3 axis;
    axis[0] = contact.normal;
    Vec3PerpendicularBasis(axis[1], axis[0], axis[2]);
    FX_PlayEffectAt(effect, contact.point, axis, CG_GetImpactView()->time);
}
}   // namespace

PhysImpactClass Phys_ImpactClassOfSurface(int surfaceType)
{
    return ValidSurface(surfaceType) ? kClassOfSurface[surfaceType] : PHYS_IMPACT_METAL;
}

// Packs the triangle of unordered pairs without gaps, and the order of the arguments does not
// matter. Metal 2 and glass 3 give 2 + 3 * 4 / 2 = 8; flesh with itself gives 7 + 7 * 8 / 2 = 35,
// the last slot. Both classes must be valid, as nothing is checked here.
int Phys_ImpactPairIndex(int classA, int classB)
{
    int low = classA < classB ? classA : classB;
    int high = classA < classB ? classB : classA;
    return low + high * (high + 1) / 2;
}

int Phys_ImpactEffectPreference(int surfaceType)
{
    // An unknown type competes as metal, with 7000, although ImpactEffect gives it no effect if it
    // wins.
    return ValidSurface(surfaceType) ? kEffectPreference[surfaceType] : kEffectPreference[PHYS_SURFACE_METAL];
}

void Phys_RegisterImpactDvars()
{
    // The first pointer stands for all eight, which are set together, so a repeated call changes
    // nothing.
    if (phys_impact_intensity_limit)
        return;
    phys_impact_intensity_limit =
        Dvar_RegisterFloat("phys_impact_intensity_limit", 50.0f, 0.0f, FLT_MAX, 0,
                           "Lower limit for the intensity of the impact sounds that the engine triggers.");
    phys_impact_silence_window =
        Dvar_RegisterFloat("phys_impact_silence_window", 0.3f, 0.0f, 10.0f, 0,
                           "The length of the silence window. When a body triggers an impact sound it will not "
                           "trigger new sounds for the duration of this silence window.");
    phys_impact_distance_cutoff =
        Dvar_RegisterFloat("phys_impact_distance_cutoff", 3000.0f, 0.0f, FLT_MAX, 0,
                           "Disable effects that are further than distance_cutoff value. Uses the distance /in "
                           "inches/ to the closes active player.");
    phys_impact_render = Dvar_RegisterBool("phys_impact_render", false, 0, "Render a star at the impact origin.");
    phys_impact_fx = Dvar_RegisterBool("phys_impact_fx", true, 0, "Enable/Disable the physics impact effects.");
    phys_reeval_frequency =
        Dvar_RegisterFloat("phys_reeval_frequency", 5.0f, 0.0f, FLT_MAX, 0,
                           "Controls how often the engine reevalutes the piority of the physics object. If the "
                           "object has low priority /its too far or smth/ we dont play effect.");
    phys_impact_max_pfx_per_frame =
        Dvar_RegisterInt("phys_impact_max_pfx_per_frame", 10, 0, 50, 0,
                         "Maximum number of particle effects spawned on physics object impact. The value is per "
                         "frame.");
    phys_impact_max_sfx_per_frame =
        Dvar_RegisterInt("phys_impact_max_sfx_per_frame", 10, 0, 50, 0,
                         "Maximum number of sound effects spawned on physics objects impact. The value is per "
                         "frame.");
}

void Phys_InitImpactSounds()
{
    // Looked up once and shared by each pair that has no list of its own.
    SoundAliasList *fallback = SND_FindAliasListNoDefault("impact_default");
    if (!fallback)
        fallback = SND_FindAliasListNoDefault("bodyfall_asphalt_large");
    for (int i = 0; i < PHYS_IMPACT_CLASS_COUNT; ++i)
    {
        // Starting at i visits each unordered pair once, which fills all 36 slots. The name with
        // the lower class first is tried first; the swapped one is only a second chance.
        for (int j = i; j < PHYS_IMPACT_CLASS_COUNT; ++j)
        {
            SoundAliasList *list = ClassPairSound(physImpactClassNames[i], physImpactClassNames[j]);
            if (!list)
                list = ClassPairSound(physImpactClassNames[j], physImpactClassNames[i]);
            physImpactSounds[Phys_ImpactPairIndex(i, j)] = list ? list : fallback;
        }
    }
}

void Phys_ObjUpdatePriority(PhysObj *obj)
{
    // The timer must exceed the interval, not just reach it. Until then the near-player bit keeps
    // its last value, so it can lag behind a fast body by up to one interval.
    if (!obj || !obj->body || !(obj->priorityTimer > SettingFloat(phys_reeval_frequency, 5.0f)))
        return;
    obj->priorityTimer = 0.0f;
    const Vec3 &player = CG_GetImpactView()->localPlayerPosition;
    const float *centre = obj->body->transform[3];
    float d[3] = {centre[0] - player.x, centre[1] - player.y, centre[2] - player.z};
    float cutoff = SettingFloat(phys_impact_distance_cutoff, 3000.0f);
    // Comparing squares saves the root. A body exactly at the cutoff counts as far, and with a
    // cutoff of 0 no body is near.
    if (VT_Dot3(d, d) < cutoff * cutoff)
        obj->impactFlags |= PHYS_IMPACT_NEAR_PLAYER;
    else
        obj->impactFlags &= ~PHYS_IMPACT_NEAR_PLAYER;
}

void Phys_PlayImpacts()
{
    VT_World *world = VT_GetWorld();
    if (!world || !SettingOn(phys_impact_fx, true))
        return;
    const float silence = SettingFloat(phys_impact_silence_window, 0.3f);
    const float limit = SettingFloat(phys_impact_intensity_limit, 50.0f);
    const int maxSounds = SettingInt(phys_impact_max_sfx_per_frame, 10);
    const int maxEffects = SettingInt(phys_impact_max_pfx_per_frame, 10);
    // Both counts start again on each call, so the caps hold for one pass, and pairs early in the
    // live list get served first.
    int sounds = 0, effects = 0;
    for (VT_ContactPair *pair = (VT_ContactPair *)world->contactPairs.liveHead; pair;
         pair = (VT_ContactPair *)pair->poolLinks.next)
    {
        VT_Body *bodyA = pair->bodyA, *bodyB = pair->bodyB;
        if (!bodyA || !bodyB)
            continue;
        // Only body A's object is asked whether it may sound.
        PhysObj *objA = (PhysObj *)bodyA->hostObject;
        // These cheap tests come before the contact search. A timer equal to the silence window is
        // still silent, so even a window of 0 blocks an object whose timer was just reset.
        if (!objA || !(objA->impactTimer > silence) || !(objA->impactFlags & PHYS_IMPACT_NEAR_PLAYER))
            continue;
        Contact contact = StrongestContact(pair);
        if (!(contact.speed > limit))
            continue;
        // Restarted before the flesh test and the caps, so an impact that ends up playing nothing
        // still opens a silence window. It also keeps later pairs in this pass from sounding with
        // the same object as body A.
        objA->impactTimer = 0.0f;

        int a = GeomSurface(objA);
        int b;
        if (bodyB->flags & VT_BODY_WORLD)
        {
            b = PieceSurface(contact);
        }
        else
        {
            // Flesh sounds only against the world.
            if (a == PHYS_SURFACE_FLESH)
                continue;
            if (PhysObj *objB = (PhysObj *)bodyB->hostObject)
            {
                // The partner goes silent too, so its own pairs as body A are skipped later in
                // this pass.
                objB->impactTimer = 0.0f;
                b = GeomSurface(objB);
            }
            else
            {
                b = PieceSurface(contact);
            }
        }

        // Drawn before the caps are looked at, so the cross also marks impacts that play neither
        // sound nor effect.
        if (SettingOn(phys_impact_render, false))
            CG_DebugCross(contact.point, PHYS_IMPACT_CROSS_FRAMES, kCrossColour);

        if (sounds < maxSounds)
        {
            // Wood against concrete becomes classes 5 and 0, so slot 0 + 5 * 6 / 2 = 15.
            int index = Phys_ImpactPairIndex(Phys_ImpactClassOfSurface(a), Phys_ImpactClassOfSurface(b));
            if (SoundAliasList *list = physImpactSounds[index])
            {
                // Counted only when there is a list to play, so pairs without a sound do not use
                // up the cap.
                ++sounds;
                CG_PlaySoundAlias(list, 0, PHYS_IMPACT_WORLD_ENTITY, contact.point);
            }
        }

        if (effects < maxEffects)
        {
            // Wood (5000) against concrete (9000) shows the wood effect. On a tie, such as flesh
            // and player at 350, A's material is taken. If the chosen type has no effect, the
            // other one is not tried.
            int type = Phys_ImpactEffectPreference(b) < Phys_ImpactEffectPreference(a) ? b : a;
            if (const EffectDef *effect = ImpactEffect(type))
            {
                ++effects;
                PlayEffect(effect, contact);
            }
        }
    }
}
