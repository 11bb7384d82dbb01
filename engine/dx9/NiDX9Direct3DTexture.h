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

    // For a texture whose pixels only its owner writes (a text drawn into it once): a number the
    // owner gives with every write, different from every earlier one. 0, the default, for a
    // texture the device may draw into at any time, whose pixels can change in any frame.
    uint64_t GetOwnerRevision() const { return m_uiOwnerRevision; }
    void SetOwnerRevision(uint64_t uiRevision) { m_uiOwnerRevision = uiRevision; }

protected:
    // Format preferences: every value its default (layout 6, mipmap 2, alpha 3).
    NiDX9Direct3DTexture();

private:
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
    uint64_t m_uiOwnerRevision = 0;
};

typedef NiPointer<NiDX9Direct3DTexture> NiDX9Direct3DTexturePtr;
