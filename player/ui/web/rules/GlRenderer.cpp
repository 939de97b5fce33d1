/*
 * Recognises software renderers by known names anywhere in the lowered text, so details around a
 * name do not matter.
 */
#include "GlRenderer.h"

#include <algorithm>
#include <cctype>

namespace Sonvia::Web {

bool GlRenderer::IsSoftware(const std::string& renderer)
{
    std::string name = renderer;
    // The lambda takes an unsigned char because std::tolower is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name.find_first_not_of(" \t") == std::string::npos)
        return true;
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (name.find(software) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace Sonvia::Web
