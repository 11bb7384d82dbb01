// A pass with an HLSL vertex program and an assembled pixel program, fed by constant maps (the
// renderer's world-view-projection and a constant colour), draws on the OpenGL device.
#include "engine/dx9/NiD3DPixelConstantMap.h"
#include "engine/dx9/NiD3DPixelShader.h"
#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiD3DShaderProgramFactory.h"
#include "engine/dx9/NiD3DVertexConstantMap.h"
#include "engine/dx9/NiD3DVertexShader.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9ShaderConstantCache.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/SpatialTransform.h"
#include "engine/main/ViewFrustum.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/OpenGLDevice.h"

#include "BufferTestSupport.h"
#include "DX9TestSupport.h"
#include "GLDrawTestSupport.h"

#include <cstring>

using namespace platform;
typedef NiD3DShaderConstantMapEntry Entry;

namespace
{
// The position stands on the left of mul and is therefore a row vector. The program outputs no
// colour, so what appears on screen comes from the pixel program alone.
const char kVertexHLSL[] = "float4x4 WorldViewProj;\n"
                           "float4 main(float4 p : POSITION) : POSITION\n"
                           "{ return mul(p, WorldViewProj); }\n";
// Reads constant register c2, so the pixel map's entry must be placed at register 2 for the colour
// to arrive.
const char kPixelAsm[] = "ps_2_0\nmov oC0, c2\n";

class ProgramDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        renderer = dx9test::CreateSmallRenderer();
        ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
    }
    void TearDown() override
    {
        // Goes in the reverse order of SetUp: the renderer is let go before the library and the
        // default properties it was created on top of.
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
    }

    // Built before SetUp and destroyed after TearDown, so the driver outlives the renderer that
    // draws through it.
    platform::OpenGLDriver driver{platform::OpenGLPresentation::Headless};
    NiDX9RendererPtr renderer;
};
} // namespace

TEST_F(ProgramDrawing, ConstantMapsFeedAnHLSLVertexAndAnAssembledPixelProgram)
{
    // The size leaves out the literal's terminator, so the compiler is given just the program
    // text.
    NiD3DVertexShaderPtr spVertex = NiD3DShaderProgramFactory::CreateVertexShaderFromBuffer(
        kVertexHLSL, sizeof(kVertexHLSL) - 1, "quad.hlsl", "quad_vs", nullptr, "vs_2_0", nullptr, 0,
        false);
    ASSERT_NE(spVertex, nullptr);
    NiD3DPixelShaderPtr spPixel = NiD3DShaderProgramFactory::CreatePixelShaderFromBuffer(
        kPixelAsm, sizeof(kPixelAsm) - 1, "quad.psh", "quad_ps", nullptr, nullptr);
    ASSERT_NE(spPixel, nullptr);

    NiPointer<NiD3DVertexConstantMap> spVertexMap = new NiD3DVertexConstantMap(renderer);
    ASSERT_EQ(spVertexMap->AddEntry("WorldViewProj", Entry::SCME_MAP_DEFINED, 0, 0, 0,
                                    "WorldViewProj", 0, 0, nullptr, false),
              0u);
    NiPointer<NiD3DPixelConstantMap> spPixelMap = new NiD3DPixelConstantMap(renderer);
    const float afGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // The 2 matches c2 in kPixelAsm, and 16 is the size of afGreen in bytes, four floats of 4.
    ASSERT_EQ(spPixelMap->AddEntry("Colour", Entry::SCME_MAP_CONSTANT, 0, 2, 0, nullptr, 16, 4,
                                   afGreen, true),
              0u);
    NiD3DShaderPassPtr spPass = NiD3DShaderPass::AcquirePass();
    // AcquirePass hands over a reference and spPass has taken its own, so the first is given back;
    // otherwise the pass would never be freed.
    spPass->DecRefCount();
    spPass->SetVertexShader(spVertex);
    spPass->SetPixelShader(spPixel);
    spPass->SetVertexConstantMap(spVertexMap);
    spPass->SetPixelConstantMap(spPixelMap);

    NiPixelDataPtr spShot;
    dx9test::DrawQuadThroughPass(*renderer, *spPass, spShot);
    // A failed ASSERT inside the helper returns from the helper only, so the test has to stop
    // itself before it uses spShot.
    if (HasFatalFailure())
        return;
    ASSERT_NE(spShot, nullptr);
    ASSERT_EQ(spShot->GetPixelStride(), 4u);
    const uint32_t uiWidth = spShot->GetWidth(0), uiHeight = spShot->GetHeight(0);
    auto Pixel = [&](uint32_t x, uint32_t y) { return dx9test::ShotPixel(*spShot, x, y); };
    // Green is 0x0000FF00: the top byte is zero although afGreen has an alpha of 1.
    EXPECT_EQ(Pixel(uiWidth / 2, uiHeight / 2), 0x0000FF00u) << "the quad";
    // The samples bracket the quad's edge. In a shot 200 pixels wide they lie at x = 100 and 110
    // inside the quad and at x = 140 outside it.
    EXPECT_EQ(Pixel(uiWidth / 2 + uiWidth / 20, uiHeight / 2 - uiHeight / 20), 0x0000FF00u);
    EXPECT_EQ(Pixel(2, 2), 0x000000FFu) << "the background";
    EXPECT_EQ(Pixel(uiWidth / 2 + uiWidth / 5, uiHeight / 2), 0x000000FFu) << "beside the quad";
    spPass->SetVertexShader(nullptr);
    spPass->SetPixelShader(nullptr);
}
