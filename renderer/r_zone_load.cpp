// The renderer's side of a zone load: an image's load definition becomes its
// texture, a pass's vertex declaration and each shader's program become
// device objects. Without a device nothing is created: the texture and
// shader fields are cleared and the declaration's device slots emptied; the
// image's bytes still count for the load's progress.
#include "renderer/renderer.h"

#include <string.h>

#include "database/database.h"

namespace
{
void (*rg_zoneLoadObserver)(RZoneLoadCall call, const void *record);

// Offsets of the zone records the hooks receive.
constexpr int IMAGE_TEXTURE = 4;            // the load definition until the texture replaces it
constexpr int LOAD_DEF_DATA_SIZE = 12;
constexpr int SHADER_DEVICE = 4;
constexpr int PASS_VERTEX_DECL = 0;
constexpr int DECL_LOADED = 2;
constexpr int DECL_DEVICE_SLOTS = 36;       // 17 device declarations, one per vertex-shader kind
constexpr int DECL_DEVICE_SLOT_COUNT = 17;

void R_TellZoneLoad(RZoneLoadCall call, const void *record)
{
    if (rg_zoneLoadObserver)
        rg_zoneLoadObserver(call, record);
}

void R_ClearShader(void *shader)
{
    memset((char *)shader + SHADER_DEVICE, 0, 4);
}
} // namespace

void R_SetZoneLoadObserver(void (*observer)(RZoneLoadCall call, const void *record))
{
    rg_zoneLoadObserver = observer;
}

void R_CreateImageFromZone(GfxImage *image)
{
    R_TellZoneLoad(R_ZONE_LOAD_IMAGE, image);
    char *field = (char *)image + IMAGE_TEXTURE;
    const char *loadDef;
    memcpy(&loadDef, field, 4);
    int32_t bytes = 0;
    if (loadDef)
        memcpy(&bytes, loadDef + LOAD_DEF_DATA_SIZE, 4);
    memset(field, 0, 4);
    if (bytes > 0)
        DB_AddExternalProgress(bytes);
}

void R_CreateVertexShaderFromZone(MaterialVertexShader *shader)
{
    R_TellZoneLoad(R_ZONE_LOAD_VERTEX_SHADER, shader);
    R_ClearShader(shader);
}

void R_CreatePixelShaderFromZone(MaterialPixelShader *shader)
{
    R_TellZoneLoad(R_ZONE_LOAD_PIXEL_SHADER, shader);
    R_ClearShader(shader);
}

void R_CreateVertexDeclFromZone(MaterialPass *pass)
{
    R_TellZoneLoad(R_ZONE_LOAD_VERTEX_DECL, pass);
    char *decl;
    memcpy(&decl, (char *)pass + PASS_VERTEX_DECL, 4);
    if (!decl)
        return;
    memset(decl + DECL_DEVICE_SLOTS, 0, 4 * DECL_DEVICE_SLOT_COUNT);
    decl[DECL_LOADED] = 1;
}
