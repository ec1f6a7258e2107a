// The renderer's side of a zone load: a pass's vertex declaration and each
// shader's program become device objects (images: image/r_image_zone.cpp).
// Without a device nothing is created: the shader fields are cleared and the
// declaration's device slots emptied.
#include "renderer/renderer.h"

#include <string.h>

#include "database/database.h"
#include "renderer/image/r_image_local.h"

namespace
{
void (*rg_zoneLoadObserver)(RZoneLoadCall call, const void *record);

// Offsets of the zone records the hooks receive.
constexpr int SHADER_DEVICE = 4;
constexpr int PASS_VERTEX_DECL = 0;
constexpr int DECL_LOADED = 2;
constexpr int DECL_DEVICE_SLOTS = 36;       // 17 device declarations, one per vertex-shader kind
constexpr int DECL_DEVICE_SLOT_COUNT = 17;

void R_ClearShader(void *shader)
{
    memset((char *)shader + SHADER_DEVICE, 0, 4);
}
} // namespace

void R_TellZoneLoad(RZoneLoadCall call, const void *record)
{
    if (rg_zoneLoadObserver)
        rg_zoneLoadObserver(call, record);
}

void R_SetZoneLoadObserver(void (*observer)(RZoneLoadCall call, const void *record))
{
    rg_zoneLoadObserver = observer;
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
