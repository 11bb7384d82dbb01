#pragma once
// A polygon given directly in screen space with its own render properties, drawn by a camera
// after its scene.
//
// TODO: only what cameras use exists so far (the property state, the revision word and the
// draw hand-off). The vertex, texture-coordinate and colour arrays, AttachProperty /
// DetachProperty, the stream block, comparison, viewer lines and the class registration come
// with the screen overlays.
#include "engine/main/NiObject.h"

#include <cstdint>

class NiRenderer;
class RenderPropertyState;

class NiScreenPolygon : public NiObject
{
    NiDeclareRTTI

        public :
        // Revision bit: the renderer must rebuild its buffers.
        static constexpr uint16_t REVISION_CHANGED = 0x0001;

    NiScreenPolygon();
    // Has the current renderer forget its buffers for this polygon.
    ~NiScreenPolygon() override;

    RenderPropertyState* GetPropertyState() const;
    uint16_t GetRevisionID() const { return m_usRevision; }
    void SetRevisionID(uint16_t usRevision) { m_usRevision = usRevision; }

    // The renderer's current property state becomes this polygon's (no effects), then the
    // renderer draws it.
    void Draw(NiRenderer* pkRenderer);

    NiObject* CreateClone(CloningProcess& kCloning) override;

protected:
    void CopyMembers(NiScreenPolygon* pkDest, CloningProcess& kCloning);

private:
    NiPointer<RenderPropertyState> m_spPropertyState;
    uint16_t m_usRevision = 0;
};

typedef NiPointer<NiScreenPolygon> NiScreenPolygonPtr;
