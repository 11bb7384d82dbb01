// An effect shader from an effect file, handed out by the shader factory through the effect
// library, draws its expected image on the OpenGL device: a one-pass technique with an HLSL
// vertex program fed by the renderer's world-view-projection and a pixel program writing a
// constant colour from a parameter of the effect.
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/tests/DX9TestSupport.h"
#include "engine/dx9/tests/GLDrawTestSupport.h"
#include "engine/shaders/tests/ShaderDrawingTest.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/ShaderFactory.h"
#include "engine/main/ViewFrustum.h"
#include "engine/shaders/NiD3DXEffectShader.h"
#include "engine/shaders/NiD3DXEffectShaderLib.h"
#include "platform/d3d9/OpenGLDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace platform;

namespace
{
// One technique with one pass. The position is multiplied as a row vector, on the left of the
// matrix. Depth test and culling are off, so neither the depth buffer nor the winding of the quad
// can hide it, and the default of Colour, opaque green, is what the test looks for.
const char kSolidFx[] = "float4x4 WorldViewProj : WORLDVIEWPROJECTION;\n"
                        "float4 Colour = {0.0, 1.0, 0.0, 1.0};\n"
                        "float4 MainVS(float4 pos : POSITION) : POSITION\n"
                        "{ return mul(pos, WorldViewProj); }\n"
                        "float4 MainPS() : COLOR\n"
                        "{ return Colour; }\n"
                        "technique Solid\n"
                        "{\n"
                        "    pass P0\n"
                        "    {\n"
                        "        ZEnable = false;\n"
                        "        CullMode = None;\n"
                        "        VertexShader = compile vs_2_0 MainVS();\n"
                        "        PixelShader = compile ps_2_0 MainPS();\n"
                        "    }\n"
                        "}\n";

using shadertest::WriteText;

// Adapts the effect library's create function to the callback signature of the shader factory: the
// first argument is dropped and the rest is passed on unchanged.
bool CreateLibrary(const char*, NiRenderer* pkRenderer, uint32_t uiCount,
                   const char* const* ppcFolders, bool bRecurse, ShaderLibraryBase** ppkLibrary)
{
    return NiD3DXEffectShaderLibClassCreate(pkRenderer, uiCount, ppcFolders, bRecurse, ppkLibrary);
}

// A quad of side 2 at the origin in the z = 0 plane, as two triangles.
NiTriShapeData* MakeQuad()
{
    auto* pkVerts = new NiPoint3[4]{NiPoint3(-1, -1, 0), NiPoint3(-1, 1, 0), NiPoint3(1, -1, 0),
                                    NiPoint3(1, 1, 0)};
    // The triangles 0, 1, 2 and 2, 1, 3 share the diagonal from vertex 1 to vertex 2 and have the
    // same winding; together they fill the square without overlap.
    return new NiTriShapeData(4, pkVerts, nullptr, nullptr, nullptr, 0, 0, 2,
                              new uint16_t[6]{0, 1, 2, 2, 1, 3});
}

// Brackets the test with the start and shutdown of the effect library and lets go of the shape
// while the renderer still exists.
class EffectDrawing : public shadertest::DrawingTest
{
protected:
    void BeforeRenderer() override { NiD3DXEffectShaderLibInitialize(); }
    void BeforeShutdown() override
    {
        // A failed ASSERT leaves the test body at once, possibly between BeginFrame and EndFrame,
        // so an open frame is closed here.
        if (renderer && renderer->IsFrameOpen())
            renderer->EndFrame();
        // The shape is a fixture member and would otherwise live until the fixture is destroyed,
        // after the library shutdown. It is null when the test stopped before creating it.
        if (shape)
            shape->SetShader(nullptr);
        shape = nullptr;
    }
    void AfterLibraries() override { NiD3DXEffectShaderLibShutdown(); }

    NiPointer<NiTriShape> shape;
};
} // namespace

TEST_F(EffectDrawing, ALibraryEffectShaderDrawsItsImage)
{
    // The file must be on disk before the library is registered, since that step loads the folder.
    WriteText(folder + "/Solid.fx", kSolidFx);
    ShaderFactory* pkFactory = ShaderFactory::GetInstance();
    ASSERT_NE(pkFactory, nullptr);
    // The callback is set first because registering the library goes through it to create the
    // library.
    ASSERT_TRUE(ShaderFactory::SetClassCreateCallback(&CreateLibrary));
    const char* const apcFolders[] = {folder.c_str()};
    ASSERT_TRUE(LoadAndRegisterShaderLibrary("NiD3DXEffectShaderLib", 1, apcFolders, false));
    NiPointer<NiShader> spFound = pkFactory->RetrieveShader("Solid", 0, true);
    ASSERT_NE(spFound, nullptr);
    // The checked cast gives null for a shader of another class, so the test stops at the
    // assertion below instead of calling Initialize on the wrong type.
    NiD3DXEffectShader* pkShader =
        NiDynamicCast(NiD3DXEffectShader, static_cast<NiShader*>(spFound));
    ASSERT_NE(pkShader, nullptr);
    ASSERT_TRUE(pkShader->Initialize(renderer));

    // Seen from 10 units away through a frustum of half-width 0.5 at distance 1, the quad
    // covers the middle fifth of the target.
    renderer->SetBackgroundColor(NiColor(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(dx9test::LookAtQuad(*renderer));
    shape = new NiTriShape(MakeQuad());
    // Brings the world transform up to date before the shape is drawn.
    shape->Update(0.0f);
    shape->SetShader(pkShader);
    // An empty property state: the depth and culling settings come from the pass of the effect.
    NiPointer<RenderPropertyState> spState = new RenderPropertyState;
    ASSERT_TRUE(renderer->BeginFrame());
    ASSERT_TRUE(
        renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER));
    renderer->SetCurrentPropertyState(spState);
    renderer->SetCurrentEffectState(nullptr);
    renderer->DoRenderShape(shape);
    renderer->EndFrame();

    NiPixelDataPtr spShot = renderer->TakeScreenShot(nullptr);
    ASSERT_NE(spShot, nullptr);
    // The pixel checks below count on four bytes per pixel.
    ASSERT_EQ(spShot->GetPixelStride(), 4u);
    const uint32_t uiWidth = spShot->GetWidth(0), uiHeight = spShot->GetHeight(0);
    auto Pixel = [&](uint32_t x, uint32_t y) { return dx9test::ShotPixel(*spShot, x, y); };
    // In these values green sits in bits 8 to 15 and blue in the lowest byte, so the quad reads
    // 0x0000FF00 and the background 0x000000FF.
    EXPECT_EQ(Pixel(uiWidth / 2, uiHeight / 2), 0x0000FF00u) << "the quad";
    EXPECT_EQ(Pixel(2, 2), 0x000000FFu) << "the background";
    // At 10 units the view is 5 units wide to each side, so the quad spans 0.4 to 0.6 of the
    // width. This probe lies at 0.7, clear of the edge, and fails if the quad is drawn too large.
    EXPECT_EQ(Pixel(uiWidth / 2 + uiWidth / 5, uiHeight / 2), 0x000000FFu) << "beside the quad";
}
