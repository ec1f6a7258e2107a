// Config-string registries: models, localized strings, materials, effects,
// shell shocks, tags and sound aliases are known to clients by their slot in
// a range of the server's config strings. Slot 0 of every range means none.
#pragma once

struct XModel;

enum
{
    CS_HINT_STRINGS = 333,   // the hint strings of use triggers; here slot 0 is a string as well
    TRIGGER_MAX_HINT_STRINGS = 48,
    CS_LOCALIZED_STRINGS = 381,
    MAX_LOCALIZED_STRINGS = 1023,
    CS_FIRST_CASE_FOLDED = 1413,   // names of ranges from here on compare without case
    CS_MODELS = 1422,
    MAX_MODELS = 512,
    CS_SOUND_ALIASES = 1934,
    MAX_SOUND_ALIASES = 256,
    SOUND_ALIAS_PERMANENT_COUNT = 64,   // slots 1..63; the transient ring holds 64..255
    SOUND_RING_MAX_LIVE = 96,
    CS_EFFECTS = 2190,
    MAX_EFFECTS = 196,
    CS_SHELLSHOCKS = 2642,
    MAX_SHELLSHOCKS = 16,
    CS_MATERIALS = 2690,
    MAX_MATERIALS = 128,
    CS_TAGS = 2850,
    MAX_TAGS = 32,
};

// The slot (1..max-1) of the name in the range from first, or 0. Without
// create a missing name is the script error "<kindName> "<name>" not
// precached" when kindName is given; a full range is a drop error.
int G_FindConfigstringIndex(const char *name, int first, int max, bool create, const char *kindName);

int G_LocalizedStringIndex(const char *name);
int G_ModelIndex(const char *name);
int G_MaterialIndex(const char *name);
int G_EffectIndex(const char *name);
int G_ShellShockIndex(const char *name);
int G_TagIndex(const char *name);
int G_SoundAliasIndexPermanent(const char *name);
int G_SoundAliasIndexTransient(const char *name);

// Whether model slot index holds the model of that name.
bool G_ModelIndexIsNamed(int index, const char *name);
// The level's model table: the model registered at a slot, null for none.
XModel *G_GetModel(int index);
// Whether the model registered at a slot under that name is absent: the
// database holds only its default model, or the loaded model is the stand-in
// made for a missing file.
bool G_ModelIsDefault(int index, const char *name);
// The model slot index stands for the named model from now on (its config
// string keeps the name it was registered with).
void G_OverrideModel(int index, const char *name);
// Empties the level's model table (a new level).
void G_ClearModelTable();

// The script string that mirrors config string index (its lower-case form
// from CS_FIRST_CASE_FOLDED on), 0 when the config string is empty.
unsigned G_ConfigstringScriptString(int index);
