// Images whose pixel data a zone deferred. No image keeps pending data
// until the image loader exists, so nothing is loaded here.
#include "renderer/renderer.h"

int R_LoadDelayedImage(GfxImage *, int (*)(const char *, int *))
{
    return 0;
}
