// The technique types: how technique-set files label them, how the call log
// names them, and which of them this build loads from technique-set files.
#include <string.h>

#include "renderer/material/r_techset_local.h"

namespace
{
// A row ties a type's file label and log name to its loaded flag. The functions below read the
// table in two directions: parsing goes from label to index, logging and loading from index to
// name or flag.
struct TechniqueTypeInfo
{
    const char *label;              // quotes included, as a technique-set file writes it
    const char *logName;
    // False does not make the label unknown; it just cannot cause a technique to be registered by
    // itself. "case texture" alone is parsed and skipped, while "case texture" and "unlit" on one
    // entry both get the technique.
    bool loaded;
};

// The index into this table is the technique type, so the rows must stand in the order of the
// TECHNIQUE_ constants. A row moved or inserted without its constant shifts the labels, log names
// and flags after it. A new type needs a row here too: the label search hands each label up to
// TECHNIQUE_COUNT to strcmp, which needs a non-null string.
const TechniqueTypeInfo kTechniqueTypes[TECHNIQUE_COUNT] = {
    {"\"depth prepass\"", "TECHNIQUE_DEPTH_PREPASS", true},
    {"\"build floatz\"", "TECHNIQUE_BUILD_FLOAT_Z", true},
    {"\"build shadowmap depth\"", "TECHNIQUE_BUILD_SHADOWMAP_DEPTH", true},
    {"\"build shadowmap color\"", "TECHNIQUE_BUILD_SHADOWMAP_COLOR", true},
    {"\"unlit\"", "TECHNIQUE_UNLIT", true},
    {"\"emissive\"", "TECHNIQUE_EMISSIVE", true},
    {"\"emissive shadow\"", "TECHNIQUE_EMISSIVE_SHADOW", true},
    {"\"emissive reflected\"", "TECHNIQUE_EMISSIVE_REFLECTED", true},
    {"\"lit\"", "TECHNIQUE_LIT", true},
    {"\"lit fade\"", "TECHNIQUE_LIT_FADE", true},
    {"\"lit sun\"", "TECHNIQUE_LIT_SUN", true},
    {"\"lit sun fade\"", "TECHNIQUE_LIT_SUN_FADE", true},
    {"\"lit sun shadow\"", "TECHNIQUE_LIT_SUN_SHADOW", true},
    {"\"lit sun shadow fade\"", "TECHNIQUE_LIT_SUN_SHADOW_FADE", true},
    {"\"lit spot\"", "TECHNIQUE_LIT_SPOT", true},
    {"\"lit spot fade\"", "TECHNIQUE_LIT_SPOT_FADE", true},
    {"\"lit spot shadow\"", "TECHNIQUE_LIT_SPOT_SHADOW", true},
    {"\"lit spot shadow fade\"", "TECHNIQUE_LIT_SPOT_SHADOW_FADE", true},
    {"\"lit omni\"", "TECHNIQUE_LIT_OMNI", true},
    {"\"lit omni fade\"", "TECHNIQUE_LIT_OMNI_FADE", true},
    {"\"lit omni shadow\"", "TECHNIQUE_LIT_OMNI_SHADOW", true},
    {"\"lit omni shadow fade\"", "TECHNIQUE_LIT_OMNI_SHADOW_FADE", true},
    {"\"lit charred\"", "TECHNIQUE_LIT_CHARRED", true},
    {"\"lit fade charred\"", "TECHNIQUE_LIT_FADE_CHARRED", true},
    {"\"lit sun charred\"", "TECHNIQUE_LIT_SUN_CHARRED", true},
    {"\"lit sun fade charred\"", "TECHNIQUE_LIT_SUN_FADE_CHARRED", true},
    {"\"lit sun shadow charred\"", "TECHNIQUE_LIT_SUN_SHADOW_CHARRED", true},
    {"\"lit sun shadow fade charred\"", "TECHNIQUE_LIT_SUN_SHADOW_FADE_CHARRED", true},
    {"\"lit spot charred\"", "TECHNIQUE_LIT_SPOT_CHARRED", true},
    {"\"lit spot fade charred\"", "TECHNIQUE_LIT_SPOT_FADE_CHARRED", true},
    {"\"lit spot shadow charred\"", "TECHNIQUE_LIT_SPOT_SHADOW_CHARRED", true},
    {"\"lit spot shadow fade charred\"", "TECHNIQUE_LIT_SPOT_SHADOW_FADE_CHARRED", true},
    {"\"lit omni charred\"", "TECHNIQUE_LIT_OMNI_CHARRED", true},
    {"\"lit omni fade charred\"", "TECHNIQUE_LIT_OMNI_FADE_CHARRED", true},
    {"\"lit omni shadow charred\"", "TECHNIQUE_LIT_OMNI_SHADOW_CHARRED", true},
    {"\"lit omni shadow fade charred\"", "TECHNIQUE_LIT_OMNI_SHADOW_FADE_CHARRED", true},
    {"\"lit instanced\"", "TECHNIQUE_LIT_INSTANCED", true},
    {"\"lit instanced sun\"", "TECHNIQUE_LIT_INSTANCED_SUN", true},
    {"\"lit instanced sun shadow\"", "TECHNIQUE_LIT_INSTANCED_SUN_SHADOW", true},
    {"\"lit instanced spot\"", "TECHNIQUE_LIT_INSTANCED_SPOT", true},
    {"\"lit instanced spot shadow\"", "TECHNIQUE_LIT_INSTANCED_SPOT_SHADOW", true},
    {"\"lit instanced omni\"", "TECHNIQUE_LIT_INSTANCED_OMNI", true},
    {"\"lit instanced omni shadow\"", "TECHNIQUE_LIT_INSTANCED_OMNI_SHADOW", true},
    {"\"light spot\"", "TECHNIQUE_LIGHT_SPOT", true},
    {"\"light omni\"", "TECHNIQUE_LIGHT_OMNI", true},
    {"\"light spot shadow\"", "TECHNIQUE_LIGHT_SPOT_SHADOW", true},
    {"\"light spot charred\"", "TECHNIQUE_LIGHT_SPOT_CHARRED", true},
    {"\"light omni charred\"", "TECHNIQUE_LIGHT_OMNI_CHARRED", true},
    {"\"light spot shadow charred\"", "TECHNIQUE_LIGHT_SPOT_SHADOW_CHARRED", true},
    {"\"fakelight normal\"", "TECHNIQUE_FAKELIGHT_NORMAL", false},
    {"\"fakelight view\"", "TECHNIQUE_FAKELIGHT_VIEW", false},
    {"\"sunlight preview\"", "TECHNIQUE_SUNLIGHT_PREVIEW", false},
    {"\"case texture\"", "TECHNIQUE_CASE_TEXTURE", false},
    {"\"solid wireframe\"", "TECHNIQUE_WIREFRAME_SOLID", true},
    {"\"shaded wireframe\"", "TECHNIQUE_WIREFRAME_SHADED", false},
    {"\"shadowcookie caster\"", "TECHNIQUE_SHADOWCOOKIE_CASTER", true},
    {"\"shadowcookie receiver\"", "TECHNIQUE_SHADOWCOOKIE_RECEIVER", true},
    {"\"debug bumpmap\"", "TECHNIQUE_DEBUG_BUMPMAP", true},
    {"\"debug bumpmap instanced\"", "TECHNIQUE_DEBUG_BUMPMAP_INSTANCED", true},
};
} // namespace

// TECHNIQUE_COUNT stands for not found, so a caller has to compare before using the result as an
// index. The label for unlit must arrive as seven characters, quotes included; without them it is
// not found.
int Material_TechniqueTypeForLabel(const char *label)
{
    if (!label)
        return TECHNIQUE_COUNT;
    for (int techType = 0; techType < TECHNIQUE_COUNT; ++techType)
    {
        // The comparison is exact, so a different case or an extra space inside the quotes is a
        // miss. If two rows shared a label, the lower index would win.
        if (strcmp(kTechniqueTypes[techType].label, label) == 0)
            return techType;
    }
    return TECHNIQUE_COUNT;
}

const char *Material_TechniqueTypeLogName(int techType)
{
    // Out-of-range values get printable text as well, so a not-found result from
    // Material_TechniqueTypeForLabel can be passed straight in: TECHNIQUE_COUNT fails the upper
    // bound and yields its own name.
    if (techType < 0 || techType >= TECHNIQUE_COUNT)
        return "TECHNIQUE_COUNT";
    return kTechniqueTypes[techType].logName;
}

bool Material_IsTechniqueTypeLoaded(int techType)
{
    // The range tests come first and && stops at the first false, so the table is not read for a
    // negative index or for TECHNIQUE_COUNT; both count as not loaded.
    return techType >= 0 && techType < TECHNIQUE_COUNT && kTechniqueTypes[techType].loaded;
}
