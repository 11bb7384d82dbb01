#pragma once
// A node that turns its subtree toward the camera each time it is culled. Its world bound is
// always centred on its world translation.
#include "engine/main/NiNode.h"

class NiBillboardNode : public NiNode
{
    NiDeclareRTTI NiDeclareStream

        public : enum FaceMode : uint16_t {
            ALWAYS_FACE_CAMERA = 0,
            ROTATE_ABOUT_UP = 1,
            RIGID_FACE_CAMERA = 2,
            ALWAYS_FACE_CENTER = 3,
            RIGID_FACE_CENTER = 4,
            MAX_MODES
        };
    static constexpr uint16_t FACE_MODE_MASK = 0x0007;

    NiBillboardNode();
    ~NiBillboardNode() override;

    uint16_t GetBillboardFlags() const { return m_usBillboardFlags; }
    void SetBillboardFlags(uint16_t usFlags) { m_usBillboardFlags = usFlags; }
    void SetMode(FaceMode eMode)
    {
        m_usBillboardFlags = static_cast<uint16_t>((m_usBillboardFlags & ~FACE_MODE_MASK) |
                                                   (eMode & FACE_MODE_MASK));
    }
    FaceMode GetMode() const { return static_cast<FaceMode>(m_usBillboardFlags & FACE_MODE_MASK); }

    // Turns the node to the camera and brings its subtree along.
    void RotateToCamera(const NiCamera& kCamera);

    void Update(float fTime, bool bUpdateControllers = true) override;
    void UpdateSelected(float fTime) override;
    void UpdateRigid(float fTime) override;
    // Re-centres the bound on the node's world translation (when there are children).
    void UpdateWorldBound() override;
    void OnVisible(NiCamera& kCamera) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiBillboardNode* pkDest, CloningProcess& kCloning);

private:
    uint16_t m_usBillboardFlags = ROTATE_ABOUT_UP;
    float m_fSavedTime = 0.0f;
    bool m_bUpdateControllers = true;
};

typedef NiPointer<NiBillboardNode> NiBillboardNodePtr;
