#pragma once
// The fixture of the graphic-object tests: the process's resource table over a fresh "cast"
// folder, scanned again after each test writes its files, and test shaders by number.
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "game/environment/CSpeedTreeWrapper.h"
#include "game/environment/ShadowGeometry.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/tests/ScriptedShaderFactory.h"

#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiShader.h"
#include "platform/d3d9/RecordingDevice.h"

#include <map>
#include <string>

namespace graphicstest
{
// A renderer on the recording device for as long as it lives.
class RecordingRenderer
{
public:
    RecordingRenderer()
    {
        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k = graphicstest::RecordingRendererArguments();
        k.m_uiUseFlags = NiDX9Renderer::USE_STENCIL;
        k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
        renderer = NiDX9Renderer::Create(k);
    }
    ~RecordingRenderer()
    {
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
    }

    platform::RecordingDriver driver;
    NiDX9RendererPtr renderer;
};

class GraphicObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RemoveTree("cast");
        ClearLogs();
        s_shaders.clear();
        s_factory = new ScriptedShaderFactory;
        s_factory->Install();
    }
    void TearDown() override
    {
        GraphicObject::SetShaderDrivenTrees(false);
        SHADERSYSTEM().ReleaseShaders();
        s_factory = nullptr;
        CSpeedTreeWrapper::SetScript(nullptr);
        ShadowGeometry::SetScript(nullptr);
        s_shaders.clear();
        GRAPHICDATA().ClearAll();
        RemoveTree("cast");
    }

public:
    // Scans "cast" again (call after writing the files).
    static void Scan()
    {
        GraphicDataImpl& table = GRAPHICDATA();
        if (table.GetRootFolders().empty())
            table.AddRootFolder("cast");
        ASSERT_TRUE(table.Initialize());
    }
    static uint32_t UseCount(const char* name, const char* group)
    {
        GraphicDataEntry* entry = GRAPHICDATA().FindEntry(name, group);
        return entry ? entry->GetUseCount() : 0xFFFFFFFFu;
    }
    // A shader of the factory in the game's shader table under its number.
    static NiShader* AddShader(int32_t number)
    {
        s_shaders[number] = s_factory->AddShader(CShaderSystemImpl::GetShaderName(number));
        EXPECT_TRUE(SHADERSYSTEM().Initialize());
        return s_shaders[number];
    }

    static inline std::map<int32_t, NiPointer<NiShader>> s_shaders;
    static inline NiPointer<ScriptedShaderFactory> s_factory;
};
} // namespace graphicstest
