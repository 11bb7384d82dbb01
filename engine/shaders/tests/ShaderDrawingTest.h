#pragma once
// For shader-library tests that draw on the headless OpenGL device: a scratch folder for the
// shader files, the device, the engine's default properties and a small renderer, all undone
// again with the factory's shaders, libraries and callbacks.
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/tests/GLDrawTestSupport.h"
#include "engine/main/NiProperty.h"
#include "engine/main/ShaderFactory.h"
#include "engine/shaders/NSBShaderLib.h"
#include "platform/d3d9/OpenGLDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace shadertest
{
inline void WriteText(const std::string& kPath, const char* pcText)
{
    std::FILE* pkFile = std::fopen(kPath.c_str(), "wb");
    ASSERT_NE(pkFile, nullptr);
    std::fputs(pcText, pkFile);
    std::fclose(pkFile);
}

// The factory's class-create callback for the binary shader library.
inline bool CreateNSBLibrary(const char*, NiRenderer* pkRenderer, uint32_t uiCount,
                             const char* const* ppcFolders, bool bRecurse,
                             ShaderLibraryBase** ppkLibrary)
{
    return NSBShaderLibClassCreate(pkRenderer, uiCount, ppcFolders, bRecurse, ppkLibrary);
}

class DrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char acTemplate[] = "/tmp/shaderdraw.XXXXXX";
        ASSERT_NE(mkdtemp(acTemplate), nullptr);
        folder = acTemplate;
        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        BeforeRenderer();
        renderer = dx9test::CreateSmallRenderer();
        ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
    }
    void TearDown() override
    {
        BeforeShutdown();
        ShaderFactory::SetClassCreateCallback(nullptr);
        ShaderFactory::SetRunParserCallback(nullptr);
        ShaderFactory::RemoveAllShaders();
        ShaderFactory::RemoveAllLibraries();
        AfterLibraries();
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    // Hooks for a library's own start and end.
    virtual void BeforeRenderer() {}
    virtual void BeforeShutdown() {}
    virtual void AfterLibraries() {}

    std::string folder;
    platform::OpenGLDriver driver{platform::OpenGLPresentation::Headless};
    NiDX9RendererPtr renderer;
};
} // namespace shadertest
