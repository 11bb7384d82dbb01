#pragma once
// Pixel rectangles cut from one texture, each tinted by a colour, drawn by a camera after its
// scene through the renderer's screen-texture operation.
//
// TODO: only what cameras use exists so far (the revision mask and the renderer's purge on
// destruction). The screen rectangles, the texturing property, the stream block, comparison,
// viewer lines and the class registration come with the screen overlays.
#include "engine/main/NiObject.h"

#include <cstdint>

class NiScreenTexture : public NiObject
{
    NiDeclareRTTI

        public : NiScreenTexture();
    // Has the current renderer forget its buffers for this texture.
    ~NiScreenTexture() override;

    uint16_t GetRevisionMask() const { return m_usRevisionMask; }
    void SetRevisionMask(uint16_t usMask) { m_usRevisionMask = usMask; }

    NiObject* CreateClone(CloningProcess& kCloning) override;

protected:
    void CopyMembers(NiScreenTexture* pkDest, CloningProcess& kCloning);

private:
    uint16_t m_usRevisionMask = 0;
};

typedef NiPointer<NiScreenTexture> NiScreenTexturePtr;
