// Placeholder until text is rasterised.
#include "platform/text_raster.h"

bool text_raster(const char*, int, text_bitmap* out)
{
    *out = text_bitmap{};
    return false;
}
