#pragma once
// An orthographic camera measured in pixels for 2D screen elements: x right, y down, z into
// the screen. It has a scene root of its own (no depth test or write) and sorts what it draws
// back to front with an accumulator of its own.
#include "engine/main/NiCamera.h"

class NiBackToFrontAccumulator;
class NiNode;

class NiScreenSpaceCamera : public NiCamera
{
    NiDeclareRTTI NiDeclareStream

        public : NiScreenSpaceCamera();
    ~NiScreenSpaceCamera() override;

    NiNode* GetRoot() const;
    NiBackToFrontAccumulator* GetAccumulator() const;

    // Fits the frustum to the renderer's current target (the planes follow, the matrix not).
    void FitToRenderTarget();
    // Attaches the object to the root and gives it the root's properties and effects.
    void AttachScreenObject(NiAVObject* pkObject);
    void DetachScreenObject(NiAVObject* pkObject);

    // Screen axes: right = column 0, up = -column 1, direction = column 2.
    void UpdateWorldData() override;
    void Render() override;
    void PurgeRendererData(NiRenderer* pkRenderer) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiScreenSpaceCamera* pkDest, CloningProcess& kCloning);

private:
    NiPointer<NiNode> m_spRoot;
    NiPointer<NiBackToFrontAccumulator> m_spAccumulator;
};

typedef NiPointer<NiScreenSpaceCamera> NiScreenSpaceCameraPtr;
