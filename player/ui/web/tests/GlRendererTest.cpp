/*
 * Runs a table of GL renderer names through GlRenderer::IsSoftware. Empty or blank text counts as
 * software, and letter case does not matter. The word LLVM alone must not decide: one GPU's name
 * contains "LLVM 15.0.6" just as llvmpipe's does.
 */
#include "GlRenderer.h"

#include <gtest/gtest.h>

namespace Sonvia::Web {
namespace {

TEST(GlRendererTest, SoftwareRenderersAndNoGlAreToldFromGpus)
{
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"LLVMPIPE (LLVM 11.0.1, 128 bits)", true},
        {"softpipe", true},
        {"Gallium 0.4 on softpipe", true},
        {"swrast", true},
        {"Software Rasterizer", true},
        {"", true},
        {"  ", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"virgl (Red Hat)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.software, GlRenderer::IsSoftware(c.renderer)) << '"' << c.renderer << '"';
}

}  // namespace
}  // namespace Sonvia::Web
