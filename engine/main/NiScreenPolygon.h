#pragma once
// A polygon given directly in screen space with its own render properties (one per type),
// drawn by a camera after its scene. Not a scene object: no transform, no culling.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

#include <cstdint>
#include <memory>

class NiColorA;
class NiPoint2;
class NiPoint3;
class NiProperty;
class NiRenderer;
class RenderPropertyState;

class NiScreenPolygon : public NiObject
{
    NiDeclareRTTI NiDeclareStream

        public :
        // Revision bit: the renderer must rebuild its buffers.
        static constexpr uint16_t REVISION_CHANGED = 0x0001;

    NiScreenPolygon();
    // Copies the arrays given (texture coordinates and colours may be null).
    NiScreenPolygon(uint16_t usVertices, const NiPoint3* pkVertex, const NiPoint2* pkTexture,
                    const NiColorA* pkColor);
    // Has the current renderer forget its buffers for this polygon.
    ~NiScreenPolygon() override;

    RenderPropertyState* GetPropertyState() const;
    // Null is ignored.
    void AttachProperty(NiProperty* pkProperty);
    // Every slot holding exactly this property gets its type's default back.
    void DetachProperty(NiProperty* pkProperty);
    uint16_t GetVertexCount() const { return m_usVertices; }
    const NiPoint3* GetVertices() const { return m_pkVertex.get(); }
    const NiPoint2* GetTextures() const { return m_pkTexture.get(); }
    const NiColorA* GetColors() const { return m_pkColor.get(); }
    // The arrays for writing in place; set the revision's change bit afterwards.
    NiPoint3* GetVertexArray() { return m_pkVertex.get(); }
    NiPoint2* GetTextureArray() { return m_pkTexture.get(); }
    NiColorA* GetColorArray() { return m_pkColor.get(); }
    uint16_t GetRevisionID() const { return m_usRevision; }
    void SetRevisionID(uint16_t usRevision) { m_usRevision = usRevision; }
    void* GetRendererData() const { return m_pvRendererData; }
    void SetRendererData(void* pv) { m_pvRendererData = pv; }

    // The renderer's current property state becomes this polygon's (no effects), then the
    // renderer draws it.
    void Draw(NiRenderer* pkRenderer);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiScreenPolygon* pkDest, CloningProcess& kCloning);

private:
    NiPointer<RenderPropertyState> m_spPropertyState;
    uint16_t m_usVertices = 0;
    std::unique_ptr<NiPoint3[]> m_pkVertex;
    std::unique_ptr<NiPoint2[]> m_pkTexture;
    std::unique_ptr<NiColorA[]> m_pkColor;
    uint16_t m_usRevision = 0;
    void* m_pvRendererData = nullptr;
    uint32_t m_uiLinkedProperties = 0; // property links read, for the link step
};

typedef NiPointer<NiScreenPolygon> NiScreenPolygonPtr;
