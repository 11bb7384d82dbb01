#pragma once
// A node with two children on either side of a plane (child 0 in front, child 1 behind); it
// culls them in an order that depends on the camera's side: the far side first.
#include "engine/main/NiNode.h"
#include "engine/main/Plane.h"

class NiBSPNode : public NiNode
{
    NiDeclareRTTI NiDeclareStream

        public : NiBSPNode();
    ~NiBSPNode() override;

    void SetModelPlane(const Plane& kPlane) { m_kModelPlane = kPlane; }
    const Plane& GetModelPlane() const { return m_kModelPlane; }
    const Plane& GetWorldPlane() const { return m_kWorldPlane; }

    // The base update, then the world plane.
    void UpdateWorldData() override;
    void OnVisible(NiCamera& kCamera) override;
    // Carries the model plane along.
    void ApplyTransform(const Matrix33& kRotate, const NiPoint3& kTranslate,
                        bool bOnContents) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiBSPNode* pkDest, CloningProcess& kCloning);
    void CarryModelPlane(const Matrix33& kRotate, const NiPoint3& kTranslate);

private:
    Plane m_kModelPlane;
    Plane m_kWorldPlane;
};

typedef NiPointer<NiBSPNode> NiBSPNodePtr;
