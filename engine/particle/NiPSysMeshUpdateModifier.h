#pragma once
// Drives the scene objects of a mesh particle system: a new particle gets an object of its
// generation (a spare one from the data's pool, else a clone of the generation's mesh), and
// each update places every live particle's object from the particle arrays and animates it
// with the particle's age.
#include "engine/main/NiTArray.h"
#include "engine/particle/NiPSysModifier.h"

class NiAVObject;

class NiPSysMeshUpdateModifier : public NiPSysModifier
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysMeshUpdateModifier();
    explicit NiPSysMeshUpdateModifier(const char* pcName);
    ~NiPSysMeshUpdateModifier() override;

    // One mesh per particle generation (the last one serves every later generation).
    uint32_t GetMeshCount() const { return m_kMeshes.GetSize(); }
    NiAVObject* GetMeshAt(uint32_t uiIndex) const;
    void SetMeshAt(uint32_t uiIndex, NiAVObject* pkMesh);

    void Update(float fTime, NiPSysData* pkData) override;
    void OnParticleBorn(NiPSysData* pkData, uint16_t usSlot) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void PostLinkObject(NifStream& kStream) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiTObjectArray<NiAVObject> m_kMeshes;
};

typedef NiPointer<NiPSysMeshUpdateModifier> NiPSysMeshUpdateModifierPtr;
