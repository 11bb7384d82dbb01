// A text shader compiled by the parser library is loaded by the binary shader library, handed
// out by the shader factory and draws its expected image on the OpenGL device.
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/tests/DX9TestSupport.h"
#include "engine/dx9/tests/GLDrawTestSupport.h"
#include "engine/shaders/tests/ShaderDrawingTest.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiProperty.h"
#include "engine/shaders/NSBShaderLib.h"
#include "engine/shaders/NSFParserLib.h"
#include "engine/shaders/NiBinaryShader.h"
#include "platform/d3d9/OpenGLDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
// The position is a row vector multiplied from the left. WorldViewProj must keep this name,
// because the constant map in the shader text refers to it.
const char kGreenVertexHLSL[] = "float4x4 WorldViewProj;\n"
                           "float4 main(float4 p : POSITION) : POSITION\n"
                           "{ return mul(p, WorldViewProj); }\n";
// Writes constant register c2 straight to the output. The register has to agree with the 2 in the
// CM_Constant line below; otherwise the quad would not take the colour given there.
const char kGreenPixelAsm[] = "ps_2_0\nmov oC0, c2\n";
// Uses both ways to name a program: a full block with platform, entry point and target for the
// vertex shader, and the bare name green for the pixel shader, whose file is written as green.psh.
// The block asks for green.hlsl under a programs directory, but the test writes it directly into
// its folder, so the lookup has to find it without that directory part.
const char kShaderText[] = "// A quad in one colour.\n"
                           "NSFShader Green\n"
                           "{\n"
                           "    \"Draws green\"\n"
                           "    Implementation Default\n"
                           "    {\n"
                           "        Pass\n"
                           "        {\n"
                           "            VSProgram\n"
                           "            {\n"
                           "                Platform = DX9\n"
                           "                Program = \"programs\\green.hlsl\"\n"
                           "                EntryPoint = main\n"
                           "                ShaderTarget = vs_2_0\n"
                           "            }\n"
                           "            VS_ConstantMap\n"
                           "            {\n"
                           "                CM_Defined WorldViewProj WorldViewProj 0\n"
                           "            }\n"
                           "            PSProgram green\n"
                           "            PS_ConstantMap\n"
                           "            {\n"
                           "                CM_Constant Colour 2 0 0.0, 1.0, 0.0, 1.0\n"
                           "            }\n"
                           "        }\n"
                           "    }\n"
                           "}\n";

using shadertest::WriteText;

class NSFDrawing : public shadertest::DrawingTest
{
};
} // namespace

TEST_F(NSFDrawing, ACompiledTextShaderDrawsItsImage)
{
    WriteText(folder + "/green.hlsl", kGreenVertexHLSL);
    WriteText(folder + "/green.psh", kGreenPixelAsm);
    // The text shader lies one level below the folder that is parsed, so it is found only because
    // the parser run below is recursive.
    std::filesystem::create_directories(folder + "/text");
    WriteText(folder + "/text/green.nsf", kShaderText);

    ShaderFactory* pkFactory = ShaderFactory::GetInstance();
    ASSERT_NE(pkFactory, nullptr);
    // Both program files lie in this folder. It must be known to the factory before the shader is
    // initialized and its programs are needed.
    pkFactory->AddProgramDirectory(folder.c_str());
    // The engine's start-up path: the parser callback compiles the folder, then the binary
    // library loads it.
    ASSERT_TRUE(ShaderFactory::SetRunParserCallback(&NSFParserLibRunParserCallback));
    EXPECT_EQ(RunShaderParser("NSFParserLib", folder.c_str(), true), 1);
    // The binary file takes its name from the shader, Green, and not from green.nsf, and it lands
    // beside the text file.
    ASSERT_TRUE(std::filesystem::exists(folder + "/text/Green.NSB"));
    // The library class must be registered before the load below, which creates the library
    // through this callback.
    ASSERT_TRUE(ShaderFactory::SetClassCreateCallback(&shadertest::CreateNSBLibrary));
    const char* const apcFolders[] = {folder.c_str()};
    ASSERT_TRUE(LoadAndRegisterShaderLibrary("NSBShaderLib", 1, apcFolders, true));
    NiPointer<NiShader> spFound = pkFactory->RetrieveShader("Green", 0, true);
    ASSERT_NE(spFound, nullptr);
    NiBinaryShader* pkShader = NiDynamicCast(NiBinaryShader, static_cast<NiShader*>(spFound));
    ASSERT_NE(pkShader, nullptr);
    // The pass's vertex and pixel shaders are checked only after Initialize has succeeded.
    ASSERT_TRUE(pkShader->Initialize(renderer));
    NiD3DShaderPass* pkPass = pkShader->GetPass(0);
    ASSERT_NE(pkPass, nullptr);
    ASSERT_NE(pkPass->GetVertexShader(), nullptr);
    ASSERT_NE(pkPass->GetPixelShader(), nullptr);

    NiPixelDataPtr spShot;
    dx9test::DrawQuadThroughPass(*renderer, *pkPass, spShot);
    // A fatal assertion inside the helper returns from the helper alone, so the test has to stop
    // itself here before it uses the shot.
    if (HasFatalFailure())
        return;
    ASSERT_NE(spShot, nullptr);
    const uint32_t uiWidth = spShot->GetWidth(0), uiHeight = spShot->GetHeight(0);
    auto Pixel = [&](uint32_t x, uint32_t y) { return dx9test::ShotPixel(*spShot, x, y); };
    // The centre must show the green from the constant map, 0.0, 1.0, 0.0. The point (2, 2) lies
    // outside the quad and must keep the clear colour, which shows that the draw did not simply
    // fill the target.
    EXPECT_EQ(Pixel(uiWidth / 2, uiHeight / 2), 0x0000FF00u) << "the quad";
    EXPECT_EQ(Pixel(2, 2), 0x000000FFu) << "the background";
    spFound = nullptr;
}
