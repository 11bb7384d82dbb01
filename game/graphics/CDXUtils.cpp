/*
 * Caches the device's filter bits and anisotropy limit and lowers requested sampler settings to
 * them. The clamp methods depend on a successful Initialize; until then, and between the two reset
 * calls, they answer with no filtering and an anisotropy of 1.
 */
#include "game/graphics/CDXUtils.h"

#include "engine/dx9/NiDX9Renderer.h"
#include "platform/d3d9/D3D9.h"

bool CDXUtils::Initialize(NiRenderer* renderer)
{
    // Cleared first, so a failed query never leaves old capabilities marked as valid.
    m_Valid = false;
    auto* dx9 = dynamic_cast<NiDX9Renderer*>(renderer);
    platform::IDirect3DDevice9* device = dx9 ? dx9->GetD3DDevice() : nullptr;
    if (!device)
        return false;
    platform::D3DCAPS9 caps{};
    if (device->GetDeviceCaps(&caps) < 0)
        return false;
    m_FilterCaps = caps.TextureFilterCaps;
    m_MaxAnisotropy = caps.MaxAnisotropy;
    m_Valid = true;
    return true;
}

void CDXUtils::OnDeviceReset(bool before, NiRenderer* renderer)
{
    if (before)
        m_Valid = false;
    else
        Initialize(renderer);
}

// The tests run from best to simplest, so one call can fall several steps: anisotropic without its
// bit becomes linear, and without the linear bit becomes point. Values above FILTER_ANISOTROPIC
// give none.
uint32_t CDXUtils::Clamp(uint32_t wanted, uint32_t anisotropic, uint32_t linear,
                         uint32_t point) const
{
    if (!m_Valid)
        return FILTER_NONE;
    if (wanted == FILTER_ANISOTROPIC && !(m_FilterCaps & anisotropic))
        wanted = FILTER_LINEAR;
    if (wanted == FILTER_LINEAR && !(m_FilterCaps & linear))
        wanted = FILTER_POINT;
    if (wanted == FILTER_POINT && !(m_FilterCaps & point))
        wanted = FILTER_NONE;
    return wanted > FILTER_ANISOTROPIC ? FILTER_NONE : wanted;
}

uint32_t CDXUtils::ClampMinFilter(uint32_t wanted) const
{
    return Clamp(wanted, platform::D3DPTFILTERCAPS_MINFANISOTROPIC,
                 platform::D3DPTFILTERCAPS_MINFLINEAR, platform::D3DPTFILTERCAPS_MINFPOINT);
}

uint32_t CDXUtils::ClampMagFilter(uint32_t wanted) const
{
    return Clamp(wanted, platform::D3DPTFILTERCAPS_MAGFANISOTROPIC,
                 platform::D3DPTFILTERCAPS_MAGFLINEAR, platform::D3DPTFILTERCAPS_MAGFPOINT);
}

uint32_t CDXUtils::ClampMipFilter(uint32_t wanted) const
{
    if (wanted == FILTER_ANISOTROPIC)
        wanted = FILTER_LINEAR;
    // No mip level offers anisotropic filtering: that bit is never asked.
    return Clamp(wanted, 0, platform::D3DPTFILTERCAPS_MIPFLINEAR,
                 platform::D3DPTFILTERCAPS_MIPFPOINT);
}

uint32_t CDXUtils::ClampAnisotropy(uint32_t wanted) const
{
    if (!m_Valid)
        return 1;
    // A reported limit of 0 counts as 1. With a limit of 8, a request for 16 gives 8 and a request
    // for 0 gives 1.
    const uint32_t most = m_MaxAnisotropy < 1 ? 1 : m_MaxAnisotropy;
    return wanted < 1 ? 1 : wanted > most ? most : wanted;
}
