#pragma once
// Pixel rectangles cut from one texture, each tinted by a colour, drawn by a camera after its
// scene through the renderer's screen-texture operation. The texture is the base map of the
// texturing property.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiObject.h"

#include <cstdint>
#include <vector>

class NiTexture;
class NiTexturingProperty;

class NiScreenTexture : public NiObject
{
    NiDeclareRTTI NiDeclareStream

        public : struct ScreenRect
    {
        int16_t m_sPixTop = 0;
        int16_t m_sPixLeft = 0;
        uint16_t m_usPixWidth = 0;
        uint16_t m_usPixHeight = 0;
        uint16_t m_usTexTop = 0;
        uint16_t m_usTexLeft = 0;
        NiColorA m_kColor;
    };

    NiScreenTexture();
    // A texturing property with the texture as its clamped base map and replace mode.
    explicit NiScreenTexture(NiTexture* pkTexture);
    // Has the current renderer forget its buffers for this texture.
    ~NiScreenTexture() override;

    uint32_t AddNewScreenRect(int16_t sTop, int16_t sLeft, uint16_t usWidth, uint16_t usHeight,
                              uint16_t usTexTop, uint16_t usTexLeft, const NiColorA& kColor);
    void RemoveScreenRect(uint32_t uiIndex);
    void RemoveAllScreenRects() { m_kRects.clear(); }
    // Null for an index beyond the count.
    ScreenRect* GetScreenRect(uint32_t uiIndex);
    uint32_t GetNumScreenRects() const { return static_cast<uint32_t>(m_kRects.size()); }
    NiTexturingProperty* GetTexturingProperty() const;
    uint16_t GetRevisionMask() const { return m_usRevisionMask; }
    void SetRevisionMask(uint16_t usMask) { m_usRevisionMask = usMask; }
    void* GetRendererData() const { return m_pvRendererData; }
    void SetRendererData(void* pv) { m_pvRendererData = pv; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiScreenTexture* pkDest, CloningProcess& kCloning);

private:
    std::vector<ScreenRect> m_kRects;
    NiPointer<NiTexturingProperty> m_spTexProp;
    uint16_t m_usRevisionMask = 0;
    void* m_pvRendererData = nullptr;
};

typedef NiPointer<NiScreenTexture> NiScreenTexturePtr;
