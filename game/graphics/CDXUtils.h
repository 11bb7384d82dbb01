#pragma once
// What the graphics device can do, read once at start-up and again after each device reset,
// and the clamping of wanted sampler filters to it.
#include <cstdint>

class NiRenderer;

class CDXUtils
{
public:
    // Sampler filters as the shader constants take them.
    enum Filter : uint32_t
    {
        FILTER_NONE = 0,
        FILTER_POINT = 1,
        FILTER_LINEAR = 2,
        FILTER_ANISOTROPIC = 3
    };

    // Reads the capabilities of the renderer's device; false without a renderer or a device,
    // or when the device refuses to report them.
    bool Initialize(NiRenderer* renderer);
    // Before a reset the capabilities are dropped; after it they are read again.
    void OnDeviceReset(bool before, NiRenderer* renderer);
    bool IsValid() const { return m_Valid; }

    // The wanted filter as the device offers it: anisotropic falls back to linear, linear to
    // point, point to none. For the mip filter anisotropic counts as linear.
    uint32_t ClampMinFilter(uint32_t wanted) const;
    uint32_t ClampMagFilter(uint32_t wanted) const;
    uint32_t ClampMipFilter(uint32_t wanted) const;
    // At most the device's maximum anisotropy and at least 1.
    uint32_t ClampAnisotropy(uint32_t wanted) const;

private:
    uint32_t Clamp(uint32_t wanted, uint32_t anisotropic, uint32_t linear, uint32_t point) const;

    bool m_Valid = false;
    uint32_t m_FilterCaps = 0;
    uint32_t m_MaxAnisotropy = 1;
};
