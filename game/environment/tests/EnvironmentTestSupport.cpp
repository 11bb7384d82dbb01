#include "game/environment/tests/EnvironmentTestSupport.h"

#include "engine/dx9/NiDX9Library.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiProperty.h"

#include <cstdint>

namespace envtest
{
NiPointer<NiTriShape> Triangles(const std::vector<NiPoint3>& corners)
{
    const auto count = static_cast<uint16_t>(corners.size());
    auto* positions = new NiPoint3[count];
    auto* uvs = new NiPoint2[count];
    auto* list = new uint16_t[count];
    for (uint16_t i = 0; i < count; ++i)
    {
        positions[i] = corners[i];
        list[i] = i;
    }
    return new NiTriShape(count, positions, nullptr, nullptr, uvs, 1, 0,
                          static_cast<uint16_t>(count / 3), list);
}

NiPointer<NiTriShape> FlatGrid(float x0, float y0, float x1, float y1, float z, float cell)
{
    std::vector<NiPoint3> corners;
    for (float y = y0; y < y1 - 0.001f; y += cell)
        for (float x = x0; x < x1 - 0.001f; x += cell)
        {
            const NiPoint3 a(x, y, z), b(x + cell, y, z), c(x + cell, y + cell, z),
                d(x, y + cell, z);
            corners.insert(corners.end(), {a, b, c, a, c, d});
        }
    return Triangles(corners);
}

RecordingRenderer::RecordingRenderer()
{
    driver.Install();
    NiProperty::CreateDefaultProperties();
    NiDX9Initialize();
    NiDX9Renderer::CreationArguments k;
    k.m_uiUseFlags = NiDX9Renderer::USE_STENCIL;
    k.m_kDeviceWindow = reinterpret_cast<platform::HWND>(uintptr_t(0x100));
    k.m_kFocusWindow = k.m_kDeviceWindow;
    k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
    k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
    k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
    k.m_uiBackBufferCount = 1;
    renderer = NiDX9Renderer::Create(k);
}

RecordingRenderer::~RecordingRenderer()
{
    renderer = nullptr;
    NiDX9Shutdown();
    NiProperty::ReleaseDefaultProperties();
}
} // namespace envtest
