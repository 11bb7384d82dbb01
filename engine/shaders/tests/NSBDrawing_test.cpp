// A binary shader from a ".NSB" file, handed out by the shader factory through the binary
// shader library, draws its expected image on the OpenGL device: its HLSL vertex program and
// assembled pixel program come from program files named in the description, fed by the
// description's constant maps.
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiD3DShaderProgramFactory.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9ShaderConstantCache.h"
#include "engine/dx9/tests/BufferTestSupport.h"
#include "engine/dx9/tests/DX9TestSupport.h"
#include "engine/dx9/tests/GLDrawTestSupport.h"
#include "engine/shaders/tests/ShaderDrawingTest.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/SpatialTransform.h"
#include "engine/main/ViewFrustum.h"
#include "engine/shaders/NSBShaderLib.h"
#include "engine/shaders/NiBinaryShader.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/OpenGLDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace platform;

namespace
{
// Writes two small programs and a shader description into the test folder, loads the description
// through the shader factory and draws a quad with its pass. The pixel program merely copies c2,
// so a green quad shows that the pixel constant map reached that register. The files, the program
// directory and the class-create callback must be in place before the library is loaded and the
// shader initialised.
const char kVertexHLSL[] = "float4x4 WorldViewProj;\n"
                           "float4 main(float4 p : POSITION) : POSITION\n"
                           "{ return mul(p, WorldViewProj); }\n";
const char kPixelAsm[] = "ps_2_0\nmov oC0, c2\n";

using shadertest::WriteText;

// Adds nothing to DrawingTest, which provides folder and renderer; it just gives the test its own
// suite name.
class NSBDrawing : public shadertest::DrawingTest
{
};
} // namespace

TEST_F(NSBDrawing, ALibraryShaderDrawsItsImage)
{
    WriteText(folder + "/green.hlsl", kVertexHLSL);
    WriteText(folder + "/green.psh", kPixelAsm);
    {
        // The enclosing block drops this description before the library loads, so the shader found
        // later was read from Green.nsb.
        NSBShaderPtr spShader = new NSBShader;
        spShader->SetName("Green");
        NSBShaderImplementation* pkImpl = spShader->GetImplementation("Default", true, 0);
        NSBShaderPass* pkPass = pkImpl->GetPass(0, true);
        // The file lies directly in folder: the "programs\\" part belongs to the program's name,
        // while the file is looked up by its last part.
        pkPass->SetVertexShaderProgramFile(NSBShaderPass::PROGRAM_DX9, "programs\\green.hlsl");
        pkPass->SetVertexShaderProgramEntryPoint("main");
        pkPass->SetVertexShaderProgramShaderTarget("vs_2_0");
        // Without an extension the name gets ".psh" when the file is opened.
        pkPass->SetPixelShaderProgramFile(NSBShaderPass::PROGRAM_DX9, "green");
        pkPass->GetVertexConstantMap()->AddEntry("WorldViewProj", 0x20000000, 0, 0, 0,
                                                 "WorldViewProj", 0, 0, nullptr, false);
        const float afGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        // The 2 matches c2 in the pixel program; 16 bytes are the four floats of afGreen.
        pkPass->GetPixelConstantMap()->AddEntry("Colour", 0x10000000, 0, 2, 0, nullptr, 16, 4,
                                                afGreen, true);
        ASSERT_TRUE(spShader->Save(folder + "/Green.nsb"));
    }

    ShaderFactory* pkFactory = ShaderFactory::GetInstance();
    ASSERT_NE(pkFactory, nullptr);
    pkFactory->AddProgramDirectory(folder.c_str());
    ASSERT_TRUE(ShaderFactory::SetClassCreateCallback(&shadertest::CreateNSBLibrary));
    const char* const apcFolders[] = {folder.c_str()};
    ASSERT_TRUE(LoadAndRegisterShaderLibrary("NSBShaderLib", 1, apcFolders, false));
    NiPointer<NiShader> spFound = pkFactory->RetrieveShader("Green", 0, true);
    ASSERT_NE(spFound, nullptr);
    NiBinaryShader* pkShader = NiDynamicCast(NiBinaryShader, static_cast<NiShader*>(spFound));
    ASSERT_NE(pkShader, nullptr);
    ASSERT_TRUE(pkShader->Initialize(renderer));
    NiD3DShaderPass* pkPass = pkShader->GetPass(0);
    ASSERT_NE(pkPass, nullptr);
    ASSERT_NE(pkPass->GetVertexShader(), nullptr) << "programs\\green.hlsl##main";
    ASSERT_NE(pkPass->GetPixelShader(), nullptr) << "green.psh";
    // A program with an entry point is kept as file, "##" and entry point, one without under its
    // bare name.
    EXPECT_NE(NiD3DShaderProgramFactory::FindVertexShader("programs\\green.hlsl##main"), nullptr);
    EXPECT_NE(NiD3DShaderProgramFactory::FindPixelShader("green"), nullptr);

    NiPixelDataPtr spShot;
    dx9test::DrawQuadThroughPass(*renderer, *pkPass, spShot);
    // A fatal assertion inside the helper returns from the helper alone, so the test has to stop
    // itself here.
    if (HasFatalFailure())
        return;
    ASSERT_NE(spShot, nullptr);
    const uint32_t uiWidth = spShot->GetWidth(0), uiHeight = spShot->GetHeight(0);
    auto Pixel = [&](uint32_t x, uint32_t y) { return dx9test::ShotPixel(*spShot, x, y); };
    EXPECT_EQ(Pixel(uiWidth / 2, uiHeight / 2), 0x0000FF00u) << "the quad";
    EXPECT_EQ(Pixel(2, 2), 0x000000FFu) << "the background";
    // With a width of 100 this is x = 70, so the quad must end before that column.
    EXPECT_EQ(Pixel(uiWidth / 2 + uiWidth / 5, uiHeight / 2), 0x000000FFu) << "beside the quad";
    spFound = nullptr;
    // The callback is global and would otherwise stay set for later tests.
    ShaderFactory::SetClassCreateCallback(nullptr);
}
