/*
 * Keeps the process-wide format code that Create and LoadImageFrom give new surfaces.
 */
#include "graphics/pixel_format.h"

namespace graphics {

namespace {
int g_display_format = kPlatformFormat;
}

int DisplayFormat() { return g_display_format; }
void SetDisplayFormat(int format) { g_display_format = format; }

}  // namespace graphics
