#pragma once
// Drawing tests: a renderer on the recording device, engine textures that stand for device
// textures made in the test (a texture preparer that maps one to the other), and helpers to
// read the device log.
#include "DX9TestSupport.h"
#include "engine/dx9/NiDX9TexturePreparer.h"
#include "engine/main/NiTexture.h"
#include "platform/d3d9/D3D9.h"

#include <map>

namespace drawtest
{
// An engine texture with no data of its own.
class TestTexture : public NiTexture
{
public:
    uint32_t GetWidth() const override { return 4; }
    uint32_t GetHeight() const override { return 4; }
};

// Hands out the device texture registered for an engine texture.
class TestPreparer : public NiDX9TexturePreparer
{
public:
    explicit TestPreparer(NiDX9Renderer* pkRenderer) : NiDX9TexturePreparer(pkRenderer) {}
    ~TestPreparer() override
    {
        for (auto& kEntry : m_kTextures)
            kEntry.second->Release();
    }
    platform::IDirect3DBaseTexture9* PrepareTexture(NiTexture* pkTexture, bool& bChanged,
                                                    bool& bMultiLevel) override
    {
        bChanged = false;
        bMultiLevel = false;
        auto it = m_kTextures.find(pkTexture);
        if (it == m_kTextures.end())
            return nullptr;
        bMultiLevel = it->second->GetLevelCount() > 1;
        return it->second;
    }
    uint32_t GetTextureFormat(NiTexture* pkTexture) override
    {
        return m_kTextures.count(pkTexture) ? 0u : NiDX9Renderer::kFormatCount;
    }
    // A new engine texture with a device texture of the given level count.
    NiTexture* Make(uint32_t uiLevels)
    {
        platform::IDirect3DTexture9* pkD3D = nullptr;
        m_pkDevice->CreateTexture(4, 4, uiLevels, 0, platform::D3DFMT_A8R8G8B8,
                                  platform::D3DPOOL_MANAGED, &pkD3D);
        auto* pkTexture = new TestTexture;
        m_kTextures[pkTexture] = pkD3D;
        return pkTexture;
    }
    platform::IDirect3DBaseTexture9* DeviceTexture(NiTexture* pkTexture) const
    {
        auto it = m_kTextures.find(pkTexture);
        return it == m_kTextures.end() ? nullptr : it->second;
    }

private:
    std::map<NiTexture*, platform::IDirect3DBaseTexture9*> m_kTextures;
};

class DrawTest : public dx9test::DX9Test
{
protected:
    void SetUp() override
    {
        DX9Test::SetUp();
        ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
        preparer = new TestPreparer(renderer);
        renderer->SetTexturePreparer(preparer);
        state = renderer->GetRenderStateManager();
        driver.ClearLog();
    }
    void TearDown() override
    {
        textures.clear();
        preparer = nullptr;
        DX9Test::TearDown();
    }
    NiTexture* Texture(uint32_t uiLevels = 1)
    {
        textures.emplace_back(preparer->Make(uiLevels));
        return textures.back();
    }
    platform::RecordingDevice* Rec() const { return Device(); }

    TestPreparer* preparer = nullptr;
    NiDX9RenderStateManager* state = nullptr;
    std::vector<NiPointer<NiTexture>> textures;
};
} // namespace drawtest
