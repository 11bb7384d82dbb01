#pragma once
// An engine texture that wraps a device texture made elsewhere (by the program or a helper
// library); its renderer data holds the device texture and gives it its size. Create answers
// null without a renderer.
#include "engine/main/NiTexture.h"

class NiDX9Renderer;

class NiDX9Direct3DTexture : public NiTexture
{
    NiDeclareRTTI

        public : static NiDX9Direct3DTexture*
                 Create(NiDX9Renderer* pkRenderer);
    ~NiDX9Direct3DTexture() override;

    uint32_t GetWidth() const override { return m_uiWidth; }
    uint32_t GetHeight() const override { return m_uiHeight; }
    void SetWidth(uint32_t uiWidth) { m_uiWidth = uiWidth; }
    void SetHeight(uint32_t uiHeight) { m_uiHeight = uiHeight; }

protected:
    // Format preferences: every value its default (layout 6, mipmap 2, alpha 3).
    NiDX9Direct3DTexture();

private:
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
};

typedef NiPointer<NiDX9Direct3DTexture> NiDX9Direct3DTexturePtr;
