// The shipped shaders (data/shader) started on the headless OpenGL device as the application
// starts them: every pass of every shader the shader system holds gets each program it names,
// and no program failure is reported on the way. A pass whose program does not compile would
// otherwise draw without it.
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/ShaderHelper.h"
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "engine/dx9/NiD3DShader.h"
#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/system/EngineMessageBox.h"
#include "platform/d3d9/OpenGLDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace
{
using namespace graphicstest;
namespace fs = std::filesystem;

class ShippedShadersOnOpenGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearLogs();
        oldBox = EngineMessageBox;
        EngineMessageBox = &graphicstest::SilentBox;
        CopyShippedShaders();
        driver.Install();
        renderer = CreateImmediateRenderer(64, 64);
        ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
        ShaderHelper helper;
        ASSERT_TRUE(helper.Initialize(""));
        ASSERT_TRUE(SHADERSYSTEM().Initialize());
    }
    void TearDown() override
    {
        SHADERSYSTEM().ReleaseShaders();
        ShutDownRenderer(renderer);
        EngineMessageBox = oldBox;
        RemoveTree("shader");
    }

    platform::OpenGLDriver driver{platform::OpenGLPresentation::Headless};
    NiDX9RendererPtr renderer;
    decltype(EngineMessageBox) oldBox = nullptr;
};

TEST_F(ShippedShadersOnOpenGL, EveryPassGetsTheProgramsItNames)
{
    // The sky dome and the hills share one pixel program; both must be among those checked.
    ASSERT_NE(dynamic_cast<NiD3DShader*>(SHADERSYSTEM().GetShader(SHADER_SKYDOME)), nullptr);
    ASSERT_NE(dynamic_cast<NiD3DShader*>(SHADERSYSTEM().GetShader(SHADER_PANORAMA)), nullptr);
    int programs = 0;
    for (int32_t number = 1; number < SHADER_COUNT; ++number)
    {
        auto* shader = dynamic_cast<NiD3DShader*>(SHADERSYSTEM().GetShader(number));
        if (!shader)
            continue;
        SCOPED_TRACE(CShaderSystemImpl::GetShaderName(number));
        // Binding a shader to geometry initialises it so; that makes its passes' programs.
        ASSERT_TRUE(shader->Initialize(renderer));
        for (uint32_t p = 0; p < shader->GetPassCount(); ++p)
        {
            const NiD3DShaderPass* pass = shader->GetPass(p);
            ASSERT_NE(pass, nullptr);
            const char* vertexFile = pass->GetVertexShaderProgramFile();
            const char* pixelFile = pass->GetPixelShaderProgramFile();
            if (vertexFile && *vertexFile)
            {
                EXPECT_NE(pass->GetVertexShader(), nullptr) << "pass " << p << ": " << vertexFile;
                ++programs;
            }
            if (pixelFile && *pixelFile)
            {
                EXPECT_NE(pass->GetPixelShader(), nullptr) << "pass " << p << ": " << pixelFile;
                ++programs;
            }
        }
    }
    EXPECT_GT(programs, 0);
    // The shader system asks for shaders that data/ does not ship yet; each of those is
    // reported as not found. Nothing else may be reported.
    std::istringstream log(LogText("console.log"));
    std::string line;
    while (std::getline(log, line))
    {
        if (line.find("Shader: ") != std::string::npos)
        {
            EXPECT_NE(line.find("Shader: Failed to find shader "), std::string::npos) << line;
        }
    }
}
} // namespace
