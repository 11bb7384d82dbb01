#pragma once
// A texture the renderer draws into: a render target of a power-of-two size. It has no
// stream support; the renderer makes its target when the texture is created.
#include "engine/main/NiTexture.h"

class NiRenderer;

class NiRenderedTexture : public NiTexture
{
    NiDeclareRTTI

        public :
        // Null without a renderer, for a side of 0 or not a power of two, or when the renderer
        // cannot make the target.
        static NiRenderedTexture* Create(uint32_t uiWidth, uint32_t uiHeight, NiRenderer* pkRenderer,
                                         const TextureFormatPrefs& kPrefs = TextureFormatPrefs());

    // The renderer data goes while the texture is still whole, and the current renderer
    // forgets the texture (it may keep it to make its data again after a device reset).
    ~NiRenderedTexture() override;

    uint32_t GetWidth() const override { return m_uiWidth; }
    uint32_t GetHeight() const override { return m_uiHeight; }

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiRenderedTexture() = default;

    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
};

// The cube-map kind: six square faces, one of which is drawn into at a time.
class NiRenderedCubeMap : public NiRenderedTexture
{
    NiDeclareRTTI

        public : static constexpr uint32_t FACE_COUNT = 6;

    // Null without a renderer, for an edge of 0 or not a power of two, or when the renderer
    // cannot make the cube's targets.
    static NiRenderedCubeMap* Create(uint32_t uiEdge, NiRenderer* pkRenderer,
                                     const TextureFormatPrefs& kPrefs = TextureFormatPrefs());

    uint32_t GetCurrentFace() const { return m_uiCurrentFace; }
    // Faces beyond the sixth are ignored.
    void SetCurrentFace(uint32_t uiFace)
    {
        if (uiFace < FACE_COUNT)
            m_uiCurrentFace = uiFace;
    }

protected:
    NiRenderedCubeMap() = default;

    uint32_t m_uiCurrentFace = 0;
};

typedef NiPointer<NiRenderedTexture> NiRenderedTexturePtr;
typedef NiPointer<NiRenderedCubeMap> NiRenderedCubeMapPtr;
