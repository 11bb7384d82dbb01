#pragma once
// Keeps the particles' bound. Each update bounds one interleaved subset (every c-th particle)
// and merges it with the spheres the other subsets got in earlier updates, so the work per
// update stays small; an update skip of -1 chooses c from the capacity.
#include "engine/particle/NiPSysModifier.h"

#include <memory>

class BoundingSphere;
class NiMeshPSysData;

class NiPSysBoundUpdateModifier : public NiPSysModifier
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysBoundUpdateModifier();
    NiPSysBoundUpdateModifier(const char* pcName, int16_t sUpdateSkip);
    ~NiPSysBoundUpdateModifier() override;

    int16_t GetUpdateSkip() const { return m_sUpdateSkip; }
    // Stores the skip and starts max(skip, 1) empty subset spheres.
    void SetUpdateSkip(int16_t sUpdateSkip);
    uint16_t GetUpdatePosition() const { return m_usUpdatePosition; }

    void Update(float fTime, NiPSysData* pkData) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void UpdateMesh(NiMeshPSysData* pkData);
    // c from the skip and the live count, at least 1 (and never beyond the sphere array).
    uint16_t SubsetCount(uint32_t uiActive, uint32_t uiPerStep, uint32_t uiCapacity);
    // Merges the subset spheres below c that have a radius.
    BoundingSphere MergeSpheres(uint16_t usSubsets) const;

    int16_t m_sUpdateSkip = 0;
    uint16_t m_usUpdatePosition = 0;
    uint32_t m_uiSphereCount = 1;
    std::unique_ptr<BoundingSphere[]> m_spSpheres;
};

typedef NiPointer<NiPSysBoundUpdateModifier> NiPSysBoundUpdateModifierPtr;
