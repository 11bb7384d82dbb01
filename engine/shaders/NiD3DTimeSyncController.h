#pragma once
// Keeps a geometry's "VAV_UpdateTime" (a float extra data) equal to the time of its last
// controller update, for shaders whose constants use the engine time values. A run-time
// controller only: it is never saved, and a clone gets a fresh one.
#include "engine/dx9/NiD3DController.h"
#include "engine/main/NiFloatExtraData.h"

class NiD3DTimeSyncController : public NiD3DController
{
    NiDeclareRTTI;

public:
    NiD3DTimeSyncController();
    ~NiD3DTimeSyncController() override;

    // Also finds (or adds) the target's "VAV_UpdateTime".
    void SetTarget(NiObjectNET* pkTarget) override;
    void Update(float fTime) override;
    bool TargetIsRequiredType() const override;
    bool IsStreamable() const override { return false; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

    NiFloatExtraData* GetTimeExtraData() const { return m_spTime; }

private:
    NiPointer<NiFloatExtraData> m_spTime;
};
