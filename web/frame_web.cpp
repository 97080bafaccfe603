// The demo's notice of a new picture to the page: Module.onFrame, when the worker set one.
#include <emscripten.h>

#include "web/glyphon_web.h"

EM_JS(void, notify_frame, (int image), {
    if (Module.onFrame)
        Module.onFrame(image);
});
