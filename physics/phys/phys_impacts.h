// Impact sounds and effects: when bodies hit something hard enough, a sound
// chosen by the two materials and an effect at the contact point, limited by
// a per-body silence window, a per-body near-the-player flag refreshed every
// few seconds and per-pass caps. Included through physics/physics.h.
#pragma once

struct Dvar;
struct PhysObj;
struct SoundAliasList;

enum PhysImpactClass
{
    PHYS_IMPACT_HARD,
    PHYS_IMPACT_SOFT,
    PHYS_IMPACT_METAL,
    PHYS_IMPACT_GLASS,
    PHYS_IMPACT_WATER,
    PHYS_IMPACT_WOOD,
    PHYS_IMPACT_FOLIAGE,
    PHYS_IMPACT_FLESH,
    PHYS_IMPACT_CLASS_COUNT,
};

enum
{
    PHYS_IMPACT_SOUND_PAIRS = PHYS_IMPACT_CLASS_COUNT * (PHYS_IMPACT_CLASS_COUNT + 1) / 2,   // 36
    PHYS_IMPACT_NEAR_PLAYER = 0x1,   // impactFlags: the body is near the local player
    PHYS_IMPACT_WORLD_ENTITY = 1022,
    PHYS_IMPACT_CROSS_FRAMES = 5,
    PHYS_SURFACE_FLESH = 7,
    PHYS_SURFACE_METAL = 13,
};

// The names of the classes, as in the alias names ("hard" ... "flesh").
extern const char *const physImpactClassNames[PHYS_IMPACT_CLASS_COUNT];
// One alias list per unordered pair of classes, at Phys_ImpactPairIndex.
extern SoundAliasList *physImpactSounds[PHYS_IMPACT_SOUND_PAIRS];

extern const Dvar *phys_impact_intensity_limit;
extern const Dvar *phys_impact_silence_window;
extern const Dvar *phys_impact_distance_cutoff;
extern const Dvar *phys_impact_render;
extern const Dvar *phys_impact_fx;
extern const Dvar *phys_reeval_frequency;
extern const Dvar *phys_impact_max_pfx_per_frame;
extern const Dvar *phys_impact_max_sfx_per_frame;

// A surface type's impact class; a type outside 0 to 30 counts as metal, the
// physics default.
PhysImpactClass Phys_ImpactClassOfSurface(int surfaceType);
// min + max * (max + 1) / 2 of the two classes.
int Phys_ImpactPairIndex(int classA, int classB);
// The effect preference of a surface type: the lower number wins.
int Phys_ImpactEffectPreference(int surfaceType);

// The eight impact settings; once.
void Phys_RegisterImpactDvars();
// Rebuilds physImpactSounds from the alias lists loaded now.
void Phys_InitImpactSounds();
// Every "phys_reeval_frequency" seconds: whether the body is within
// "phys_impact_distance_cutoff" of the local player.
void Phys_ObjUpdatePriority(PhysObj *obj);
// The sounds and effects of the touching pairs of this collision pass.
void Phys_PlayImpacts();
