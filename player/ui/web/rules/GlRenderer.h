#pragma once

#include <string>

namespace Sonvia::Web {

// What the machine's OpenGL renderer means for the web views: WebKit draws
// its pages through GL, which a software renderer (Mesa's llvmpipe, softpipe
// or swrast) does on the processor, whole cores of it while a page moves.
class GlRenderer {
public:
    // True for a software renderer's name (GL_RENDERER, any letter case) and
    // for none at all (no GL).
    static bool IsSoftware(const std::string& renderer);
};

}  // namespace Sonvia::Web
