#pragma once
// A texture laid flat onto whatever scene geometry lies under a point, like a decal projected
// straight down: the triangles of the target subtree under a square around the point are
// copied slightly raised into the layer's own dynamic mesh, with texture coordinates that map
// the square onto the texture. The layer is not a scene node; its owner calls Render with the
// frame's culler.
#include "engine/main/NiPoint3.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <cstdint>

class NiAVObject;
class NiCamera;
class NiTexture;
class NiTriShape;

class CLayerGeometry : public NiRefObject
{
public:
    explicit CLayerGeometry(int32_t maxTriangles);
    ~CLayerGeometry() override;
    CLayerGeometry(const CLayerGeometry&) = delete;
    CLayerGeometry& operator=(const CLayerGeometry&) = delete;

    void SetTarget(NiAVObject* target);
    // Null switches the layer off; a texture switches it on.
    void SetTexture(NiTexture* texture);
    // The centre of the projected square; the camera follows it.
    void SetPosition(const NiPoint3& position);
    void SetRadius(float radius) { m_Radius = radius; }
    // A further object kept alive with the layer.
    void SetExtraObject(NiRefObject* object) { m_ExtraObject = object; }

    // Gathers the triangles again and draws them when the layer is in the culler's view.
    void Render(NiCamera* culler);

    NiTriShape* GetMesh() const { return m_Mesh; }
    NiCamera* GetCamera() const { return m_Camera; }
    NiTexture* GetTexture() const { return m_Texture; }
    const NiPoint3& GetPosition() const { return m_Position; }
    float GetRadius() const { return m_Radius; }
    float GetTextureScale() const { return m_TextureScale; }
    int32_t GetMaxTriangles() const { return m_MaxTriangles; }
    int32_t GetMaxVertices() const { return m_MaxVertices; }
    bool IsEnabled() const { return m_Enabled; }

    void UpdateCamera();
    void Rebuild();

private:
    NiPointer<NiCamera> m_Camera;
    NiPointer<NiTexture> m_Texture;
    NiPointer<NiRefObject> m_ExtraObject;
    NiPointer<NiAVObject> m_Target;
    NiPointer<NiTriShape> m_Mesh;
    NiPoint3 m_Direction{0.0f, 0.0f, -1.0f};
    NiPoint3 m_Position{0.0f, 0.0f, 0.0f};
    float m_TextureScale = 0.0f;
    float m_Radius = 2.0f;
    float m_CameraDistance = 25000.0f;
    int32_t m_MaxTriangles = 0;
    int32_t m_MaxVertices = 0;
    bool m_Enabled = false;
};
